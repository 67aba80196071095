#!/usr/bin/env bash
# NO_COLOR: the screen in the attributes of a terminal without colour (the
# soft-key labels in reverse video) and not one colour command sent.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
TL_ENV=(NO_COLOR=1)
tl_start_logged 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_wait_row 25 "$TL_SOFT_KEYS"
tl_row 1 | grep -q "═" || tl_fail "row 1 shows no ═: $(tl_row 1)"

esc=$'\e'
# tmux marks the terminal's own colours with 39 and 49: no colour of ours.
colour_row=$(tl_screen -e | sed -n 25p | sed "s/${esc}\[39m//g; s/${esc}\[49m//g")
case "$colour_row" in
  *"1${esc}[7mNEW   ${esc}[0m 2${esc}[7mAUTO  ${esc}[0m 3"*) ;;
  *) tl_fail "the soft-key labels are not in reverse video: $(printf '%q' "$colour_row")" ;;
esac
# Colour commands: foreground and background 30-38, 40-48, 90-97, 100-107
# (with 38 and 48 the 256 and RGB colours).
colour='\[([0-9]*;)*(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9]*)*m'
tl_screen -e | grep -qE "$colour" && tl_fail "the screen shows colours: $(tl_screen -e | grep -E "$colour" | head -1 | cat -v)"
tl_keys F1
tl_wait_for "NAVEX IDENT/No"
tl_keys -l 07
tl_keys Right
sleep 0.3
tl_keys F10 2>/dev/null
grep -qaE "$colour" "$TL_TMP/output" && tl_fail "colour commands were sent: $(grep -aoE ".{0,10}$colour" "$TL_TMP/output" | head -3 | cat -v)"
kill -TERM "$TL_PID"
[ "$(tl_status)" = 143 ] || tl_fail "exit status $(tl_status) after SIGTERM"
tl_check_stty
echo "ok: NO_COLOR"
