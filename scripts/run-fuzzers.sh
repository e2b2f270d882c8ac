#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Runs the libFuzzer targets that `make fuzz` built in build/libfuzzer, all
# at once, each for the given time, in one of two modes, FUZZ_MUTATOR:
#   chunks  (the default) the image targets mutate whole chunks: fuzz_TARGET
#           with the custom mutator of fuzz/ChunkMutator.cpp, which inserts,
#           drops, moves and splices chunks, sets their fields to the values
#           at the decoder's edges, makes image data fit its header and
#           writes right CRCs, with libFuzzer's byte mutation underneath
#   bytes   the plain byte-mutating campaign, for comparison:
#           fuzz_TARGET_bytes, the same target without the mutator
# Both start from the same seeds (for the image targets the project's
# images/, the structured/ seeds that hold every chunk of MNG 1.0 and JNG,
# regressions/ and the shared corpus; settings/ for the settings target)
# and give the image targets the same dictionary of chunk names and
# signatures (fuzz/mng.dict), so the mutator is all that differs. The
# settings target mutates bytes in both modes.
#
# Each mode keeps its own: what a fuzzer learns stays in
# build/libfuzzer/MODE/corpus/TARGET, what it finds (crashes, leaks,
# timeouts) goes to build/libfuzzer/MODE/findings/TARGET, its log to
# build/libfuzzer/MODE/logs/TARGET.log. scripts/fuzz-coverage.sh MODE
# measures what a mode's corpora cover of libmng. The summary gives each
# target's runs, their average rate over the time given, the coverage
# libFuzzer counted last and the findings.
#
# Exit status 1 when anything was found. FUZZ_BUILD names another tree,
# FUZZ_JOBS the number of processes per target (1). Each process may hold
# up to libFuzzer's 2048 MB: keep targets x FUZZ_JOBS x 2 GB well under the
# machine's memory (the 7 targets with FUZZ_JOBS=1 take at most 14 GB).
#
# usage: [FUZZ_MUTATOR=chunks|bytes] scripts/run-fuzzers.sh [SECONDS [TARGET...]]
#   TARGET: a name in fuzz/targets.txt; all of them by default
set -euo pipefail
cd "$(dirname "$0")/.."

build=${FUZZ_BUILD:-build/libfuzzer}
mode=${FUZZ_MUTATOR:-chunks}
case "$mode" in
	chunks|bytes) ;;
	*) echo "run-fuzzers: FUZZ_MUTATOR is chunks or bytes, not $mode" >&2; exit 2 ;;
esac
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
out=$build/$mode

"$build/fuzz-seeds" "$build/seeds"
mkdir -p "$out/logs"

for target in "${targets[@]}"; do
	mkdir -p "$out/corpus/$target" "$out/findings/$target"
	binary=$build/fuzz_$target
	options=()
	if [ "${seed_kind[$target]}" = settings ]; then
		seeds=("$build/seeds/settings")
		# The loader's complaints go to standard error; libFuzzer keeps its
		# own output and the sanitizers' reports.
		quiet=3
	else
		[ "$mode" = bytes ] && binary=${binary}_bytes
		seeds=("$build/seeds/images" "$build/seeds/structured"
			"$build/seeds/regressions")
		[ -d "$corpus" ] && seeds+=("$corpus")
		options+=(-dict=fuzz/mng.dict)
		# The add-on's decoder messages go to standard output.
		quiet=1
	fi
	# An input that takes 5 seconds, or makes the process hold (or ask at
	# once for) more than 2048 MB, libFuzzer's default, counts as a finding.
	# Forked runs go on after a finding.
	"$binary" -max_total_time="$seconds" -max_len=65536 \
		-timeout=5 -rss_limit_mb=2048 -fork="${FUZZ_JOBS:-1}" -ignore_crashes=1 \
		-ignore_timeouts=1 -ignore_ooms=1 -close_fd_mask=$quiet \
		-print_final_stats=1 "${options[@]}" \
		-artifact_prefix="$out/findings/$target/" \
		"$out/corpus/$target" "${seeds[@]}" \
		>"$out/logs/$target.log" 2>&1 &
done
wait || true

found=0
for target in "${targets[@]}"; do
	log=$out/logs/$target.log
	count=$(find "$out/findings/$target" -type f | wc -l)
	runs=$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')
	coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$')
	echo "$target ($mode): ${runs:-0} runs, $(( ${runs:-0} / seconds ))" \
		"exec/s, cov ${coverage:-0}, $count finding(s)"
	[ "$count" -eq 0 ] || found=1
done
exit $found
