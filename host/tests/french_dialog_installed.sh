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

# Sets $dialog to the host's visible window other than the main one, if there is one.
dialog_shown() {
    dialog=$(xdotool search --onlyvisible --classname 'Tarvo' | grep -vx "$window" | sed -n 1p) ||
        true
    [ -n "$dialog" ]
}

dialog_gone() {
    ! xdotool search --onlyvisible --classname 'Tarvo' | grep -x "$dialog" >/dev/null
}

# Escape closes the dialog once it has the keyboard; a slow start may swallow the first key, and
# the dialog, modal, would keep the menu from the Exit click. An Escape that reaches the main
# window once the dialog is gone does nothing.
escape_from_dialog() {
    xdotool windowfocus --sync "$dialog" key Escape 2>/dev/null || true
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
    wait_until "no file dialog opened from the Browse button" dialog_shown
    # The title is set before the dialog shows; the picture of the screen waits for the dialog
    # to be drawn.
    title=$(xdotool getwindowname "$dialog")
    grab_when_drawn "$picture" "$dialog"
    grab_when_drawn "$picture" 0
    retry_until "the file dialog did not close on Escape" escape_from_dialog dialog_gone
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
