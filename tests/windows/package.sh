#!/usr/bin/env bash
# The Windows packages: the zip holds korvale.exe, the font, its licence,
# the README and the LICENSE, and nothing else. The installer, run silently
# under wine in a fresh prefix, installs for the user (their
# %LOCALAPPDATA%\Programs, their Start menu, their uninstall entry, nothing
# for all users), its Start-menu link starts the installed program, and a new
# console finds korvale on PATH, the user's PATH kept; the uninstaller leaves
# only the user's data. An install into a folder of the user's choice leaves
# the folder's other files alone; a PATH too long for the installer is left
# whole.
# Usage: package.sh BUILD_DIR
set -uo pipefail
build=$(realpath -- "$1")
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in makensis wine winepath wineserver python3; do
  command -v $tool >/dev/null || fail "$tool is not installed (scripts/deps windows)"
done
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

# korvale.exe needs no DLL beside it, and starts with kernel32 and the C runtime only.
if command -v x86_64-w64-mingw32-objdump >/dev/null; then
  python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); open(sys.argv[3], "wb").write(z.read(sys.argv[2]))' \
    "$zip" "$name/korvale.exe" "$tmp/korvale.exe"
  imports=$(x86_64-w64-mingw32-objdump -p "$tmp/korvale.exe" | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | sort)
  for dll in $imports; do
    case "$dll" in
      kernel32.dll | msvcrt.dll) ;;  # gdi32 and winspool are loaded when a printout needs them
      ws2_32.dll | mswsock.dll | bcrypt.dll) ;;  # korvale serve's sockets (Asio) and random source
      *) fail "korvale.exe needs $dll beside it (it imports: $(echo $imports))" ;;
    esac
  done
fi

# The installer, silently, into a fresh wine prefix. Wine's menu builder
# stays off (it would write Linux menu entries that outlive the test), and
# the XDG folders are the test's own, to see that nothing lands there.
export WINEPREFIX="$tmp/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d"
export XDG_DATA_HOME="$tmp/xdg-data" XDG_CONFIG_HOME="$tmp/xdg-config"
mkdir -p "$WINEPREFIX" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
version="korvale $(sed -n 's/^project(korvale VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")"
win() { wine "$@" 2>/dev/null | tr -d '\r'; }
reg_dump() { wineserver -w; cat "$WINEPREFIX/user.reg" "$WINEPREFIX/system.reg"; }
user_path() {  # the user's own PATH as the registry holds it (type and text)
  wineserver -w
  sed -n '/^\[Environment\]/,/^\[/p' "$WINEPREFIX/user.reg" |
    sed -n 's/^"Path"=str(2):"\(.*\)"$/expandable \1/p; s/^"Path"="\(.*\)"$/plain \1/p'
  return 0
}
# The user has a PATH of their own already, with a variable in it.
win reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\keep;%USERPROFILE%\bin' /f >/dev/null ||
  fail "reg add failed"
before=$(user_path)
[ "$before" = 'expandable C:\\keep;%USERPROFILE%\\bin' ] || fail "the user's PATH before installing reads: $before"
local_win=$(win cmd /c 'echo %LOCALAPPDATA%')
appdata_win=$(win cmd /c 'echo %APPDATA%')
local=$(winepath -u "$local_win" 2>/dev/null)
appdata=$(winepath -u "$appdata_win" 2>/dev/null)
[ -d "$local" ] && [ -d "$appdata" ] || fail "no %LOCALAPPDATA% ($local_win) or %APPDATA% ($appdata_win)"

wine "$installer" /S >"$tmp/install.log" 2>&1 || fail "the installer failed: $(cat "$tmp/install.log")"
wineserver -w
dir="$local/Programs/korvale"
for f in korvale.exe DejaVuSansMono.ttf DejaVuSansMono-LICENSE.txt README.md LICENSE.txt Uninstall.exe; do
  [ -f "$dir/$f" ] || fail "the installer did not put $f in %LOCALAPPDATA%\\Programs\\korvale: $(ls "$dir" 2>&1)"
done
[ -e "$WINEPREFIX/drive_c/ProgramData/Programs" ] && fail "the installer made C:\\ProgramData\\Programs"
registry=$(reg_dump)
grep -i -q 'korvale' "$WINEPREFIX/system.reg" && fail "the installer wrote for all users (HKLM): $(grep -i korvale "$WINEPREFIX/system.reg")"
grep -q -F '[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\korvale]' "$WINEPREFIX/user.reg" ||
  fail "no uninstall entry of the user's (HKCU)"

