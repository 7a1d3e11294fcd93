#!/usr/bin/env bash
# Times linesieve-cli against the two-pass split with grep and against cp of
# the same input, interleaved round by round, and prints medians and ratios.
# Usage: bench/run.sh [ROUNDS]   (data goes to $BENCH_DATA, default bench/data)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
data=${BENCH_DATA:-bench/data}
fragment='иголка-7'

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLINESIEVE_WINDOW=OFF -DLINESIEVE_TESTS=OFF \
  -DLINESIEVE_BENCH=ON >/dev/null
cmake --build build-bench -j >/dev/null
cli=build-bench/linesieve-cli
mkdir -p "$data"
[ -s "$data/short.txt" ] || build-bench/bench/make_data short 512 "$fragment" >"$data/short.txt"
[ -s "$data/long.txt" ] || build-bench/bench/make_data long 4 64 >"$data/long.txt"

# Wall seconds and peak resident KiB of one command.
measure() { /usr/bin/time -f '%e %M' -o "$data/time.out" "$@" >/dev/null; cat "$data/time.out"; }
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

for input in short long; do
  file="$data/$input.txt"
  frag=$fragment; [ "$input" = long ] && frag=NEEDLE
  : >"$data/cli.t"; : >"$data/grep.t"; : >"$data/cp.t"; : >"$data/cli.m"; : >"$data/grep.m"
  for _ in $(seq "$rounds"); do
    read -r t m < <(measure "$cli" "$frag" "$file"); echo "$t" >>"$data/cli.t"; echo "$m" >>"$data/cli.m"
    read -r t m < <(measure sh -c 'LC_ALL=C grep -aF -- "$1" "$2" >"$2.grep-del"; LC_ALL=C grep -avF -- "$1" "$2" >"$2.grep-keep"' sh "$frag" "$file")
    echo "$t" >>"$data/grep.t"; echo "$m" >>"$data/grep.m"
    read -r t m < <(measure cp "$file" "$file.copy"); echo "$t" >>"$data/cp.t"
  done
  if cmp -s "$file\$del.txt" "$file.grep-del" && cmp -s "${file}edit.txt" "$file.grep-keep"; then
    same="outputs equal grep's byte for byte"
  else
    same="OUTPUTS DIFFER FROM GREP'S"
  fi
  cli_t=$(median <"$data/cli.t"); grep_t=$(median <"$data/grep.t"); cp_t=$(median <"$data/cp.t")
  cli_m=$(sort -n "$data/cli.m" | tail -1); grep_m=$(sort -n "$data/grep.m" | tail -1)
  echo "$input.txt ($(du -m "$file" | cut -f1) MiB, $rounds rounds, medians):"
  echo "  linesieve-cli ${cli_t}s, peak ${cli_m} KiB"
  echo "  grep, two passes ${grep_t}s, peak ${grep_m} KiB"
  echo "  cp ${cp_t}s"
  awk -v a="$cli_t" -v g="$grep_t" -v c="$cp_t" \
    'BEGIN {printf "  linesieve-cli / grep = %.2f, linesieve-cli / cp = %.2f, grep / cp = %.2f\n", a/g, a/c, g/c}'
  echo "  $same"
  rm -f "$file.copy" "$file.grep-del" "$file.grep-keep"
done
