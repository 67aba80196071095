#!/usr/bin/env bash
# Storage in the real terminal: AUTO, the save to drive A:, then SELECT lists
# the file with its marker and Return loads it and shows its flight plan.
#   bash storage_tmux.sh KORVALE [BLDTOOL]
set -uo pipefail
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX

korvale=$(realpath -- "$1")
tmp=$(mktemp -d)
sock="korvale-storage-$$-$RANDOM"
cleanup() {
  tmux -L "$sock" kill-server >/dev/null 2>&1
  rm -rf "$tmp"
}
trap cleanup EXIT

screen() { tmux -L "$sock" capture-pane -p -t store; }
row() { screen | sed -n "${1}p"; }
keys() { tmux -L "$sock" send-keys -t store "$@"; }
fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  screen >&2 2>/dev/null
  echo "--------------" >&2
  exit 1
}
wait_for() {
  local text=$1 limit=${2:-5} i
  for ((i = 0; i < limit * 20; i++)); do
    screen 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  fail "the screen did not show \"$text\" within ${limit}s"
}

command -v tmux >/dev/null || fail "tmux is not installed"
[ -x "$korvale" ] || fail "no korvale binary at $korvale"
work="$tmp/work"
"$korvale" init "$work" >/dev/null || fail "korvale init failed"
soft_keys="1NEW    2AUTO   3SELECT 4CHANGE 5PRINT  6FORM   7FP.PEN 8IPEX   9CLEAR  0DOS"

tmux -L "$sock" -f /dev/null new-session -d -s store -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
  "cd '$work' && exec '$korvale' --dir '$work'" || fail "tmux did not start"
wait_for "$soft_keys"

# AUTO with TAS 90, then the save question answered Y and drive A: kept.
keys F2
wait_for "SELECT TAS     kts"
keys 90 Enter
wait_for "SAVE THIS NAVEX ON DISK? [Y/N]" 10
line=$(row 25)
[ "${line:23:31}" = " SAVE THIS NAVEX ON DISK? [Y/N]" ] || fail "save question not at row 25, columns 24-54"
keys Y
wait_for "SAVE THIS NAVEX ON DRIVE A:"
keys Enter
wait_for "$soft_keys"
file="$work/A/NAVEX##.DTA"
[ -f "$file" ] || fail "no NAVEX##.DTA on drive A: ($(ls "$work/A"))"
head -c 8 "$file" | grep -qF '"##",1,' || fail "the file does not begin with the AUTO ident: $(head -c 40 "$file")"
lines=$(tr -cd '\n' <"$file" | wc -c)
crs=$(tr -cd '\r' <"$file" | wc -c)
[ "$lines" = "$crs" ] || fail "lines of the file do not end in CR LF"
((lines >= 7 && lines <= 9)) || fail "$lines lines in the file, expected 7 to 9 (6 to 8 legs)"

# SELECT: the drive question, then the list with the marker on the file.
keys F3
wait_for "RETRIVE NAVEX FROM DRIVE A:"
keys Enter
wait_for "THESE NAVEX ARE STORED ON A:"
line=$(row 6)
[ "${line:0:16}" = "NAVEX## .DTA◄══<" ] || fail "row 6 does not show the file with its marker: \"$(row 6)\""
row 7 | grep -qE '^ [0-9]+ Bytes free' || fail "no free space line on row 7: \"$(row 7)\""
row 25 | grep -qF "INDICATE DESIRED NAVEX WITH ARROW, THEN PRESS RETURN" || fail "no prompt on row 25"
keys Down Right   # one file: the marker stays
sleep 0.3
line=$(row 6)
[ "${line:12:4}" = "◄══<" ] || fail "the marker moved away from the only file"

# Return loads it: its flight plan, then the main menu.
keys Enter
wait_for "NAVEX ##" 10
wait_for "$soft_keys"
row 8 | grep -qF "TIME SCHEDULE" || fail "no flight-plan headings on row 8: \"$(row 8)\""
wind=$(head -n 1 "$file" | cut -d, -f4)
speed=$(head -n 1 "$file" | cut -d, -f5)
row 5 | grep -qF " $wind / $speed  KTS" || fail "row 5 does not show the stored wind $wind/$speed: \"$(row 5)\""
echo "ok: AUTO saved $(basename "$file") ($lines lines), listed and loaded again"
