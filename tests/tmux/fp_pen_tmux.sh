#!/usr/bin/env bash
# FP.PEN in the real terminal: SELECT loads the worked example from drive A:,
# F7 shows the flight-plan table with the cell cursor, headings and leg times
# are typed with the arrow keys between the cells, N to the question goes
# back, Y shows the penalty report. The bell rings only for a result above
# 5 points (counted by tmux's bell alert, and its window bell flag).
source "$(dirname "$0")/tmux_lib.bash"
tl_setup "$1"
# TAS 100, wind 270/20, 1:500000, legs 360/50, 90/74, 200/40:
# TH 348, 090, 211; leg times 08:16, 10:00, 07:05.
tl_worked_example_file "$TL_WORK/A/NAVEX07.DTA"
tl_start 80 25
tmux -L "$TL_SOCK" set-hook -g alert-bell "run-shell 'echo bell >>$TL_TMP/bells'" || tl_fail "no bell hook"
tl_wait_for "$TL_SOFT_KEYS"

bells() { [ -f "$TL_TMP/bells" ] && wc -l <"$TL_TMP/bells" || echo 0; }
bell_flag() { tmux -L "$TL_SOCK" display-message -p -t korvale '#{window_bell_flag}'; }
# cell COLUMN LENGTH ROW: the text of a cell (columns count from 1).
cell() { local line; line=$(tl_row "$3"); echo "${line:$(($1 - 1)):$2}"; }
expect_cell() {  # ROW COLUMN TEXT
  local got
  got=$(cell "$2" "${#3}" "$1")
  [ "$got" = "$3" ] || tl_fail "row $1, column $2 shows \"$got\" instead of \"$3\""
}
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$TL_PID/stat") || tl_fail "korvale (pid $TL_PID) is gone"
  stat=${stat##*) }
  read -r -a f <<<"$stat"
  echo $((f[11] + f[12]))
}

tl_select_only_exercise 10

# ---- First student: exactly 5 points, no bell ----
tl_keys F7
tl_wait_for "TIME SCHEDULE"
tl_wait_for "█"
expect_cell 3 12 " NAVEX 07"
expect_cell 8 23 "█"   # the cell cursor on TT of leg 1

# While the table waits for a key the program uses no processor time (1 % at most).
t0=$(cpu_ticks)
sleep 2
t1=$(cpu_ticks)
(((t1 - t0) * 100 <= 2 * $(getconf CLK_TCK))) || tl_fail "marking mode used $((t1 - t0)) clock ticks in 2 s while waiting"

tl_keys 360 Right 348 Right 98 Right 8 Right 16 Right
sleep 0.3
expect_cell 8 23 "360.0"
expect_cell 8 32 "348.0"
expect_cell 8 40 " 98.0"
expect_cell 8 48 "08"
expect_cell 8 53 "16"
expect_cell 10 23 "█"  # right from the seconds of leg 1: TT of leg 2
tl_keys 90 Right 87 Right 120 Right 10 Right 3 Right
tl_keys 200 Right 211 Right 91.4 Right 7 Right 13
sleep 0.3
expect_cell 12 53 "13"
# up to the seconds of leg 2, left to its minutes, down to the minutes of leg 3
tl_keys Up Left Down
sleep 0.3
expect_cell 12 48 "07"
expect_cell 10 53 "03"
tl_keys Down
tl_wait_for "ALL DATA CORRECT ? [Y/N]"
expect_cell 21 28 "ALL DATA CORRECT ? [Y/N]"
tl_keys Left x N
tl_wait_gone "ALL DATA CORRECT ? [Y/N]"
tl_keys Down
tl_wait_for "ALL DATA CORRECT ? [Y/N]"
tl_keys Y
tl_wait_for "TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN:"
tl_wait_for "$TL_SOFT_KEYS"
tl_wait_row 5 "                 TH             PEN         TIME ON LEG       PEN"
tl_wait_row 7 "            348       348.0       0       08:16     08:16       0"
tl_wait_row 8 "            090        87.0       2       10:00     10:03       0"
tl_wait_row 9 "            211       211.0       0       07:05     07:13       3"
tl_wait_row 10 "            ====================================================="
tl_wait_row 11 "                                  2                             3"
tl_wait_row 13 "            TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN:     5"
sleep 1
[ "$(bells)" = 0 ] || tl_fail "the bell rang for 5 points"
[ "$(bell_flag)" = 0 ] || tl_fail "the window bell flag is set after 5 points"

# ---- Second student: 24 points, the bell ----
tl_keys F7
tl_wait_for "TIME SCHEDULE"
sleep 0.3
expect_cell 8 23 "█    "  # the table is empty again
expect_cell 8 32 "     "
expect_cell 8 48 "  "
tl_keys 360 Right 350 Right 98 Right 8 Right 20 Right
tl_keys 90 Right 85.5 Right 120 Right 10 Right 7 Right
tl_keys 200 Right 200 Right 91.4 Right 7 Right 5 Right
tl_wait_for "ALL DATA CORRECT ? [Y/N]"
tl_keys y
tl_wait_for "TOTAL PENALTIES FOR PREPARATION OF FLIGHT PLAN:    24"
tl_wait_row 8 "            090        85.5       4       10:00     10:07       2"
for ((i = 0; i < 40; i++)); do
  [ "$(bells)" != 0 ] && break
  sleep 0.05
done
[ "$(bells)" = 1 ] || tl_fail "$(bells) bells for 24 points, expected 1"
[ "$(bell_flag)" = 1 ] || tl_fail "the window bell flag is not set after 24 points"
tl_wait_for "$TL_SOFT_KEYS"
echo "ok: FP.PEN typed, confirmed and reported; the bell only above 5 points"
