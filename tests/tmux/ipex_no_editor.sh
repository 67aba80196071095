#!/usr/bin/env bash
# CHANGE in the IPEX-mode menu with no editor anywhere (none configured, no
# VISUAL or EDITOR, none of the common editors on PATH): "FUNCTION NOT
# INSTALLED" for two to three seconds, then the menu again, and the terminal
# is intact afterwards.
# Run as: bash ipex_no_editor.sh KORVALE BLDTOOL
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_worked_example_file "$TL_WORK/A/NAVEX07.DTA"
printf '"07",500000,"SP",0\r\n"FP",0\r\n' >"$TL_WORK/A/IPEX07.DTA"

# A PATH with only what the wrapper needs.
bin="$TL_TMP/bin"
mkdir -p "$bin"
for tool in bash stty sleep touch rm mv cat; do
  ln -s "$(command -v "$tool")" "$bin/$tool" || tl_fail "no $tool"
done
unset VISUAL EDITOR KORVALE_EDITOR
TL_ENV=("TL_PATH=$bin" "KORVALE_PRINTER=none")
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"

# F8 and SELECT in the IPEX-mode menu: the exercise the fix list belongs to.
tl_keys F8
tl_wait_for "$TL_IPEX_SOFT_KEYS"
tl_keys F3
tl_wait_for "RETRIVE IPEX FROM DRIVE"
tl_keys Enter
tl_wait_for "THESE IPEX ARE STORED ON A:"
tl_keys Enter
tl_wait_for "$TL_IPEX_SOFT_KEYS"

tl_keys F4
start=$(date +%s.%N)
tl_wait_for "FUNCTION NOT INSTALLED" 3
[ "$(tl_row 11)" = "                          ║ FUNCTION NOT INSTALLED ║" ] || tl_fail "row 11: \"$(tl_row 11)\""
tl_screen -e | sed -n 11p | grep -qF $'\e[5m' || tl_fail "the window does not blink: $(tl_screen -e | sed -n 11p | cat -v)"
tl_wait_gone "FUNCTION NOT INSTALLED" 5
shown=$(echo "$(date +%s.%N) - $start" | bc)
echo "$shown" | awk '{ exit !($1 >= 1.8 && $1 <= 3.6) }' || tl_fail "the window stood for $shown s"
tl_wait_for "$TL_IPEX_SOFT_KEYS"

# The terminal still works: the screen is whole, keys reach the menus.
tl_screen | sed -n 1p | grep -qF "VFR NAVIGATION EXERCISES" || tl_fail "row 1: \"$(tl_row 1)\""
[ "$(tl_row 23)" = "$(printf '─%.0s' {1..80})" ] || tl_fail "row 23: \"$(tl_row 23)\""
tl_keys F8
tl_wait_for "$TL_SOFT_KEYS"
tl_exit_yes
echo "PASS"
