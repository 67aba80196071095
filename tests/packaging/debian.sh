#!/usr/bin/env bash
# The Debian source package: from a clean copy of the source tree,
# dpkg-source builds the source package and `dpkg-buildpackage -us -uc -b`
# the binary package with debhelper; lintian finds no error or warning in
# either. The binary package carries the version of project(), the
# maintainer KORVALE_PACKAGE_MAINTAINER names, Debian's changelog and
# copyright, and depends on what its programs link (no shared C++ runtime).
# Slow: a whole release build. Skipped (77) without dpkg-buildpackage or dh.
# Usage: debian.sh SOURCE_DIR
set -uo pipefail
source=$1
command -v dpkg-buildpackage >/dev/null || { echo "skipped: dpkg-buildpackage is not installed"; exit 77; }
command -v dh >/dev/null || { echo "skipped: debhelper is not installed"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
. "$source/tests/support/source_copy.bash"
copy_source "$source" "$tmp/korvale" || fail "cannot copy the source tree"
cd "$tmp/korvale" || exit 1

version=$(sed -n 's/^project(korvale VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no version in project()"
[ "$(dpkg-parsechangelog -S Version)" = "$version" ] ||
  fail "debian/changelog is at $(dpkg-parsechangelog -S Version), project() at $version"
default=$(sed -n 's/^set(KORVALE_PACKAGE_MAINTAINER "\(.*\)"$/\1/p' cmake/install.cmake)
[ -n "$default" ] || fail "no default maintainer in cmake/install.cmake"
grep -qx "Maintainer: $default" debian/control || fail "debian/control does not name the maintainer $default"

lint() { lintian --fail-on error,warning "$@" >"$tmp/lintian" 2>&1 || fail "lintian $*: $(cat "$tmp/lintian")"; }
(cd .. && dpkg-source -b korvale) >"$tmp/source.log" 2>&1 || fail "dpkg-source -b: $(cat "$tmp/source.log")"
command -v lintian >/dev/null && lint "$tmp/korvale_$version.dsc"

maintainer="Pat Packager <pat@example.org>"
KORVALE_PACKAGE_MAINTAINER=$maintainer DEB_BUILD_OPTIONS="parallel=${CMAKE_BUILD_PARALLEL_LEVEL:-4}" \
  dpkg-buildpackage -us -uc -b >"$tmp/build.log" 2>&1 || fail "dpkg-buildpackage: $(tail -30 "$tmp/build.log")"
deb=$tmp/korvale_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$tmp")"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package is at $(dpkg-deb -f "$deb" Version)"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" =~ libc6\ \(\>= ]] || fail "no versioned libc6 from dpkg-shlibdeps: $depends"
for name in fonts-dejavu-core libtinfo6 libcups2 libfontconfig1 zlib1g; do
  [[ ", $depends," =~ ,\ "$name"[\ ,] ]] || fail "$name is not in Depends: $depends"
done
for name in libstdc++6 libgcc-s1; do
  [[ ", $depends," =~ ,\ "$name"[\ ,] ]] && fail "the programs carry their C++ runtime, but Depends has $name: $depends"
done
command -v lintian >/dev/null && lint "$tmp/korvale_${version}_$(dpkg --print-architecture).changes"

dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x cannot unpack the package"
for f in usr/bin/korvale usr/libexec/korvale/bldtool usr/share/man/man1/korvale.1.gz usr/share/doc/korvale/copyright \
         usr/share/doc/korvale/README.md.gz usr/share/korvale/defaults/SETUP1.KVL; do
  [ -f "$tmp/root/$f" ] || fail "/$f is not in the package"
done
[ "$(ls "$tmp/root"/usr/lib/*/korvale/korvale-*.so | wc -l)" -eq 2 ] || fail "not the two printing modules"
zcat "$tmp/root/usr/share/doc/korvale/changelog.gz" | head -1 | grep -q "^korvale ($version) " ||
  fail "changelog.gz is not Debian's changelog"
# debian/copyright is the copyright file the CMake build makes from LICENSE.
cmp -s debian/copyright obj-*/doc/copyright || fail "debian/copyright differs from LICENSE: $(diff debian/copyright obj-*/doc/copyright)"
"$tmp/root/usr/bin/korvale" --version | grep -qx "korvale $version" || fail "the packaged korvale does not run"
echo "ok: $(basename "$deb") from dpkg-buildpackage, Depends: $depends"
