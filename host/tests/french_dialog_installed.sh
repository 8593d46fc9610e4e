#!/usr/bin/env bash
# Installs the build into a folder of its own, starts the installed host in French under a
# virtual X server, opens "SWF to QXF" and its input file dialog, saves a picture of the screen
# with the window and the dialog, closes the dialog and leaves by General > Exit. The dialog must
# speak French with Qt's own texts too ("Ouvrir", "Annuler"), beside the host's and the plug-in's.
# Usage: french_dialog_installed.sh <build folder> <picture.png> <screen_grab>
set -euo pipefail

# The window's parts, in its own pixels: the menu bar is 20 high, the tree starts 10 below it
# with the plug-in's row, its two functions below; the page area starts at 300, 10.
menu=20
row=20
function_row_x=90
swf_to_qxf_y=$((menu + 10 + 2 * row + row / 2))
input_browse_button=(627 $((menu + 10 + 30 + 10)))

click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.3
}

if [ "${1:-}" = "--on-display" ]; then
    prefix=$2 picture=$3 grabber=$4
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$prefix/.runtime"
    export LSAN_OPTIONS="suppressions=$(dirname "$(readlink -f "$0")")/xcb_leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    cd "$prefix"
    # The language goes to the host alone: the shell may have no such locale installed.
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=fr_FR.UTF-8 ./Tarvo 2>"$prefix/host-errors.txt" &
    host=$!
    window=$(timeout 30 xdotool search --sync --name '^Tarvo - 0\.0\.2$' | head -n 1)
    sleep 1
    click "$function_row_x" "$swf_to_qxf_y"
    click "${input_browse_button[@]}"
    dialog=""
    for _ in $(seq 1 300); do
        dialog=$(xdotool search --onlyvisible --classname 'Tarvo' | grep -vx "$window" | head -n 1) &&
            break
        sleep 0.1
    done
    [ -n "$dialog" ] || {
        echo "no file dialog opened from the Browse button" >&2
        kill "$host"
        exit 1
    }
    sleep 1
    title=$(xdotool getwindowname "$dialog")
    "$grabber" "$picture" 0
    xdotool key --window "$dialog" Escape
    sleep 0.5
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
    # Qt names an open dialog without a caption itself.
    if [ "$title" != "Ouvrir" ]; then
        echo "the file dialog is titled \"$title\" instead of Qt's French \"Ouvrir\"" >&2
        exit 1
    fi
    if [ -s "$prefix/host-errors.txt" ]; then
        cat "$prefix/host-errors.txt" >&2
        exit 1
    fi
    exit 0
fi

build=$1 picture=$2 grabber=$3
command -v xvfb-run >/dev/null && command -v xdotool >/dev/null || {
    echo "xvfb-run or xdotool missing: no picture" >&2
    exit 77
}
prefix="$build/french-dialog-install"
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-display "$prefix" "$picture" "$grabber"
echo "picture of the installed host in French with its file dialog: $picture"