# The Start-menu entry is the user's, and starts the installed program.
link="$appdata/Microsoft/Windows/Start Menu/Programs/korvale.lnk"
[ -f "$link" ] || fail "no Start-menu entry of the user's: $(find "$WINEPREFIX/drive_c" -iname '*.lnk')"
links=$(find "$WINEPREFIX/drive_c" -iname 'korvale*.lnk')
[ "$links" = "$(realpath "$link")" ] || fail "links made: $links"
{ read -r target; read -r workdir; } < <(python3 "$here/link_target.py" "$link") || fail "the link cannot be read"
target_unix=$(winepath -u "$target" 2>/dev/null)
[ -n "$target" ] && [ -f "$target_unix" ] || fail "the Start-menu entry points to $target, which does not exist"
[ "$(realpath "$target_unix")" = "$(realpath "$dir/korvale.exe")" ] || fail "the Start-menu entry points to $target"
[ "$(win "$target" --version | head -n 1)" = "$version" ] || fail "the link's program says: $(win "$target" --version)"
[ -d "$(winepath -u "$workdir" 2>/dev/null)" ] || fail "the link starts in $workdir, which does not exist"
# Opened as a click opens it (the shell starts what the link names, with
# arguments): korvale makes a working directory. (start /wait does not wait
# for what a link starts; the wine server's end does.)
wine start /wait "$appdata_win\Microsoft\Windows\Start Menu\Programs\korvale.lnk" init 'C:\through-link' \
  >/dev/null 2>&1 </dev/null
timeout 60 wineserver -w
[ -f "$WINEPREFIX/drive_c/through-link/SETUP1.KVL" ] || fail "opening the Start-menu entry did not start korvale"
rm -rf "$WINEPREFIX/drive_c/through-link"

# A new console finds korvale, from anywhere; the user's PATH is kept and
# has the install folder at its end.
mkdir -p "$tmp/elsewhere"
got=$(cd "$tmp/elsewhere" && win cmd /c korvale --version | head -n 1)
[ "$got" = "$version" ] || fail "korvale --version in a new console says: $got"
after=$(user_path)
[ "$after" = "$before;${local_win//\\/\\\\}\\\\Programs\\\\korvale" ] || fail "the user's PATH after installing reads: $after"

# The user's data, as korvale makes it on first use.
mkdir -p "$local/korvale/A"
echo data >"$local/korvale/A/NAVEX07.DTA"
wine "$dir/Uninstall.exe" /S >"$tmp/uninstall.log" 2>&1 || fail "the uninstaller failed: $(cat "$tmp/uninstall.log")"
wineserver -w
[ -e "$dir" ] && fail "the uninstaller left $(ls -A "$dir")"
[ -e "$local/Programs" ] && fail "the uninstaller left the empty folder %LOCALAPPDATA%\\Programs it made"
[ -e "$link" ] && fail "the uninstaller left the Start-menu entry"
[ "$(cat "$local/korvale/A/NAVEX07.DTA" 2>/dev/null)" = data ] || fail "the uninstaller took the user's data"
[ "$(user_path)" = "$before" ] || fail "the user's PATH after uninstalling reads: $(user_path) (was $before)"
left=$(reg_dump | grep -i -n korvale)
[ -z "$left" ] && [ ! -e "$WINEPREFIX/drive_c/ProgramData/Programs" ] || fail "the uninstaller left: $left"

# Into a folder of the user's choice that holds a file of theirs.
mkdir -p "$WINEPREFIX/drive_c/tools"
echo mine >"$WINEPREFIX/drive_c/tools/notes.txt"
wine "$installer" /S '/D=C:\tools' >"$tmp/install.log" 2>&1 || fail "the installer failed: $(cat "$tmp/install.log")"
wineserver -w
[ -f "$WINEPREFIX/drive_c/tools/korvale.exe" ] || fail "/D=C:\\tools did not install there"
[ "$(cd "$tmp/elsewhere" && win cmd /c korvale --version | head -n 1)" = "$version" ] || fail "not on PATH from C:\\tools"
wine 'C:\tools\Uninstall.exe' /S >"$tmp/uninstall.log" 2>&1 || fail "the uninstaller failed"
wineserver -w
[ "$(ls -A "$WINEPREFIX/drive_c/tools")" = notes.txt ] || fail "uninstalling from C:\\tools left: $(ls -A "$WINEPREFIX/drive_c/tools")"
[ "$(user_path)" = "$before" ] || fail "the user's PATH after the second uninstall reads: $(user_path)"

# A PATH longer than the installer's strings is left whole, not cut short.
long='C:\keep'
for ((i = 0; i < 60; i++)); do long+=";C:\Tools\folder-number-$i"; done
win reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$long" /f >/dev/null || fail "reg add failed"
long_before=$(user_path)
[ ${#long_before} -gt 1100 ] || fail "the long PATH reads: $long_before"
wine "$installer" /S >"$tmp/install.log" 2>&1 || fail "the installer failed with a long PATH"
wineserver -w
[ -f "$dir/korvale.exe" ] || fail "no install with a long PATH"
[ "$(user_path)" = "$long_before" ] || fail "the installer changed a long PATH to: $(user_path)"
wine "$dir/Uninstall.exe" /S >"$tmp/uninstall.log" 2>&1 || fail "the uninstaller failed with a long PATH"
wineserver -w
[ "$(user_path)" = "$long_before" ] || fail "the uninstaller changed a long PATH to: $(user_path)"

made=$(find "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" -mindepth 1 | head -n 3)
[ -z "$made" ] || fail "wine wrote desktop entries: $made"
echo "ok: zip of $(echo "$listed" | wc -l) files; per-user install with a working Start-menu entry and PATH; uninstall left only the user's data"
