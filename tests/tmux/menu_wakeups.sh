#!/usr/bin/env bash
# While the main menu waits for a key korvale sleeps: it is not woken once
# in two seconds (no time-out in its wait, no read that finds nothing).
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
sleep 0.3
switches() { awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }' "/proc/$TL_PID/status"; }
before=$(switches)
sleep 2
after=$(switches)
[ $((after - before)) -eq 0 ] || tl_fail "korvale woke $((after - before)) times in 2 s at the main menu"
# It still answers at once.
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys y
[ "$(tl_status)" = 0 ] || tl_fail "exit status $(tl_status) after y"
echo "ok: no wake-ups at the menu"
