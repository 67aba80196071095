#!/usr/bin/env bash
# `cpack -G DEB` builds a package that installs the program, depends on what
# running it needs and passes lintian. Skipped (77) without dpkg-deb.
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
version=$("$build/korvale" --version | head -1)
grep -qx " Package: korvale" "$tmp/info" || fail "no Package: korvale in: $(cat "$tmp/info")"
grep -qx " Version: ${version#korvale }" "$tmp/info" || fail "not version ${version#korvale }: $(cat "$tmp/info")"
depends=$(grep '^ Depends:' "$tmp/info") || fail "no Depends: $(cat "$tmp/info")"
names=$(sed 's/^ Depends: //; s/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
dups=$(sort <<<"$names" | uniq -d)
[ -z "$dups" ] || fail "named twice in Depends: $dups"
grep -qx fonts-dejavu-core <<<"$names" || fail "fonts-dejavu-core missing from$depends"
if command -v dpkg-shlibdeps >/dev/null; then
  [[ "$depends" =~ libc6\ \(\>=  ]] || fail "dpkg-shlibdeps added no versioned libc6:$depends"
fi
# Every library the program, bldtool or a module links comes from a package
# in Depends, and every library package in Depends is linked by one of them
# (the program carries its C++ runtime: no libstdc++6 or libgcc-s1).
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x cannot unpack $deb"
modules=$(find "$tmp/root/usr/lib" -name 'korvale-*.so' | sort)
[ "$(wc -l <<<"$modules")" -eq 2 ] || fail "not the two printing modules: $modules"
used=""
for elf in "$tmp/root/usr/bin/korvale" "$tmp/root/usr/libexec/korvale/bldtool" $modules; do
  for soname in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    lib=$(ldconfig -p | awk -v n="$soname" '$1 == n { print $NF; exit }')
    [ -n "$lib" ] || continue
    owner=$(dpkg -S "$(realpath "$lib")" 2>/dev/null || dpkg -S "$lib" 2>/dev/null) || continue
    owner=${owner%%:*}
    used+="$owner"$'\n'
    grep -qx "$owner" <<<"$names" || fail "${elf#"$tmp/root"} needs $soname of $owner, not in$depends"
  done
done
if [ "$(readelf -d "$tmp/root/usr/bin/korvale" | grep -c 'NEEDED.*libstdc++')" -eq 0 ]; then
  for name in libstdc++6 libgcc-s1; do
    grep -qx "$name" <<<"$names" && fail "the program carries its C++ runtime, but the package depends on $name:$depends"
  done
  for name in $names; do
    [ "$name" = fonts-dejavu-core ] && continue
    grep -qx "$name" <<<"$used" || fail "$name is in Depends, but nothing in the package links it:$depends"
  done
fi
dpkg-deb -c "$deb" >"$tmp/files" || fail "dpkg-deb -c cannot list $deb"
for f in ./usr/bin/korvale ./usr/share/man/man1/korvale.1 ./usr/share/doc/korvale/LICENSE \
         ./usr/share/doc/korvale/copyright ./usr/share/doc/korvale/changelog.gz \
         ./usr/share/korvale/defaults/SETUP1.KVL ./usr/share/korvale/defaults/KVL_NMNU.txt; do
  grep -q " $f" "$tmp/files" || fail "$f is not in the package"
done
# Debian's package checker finds no error and nothing to warn about.
if command -v lintian >/dev/null; then
  lintian --fail-on error,warning "$deb" >"$tmp/lintian" 2>&1 || fail "lintian: $(cat "$tmp/lintian")"
else
  echo "lintian is not installed: the package is not checked by it"
fi
echo "ok: $(basename "$deb"),$depends"
