#!/usr/bin/env bash
# G.BLD, the screen under a message window, goes on every way out: SIGTERM,
# SIGHUP and SIGINT while the window is shown, and the hard end when the way
# out takes too long (a printer that never takes the printout: the PRINTING
# window stands until the grace time of the way out is over).
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
for sig in TERM HUP INT; do
  tl_restart 80 25
  tl_wait_for "$TL_SOFT_KEYS"
  tl_keys F5
  tl_wait_for "NO NAVEX IN MEMORY. USE F1, F2 OR F3 FIRST"
  [ -e "$TL_WORK/G.BLD" ] || tl_fail "no G.BLD while the window is shown (the test sees nothing)"
  kill -"$sig" "$TL_PID"
  status=$(tl_status)
  [ "$status" -ge 128 ] || tl_fail "SIG$sig: exit status $status"
  [ ! -e "$TL_WORK/G.BLD" ] || tl_fail "SIG$sig: G.BLD stays in the working directory"
done
mkfifo "$TL_TMP/printer"
printf '"07",50000,3,270,15,90,"10:30:00",5,10\r\n45,123.5\r\n130,88\r\n280,97\r\n' >"$TL_WORK/A/NAVEX07.DTA"
TL_ENV=("KORVALE_PRINTER=file:$TL_TMP/printer")
tl_restart 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_select_only_exercise 10
tl_keys F5
tl_wait_for "PRINTING NAVEX07"
[ -e "$TL_WORK/G.BLD" ] || tl_fail "no G.BLD under the PRINTING window (the test sees nothing)"
kill -TERM "$TL_PID"
for ((i = 0; i < 300; i++)); do [ -e "$TL_TMP/status" ] && break; sleep 0.1; done
status=$(cat "$TL_TMP/status" 2>/dev/null)
[ "$status" = 143 ] || tl_fail "the hard end: exit status \"$status\", not 143"
[ ! -e "$TL_WORK/G.BLD" ] || tl_fail "the hard end: G.BLD stays in the working directory"
echo "ok: screen save removed on every way out"
