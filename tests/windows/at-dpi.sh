#!/usr/bin/env bash
# Runs a command with wine's screen resolution set to DPI dots per inch (its
# LogPixels, which each program reads as it starts) and sets it back to 96
# afterwards. Usage: at-dpi.sh DPI COMMAND [ARG...]   (WINEPREFIX set)
set -uo pipefail
dpi=$1
shift
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1
}
trap 'set_dpi 96' EXIT
set_dpi "$dpi" || { echo "at-dpi.sh: cannot set LogPixels" >&2; exit 1; }
LINESIEVE_TEST_DPI=$dpi "$@"
