#!/usr/bin/env bash
# Ctrl-C (SIGINT) ends korvale with status 130 and the terminal restored.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_keys C-c
status=$(tl_status)
[ "$status" = 130 ] || tl_fail "exit status $status after Ctrl-C, expected 130"
tl_check_stty
echo "ok: ctrl-c"
