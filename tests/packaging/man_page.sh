#!/usr/bin/env bash
# The man page renders with man -l, groff finds nothing to warn about, and it
# names every command, option, environment variable and exit status of
# `korvale --help`. Skipped (77) without man.
# Usage: man_page.sh MAN_PAGE KORVALE
set -uo pipefail
page=$1 korvale=$2
command -v man >/dev/null || { echo "skipped: man is not installed"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l: $out"
for heading in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS KEYS ENVIRONMENT "EXIT STATUS" FILES; do
  grep -qx "$heading" <<<"$out" || fail "no $heading section"
done
awk 'length > 80 { exit 1 }' <<<"$out" || fail "a line is wider than 80 columns"
if command -v groff >/dev/null; then
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns: $warnings"
fi
help=$("$korvale" --help) || fail "korvale --help failed"
section() { sed -n "/^$1/,/^\$/p" <<<"$help"; }
for command in $(grep -o '^  korvale [a-z][a-z]*' <<<"$help" | awk '{print $2}' | sort -u); do
  grep -q "korvale $command" <<<"$out" || fail "the man page has no korvale $command"
done
for option in $(grep -o -- '--[a-z0-9][a-z0-9-]*' <<<"$help" | sort -u) -h -V; do
  grep -q -- "$option" <<<"$out" || fail "the man page has no $option"
done
for variable in $(section Environment: | grep -o '[A-Z][A-Z_]*[A-Z]' | sort -u); do
  grep -q "$variable" <<<"$out" || fail "the man page has no $variable"
done
statuses=$(sed -n '/^EXIT STATUS/,/^FILES/p' <<<"$out")
for status in $(section 'Exit status:' | awk 'NR > 1 && $1 ~ /^[0-9]/ {print $1}'); do
  grep -qE "^ +${status//+/\\+}( |\$)" <<<"$statuses" || fail "the man page has no exit status $status"
done
keys=$(section Keys: | grep -o '1NEW.*AUTO')
tr -s ' ' <<<"$out" | grep -q "$keys" || fail "the man page has no $keys"
echo "ok: man -l renders korvale.1 with the content of --help"
