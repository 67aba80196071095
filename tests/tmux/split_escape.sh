#!/usr/bin/env bash
# A function key whose sequence arrives in pieces, tens of milliseconds
# apart (a slow link), is still that key: F1 split after its Esc, and after
# every byte, opens NEW.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
# F1 as xterm sends it (ESC O P), with gaps of 40 ms.
tl_keys Escape
sleep 0.04
tl_keys -l O
sleep 0.04
tl_keys -l P
tl_wait_for "NAVEX IDENT/No"
tl_row 25 | grep -qF "1NEW" && tl_fail "the soft-key line is still shown after F1"
kill -TERM "$TL_PID"
[ "$(tl_status)" = 143 ] || tl_fail "exit status $(tl_status) after SIGTERM"
tl_check_stty
echo "ok: split escape sequence"
