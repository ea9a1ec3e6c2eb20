#!/usr/bin/env bash
# Sets the machine up, builds Quillbex and runs the demo on an embedded database.
# Usage: scripts/demo.sh [DIR]   (default: ./demo)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_TESTS=OFF >/dev/null
cmake --build build/release
exec build/release/bin/quillbex demo "${1:-demo}"
