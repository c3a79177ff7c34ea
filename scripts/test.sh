#!/usr/bin/env bash
# Installs what is missing, runs the threaded tests in a small ThreadSanitizer build, then
# builds the whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer with
# warnings as errors and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON -DQV_WERROR=ON \
      -DQV_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$jobs" --target tsan_tests
(cd build/tsan && ctest -j"$jobs" -L threaded --output-on-failure --timeout 900 --no-tests=ignore)

cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=ON -DQV_WERROR=ON \
      -DQV_BENCH=OFF >/dev/null
cmake --build build/test -j"$jobs"
(cd build/test && ctest -j"$jobs" --output-on-failure --timeout 900)
