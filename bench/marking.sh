#!/usr/bin/env bash
# The marking figures of korvale, each beside its baseline, with the ratio
# (medians of several runs; on a shared machine the ratios count):
#   - `korvale mark` of a school's year (10,000 students of 8 legs, some
#     2 MB of answers) as text and as CSV, against `cat` and `wc -l` of the
#     same answers file; the goal is at most 0.3 s;
#   - the peak memory of the same run against 1,000 students and against
#     `cat`, to show that it does not grow with the year;
#   - the peak memory of `mark --pdf` beside the text report at 100,000
#     students (bound: the text's + 16 MB) and at an answers file of the
#     largest size taken, 64 MB (bounds: the PDF 200 MB, the text 1.5 times
#     the file + 16 MB), medians of 3 runs.
#   bash bench/marking.sh [KORVALE] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
korvale=$(realpath "${1:-$here/../build/korvale}")
runs=${2:-7}
[ -x "$korvale" ] || { echo "marking.sh: no korvale at $korvale" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# An exercise of 8 legs and the answers of STUDENTS students.
{
  printf '"08",500000,8,270,20,100,"10:00:00",5,4\r\n'
  for ((k = 1; k <= 8; k++)); do printf '%d,%d\r\n' $((k * 40)) $((20 + k * 7)); done
} >"$tmp/NAVEX08.DTA"
make_answers() {
  awk -v n="$1" 'BEGIN {
    print "student,leg,th,minutes,seconds"
    for (s = 1; s <= n; s++)
      for (k = 1; k <= 8; k++)
        printf "Student %d,%d,%d,%d,%d\n", s, k, (s * 7 + k * 40) % 360, (5 + s) % 20, s % 60
  }' >"$2"
}
make_answers 10000 "$tmp/year.csv"
make_answers 1000 "$tmp/class.csv"
cd "$tmp"

# median_ms COMMAND: the median wall time of a shell command, in ms.
median_ms() {
  local times=() i start end
  for ((i = 0; i < runs + 1; i++)); do
    start=$EPOCHREALTIME
    bash -c "$1" >/dev/null 2>&1 || { echo "marking.sh: failed: $1" >&2; exit 1; }
    end=$EPOCHREALTIME
    ((i > 0)) && times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
# peak_kb COMMAND...: the largest resident set of a run, in KB.
peak_kb() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }'; }

text=$(median_ms "'$korvale' mark NAVEX08.DTA --answers year.csv >/dev/null")
csv=$(median_ms "'$korvale' mark --csv NAVEX08.DTA --answers year.csv >/dev/null")
cat_ms=$(median_ms "cat year.csv >/dev/null")
wc_ms=$(median_ms "wc -l year.csv >/dev/null")
printf '  mark, 10,000 students x 8 legs (%s bytes), medians of %d:\n' "$(stat -c %s year.csv)" "$runs"
printf '    text report          %8.1f ms   %6sx cat (%.1f ms)   %6sx wc -l (%.1f ms)   goal 300 ms\n' \
  "$text" "$(ratio "$text" "$cat_ms")" "$cat_ms" "$(ratio "$text" "$wc_ms")" "$wc_ms"
printf '    CSV                  %8.1f ms   %6sx cat             %6sx wc -l\n' \
  "$csv" "$(ratio "$csv" "$cat_ms")" "$(ratio "$csv" "$wc_ms")"
if [ -x /usr/bin/time ]; then
  year_kb=$(peak_kb "$korvale" mark NAVEX08.DTA --answers year.csv)
  class_kb=$(peak_kb "$korvale" mark NAVEX08.DTA --answers class.csv)
  cat_kb=$(peak_kb cat year.csv)
  printf '    peak memory          %8d KB   1,000 students %d KB   cat %d KB\n' "$year_kb" "$class_kb" "$cat_kb"
fi

# median_peak_kb RUNS COMMAND...: the median peak resident set of a command, in KB.
median_peak_kb() {
  local n=$1 i
  shift
  for ((i = 0; i < n; i++)); do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; done |
    sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
if [ -x /usr/bin/time ]; then
  make_answers 100000 students.csv
  # As many students as fit in 64 MB (some 205 bytes each at these names).
  awk 'BEGIN { print "student,leg,th,minutes,seconds"
    for (s = 1; s <= 326000; s++) for (k = 1; k <= 8; k++)
      printf "Student %d,%d,%d,%d,%d\n", s, k, (s * 7 + k * 40) % 360, (5 + s) % 20, s % 60 }' >largest.csv
  largest=$(stat -c %s largest.csv)
  [ "$largest" -le $((64 * 1024 * 1024)) ] || { echo "marking.sh: largest.csv is above 64 MB" >&2; exit 1; }
  text100k=$(median_peak_kb 3 "$korvale" mark NAVEX08.DTA --answers students.csv)
  pdf100k=$(median_peak_kb 3 "$korvale" mark --pdf marks.pdf NAVEX08.DTA --answers students.csv)
  text64=$(median_peak_kb 3 "$korvale" mark NAVEX08.DTA --answers largest.csv)
  pdf64=$(median_peak_kb 3 "$korvale" mark --pdf marks.pdf NAVEX08.DTA --answers largest.csv)
  cat64=$(median_peak_kb 3 cat largest.csv)
  printf '  peak memory, medians of 3:\n'
  printf '    100,000 students, --pdf %8d KB   text %d KB   difference %d KB (bound 16384 KB)\n' \
    "$pdf100k" "$text100k" $((pdf100k - text100k))
  printf '    64 MB file (%d B), --pdf %8d KB   bound 204800 KB\n' "$largest" "$pdf64"
  printf '    64 MB file, text        %8d KB   %sx the file   bound %d KB (1.5x the file + 16 MB)   cat %d KB\n' \
    "$text64" "$(awk -v a="$text64" -v b=$((largest / 1024)) 'BEGIN { printf "%.2f", a / b }')" $((largest * 3 / 2 / 1024 + 16384)) "$cat64"
fi
