#!/usr/bin/env bash
# Sets the machine up, builds and runs the whole test suite: once plain, once under
# AddressSanitizer and UndefinedBehaviorSanitizer, once built by gcc at -O3 (with the benchmarks,
# which are not run), once built by clang (which checks the lock contracts, -Wthread-safety),
# then the fuzz targets for a bounded time. Every build treats warnings as errors.
# Usage: scripts/test.sh [--quick]   (--quick: the plain run only)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

passed=0
failed=0
run_suite() {  # build dir, extra cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DQB_TESTS=ON -DQB_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  local rc=0
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" | tee "$dir/ctest.log" || rc=$?
  local total bad
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$dir/ctest.log" | tail -n 1)
  bad=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$dir/ctest.log" | tail -n 1)
  passed=$((passed + ${total:-0} - ${bad:-0}))
  failed=$((failed + ${bad:-0}))
  return "$rc"
}
summary() { echo "tests: $passed passed, $failed failed"; }
trap summary EXIT

echo "== tests"
run_suite build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo
[[ "${1:-}" == "--quick" ]] && exit 0

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON

# gcc warns at -O3 about what it does not see at -O2, and the benchmarks are built that way.
echo "== tests built by gcc at -O3"
run_suite build/gcc-release -DCMAKE_BUILD_TYPE=Release -DQB_BENCH=ON

echo "== tests built by clang, which also checks the lock contracts"
CC=clang CXX=clang++ run_suite build/clang -DCMAKE_BUILD_TYPE=Debug

if [[ -f fuzz/CMakeLists.txt ]]; then
  echo "== fuzz targets"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQB_TESTS=OFF -DQB_FUZZ=ON -DQB_WERROR=ON >/dev/null
  cmake --build build/fuzz -j "$jobs"
  bash fuzz/run_all.sh build/fuzz "${FUZZ_SECONDS:-60}"
fi
