#!/usr/bin/env bash
# The Windows program under wine on an X server with no window manager,
# driven with xdotool like a user through the scenario of x11_driving.sh (a
# run, a missing file and its error box, a run after it, a cancel), with a
# Cyrillic path entered in the system's open-file dialog through the
# clipboard, since typed Cyrillic would be lost; then the window closed with
# Alt+F4, which ends the program.
# wine draws the frames itself (its X11 driver's Decorated is off in the
# tests' prefix); the controls are no X windows of their own, so clicks go to
# offsets from the client area. Every wait has a timeout.
# Usage: window_e2e.sh PATH/TO/linesieve.exe   (DISPLAY, WINEPREFIX set)
set -euo pipefail
program=$1
export LC_ALL=ru_RU.UTF-8 LANG=ru_RU.UTF-8
# Waits take up to 30 s: wine opens its dialogs slowly.
wait_tenths=300
source "$(dirname "$0")/../x11_driving.sh"
# A child that has ended stays as a zombie until it is waited for.
not_running() { [ ! -e "/proc/$1" ] || [ "$(sed 's/^.*) //' "/proc/$1/stat" | cut -c1)" = Z ]; }
# The error box is captioned with the Title, as the application window is,
# which holds the taskbar's button and shows as 1 x 1 pixel.
error_box() {
  local window WINDOW X Y WIDTH HEIGHT SCREEN
  for window in $(xdotool search --onlyvisible --name '^Пропольщик :\)$'); do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    [ "$WIDTH" -gt 1 ] && { echo "$window"; return; }
  done
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
dialog_name='^(Открыть|Open)$'

wine "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
wait_until "the main window" has_window '^Выполох ;\)$'
main=$(window_named '^Выполох ;\)$')
[ "$(xdotool getwindowname "$main")" = "Выполох ;)" ] || fail "main window caption"
# The client area of 218 x 67 sits inside wine's frame: equal borders at the
# sides and the bottom, the caption above.
eval "$(xdotool getwindowgeometry --shell "$main")"
border=$(((WIDTH - 218) / 2))
client_top=$((HEIGHT - 67 - border))
[ "$border" -ge 0 ] && [ "$client_top" -gt 0 ] || fail "main window of ${WIDTH}x${HEIGHT}"

click_start() { xdotool mousemove --window "$main" $((border + 108)) $((client_top + 44)) click 1; }
# The path goes through the clipboard.
enter_path() {
  windows_path "$2" | xclip -selection clipboard -i
  xdotool windowfocus --sync "$1"
  sleep 0.5
  xdotool key --clearmodifiers End shift+Home Delete ctrl+v
  sleep 0.3
  xdotool key --clearmodifiers Return
}
input_name=список.txt
settle_seconds=0.5
window_scenario

# Closing the window ends the program, and well.
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool key alt+F4
wait_until "the program to end" not_running "$program_pid"
wait "$program_pid" || fail "the program ended with status $?"
echo "window end-to-end under wine: 1 passed, 0 failed"
