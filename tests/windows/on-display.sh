#!/usr/bin/env bash
# Runs a test program under wine on the X server that wine-prefix.sh started,
# and passes on its output and status. The output goes through a file: a
# program of the prefix that the test starts (the service manager, say)
# inherits its streams and outlives it, and a pipe held open by it would
# keep CTest waiting.
# Usage: on-display.sh COMMAND [ARG...]   (WINEPREFIX set)
set -uo pipefail
display_file="$WINEPREFIX.display"
if [ ! -s "$display_file" ]; then
  echo "on-display.sh: no X server for the tests (wine-prefix.sh start)" >&2
  exit 1
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
DISPLAY=":$(cat "$display_file")" "$@" >"$log" 2>&1 </dev/null
status=$?
cat "$log"
exit "$status"
