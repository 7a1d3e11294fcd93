#!/usr/bin/env bash
# The Windows program under wine on an X server with no window manager,
# driven with xdotool like a user: type a fragment, click the start button,
# enter a path in the system's open-file dialog (through the clipboard, since
# typed Cyrillic would be lost), and check both outputs byte for byte; then a
# missing file and its error box, closed with Enter, a run afterwards, and
# the window closed with Alt+F4, which ends the program.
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
has_error_box() { [ -n "$(error_box)" ]; }
no_error_box() { [ -z "$(error_box)" ]; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
dialog_name='^(Открыть|Open)$'

wine "$program" >"$work/program.log" 2>&1 &
pids+=($!)
wait_until "the main window" has_window '^Выполох ;\)$'
main=$(window_named '^Выполох ;\)$')
[ "$(xdotool getwindowname "$main")" = "Выполох ;)" ] || fail "main window caption"
# The client area of 218 x 67 sits inside wine's frame: equal borders at the
# sides and the bottom, the caption above.
eval "$(xdotool getwindowgeometry --shell "$main")"
border=$(((WIDTH - 218) / 2))
client_top=$((HEIGHT - 67 - border))
[ "$border" -ge 0 ] && [ "$client_top" -gt 0 ] || fail "main window of ${WIDTH}x${HEIGHT}"

# Clicks the start button and answers the dialog with a path from the clipboard.
run_with() {
  xdotool windowfocus --sync "$main"
  xdotool mousemove --window "$main" $((border + 108)) $((client_top + 44)) click 1
  wait_until "the open dialog" has_window "$dialog_name"
  local dialog
  dialog=$(window_named "$dialog_name")
  windows_path "$1" | xclip -selection clipboard -i
  xdotool windowfocus --sync "$dialog"
  sleep 0.5
  xdotool key --clearmodifiers End shift+Home Delete ctrl+v
  sleep 0.3
  xdotool key --clearmodifiers Return
  wait_until "the dialog to close" no_window "$dialog_name"
}

printf '  keep one\r\n\r\nbeta gone\n\tkeep two\nlast beta' >"$work/список.txt"
xdotool windowfocus --sync "$main"
sleep 0.5
xdotool type --delay 20 "beta"  # replaces the selected starting text
run_with "$work/список.txt"
wait_until "the removal file" same_bytes "$work/список.txt\$del.txt" 'beta gone\r\nlast beta\r\n'
wait_until "the keep file" same_bytes "$work/список.txtedit.txt" 'keep one\r\nkeep two\r\n'

run_with "$work/missing.txt"
wait_until "the error box" has_error_box
box=$(error_box)
xdotool windowfocus --sync "$box"
sleep 0.3
xdotool key Return
wait_until "the error box to close" no_error_box
[ ! -e "$work/missing.txtedit.txt" ] || fail "a missing input created outputs"

printf 'beta\nalpha\n' >"$work/again.txt"
run_with "$work/again.txt"
wait_until "the keep file after the error" same_bytes "$work/again.txtedit.txt" 'alpha\r\n'
kill -0 "${pids[0]}" || fail "the program ended"

# Closing the window ends the program, and well.
xdotool windowfocus --sync "$main"
sleep 0.3
xdotool key alt+F4
wait_until "the program to end" not_running "${pids[0]}"
wait "${pids[0]}" || fail "the program ended with status $?"
echo "window end-to-end under wine: 1 passed, 0 failed"
