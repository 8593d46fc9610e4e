#!/usr/bin/env bash
# Installs the build into a folder of its own, adds two fixture plug-ins, starts the installed
# host under a virtual X server, saves a picture of its window and leaves by General > Exit.
# Usage: screenshot_installed.sh <build folder> <picture.png> <screen_grab> <plug-ins...>
set -euo pipefail

if [ "${1:-}" = "--on-display" ]; then
    prefix=$2 picture=$3 grabber=$4
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$prefix/.runtime"
    export LSAN_OPTIONS="suppressions=$(dirname "$(readlink -f "$0")")/xcb_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    cd "$prefix"
    ./Tarvo 2>"$prefix/host-errors.txt" &
    host=$!
    window=$(timeout 30 xdotool search --sync --name '^Tarvo - 0\.0\.2$' | head -n 1)
    sleep 1
    "$grabber" "$picture" "$window"
    # General is the first menu of the menu bar; its second item is Exit.
    xdotool mousemove --window "$window" 25 10 click 1
    sleep 0.5
    xdotool key Down Down Return
    status=0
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
    exit 0
fi

build=$1 picture=$2 grabber=$3
shift 3
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || {
    echo "xvfb-run or xdotool missing: no picture" >&2
    exit 77
}
prefix="$build/screenshot-install"
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$@" "$prefix/plugins/"
xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-display "$prefix" "$picture" "$grabber"
echo "picture of the installed host window: $picture"
