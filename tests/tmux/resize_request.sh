#!/usr/bin/env bash
# In a terminal smaller than 80x25 korvale asks the terminal once to make
# itself 80x25 (the xterm window-size request), before the notice; tmux
# cannot, so the notice shows, and is redrawn for a new size without a
# second request.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start_logged 70 20
tl_wait_for "korvale needs a terminal of at least 80x25 characters (now 70x20)"
tmux -L "$TL_SOCK" resize-window -t korvale -x 75 -y 24
tl_wait_for "(now 75x24)"
tmux -L "$TL_SOCK" resize-window -t korvale -x 80 -y 25
tl_wait_for "$TL_SOFT_KEYS"
kill -TERM "$TL_PID"
[ "$(tl_status)" = 143 ] || tl_fail "exit status $(tl_status) after SIGTERM"
tl_check_stty
log="$TL_TMP/output"
requests=$(grep -ao $'\e\\[8;[0-9]*;[0-9]*t' "$log" | wc -l)
[ "$requests" = 1 ] || tl_fail "$requests window-size requests, expected 1"
grep -qa $'\e\\[8;25;80t' "$log" || tl_fail "the request does not ask for 80x25: $(grep -ao $'\e\\[8;[0-9;]*t' "$log" | cat -v)"
before_notice=$(grep -abo $'\e\\[8;25;80t' "$log" | cut -d: -f1)
notice=$(grep -abo "korvale needs a terminal" "$log" | head -1 | cut -d: -f1)
[ "$before_notice" -lt "$notice" ] || tl_fail "the request comes after the notice"
echo "ok: window-size request"
