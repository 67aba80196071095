#!/usr/bin/env bash
# scripts/package puts the .deb, the Windows zip and the installer of this
# version into one folder, says each step on standard error and names the
# folder and the files at the end. Slow: a Linux and a Windows release build.
# Skipped (77) without the MinGW compiler or NSIS.
# Usage: package.sh SOURCE_DIR
set -uo pipefail
source=$1
command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "skipped: no MinGW-w64 compiler"; exit 77; }
command -v makensis >/dev/null || { echo "skipped: NSIS is not installed"; exit 77; }
command -v dpkg-deb >/dev/null || { echo "skipped: dpkg-deb is not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^project(korvale VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
maintainer="Pat Packager <pat@example.org>"
KORVALE_DIST=$tmp/dist KORVALE_BUILD_DIR=$tmp/linux KORVALE_WINDOWS_BUILD_DIR=$tmp/windows \
  KORVALE_PACKAGE_MAINTAINER=$maintainer CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} \
  "$source/scripts/package" >"$tmp/out" 2>"$tmp/err" || fail "scripts/package: $(tail -30 "$tmp/err")"
[ ! -s "$tmp/out" ] || fail "standard output is not left alone: $(head -3 "$tmp/out")"
deb=korvale_${version}_$(dpkg --print-architecture).deb
want=$(printf '%s\n' "$deb" "korvale-$version-win64.exe" "korvale-$version-win64.zip" | sort)
[ "$(ls "$tmp/dist" | sort)" = "$want" ] || fail "the folder holds: $(ls "$tmp/dist"), not: $want"
grep -qx "scripts/package: the packages are in $tmp/dist:" "$tmp/err" || fail "the folder is not named: $(cat "$tmp/err")"
for f in $want; do
  tail -4 "$tmp/err" | grep -qx "  $f" || fail "$f is not named at the end: $(tail -4 "$tmp/err")"
done
[ "$(dpkg-deb -f "$tmp/dist/$deb" Version)" = "$version" ] || fail "the .deb is not at $version"
[ "$(dpkg-deb -f "$tmp/dist/$deb" Maintainer)" = "$maintainer" ] || fail "the .deb's maintainer is not the one set"
unzip -l "$tmp/dist/korvale-$version-win64.zip" >"$tmp/zip" 2>&1 || fail "the zip cannot be read: $(cat "$tmp/zip")"
for f in korvale.exe DejaVuSansMono.ttf README.md; do
  grep -q "korvale-$version-win64/$f$" "$tmp/zip" || fail "$f is not in the zip: $(cat "$tmp/zip")"
done
[ "$(head -c 2 "$tmp/dist/korvale-$version-win64.exe")" = MZ ] || fail "the installer is no Windows program"
echo "ok: scripts/package made $(tr '\n' ' ' <<<"$want")in one folder"
