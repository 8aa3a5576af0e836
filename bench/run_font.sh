#!/usr/bin/env bash
# The font tools/run would pick, linked into a run folder: the program finds its font by listing
# its working directory, a bare program is given the path. Sourced by the benchmark runners.
#
#   font=$(link_run_font <folder>)   links the first face found into <folder>, prints its path
#   prepare_run_folder               sets $work (a fresh folder, removed when the script exits)
#                                    and $font, linked into $work/run; ends the script without one
link_run_font() {
    local folder=$1 font
    for font in /usr/share/fonts/truetype/liberation/LiberationSansNarrow-Regular.ttf \
        /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf \
        /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf; do
        if [ -f "$font" ]; then
            ln -s "$font" "$folder/"
            echo "$folder/$(basename "$font")"
            return 0
        fi
    done
    return 1
}

prepare_run_folder() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/run"
    font=$(link_run_font "$work/run") || {
        echo "$(basename "$0"): no font to run with" >&2
        exit 1
    }
}
