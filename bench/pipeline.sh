#!/usr/bin/env bash
# Times linesieve-cli in a pipeline against the same file read from tmpfs,
# and counting against a run that writes, interleaved round by round on one
# input it makes itself (CR LF lines, 1% of them holding the fragment):
#   file    linesieve-cli --keep=K --removed=R FILE
#   pipe    cat FILE | linesieve-cli --keep=K --removed=R -
#   catcat  cat FILE | cat >/dev/null   (the pipe and its two ends)
#   cat     cat FILE >/dev/null         (its writer's end alone)
#   count   linesieve-cli --count FILE
#   split   linesieve-cli FILE          (both outputs written beside it)
# Prints the medians over the rounds of each time and of the ratios
# pipe / file, (pipe - (catcat - cat)) / file (the pipe's own cost aside:
# what catcat takes beyond its writer), and split / count.
# Usage: bench/pipeline.sh [ROUNDS] [MIB]
#   BENCH_TMPFS: a folder on tmpfs (default /dev/shm/linesieve-bench)
#   BENCH_CLI: the program to time (default: a Release build in build-bench)
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
rounds=${1:-7}
mib=${2:-256}
tmpfs=${BENCH_TMPFS:-/dev/shm/linesieve-bench}
fragment='иголка-7'

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLINESIEVE_WINDOW=OFF -DLINESIEVE_TESTS=OFF \
  -DLINESIEVE_BENCH=ON >/dev/null
cmake --build build-bench -j >/dev/null
cli=${BENCH_CLI:-build-bench/linesieve-cli}
mkdir -p "$tmpfs"
file="$tmpfs/pipeline-$mib.txt"
[ -s "$file" ] || build-bench/bench/make_data short "$mib" "$fragment" crlf 1 0 none >"$file"

seconds() {
  local start=$EPOCHREALTIME
  bash -c "$1" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.4f\n", b - a}'
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

outputs="--keep=$tmpfs/k.txt --removed=$tmpfs/r.txt"
declare -A commands=(
  [file]="$cli $outputs -- '$fragment' '$file'"
  [pipe]="cat '$file' | $cli $outputs -- '$fragment' -"
  [catcat]="cat '$file' | cat >/dev/null"
  [cat]="cat '$file' >/dev/null"
  [count]="$cli --count -- '$fragment' '$file'"
  [split]="$cli -- '$fragment' '$file'"
)
names=(file pipe catcat cat count split)
for name in "${names[@]}" pipe_x aside_x count_x; do : >"$tmpfs/$name.times"; done
for _ in $(seq "$rounds"); do
  declare -A t=()
  for name in "${names[@]}"; do
    t[$name]=$(seconds "${commands[$name]}")
    echo "${t[$name]}" >>"$tmpfs/$name.times"
  done
  awk -v p="${t[pipe]}" -v f="${t[file]}" 'BEGIN {print p / f}' >>"$tmpfs/pipe_x.times"
  awk -v p="${t[pipe]}" -v cc="${t[catcat]}" -v c="${t[cat]}" -v f="${t[file]}" \
    'BEGIN {print (p - (cc - c)) / f}' >>"$tmpfs/aside_x.times"
  awk -v s="${t[split]}" -v c="${t[count]}" 'BEGIN {print s / c}' >>"$tmpfs/count_x.times"
done
cmp -s "$tmpfs/k.txt" "${file}edit.txt" && cmp -s "$tmpfs/r.txt" "$file\$del.txt" && same=yes || same=no
printf '%s MiB, %s rounds, medians (seconds):\n' "$mib" "$rounds"
for name in "${names[@]}"; do printf '  %-7s %7.3f\n' "$name" "$(median <"$tmpfs/$name.times")"; done
printf '  pipe / file            %5.2f\n' "$(median <"$tmpfs/pipe_x.times")"
printf '  pipe aside / file       %5.2f\n' "$(median <"$tmpfs/aside_x.times")"
printf '  split / count          %5.2f\n' "$(median <"$tmpfs/count_x.times")"
printf '  same outputs from the pipe and the file: %s\n' "$same"
rm -f "$tmpfs/k.txt" "$tmpfs/r.txt" "${file}edit.txt" "$file\$del.txt" "$tmpfs"/*.times
