#!/usr/bin/env bash
# Times linesieve-cli against its floors, cp and the two-pass split with
# grep, all interleaved round by round, on inputs of every kind it makes
# itself: CR LF and LF lines, 1% and 50% of them holding the fragment,
# indented lines, the CR LF lines with a lone CR, CR CR LF or an end mark in
# each (to be set beside crlf-1%), very long lines, many fragments, on tmpfs
# and on a disk folder (with `sync` before each timed command there).
# The many-fragment cases run twice: with the program as built (Hyperscan
# where it pays) and with a build without Hyperscan (the portable set
# matcher, as on Windows); the last three are the worst cases of large
# sets: 10,000 fragments that share their first three bytes over lines of
# the byte they share, 100,000 URLs over a 50 MiB log, 1,000,000 words.
#
# The floor is what one thread spends at least to read the file in blocks,
# look at every byte once with AVX2 and write it out (bench/floor.cpp); for
# very long lines, to hold each whole line before writing it. On CR LF lines
# of one fragment without indentation or odd bytes, whose outputs are runs
# of the input, the split floor adds the copy of each run to its output,
# with the runs found beforehand (x_split: the program's time over that).
# Prints, per input, the medians over the rounds of each time and of each
# ratio (x cp, x the floor, x the split floor, x the grep pair), and the
# peak memory.
# Usage: bench/run.sh [ROUNDS] [CASE...]
#   BENCH_TMPFS: a folder on tmpfs (default /dev/shm/linesieve-bench)
#   BENCH_DISK: a folder on a disk (default bench/data)
#   BENCH_CLI: the program to time (default: a Release build in build-bench)
#   BENCH_BEFORE: another build of it, timed in the same rounds (x_before:
#     the program's time over that one's), for before-and-after figures
set -euo pipefail
export LC_ALL=C  # decimal points in the times, whatever the locale
cd "$(dirname "$0")/.."
bash tools/install-packages.sh time libbenchmark-dev libhyperscan-dev
rounds=${1:-7}
shift || true
tmpfs=${BENCH_TMPFS:-/dev/shm/linesieve-bench}
disk=${BENCH_DISK:-bench/data}
fragment='иголка-7'

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLINESIEVE_WINDOW=OFF -DLINESIEVE_TESTS=OFF \
  -DLINESIEVE_BENCH=ON >/dev/null
cmake --build build-bench -j >/dev/null
cmake -S . -B build-bench-portable -DCMAKE_BUILD_TYPE=Release -DLINESIEVE_WINDOW=OFF \
  -DLINESIEVE_TESTS=OFF -DLINESIEVE_HYPERSCAN=OFF >/dev/null
cmake --build build-bench-portable -j --target linesieve-cli >/dev/null
make_data=build-bench/bench/make_data
floor=build-bench/bench/floor
mkdir -p "$tmpfs" "$disk"

# The programs a case may time, by name.
declare -A programs=([cli]="${BENCH_CLI:-build-bench/linesieve-cli}"
  [portable]="${BENCH_PORTABLE_CLI:-build-bench-portable/linesieve-cli}")

# name, program, folder, how make_data makes it (its arguments)
cases=(
  "crlf-1%       cli $tmpfs short 256 $fragment crlf 1 0"
  "lf-1%         cli $tmpfs short 256 $fragment lf 1 0"
  "crlf-50%      cli $tmpfs short 256 $fragment crlf 50 0"
  "lf-indented   cli $tmpfs short 256 $fragment lf 1 30"
  "lone-cr       cli $tmpfs short 256 $fragment crlf 1 0 lone-cr"
  "cr-cr-lf      cli $tmpfs short 256 $fragment crlf 1 0 cr-cr-lf"
  "mark-inside   cli $tmpfs short 256 $fragment crlf 1 0 mark"
  "long-lines    cli $tmpfs long 4 64"
  "disk-crlf-1%  cli $disk short 256 $fragment crlf 1 0"
  # Many fragments: `many MIB COUNT` puts one of COUNT fragments into 1% of
  # CR LF lines. Cases of other set sizes and programs go here.
  "10-frags      cli $tmpfs many 256 10"
  "100-frags     cli $tmpfs many 256 100"
  "1000-frags    cli $tmpfs many 256 1000"
  "10-portable   portable $tmpfs many 256 10"
  "100-portable  portable $tmpfs many 256 100"
  "1000-portable portable $tmpfs many 256 1000"
  # The worst cases: `sharing MIB COUNT`, `urls MIB COUNT`, and many again.
  "sharing       cli $tmpfs sharing 1 10000"
  "sharing-port  portable $tmpfs sharing 1 10000"
  "urls          cli $tmpfs urls 50 100000"
  "urls-port     portable $tmpfs urls 50 100000"
  "words         cli $tmpfs many 1 1000000"
  "words-port    portable $tmpfs many 1 1000000"
)

