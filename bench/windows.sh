#!/usr/bin/env bash
# korvale.exe under wine beside the Linux program, in one run, taking turns:
# start-up to the drawn main menu (in an 80x25 tmux pane, as bench/startup.sh
# does) beside the least program that draws one screen under wine
# (bench/minimal_console.cpp), `korvale plan` over 1,000 exercise files
# (beside cat of the same files), and processor use while the main menu
# waits (the program and all of wine's own processes for it). Medians of
# several runs. --startup measures the start-ups only; OTHER_EXE (a
# korvale.exe before a change) is measured in the same runs.
#   bash bench/windows.sh [--startup] LINUX_BUILD_DIR WINDOWS_BUILD_DIR [RUNS [OTHER_EXE]]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
startup_only=0
[ "${1:-}" = --startup ] && { startup_only=1; shift; }
linux=$(realpath "$1")/korvale
exe=$(realpath "$2")/korvale.exe
minimal=$(realpath "$2")/bench/minimal_console.exe
[ -f "$minimal" ] || { echo "no $minimal (cmake --build $2 --target minimal_console)" >&2; exit 1; }
runs=${3:-11}
other=${4:+$(realpath "$4")}
export KORVALE_EXE=$exe WINEDEBUG=-all
export WINEPREFIX=${KORVALE_WINEPREFIX:-$(realpath "$2")/wine-prefix-bench} WINEDLLOVERRIDES="winemenubuilder.exe=d"
export KORVALE_WINEPREFIX=$WINEPREFIX
mkdir -p "$WINEPREFIX"
wine "$exe" --version >/dev/null 2>&1
wrapper="$here/../tests/windows/korvale_wine.sh"
source "$here/../tests/tmux/tmux_lib.bash"
tl_setup "$linux"

# Each start-up is timed by bench/first_frame (of the Linux build), as
# bench/startup.sh does: the program on an 80x25 pseudo-terminal until the
# soft-key labels have come out of it (then it is ended), or until it has
# ended by itself. Under wine the pseudo-terminal is wine's console.
first_frame=$(realpath "$1")/bench/first_frame
[ -x "$first_frame" ] || tl_fail "no $first_frame (configure the Linux build with -DKORVALE_BENCH=ON)"
labels=(--until NEW --until PRINT --until FP.PEN --until DOS)
declare -A samples
run_one() {  # name first_frame-arguments...
  local name=$1 result micros status restored
  shift
  result=$(env -u NO_COLOR TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 "$first_frame" --timeout 30000 "$@") ||
    tl_fail "$name: no first frame within 30 s ($result)"
  read -r micros status restored <<<"$result"
  samples[$name]+="$micros "
}

for ((i = 1; i <= runs; i++)); do
  [ $startup_only = 1 ] || run_one linux_menu "${labels[@]}" -- "$linux" --dir "$TL_WORK"
  run_one wine_menu "${labels[@]}" -- wine "$exe" --dir "$TL_WORK"
  run_one wine_minimal "${labels[@]}" -- wine "$minimal"
  [ -n "$other" ] && run_one wine_other "${labels[@]}" -- wine "$other" --dir "$TL_WORK"
  [ $startup_only = 1 ] && continue
  run_one linux_version -- "$linux" --version
  run_one wine_version -- wine "$exe" --version
  run_one true -- /bin/true
done

