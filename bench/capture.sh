#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Time, peak memory and bytes written of the host on emulator captures
# (kaviron_make_capture: 160 x 144 at 60 frames a second, a delta image a
# frame) of 1,000, 10,000 and 100,000 frames, or the counts given: each
# through --identify -v, --frames and the animated PNG, WebP and GIF, with
# /usr/bin/time. The memory should not grow with the frames. Never part of
# make test.
#
# usage: bench/capture.sh [FRAMES...]
#   BUILD=DIR   the build whose host is measured (build)
set -uo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(1000 10000 100000)

# One run: "SECONDS MB", "*" after it when the host's exit status was not 0.
measure()
{
	local status
	/usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/errors"
	status=$?
	awk -v mark="$([ "$status" -ne 0 ] && echo "*")" \
		'END { printf "%.2f %d%s", $1, $2 / 1024, mark }' "$work/time"
}

megabytes()
{
	du -sb "$@" 2>/dev/null | awk '{ sum += $1 } END { printf "%.1f", sum / 1e6 }'
}

printf '%-8s %8s  %-14s %-20s %-20s %-20s %-20s\n' frames "input MB" \
	"identify -v" "frames (MB out)" "apng (MB out)" "webp (MB out)" \
	"gif (MB out)"
for count in "${counts[@]}"; do
	input="$work/capture.mng"
	"$build/kaviron_make_capture" "$input" "$count" >/dev/null || exit 1
	row=$(printf '%-8s %8s  %-14s' "$count" "$(megabytes "$input")" \
		"$(measure "$build/kaviron" --identify -v "$input")")
	cell=$(measure "$build/kaviron" --frames "$work/frames" "$input")
	row+=$(printf ' %-20s' "$cell ($(megabytes "$work/frames"))")
	rm -rf "$work/frames"
	for format in apng webp gif; do
		cell=$(measure "$build/kaviron" "$input" "$work/out.$format")
		row+=$(printf ' %-20s' "$cell ($(megabytes "$work/out.$format"))")
		rm -f "$work/out.$format"
	done
	echo "$row"
done
