#!/usr/bin/env bash
# The batch and printing figures of korvale, each beside its baseline, with
# the ratio (medians of several runs; on a shared machine the ratios count):
#   - `korvale plan` on 1,000 and 10,000 generated exercise files against
#     `cat` of the same files, and how the time grows from one to the other;
#   - `korvale --version` and `korvale plan FILE` against /bin/true, and a
#     one-page `korvale plan --pdf` against `korvale plan`;
#   - the peak memory of `korvale plan` over 50,000 files beside `cat` of
#     the same files (bound 8 MB: what it keeps does not grow with the files);
#   - the PDF figures: the size of a one-page plan and of 1,000 forms, the
#     time of 20,000 forms against the same forms as text, pages per
#     second and peak memory, each beside its bound and, when BASELINE is
#     given, the same figures of that other korvale binary.
# Times come from hyperfine when it is installed, otherwise from a loop
# timed with $EPOCHREALTIME.
#   bash bench/printing.sh [KORVALE] [BASELINE] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
korvale=$(realpath "${1:-$here/../build/korvale}")
baseline=${2:-}
[ -n "$baseline" ] && baseline=$(realpath "$baseline")
runs=${3:-7}
[ -x "$korvale" ] || { echo "printing.sh: no korvale at $korvale" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Exercise files of 1 to 8 legs, with winds, speeds and procedure turns
# that vary from file to file.
make_files() {
  local dir=$1 count=$2 i legs k
  mkdir -p "$dir"
  for ((i = 1; i <= count; i++)); do
    legs=$((i % 8 + 1))
    {
      printf '"%02d",500000,%d,%d,%d,%d,"%02d:%02d:00",5,4\r\n' $((i % 100)) $((legs - 1)) \
        $(((i * 37) % 360)) $((i % 35)) $((90 + i % 60)) $((8 + i % 10)) $((i % 60))
      for ((k = 1; k <= legs; k++)); do printf '%d,%d\r\n' $(((i * 53 + k * 71) % 360)) $((20 + (i + k * 13) % 90)); done
    } >"$dir/E$i.DTA"
  done
}
make_files "$tmp/1000" 1000
make_files "$tmp/10000" 10000

have_hyperfine=false
command -v hyperfine >/dev/null && have_hyperfine=true

# median_ms COMMAND: the median wall time of a shell command, in ms.
median_ms() {
  if $have_hyperfine; then
    hyperfine --style none --warmup 2 --runs "$runs" --export-csv "$tmp/t.csv" "$1" >/dev/null 2>&1 ||
      { echo "printing.sh: failed: $1" >&2; exit 1; }
    awk -F, 'NR == 2 { printf "%.3f", $4 * 1000 }' "$tmp/t.csv"  # command,mean,stddev,median,...
  else
    local times=() i start end
    for ((i = 0; i < runs + 1; i++)); do
      start=$EPOCHREALTIME
      bash -c "$1" >/dev/null 2>&1 || { echo "printing.sh: failed: $1" >&2; exit 1; }
      end=$EPOCHREALTIME
      ((i > 0)) && times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
  fi
}

# median_exec_ms PROGRAM ARGS...: the same for a program started directly
# (no shell), for the start-up figures.
median_exec_ms() {
  if $have_hyperfine; then
    hyperfine --style none -N --warmup 20 --runs $((runs * 20)) --export-csv "$tmp/t.csv" "$*" >/dev/null 2>&1 ||
      { echo "printing.sh: failed: $*" >&2; exit 1; }
    awk -F, 'NR == 2 { printf "%.3f", $4 * 1000 }' "$tmp/t.csv"
  else
    local times=() i start end
    for ((i = 0; i < runs * 20 + 1; i++)); do
      start=$EPOCHREALTIME
      "$@" >/dev/null 2>&1 || { echo "printing.sh: failed: $*" >&2; exit 1; }
      end=$EPOCHREALTIME
      ((i > 0)) && times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
  fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# median_peak_kb COMMAND: the median peak memory (resident set) of a shell command.
median_peak_kb() {
  local peaks=() i
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%M' -o "$tmp/peak" bash -c "$1" >/dev/null 2>&1 || { echo "printing.sh: failed: $1" >&2; exit 1; }
    peaks+=("$(tail -1 "$tmp/peak")")
  done
  printf '%s\n' "${peaks[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
line() { printf '%-34s %10s ms   %-22s %10s ms   ratio %s\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")"; }

echo "korvale: $korvale"
echo "timing: $($have_hyperfine && echo "hyperfine, median of $runs runs" || echo "\$EPOCHREALTIME loop, median of $runs runs")"
echo

plan1k=$(median_ms "cd '$tmp/1000' && '$korvale' plan E*.DTA >/dev/null")
cat1k=$(median_ms "cd '$tmp/1000' && cat E*.DTA >/dev/null")
line "korvale plan, 1,000 files" "$plan1k" "cat, same files" "$cat1k"
plan10k=$(median_ms "cd '$tmp/10000' && '$korvale' plan E*.DTA >/dev/null")
cat10k=$(median_ms "cd '$tmp/10000' && cat E*.DTA >/dev/null")
line "korvale plan, 10,000 files" "$plan10k" "cat, same files" "$cat10k"
echo "  growth from 1,000 to 10,000 files: korvale $(ratio "$plan10k" "$plan1k")x, cat $(ratio "$cat10k" "$cat1k")x (linear: 10x)"

make_files "$tmp/50000" 50000
# median_program_peak_kb DIR PROGRAM ARGS...: the same of the program alone, run in DIR with E*.DTA
# expanded here (a shell between would measure its own expansion of the 50,000 names).
median_program_peak_kb() {
  local dir=$1 i
  shift
  for ((i = 0; i < runs; i++)); do
    (cd "$dir" && /usr/bin/time -f '%M' -o "$tmp/peak" "$@" E*.DTA >/dev/null 2>&1) ||
      { echo "printing.sh: failed: $*" >&2; exit 1; }
    tail -1 "$tmp/peak"
  done | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
peak50k=$(median_program_peak_kb "$tmp/50000" "$korvale" plan)
catpeak50k=$(median_program_peak_kb "$tmp/50000" cat)
printf '%-34s %10s KB   %-22s %10s KB   ratio %s   bound 8192 KB\n' "korvale plan, 50,000 files, peak" "$peak50k" \
  "cat, same files" "$catpeak50k" "$(ratio "$peak50k" "$catpeak50k")"

true_ms=$(median_exec_ms /bin/true)
line "korvale --version" "$(median_exec_ms "$korvale" --version)" "/bin/true" "$true_ms"
plan_one=$(median_exec_ms "$korvale" plan "$tmp/1000/E8.DTA")
line "korvale plan FILE" "$plan_one" "/bin/true" "$true_ms"
# A one-page PDF beside the same plan as text (bound: 2x), both to standard
# output; then to a file, which is replaced atomically and synced to disk.
line "korvale plan --pdf - FILE" "$(median_exec_ms "$korvale" plan --pdf - "$tmp/1000/E8.DTA")" \
  "korvale plan FILE (bound 2x)" "$plan_one"
line "korvale plan --pdf OUT FILE" "$(median_exec_ms "$korvale" plan --pdf "$tmp/one-page.pdf" "$tmp/1000/E8.DTA")" \
  "korvale plan FILE" "$plan_one"

# The PDF figures, each beside its bound and, when BASELINE is given, the
# same figure of that other korvale binary (its PDF writer).
pages_per_s() { awk -v ms="$1" -v n="$2" 'BEGIN { printf "%.0f", n * 1000 / ms }'; }
size() { stat -c %s "$1"; }
figure() { printf '%-34s %12s   %-26s %12s\n' "$1" "$2" "$3" "$4"; }
bins=("$korvale")
[ -n "$baseline" ] && bins+=("$baseline")
make_files "$tmp/20000" 20000
mkdir -p "$tmp/one"
cp "$tmp/1000/E8.DTA" "$tmp/one/NAVEX08.DTA"  # eight legs, the longest plan

echo
echo "PDF (korvale first$([ -n "$baseline" ] && echo ", then the baseline $baseline"))"
for bin in "${bins[@]}"; do
  tag=$([ "$bin" = "$korvale" ] && echo korvale || echo baseline)
  (cd "$tmp/one" && "$bin" plan --pdf "$tmp/plan-$tag.pdf" NAVEX08.DTA)
  (cd "$tmp/1000" && "$bin" form --pdf "$tmp/forms-$tag.pdf" E*.DTA)
  figure "$tag: one-page plan" "$(size "$tmp/plan-$tag.pdf") B" "bound" "12000 B"
  figure "$tag: 1,000 forms" "$(size "$tmp/forms-$tag.pdf") B" "bound" "1000000 B"
  pdf20k=$(median_ms "cd '$tmp/20000' && '$bin' form --pdf '$tmp/f20k-$tag.pdf' E*.DTA")
  text20k=$(median_ms "cd '$tmp/20000' && '$bin' form E*.DTA >/dev/null")
  pages=$(pdfinfo "$tmp/f20k-$tag.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }' || true)
  pages=${pages:-20000}
  line "$tag: 20,000 forms as PDF" "$pdf20k" "as text (bound 4x)" "$text20k"
  figure "$tag: PDF pages per second" "$(pages_per_s "$pdf20k" "$pages")" "bound" "20000"
  figure "$tag: peak memory, 20,000 pages" "$(median_peak_kb "cd '$tmp/20000' && '$bin' form --pdf '$tmp/m.pdf' E*.DTA") KB" \
    "as text / bound" "$(median_peak_kb "cd '$tmp/20000' && '$bin' form E*.DTA") KB / 40960 KB"
done
