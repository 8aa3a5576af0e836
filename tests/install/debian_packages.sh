#!/bin/sh
# Makes the Debian packages as the README says, from a build of their own configured for /usr
# (static or shared), and checks what each holds and depends on: every -dev package that the
# CMake package and quorin.pc read is in libquorin-dev's Depends (found by asking dpkg whose
# the files they found are), the libraries lie in lib/<multiarch>, a shared build's libraries
# are a runtime package of their own. Then it unpacks the packages into a scratch root and
# builds the examples against them with find_package and with pkg-config, and runs them.
#
#   debian_packages.sh <source> <work folder> <generator> <c++> <cc> <ON|OFF shared> <display runner>
set -eu
source=$1 out=$2 generator=$3 cxx=$4 cc=$5 shared=$6 display=$7
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "debian_packages: $*" >&2; exit 1; }
rm -rf "$out"
mkdir -p "$out"
build=$out/build
cmake -S "$source" -B "$build" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_C_COMPILER="$cc" -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_SHARED_LIBS="$shared" \
    -DQUORIN_BUILD_TESTS=OFF -DQUORIN_BUILD_BENCHMARKS=OFF >"$out/configure.log" 2>&1 ||
    { cat "$out/configure.log"; fail "configuring the package build failed"; }
cmake --build "$build" >"$out/build.log" 2>&1 || { cat "$out/build.log"; fail "building failed"; }
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out/packages" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; fail "cpack -G DEB failed"; }

