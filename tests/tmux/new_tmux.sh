#!/usr/bin/env bash
# NEW typed in a real terminal (tmux, 80x25) with real function and arrow
# keys: the worked example reaches the flight-plan screen.
# Run as: bash new_tmux.sh KORVALE BLDTOOL
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"

tl_keys F1
tl_wait_for "NAVEX IDENT/No"
tl_wait_for "FLYING TIME FOR RETURN FLIGHT"
# General data: ident, scale, turning points, TAS, wind, take-off, minutes.
for value in 07 500000 2 100 270 20 10:00 5 4; do
  tl_keys -l "$value"
  tl_keys Right
done
tl_wait_for "ALL DATA CORRECT ? [Y/N]"
tl_keys y

# Leg table: track and map length of each leg, walked with Right and Down.
tl_wait_for "* LEG  3  *"
tl_keys -l 360
tl_keys Right
tl_keys -l 50
tl_keys Down
tl_keys -l 74
tl_keys Left
tl_keys -l 90
tl_keys Right Right
tl_keys -l 200
tl_keys Right
tl_keys -l 40
tl_keys Down
tl_wait_for "ALL DATA CORRECT ? [Y/N]"
row5=$(tl_row 5)
case "$row5" in
  *"* LEG  1  *"*"360.0"*" 50.0 mm"*) ;;
  *) tl_fail "leg 1 reads \"$row5\"" ;;
esac
row7=$(tl_row 7)
case "$row7" in
  *"* LEG  2  *"*" 90.0"*" 74.0 mm"*) ;;
  *) tl_fail "leg 2 reads \"$row7\"" ;;
esac
tl_keys Y

# The flight-plan screen of the worked example.
tl_wait_for "EST LANDINGTIME"
tl_row 3 | grep -qF " NAVEX 07" || tl_fail "no title on row 3"
tl_row 12 | grep -qE '^ +1 +13\.5 +360 +348 +98\.0 +08:16 +10:13:16' || tl_fail "leg 1 line: $(tl_row 12)"
tl_row 16 | grep -qF "P R O C E D U R E   T U R N" || tl_fail "no procedure turn on row 16"
tl_row 18 | grep -qE '^ +3 +10\.8 +200 +211 +91\.4 +07:05 +10:31:21' || tl_fail "leg 3 line: $(tl_row 18)"
total=$(tl_row 20)
case "$total" in
  *" 44.3  N.m. TOTAL DISTANCE"*"EST LANDINGTIME"*"10:36:00"*) ;;
  *) tl_fail "total line reads \"$total\"" ;;
esac

# Not saved: back to the main menu.
tl_wait_for "ON DISK? [Y/N]"
tl_keys n
tl_wait_for "$TL_SOFT_KEYS"
tl_exit_yes
echo "PASS"
