#!/usr/bin/env bash
# Installs the build into a folder of its own, starts the installed host under a virtual X server,
# opens "SWF to QXF" in its plug-in tree, converts a movie through the page's path fields and
# button as a user would, saves a picture of the window and leaves by General > Exit.
# Usage: convert_installed.sh <build folder> <picture.png> <screen_grab> <movie.swf>
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/installed_host.sh"

# Parts of the page, in the window's pixels (installed_host.sh has the tree's).
input_field=(445 $((menu + 10 + 30 + 10)))
output_field=(445 $((menu + 10 + 80 + 10)))
convert_button=(615 $((menu + 10 + 120 + 15)))

no_wait_dialog_shown() {
    ! xdotool search --onlyvisible --name '^(Wait|Patience)\.\.\.$' >/dev/null
}

if [ "${1:-}" = "--on-display" ]; then
    prefix=$2 picture=$3 grabber=$4 movie=$5
    output="$prefix/converted.qxf"
    prepare_display
    ./Tarvo 2>"$prefix/host-errors.txt" &
    host=$!
    wait_for_window
    click "$function_row_x" "$swf_to_qxf_y"
    click "${input_field[@]}"
    xdotool type --delay 5 "$movie"
    click "${output_field[@]}"
    xdotool type --delay 5 "$output"
    click "${convert_button[@]}"
    # The output takes its name only once the whole movie is written, and the worker's end closes
    # the wait dialog after its last line reached the log.
    wait_until "the conversion through the window wrote nothing to $output" test -s "$output"
    wait_until "the wait dialog stayed after the conversion" no_wait_dialog_shown
    grab_when_drawn "$picture" "$window"
    leave_by_exit
    if [ "$(head -c 3 "$output")" != "QXF" ]; then
        echo "the conversion through the window wrote no QXF movie to $output" >&2
        exit 1
    fi
    exit 0
fi

build=$1 picture=$2 grabber=$3 movie=$4
[ -f "$movie" ] || {
    echo "$movie not found: no conversion through the window" >&2
    exit 77
}
install_build "$build" convert-install
run_on_display "$picture" "$grabber" "$movie"
echo "picture of the installed host window after a conversion: $picture"