multiarch=$(sed -n 's/^CMAKE_LIBRARY_ARCHITECTURE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$multiarch" ] || multiarch=$(gcc -print-multiarch)
libdir=usr/lib/$multiarch
soversion=$(sed -n 's/^#define QUORIN_VERSION_STRING "\([0-9]*\.[0-9]*\)\..*/\1/p' \
    "$build/include/quorin/Version.h")
one() { ls "$out/packages/$1"_*.deb 2>/dev/null || fail "no $1 package"; }
dev=$(one libquorin-dev)
program=$(one quorin-intersection)
for deb in "$out"/packages/*.deb; do
    dpkg-deb --contents "$deb" | awk '{print $6}' >"$deb.files"
    dpkg-deb --field "$deb" Depends >"$deb.depends"
done
holds() { grep -q "$2" "$1.files" || fail "$(basename "$1") lacks $2"; }
lacks() { ! grep -q "$2" "$1.files" || fail "$(basename "$1") holds $2"; }
depends() { grep -Eq "(^|, )$2( |,|$)" "$1.depends" || fail "$(basename "$1") does not depend on $2"; }

for want in include/quorin/Version.h include/quorin/Export.h include/quorin/gui/Window.h \
    include/quorin/gui3d/Button.h include/quorin/platform/Display.h \
    "$libdir/cmake/Quorin/QuorinConfig.cmake" "$libdir/cmake/Quorin/QuorinTargets.cmake" \
    "$libdir/pkgconfig/quorin.pc" /LICENSE; do
    holds "$dev" "$want"
done
# The backends' headers are the platform library's own (those of Windows need windows.h).
lacks "$dev" 'platform/x11/'
lacks "$dev" 'platform/posix/'
lacks "$dev" 'platform/win32/'
lacks "$dev" 'bin/intersection'
holds "$program" 'usr/bin/intersection$'
holds "$program" '/LICENSE$'
# The program's interface face, found through fontconfig.
depends "$program" fonts-liberation
depends "$program" libfontconfig1
if [ "$shared" = ON ]; then
    runtime=$(one "libquorin$soversion")
    holds "$runtime" "$libdir/libquorin_gui3d\.so\.$soversion$"
    holds "$runtime" "$libdir/libquorin_core\.so\.$soversion\.[0-9]*$"
    lacks "$runtime" 'include/'
    lacks "$runtime" '\.so$'
    holds "$dev" "$libdir/libquorin_core\.so$"
    depends "$dev" "libquorin$soversion \(= [0-9.]+\)"
    depends "$program" "libquorin$soversion \(= [0-9.]+\)"
    # dpkg-shlibdeps read the program and the libraries (it found the framework's own).
    depends "$program" 'libc6 \([^)]*\)'
    depends "$runtime" 'libx11-6 \([^)]*\)'
else
    holds "$dev" "$libdir/libquorin_core\.a$"
    [ "$(ls "$out"/packages/*.deb | wc -l)" -eq 2 ] || fail "a static build makes two packages"
fi

# The packages unpacked into a scratch root, as dpkg would lay them out.
root=$out/root
for deb in "$out"/packages/*.deb; do
    dpkg-deb -x "$deb" "$root"
done
if [ "$shared" = ON ]; then
    # The backends' classes are no part of the shared libraries' interface.
    platform=$root/$libdir/libquorin_platform.so.$soversion
    exported=$(nm -DC --defined-only "$platform" | grep -cE 'quorin::platform::(x11|posix)::') ||
        true
    [ "$exported" -eq 0 ] ||
        fail "libquorin_platform exports $exported symbols of the X11 and POSIX backends"
    nm -DC --defined-only "$platform" | grep -q 'quorin::platform::display()' ||
        fail "libquorin_platform does not export quorin::platform::display()"
fi
# The examples against it through find_package, and what that found, dpkg's owner of each file
# being a package libquorin-dev must depend on.
cmake -DPREFIX="$root/usr" -DSOURCE="$source/examples" -DBINARY="$out/examples" \
    -DGENERATOR="$generator" -DCXX="$cxx" -DFLAGS= -DDISPLAY_RUNNER="$display" \
    -P "$here/consume.cmake" || fail "the examples against the packages failed"
# Each cache entry of what the package's find_dependency() calls need, with the file that shows
# its package: a library is the -dev package's link, a folder is named by its header. (FindX11
# looks for more, Fontconfig among them, than the framework uses.)
found=""
for entry in X11_X11_LIB: X11_X11_INCLUDE_PATH:X11/Xlib.h OPENGL_opengl_LIBRARY: \
    OPENGL_glx_LIBRARY: OPENGL_gl_LIBRARY: OPENGL_INCLUDE_DIR:GL/gl.h \
    OPENGL_GLX_INCLUDE_DIR:GL/glx.h FREETYPE_LIBRARY_RELEASE: \
    FREETYPE_INCLUDE_DIR_ft2build:ft2build.h; do
    name=${entry%%:*} header=${entry#*:}
    value=$(sed -n "s/^$name:[A-Z]*=\(\/.*\)$/\1/p" "$out/examples/CMakeCache.txt")
    [ -n "$value" ] || continue
    [ -n "$header" ] && value=$value/$header
    found="$found
$value"
done
[ -n "$found" ] || fail "find_package(Quorin) found no system library"
# And what quorin.pc requires, public or private (pkg-config --cflags reads both).
export PKG_CONFIG_PATH="$root/$libdir/pkgconfig"
modules=$(pkg-config --print-requires --print-requires-private quorin | awk '{print $1}')
[ -n "$modules" ] || fail "quorin.pc requires nothing"
for module in $modules; do
    found="$found
$(pkg-config --variable=pcfiledir "$module")/$module.pc"
done
echo "$found" | while read -r file; do
    [ -n "$file" ] || continue
    # Debian 12 merges /lib into /usr/lib; dpkg names the files under /usr.
    case "$file" in /lib/* | /lib64/* | /include/*) file=/usr$file ;; esac
    owner=$(dpkg -S "$file" 2>/dev/null | head -1 | sed 's/[:,].*//') ||
        fail "dpkg knows no package with $file"
    [ -n "$owner" ] || fail "dpkg knows no package with $file"
    depends "$dev" "$owner"
done
# A program that calls OpenGL itself links with nothing but pkg-config's flags, then answers
# the library's version.
# shellcheck disable=SC2046
"$cxx" -o "$out/pc-gl" "$here/gl_consumer.cpp" $(pkg-config --cflags --libs quorin) \
    -Wl,-rpath,"$root/$libdir" || fail "pkg-config's flags do not link a program that calls OpenGL"
"$out/pc-gl" || fail "the pkg-config program failed"
echo "debian_packages: $(cd "$out/packages" && echo *.deb) hold and depend on what they should"
