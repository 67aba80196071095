#!/usr/bin/env bash
# scripts/start on an empty build tree: it says each step on standard error,
# the build's own steps among them, then runs the program in a working
# directory it made; standard output is the program's alone. Everything
# `cmake --install` wants is built by then.
# Usage: start.sh SOURCE_DIR
set -uo pipefail
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

KORVALE_BUILD_DIR=$tmp/build KORVALE_WORK=$tmp/work CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} \
  "$source/scripts/start" --version >"$tmp/out" 2>"$tmp/err" || fail "scripts/start: $(tail -20 "$tmp/err")"
grep -q '^korvale [0-9]' <(head -1 "$tmp/out") || fail "standard output is not the program's: $(head -3 "$tmp/out")"
grep -q 'Built target\|Building' "$tmp/out" && fail "the build's steps went to standard output"
line() { grep -n -m1 -- "$1" "$tmp/err" | cut -d: -f1; }
configuring=$(line 'scripts/start: configuring')
step=$(line 'Building CXX object')
built=$(line 'Built target korvale$')
starting=$(line 'scripts/start: starting korvale in')
[ -n "$configuring" ] && [ -n "$step" ] && [ -n "$built" ] && [ -n "$starting" ] ||
  fail "a step is not shown: $(cat "$tmp/err")"
[ "$configuring" -lt "$step" ] && [ "$step" -lt "$built" ] && [ "$built" -lt "$starting" ] ||
  fail "the steps are out of order: $(cat "$tmp/err")"
[ -f "$tmp/work/SETUP1.KVL" ] || fail "no working directory made"
cmake --install "$tmp/build" --prefix "$tmp/usr" >"$tmp/install.log" 2>&1 ||
  fail "cmake --install after scripts/start: $(cat "$tmp/install.log")"
[ -x "$tmp/usr/libexec/korvale/bldtool" ] || fail "bldtool is not installed"
echo "ok: scripts/start built, showed its steps and started korvale; cmake --install worked after it"
