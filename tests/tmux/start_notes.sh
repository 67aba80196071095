#!/usr/bin/env bash
# What the start has to say stands on the screen, not only on standard error
# behind it: exercises waiting in RECOVERY, in a window over the first menu
# that goes with the next function.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"

mkdir -p "$TL_WORK/RECOVERY"
printf '"07",50000,1,270,15,90,"10:30:00",5,10\r\n45,123.5\r\n' >"$TL_WORK/RECOVERY/NAVEX07-20250101-101500.DTA"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_wait_for "UNSAVED EXERCISE KEPT IN RECOVERY/NAVEX07-20250101-101500.DTA"
tl_wait_for "TO LOAD IT, COPY IT TO A DRIVE AS NAVEX07.DTA"
tl_keys F9
tl_wait_gone "UNSAVED EXERCISE KEPT"
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys Y
[ "$(tl_status)" = 0 ] || tl_fail "korvale ended with status $(tl_status)"
[ -e "$TL_WORK/G.BLD" ] && tl_fail "G.BLD was left behind"

# Two of them: how many, and the latest.
tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
rm -f "$TL_TMP/korvale.pid" "$TL_TMP/status" "$TL_TMP/done" "$TL_TMP/stty.before" "$TL_TMP/stty.after"
cp "$TL_WORK/RECOVERY/NAVEX07-20250101-101500.DTA" "$TL_WORK/RECOVERY/NAVEX12-20250302-080000.DTA"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_wait_for "2 UNSAVED EXERCISES KEPT IN RECOVERY/"
tl_wait_for "THE LATEST: NAVEX12-20250302-080000.DTA"

# Without them the first menu stands alone.
tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
rm -f "$TL_TMP/korvale.pid" "$TL_TMP/status" "$TL_TMP/done" "$TL_TMP/stty.before" "$TL_TMP/stty.after"
rm -rf "$TL_WORK/RECOVERY"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
sleep 0.3
tl_screen | grep -q "║" && tl_fail "a window at the start without anything to say"
echo "ok: the start's notes stand on the screen"
