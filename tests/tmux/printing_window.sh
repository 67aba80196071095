#!/usr/bin/env bash
# The "PRINTING ..." window and the function bar are on the terminal while a
# printout takes its time: PRINT and FORM to a printer file that is a FIFO
# nobody reads yet (the printout waits in its first byte).
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"

function_bar="  korvale   │  VFR navigation exercises for flying instructors"
printf '"07",50000,3,270,15,90,"10:30:00",5,10\r\n45,123.5\r\n130,88\r\n280,97\r\n' >"$TL_WORK/A/NAVEX07.DTA"

# The window of the printout, its function bar and the empty soft-key row,
# still there after a while of printing.
expect_printing_screen() {
  local text=$1
  tl_wait_for "$text"
  sleep 1
  tl_screen | grep -qF -- "$text" || tl_fail "the window \"$text\" went before the printout was done"
  [ "$(tl_row 24)" = "$function_bar" ] || tl_fail "row 24 is not the function bar: \"$(tl_row 24)\""
  [ -z "$(tl_row 25)" ] || tl_fail "row 25 still shows \"$(tl_row 25)\" while printing"
}

load_exercise() {
  tl_wait_for "$TL_SOFT_KEYS"
  tl_select_only_exercise 10
}

# PRINT onto a FIFO: opening it waits until a reader comes.
fifo="$TL_TMP/printer.fifo"
# slow_printout KEY WINDOW FILE TEXT WHAT: KEY starts a printout, the printing
# window (WINDOW) stands while the printer file is not read; read into FILE,
# the printout holds TEXT and the function bar is back.
slow_printout() {
  tl_keys "$1"
  expect_printing_screen "$2"
  cat "$fifo" >"$3" &
  local reader=$!
  tl_wait_for "$TL_SOFT_KEYS" 10
  wait "$reader"
  grep -qF "$4" "$3" || tl_fail "$5 did not reach the printer file"
}
mkfifo "$fifo" || tl_fail "mkfifo failed"
export KORVALE_PRINTER="file:$fifo"
tl_start 80 25
load_exercise
slow_printout F5 "PRINTING NAVEX07" "$TL_TMP/printed" "PASS START" "the printout"
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys Y
[ "$(tl_status)" = 0 ] || tl_fail "korvale ended with status $(tl_status)"

# FORM onto a printer file that is read only after a while.
tl_restart 80 25
load_exercise
slow_printout F6 "PRINTING IN PROGRESS" "$TL_TMP/form" "N.m. TOTAL DISTANCE" "the form"
echo "ok: the printing window and the function bar stand while a printout is slow"
