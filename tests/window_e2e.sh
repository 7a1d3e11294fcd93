#!/usr/bin/env bash
# The built program in a real X server (Xvfb), driven with xdotool like a
# user: type a fragment, press the button, type a path into the dialog, and
# check both outputs byte for byte; then a missing file and its error box, and
# that the window works again afterwards. Every wait has a timeout.
# Usage: window_e2e.sh PATH/TO/linesieve
set -euo pipefail
program=$1
# xdotool matches the Cyrillic captions through the locale's encoding.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
# Waits take up to 20 s.
wait_tenths=200
source "$(dirname "$0")/x11_driving.sh"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_until "the X server" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# A session bus of the test's own: without one, a desktop library may start a
# bus for the display and leave its address in the home folder.
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus-pid"
pids+=("$(cat "$work/bus-pid")")
DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

# No session bus: none is started into home on the program's behalf.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
# Qt's own options on the command line are not obeyed: the window shows on
# this display, not offscreen.
env -u SESSION_MANAGER "$program" -platform offscreen -stylesheet "$work/no-style.qss" 2>"$work/program.log" &
pids+=($!)
wait_until "the main window" has_window '^Выполох ;\)$'
main=$(window_named '^Выполох ;\)$')
[ "$(xdotool getwindowname "$main")" = "Выполох ;)" ] || fail "main window caption"

# Presses the start button with the mouse and answers the dialog with a path.
run_with() {
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" 100 44 click 1
  wait_until "the open dialog" has_window '^Open$'
  local dialog
  dialog=$(window_named '^Open$')
  xdotool windowfocus --sync "$dialog"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key Return
  wait_until "the dialog to close" no_window '^Open$'
}

printf '  keep one\r\n\r\nbeta gone\n\tkeep two\nlast beta' >"$work/list.txt"
xdotool windowfocus --sync "$main"
xdotool type --delay 5 "beta"  # replaces the selected starting text
run_with "$work/list.txt"
wait_until "the removal file" same_bytes "$work/list.txt\$del.txt" 'beta gone\r\nlast beta\r\n'
wait_until "the keep file" same_bytes "$work/list.txtedit.txt" 'keep one\r\nkeep two\r\n'

run_with "$work/missing.txt"
wait_until "the error box" has_window '^Пропольщик :\)$'
box=$(window_named '^Пропольщик :\)$')
xdotool windowfocus --sync "$box"
xdotool key Return
wait_until "the error box to close" no_window '^Пропольщик :\)$'
[ ! -e "$work/missing.txtedit.txt" ] || fail "a missing input created outputs"

printf 'beta\nalpha\n' >"$work/again.txt"
run_with "$work/again.txt"
wait_until "the keep file after the error" same_bytes "$work/again.txtedit.txt" 'alpha\r\n'
kill -0 "${pids[1]}" || fail "the program ended"

# A cancelled dialog touches nothing, and no run stores anything of its own:
# the home and settings folders stay empty.
before=$(ls -A "$work")
xdotool windowfocus --sync "$main"
xdotool mousemove --window "$main" 100 44 click 1
wait_until "the open dialog" has_window '^Open$'
xdotool windowfocus --sync "$(window_named '^Open$')"
xdotool key Escape
wait_until "the dialog to close" no_window '^Open$'
kill "${pids[1]}"
wait "${pids[1]}" 2>/dev/null || true
[ "$(ls -A "$work")" = "$before" ] || fail "cancel changed the folder"
left=$(find "$HOME" -mindepth 1)
[ -z "$left" ] || fail "the program stored files of its own: $left"
echo "window end-to-end: 1 passed, 0 failed"
