#!/usr/bin/env bash
# Builds the benchmarks in Release and runs each one; every benchmark prints its own figures.
# Each benchmark that a bench/ folder declares must have been built: one that is missing is named
# and the script ends with status 1 after running the others.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target bench
ran=()
missing=()
for list in bench/*/CMakeLists.txt; do
  dir=$(basename "$(dirname "$list")")
  for name in $(sed -n 's/^[[:space:]]*qv_bench(\([A-Za-z0-9_]*\).*/\1/p' "$list"); do
    b="build/release/bench/$dir/$name"
    if [ ! -x "$b" ]; then
      missing+=("$name")
      continue
    fi
    echo "== $name"
    "$b"
    ran+=("$name")
  done
done
echo "ran ${#ran[@]} benchmarks: ${ran[*]}"
if [ ${#missing[@]} -ne 0 ]; then
  echo "bench.sh: not built: ${missing[*]}" >&2
  exit 1
fi
