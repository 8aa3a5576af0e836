#!/usr/bin/env bash
# The processor's clock as measured (a chain of dependent additions, bench/ProcessorClock.h)
# when bench_core is built in the given build folder, the nominal one otherwise, with the load
# average: one line for the benchmark runners to print before and after their runs.
#
#   bench/clock.sh <build folder>
set -u
measured=$("$1/bench/bench_core" --benchmark_filter=BM_ProcessorClock \
    --benchmark_min_time=0.2 2>/dev/null | awk '/BM_ProcessorClock/ {
        for (i = 1; i <= NF; ++i) if ($i ~ /^GHz=/) { sub("GHz=", "", $i); sub("/s", "", $i); print $i } }')
if [ -n "$measured" ]; then
    echo "clock $measured GHz measured, load average $(cut -d' ' -f1-3 /proc/loadavg)"
else
    echo "clock $(awk -F: '/cpu MHz/ {printf "%d MHz nominal", $2; exit}' /proc/cpuinfo)," \
        "load average $(cut -d' ' -f1-3 /proc/loadavg)"
fi
