#!/usr/bin/env python3
"""System calls of a program to its first frame, from `strace -f -o LOG`.

The program is the process that executes PROGRAM (bench/first_frame starts
it on a pseudo-terminal). Its calls are counted from its execve: those
before its first write to the terminal (standard output), and those before
the write that completes the soft-key line (the one holding LABEL).
Prints: BEFORE_FIRST_BYTE BEFORE_DRAWN_MENU.
  syscalls_to_frame.py LOG PROGRAM [LABEL]
"""
import re
import sys


def main():
    log, program = sys.argv[1], sys.argv[2]
    label = sys.argv[3] if len(sys.argv) > 3 else "DOS"
    lines = open(log, encoding="utf-8", errors="replace").read().splitlines()
    pid = None
    for line in lines:
        m = re.match(r"(\d+)\s+execve\(\"([^\"]+)\"", line)
        if m and m.group(2) == program:
            pid = m.group(1)
    if pid is None:
        sys.exit(f"no execve of {program} in {log}")
    count, first, started = 0, None, False
    for line in lines:
        if not line.startswith(pid + " "):
            continue
        call = line[len(pid) + 1:].strip()
        if call.startswith("execve("):
            started = True
        # A call strace split in two ("<... resumed>") and signals are one or none.
        if not started or call.startswith("<...") or call.startswith("---") or call.startswith("+++"):
            continue
        if call.startswith("write(1,"):
            if first is None:
                first = count
            if label in call:
                print(first, count)
                return
        count += 1
    sys.exit(f"{program} wrote no {label} to the terminal")


if __name__ == "__main__":
    main()
