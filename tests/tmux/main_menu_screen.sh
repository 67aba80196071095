#!/usr/bin/env bash
# The main menu at 80x25: the soft-key line on row 25 (labels black on light
# grey, numbers light grey on black, column 80 blank) and the box characters
# of the background.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"

row25=$(tl_screen -N | sed -n 25p)
expected="$TL_SOFT_KEYS    "
[ "${#expected}" -eq 80 ] || tl_fail "expected soft-key line is not 80 columns"
[ "$row25" = "$expected" ] || tl_fail "row 25 reads \"$row25\", expected \"$expected\""
[ "$(tl_screen | wc -l)" -eq 25 ] || tl_fail "the pane does not show 25 rows"

tl_row 1 | grep -q "═" || tl_fail "row 1 shows no ═: $(tl_row 1)"
tl_row 23 | grep -q "─" || tl_fail "row 23 shows no ─: $(tl_row 23)"
# CP437 box characters come out as their Unicode glyphs, never as raw bytes.
tl_screen | iconv -f UTF-8 -t UTF-32 >/dev/null 2>&1 || tl_fail "the screen is not valid UTF-8"

# Colours: DOS 7 on 0 for the numbers (curses 37/40), 0 on 7 for the labels (30/47).
colour_row=$(tl_screen -e | sed -n 25p)
esc=$'\e'
case "$colour_row" in
  *"${esc}[37m${esc}[40m1${esc}[30m${esc}[47mNEW   ${esc}[37m${esc}[40m 2"*) ;;
  *) tl_fail "soft-key colours are wrong: $(printf '%q' "$colour_row")" ;;
esac
# Nothing blinks on the main menu.
tl_screen -e | grep -q "${esc}\[5m" && tl_fail "something blinks on the main menu"
echo "ok: main menu screen"
