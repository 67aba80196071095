#!/usr/bin/env bash
# `cpack -G DEB` builds a package that installs the program and depends on
# what running it needs. Skipped (77) without dpkg-deb.
# Usage: deb.sh BUILD_DIR
set -uo pipefail
build=$1
command -v dpkg-deb >/dev/null || { echo "skipped: dpkg-deb is not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/log" 2>&1 || fail "cpack: $(cat "$tmp/log")"
deb=$(ls "$tmp"/*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "cpack made no .deb: $(cat "$tmp/log")"
dpkg-deb -I "$deb" >"$tmp/info" || fail "dpkg-deb -I cannot read $deb"
version=$("$build/korvale" --version)
grep -qx " Package: korvale" "$tmp/info" || fail "no Package: korvale in: $(cat "$tmp/info")"
grep -qx " Version: ${version#korvale }" "$tmp/info" || fail "not version ${version#korvale }: $(cat "$tmp/info")"
depends=$(grep '^ Depends:' "$tmp/info") || fail "no Depends: $(cat "$tmp/info")"
for pkg in libncursesw6 zlib1g libcups2 libfontconfig1 fonts-dejavu-core; do
  [[ "$depends" =~ (: |, )$pkg(,| |$) ]] || fail "$pkg missing from$depends"
done
if command -v dpkg-shlibdeps >/dev/null; then
  [[ "$depends" =~ libc6\ \(\>=  ]] || fail "dpkg-shlibdeps added no versioned libc6:$depends"
fi
dpkg-deb -c "$deb" >"$tmp/files" || fail "dpkg-deb -c cannot list $deb"
for f in ./usr/bin/korvale ./usr/share/man/man1/korvale.1 ./usr/share/doc/korvale/LICENSE \
         ./usr/share/korvale/SETUP1.KVL ./usr/share/korvale/KVL_NMNU.txt; do
  grep -q " $f" "$tmp/files" || fail "$f is not in the package"
done
echo "ok: $(basename "$deb"),$depends"
