#!/usr/bin/env bash
# `cmake --install` into a temporary prefix installs the program, its man
# page, the documents, the default files with their sources and bldtool.
# Usage: install.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$1 source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$tmp/usr" >"$tmp/log" 2>&1 || fail "cmake --install: $(cat "$tmp/log")"
p=$tmp/usr
for f in bin/korvale libexec/korvale/bldtool; do
  [ -x "$p/$f" ] || fail "$f is not installed"
done
man=$(ls "$p"/share/man/man1/korvale.1* 2>/dev/null | head -1)
[ -n "$man" ] || fail "no man page in share/man/man1"
for f in share/doc/korvale/README.md share/doc/korvale/CHANGELOG.md share/doc/korvale/LICENSE \
         share/doc/korvale/copyright \
         share/korvale/defaults/SETUP1.KVL share/korvale/defaults/SETUP2.KVL share/korvale/defaults/KVL_BKGR.BLD \
         share/korvale/defaults/KVL_NMNU.BLD share/korvale/defaults/KVL_BKGR.txt share/korvale/defaults/KVL_NMNU.txt; do
  [ -f "$p/$f" ] || fail "$f is not installed"
done

# The installed program is the built one and runs from its new place.
want=$("$build/korvale" --version)
got=$("$p/bin/korvale" --version) || fail "the installed korvale does not run"
[ "$got" = "$want" ] || fail "installed: $got, built: $want"
# The installed program finds its printing modules: it writes a PDF.
printf '"07",500000,3,270,20,100,"10:00:00",5,4\r\n360,50\r\n90,74\r\n200,40\r\n' >"$tmp/NAVEX07.DTA"
"$p/bin/korvale" plan --pdf "$tmp/plan.pdf" "$tmp/NAVEX07.DTA" 2>"$tmp/pdf.err" ||
  fail "the installed korvale cannot write a PDF: $(cat "$tmp/pdf.err")"
[ "$(head -c 5 "$tmp/plan.pdf")" = "%PDF-" ] || fail "the installed korvale wrote no PDF"
source "$source/tests/support/pdf_check.bash"
sound_pdf "$tmp/plan.pdf" || fail "the installed korvale wrote a PDF that qpdf finds fault with"
# The installed image sources build the installed images.
for image in KVL_BKGR KVL_NMNU; do
  "$p/libexec/korvale/bldtool" build "$p/share/korvale/defaults/$image.txt" "$tmp/$image.BLD" >/dev/null ||
    fail "bldtool cannot build $image.txt"
  cmp -s "$tmp/$image.BLD" "$p/share/korvale/defaults/$image.BLD" || fail "$image.txt does not build the installed $image.BLD"
done
# The installed man page is the page of this version.
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$man" 2>"$tmp/man.err" >"$tmp/man.txt" || fail "man -l: $(cat "$tmp/man.err")"
  version=$(head -1 <<<"$want")
  grep -q "^korvale ${version#korvale }" "$tmp/man.txt" || fail "the man page does not carry $version"
fi
# Installed for one user (the prefix ~/.local), share/korvale is also the
# default working directory: the install leaves its settings as they are.
work=$tmp/home/.local/share/korvale
mkdir -p "$work"
printf '7,1,0,0,15,4,14,15,1,4\r\n' >"$work/SETUP1.KVL"
cp "$work/SETUP1.KVL" "$tmp/SETUP1.mine"
cmake --install "$build" --prefix "$tmp/home/.local" >"$tmp/log" 2>&1 || fail "cmake --install ~/.local: $(cat "$tmp/log")"
cmp -s "$work/SETUP1.KVL" "$tmp/SETUP1.mine" || fail "installing into ~/.local replaced the settings of the working directory"
for f in SETUP2.KVL KVL_BKGR.BLD KVL_NMNU.BLD KVL_BKGR.txt; do
  [ ! -e "$work/$f" ] || fail "installing into ~/.local put $f into the working directory"
done
echo "ok: installed into a temporary prefix"
