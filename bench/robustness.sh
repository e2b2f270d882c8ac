#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Time and peak memory of the host on hostile inputs and on valid ones at
# the memory ceiling: every image row of the regression table (written by
# fuzz-seeds), the large pictures of kaviron_make_large, and any files
# named on the command line. Each goes through every command that decodes
# (--identify, --identify -v, a bitmap stream, a PNG, --frames, an
# animated PNG) of the build's host, with /usr/bin/time, the PNG option
# on; the frames and the animated PNG also show how much was written. A run
# is cut off after LIMIT seconds (60) and shown as "killed"; a run that ends
# by a signal shows it; one the host refused or cut short (exit status 1)
# is marked "*". Never part of make test.
#
# usage: bench/robustness.sh [FILE...]
#   BUILD=DIR   the build whose host is measured (build)
#   LIMIT=N     seconds a run may take
#   LARGE=0     leave out the large pictures (they take a minute to make)
set -uo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build}
limit=${LIMIT:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The PNG option on, in a settings folder of the run's own.
mkdir -p "$work/config"
printf '#Kaviron settings version 1.08\nhandlePNG = 1\n' \
	>"$work/config/Kaviron_settings"
export XDG_CONFIG_HOME="$work/config"

"$build/fuzz-seeds" "$work/seeds" >/dev/null || exit 1
inputs=("$work"/seeds/regressions/*.mng)
if [ "${LARGE:-1}" != 0 ]; then
	mkdir -p "$work/large"
	"$build/kaviron_make_large" "$work/large" >/dev/null || exit 1
	inputs+=("$work"/large/*)
fi
inputs+=("$@")

# One run: "SECONDS MB", "*" after it when the host said no or cut the
# playback short (exit status 1), or "killed", or "signal N".
measure()
{
	local status
	timeout -s KILL "$limit" /usr/bin/time -f '%e %M' -o "$work/time" \
		"$@" >/dev/null 2>&1
	status=$?
	if [ "$status" -eq 137 ]; then
		echo "killed"
	elif [ "$status" -gt 128 ]; then
		echo "signal $((status - 128))"
	else
		awk -v mark="$([ "$status" -eq 1 ] && echo "*")" \
			'END { printf "%.2f %d%s", $1, $2 / 1024, mark }' "$work/time"
	fi
}

# What a command wrote, in MB.
written()
{
	du -sm "$@" 2>/dev/null | awk '{ total += $1 } END { printf "%d", total }'
}

echo "each column: seconds and peak MB (* refused or cut short); written MB"
printf '%-34s %9s %-10s %-10s %-10s %-10s %-15s %-15s\n' input bytes \
	identify '-v' bits png frames apng
for input in "${inputs[@]}"; do
	t=$work/out
	rm -rf "$t" && mkdir -p "$t"
	identify=$(measure "$build/kaviron" --identify "$input")
	verbose=$(measure "$build/kaviron" --identify -v "$input")
	bits=$(measure "$build/kaviron" --format bits "$input" "$t/out.bits")
	rm -f "$t/out.bits"
	png=$(measure "$build/kaviron" "$input" "$t/out.png")
	rm -f "$t/out.png"
	frames="$(measure "$build/kaviron" --frames "$t/frames" "$input") $(written "$t/frames")"
	rm -rf "$t/frames"
	apng="$(measure "$build/kaviron" --animate "$input" "$t/out.apng") $(written "$t/out.apng")"
	printf '%-34s %9s %-10s %-10s %-10s %-10s %-15s %-15s\n' \
		"$(basename "$input")" "$(stat -c %s "$input")" "$identify" \
		"$verbose" "$bits" "$png" "$frames" "$apng"
done
