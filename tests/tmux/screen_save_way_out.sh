#!/usr/bin/env bash
# G.BLD, the screen under a message window, goes on every way out: the exit
# question and SIGTERM, SIGHUP and SIGINT while the window is shown.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
for sig in TERM HUP INT; do
  tl_start 80 25
  tl_wait_for "$TL_SOFT_KEYS"
  tl_keys F5
  tl_wait_for "NO NAVEX IN MEMORY. USE F1, F2 OR F3 FIRST"
  [ -e "$TL_WORK/G.BLD" ] || tl_fail "no G.BLD while the window is shown (the test sees nothing)"
  kill -"$sig" "$TL_PID"
  status=$(tl_status)
  [ "$status" -ge 128 ] || tl_fail "SIG$sig: exit status $status"
  [ ! -e "$TL_WORK/G.BLD" ] || tl_fail "SIG$sig: G.BLD stays in the working directory"
  tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
  rm -f "$TL_TMP/status" "$TL_TMP/done" "$TL_TMP/korvale.pid"
done
echo "ok: screen save removed on every way out"
