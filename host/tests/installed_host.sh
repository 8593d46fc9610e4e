# The steps that the scripts driving the installed host under a virtual X server share; sourced
# by them, with $prefix the installed folder and $window the host's main window.

# The window's parts, in its own pixels: the menu bar is 20 high, the tree starts 10 below it
# with the plug-in's row, its two functions below; the page area starts at 300, 10.
menu=20
row=20
function_row_x=90
swf_to_qxf_y=$((menu + 10 + 2 * row + row / 2))

# Clicks the main window at x, y of its own pixels.
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.3
}

# The host's environment on the X display; the current folder becomes the installed one.
prepare_display() {
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$prefix/.runtime"
    export LSAN_OPTIONS="suppressions=$(dirname "$(readlink -f "$0")")/xcb_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    cd "$prefix"
}

# Waits for the host's main window to show and sets $window.
wait_for_window() {
    window=$(timeout 30 xdotool search --sync --name '^Tarvo - 0\.0\.2$' | head -n 1)
    sleep 1
}

# Leaves by General > Exit (the first menu; its second item) and fails when the host does not
# end, or says anything on its error output.
leave_by_exit() {
    xdotool mousemove --window "$window" 25 10 click 1
    sleep 0.5
    xdotool key Down Down Return
    local status=0
    timeout 30 tail --pid="$host" -f /dev/null || status=$?
    if [ "$status" -ne 0 ]; then
        kill "$host"
        echo "the host did not leave through General > Exit" >&2
        exit 1
    fi
    wait "$host"
    if [ -s "$prefix/host-errors.txt" ]; then
        cat "$prefix/host-errors.txt" >&2
        exit 1
    fi
}

# Installs the build folder $1 into its subfolder $2 and sets $prefix to that folder. Exits 77
# (skipped) without xvfb-run or xdotool.
install_build() {
    command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || {
        echo "xvfb-run or xdotool missing: the installed host cannot be driven" >&2
        exit 77
    }
    prefix="$1/$2"
    rm -rf "$prefix"
    cmake --install "$1" --prefix "$prefix" >/dev/null
}

# Runs the calling script again on a virtual X server: --on-display, $prefix and the arguments.
run_on_display() {
    xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-display "$prefix" "$@"
}
