#!/usr/bin/env bash
# Runs the fuzzer for a bounded time from the seed corpus; new inputs it finds
# go to a scratch folder, so the repository's corpus stays as it is.
# Usage: tests/fuzz/run.sh BUILD_DIR [SECONDS]
set -euo pipefail
fuzzer=$1/line_filter_fuzzer
seconds=${2:-60}
seeds=$(dirname "$0")/corpus
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=20 -print_final_stats=1 \
  "$scratch" "$seeds"
echo "fuzzing: corpus grew to $(ls "$scratch" | wc -l) new inputs"
