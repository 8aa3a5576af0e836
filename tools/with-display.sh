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
