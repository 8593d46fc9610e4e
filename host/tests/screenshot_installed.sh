#!/usr/bin/env bash
# Installs the build into a folder of its own, adds two fixture plug-ins, starts the installed
# host under a virtual X server, saves a picture of its window and leaves by General > Exit.
# Usage: screenshot_installed.sh <build folder> <picture.png> <screen_grab> <plug-ins...>
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/installed_host.sh"

if [ "${1:-}" = "--on-display" ]; then
    prefix=$2 picture=$3 grabber=$4
    prepare_display
    ./Tarvo 2>"$prefix/host-errors.txt" &
    host=$!
    wait_for_window
    grab_when_drawn "$picture" "$window"
    leave_by_exit
    exit 0
fi

build=$1 picture=$2 grabber=$3
shift 3
install_build "$build" screenshot-install
cp "$@" "$prefix/plugins/"
run_on_display "$picture" "$grabber"
echo "picture of the installed host window: $picture"
