#!/usr/bin/env bash
# The start's notes window goes whole with the first function: the window
# that function shows stands alone on the screen as it was under the notes
# (no piece of the notes' frame or text beside or around it). Cases: the
# note of a working directory made on this start (F5, PRINT with nothing in
# memory), and that of an unsaved exercise kept in RECOVERY (F4, CHANGE).
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"

text="NO NAVEX IN MEMORY. USE F1, F2 OR F3 FIRST"
pad=$(printf '%16s' '')
bar=$(printf '═%.0s' $(seq 44))

# check_window KEY NOTE WORKDIR: with NOTE on the screen, KEY shows the
# no-exercise window over the first menu's screen as it was before the notes.
check_window() {
  local key=$1 note=$2 work=$3 row
  tl_wait_for "$TL_SOFT_KEYS"
  tl_wait_for "$note"
  tl_keys "$key"
  tl_wait_for "$text"
  sleep 0.2
  tl_screen | grep -qF -- "$note" && tl_fail "$key: the notes' text is still on the screen"
  tl_wait_row 10 "$pad╔$bar╗"
  tl_wait_row 11 "$pad║ $text ║"
  tl_wait_row 12 "$pad╚$bar╝"
  # Outside the new window, rows 2-22 are as the first menu drew them.
  for row in 8 9 13 14; do
    tl_row "$row" | grep -qE '[║═╔╗╚╝]' && tl_fail "$key: row $row keeps a piece of a window: \"$(tl_row "$row")\""
  done
  [ -e "$work/G.BLD" ] || tl_fail "$key: the window saved no screen under it"
}

# A working directory made on this start: started without --dir, HOME elsewhere.
home="$TL_TMP/home"
mkdir -p "$home" "$TL_TMP/elsewhere"
tmux -L "$TL_SOCK" -f /dev/null new-session -d -s korvale -x 80 -y 25 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
  -e HOME="$home" "cd '$TL_TMP/elsewhere' && env -u XDG_DATA_HOME '$TL_KORVALE' 2>/dev/null; sleep 60" ||
  tl_fail "tmux did not start"
check_window F5 "NEW WORKING DIRECTORY $home/.local/share/korvale" "$home/.local/share/korvale"
tmux -L "$TL_SOCK" kill-server >/dev/null 2>&1

# An exercise kept in RECOVERY.
mkdir -p "$TL_WORK/RECOVERY"
printf '"07",50000,1,270,15,90,"10:30:00",5,10\r\n45,123.5\r\n' >"$TL_WORK/RECOVERY/NAVEX07-20250101-101500.DTA"
tl_start 80 25
check_window F4 "UNSAVED EXERCISE KEPT IN RECOVERY/NAVEX07-20250101-101500.DTA" "$TL_WORK"
tl_exit_yes
echo "ok: the start's notes go whole with the first function"
