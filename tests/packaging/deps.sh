#!/usr/bin/env bash
# scripts/deps names what is missing and the exact apt-get line: as root it
# runs that line with apt's progress shown, otherwise it prints it for sudo.
# dpkg-query, apt-get and id are stand-ins here, so nothing is installed.
# Usage: deps.sh SOURCE_DIR
set -uo pipefail
source=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$tmp/bin"
# Every package is installed but tmux and cmake.
cat >"$tmp/bin/dpkg-query" <<'STUB'
#!/bin/sh
for last; do :; done
case "$last" in tmux|cmake) exit 1 ;; esac
printf 'install ok installed'
STUB
cat >"$tmp/bin/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$APT_LOG"
echo "apt progress: $1"
STUB
cat >"$tmp/bin/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
chmod +x "$tmp/bin"/*
run() { PATH="$tmp/bin:$PATH" APT_LOG=$tmp/apt.log FAKE_UID=$1 "$source/scripts/deps" "$2" >"$tmp/out" 2>"$tmp/err"; }

run 0 test || fail "as root: $(cat "$tmp/err")"
want="apt-get install -y --no-install-recommends cmake tmux"
[ ! -s "$tmp/out" ] || fail "standard output is not left alone: $(cat "$tmp/out")"
grep -qx "scripts/deps: $want" "$tmp/err" || fail "no package line: $(cat "$tmp/err")"
grep -qx "install -y --no-install-recommends cmake tmux" "$tmp/apt.log" || fail "apt-get ran: $(cat "$tmp/apt.log")"
grep -qx "apt progress: install" "$tmp/err" || fail "apt's progress is hidden: $(cat "$tmp/err")"
[ "$(grep -n -m1 'scripts/deps: apt-get install' "$tmp/err" | cut -d: -f1)" -lt \
  "$(grep -n -m1 'apt progress: install' "$tmp/err" | cut -d: -f1)" ] || fail "the line comes after the install"

rm -f "$tmp/apt.log"
run 0 run || fail "run: $(cat "$tmp/err")"
[ ! -e "$tmp/apt.log" ] || fail "run installed what only building needs: $(cat "$tmp/apt.log")"

run 1000 build && fail "without root it claims success"
grep -qx "  sudo apt-get install -y --no-install-recommends cmake" "$tmp/err" || fail "no sudo line: $(cat "$tmp/err")"
[ ! -e "$tmp/apt.log" ] || fail "without root it ran apt-get"
echo "ok: scripts/deps says and runs the exact apt-get line"
