#!/usr/bin/env bash
# F10: the exit question. N takes it away again (row 11 as before), Y ends the
# program with status 0, no G.BLD left and the terminal settings unchanged.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
question="EXIT KORVALE AND RETURN TO DOS?  [Y/N]"

before11=$(tl_row 11)
tl_keys F10
tl_wait_for "$question"
[ -e "$TL_WORK/G.BLD" ] || tl_fail "no G.BLD while the question shows"
tl_keys N
tl_wait_gone "$question"
tl_wait_for "$TL_SOFT_KEYS"
[ "$(tl_row 11)" = "$before11" ] || tl_fail "row 11 is \"$(tl_row 11)\" after N, was \"$before11\""

tl_keys F10
tl_wait_for "$question"
tl_keys Y
status=$(tl_status)
[ "$status" = 0 ] || tl_fail "exit status $status after Y, expected 0"
[ -e "$TL_WORK/G.BLD" ] && tl_fail "G.BLD is left in the working directory"
tl_check_stty
# The program's screen is gone: the shell's screen is back.
tl_screen | grep -qF "1NEW" && tl_fail "the menu is still on the screen after the exit"
echo "ok: exit question"
