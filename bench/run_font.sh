#!/usr/bin/env bash
# The font tools/run would pick, linked into a run folder: the program finds its font by listing
# its working directory, a bare program is given the path. Sourced by the benchmark runners.
#
#   font=$(link_run_font <folder>)   links the first face found into <folder>, prints its path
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
