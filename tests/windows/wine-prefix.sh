#!/usr/bin/env bash
# The tests' wine prefix. start: makes it (when new) and the Russian UTF-8
# locale that gives wine the ANSI code page 1251, and starts one persistent
# wineserver for it with its streams detached, so that no test waits on a
# server that holds its output open. stop: ends that server.
# Usage: wine-prefix.sh start|stop   (WINEPREFIX and LOCPATH set)
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "${1:-}" in
  start)
    mkdir -p "$WINEPREFIX" "$LOCPATH"
    if [ ! -d "$LOCPATH/ru_RU.UTF-8" ] && command -v localedef >/dev/null; then
      localedef -i ru_RU -f UTF-8 "$LOCPATH/ru_RU.UTF-8" || echo "no Russian locale: the code page 1251 test is skipped"
    fi
    wineserver -p </dev/null >/dev/null 2>&1
    timeout 300 wineboot -i </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: wine-prefix.sh start|stop" >&2
    exit 2
    ;;
esac
