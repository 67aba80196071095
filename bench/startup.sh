#!/usr/bin/env bash
# Start-up time to the first drawn screen, side by side with its baselines:
# korvale to the drawn main menu (KORVALE_EXIT_AFTER_FIRST_DRAW=1 ends it, status
# 0, right after the first complete frame with the soft-key line), a minimal
# ncurses program that fills the 80x25 screen in colour (bench/minimal_ncurses),
# `korvale --version` and /bin/true. Every run is timed inside an 80x25 tmux
# pane (TERM=tmux-256color) with bash's $EPOCHREALTIME around the program alone;
# the programs take turns, so load on the shared machine falls on all of them.
#   bash bench/startup.sh [BUILD_DIR] [RUNS]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build-release}")
runs=${2:-15}
source "$here/../tests/tmux/tmux_lib.bash"
tl_setup "$build/korvale"
minimal="$build/bench/minimal_ncurses"
[ -x "$minimal" ] || tl_fail "no $minimal (configure with -DKORVALE_BENCH=ON)"

cat >"$TL_TMP/time.sh" <<'INNER'
#!/usr/bin/env bash
# $1 result file, $2... the command; prints "status microseconds"
out=$1; shift
start=$EPOCHREALTIME
"$@" 2>/dev/null
status=$?
end=$EPOCHREALTIME
echo "$status $(( (${end/./} - ${start/./}) ))" >"$out.tmp" && mv "$out.tmp" "$out"
INNER

# A session that outlives the runs keeps one tmux server up between them.
tmux -L "$TL_SOCK" -f /dev/null new-session -d -s keep -x 80 -y 25 "sleep 3600" || tl_fail "tmux did not start"
declare -A samples
run_one() {  # name command...
  local name=$1; shift
  local result="$TL_TMP/result.$name.$RANDOM$RANDOM"
  tmux -L "$TL_SOCK" -f /dev/null new-session -d -x 80 -y 25 -e LANG=C.UTF-8 -e TERM=tmux-256color \
    -e KORVALE_EXIT_AFTER_FIRST_DRAW=1 bash "$TL_TMP/time.sh" "$result" "$@" || tl_fail "tmux did not start"
  for ((w = 0; w < 400; w++)); do [ -e "$result" ] && break; sleep 0.0125; done
  [ -e "$result" ] || tl_fail "$name did not finish within 5 s"
  read -r status micros <"$result"
  [ "$status" = 0 ] || tl_fail "$name ended with status $status"
  samples[$name]+="$micros "
}
median() { printf '%s\n' $1 | sort -n | awk '{ a[NR] = $1 } END { printf "%.2f", a[int((NR + 1) / 2)] / 1000 }'; }

for ((i = 1; i <= runs; i++)); do
  run_one menu "$TL_KORVALE" --dir "$TL_WORK"
  run_one ncurses "$minimal"
  run_one version "$TL_KORVALE" --version
  run_one true /bin/true
done
m=$(median "${samples[menu]}"); n=$(median "${samples[ncurses]}")
v=$(median "${samples[version]}"); t=$(median "${samples[true]}")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "start-up, medians of $runs runs in an 80x25 tmux pane (TERM=tmux-256color):"
printf '  %-38s %7s ms   %-26s %7s ms   ratio %s\n' "korvale to the drawn main menu" "$m" "minimal ncurses program" "$n" "$(ratio "$m" "$n")"
printf '  %-38s %7s ms   %-26s %7s ms   ratio %s\n' "korvale --version" "$v" "/bin/true" "$t" "$(ratio "$v" "$t")"
