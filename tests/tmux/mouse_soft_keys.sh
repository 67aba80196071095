#!/usr/bin/env bash
# A click on a soft key of row 25 types its label: "5PRINT" prints the
# exercise in memory. Clicks beside the labels, on other rows, with another
# button, or while the soft-key line is hidden do nothing. Mouse reporting
# is on while korvale runs and off again when it ends.
source "$(dirname "$0")/tmux_lib.bash"
source "$(dirname "$0")/../support/pdf_check.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
flags() { tmux -L "$TL_SOCK" display -p -t korvale '#{mouse_standard_flag}#{mouse_sgr_flag}'; }
[ "$(flags)" = 11 ] || tl_fail "mouse reporting is not on (flags $(flags))"
# press and release of button $1 at column $2, row $3
click() { tl_keys -l $'\e'"[<$1;$2;$3M"$'\e'"[<$1;$2;$3m"; }

# An exercise in memory: AUTO, not saved.
tl_keys F2
tl_wait_for "SELECT TAS     kts"
# The soft-key line is hidden now: a click on row 25 types nothing.
click 0 36 25
sleep 0.3
tl_keys 90 Enter
tl_wait_for "SAVE THIS NAVEX ON DISK" 10
tl_keys n
tl_wait_for "$TL_SOFT_KEYS"
before=$(tl_screen -e)

# Column 40 is the blank after "5PRINT"; row 24 is no soft key; button 2 is the right one.
click 0 40 25
click 0 36 24
click 2 36 25
sleep 0.4
[ "$(tl_screen -e)" = "$before" ] || tl_fail "a click beside the soft keys changed the screen"
[ -e "$TL_WORK/PRINTOUT" ] && tl_fail "something was printed by a click beside the soft keys"

# "5PRINT" covers columns 33 to 39: a click on its number prints too.
click 0 33 25
tl_wait_for "EST LANDINGTIME" 10
tl_wait_for "$TL_SOFT_KEYS" 10
for ((i = 0; i < 100; i++)); do [ -n "$(ls -A "$TL_WORK/PRINTOUT" 2>/dev/null)" ] && break; sleep 0.05; done
[ -n "$(ls -A "$TL_WORK/PRINTOUT" 2>/dev/null)" ] || tl_fail "a click on 5PRINT printed nothing"
for ((i = 0; i < 100; i++)); do [ -n "$(ls "$TL_WORK"/PRINTOUT/*.pdf 2>/dev/null)" ] && break; sleep 0.05; done
for pdf in "$TL_WORK"/PRINTOUT/*.pdf; do sound_pdf "$pdf" || tl_fail "the printout $pdf is not a sound PDF"; done

click 0 77 25  # "0DOS"
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys y
[ "$(tl_status)" = 0 ] || tl_fail "exit status $(tl_status) after y"
tl_check_stty
[ "$(flags)" = 00 ] || tl_fail "mouse reporting is still on after the end (flags $(flags))"
echo "ok: mouse clicks on the soft keys"
