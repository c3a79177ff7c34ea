#!/usr/bin/env bash
# Builds the CPU and board benchmarks of an older revision beside the current tree's and runs them
# in turn on one core, so that a change on a hot path is measured side by side in one run.
#
#   scripts/bench-compare.sh REV [REV...]
#
# Each REV is checked out in a worktree of its own outside this tree and built in Release there;
# a worktree this script made is removed afterwards (QV_BENCH_KEEP=1 keeps it). QV_BENCH_CORE
# names the core (default 2), QV_BENCH_JOBS the build's parallel jobs (default 6), QV_BENCH_ROUNDS
# how many times each benchmark runs for each tree (default 5), QV_BENCH_MIN_TIME each run's
# --benchmark_min_time in seconds (default 0.5), QV_BENCH_TARGETS the benchmarks (default
# "bench_cpu bench_board").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
if [ $# -eq 0 ]; then
  echo "usage: $0 REV [REV...]" >&2
  exit 2
fi
core=${QV_BENCH_CORE:-2}
jobs=${QV_BENCH_JOBS:-6}
rounds=${QV_BENCH_ROUNDS:-5}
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

# Other work on the machine slows single runs by a fifth at times, and the same program runs up to
# half again as fast in one process as in the next (where the system places its stack and memory
# is new in each). The benchmarks ask for the highest priority, so that the core is theirs while
# they run (the niceness the system gave is read back: it may refuse); each is copied to one path
# before it runs, so that no tree's longer path moves its stack; each tree runs in turn, round after
# round, and the summary gives each figure's median and best over the rounds.
prio=()
if [ "$(nice -n -20 nice 2>/dev/null)" = "-20" ]; then
  prio=(nice -n -20)
else
  echo "bench-compare: the system refused a raised priority; the benchmarks share the core" >&2
fi
log=$(mktemp)
run_dir=$(mktemp -d)
for name in "${targets[@]}"; do
  dir=${name#bench_}
  for round in $(seq 1 "$rounds"); do
    for l in "${labels[@]}"; do
      echo "== $name, ${l%%=*}, round $round, core $core"
      cp "${l#*=}/bench/$dir/$name" "$run_dir/$name"
      out=$("${prio[@]}" taskset -c "$core" "$run_dir/$name" --benchmark_min_time="${QV_BENCH_MIN_TIME:-0.5}" 2>/dev/null |
        grep '^BM_')
      echo "$out"
      sed "s|^|${l%%=*} |" <<<"$out" >>"$log"
    done
  done
done
echo "== summary: median and best of $rounds rounds on core $core"
# Each line: label, benchmark, then its counters name=value with a unit suffix (k, M, G).
awk '{
  for (i = 3; i <= NF; i++) if (split($i, kv, "=") == 2 && kv[1] != "cycles_per_instr") {
    v = kv[2]; sub(/\/s$/, "", v); m = 1
    if (v ~ /k$/) m = 1e3; else if (v ~ /M$/) m = 1e6; else if (v ~ /G$/) m = 1e9
    sub(/[kMG]$/, "", v)
    print $2 "\t" kv[1] "\t" $1 "\t" v * m
  }
}' "$log" | sort -k1,1 -k2,2 -k3,3 -k4,4g |
  awk -F'\t' '
    function flush() { if (n) printf "%-28s %-16s %-10s median %10.4g  best %10.4g\n", b, c, l, (n % 2 ? x[(n + 1) / 2] : (x[n / 2] + x[n / 2 + 1]) / 2), x[n] }
    { if ($1 != b || $2 != c || $3 != l) { flush(); n = 0 } b = $1; c = $2; l = $3; x[++n] = $4 }
    END { flush() }'
rm -rf "$log" "$run_dir"
