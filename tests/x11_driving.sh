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
