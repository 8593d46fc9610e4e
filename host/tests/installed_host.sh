# The steps that the scripts driving the installed host under a virtual X server share; sourced
# by them, with $prefix the installed folder, $host the host's process, $window its main window
# and $grabber the screen_grab program.

# The window's parts, in its own pixels: the menu bar is 20 high, the tree starts 10 below it
# with the plug-in's row, its two functions below; the page area starts at 300, 10.
menu=20
row=20
function_row_x=90
swf_to_qxf_y=$((menu + 10 + 2 * row + row / 2))

# A bound for each wait that only guards against a hang: a busy machine may take long.
guard_seconds=120

# Ends the host, when it runs, and the test with the message $1.
fail_test() {
    echo "$1" >&2
    kill "${host:-}" 2>/dev/null || true
    exit 1
}

# Runs a command every tenth of a second until it succeeds or $1 seconds have passed; fails in
# the latter case.
wait_up_to() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Waits until a command succeeds, and fails the test with the message $1 when it does not within
# the hang guard.
wait_until() {
    local message=$1
    shift
    wait_up_to "$guard_seconds" "$@" || fail_test "$message"
}

# For input that the host may not take yet: runs the action $2 until the condition $3 holds,
# waiting for it twice as long after each try, and fails the test with the message $1 when the
# hang guard runs out. The action must do no harm once the condition holds.
retry_until() {
    local message=$1 action=$2 condition=$3 patience=1 deadline=$((SECONDS + guard_seconds))
    until "$condition"; do
        [ "$SECONDS" -lt "$deadline" ] || fail_test "$message"
        "$action"
        wait_up_to "$patience" "$condition" || true
        patience=$((patience * 2))
    done
}

# Clicks the main window at x, y of its own pixels. The host takes the input in the order that
# it was sent, so a click that changes the window needs no wait before the next input; only a
# window that it opens is waited for.
click() {
    xdotool mousemove --window "$window" "$1" "$2" click 1
}

# Saves a picture of window $2 in file $1 once the window is drawn: until then the grabber finds
# it blank.
grab_when_drawn() {
    wait_up_to "$guard_seconds" "$grabber" "$1" "$2" 2>/dev/null || {
        "$grabber" "$1" "$2" || true
        fail_test "no picture of window $2"
    }
}

# The host's environment on the X display, with the leak check's suppressions for the libraries
# below it; the current folder becomes the installed one.
prepare_display() {
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$prefix/.runtime"
    local suppressions
    suppressions="$(dirname "$(readlink -f "$0")")/xcb_leaks.supp"
    export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0:fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    cd "$prefix"
}

# Waits for the host's main window to show (mapped, so that input reaches it) and sets $window.
wait_for_window() {
    window=$(timeout "$guard_seconds" xdotool search --sync --onlyvisible \
        --name '^Tarvo - 0\.0\.2$' | head -n 1) || true
    [ -n "$window" ] || fail_test "the host's window did not show"
}

# True while a menu of the host is open: a window of its own beside the main one, which has no
# title and goes by the program's name.
menu_shown() {
    local shown
    for shown in $(xdotool search --onlyvisible --classname 'Tarvo'); do
        [ "$shown" != "$window" ] && [ "$(xdotool getwindowname "$shown")" = "Tarvo" ] && return 0
    done
    return 1
}

# A modal dialog that the host shows late may keep this click from the General menu (the first
# one), and a click taken late would close the menu that the next one opened: Escape first
# closes a menu that opened meanwhile.
click_general_menu() {
    xdotool key Escape
    xdotool mousemove --window "$window" 25 10 click 1
}

# Leaves by General > Exit (its second item) and fails, showing the host's error output, when the
# host does not end, ends with a failure or says anything on its error output.
leave_by_exit() {
    retry_until "the General menu did not open" click_general_menu menu_shown
    xdotool key Down Down Return
    timeout "$guard_seconds" tail --pid="$host" -f /dev/null ||
        fail_test "the host did not leave through General > Exit"
    local status=0
    wait "$host" || status=$?
    if [ "$status" -ne 0 ] || [ -s "$prefix/host-errors.txt" ]; then
        echo "the host ended with status $status, saying:" >&2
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
