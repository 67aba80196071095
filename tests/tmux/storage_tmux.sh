#!/usr/bin/env bash
# Storage in the real terminal: AUTO, the save to drive A:, then SELECT lists
# the file with its marker and Return loads it and shows its flight plan.
#   bash storage_tmux.sh KORVALE [BLDTOOL]
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
work=$TL_WORK

# AUTO with TAS 90, then the save question answered Y and drive A: kept.
tl_keys F2
tl_wait_for "SELECT TAS     kts"
tl_keys 90 Enter
tl_wait_for "SAVE THIS NAVEX ON DISK? [Y/N]" 10
line=$(tl_row 25)
[ "${line:23:31}" = " SAVE THIS NAVEX ON DISK? [Y/N]" ] || tl_fail "save question not at row 25, columns 24-54"
tl_keys Y
tl_wait_for "SAVE THIS NAVEX ON DRIVE A:"
tl_keys Enter
tl_wait_for "$TL_SOFT_KEYS"
# Row 24 says where the file went, as it does for printouts (with the
# host's separator).
for ((i = 0; i < 100; i++)); do
  tl_row 24 | grep -qE '^Exercise saved to A[/\\]NAVEX##\.DTA *$' && break
  sleep 0.05
done
tl_row 24 | grep -qE '^Exercise saved to A[/\\]NAVEX##\.DTA *$' || tl_fail "row 24 reads \"$(tl_row 24)\""
file="$work/A/NAVEX##.DTA"
[ -f "$file" ] || tl_fail "no NAVEX##.DTA on drive A: ($(ls "$work/A"))"
head -c 8 "$file" | grep -qF '"##",1,' || tl_fail "the file does not begin with the AUTO ident: $(head -c 40 "$file")"
lines=$(tr -cd '\n' <"$file" | wc -c)
crs=$(tr -cd '\r' <"$file" | wc -c)
[ "$lines" = "$crs" ] || tl_fail "lines of the file do not end in CR LF"
((lines >= 7 && lines <= 9)) || tl_fail "$lines lines in the file, expected 7 to 9 (6 to 8 legs)"

# SELECT: the drive question, then the list with the marker on the file.
tl_keys F3
tl_wait_for "RETRIVE NAVEX FROM DRIVE A:"
tl_keys Enter
tl_wait_for "THESE NAVEX ARE STORED ON A:"
line=$(tl_row 6)
[ "${line:0:16}" = "NAVEX## .DTA◄══<" ] || tl_fail "row 6 does not show the file with its marker: \"$(tl_row 6)\""
tl_row 7 | grep -qE '^ [0-9]+ Bytes free' || tl_fail "no free space line on row 7: \"$(tl_row 7)\""
tl_row 25 | grep -qF "INDICATE DESIRED NAVEX WITH ARROW, THEN PRESS RETURN" || tl_fail "no prompt on row 25"
tl_keys Down Right   # one file: the marker stays
sleep 0.3
line=$(tl_row 6)
[ "${line:12:4}" = "◄══<" ] || tl_fail "the marker moved away from the only file"

# Return loads it: its flight plan, then the main menu.
tl_keys Enter
tl_wait_for "NAVEX ##" 10
tl_wait_for "$TL_SOFT_KEYS"
# A random plan of many legs and procedure turns scrolls the screen up, as
# a long plan does (a row for each plan line past 12), so its headings
# stand on row 8 or above.
headings=0
for row in 8 7 6 5 4; do tl_row "$row" | grep -qF "TIME SCHEDULE" && { headings=$row; break; }; done
[ "$headings" != 0 ] || tl_fail "no flight-plan headings on rows 4-8: \"$(tl_row 8)\""
wind=$(head -n 1 "$file" | cut -d, -f4)
speed=$(head -n 1 "$file" | cut -d, -f5)
wind_row=$((headings - 3))  # row 5 of a plan that did not scroll
tl_row "$wind_row" | grep -qF " $wind / $speed  KTS" ||
  tl_fail "row $wind_row does not show the stored wind $wind/$speed: \"$(tl_row "$wind_row")\""
echo "ok: AUTO saved $(basename "$file") ($lines lines), listed and loaded again"
