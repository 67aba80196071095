#!/usr/bin/env bash
# Start-up time of korvale to the drawn main menu, in milliseconds (median of
# several runs). Each run starts korvale in a detached 80x25 tmux session with
# KORVALE_EXIT_AFTER_FIRST_DRAW=1, a hidden switch that ends the program
# (status 0) right after the first complete screen with the soft-key line has
# been sent to the terminal. The time is taken inside the pane, around the
# program alone.
#   bash bench/startup.sh [KORVALE] [RUNS]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../tests/terminal/tmux_lib.bash"
tl_setup "${1:-$here/../build/korvale}"
runs=${2:-9}
cat >"$TL_TMP/time.sh" <<'INNER'
#!/usr/bin/env bash
# $1 korvale, $2 working directory, $3 result file
cd "$2" || exit 99
start=$(date +%s%N)
KORVALE_EXIT_AFTER_FIRST_DRAW=1 "$1" --dir "$2"
status=$?
end=$(date +%s%N)
echo "$status $(((end - start) / 1000))" >"$3.tmp" && mv "$3.tmp" "$3"
INNER
times=()
for ((i = 1; i <= runs; i++)); do
  result="$TL_TMP/result.$i"
  tmux -L "$TL_SOCK" -f /dev/null new-session -d -s "run$i" -x 80 -y 25 -e LANG=C.UTF-8 \
    bash "$TL_TMP/time.sh" "$TL_KORVALE" "$TL_WORK" "$result" || tl_fail "tmux did not start"
  for ((w = 0; w < 200; w++)); do [ -e "$result" ] && break; sleep 0.025; done
  [ -e "$result" ] || tl_fail "run $i did not finish within 5 s"
  read -r status micros <"$result"
  [ "$status" = 0 ] || tl_fail "run $i ended with status $status"
  times+=("$micros")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] / 1000 }')
echo "start-up to the drawn main menu: ${median} ms (median of $runs runs; runs in us: ${times[*]})"
