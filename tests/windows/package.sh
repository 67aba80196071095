#!/usr/bin/env bash
# The Windows packages: the zip holds korvale.exe, the font, its licence,
# the README and the LICENSE, and nothing else; the installer, run silently
# under wine, puts the same files in place with a Start-menu entry, and the
# installed program runs.
# Usage: package.sh BUILD_DIR
set -uo pipefail
build=$(realpath -- "$1")
command -v makensis >/dev/null || { echo "makensis (nsis) is not installed"; exit 77; }
command -v wine >/dev/null || { echo "wine is not installed"; exit 77; }
command -v unzip >/dev/null || command -v python3 >/dev/null || { echo "no unzip"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G "ZIP;NSIS" -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; fail "cpack failed"; }
zip=$(ls "$tmp"/out/korvale-*-win64.zip) || fail "no zip"
installer=$(ls "$tmp"/out/korvale-*-win64.exe) || fail "no installer"
name=$(basename "$zip" .zip)

expected="$name/DejaVuSansMono-LICENSE.txt
$name/DejaVuSansMono.ttf
$name/LICENSE.txt
$name/README.md
$name/korvale.exe"
listed=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")
[ "$listed" = "$expected" ] || fail "the zip holds: $listed"
python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); sys.stdout.buffer.write(z.read(sys.argv[2]))' \
  "$zip" "$name/DejaVuSansMono.ttf" | cmp -s - /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ||
  fail "the font in the zip is not DejaVu Sans Mono"

# korvale.exe needs no DLL beside it: it imports only what Windows has.
if command -v x86_64-w64-mingw32-objdump >/dev/null; then
  python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); open(sys.argv[3], "wb").write(z.read(sys.argv[2]))' \
    "$zip" "$name/korvale.exe" "$tmp/korvale.exe"
  imports=$(x86_64-w64-mingw32-objdump -p "$tmp/korvale.exe" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort)
  for dll in $imports; do
    case "$dll" in
      kernel32.dll | msvcrt.dll | shell32.dll | winspool.drv | gdi32.dll | user32.dll | advapi32.dll) ;;
      ws2_32.dll | mswsock.dll | bcrypt.dll) ;;  # sockets and the random source of korvale serve
      *) fail "korvale.exe needs $dll beside it (it imports: $(echo $imports))" ;;
    esac
  done
fi

# The installer, silently, into a fresh wine prefix.
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
wine "$installer" /S '/D=C:\korvale' >"$tmp/install.log" 2>&1 || fail "the installer failed: $(cat "$tmp/install.log")"
wineserver -w 2>/dev/null
dir="$WINEPREFIX/drive_c/korvale"
for f in korvale.exe DejaVuSansMono.ttf DejaVuSansMono-LICENSE.txt README.md LICENSE.txt Uninstall.exe; do
  [ -f "$dir/$f" ] || fail "the installer did not put $f in place: $(ls "$dir" 2>&1)"
done
link=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs*' -iname 'korvale.lnk' | head -n 1)
[ -n "$link" ] || fail "no Start-menu entry"
version=$(wine "$dir/korvale.exe" --version 2>/dev/null | head -n 1 | tr -d '\r')
[ "$version" = "korvale $(sed -n 's/^project(korvale VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")" ] ||
  fail "the installed program says: $version"
echo "ok: zip of $(echo "$listed" | wc -l) files; installer put them in place with ${link#$WINEPREFIX/drive_c/}"
