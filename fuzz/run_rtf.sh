#!/usr/bin/env bash
# Fuzzes the RTF reader for a bounded time, seeded from the shared corpus.
# Usage: fuzz/run_rtf.sh BUILD_DIR [SECONDS]   (BUILD_DIR configured with QB_FUZZ=ON, clang)
set -euo pipefail
build=${1:?build directory}
seconds=${2:-60}
repo=$(cd "$(dirname "$0")/.." && pwd)
seeds="$repo/../shared/rtf-corpus"
[ -d "$seeds" ] || { echo "seed corpus not found: $seeds" >&2; exit 1; }
fuzzer=$(find "$build" -name rtf_reader_fuzz -type f -perm -u+x | head -n 1)
[ -n "$fuzzer" ] || { echo "rtf_reader_fuzz not built in $build" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# new inputs go to $work; the shared corpus is only read
"$fuzzer" "$work" "$seeds" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/rtf-fuzz-"
