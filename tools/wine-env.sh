# Sourced by tools/test-windows and tools/run: Wine for the programs of a Windows cross build.
# Wine's own diagnostics stay out of the output; a program's own stderr is kept. The tests'
# runner, tools/wine-test, turns Wine's errors on again for its programs and shows them when a
# program fails.
# Wine itself through tools/wine-run, which starts it as every start must (see there).
wine="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-run"
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# use_wine_prefix BUILD: the prefix of the build folder BUILD (BUILD/wine-prefix), made once; a
# prefix whose boot did not finish is made again.
use_wine_prefix() {
    export WINEPREFIX="$1/wine-prefix"
    if [ ! -f "$WINEPREFIX/.quorin-prefix-ready" ]; then
        rm -rf "$WINEPREFIX"
        "$wine" wineboot --init >/dev/null 2>&1
        # No debugger for a crash: the program ends with a failing status at once, instead of
        # a debugger that can wait for ever.
        "$wine" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
            /v Debugger /f >/dev/null 2>&1 || true
        "$wineserver" -w
        touch "$WINEPREFIX/.quorin-prefix-ready"
    fi
    # The X11 driver draws straight to X, not into a client-side surface: that surface leaves
    # out the place of an OpenGL child window, where the win32 backend sets the child's picture
    # by GDI (see wgl_context.cpp). Checked on every use, so older prefixes get it too.
    if ! grep -q '"ClientSideGraphics"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
        "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v ClientSideGraphics /d N /f \
            >/dev/null 2>&1
        "$wineserver" -w
    fi
}

# wine_window_manager yes|no: whether Wine leaves its top-level windows to a window manager.
# A private display has none: there Wine places its windows itself, instead of waiting (two
# seconds each time) for a manager to take a hidden window away. On a desktop the manager
# gives them their frames.
wine_window_manager() {
    local managed=Y
    [ "$1" = no ] && managed=N
    if ! grep -q "\"Managed\"=\"$managed\"" "$WINEPREFIX/user.reg" 2>/dev/null; then
        "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f >/dev/null 2>&1
        "$wineserver" -w
    fi
}

# start_wine_server: one wine server for the rest of the script, stopped when it exits, with
# the private display of tools/with-display.sh when that started one. The first program of a
# session starts Wine's own services, which keep its output open as long as the server lives:
# a quiet first program here, so that no later program's output stays open after it ends.
start_wine_server() {
    "$wineserver" -p
    trap '"$wineserver" -k 2>/dev/null || true; kill "${QUORIN_XVFB_PID:-}" 2>/dev/null || true' EXIT
    "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
}
