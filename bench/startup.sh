#!/usr/bin/env bash
# Start-up time of the window: from starting the process to its window being
# mapped in Xvfb, over several runs. Usage: bench/startup.sh [RUNS] [PROGRAM]
set -euo pipefail
runs=${1:-10}
program=${2:-build/linesieve}
work=$(mktemp -d)
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
for _ in $(seq "$runs"); do
  start=$(date +%s%N)
  "$program" 2>/dev/null &
  pid=$!
  until xdotool search --onlyvisible --name '^Выполох ;\)$' >/dev/null 2>&1; do sleep 0.005; done
  echo $((($(date +%s%N) - start) / 1000000))
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done | sort -n | awk '{v[NR]=$1} END {printf "start-up to mapped window: median %d ms, min %d ms, max %d ms (%d runs)\n", v[int((NR+1)/2)], v[1], v[NR], NR}'
