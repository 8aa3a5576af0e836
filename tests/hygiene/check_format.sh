#!/bin/sh
# Runs clang-format over the C++ sources and fails on any difference from .clang-format. In a
# git checkout: the tracked files and the new ones not yet added (all but the ignored), so a
# file is checked before its first commit. Outside one (an unpacked archive): every source of
# the tree but the build folders and hidden folders, which .gitignore leaves out too.
cd "$1" || exit 1
list=$(mktemp) || exit 1
trap 'rm -f "$list" "$list.found"' EXIT
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- '*.h' '*.cpp' >"$list" || exit 1
else
    find . \( -path './build*' -o -path ./out -o -name '.?*' \) -prune -o \
        -type f \( -name '*.h' -o -name '*.cpp' \) -print | sed 's|^\./||' >"$list"
fi
# A tracked file deleted from the work tree is no longer a source.
while IFS= read -r file; do
    [ -f "$file" ] && printf '%s\n' "$file"
done <"$list" >"$list.found"
tr '\n' '\0' <"$list.found" | xargs -0 -r clang-format --dry-run --Werror || exit 1
echo "format: $(wc -l <"$list.found") sources follow .clang-format"
