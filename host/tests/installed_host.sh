#!/usr/bin/env bash
# What the installed-host scripts share: installing the build, running a script under a virtual X
# server, starting the installed host there and leaving it by General > Exit. Sourced, not run.

installed_host_tests=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")

# Installs <build> into <prefix>, afresh; exits with 77 (skipped) when the tools for a virtual
# display are missing, naming <what> goes missing with them.
install_host() {
    local build=$1 prefix=$2 what=$3
    command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || {
        echo "xvfb-run or xdotool missing: $what" >&2
        exit 77
    }
    rm -rf "$prefix"
    cmake --install "$build" --prefix "$prefix" >/dev/null
}

# Runs <script> --on-display <arguments...> under a virtual X server of one 1024 x 768 screen.
on_virtual_display() {
    local script=$1
    shift
    xvfb-run -a -s "-screen 0 1024x768x24" "$script" --on-display "$@"
}

# Starts the host installed in <prefix> from there, its errors into <prefix>/host-errors.txt;
# sets host (its process) and window (its main window, once shown).
start_installed_host() {
    local prefix=$1
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$prefix/.runtime"
    export LSAN_OPTIONS="suppressions=$installed_host_tests/xcb_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    cd "$prefix"
    ./Tarvo 2>"$prefix/host-errors.txt" &
    host=$!
    window=$(timeout 30 xdotool search --sync --name '^Tarvo - 0\.0\.2$' | head -n 1)
    sleep 1
}

# Leaves the host by General > Exit and waits for it; exits with 1 when it does not leave.
leave_installed_host() {
    # General is the first menu of the menu bar; its second item is Exit.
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
}

# Exits with 1, showing them, when the host in <prefix> wrote errors.
fail_on_host_errors() {
    local prefix=$1
    if [ -s "$prefix/host-errors.txt" ]; then
        cat "$prefix/host-errors.txt" >&2
        exit 1
    fi
}
