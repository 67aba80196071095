#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one in turn.
#   fuzz/run.sh [SECONDS] [TARGET...]   SECONDS per target (default 25); all targets by default
#   fuzz/run.sh 600                     a long local run
#   KORVALE_FUZZ_PARALLEL=1 fuzz/run.sh 600   the targets side by side (one processor each)
# Each target starts from its seeds in fuzz/corpus/NAME and keeps what it
# finds in build-fuzz/corpus/NAME, so later runs go on from there. A crash,
# a leak or an input slower than 10 s fails the run; its input lands in
# fuzz/artifacts/. At the end: executions and coverage (edges) per target.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
seconds="${1:-25}"
shift || true
build="${KORVALE_FUZZ_BUILD:-$root/build-fuzz}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKORVALE_FUZZ=ON -DBUILD_TESTING=OFF -DKORVALE_BENCH=OFF -DKORVALE_WERROR=ON >/dev/null || exit 1
cmake --build "$build" --target fuzz_targets -j"${KORVALE_FUZZ_JOBS:-4}" >/dev/null || exit 1

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets <"$build/fuzz/targets.txt"
fi
mkdir -p "$here/artifacts"

# run_target TARGET: runs it and writes its summary line to $build/fuzz-NAME.result.
run_target() {
  local target=$1 name="${1%_fuzz}"
  local corpus="$build/corpus/$name" log="$build/fuzz-${1%_fuzz}.log" max_len=4096
  mkdir -p "$corpus"
  [ -d "$here/corpus/$name" ] && cp -n "$here/corpus/$name"/* "$corpus"/ 2>/dev/null
  [ "$name" = screen_image ] && max_len=8192
  [ "$name" = truetype ] && max_len=65536
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$here/artifacts/$name-" "$corpus" >"$log" 2>&1
  local status=$?
  local execs cov rate result=ok
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  if [ "$status" -ne 0 ]; then
    result="FAILED (see $log)"
    tail -n 30 "$log" >&2
  fi
  printf '%-20s %12s executions %8s exec/s  coverage %5s edges  %s\n' \
    "$name" "${execs:-0}" "${rate:-?}" "${cov:-?}" "$result" >"$build/fuzz-$name.result"
}

for target in "${targets[@]}"; do
  [ -n "$target" ] || continue
  rm -f "$build/fuzz-${target%_fuzz}.result"
  if [ -n "${KORVALE_FUZZ_PARALLEL:-}" ]; then
    run_target "$target" &
  else
    run_target "$target"
  fi
done
wait

failed=0
total=0
for target in "${targets[@]}"; do
  [ -n "$target" ] || continue
  line=$(cat "$build/fuzz-${target%_fuzz}.result")
  echo "$line"
  case $line in *FAILED*) failed=1 ;; esac
  total=$((total + $(echo "$line" | awk '{print $2}')))
done
printf '%-20s %12s executions in all\n' "total" "$total"
rmdir "$here/artifacts" 2>/dev/null || true
exit "$failed"
