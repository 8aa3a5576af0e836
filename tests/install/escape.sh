#!/bin/sh
# Starts an example on this (private) display, presses Escape in its window and expects the
# program to end by itself with status 0.
set -u
program=$1 presser=$2 title=$3
"$program" &
pid=$!
"$presser" "$title"
pressed=$?
# The window went; the program ends on its own, or the wait below is cut short.
( sleep 20; kill "$pid" 2>/dev/null ) &
watchdog=$!
wait "$pid"
status=$?
kill "$watchdog" 2>/dev/null
[ "$pressed" -eq 0 ] && [ "$status" -eq 0 ] && exit 0
echo "escape: $program pressed=$pressed status=$status" >&2
exit 1
