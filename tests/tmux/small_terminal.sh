#!/usr/bin/env bash
# A terminal smaller than 80x25 shows a notice; made large enough it shows
# the menu; larger still, the screen stays at the top left.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 70 20
tl_wait_for "korvale needs a terminal of at least 80x25 characters (now 70x20)"
tl_screen | grep -qF "1NEW" && tl_fail "the menu shows in a 70x20 terminal"
# Keys typed while the screen cannot be seen do nothing.
tl_keys F4
sleep 0.3

tmux -L "$TL_SOCK" resize-window -t korvale -x 80 -y 25
tl_wait_for "$TL_SOFT_KEYS"
tl_wait_row 25 "$TL_SOFT_KEYS"
tl_row 1 | grep -q "═" || tl_fail "row 1 shows no ═ after the resize"
tl_screen | grep -qF "IN MEMORY" && tl_fail "a key typed while the notice showed took effect"

tmux -L "$TL_SOCK" resize-window -t korvale -x 80 -y 24
tl_wait_for "(now 80x24)"
tmux -L "$TL_SOCK" resize-window -t korvale -x 100 -y 30
tl_wait_for "$TL_SOFT_KEYS"
tl_wait_row 25 "$TL_SOFT_KEYS"
[ -z "$(tl_row 26)" ] || tl_fail "row 26 is not blank in a 100x30 terminal"

# Still working: F10 Y ends it normally.
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys y
[ "$(tl_status)" = 0 ] || tl_fail "exit status $(tl_status) after y"
tl_check_stty
echo "ok: small terminal"
