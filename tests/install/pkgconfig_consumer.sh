#!/bin/sh
# Compiles and runs an example with nothing but the flags quorin.pc gives to plain --libs.
set -e
prefix=$1 source=$2 out=$3 cxx=$4 flags=$5
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$prefix/lib64/pkgconfig"
# A shared install is found at run time through the path the program records.
# shellcheck disable=SC2046,SC2086
"$cxx" $flags -o "$out" "$source" $(pkg-config --cflags --libs quorin) \
    -Wl,-rpath,"$(pkg-config --variable=libdir quorin)"
"$out" --check
