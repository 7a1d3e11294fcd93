#!/usr/bin/env bash
# The built program in Xvfb with a session bus and the accessibility bus of
# the test's own, read back over AT-SPI by window_accessibility.py as a
# screen reader would read it. The whole run has a time limit, so a window
# that stops answering fails the test instead of hanging it.
# Usage: window_accessibility.sh PATH/TO/linesieve
set -euo pipefail
program=$1
export LC_ALL=C.UTF-8 LANG=C.UTF-8
wait_tenths=200
source "$(dirname "$0")/x11_driving.sh"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_until "the X server" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_LINUX_ACCESSIBILITY_ALWAYS_ON NO_AT_BRIDGE
dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 3>"$work/bus" 4>"$work/bus-pid"
pids+=("$(cat "$work/bus-pid")")
DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus")
export DBUS_SESSION_BUS_ADDRESS
# As a screen reader does when it starts: the session bus starts the
# accessibility bus, and programs that start from then on offer their tree.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null

env -u SESSION_MANAGER "$program" 2>"$work/program.log" &
pids+=($!)
wait_until "the main window" has_window '^Выполох ;\)$'
status=0
timeout 120 /usr/bin/python3 "$(dirname "$0")/window_accessibility.py" "$work" || status=$?
[ "$status" -ne 124 ] || echo "FAIL: the accessibility test did not finish in 120 s" >&2
# The bus's own helpers end with the bus.
pkill -P "$(cat "$work/bus-pid")" 2>/dev/null || true
exit "$status"
