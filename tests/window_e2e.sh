#!/usr/bin/env bash
# The built program in a real X server (Xvfb), driven with xdotool like a
# user through the scenario of x11_driving.sh (a run, a missing file and its
# error box, here with the program's icon, a run after it, a cancel), with
# the fragment and path typed; then that the window shows itself while a run
# holds it, and a close from the window manager's frame. Qt's own options on
# the command line are ignored. Every wait has a timeout.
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
# No session bus: none is started into home on the program's behalf.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
# Qt's own options on the command line are not obeyed: the window shows on
# this display, not offscreen.
env -u SESSION_MANAGER "$program" -platform offscreen -stylesheet "$work/no-style.qss" 2>"$work/program.log" &
program_pid=$!
pids+=("$program_pid")
wait_until "the main window" has_window '^Выполох ;\)$'
main=$(window_named '^Выполох ;\)$')
[ "$(xdotool getwindowname "$main")" = "Выполох ;)" ] || fail "main window caption"

click_start() { xdotool mousemove --window "$main" 100 44 click 1; }
enter_path() {
  xdotool windowfocus --sync "$1"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$2"
  xdotool key Return
}
error_box() { window_named '^Пропольщик :\)$'; }
dialog_name='^Open$'
input_name=list.txt
# The error box carries the program's icon, as the main window does.
icon_of() { xprop -id "$1" _NET_WM_ICON | sed -n 's/^_NET_WM_ICON(CARDINAL) = //p'; }
check_error_box() {
  local main_icon
  main_icon=$(icon_of "$main")
  [ -n "$main_icon" ] && [ "$(icon_of "$1")" = "$main_icon" ] || fail "the error box has not the program's icon"
}
window_scenario

# While a run holds the window (here one waiting for its input, a FIFO with
# no writer yet), the window shows itself, not what the closed dialog left
# on it: captured then, it is the window captured once the run has ended.
mkfifo "$work/slow.txt"
run_with "$work/slow.txt"
waiting_in_open() { read -r call _ <"/proc/$program_pid/syscall" && [ "$call" = 257 ]; }  # openat
wait_until "the run to wait for its input" waiting_in_open
xwd -silent -id "$main" >"$work/during-run.xwd"
printf 'slow\n' >"$work/slow.txt"
wait_until "the keep file of the slow run" same_bytes "$work/slow.txtedit.txt" 'slow\r\n'
sleep 0.5  # the window's own repaint once the loop runs again
xwd -silent -id "$main" >"$work/after-run.xwd"
/usr/bin/python3 - "$work/during-run.xwd" "$work/after-run.xwd" <<'COMPARE' || fail "the window showed what the dialog left on it"
import sys
# Both captures have the same header: compare their pixels, 4 bytes each.
during, after = (open(name, "rb").read() for name in sys.argv[1:])
header = int.from_bytes(during[:4], "big")
pixels = range(header, min(len(during), len(after)) - 3, 4)
differing = sum(during[i:i + 4] != after[i:i + 4] for i in pixels)
print(f"{differing} of {len(pixels)} pixels differ between the run and after it", file=sys.stderr)
sys.exit(0 if differing <= len(pixels) // 20 else 1)
COMPARE


# The user closes the window from the window manager's frame: a window
# manager takes over the display (its own files outside home), and wmctrl
# asks it to close the window, as its close button does. The program ends
# with status 0.
mkdir "$work/wm"
HOME=$work/wm XDG_CONFIG_HOME=$work/wm XDG_CACHE_HOME=$work/wm XDG_DATA_HOME=$work/wm \
  openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
managed() { wmctrl -l | grep -q "^0x0*$(printf %x "$main") "; }
wait_until "the window manager to manage the window" managed
wmctrl -i -c "$main"
status=0
for _ in $(seq "$wait_tenths"); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program_pid" 2>/dev/null && fail "the program did not end when its window was closed"
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status when its window was closed"
# No run stores anything of its own: the home and settings folders stay empty.
left=$(find "$HOME" -mindepth 1)
[ -z "$left" ] || fail "the program stored files of its own: $left"
echo "window end-to-end: 1 passed, 0 failed"
