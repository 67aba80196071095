#!/usr/bin/env python3
"""Terminal traffic of korvale, measured from a pseudo-terminal.

Starts korvale in a pty of 80x25 with the TERM stated, waits for the main
menu, and measures:
  first_frame_bytes   bytes from the start to the drawn main menu
  menu_wakeups_per_s  context switches per second while the main menu waits
                      for a key (/proc/PID/status, voluntary + involuntary)
  digit_bytes         bytes sent for one digit typed on the general data
                      screen of NEW (median over the keystrokes; _max the most)
  field_move_bytes    bytes sent for one move to the next or previous field
                      (Right, Left) on that screen (median; _max the most)

  python3 bench/term_bytes.py [--term TERM]... [--runs N] [--idle S]
                              [--baseline OTHER_KORVALE] KORVALE

Each figure is the median over the runs; with --baseline the other binary is
measured in the same runs (alternating) and printed beside it with the ratio.
"""
import argparse
import fcntl
import os
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

QUIET_S = 0.25  # no output for this long: the program is done with a key
FIGURES = ("first_frame_bytes", "menu_wakeups_per_s", "digit_bytes", "digit_bytes_max", "field_move_bytes",
           "field_move_bytes_max")


class Session:
    """korvale on the master side of a pty of 80x25."""

    def __init__(self, korvale, work, term):
        pid, fd = os.forkpty()
        if pid == 0:
            try:
                # The size is set before the program can ask for it.
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                os.chdir(work)
                env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "TMUX")}
                env.update(TERM=term, LANG="C.UTF-8", LC_ALL="C.UTF-8")
                os.execve(korvale, [korvale, "--dir", work], env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd

    def drain(self, quiet=QUIET_S, limit=10.0):
        """Reads until the program is silent for `quiet` seconds."""
        data = bytearray()
        end = time.monotonic() + limit
        while time.monotonic() < end:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            data += chunk
        return bytes(data)

    def wait_for(self, text, limit=10.0):
        data = bytearray()
        end = time.monotonic() + limit
        while time.monotonic() < end and text not in data:
            ready, _, _ = select.select([self.fd], [], [], 0.1)
            if ready:
                try:
                    data += os.read(self.fd, 65536)
                except OSError:
                    break
        if text not in data:
            sys.exit(f"korvale did not show {text!r} within {limit} s")
        return bytes(data) + self.drain()

    def send(self, keys):
        os.write(self.fd, keys)
        return self.drain()

    def switches(self):
        with open(f"/proc/{self.pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        return int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.drain(quiet=0.1, limit=2.0)
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def measure(korvale, term, idle_s, cycles):
    tmp = tempfile.mkdtemp()
    try:
        work = os.path.join(tmp, "work")
        subprocess.run([korvale, "init", work], check=True, stdout=subprocess.DEVNULL)
        s = Session(korvale, work, term)
        try:
            result = {"first_frame_bytes": len(s.wait_for(b"SELECT"))}
            time.sleep(0.3)
            before, t0 = s.switches(), time.monotonic()
            time.sleep(idle_s)
            after, t1 = s.switches(), time.monotonic()
            result["menu_wakeups_per_s"] = (after - before) / (t1 - t0)

            s.send(b"\x1bOP")  # F1 NEW: the general data screen, in the ident field
            digits, moves = [], []
            for _ in range(cycles):
                digits.append(len(s.send(b"1")))
                moves.append(len(s.send(b"\x1b[C")))
                moves.append(len(s.send(b"\x1b[D")))
            result["digit_bytes"] = statistics.median(digits)
            result["digit_bytes_max"] = max(digits)
            result["field_move_bytes"] = statistics.median(moves)
            result["field_move_bytes_max"] = max(moves)
            return result
        finally:
            s.close()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("korvale")
    ap.add_argument("--baseline")
    ap.add_argument("--term", action="append")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--idle", type=float, default=3.0, help="seconds of the idle measurement")
    ap.add_argument("--cycles", type=int, default=6, help="digit/Right/Left cycles per run")
    args = ap.parse_args()
    terms = args.term or ["xterm-256color", "screen"]
    binaries = {"korvale": os.path.realpath(args.korvale)}
    if args.baseline:
        binaries["baseline"] = os.path.realpath(args.baseline)

    for term in terms:
        runs = {name: [] for name in binaries}
        for _ in range(args.runs):
            for name, path in binaries.items():
                runs[name].append(measure(path, term, args.idle, args.cycles))
        print(f"TERM={term}, 80x25, median of {args.runs} runs")
        for figure in FIGURES:
            value = statistics.median(r[figure] for r in runs["korvale"])
            line = f"  {figure:20} {value:8.2f}"
            if "baseline" in runs:
                base = statistics.median(r[figure] for r in runs["baseline"])
                ratio = f"{value / base:.2f}" if base else "-"
                line += f"   baseline {base:8.2f}   ratio {ratio}"
            print(line)


if __name__ == "__main__":
    main()
