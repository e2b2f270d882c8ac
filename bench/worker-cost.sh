#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# What the confined decode workers cost kaviron, as whole processes:
#
#   bench/worker-cost.sh [RUNS]      (RUNS >= 5, default 21)
#
# 1. A batch (-o DIR) of the 91 files of mngsuite and jngsuite, with a job
#    per core and with one job, through the workers and with --no-confine;
#    with one job also to .bits (no encoding) and --identify alone.
# 2. A single conversion of the first of them, the same two ways, 10 x
#    RUNS times.
# 3. build/kaviron_worker_bench: a file's still through a worker kept and
#    fed file after file, one started for it, and one forked for it by a
#    zygote (kaviron's way).
#
# The two ways run in turn, round after round, so that a shared machine's
# drift falls on both; each figure is a median, and the cost is the median
# of the round-by-round differences and ratios. Writes BUILD/worker-cost/
# results.txt; BUILD is build/ unless given.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
corpus=${CORPUS:-$root/../shared/corpus}
runs=${1:-21}
out=$build/worker-cost
[ "$runs" -ge 5 ] 2>/dev/null || { echo "worker-cost: RUNS is 5 or more" >&2; exit 2; }
[ -d "$corpus/mngsuite" ] || { echo "worker-cost: no corpus at $corpus" >&2; exit 1; }

source "$root/bench/compare-lib.sh"
[ -x /usr/bin/time ] || install_missing time

cmake --build "$build" -j "$(nproc)" --target kaviron Kaviron \
  kaviron_worker worker_bench >/dev/null
translate=$build/kaviron

rm -rf "$out"
mkdir -p "$out/home" "$out/work"
# The add-on's own settings, not the user's.
export HOME=$out/home XDG_CONFIG_HOME=$out/home
work=$out/work
say() { echo "$*" | tee -a "$out/results.txt"; }

suite=()
while read -r file; do suite+=("$file"); done < <(
  find "$corpus/mngsuite" "$corpus/jngsuite" -type f | LC_ALL=C sort)

# compare NAME ROUNDS ARGUMENTS...: kaviron with ARGUMENTS, through the
# workers and with --no-confine, in turn, ROUNDS times each.
compare() {
  local name=$1 rounds=$2; shift 2
  : > "$work/confined.times"
  : > "$work/in-process.times"
  for ((r = 0; r < rounds; r++)); do
    rm -rf "$work/batch"
    run_once "$work/in-process.times" "$translate" --no-confine -q "$@"
    rm -rf "$work/batch"
    run_once "$work/confined.times" "$translate" -q "$@"
  done
  local a b d x
  a=$(wall "$work/in-process.times") b=$(wall "$work/confined.times")
  d=$(paste -d' ' "$work/confined.times" "$work/in-process.times" \
    | awk '{ print ($1 - $3) * 1000 }' | median)
  x=$(paste -d' ' "$work/confined.times" "$work/in-process.times" \
    | awk '{ print $1 / $3 }' | median)
  say "$(awk -v n="$name" -v a="$a" -v b="$b" -v d="$d" -v x="$x" 'BEGIN {
    printf "%-26s in-process %8.1f ms  workers %8.1f ms  added %+6.1f ms  %+5.1f %%\n",
      n, a * 1000, b * 1000, d, (x - 1) * 100 }')"
}

say "$(date -u '+%F %H:%M UTC'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
compare "batch of ${#suite[@]}, -j $(nproc)" "$runs" -o "$work/batch" "${suite[@]}"
compare "batch of ${#suite[@]}, -j 1" "$runs" -j 1 -o "$work/batch" "${suite[@]}"
compare "batch to .bits, -j 1" "$runs" -j 1 --format bits -o "$work/batch" \
  "${suite[@]}"
compare "--identify, -j 1" "$runs" -j 1 --identify "${suite[@]}"
compare "one conversion" $((runs * 10)) "${suite[0]}" "$work/one.png"
say "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

"$build/kaviron_worker_bench" --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true 2>&1 | tee -a "$out/results.txt"
