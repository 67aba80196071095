#!/usr/bin/env bash
# Builds the exercise-file fuzz target with clang and runs it briefly.
#   fuzz/run.sh [SECONDS]   (default 60)
# Exit status 0 when the fuzzer found nothing; crashes land in fuzz/artifacts/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
seconds="${1:-60}"
build="${KORVALE_FUZZ_BUILD:-$root/build-fuzz}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKORVALE_FUZZ=ON -DBUILD_TESTING=OFF -DKORVALE_BENCH=OFF -DKORVALE_WERROR=ON >/dev/null
cmake --build "$build" --target exercise_file_fuzz -j2 >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"; rmdir "$here/artifacts" 2>/dev/null || true' EXIT
cp "$here"/corpus/* "$work"/
mkdir -p "$here/artifacts"
"$build/fuzz/exercise_file_fuzz" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
  -artifact_prefix="$here/artifacts/" "$work" 2>&1 | tail -n 25
