#!/usr/bin/env bash
# Installs the build into a folder of its own, adds two fixture plug-ins, starts the installed
# host under a virtual X server, saves a picture of its window and leaves by General > Exit.
# Usage: screenshot_installed.sh <build folder> <picture.png> <screen_grab> <plug-ins...>
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/installed_host.sh"

if [ "${1:-}" = "--on-display" ]; then
    prefix=$2 picture=$3 grabber=$4
    start_installed_host "$prefix"
    "$grabber" "$picture" "$window"
    leave_installed_host
    fail_on_host_errors "$prefix"
    exit 0
fi

build=$1 picture=$2 grabber=$3
shift 3
prefix="$build/screenshot-install"
install_host "$build" "$prefix" "no picture"
cp "$@" "$prefix/plugins/"
on_virtual_display "$0" "$prefix" "$picture" "$grabber"
echo "picture of the installed host window: $picture"
