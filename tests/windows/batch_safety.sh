#!/usr/bin/env bash
# korvale.exe under wine refuses what it must not write, with status 2 and
# nothing written: output names Windows cannot keep (a dot or blank at the
# end, a stream, a device name) and standard output redirected onto one of
# its inputs.
# Usage: batch_safety.sh WINDOWS_KORVALE_EXE SOURCE_DIR
set -uo pipefail
exe=$(realpath -- "$1")
src=$(realpath -- "$2")
# The Windows leg never passes without running: no wine is a failure.
command -v wine >/dev/null || { echo "FAIL: wine is not installed (scripts/deps windows)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export WINEPREFIX="${KORVALE_WINEPREFIX:-$HOME/.cache/korvale-wine}" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
unset KORVALE_PRINTER KORVALE_EDITOR
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cd "$tmp"
cp "$src/fuzz/corpus/batch/example.dta" NAVEX07.DTA
cp "$src/fuzz/corpus/batch/example.dta" ipex-NAVEX07.DTA
printf 'student,leg,th,minutes,seconds\nann,1,103,12,30\n' > class.csv
snapshot() { find . -path ./err -prune -o -path ./out -prune -o -printf '%p %s\n' | sort; md5sum NAVEX07.DTA class.csv; }

# Names Windows cannot keep, for every kind of output.
cases=(
  "plan --pdf out.pdf. NAVEX07.DTA"
  "plan --pdf out.pdf: NAVEX07.DTA"
  "plan --pdf out.pdf:stream NAVEX07.DTA"
  "plan --pdf NUL NAVEX07.DTA"
  "plan --pdf AUX NAVEX07.DTA"
  "plan --pdf nul.pdf NAVEX07.DTA"
  "plan --pdf COM1.pdf NAVEX07.DTA"
  "plan --pdf CON NAVEX07.DTA"
  "plan --pdf 'out.pdf ' NAVEX07.DTA"
  "plan --pdf prints./out.pdf NAVEX07.DTA"
  "auto --count 1 --tas 90 --into outdir."
  "auto --count 1 --tas 90 --into NUL"
  "plan --print --printer file:NUL NAVEX07.DTA"
  "plan --print --printer file:out.prn. NAVEX07.DTA"
  "plan --print --printer pdf:outdir. NAVEX07.DTA"
  "plan --print --printer dir:AUX NAVEX07.DTA"
  "plan --print --printer pdf:COM1 NAVEX07.DTA"
)
for c in "${cases[@]}"; do
  before=$(snapshot)
  eval "wine '$exe' $c" >out 2>err
  status=$?
  after=$(snapshot)
  [ "$status" = 2 ] || fail "$c: status $status, not 2 ($(cat err))"
  [ "$before" = "$after" ] || fail "$c: something was written: $(diff <(echo "$before") <(echo "$after"))"
  [ ! -s out ] || fail "$c: standard output was written"
  grep -q "nothing was written" err || fail "$c: no plain message: $(cat err)"
done
# A name Windows keeps is written.
wine "$exe" plan --pdf out.pdf NAVEX07.DTA >out 2>err || fail "plan --pdf out.pdf: status $? ($(cat err))"
[ -s out.pdf ] || fail "plan --pdf out.pdf wrote no file"
rm -f out.pdf

# Standard output onto an input.
stdout_cases=(
  "plan NAVEX07.DTA >>NAVEX07.DTA"
  "plan --pdf - NAVEX07.DTA 1<>NAVEX07.DTA"
  "plan --cp437 NAVEX07.DTA 1<>NAVEX07.DTA"
  "form NAVEX07.DTA >>NAVEX07.DTA"
  "mark --answers class.csv NAVEX07.DTA >>class.csv"
)
for c in "${stdout_cases[@]}"; do
  before=$(snapshot)
  eval "wine '$exe' $c" 2>err
  status=$?
  after=$(snapshot)
  [ "$status" = 2 ] || fail "$c: status $status, not 2 ($(cat err))"
  [ "$before" = "$after" ] || fail "$c: an input was written to"
  grep -q "input file is output file" err || fail "$c: no message: $(cat err)"
done

[ "$failures" = 0 ] && echo "all ${#cases[@]} names and ${#stdout_cases[@]} redirections refused"
exit $((failures > 0))