# Wall seconds (from the shell's clock, finer than time's) and peak resident
# KiB of one command.
measure() {
  [ "$where" = "$disk" ] && sync
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$tmpfs/time.out" "$@" >/dev/null
  local stop=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$stop" 'BEGIN {printf "%.4f", b - a}') $(cat "$tmpfs/time.out")"
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {print a / (b > 0 ? b : 0.0001)}'; }

before=${BENCH_BEFORE:-}
printf '%-13s %7s %7s %7s %7s %6s %7s %7s %6s %9s %4s %8s\n' input cli_s floor_s cp_s grep_s 'x_cp' \
  'x_floor' 'x_split' 'x_grep' 'peak_KiB' same "${before:+x_before}"
for entry in "${cases[@]}"; do
  read -r name program where kind a b c d e odd <<<"$entry"
  list=
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qxF "$name"; then continue; fi
  cli=${programs[$program]}
  file="$where/$name.txt"
  floor_mode=look
  if [ "$kind" = long ]; then
    frag=NEEDLE
    floor_mode=lines
    [ -s "$file" ] || "$make_data" long "$a" "$b" >"$file"
  elif [ "$kind" = many ] || [ "$kind" = sharing ] || [ "$kind" = urls ]; then
    # Named by what they hold, so that the cases of both programs share them.
    list="$where/$kind-$b.list"
    file="$where/$kind-$a-$b.txt"
    case $kind in
      many)
        [ -s "$list" ] || "$make_data" fragments "$b" >"$list"
        [ -s "$file" ] || "$make_data" short "$a" "@$list" crlf 1 0 >"$file" ;;
      sharing)
        [ -s "$list" ] || "$make_data" numbered "$b" aa 5 z >"$list"
        [ -s "$file" ] || "$make_data" repeated "$a" "$(printf 'a%.0s' $(seq 99))" >"$file" ;;
      urls)
        [ -s "$list" ] || "$make_data" numbered "$b" https://host 0 .example.com/path >"$list"
        [ -s "$file" ] || "$make_data" log "$a" "$b" >"$file" ;;
    esac
  else
    frag=$b
    [ -s "$file" ] || "$make_data" short "$a" "$b" "$c" "$d" "$e" "${odd:-none}" >"$file"
  fi
  if [ -n "${list:-}" ]; then
    split=("$cli" -f "$list"); grep_args=(-F -f "$list")
  else
    split=("$cli" -- "$frag"); grep_args=(-F -- "$frag")
  fi
  runs=
  if [ "$kind" = short ] && [ "$c" = crlf ] && [ "${e:-0}" = 0 ] && [ -z "$odd" ]; then
    runs="$file.runs"
    [ -s "$runs" ] || "$make_data" runs "$file" "$frag" >"$runs"
  fi
  for series in cli floor cp grep mem x_cp x_floor x_split x_grep x_before; do
    : >"$tmpfs/$series"
  done
  for _ in $(seq "$rounds"); do
    read -r t_cli m < <(measure "${split[@]}" "$file")
    if [ -n "$before" ]; then
      read -r t_before _ < <(measure "$before" "${split[@]:1}" "$file")
      ratio "$t_cli" "$t_before" >>"$tmpfs/x_before"
    fi
    read -r t_floor _ < <(measure "$floor" "$floor_mode" "$file" "$file.floor")
    if [ -n "$runs" ]; then
      read -r t_split _ < <(measure "$floor" split "$file" "$runs" "$file.keep" "$file.remove")
      ratio "$t_cli" "$t_split" >>"$tmpfs/x_split"
    fi
    read -r t_cp _ < <(measure cp "$file" "$file.copy")
    read -r t_grep _ < <(measure sh -c 'f=$1; shift; LC_ALL=C grep -a "$@" "$f" >"$f.grep-del"; LC_ALL=C grep -av "$@" "$f" >"$f.grep-keep"' sh "$file" "${grep_args[@]}")
    echo "$t_cli" >>"$tmpfs/cli"; echo "$m" >>"$tmpfs/mem"; echo "$t_floor" >>"$tmpfs/floor"
    echo "$t_cp" >>"$tmpfs/cp"; echo "$t_grep" >>"$tmpfs/grep"
    ratio "$t_cli" "$t_cp" >>"$tmpfs/x_cp"
    ratio "$t_cli" "$t_floor" >>"$tmpfs/x_floor"
    ratio "$t_cli" "$t_grep" >>"$tmpfs/x_grep"
  done
  # grep keeps line ends and blanks as they are: its outputs equal ours only
  # on CR LF lines without indentation or bytes the rules treat apart.
  same=n/a
  if [ "$kind" = long ] || [ -n "${list:-}" ] || [ "$c" = crlf ] && [ "${e:-0}" = 0 ] && [ -z "$odd" ]; then
    same=no
    cmp -s "$file\$del.txt" "$file.grep-del" && cmp -s "${file}edit.txt" "$file.grep-keep" && same=yes
  fi
  printf '%-13s %7.3f %7.3f %7.3f %7.3f %6.2f %7.2f %7s %6.2f %9s %4s %8s\n' "$name" \
    "$(median <"$tmpfs/cli")" "$(median <"$tmpfs/floor")" "$(median <"$tmpfs/cp")" \
    "$(median <"$tmpfs/grep")" "$(median <"$tmpfs/x_cp")" "$(median <"$tmpfs/x_floor")" \
    "$([ -n "$runs" ] && printf '%.2f' "$(median <"$tmpfs/x_split")" || echo n/a)" \
    "$(median <"$tmpfs/x_grep")" "$(sort -n "$tmpfs/mem" | tail -1)" "$same" \
    "$([ -n "$before" ] && median <"$tmpfs/x_before")"
  rm -f "$file.copy" "$file.floor" "$file.keep" "$file.remove" "$file.grep-del" "$file.grep-keep" \
    "${file}edit.txt" \
    "$file\$del.txt"
done
