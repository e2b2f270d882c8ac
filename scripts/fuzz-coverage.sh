#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# The line coverage of libmng over a fuzzing campaign's corpora. Builds the
# image targets' replay binaries (the sanitizer build the fuzzers run, with
# its libmng) with clang's source-based coverage (-fprofile-instr-generate
# -fcoverage-mapping) in a tree of their own, build/coverage; replays each
# target's corpus through its replay binary; merges the profiles with
# llvm-profdata; and prints, for each target and for all of them together,
# the lines covered of libmng's display, object, chunk reading, pixel and
# JPEG code, as llvm-cov report counts them. A campaign's corpus is what
# its fuzzer kept and the seeds it started from: a fuzzer's own corpus
# directory holds only the inputs it found itself.
#
# Needs clang and llvm-14 (scripts/install-deps.sh fuzz, which `make
# fuzz-coverage` runs). The first run builds the tree, fetching libmng's
# source for it, a few minutes; later runs only replay. An input that ends
# its replay (a crash the fuzzer kept) is replayed alone and left out.
#
# usage: scripts/fuzz-coverage.sh MODE|DIRECTORY [TARGET...]
#   MODE       chunks or bytes: each TARGET's corpus of that campaign,
#              build/libfuzzer/MODE/corpus/TARGET (scripts/run-fuzzers.sh),
#              with the seeds, build/libfuzzer/seeds and ../shared/corpus
#   DIRECTORY  inputs to replay through each TARGET, e.g. the seeds alone,
#              build/libfuzzer/seeds
#   TARGET     an image target of fuzz/targets.txt; all of them by default
# e.g. scripts/fuzz-coverage.sh chunks translate play
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ]; then
	echo "usage: scripts/fuzz-coverage.sh MODE|DIRECTORY [TARGET...]" >&2
	exit 2
fi
what=$1
shift
fuzz_build=${FUZZ_BUILD:-build/libfuzzer}
build=${COVERAGE_BUILD:-build/coverage}
files=(display object_prc chunk_io pixels jpeg)

case "$what" in
	chunks|bytes) mode=$what ;;
	*)
		mode=
		if [ ! -d "$what" ]; then
			echo "fuzz-coverage: $what is neither a mode nor a directory" >&2
			exit 2
		fi
		;;
esac

image_targets=()
while read -r name _ _ kind; do
	case "$name" in ''|'#'*) continue ;; esac
	[ "$kind" = images ] && image_targets+=("$name")
done < fuzz/targets.txt
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${image_targets[@]}")
for target in "${targets[@]}"; do
	if [[ " ${image_targets[*]} " != *" $target "* ]]; then
		echo "fuzz-coverage: $target is no image target of fuzz/targets.txt" >&2
		exit 2
	fi
	if [ -n "$mode" ] && [ ! -d "$fuzz_build/$mode/corpus/$target" ]; then
		echo "fuzz-coverage: no corpus of $target in $fuzz_build/$mode;" \
			"run FUZZ_MUTATOR=$mode scripts/run-fuzzers.sh first" >&2
		exit 2
	fi
done

tool() {
	command -v "$1-14" || command -v "$1" || {
		echo "fuzz-coverage: no $1 (scripts/install-deps.sh fuzz)" >&2
		exit 1
	}
}
profdata=$(tool llvm-profdata)
cov=$(tool llvm-cov)

flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S . -B "$build" -Wno-dev -DKAVIRON_TSAN=OFF \
	-DBUILD_TESTING=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
	-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate \
	-DCMAKE_SHARED_LINKER_FLAGS=-fprofile-instr-generate >/dev/null
replays=()
for target in "${targets[@]}"; do
	replays+=("replay_$target")
done
if ! cmake --build "$build" -j "$(nproc)" --target "${replays[@]}" \
		>"$build/build.log" 2>&1; then
	tail -n 30 "$build/build.log" >&2
	exit 1
fi

profiles=$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
sources=()
for file in "${files[@]}"; do
	sources+=("$build/libmng-src/libmng_$file.c")
done

# Each file's lines covered of its lines, and the files' total.
report() {
	local title=$1 profile=$2
	shift 2
	local objects=("$1")
	shift
	for binary in "$@"; do
		objects+=(-object "$binary")
	done
	echo "$title"
	"$cov" report "${objects[@]}" -instr-profile="$profile" "${sources[@]}" |
		awk '$1 ~ /libmng_.*\.c$|^TOTAL$/ {
			n = split($1, path, "/")
			total = $8; missed = $9
			printf "  %-20s %6d / %-6d %6.2f%%\n", path[n], total - missed,
				total, total ? 100 * (total - missed) / total : 0
		}'
}

binaries=()
for target in "${targets[@]}"; do
	if [ -n "$mode" ]; then
		inputs=("$fuzz_build/$mode/corpus/$target" "$fuzz_build/seeds")
		[ -d ../shared/corpus ] && inputs+=(../shared/corpus)
	else
		inputs=("$what")
	fi
	binary=$build/replay_$target
	binaries+=("$binary")
	count=$(find "${inputs[@]}" -type f | wc -l)
	if ! LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" \
			"$binary" "${inputs[@]}" >/dev/null 2>&1; then
		find "${inputs[@]}" -type f | sort | while read -r input; do
			LLVM_PROFILE_FILE="$profiles/$target-%p.profraw" \
				"$binary" "$input" >/dev/null 2>&1 ||
				echo "fuzz-coverage: $input ends its replay; left out" >&2
		done
	fi
	"$profdata" merge -sparse "$profiles/$target"-*.profraw \
		-o "$profiles/$target.profdata"
	report "$target ($count inputs: ${inputs[*]})" \
		"$profiles/$target.profdata" "$binary"
done
if [ ${#targets[@]} -gt 1 ]; then
	"$profdata" merge -sparse "$profiles"/*.profdata -o "$profiles/all.profdata"
	report "all of ${targets[*]}" "$profiles/all.profdata" "${binaries[@]}"
fi
