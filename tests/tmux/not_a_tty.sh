#!/usr/bin/env bash
# Without a terminal on standard input/output korvale refuses with a message.
set -uo pipefail
korvale=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$korvale" init "$tmp/work" >/dev/null || { echo "FAIL: korvale init failed" >&2; exit 1; }
"$korvale" --dir "$tmp/work" </dev/null >"$tmp/out" 2>"$tmp/err"
status=$?
[ "$status" -ne 0 ] || { echo "FAIL: korvale ran without a terminal" >&2; exit 1; }
grep -q "must be a terminal" "$tmp/err" || { echo "FAIL: no clear message: $(cat "$tmp/err")" >&2; exit 1; }
[ -s "$tmp/out" ] && { echo "FAIL: korvale wrote to standard output: $(cat -v "$tmp/out")" >&2; exit 1; }
echo "ok: not a terminal"
