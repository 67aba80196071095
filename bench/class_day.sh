#!/usr/bin/env bash
# A class's morning in figures, each beside its baseline, with the ratio
# (medians of RUNS runs; on a shared machine the ratios count):
#   - `korvale auto --count 36` (36 exercise files, each written whole and
#     synced) beside making the folder and running /bin/true;
#   - `korvale form --pdf` of the 36 files beside `cat` of the same files;
#   - both together, the figure an instructor waits for.
#   bash bench/class_day.sh [KORVALE] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
korvale=$(realpath "${1:-$here/../build-release/korvale}")
runs=${2:-11}
[ -x "$korvale" ] || { echo "class_day.sh: no korvale at $korvale" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

# median_ms COMMAND: the median wall time of a shell command in ms (one
# warm-up run first).
median_ms() {
  local times=() i start end
  for ((i = 0; i <= runs; i++)); do
    start=$EPOCHREALTIME
    bash -c "$1" >/dev/null 2>&1 || { echo "class_day.sh: failed: $1" >&2; exit 1; }
    end=$EPOCHREALTIME
    ((i > 0)) && times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
line() { printf '%-36s %8s ms   %-30s %8s ms   ratio %s\n' "$1" "$2" "$3" "$4" "$(ratio "$2" "$4")"; }

"$korvale" auto --count 36 --tas 90 --seed 1 --into . >/dev/null
fresh="rm -rf c && mkdir c"
auto_ms=$(median_ms "$fresh && '$korvale' auto --count 36 --tas 90 --seed 1 --into c")
true_ms=$(median_ms "$fresh && /bin/true")
form_ms=$(median_ms "'$korvale' form --pdf forms.pdf NAVEX#*.DTA")
cat_ms=$(median_ms "cat NAVEX#*.DTA")
both_ms=$(median_ms "$fresh && '$korvale' auto --count 36 --tas 90 --seed 1 --into c && '$korvale' form --pdf c/forms.pdf c/NAVEX#*.DTA")
pages=$(pdfinfo forms.pdf 2>/dev/null | awk '/^Pages:/ { print $2 }' || true)

echo "korvale: $korvale; median of $runs runs ($(df -T . | awk 'NR == 2 { print $2 }') at $tmp)"
line "auto --count 36" "$auto_ms" "mkdir, /bin/true" "$true_ms"
line "form --pdf of the 36 (${pages:-?} pages)" "$form_ms" "cat of the 36 files" "$cat_ms"
line "auto --count 36, then form --pdf" "$both_ms" "mkdir, /bin/true" "$true_ms"
