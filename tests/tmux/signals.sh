#!/usr/bin/env bash
# Ctrl-Z gives the terminal back and stops korvale; continued in the
# foreground it takes the terminal again and redraws the screen. SIGTERM
# restores the terminal and ends with status 143.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"
tty=$(tmux -L "$TL_SOCK" display -p -t korvale '#{pane_tty}')
before=$(cat "$TL_TMP/stty.before")
[ "$(stty -F "$tty" -g)" != "$before" ] || tl_fail "korvale runs in the shell's terminal modes"

tl_keys C-z
tl_wait_file stopped
grep -q '^State:.*T' "/proc/$TL_PID/status" || tl_fail "korvale did not stop on Ctrl-Z"
[ "$(stty -F "$tty" -g)" = "$before" ] || tl_fail "the terminal is not restored while korvale is stopped"
tl_wait_gone "1NEW"

touch "$TL_TMP/go"  # the wrapper continues it with fg
tl_wait_row 25 "$TL_SOFT_KEYS"
tl_row 1 | grep -q "═" || tl_fail "row 1 is not redrawn after the stop"
[ "$(stty -F "$tty" -g)" != "$before" ] || tl_fail "korvale did not take the terminal back"
tl_keys F4
tl_wait_for "NO NAVEX IN MEMORY. USE F1, F2 OR F3 FIRST"

# A stop that korvale cannot see coming (SIGSTOP): continued, it redraws too.
tmux -L "$TL_SOCK" send-keys -t korvale F10
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
kill -STOP "$TL_PID"
tl_wait_file stopped
# Wipe the pane, so only a full redraw brings the question back.
tmux -L "$TL_SOCK" send-keys -t korvale -R
tl_wait_gone "EXIT KORVALE AND RETURN TO DOS?"
touch "$TL_TMP/go"
tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
tl_keys n
tl_wait_gone "EXIT KORVALE AND RETURN TO DOS?"

kill -TERM "$TL_PID"
status=$(tl_status)
[ "$status" = 143 ] || tl_fail "exit status $status after SIGTERM, expected 143"
tl_check_stty
tl_screen | grep -qF "1NEW" && tl_fail "the menu is still on the screen after SIGTERM"
echo "ok: signals"
