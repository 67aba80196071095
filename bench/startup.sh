#!/usr/bin/env bash
# Start-up time to the first drawn screen, side by side with its baselines:
# korvale to the drawn main menu, a minimal ncurses program that fills the
# 80x25 screen in colour with the same soft-key labels at the bottom
# (bench/minimal_ncurses), `korvale --version` and /bin/true. Each run is timed
# by bench/first_frame: the program on a pseudo-terminal of 80x25
# (TERM=tmux-256color), from its start until the soft-key labels have come out
# of it (then it is ended), or until it has ended by itself. The programs take
# turns, so load on the shared machine falls on all of them. With OTHER_KORVALE
# that binary is measured in the same runs too (a build before a change).
# With strace installed it also counts each program's system calls from its
# start to its first byte on the terminal and to the drawn menu
# (bench/syscalls_to_frame.py; the same run for each, not timed).
#   bash bench/startup.sh [BUILD_DIR] [RUNS] [OTHER_KORVALE]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-$here/../build-release}")
runs=${2:-15}
other=${3:-}
korvale="$build/korvale"
first_frame="$build/bench/first_frame"
minimal="$build/bench/minimal_ncurses"
fail() { echo "FAIL: $*" >&2; exit 1; }
for program in "$korvale" "$first_frame" "$minimal" ${other:+"$other"}; do
  [ -x "$program" ] || fail "no $program (configure with -DKORVALE_BENCH=ON)"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$korvale" init "$tmp/work" >/dev/null || fail "korvale init failed"
cd "$tmp/work" || fail "no working directory"

labels=(--until NEW --until PRINT --until FP.PEN --until DOS)
declare -A samples
run_one() {  # name expected-status first_frame-arguments...
  local name=$1 expected=$2 result micros status restored
  shift 2
  result=$(env -u NO_COLOR TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 "$first_frame" "$@") ||
    fail "$name: no first frame within the time ($result)"
  read -r micros status restored <<<"$result"
  case " $expected " in *" $status "*) ;; *) fail "$name ended with status $status" ;; esac
  [ "$restored" = 1 ] || fail "$name left the terminal's modes changed"
  samples[$name]+="$micros "
}
median() { printf '%s\n' $1 | sort -n | awk '{ a[NR] = $1 } END { printf "%.2f", a[int((NR + 1) / 2)] / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

for ((i = 1; i <= runs; i++)); do
  run_one menu 143 "${labels[@]}" -- "$korvale" --dir "$tmp/work"
  [ -n "$other" ] && run_one other_menu 143 "${labels[@]}" -- "$other" --dir "$tmp/work"
  run_one ncurses "0 1 143" "${labels[@]}" -- "$minimal"  # ncurses ends with 1 on SIGTERM
  run_one version 0 -- "$korvale" --version
  [ -n "$other" ] && run_one other_version 0 -- "$other" --version
  run_one true 0 -- /bin/true
done
m=$(median "${samples[menu]}"); n=$(median "${samples[ncurses]}")
v=$(median "${samples[version]}"); t=$(median "${samples[true]}")
echo "start-up, medians of $runs runs on an 80x25 pseudo-terminal (TERM=tmux-256color):"
line() { printf '  %-38s %7s ms   %-26s %7s ms   ratio %s\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")"; }
line "korvale to the drawn main menu" "$m" "minimal ncurses program" "$n"
line "korvale --version" "$v" "/bin/true" "$t"
if [ -n "$other" ]; then
  line "$(basename "$other") to the drawn main menu" "$(median "${samples[other_menu]}")" "minimal ncurses program" "$n"
  line "$(basename "$other") --version" "$(median "${samples[other_version]}")" "/bin/true" "$t"
fi
if command -v strace >/dev/null; then
  syscalls() {  # program arguments...
    env -u NO_COLOR TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 strace -f -s 4096 -o "$tmp/strace" \
      "$first_frame" "${labels[@]}" -- "$@" >/dev/null || fail "$1 under strace: no first frame"
    python3 "$here/syscalls_to_frame.py" "$tmp/strace" "$1"
  }
  echo "system calls from the start (execve) to the first byte on the terminal / to the drawn menu:"
  count_line() { read -r first menu <<<"$2"; printf '  %-38s %5s / %5s\n' "$1" "$first" "$menu"; }
  count_line "korvale" "$(syscalls "$korvale" --dir "$tmp/work")"
  [ -n "$other" ] && count_line "$other" "$(syscalls "$other" --dir "$tmp/work")"
  count_line "minimal ncurses program" "$(syscalls "$minimal")"
fi
