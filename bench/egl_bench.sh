#!/usr/bin/env bash
# The GL suites on the display-less egl backend beside the same cases on X11 (a private Xvfb
# each, as the suite runs them), and a window's first frame on both, alternating in one run.
#
#   bench/egl_bench.sh <build folder> [rounds] [first-frame runs]
#
# The suites: every case registered again as egl.<suite>.<case> (ctest -L egl), against the
# X11 entries of the same cases; ctest -j 3 each, wall time. The first frame: bench_first_frame
# (bench/first_frame.cpp), one process per run, the medians.
set -euo pipefail
build=${1:?usage: bench/egl_bench.sh <build folder> [rounds] [first-frame runs]}
rounds=${2:-3}
runs=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

bash "$here/clock.sh" "$build"
# The tests by number (ctest -I takes a list; a regular expression of them all is too long
# for ctest): every egl.<name>, and the <name> of the same case on X11.
listing=$(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#\([0-9]*\): \(.*\)$/\1 \2/p')
egl_numbers=$(printf '%s\n' "$listing" | awk '$2 ~ /^egl\./ { print $1 }' | paste -sd,)
x11_numbers=$(printf '%s\n' "$listing" | awk '
    $2 ~ /^egl\./ { twin[substr($2, 5)] = 1; next }
    { number[$2] = $1 }
    END { for (name in twin) if (name in number) print number[name] }' | sort -n | paste -sd,)
echo "cases: $(echo "$egl_numbers" | tr , '\n' | wc -l) on egl, $(echo "$x11_numbers" | tr , '\n' | wc -l) on x11"

seconds() {
    local start end
    start=$(date +%s.%N)
    ctest --test-dir "$build" -j 3 -I "0,0,0,$1" >/dev/null || echo "  (some failed)" >&2
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
for round in $(seq "$rounds"); do
    x11=$(seconds "$x11_numbers")
    egl=$(unset DISPLAY; seconds "$egl_numbers")
    echo "suites round $round: x11 (Xvfb) ${x11} s, egl ${egl} s, egl/x11 $(echo "scale=2; $egl / $x11" | bc)"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
x11_exposed=() x11_swapped=() x11_frame=() egl_exposed=() egl_swapped=() egl_frame=()
for run in $(seq "$runs"); do
    read -r _ _ _ e _ s < <(QUORIN_PLATFORM=x11 "$root/tools/private-display" "$build/bench/bench_first_frame")
    x11_exposed+=("$e") x11_swapped+=("$s") x11_frame+=("$(echo "$s - $e" | bc)")
    read -r _ _ _ e _ s < <(env -u DISPLAY QUORIN_PLATFORM=egl "$build/bench/bench_first_frame")
    egl_exposed+=("$e") egl_swapped+=("$s") egl_frame+=("$(echo "$s - $e" | bc)")
done
xe=$(printf '%s\n' "${x11_exposed[@]}" | median)
xs=$(printf '%s\n' "${x11_swapped[@]}" | median)
xf=$(printf '%s\n' "${x11_frame[@]}" | median)
ee=$(printf '%s\n' "${egl_exposed[@]}" | median)
es=$(printf '%s\n' "${egl_swapped[@]}" | median)
ef=$(printf '%s\n' "${egl_frame[@]}" | median)
echo "first frame, median of $runs (ms from main): x11 exposed $xe swapped $xs; egl exposed $ee swapped $es; swapped egl/x11 $(echo "scale=2; $es / $xs" | bc)"
echo "first exposed -> swap, median of $runs (ms): x11 $xf, egl $ef, egl/x11 $(echo "scale=2; $ef / $xf" | bc)"
bash "$here/clock.sh" "$build"
