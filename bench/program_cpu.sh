#!/usr/bin/env bash
# The intersection program's processor time while it runs at its 20 ms repaint, under a private
# Xvfb: starts it, lets it settle for 2 s, then sums every thread's time on a processor
# (/proc/<pid>/task/*/schedstat, nanoseconds) over the next <seconds> and prints it as a share
# of one core and per frame (50 frames a second).
#
#   bench/program_cpu.sh <program> [seconds]       (run it through tools/private-display)
set -eu
program=$1
seconds=${2:-10}
cpu_ns() {
    local total=0 ns
    for stat in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$stat" 2>/dev/null || continue
        total=$((total + ns))
    done
    echo "$total"
}
"$program" >/dev/null 2>&1 &
pid=$!
sleep 2
before=$(cpu_ns "$pid")
sleep "$seconds"
after=$(cpu_ns "$pid")
kill "$pid"
wait "$pid" 2>/dev/null || true
awk -v d=$((after - before)) -v s="$seconds" \
    'BEGIN { printf "%.2f %% of a core, %.0f us per frame\n", d / (s * 1e7), d / (s * 50 * 1e3) }'
