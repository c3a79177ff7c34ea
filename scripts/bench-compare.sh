#!/usr/bin/env bash
# Builds the CPU and board benchmarks of an older revision beside the current tree's and runs them
# in turn on one core, so that a change on a hot path is measured side by side in one run.
#
#   scripts/bench-compare.sh REV [REV...]
#
# Each REV is checked out in a worktree of its own outside this tree and built in Release there;
# the worktree is removed afterwards (QV_BENCH_KEEP=1 keeps it). QV_BENCH_CORE names the core
# (default 2), QV_BENCH_JOBS the build's parallel jobs (default 6), QV_BENCH_ROUNDS how many times
# each pair runs (default 2), QV_BENCH_TARGETS the benchmarks (default "bench_cpu bench_board").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ $# -eq 0 ]; then
  echo "usage: $0 REV [REV...]" >&2
  exit 2
fi
core=${QV_BENCH_CORE:-2}
jobs=${QV_BENCH_JOBS:-6}
rounds=${QV_BENCH_ROUNDS:-2}
read -r -a targets <<<"${QV_BENCH_TARGETS:-bench_cpu bench_board}"
place=${QV_BENCH_WORKTREES:-$(dirname "$root")}

build() { # source folder, build folder
  cmake -G Ninja -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=ON >/dev/null
  cmake --build "$2" -j"$jobs" --target "${targets[@]}" >/dev/null
}

trees=()
labels=()
cleanup() {
  if [ "${QV_BENCH_KEEP:-0}" != 1 ]; then
    for t in "${trees[@]}"; do git worktree remove --force "$t" || echo "bench-compare: $t not removed" >&2; done
  fi
}
trap cleanup EXIT

for rev in "$@"; do
  short=$(git rev-parse --short "$rev^{commit}")
  tree="$place/bench-$short"
  if [ ! -d "$tree" ]; then
    git worktree add --detach "$tree" "$short" >/dev/null
    trees+=("$tree")
  fi
  echo "building $short in $tree/build/release"
  build "$tree" "$tree/build/release"
  labels+=("$short=$tree/build/release")
done
echo "building the current tree in $root/build/release"
build "$root" "$root/build/release"
labels+=("current=$root/build/release")

for name in "${targets[@]}"; do
  dir=${name#bench_}
  for round in $(seq 1 "$rounds"); do
    for l in "${labels[@]}"; do
      echo "== $name, ${l%%=*}, round $round, core $core"
      taskset -c "$core" "${l#*=}/bench/$dir/$name" --benchmark_min_time=1 2>/dev/null | grep '^BM_'
    done
  done
done
