#!/usr/bin/env bash
# scripts/start on an empty build tree, in a clean copy of the source tree:
# it says each step on standard error, the build's own steps among them,
# where the program and its manual are and how to put it on PATH, then runs
# the program; standard output is the program's alone. Everything
# `cmake --install` wants is built by then. Without KORVALE_WORK it works in
# the installed program's default working directory, so the two meet.
# Usage: start.sh SOURCE_DIR
set -uo pipefail
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$source/tests/support/source_copy.bash"
copy_source "$source" "$tmp/src" || fail "cannot copy the source tree"
mkdir "$tmp/home"
start() {
  env -u XDG_DATA_HOME HOME="$tmp/home" KORVALE_BUILD_DIR="$tmp/build" \
    CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}" "$@"
}

# A working directory of its own (KORVALE_WORK), made when missing.
start KORVALE_WORK="$tmp/work" "$tmp/src/scripts/start" --version >"$tmp/out" 2>"$tmp/err" ||
  fail "scripts/start: $(tail -20 "$tmp/err")"
grep -q '^korvale [0-9]' <(head -1 "$tmp/out") || fail "standard output is not the program's: $(head -3 "$tmp/out")"
grep -q 'Built target\|Building' "$tmp/out" && fail "the build's steps went to standard output"
# Every line of scripts/start fits an 80-column terminal (with short paths).
narrow() {
  local long
  long=$(grep '^scripts/start:' "$tmp/err" | sed "s|$tmp/home|/home/me|g; s|$tmp|/home/me|g" | awk 'length > 80')
  [ -z "$long" ] || fail "lines wider than the terminal: $long"
}
narrow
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
grep -qx "scripts/start: starting korvale in $tmp/work" "$tmp/err" || fail "KORVALE_WORK not named: $(cat "$tmp/err")"
# Where the program is, how to have it on PATH, where its manual is.
grep -qx "scripts/start: the program: $tmp/build/korvale" "$tmp/err" || fail "the program's place not said: $(cat "$tmp/err")"
grep -qx "scripts/start: korvale on PATH: cmake --install $tmp/build --prefix ~/.local" "$tmp/err" ||
  fail "the install line not said: $(cat "$tmp/err")"
man=$(sed -n 's/^scripts\/start: its manual: man -l //p' "$tmp/err")
[ -f "$man" ] || fail "no manual where it says: $(cat "$tmp/err")"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$man" 2>/dev/null | grep -q '^korvale [0-9]' || fail "man -l $man shows no page of this version"
fi
cmake --install "$tmp/build" --prefix "$tmp/usr" >"$tmp/install.log" 2>&1 ||
  fail "cmake --install after scripts/start: $(cat "$tmp/install.log")"
[ -x "$tmp/usr/libexec/korvale/bldtool" ] || fail "bldtool is not installed"


# Without KORVALE_WORK: the default working directory of the installed
# program, whose batch printouts land in the same folder.
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$tmp/NAVEX07.DTA"
default=$tmp/home/.local/share/korvale
start "$tmp/src/scripts/start" plan --print "$tmp/NAVEX07.DTA" >"$tmp/out" 2>"$tmp/err" ||
  fail "scripts/start plan --print: $(tail -20 "$tmp/err")"
grep -qx "scripts/start: starting korvale in $default" "$tmp/err" || fail "the default not named: $(cat "$tmp/err")"
grep -q "written to $default/PRINTOUT/NAVEX07-plan-0001.pdf" "$tmp/err" ||
  fail "scripts/start's korvale is not in $default: $(cat "$tmp/err")"
narrow
grep -q "earlier runs" "$tmp/err" && fail "a note of ./work without one: $(cat "$tmp/err")"
cmake --install "$tmp/build" --prefix "$tmp/home/.local" >"$tmp/install.log" 2>&1 ||
  fail "cmake --install --prefix ~/.local: $(cat "$tmp/install.log")"
(cd "$tmp" && env -u XDG_DATA_HOME HOME="$tmp/home" "$tmp/home/.local/bin/korvale" plan --print NAVEX07.DTA) \
  >"$tmp/out" 2>"$tmp/err" || fail "the installed korvale: $(cat "$tmp/err")"
grep -q "written to $default/PRINTOUT/NAVEX07-plan-0002.pdf" "$tmp/err" ||
  fail "the installed korvale is not where scripts/start worked: $(cat "$tmp/err")"

# XDG_DATA_HOME moves both; a ./work of earlier runs is named, not taken.
mkdir -p "$tmp/src/work" && cp "$tmp/src/data/SETUP1.KVL" "$tmp/src/work/"
start XDG_DATA_HOME="$tmp/xdg" "$tmp/src/scripts/start" --version >"$tmp/out" 2>"$tmp/err" ||
  fail "scripts/start with XDG_DATA_HOME: $(tail -20 "$tmp/err")"
grep -qx "scripts/start: starting korvale in $tmp/xdg/korvale" "$tmp/err" || fail "XDG_DATA_HOME not taken: $(cat "$tmp/err")"
grep -q "earlier runs worked in $tmp/src/work," "$tmp/err" && grep -q "KORVALE_WORK=$tmp/src/work scripts/start" "$tmp/err" ||
  fail "./work of earlier runs not named: $(cat "$tmp/err")"
narrow
echo "ok: scripts/start built, showed its steps and where things are, and started korvale where the installed one works"
