# Sourced by tools/test: start_display gives the process a display, starting a
# private Xvfb (stopped again when the script exits) when none is set.
start_display() {
    if [ -n "${DISPLAY:-}" ]; then
        return 0
    fi
    local fifo number
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp +extension GLX 3>"$fifo" >/dev/null 2>&1 &
    QUORIN_XVFB_PID=$!
    trap 'kill "$QUORIN_XVFB_PID" 2>/dev/null || true' EXIT
    if ! read -r -t 30 number <"$fifo"; then
        rm -f "$fifo"
        echo "Xvfb did not start" >&2
        return 1
    fi
    rm -f "$fifo"
    export DISPLAY=":$number"
}

# start_wayland gives the process a Wayland compositor: a private sway (tools/private-wayland)
# when WAYLAND_DISPLAY is not set, with no X display. It lives until this script's end closes
# the pipe it reads, whatever way the script ends.
start_wayland() {
    if [ -n "${WAYLAND_DISPLAY:-}" ]; then
        return 0
    fi
    local fifo line
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    exec {QUORIN_WAYLAND_HOLD}> >(exec "$(dirname "${BASH_SOURCE[0]}")/private-wayland" sh -c \
        'printf "%s %s %s\n" "$XDG_RUNTIME_DIR" "$WAYLAND_DISPLAY" "$SWAYSOCK" >"$0"; exec cat >/dev/null' \
        "$fifo")
    if ! read -r -t 30 line <"$fifo"; then
        rm -f "$fifo"
        echo "sway did not start" >&2
        return 1
    fi
    rm -f "$fifo"
    unset DISPLAY
    read -r XDG_RUNTIME_DIR WAYLAND_DISPLAY SWAYSOCK <<<"$line"
    export XDG_RUNTIME_DIR WAYLAND_DISPLAY SWAYSOCK
}

# sway_window_rect TITLE: "x,y widthxheight" of the content of the window titled TITLE on the
# private sway (grim's -g), from swaymsg's tree: a node's "rect" and "window_rect" come before
# its "name".
sway_window_rect() {
    swaymsg -t get_tree | awk -v title="\"name\": \"$1\"" '
        /"(rect|window_rect|deco_rect|geometry)": \{/ { match($0, /"[a-z_]+"/); part = substr($0, RSTART + 1, RLENGTH - 2); next }
        /^ *\}/ { part = "" }
        part != "" && /"(x|y|width|height)":/ {
            match($0, /"[a-z]+"/); key = substr($0, RSTART + 1, RLENGTH - 2)
            value = $0; gsub(/[^0-9-]/, "", value); at[part, key] = value
        }
        index($0, title) {
            printf "%d,%d %dx%d\n", at["rect", "x"] + at["window_rect", "x"],
                at["rect", "y"] + at["window_rect", "y"], at["window_rect", "width"],
                at["window_rect", "height"]
            exit
        }'
}
