#!/bin/sh
# Compiles and runs the consumer with nothing but the flags quorin.pc gives.
set -e
prefix=$1 source=$2 out=$3 cxx=$4 flags=$5
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig:$prefix/lib64/pkgconfig"
# shellcheck disable=SC2046,SC2086
"$cxx" $flags -o "$out" "$source" $(pkg-config --cflags --libs --static quorin)
"$out"
