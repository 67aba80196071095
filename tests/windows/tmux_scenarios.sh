#!/usr/bin/env bash
# korvale.exe in a real terminal: under wine, in tmux at 80x25, driven by the
# keys of the Linux terminal tests (main menu, NEW, AUTO, SELECT and the
# flight-plan screen, FP.PEN to the report, IPEX NEW and PRINT, the exit
# question, Ctrl-C saving the exercise), then the drawn main menu itself.
# Usage: tmux_scenarios.sh KORVALE_EXE BLDTOOL SOURCE_DIR
set -uo pipefail
exe=$(realpath -- "$1")
bldtool=$2
src=$(realpath -- "$3")
command -v wine >/dev/null || { echo "FAIL: wine is not installed (scripts/deps windows)"; exit 1; }
command -v tmux >/dev/null || { echo "FAIL: tmux is not installed"; exit 1; }
[ -x "$bldtool" ] || { echo "FAIL: no Linux bldtool at $bldtool: build it (cmake --preset dev) or configure this
build with -DKORVALE_LINUX_BLDTOOL=PATH"; exit 1; }
export KORVALE_EXE=$exe WINEPREFIX="${KORVALE_WINEPREFIX:?}" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"
wine "$exe" --version >/dev/null 2>&1  # the first run makes wine's prefix
# One wine server for all the runs (it stays 30 s after the last one), so
# that no run waits for a new server to start while keys arrive.
wineserver -p30 2>/dev/null
wrapper="$src/tests/windows/korvale_wine.sh"

status=0
for t in new_tmux auto_tmux storage_tmux fp_pen_tmux ipex_tmux exit_question ctrl_c; do
  if out=$(TL_NO_EDITOR=1 bash "$src/tests/tmux/$t.sh" "$wrapper" "$bldtool" 2>&1); then
    echo "ok under wine: $t"
  else
    echo "FAILED under wine: $t"
    echo "$out" | tail -30
    status=1
  fi
done

# The main menu as drawn: its rows and the colours of the soft-key labels
# (black on light grey), which the console draws from the cell attributes.
source "$src/tests/tmux/tmux_lib.bash"
tl_setup "$wrapper"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS" 15
[ "$(tl_row 25)" = "$TL_SOFT_KEYS" ] || tl_fail "row 25 reads \"$(tl_row 25)\""
tl_row 1 | grep -qF "KORVALE  •  VFR NAVIGATION EXERCISES" || tl_fail "row 1 reads \"$(tl_row 1)\""
tl_screen -e | sed -n 25p | grep -qF $'\e[30m\e[47mSELECT' || tl_fail "the soft-key labels are not black on light grey"
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys y
[ "$(tl_status)" = 0 ] || tl_fail "korvale ended with status $(tl_status)"
tl_check_stty
echo "ok under wine: main menu"

# Ctrl-C in the general data screen saves the exercise typed so far, as a
# hang-up does on Linux.
rm -f "$TL_TMP"/status "$TL_TMP"/stty.after "$TL_TMP"/done "$TL_TMP"/korvale.pid
tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
TL_SOCK="$TL_SOCK-again"  # the old server may still be on its way out
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS" 15
tl_keys F1
tl_wait_for "NAVEX IDENT/No"
for key in 07 Right 50000 Right 2 Right 90 Right; do tl_keys "$key"; done
tl_wait_for "WIND DIRECTION"
# Ctrl-C overtakes keys not yet read: it goes once the cursor stands in the
# wind direction, so the TAS typed before it has been taken.
wind_row=$(tl_screen | grep -n "WIND DIRECTION" | head -n 1 | cut -d: -f1)
for ((i = 0; i < 100; i++)); do
  [ "$(( $(tmux -L "$TL_SOCK" display-message -p -t korvale '#{cursor_y}') + 1 ))" = "$wind_row" ] && break
  sleep 0.05
done
tl_keys C-c
[ "$(tl_status)" = 130 ] || tl_fail "exit status $(tl_status) after Ctrl-C, expected 130"
tl_check_stty
files=("$TL_WORK"/RECOVERY/NAVEX07-*.DTA)
[ -f "${files[0]}" ] || tl_fail "no recovery file after Ctrl-C in the general data screen"
first=$(head -n 1 "${files[0]}" | tr -d '\r')
[ "$first" = '"07",50000,0,0,0,90,"00:00:00",0,0' ] || tl_fail "recovered general data read: $first"
[ -e "$TL_WORK/G.BLD" ] && tl_fail "G.BLD is left after Ctrl-C"
echo "ok under wine: Ctrl-C saves the exercise"

# Without an editor, IPEX CHANGE says FUNCTION NOT INSTALLED, blinking: the
# console has no blinking cells, so the text comes and goes by its own timer.
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$TL_WORK/A/NAVEX07.DTA"
printf '"07",500000,"SP",0\r\n"FP",0\r\n' >"$TL_WORK/A/IPEX07.DTA"
tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1
rm -f "$TL_TMP"/status "$TL_TMP"/stty.after "$TL_TMP"/done "$TL_TMP"/korvale.pid
TL_SOCK="$TL_SOCK-blink"
TL_ENV=('KORVALE_EDITOR=Z:\no\such\editor.exe' "KORVALE_PRINTER=none")
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS" 15
tl_keys F8
tl_wait_for "$TL_IPEX_SOFT_KEYS"
tl_keys F3
tl_wait_for "RETRIVE IPEX FROM DRIVE"
tl_keys Enter
tl_wait_for "THESE IPEX ARE STORED ON A:"
tl_keys Enter
tl_wait_for "$TL_IPEX_SOFT_KEYS"
tl_keys F4
tl_wait_for "FUNCTION NOT INSTALLED" 3
shown=0 hidden=0
for ((i = 0; i < 30; i++)); do
  # The whole window blinks, its frame too (the message shows for two seconds or more).
  if tl_row 11 | grep -qF "║ FUNCTION NOT INSTALLED ║"; then shown=$((shown + 1)); else hidden=$((hidden + 1)); fi
  sleep 0.04
done
[ $shown -gt 0 ] && [ $hidden -gt 0 ] || tl_fail "the window does not blink: shown $shown, hidden $hidden of 30 looks"
tl_wait_gone "FUNCTION NOT INSTALLED" 6
tl_keys F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys y
[ "$(tl_status)" = 0 ] || tl_fail "korvale ended with status $(tl_status)"
echo "ok under wine: FUNCTION NOT INSTALLED blinks"
exit $status
