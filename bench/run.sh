#!/usr/bin/env bash
# Times linesieve-cli against the two-pass split with grep and against cp of
# the same input, interleaved round by round, on inputs of every kind it
# makes itself: CR LF and LF lines, 1% and 50% of them holding the fragment,
# indented lines, the CR LF lines with a lone CR, CR CR LF or an end mark in
# each (to be set beside crlf-1%), very long lines, on tmpfs and on a disk folder (with `sync`
# before each timed command there). Prints, per input, the medians over the
# rounds of each time and of each ratio, and the peak memory.
# Usage: bench/run.sh [ROUNDS] [CASE...]
#   BENCH_TMPFS: a folder on tmpfs (default /dev/shm/linesieve-bench)
#   BENCH_DISK: a folder on a disk (default bench/data)
#   BENCH_CLI: the program to time (default: a Release build in build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-packages.sh time libbenchmark-dev libhyperscan-dev
rounds=${1:-5}
shift || true
tmpfs=${BENCH_TMPFS:-/dev/shm/linesieve-bench}
disk=${BENCH_DISK:-bench/data}
fragment='иголка-7'

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLINESIEVE_WINDOW=OFF -DLINESIEVE_TESTS=OFF \
  -DLINESIEVE_BENCH=ON >/dev/null
cmake --build build-bench -j >/dev/null
cli=${BENCH_CLI:-build-bench/linesieve-cli}
make_data=build-bench/bench/make_data
mkdir -p "$tmpfs" "$disk"

# name, folder, how make_data makes it, fragment
cases=(
  "crlf-1%       $tmpfs short 256 $fragment crlf 1 0"
  "lf-1%         $tmpfs short 256 $fragment lf 1 0"
  "crlf-50%      $tmpfs short 256 $fragment crlf 50 0"
  "lf-indented   $tmpfs short 256 $fragment lf 1 30"
  "lone-cr       $tmpfs short 256 $fragment crlf 1 0 lone-cr"
  "cr-cr-lf      $tmpfs short 256 $fragment crlf 1 0 cr-cr-lf"
  "mark-inside   $tmpfs short 256 $fragment crlf 1 0 mark"
  "long-lines    $tmpfs long 4 64"
  "disk-crlf-1%  $disk short 256 $fragment crlf 1 0"
  "10-frags      $tmpfs many 256 10"
  "100-frags     $tmpfs many 256 100"
  "1000-frags    $tmpfs many 256 1000"
)

# Wall seconds and peak resident KiB of one command.
measure() {
  [ "$where" = "$disk" ] && sync
  /usr/bin/time -f '%e %M' -o "$tmpfs/time.out" "$@" >/dev/null
  cat "$tmpfs/time.out"
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

printf '%-13s %8s %8s %8s %8s %9s %10s %6s\n' input cli_s grep_s cp_s 'cli/cp' 'cli/grep' 'peak_KiB' same
for entry in "${cases[@]}"; do
  read -r name where kind a b c d e odd <<<"$entry"
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qxF "$name"; then continue; fi
  file="$where/$name.txt"
  if [ "$kind" = long ]; then
    frag=NEEDLE
    [ -s "$file" ] || "$make_data" long "$a" "$b" >"$file"
  elif [ "$kind" = many ]; then
    list="$where/$name.list"
    [ -s "$list" ] || "$make_data" fragments "$b" >"$list"
    [ -s "$file" ] || "$make_data" short "$a" "@$list" crlf 1 0 >"$file"
  else
    frag=$b
    [ -s "$file" ] || "$make_data" short "$a" "$b" "$c" "$d" "$e" "${odd:-none}" >"$file"
  fi
  : >"$tmpfs/cli.t"; : >"$tmpfs/grep.t"; : >"$tmpfs/cp.t"; : >"$tmpfs/cli.m"
  : >"$tmpfs/cli-cp.r"; : >"$tmpfs/cli-grep.r"
  for _ in $(seq "$rounds"); do
    if [ "$kind" = many ]; then
      split=("$cli" -f "$list"); grep_args=(-F -f "$list")
    else
      split=("$cli" -- "$frag"); grep_args=(-F -- "$frag")
    fi
    read -r t_cli m < <(measure "${split[@]}" "$file")
    read -r t_grep _ < <(measure sh -c 'f=$1; shift; LC_ALL=C grep -a "$@" "$f" >"$f.grep-del"; LC_ALL=C grep -av "$@" "$f" >"$f.grep-keep"' sh "$file" "${grep_args[@]}")
    read -r t_cp _ < <(measure cp "$file" "$file.copy")
    echo "$t_cli" >>"$tmpfs/cli.t"; echo "$m" >>"$tmpfs/cli.m"
    echo "$t_grep" >>"$tmpfs/grep.t"; echo "$t_cp" >>"$tmpfs/cp.t"
    awk -v a="$t_cli" -v c="$t_cp" 'BEGIN {print a / (c > 0 ? c : 0.005)}' >>"$tmpfs/cli-cp.r"
    awk -v a="$t_cli" -v g="$t_grep" 'BEGIN {print a / (g > 0 ? g : 0.005)}' >>"$tmpfs/cli-grep.r"
  done
  # grep keeps line ends and blanks as they are: its outputs equal ours only
  # on CR LF lines without indentation.
  same=n/a
  if [ "$kind" = long ] || [ "$kind" = many ] || [ "$c" = crlf ] && [ "${e:-0}" = 0 ] && [ -z "$odd" ]; then
    same=no
    cmp -s "$file\$del.txt" "$file.grep-del" && cmp -s "${file}edit.txt" "$file.grep-keep" && same=yes
  fi
  printf '%-13s %8s %8s %8s %8.2f %9.2f %10s %6s\n' "$name" "$(median <"$tmpfs/cli.t")" \
    "$(median <"$tmpfs/grep.t")" "$(median <"$tmpfs/cp.t")" "$(median <"$tmpfs/cli-cp.r")" \
    "$(median <"$tmpfs/cli-grep.r")" "$(sort -n "$tmpfs/cli.m" | tail -1)" "$same"
  rm -f "$file.copy" "$file.grep-del" "$file.grep-keep" "${file}edit.txt" "$file\$del.txt"
done
