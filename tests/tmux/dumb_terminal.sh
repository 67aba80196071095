#!/usr/bin/env bash
# A terminal that cannot place the cursor (TERM=dumb) is refused with a
# message that says why, status 1, before anything is drawn; the terminal
# settings stay as they were.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start_logged 80 25 dumb
status=$(tl_status)
[ "$status" = 1 ] || tl_fail "exit status $status with TERM=dumb, expected 1"
tl_wait_for 'korvale: the terminal type "dumb" cannot place the cursor'
tl_check_stty
# Nothing but the message: no control sequence reached the terminal.
grep -qa $'\e' "$TL_TMP/output" && tl_fail "control sequences were sent to a dumb terminal: $(cat -v "$TL_TMP/output")"
echo "ok: dumb terminal refused"
