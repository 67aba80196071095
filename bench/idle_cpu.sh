#!/usr/bin/env bash
# Processor use of korvale while the main menu waits for a key: starts it in
# a detached 80x25 tmux session, waits for the menu, and measures the user +
# system time of the process over 10 s (from /proc/PID/stat). Prints the
# percentage of one core; fails when it is 1% or more.
#   bash bench/idle_cpu.sh [KORVALE] [SECONDS]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/tmux/tmux_lib.bash"
tl_setup "${1:-$here/../build/korvale}"
seconds=${2:-10}
tl_start 80 25
tl_wait_for "$TL_SOFT_KEYS"

cpu_ticks() {
  local stat
  stat=$(cat "/proc/$TL_PID/stat") || tl_fail "korvale (pid $TL_PID) is gone"
  stat=${stat##*) }  # fields from the state on: utime and stime are the 12th and 13th
  read -r -a f <<<"$stat"
  echo $((f[11] + f[12]))
}
hz=$(getconf CLK_TCK)
t0=$(cpu_ticks)
start=$(date +%s.%N)
sleep "$seconds"
t1=$(cpu_ticks)
end=$(date +%s.%N)
percent=$(awk -v t=$((t1 - t0)) -v hz="$hz" -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", 100 * t / hz / (b - a) }')
echo "idle CPU: ${percent}% of one core ($((t1 - t0)) ticks of 1/${hz} s in ${seconds} s at the main menu)"
awk -v p="$percent" 'BEGIN { exit !(p < 1) }' || tl_fail "korvale uses ${percent}% of a core while idle"
