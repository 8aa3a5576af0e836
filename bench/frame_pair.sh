#!/usr/bin/env bash
# Processor time per frame of the intersection program and of the bare Xlib + GLX program
# (bench_bare_intersection), both running at the same time on one private Xvfb and measured
# over the same seconds, so that what the rest of the machine does at that moment weighs on
# both alike. Per run and program: every thread's time on a processor
# (/proc/<pid>/task/*/schedstat) over the window, per frame at 50 frames a second, thread by
# thread; then the medians, lowest and highest, and the program's time over the bare one's,
# run by run (the paired ratio).
#
#   bench/frame_pair.sh [--build DIR] [--runs N] [--seconds S] [--setting default|one]
#
# DIR defaults to build-bench (targets intersection and bench_bare_intersection); `one` runs
# both with LP_NUM_THREADS=1. bench/startup_bench.sh measures the same figure with the two
# programs one after the other, together with start-up and memory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=build-bench runs=9 seconds=4 setting=one
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift ;;
        --runs) runs=$2; shift ;;
        --seconds) seconds=$2; shift ;;
        --setting) setting=$2; shift ;;
        --inside) inside=1 ;;
        *) echo "frame_pair.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac
program="$build/samples/intersection/intersection"
bare="$build/bench/bench_bare_intersection"
for file in "$program" "$bare"; do
    if [ ! -x "$file" ]; then
        echo "frame_pair.sh: $file is missing; build intersection and bench_bare_intersection" >&2
        exit 1
    fi
done
if [ -z "${inside:-}" ]; then
    exec "$root/tools/private-display" "$0" --build "$build" --runs "$runs" \
        --seconds "$seconds" --setting "$setting" --inside
fi

# The font that tools/run would pick, as in startup_bench.sh.
# shellcheck source=bench/run_font.sh
. "$root/bench/run_font.sh"
prepare_run_folder
if [ "$setting" = one ]; then export LP_NUM_THREADS=1; fi

# Thread id, name and nanoseconds on a processor, one line per thread.
snapshot() {
    local task
    for task in /proc/"$1"/task/*; do
        printf '%s %s %s\n' "${task##*/}" "$(tr ' ' _ <"$task/comm")" \
            "$(cut -d' ' -f1 "$task/schedstat")"
    done 2>/dev/null
}

# One line per run and program: run, name, microseconds per frame, then thread:microseconds.
per_frame() { # before after run name
    awk -v run="$3" -v name="$4" -v frames=$((seconds * 50)) '
        FNR == NR { before[$1] = $3; next }
        { d = ($3 - ($1 in before ? before[$1] : 0)) / 1000 / frames; total += d
          if (d >= 1) parts = parts sprintf("%s%s:%.0f", parts == "" ? "" : ",", $2, d) }
        END { printf "%s %s %.1f %s\n", run, name, total, parts }' "$1" "$2"
}

echo "before: $("$root/bench/clock.sh" "$build"), $(nproc) processors, setting $setting"
for run in $(seq "$runs"); do
    (cd "$work/run" && exec "$bare" "$font" >/dev/null 2>&1) &
    bare_pid=$!
    (cd "$work/run" && exec "$program" >/dev/null 2>&1) &
    program_pid=$!
    sleep 1.5 # start-up and the first frames
    snapshot "$bare_pid" >"$work/bare.0"
    snapshot "$program_pid" >"$work/program.0"
    sleep "$seconds"
    snapshot "$bare_pid" >"$work/bare.1"
    snapshot "$program_pid" >"$work/program.1"
    kill "$bare_pid" "$program_pid"
    wait "$bare_pid" "$program_pid" 2>/dev/null || true
    per_frame "$work/bare.0" "$work/bare.1" "$run" bare >>"$work/results"
    per_frame "$work/program.0" "$work/program.1" "$run" program >>"$work/results"
done
echo "after: $("$root/bench/clock.sh" "$build")"
sed 's/^/  run /' "$work/results"
awk '
function sortnum(a, n,    i, j, t) {
    for (i = 2; i <= n; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
}
function show(label, a, n, unit,    m) {
    sortnum(a, n)
    m = n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    printf "%-34s %.4g (%.4g - %.4g)%s\n", label, m, a[1], a[n], unit
}
{ value[$2, $1] = $3; runs[$1] = 1 }
END {
    n = 0
    for (r in runs) { ++n; p[n] = value["program", r]; b[n] = value["bare", r]; q[n] = p[n] / b[n] }
    show("program, processor per frame", p, n, " us")
    show("bare, processor per frame", b, n, " us")
    show("program over bare, run by run", q, n, "")
}' "$work/results"
