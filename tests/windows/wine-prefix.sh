#!/usr/bin/env bash
# The tests' wine prefix. start: makes it (when new) and the Russian UTF-8
# locale that gives wine the ANSI code page 1251, starts an X server for the
# window tests (its display number in $WINEPREFIX.display) and one persistent
# wineserver, both with their streams detached, so that no test waits on a
# server that holds its output open. With no window manager on that display,
# wine draws the windows' frames itself. stop: ends both servers.
# Usage: wine-prefix.sh start|stop   (WINEPREFIX and LOCPATH set)
set -euo pipefail
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "${1:-}" in
  start)
    mkdir -p "$WINEPREFIX" "$LOCPATH"
    if [ ! -d "$LOCPATH/ru_RU.UTF-8" ] && command -v localedef >/dev/null; then
      localedef -i ru_RU -f UTF-8 "$LOCPATH/ru_RU.UTF-8" || echo "no Russian locale: the code page 1251 test is skipped"
    fi
    rm -f "$WINEPREFIX.display"
    setsid Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$WINEPREFIX.display" \
      </dev/null >/dev/null 2>&1 &
    echo $! >"$WINEPREFIX.xvfb-pid"
    for _ in $(seq 100); do [ -s "$WINEPREFIX.display" ] && break; sleep 0.1; done
    [ -s "$WINEPREFIX.display" ] || { echo "the X server did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$WINEPREFIX.display")"
    # The server opens every file for the prefix's programs. Run by root it
    # would ignore file permissions, so that a read-only file could be
    # written: without the privileges for that, it meets them as any user.
    unprivileged=()
    if [ "$(id -u)" = 0 ]; then
      privileges=-dac_override,-dac_read_search,-fowner
      unprivileged=(setpriv --inh-caps="$privileges" --bounding-set="$privileges" --)
    fi
    "${unprivileged[@]}" wineserver -p </dev/null >/dev/null 2>&1
    timeout 300 wineboot -i </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f </dev/null >/dev/null 2>&1
    # wine's own Marlett (the frame's buttons) and Tahoma (its dialogs' font),
    # which it does not find in its font folder by itself: without them the
    # buttons show as the letters "0 1 r".
    for font in marlett.ttf tahoma.ttf tahomabd.ttf; do
      [ -e "$WINEPREFIX/drive_c/windows/Fonts/$font" ] || cp "/usr/share/wine/fonts/$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    if [ -s "$WINEPREFIX.xvfb-pid" ]; then kill "$(cat "$WINEPREFIX.xvfb-pid")" 2>/dev/null || true; fi
    rm -f "$WINEPREFIX.display" "$WINEPREFIX.xvfb-pid"
    ;;
  *)
    echo "usage: wine-prefix.sh start|stop" >&2
    exit 2
    ;;
esac
