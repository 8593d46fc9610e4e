#!/usr/bin/env bash
# Installs the build into a folder of its own, starts the installed host in French under a
# virtual X server, opens "SWF to QXF" and its input file dialog, saves a picture of the screen
# with the window and the dialog, closes the dialog and leaves by General > Exit. The dialog must
# speak French with Qt's own texts too ("Ouvrir", "Annuler"), beside the host's and the plug-in's.
# Usage: french_dialog_installed.sh <build folder> <picture.png> <screen_grab>
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/installed_host.sh"

# Parts of the page, in the window's pixels (installed_host.sh has the tree's).
input_browse_button=(627 $((menu + 10 + 30 + 10)))

# Escape closes the dialog once it has the keyboard; a slow start may swallow the first key, and
# the dialog, modal, would keep the menu from the Exit click.
close_dialog() {
    for _ in $(seq 1 30); do
        xdotool search --onlyvisible --classname 'Tarvo' | grep -qx "$1" || return 0
        xdotool windowfocus --sync "$1" key Escape 2>/dev/null || true
        sleep 0.3
    done
    echo "the file dialog did not close on Escape" >&2
    kill "$host"
    exit 1
}

if [ "${1:-}" = "--on-display" ]; then
    prefix=$2 picture=$3 grabber=$4
    prepare_display
    # The language goes to the host alone: the shell may have no such locale installed.
    env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=fr_FR.UTF-8 ./Tarvo 2>"$prefix/host-errors.txt" &
    host=$!
    wait_for_window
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
    close_dialog "$dialog"
    leave_by_exit
    # Qt names an open dialog without a caption itself.
    if [ "$title" != "Ouvrir" ]; then
        echo "the file dialog is titled \"$title\" instead of Qt's French \"Ouvrir\"" >&2
        exit 1
    fi
    exit 0
fi

build=$1 picture=$2 grabber=$3
install_build "$build" french-dialog-install
run_on_display "$picture" "$grabber"
echo "picture of the installed host in French with its file dialog: $picture"
