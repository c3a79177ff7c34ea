#!/usr/bin/env bash
# Installs what is missing, runs the threaded tests in a small ThreadSanitizer build, then
# builds the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer with
# warnings as errors and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)

# Both builds use Ninja, which schedules the objects of every target as soon as their inputs exist.
# A build folder made earlier by another generator is made again.
configure() {
  local dir=$1
  shift
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -G Ninja -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON -DQV_BENCH=OFF "$@" >/dev/null
}

configure build/tsan -DQV_TSAN=ON
cmake --build build/tsan -j"$jobs" --target tsan_tests
(cd build/tsan && ctest -j"$jobs" -L threaded --output-on-failure --timeout 900 --no-tests=ignore)

configure build/test -DQV_SANITIZE=ON
cmake --build build/test -j"$jobs"
(cd build/test && ctest -j"$jobs" --output-on-failure --timeout 900)
