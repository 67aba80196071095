#!/usr/bin/env bash
# F4 right after start-up: the "no exercise" window at the default position
# (text on row 11 from column 19, frame rows 10-12, columns 17-62).
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
tl_keys F4
text="NO NAVEX IN MEMORY. USE F1, F2 OR F3 FIRST"
tl_wait_for "$text"

pad=$(printf '%16s' '')
bar=$(printf '═%.0s' $(seq 44))
tl_wait_row 10 "$pad╔$bar╗"
tl_wait_row 11 "$pad║ $text ║"
tl_wait_row 12 "$pad╚$bar╝"
row11=$(tl_row 11)
[ "${row11:18:${#text}}" = "$text" ] || tl_fail "the text does not start in column 19: \"$row11\""
echo "ok: no exercise window"