median() { printf '%s\n' $1 | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
wm=$(median "${samples[wine_menu]}"); wmin=$(median "${samples[wine_minimal]}")
startup_line=$(printf '  %-40s wine %8s ms   one screen drawn %8s ms   ratio %s' "start-up to the drawn main menu" "$wm" \
  "$wmin" "$(ratio "$wm" "$wmin")")
if [ -n "$other" ]; then
  wo=$(median "${samples[wine_other]}")
  startup_line+=$(printf '\n  %-40s wine %8s ms   one screen drawn %8s ms   ratio %s' "$(basename "$other") to the main menu" \
    "$wo" "$wmin" "$(ratio "$wo" "$wmin")")
fi
if [ $startup_only = 1 ]; then
  echo "korvale under wine $(wine --version 2>/dev/null), medians of $runs start-ups:"
  echo "$startup_line"
  exit 0
fi

# plan over 1,000 files.
mkdir -p "$TL_TMP/many"
for ((n = 1; n <= 1000; n++)); do cp "$here/../fuzz/corpus/batch/example.dta" "$TL_TMP/many/N$n.DTA"; done
declare -A plan
timed() {  # name command...
  local name=$1; shift
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || tl_fail "$name failed"
  local end=$EPOCHREALTIME
  plan[$name]+="$(( (${end/./} - ${start/./}) )) "
}
cd "$TL_TMP/many" || exit 1
for ((i = 1; i <= 5; i++)); do
  timed linux "$linux" plan ./*.DTA
  timed wine wine "$exe" plan ./*.DTA
  timed cat cat ./*.DTA
done
cd "$here" || exit 1

# Idle processor use at the main menu, 10 s a run.
wine_pids() {  # the processes of this wine prefix (korvale.exe, wineserver, the console)
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$p/environ" | grep -qx "WINEPREFIX=$WINEPREFIX" && echo "${p#/proc/}"
  done
}
ticks_of() {
  local total=0 pid stat
  for pid in "$@"; do
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    stat=${stat##*) }
    read -r -a f <<<"$stat"
    total=$((total + f[11] + f[12]))
  done
  echo $total
}
declare -A idle
hz=$(getconf CLK_TCK)
idle_run() {  # name program
  local name=$1 program=$2
  rm -f "$TL_TMP"/status "$TL_TMP"/done "$TL_TMP"/korvale.pid
  tmux -L "$TL_SOCK" kill-session -t korvale 2>/dev/null
  TL_ENV=("WINEPREFIX=$WINEPREFIX" "KORVALE_WINEPREFIX=$WINEPREFIX" "WINEDEBUG=-all" "KORVALE_EXE=$exe"
          "WINEDLLOVERRIDES=winemenubuilder.exe=d")
  TL_KORVALE=$program
  tl_start 80 25
  tl_wait_for "$TL_SOFT_KEYS" 30
  sleep 1
  local pids=("$TL_PID")
  [ "$name" = wine ] && mapfile -t pids < <(wine_pids)
  local t0 t1
  t0=$(ticks_of "${pids[@]}")
  sleep 10
  t1=$(ticks_of "${pids[@]}")
  idle[$name]+="$(awk -v t=$((t1 - t0)) -v hz="$hz" 'BEGIN { printf "%.3f", 100 * t / hz / 10 }') "
  tl_keys F10
  tl_wait_for "EXIT KORVALE AND RETURN TO DOS?"
  tl_keys y
  tl_wait_file status 30
}
for ((i = 1; i <= 3; i++)); do
  idle_run linux "$linux"
  idle_run wine "$wrapper"
done
pct() { printf '%s\n' $1 | sort -n | awk '{ a[NR] = $1 } END { printf "%.2f", a[int((NR + 1) / 2)] }'; }

echo "korvale under wine $(wine --version 2>/dev/null) beside Linux, medians ($runs start-ups, 5 plans, 3 idle runs):"
lm=$(median "${samples[linux_menu]}"); wm=$(median "${samples[wine_menu]}")
lv=$(median "${samples[linux_version]}"); wv=$(median "${samples[wine_version]}"); t=$(median "${samples[true]}")
printf '  %-40s linux %8s ms   wine %8s ms   ratio %s\n' "start-up to the drawn main menu" "$lm" "$wm" "$(ratio "$wm" "$lm")"
echo "$startup_line"
printf '  %-40s linux %8s ms   wine %8s ms   ratio %s   (/bin/true %s ms)\n' "--version (the cost of starting)" "$lv" "$wv" "$(ratio "$wv" "$lv")" "$t"
pl=$(median "${plan[linux]}"); pw=$(median "${plan[wine]}"); pc=$(median "${plan[cat]}")
printf '  %-40s linux %8s ms   wine %8s ms   ratio %s   (cat %s ms)\n' "plan over 1,000 files" "$pl" "$pw" "$(ratio "$pw" "$pl")" "$pc"
printf '  %-40s linux %7s %%    wine %7s %%    (of one core; wine: its processes too)\n' "idle CPU at the main menu" "$(pct "${idle[linux]}")" "$(pct "${idle[wine]}")"
