#!/usr/bin/env bash
# The start-up benchmark (bench/startup.sh) times korvale with bench's
# first_frame: korvale on a pseudo-terminal of its own, the frame drawn once
# the soft-key labels have come out, then SIGTERM. The notice of a too-small
# terminal is no such frame, and korvale ended that way puts the terminal's
# modes back.
#   bash exit_after_first_draw.sh KORVALE BLDTOOL FIRST_FRAME
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
first_frame=$(realpath -- "$3")
[ -x "$first_frame" ] || tl_fail "no first_frame at $first_frame"
until_labels=(--until NEW --until PRINT --until FP.PEN --until DOS)
cd "$TL_WORK" || tl_fail "no working directory"

# too small: the notice only, no frame within the time
result=$(TERM=xterm-256color "$first_frame" --size 70x20 --timeout 1500 "${until_labels[@]}" \
  --output "$TL_TMP/small.out" -- "$TL_KORVALE" --dir "$TL_WORK")
[ $? = 1 ] || tl_fail "a frame was seen on a 70x20 terminal: $result"
grep -qaF "korvale needs a terminal of at least 80x25 characters (now 70x20)" "$TL_TMP/small.out" ||
  tl_fail "no notice of the too-small terminal"
read -r micros status restored <<<"$result"
[ "$status" = 143 ] || tl_fail "exit status $status after SIGTERM, expected 143"
[ "$restored" = 1 ] || tl_fail "terminal modes not put back after the notice"

# 80x25: the main menu with its soft-key line, then SIGTERM
result=$(TERM=xterm-256color "$first_frame" --size 80x25 --timeout 5000 "${until_labels[@]}" \
  --output "$TL_TMP/menu.out" -- "$TL_KORVALE" --dir "$TL_WORK")
[ $? = 0 ] || tl_fail "no first frame seen: $result"
read -r micros status restored <<<"$result"
[ "$micros" -gt 0 ] || tl_fail "no time measured: $result"
[ "$status" = 143 ] || tl_fail "exit status $status after SIGTERM, expected 143"
[ "$restored" = 1 ] || tl_fail "terminal modes not put back after the main menu"
grep -qaF "MAIN MENU" "$TL_TMP/menu.out" || grep -qaF "SELECT" "$TL_TMP/menu.out" ||
  tl_fail "the main menu was not drawn"
echo "ok: first frame seen after ${micros} us"
