# Sourced by the end-to-end scripts: a scratch folder ($work) and the
# processes started ($pids), both cleaned up at exit, and the waits and
# checks that drive a program's windows with xdotool. Every wait has a
# timeout: wait_tenths tenths of a second (set it before sourcing).
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits until the command succeeds.
wait_until() {
  local what=$1
  shift
  for _ in $(seq "${wait_tenths:-200}"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  fail "timed out waiting for $what"
}
window_named() { xdotool search --onlyvisible --name "$1" | head -n 1; }
has_window() { [ -n "$(window_named "$1")" ]; }
no_window() { [ -z "$(window_named "$1")" ]; }
same_bytes() { [ -f "$1" ] && [ "$(od -An -c "$1")" = "$(printf "$2" | od -An -c)" ]; }

# The scenario both window programs go through, the Qt one and the Win32 one
# under wine: a fragment typed over the selected starting text, a file
# chosen and split, a missing file and its error box closed with Enter, a
# run after it, and a cancelled dialog that touches nothing. The script has
# started the program ($program_pid) and found its main window ($main); it
# says how its toolkit is reached:
#   click_start          presses the start button with the mouse
#   enter_path DIALOG P  enters P as the file's name in the open dialog and confirms it
#   error_box            prints the error box's window, or nothing
#   dialog_name          a pattern that the open dialog's caption matches
#   input_name           the name of the file split first
#   settle_seconds       how long the toolkit takes to take a focus it was given
# and may define check_error_box BOX, run on the error box before it is closed.
settle() { sleep "${settle_seconds:-0}"; }
has_error_box() { [ -n "$(error_box)" ]; }
no_error_box() { [ -z "$(error_box)" ]; }

# Presses the start button and answers the open dialog with a path.
run_with() {
  xdotool windowfocus --sync "$main"
  click_start
  wait_until "the open dialog" has_window "$dialog_name"
  enter_path "$(window_named "$dialog_name")" "$1"
  wait_until "the dialog to close" no_window "$dialog_name"
}

window_scenario() {
  printf '  keep one\r\n\r\nbeta gone\n\tkeep two\nlast beta' >"$work/$input_name"
  xdotool windowfocus --sync "$main"
  settle
  xdotool type --delay 20 "beta"  # replaces the selected starting text
  run_with "$work/$input_name"
  wait_until "the removal file" same_bytes "$work/$input_name\$del.txt" 'beta gone\r\nlast beta\r\n'
  wait_until "the keep file" same_bytes "$work/${input_name}edit.txt" 'keep one\r\nkeep two\r\n'

  run_with "$work/missing.txt"
  wait_until "the error box" has_error_box
  local box
  box=$(error_box)
  if declare -F check_error_box >/dev/null; then check_error_box "$box"; fi
  xdotool windowfocus --sync "$box"
  settle
  xdotool key Return
  wait_until "the error box to close" no_error_box
  [ ! -e "$work/missing.txtedit.txt" ] || fail "a missing input created outputs"

  printf 'beta\nalpha\n' >"$work/again.txt"
  run_with "$work/again.txt"
  wait_until "the keep file after the error" same_bytes "$work/again.txtedit.txt" 'alpha\r\n'
  kill -0 "$program_pid" || fail "the program ended"

  local before
  before=$(ls -A "$work")
  xdotool windowfocus --sync "$main"
  click_start
  wait_until "the open dialog" has_window "$dialog_name"
  xdotool windowfocus --sync "$(window_named "$dialog_name")"
  settle
  xdotool key Escape
  wait_until "the dialog to close" no_window "$dialog_name"
  [ "$(ls -A "$work")" = "$before" ] || fail "cancel changed the folder"
}
