#!/usr/bin/env bash
# Runs every fuzz target for a bounded time each, seeded from its corpus.
# Usage: fuzz/run_all.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=${1:?build directory}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
run() {  # target, seed dir
  local target=$1 seeds=$2 work
  work=$(mktemp -d)
  echo "== fuzz $target for ${seconds}s"
  "$build/fuzz/$target" "$work" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/$target-" 2>&1 | tail -n 12
  local rc=${PIPESTATUS[0]}
  rm -rf "$work"
  return "$rc"
}
bash "$here/run_rtf.sh" "$build" "$seconds" 2>&1 | tail -n 12
run xbase_fuzz "$here/xbase_seeds"
run sql_dialect_fuzz "$here/sql_seeds"
run procedure_syntax_fuzz "$here/procedure_seeds"
