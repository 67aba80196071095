#!/usr/bin/env bash
# The lines of the font reader that the truetype fuzz target's seeds reach
# on their own (one run of each seed, nothing mutated), by clang's source
# coverage: shows that the seeds take the fuzzer into every cmap reader,
# format 12 included, from its first run.
#   fuzz/seed_coverage.sh [CORPUS_DIR]   (default fuzz/corpus/truetype)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
corpus="${1:-$here/corpus/truetype}"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping -I"$root/src" -I"$root" \
  "$here/truetype_fuzz.cpp" "$root"/src/pdf/*.cpp "$root/src/platform/cp437.cpp" -lz -lpthread -o "$tmp/truetype"
LLVM_PROFILE_FILE="$tmp/seeds.profraw" "$tmp/truetype" -runs=0 "$corpus" >"$tmp/run.log" 2>&1
llvm-profdata merge -o "$tmp/seeds.profdata" "$tmp/seeds.profraw"
llvm-cov report "$tmp/truetype" -instr-profile="$tmp/seeds.profdata" "$root/src/pdf/truetype.cpp"
echo
echo "The format-12 cmap reader (count: times run):"
llvm-cov show "$tmp/truetype" -instr-profile="$tmp/seeds.profdata" "$root/src/pdf/truetype.cpp" |
  grep -A11 "if (bestRank == 2) {"
