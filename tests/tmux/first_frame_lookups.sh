#!/usr/bin/env bash
# Nothing is looked up before the first frame that the first frame does not
# need: from its start to the write that completes the main menu's soft-key
# line, korvale (under strace, on bench's first_frame pseudo-terminal) opens
# no locale file and no drive folder; the drives' stale temporary files
# still go, after that frame.
# Skipped (77) without strace.
#   bash first_frame_lookups.sh KORVALE BLDTOOL FIRST_FRAME
source "$(dirname "$0")/tmux_lib.bash"
command -v strace >/dev/null || { echo "skipped: strace is not installed"; exit 77; }
tl_setup "$1"
first_frame=$(realpath -- "$3")
[ -x "$first_frame" ] || tl_fail "no first_frame at $first_frame"
mkdir -p "$TL_WORK/B"
: >"$TL_WORK/B/.korvale-abc123"  # a temporary file a killed run left on drive B

trace="$TL_TMP/strace"
# (LeakSanitizer cannot run under ptrace: a sanitizer build leaves it out here.)
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" TERM=xterm-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 strace -f -s 4096 -o "$trace" \
  "$first_frame" --size 80x25 --timeout 5000 --until NEW --until PRINT --until FP.PEN --until DOS -- \
  "$TL_KORVALE" --dir "$TL_WORK" >/dev/null || tl_fail "no first frame under strace"
pid=$(sed -n "s|^\([0-9]*\) *execve(\"$TL_KORVALE\".*|\1|p" "$trace" | tail -1)
[ -n "$pid" ] || tl_fail "korvale's start is not in the trace"
# korvale's calls up to the write that holds the last soft key's label.
before=$(awk -v pid="$pid" '$1 == pid { print } $1 == pid && /write\(1,/ && /DOS/ { exit }' "$trace")
echo "$before" | grep -q 'write(1,.*DOS' || tl_fail "the soft-key line is not in the trace"
found() { echo "$before" | grep -E "$1" | head -3; }
[ -z "$(found '/usr/lib/locale|locale\.alias')" ] || tl_fail "the locale is loaded before the first frame: $(found '/usr/lib/locale|locale\.alias')"
[ -z "$(found 'openat\([0-9]+, "[A-M]",')" ] || tl_fail "a drive is opened before the first frame: $(found 'openat\([0-9]+, "[A-M]",')"
for ((i = 0; i < 50; i++)); do [ -e "$TL_WORK/B/.korvale-abc123" ] || break; sleep 0.05; done
[ -e "$TL_WORK/B/.korvale-abc123" ] && tl_fail "the stale temporary file on drive B was not removed"
echo "ok: $(echo "$before" | grep -c .) system calls to the first frame, no locale, no drive before it"
