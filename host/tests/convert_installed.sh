#!/usr/bin/env bash
# Installs the build into a folder of its own, starts the installed host under a virtual X server,
# opens "SWF to QXF" in its plug-in tree, converts a movie through the page's path fields and
# button as a user would, saves a picture of the window and leaves by General > Exit.
# Usage: convert_installed.sh <build folder> <picture.png> <screen_grab> <movie.swf>
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/installed_host.sh"

# The window's parts, in its own pixels: the menu bar is 20 high, the tree starts 10 below it
# with the plug-in's row, its two functions below; the page area starts at 300, 10.
menu=20
row=20
function_row_x=90
swf_to_qxf_y=$((menu + 10 + 2 * row + row / 2))
input_field=(445 $((menu + 10 + 30 + 10)))
output_field=(445 $((menu + 10 + 80 + 10)))
convert_button=(615 $((menu + 10 + 120 + 15)))

click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
    sleep 0.3
}

if [ "${1:-}" = "--on-display" ]; then
    prefix=$2 picture=$3 grabber=$4 movie=$5
    output="$prefix/converted.qxf"
    start_installed_host "$prefix"
    click "$function_row_x" "$swf_to_qxf_y"
    click "${input_field[@]}"
    xdotool type --delay 5 "$movie"
    click "${output_field[@]}"
    xdotool type --delay 5 "$output"
    click "${convert_button[@]}"
    for _ in $(seq 1 600); do
        [ -s "$output" ] && break
        sleep 0.1
    done
    sleep 1
    "$grabber" "$picture" "$window"
    leave_installed_host
    if [ ! -s "$output" ] || [ "$(head -c 3 "$output")" != "QXF" ]; then
        echo "the conversion through the window wrote no QXF movie to $output" >&2
        exit 1
    fi
    fail_on_host_errors "$prefix"
    exit 0
fi

build=$1 picture=$2 grabber=$3 movie=$4
[ -f "$movie" ] || {
    echo "$movie not found: no conversion through the window" >&2
    exit 77
}
prefix="$build/convert-install"
install_host "$build" "$prefix" "no conversion through the window"
on_virtual_display "$0" "$prefix" "$picture" "$grabber" "$movie"
echo "picture of the installed host window after a conversion: $picture"
