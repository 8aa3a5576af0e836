#!/bin/sh
# Runs clang-format over the tracked C++ sources and fails on the first difference from
# .clang-format. Outside a git checkout (an unpacked archive) there is no list to check: skip.
cd "$1" || exit 1
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "not a git checkout: nothing to check"
    exit 77
fi
git ls-files -z -- '*.h' '*.cpp' | xargs -0 -r clang-format --dry-run --Werror
