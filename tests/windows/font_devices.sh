#!/usr/bin/env bash
# korvale.exe under wine refuses a KORVALE_FONT that names a device (NUL,
# CON, COM1) or a folder, as any file that is no font: at once, with the
# name, exit status 1 and no PDF; the font beside the program still works.
# Usage: font_devices.sh WINDOWS_KORVALE_EXE SOURCE_DIR
set -uo pipefail
exe=$(realpath -- "$1")
src=$(realpath -- "$2")
# The Windows leg never passes without running: no wine is a failure.
command -v wine >/dev/null || { echo "FAIL: wine is not installed (scripts/deps windows)"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export WINEPREFIX="${KORVALE_WINEPREFIX:-$HOME/.cache/korvale-wine}" WINEDEBUG=-all
mkdir -p "$WINEPREFIX" "$tmp/folder"
cp "$src/fuzz/corpus/batch/worked.dta" "$tmp/NAVEX07.DTA"
cd "$tmp" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }
for font in NUL CON COM1 'NUL.ttf' 'C:\windows' folder; do
  rm -f out.pdf
  start=$EPOCHREALTIME
  KORVALE_FONT=$font timeout 60 wine "$exe" plan --pdf out.pdf NAVEX07.DTA </dev/null >/dev/null 2>err.txt
  status=$?
  took=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  [ "$status" = 1 ] || fail "KORVALE_FONT=$font: exit status $status, expected 1 ($(tr -d '\r' <err.txt))"
  grep -qF "PDF printout: $font: " err.txt || fail "KORVALE_FONT=$font: not named as the font: $(tr -d '\r' <err.txt)"
  [ -e out.pdf ] && fail "KORVALE_FONT=$font: a PDF was written"
  # wine's own start takes most of this; a font read from a device would wait for ever.
  awk -v t="$took" 'BEGIN { exit !(t < 20) }' || fail "KORVALE_FONT=$font: took ${took}s"
  echo "KORVALE_FONT=$font refused in ${took}s: $(tr -d '\r' <err.txt | head -1)"
done
# Without KORVALE_FONT: the font beside korvale.exe.
rm -f out.pdf
env -u KORVALE_FONT timeout 60 wine "$exe" plan --pdf out.pdf NAVEX07.DTA </dev/null >/dev/null 2>err.txt ||
  fail "the font beside the program: $(tr -d '\r' <err.txt)"
[ -s out.pdf ] || fail "no PDF in the font beside the program"
[ "$failed" = 0 ] && echo "ok: device names and folders are refused as fonts"
exit "$failed"
