#!/usr/bin/env bash
# Every performance figure of korvale in one run, each beside its baseline with
# the ratio (medians; the machine may be shared and noisy, so the ratios count):
#   - computeFlightPlan of an 8-leg plan (Google Benchmark) beside one wind triangle;
#   - start-up to the drawn main menu beside a minimal ncurses program, and
#     `korvale --version` beside /bin/true (bench/startup.sh);
#   - `korvale plan` on 1,000 and 10,000 files beside `cat` of the same files,
#     `korvale plan FILE` beside /bin/true, and the PDF figures: sizes, time
#     beside the text printout, pages per second, peak memory; with
#     KORVALE_BASELINE=OTHER_KORVALE, the same of that binary (bench/printing.sh);
#   - a class: `korvale auto --count 36` and `form --pdf` of the 36 beside
#     mkdir with /bin/true and cat of the files (bench/class_day.sh);
#   - `korvale mark` of 10,000 students beside `cat` and `wc -l` of the
#     answers, and its peak memory (bench/marking.sh);
#   - terminal bytes per keystroke and wake-ups at the menu, from a pty
#     (bench/term_bytes.py);
#   - CPU while the main menu waits (bench/idle_cpu.sh);
#   - korvale serve: 200 students at once (p99 beside a static page), 10,000
#     submissions and the memory, idle CPU and wake-ups, kill -9 (bench/serve.sh).
# It builds the Release tree first.
#   bash bench/run.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build-release}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKORVALE_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

echo "== flight plan (Google Benchmark, medians of 9)"
"$build/bench/korvale_bench" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true 2>/dev/null |
  awk '/_median/ { printf "  %-34s %10s ns\n", $1, $2 }'
echo
echo "== start-up"
bash "$here/startup.sh" "$build" 15
echo
echo "== batch and PDF"
bash "$here/printing.sh" "$build/korvale" "${KORVALE_BASELINE:-}" 5
echo
echo "== a class: 36 exercises and their forms"
bash "$here/class_day.sh" "$build/korvale" 11
echo
echo "== marking"
bash "$here/marking.sh" "$build/korvale" 7
echo
echo "== terminal bytes and wake-ups (TERM=xterm-256color)"
python3 "$here/term_bytes.py" --term xterm-256color "$build/korvale"
echo
echo "== idle CPU at the main menu"
bash "$here/idle_cpu.sh" "$build/korvale"
echo
echo "== korvale serve: a class over loopback"
bash "$here/serve.sh" "$build/korvale" 5
