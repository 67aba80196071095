#!/usr/bin/env bash
# AUTO in the real terminal: F2, the TAS question, 90 and Return end on the
# flight-plan table of the generated exercise, its true tracks given (three
# digits at column 23 of rows 8, 10, ...) and the save question on row 25.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"

tl_keys F2
tl_wait_for "SELECT TAS     kts"
row13=$(tl_row 13)
[ "${row13:29:19}" = " SELECT TAS     kts" ] || tl_fail "the TAS question is not at row 13, column 30: \"$row13\""

# a refused answer first: the window on rows 15-17
tl_keys 62 Enter
tl_wait_for "MULTIPLES OF 5 kts ONLY"
tl_row 16 | grep -qF "MULTIPLES OF 5 kts ONLY" || tl_fail "the TAS message is not on row 16"

tl_keys 90 Enter
tl_wait_for "SAVE THIS NAVEX ON DISK" 10
tl_row 3 | grep -qF " NAVEX ##" || tl_fail "row 3 does not name the AUTO exercise: \"$(tl_row 3)\""
tl_row 3 | grep -qF "TAS  90" || tl_fail "row 3 does not show the TAS: \"$(tl_row 3)\""
tl_row 6 | grep -qF "TIME SCHEDULE" || tl_fail "no table headings on row 6"

legs=0
for row in 8 10 12 14 16 18 20 22; do
  line=$(tl_row "$row")
  tt=${line:22:3}
  if [[ "$tt" =~ ^[0-9]{3}$ ]]; then
    ((10#$tt <= 360)) || tl_fail "track $tt on row $row is above 360"
    legs=$((legs + 1))
  else
    break
  fi
done
((legs >= 6 && legs <= 8)) || tl_fail "$legs legs with true tracks in the table, expected 6 to 8"
# the bottom rule right below the last leg
tl_row $((7 + 2 * legs)) | grep -qF "▀▀▀▀▀▀▀▀▀▀" || tl_fail "no bottom rule on row $((7 + 2 * legs))"
echo "ok: AUTO table with $legs legs"
