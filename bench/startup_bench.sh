#!/usr/bin/env bash
# The intersection program beside a bare Xlib + GLX program that draws the same picture
# (bench_bare_intersection), both on a private Xvfb, with Mesa's default number of renderer
# threads and with LP_NUM_THREADS=1. Per program: processor time per frame at 50 frames a
# second, start to first presented frame, peak resident memory, and the start-up timeline
# that the preloaded probe (bench/swap_probe.cpp) records; medians of the runs with the
# lowest and highest in brackets, and the program's median over the bare one's.
#
#   bench/startup_bench.sh [--build DIR] [--runs N] [--warmup FRAMES] [--frames FRAMES]
#
# DIR defaults to build-bench (configure it with -DCMAKE_BUILD_TYPE=Release); the runs of the
# two programs alternate. A run presents WARMUP frames (50), then measures FRAMES (250).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=build-bench runs=5 warmup=50 frames=250
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$2; shift ;;
        --runs) runs=$2; shift ;;
        --warmup) warmup=$2; shift ;;
        --frames) frames=$2; shift ;;
        --inside) inside=1 ;;
        *) echo "startup_bench.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
case "$build" in /*) ;; *) build="$root/$build" ;; esac
program="$build/samples/intersection/intersection"
bare="$build/bench/bench_bare_intersection"
probe="$build/bench/libswap_probe.so"
for file in "$program" "$bare" "$probe"; do
    if [ ! -e "$file" ]; then
        echo "startup_bench.sh: $file is missing; build the targets intersection," \
            "bench_bare_intersection and swap_probe in $build" >&2
        exit 1
    fi
done

# Always on an X server of its own, so nothing else draws or competes for it.
if [ -z "${inside:-}" ]; then
    exec "$root/tools/private-display" "$0" --build "$build" --runs "$runs" \
        --warmup "$warmup" --frames "$frames" --inside
fi

# Both programs read one font: the program finds it by listing its working directory, the
# bare one is given its path. The same choice as tools/run.
# shellcheck source=bench/run_font.sh
. "$root/bench/run_font.sh"
prepare_run_folder

# One run: the probe's line, prefixed by the setting and the program's name.
run_one() { # setting name command...
    local setting=$1 name=$2 out="$work/out" pid waited=0
    shift 2
    rm -f "$out"
    local start=${EPOCHREALTIME/./}000
    (
        cd "$work/run"
        if [ "$setting" = one ]; then export LP_NUM_THREADS=1; fi
        QUORIN_PROBE_START=$start QUORIN_PROBE_OUT=$out QUORIN_PROBE_WARMUP=$warmup \
            QUORIN_PROBE_FRAMES=$frames LD_PRELOAD=$probe exec "$@"
    ) >/dev/null 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        if [ "$waited" -gt $(((warmup + frames) / 5 + 300)) ]; then
            kill -9 "$pid" 2>/dev/null || true
            break
        fi
    done
    wait "$pid" 2>/dev/null || true
    if [ ! -s "$out" ]; then
        echo "startup_bench.sh: $name ($setting) presented no measured frames" >&2
        exit 1
    fi
    echo "$setting $name $(cat "$out")" >>"$work/results"
}

# The clock before and after the runs.
clock() { "$root/bench/clock.sh" "$build"; }
echo "before: $(clock), $(nproc) processors"
for _ in $(seq "$runs"); do
    for setting in default one; do
        run_one "$setting" program "$program"
        run_one "$setting" bare "$bare" "$font"
    done
done

echo "after: $(clock)"

# Medians, spreads and ratios.
awk -v runs="$runs" '
function sortnum(a, n,    i, j, t) {
    for (i = 2; i <= n; ++i) { t = a[i]; for (j = i - 1; j >= 1 && a[j] > t; --j) a[j + 1] = a[j]; a[j + 1] = t }
}
function median(key,    n, a, i) {
    n = count[key]; for (i = 1; i <= n; ++i) a[i] = value[key, i]
    sortnum(a, n); lo[key] = a[1]; hi[key] = a[n]
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
}
function add(key, v) { value[key, ++count[key]] = v; keys[key] = 1 }
{
    s = $1; p = $2
    add(s SUBSEP p SUBSEP "first frame, ms", $3)
    add(s SUBSEP p SUBSEP "processor per frame, us", $4)
    add(s SUBSEP p SUBSEP "processor, % of a core", $4 * $5 / 1e4)
    add(s SUBSEP p SUBSEP "frames per second", $5)
    add(s SUBSEP p SUBSEP "peak resident, KiB", $6)
    add(s SUBSEP p SUBSEP "threads", $7)
    add(s SUBSEP p SUBSEP "X connections", $8)
    for (i = 9; i <= NF; ++i) {
        split($i, kv, "=")
        add(s SUBSEP p SUBSEP "  at " kv[1] ", ms", kv[2])
        order[kv[1]] = order[kv[1]] ? order[kv[1]] : ++marks
        name[order[kv[1]]] = kv[1]
    }
}
END {
    split("first frame, ms|processor per frame, us|processor, % of a core|frames per second|peak resident, KiB|threads|X connections", figures, "|")
    for (m = 1; m <= marks; ++m) figures[7 + m] = "  at " name[m] ", ms"
    nf = 7 + marks
    split("default|one", settings, "|")
    for (si = 1; si <= 2; ++si) {
        s = settings[si]
        printf "\n%s renderer threads (%d runs each)\n", s == "default" ? "Default" : "LP_NUM_THREADS=1,", runs
        printf "%-36s %-26s %-26s %s\n", "figure", "program", "bare", "ratio"
        for (f = 1; f <= nf; ++f) {
            kp = s SUBSEP "program" SUBSEP figures[f]; kb = s SUBSEP "bare" SUBSEP figures[f]
            mp = (kp in keys) ? median(kp) : ""; mb = (kb in keys) ? median(kb) : ""
            cp = mp == "" ? "-" : sprintf("%.5g (%.5g - %.5g)", mp, lo[kp], hi[kp])
            cb = mb == "" ? "-" : sprintf("%.5g (%.5g - %.5g)", mb, lo[kb], hi[kb])
            ratio = (mp != "" && mb != "" && mb != 0) ? sprintf("%.2f", mp / mb) : ""
            printf "%-36s %-26s %-26s %s\n", figures[f], cp, cb, ratio
        }
    }
}' "$work/results"
