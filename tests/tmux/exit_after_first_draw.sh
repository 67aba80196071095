#!/usr/bin/env bash
# The start-up benchmark's switch KORVALE_EXIT_AFTER_FIRST_DRAW=1 ends korvale
# (status 0, terminal restored) once the main menu with its soft-key line is
# on the terminal, and not before: the notice of a too-small terminal is no
# such frame. The pane's output is logged from the first byte on.
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
tmux -L "$TL_SOCK" -f /dev/null new-session -d -s korvale -x 70 -y 20 -e LANG=C.UTF-8 -e LC_ALL=C.UTF-8 \
  -e KORVALE_EXIT_AFTER_FIRST_DRAW=1 \
  bash -c 'while [ ! -e "$3/go" ]; do sleep 0.02; done; exec bash "$3/run.sh" "$1" "$2" "$3"' \
  _ "$TL_KORVALE" "$TL_WORK" "$TL_TMP" || tl_fail "tmux did not start"
tmux -L "$TL_SOCK" pipe-pane -t korvale -o "cat >>'$TL_TMP/output'" || tl_fail "cannot log the pane"
touch "$TL_TMP/go"
tl_wait_for "korvale needs a terminal of at least 80x25 characters (now 70x20)"
sleep 0.3
[ -e "$TL_TMP/status" ] && tl_fail "korvale ended on the notice (status $(cat "$TL_TMP/status"))"

tmux -L "$TL_SOCK" resize-window -t korvale -x 80 -y 25
status=$(tl_status)
[ "$status" = 0 ] || tl_fail "exit status $status, expected 0"
tl_check_stty
for label in NEW PRINT FP.PEN DOS; do
  grep -qaF "$label" "$TL_TMP/output" || tl_fail "korvale ended before the soft-key line was drawn ($label)"
done
echo "ok: exit after first draw"
