#!/bin/sh
# Starts an example on this (private) display, presses Escape in its window and expects the
# program to end by itself with status 0.
set -u
program=$1 presser=$2 title=$3
# A program that does not end by itself is stopped after 60 seconds (status 124).
timeout 60 "$program" &
pid=$!
"$presser" "$title"
pressed=$?
if [ "$pressed" -ne 0 ]; then
    kill "$pid" 2>/dev/null
fi
wait "$pid"
status=$?
[ "$pressed" -eq 0 ] && [ "$status" -eq 0 ] && exit 0
echo "escape: $program pressed=$pressed status=$status" >&2
exit 1
