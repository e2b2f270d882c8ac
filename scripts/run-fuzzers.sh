#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Runs the libFuzzer targets that `make fuzz` built in build/libfuzzer, all
# at once, each for the given time, starting from the project's seeds and
# (for the image targets) the shared corpus. What a fuzzer learns stays in
# build/libfuzzer/corpus/TARGET, what it finds (crashes, leaks, timeouts)
# goes to build/libfuzzer/findings/TARGET, its log to
# build/libfuzzer/logs/TARGET.log.
# Exit status 1 when anything was found. FUZZ_BUILD names another tree,
# FUZZ_JOBS the number of processes per target (1). Each process may hold
# up to libFuzzer's 2048 MB: keep targets x FUZZ_JOBS x 2 GB well under the
# machine's memory (the 7 targets with FUZZ_JOBS=1 take at most 14 GB).
#
# usage: scripts/run-fuzzers.sh [SECONDS [TARGET...]]
#   TARGET: a name in fuzz/targets.txt; all of them by default
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build/libfuzzer}
seconds=${1:-60}
[ $# -gt 0 ] && shift
# name -> the kind of seeds it starts from, from the shared list.
declare -A seed_kind
all=()
while read -r name _ _ kind; do
	case "$name" in ''|'#'*) continue ;; esac
	seed_kind[$name]=$kind
	all+=("$name")
done < fuzz/targets.txt
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
for target in "${targets[@]}"; do
	if [ -z "${seed_kind[$target]:-}" ]; then
		echo "run-fuzzers: no target named $target in fuzz/targets.txt" >&2
		exit 2
	fi
done
corpus=../shared/corpus

"$build/fuzz-seeds" "$build/seeds"
mkdir -p "$build/logs"

for target in "${targets[@]}"; do
	mkdir -p "$build/corpus/$target" "$build/findings/$target"
	if [ "${seed_kind[$target]}" = settings ]; then
		seeds=("$build/seeds/settings")
		# The loader's complaints go to standard error; libFuzzer keeps its
		# own output and the sanitizers' reports.
		quiet=3
	else
		seeds=("$build/seeds/images" "$build/seeds/regressions")
		[ -d "$corpus" ] && seeds+=("$corpus")
		# The add-on's decoder messages go to standard output.
		quiet=1
	fi
	# An input that takes 5 seconds, or makes the process hold (or ask at
	# once for) more than 2048 MB, libFuzzer's default, counts as a finding.
	# Forked runs go on after a finding.
	"$build/fuzz_$target" -max_total_time="$seconds" -max_len=65536 \
		-timeout=5 -rss_limit_mb=2048 -fork="${FUZZ_JOBS:-1}" -ignore_crashes=1 \
		-ignore_timeouts=1 -ignore_ooms=1 -close_fd_mask=$quiet \
		-print_final_stats=1 \
		-artifact_prefix="$build/findings/$target/" \
		"$build/corpus/$target" "${seeds[@]}" \
		>"$build/logs/$target.log" 2>&1 &
done
wait || true

found=0
for target in "${targets[@]}"; do
	count=$(find "$build/findings/$target" -type f | wc -l)
	runs=$(grep -o '^#[0-9]*' "$build/logs/$target.log" | tail -n 1)
	echo "$target: ${runs:-#0} runs, $count finding(s)"
	[ "$count" -eq 0 ] || found=1
done
exit $found
