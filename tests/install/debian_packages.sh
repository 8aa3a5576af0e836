#!/bin/sh
# Makes the Debian packages of the build with cpack and checks what each holds.
set -eu
build=$1 out=$2
rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
fail() { echo "debian_packages: $*" >&2; exit 1; }
dev=$(ls "$out"/libquorin-dev_*.deb 2>/dev/null) || fail "no libquorin-dev package"
program=$(ls "$out"/quorin-intersection_*.deb 2>/dev/null) || fail "no quorin-intersection package"
dpkg-deb --contents "$dev" >"$out/dev.txt"
dpkg-deb --contents "$program" >"$out/program.txt"
for want in include/quorin/Version.h include/quorin/gui/Window.h include/quorin/gui3d/Button.h \
    'lib/libquorin_core\.' cmake/Quorin/QuorinConfig.cmake cmake/Quorin/QuorinConfigVersion.cmake \
    cmake/Quorin/QuorinTargets.cmake pkgconfig/quorin.pc /LICENSE; do
    grep -q "$want" "$out/dev.txt" || fail "libquorin-dev lacks $want"
done
grep -q 'platform/x11/' "$out/dev.txt" && fail "libquorin-dev holds the private backend headers"
grep -q 'bin/intersection$' "$out/program.txt" || fail "quorin-intersection lacks bin/intersection"
grep -q '/LICENSE$' "$out/program.txt" || fail "quorin-intersection lacks the license"
grep -q 'bin/intersection' "$out/dev.txt" && fail "libquorin-dev holds the program"
dpkg-deb --field "$dev" Package Version | grep -q "Package: libquorin-dev" ||
    fail "libquorin-dev is not named so"
echo "debian_packages: $(basename "$dev") and $(basename "$program") hold what they should"
