#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Time and peak memory of the host on hostile inputs: every image row of the
# fuzz regression table (written by fuzz-seeds) and any files named on the
# command line, each identified (translate --identify) and converted
# (translate FILE out.png) by the build's host, with /usr/bin/time, the PNG
# option on. A run is cut off after LIMIT seconds (60) and shown as
# "killed"; a run that ends by a signal shows it. Never part of make test.
#
# usage: bench/robustness.sh [FILE...]
#   BUILD=DIR   the build whose host is measured (build); the inputs are
#               always written by build/fuzz-seeds
#   LIMIT=N     seconds a run may take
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

build/fuzz-seeds "$work/seeds" >/dev/null || exit 1
inputs=("$work"/seeds/regressions/*.mng "$@")

# One run: "SECONDS s MB MB", with "refused" when the host said no (exit
# status 1), or "killed", or "signal N".
measure()
{
	local report status
	report=$(/usr/bin/time -f '%e %M' -o "$work/time" \
		timeout -s KILL "$limit" "$@" >/dev/null 2>&1; echo $?)
	status=${report##*$'\n'}
	if [ "$status" -eq 137 ]; then
		echo "killed"
	elif [ "$status" -gt 128 ]; then
		echo "signal $((status - 128))"
	else
		awk -v refused="$([ "$status" -eq 1 ] && echo " refused")" \
			'END { printf "%.2f s %d MB%s", $1, $2 / 1024, refused }' \
			"$work/time"
	fi
}

printf '%-36s %8s  %-22s %-22s\n' input bytes identify conversion
for input in "${inputs[@]}"; do
	printf '%-36s %8s  %-22s %-22s\n' "$(basename "$input")" \
		"$(stat -c %s "$input")" \
		"$(measure "$build/translate" --identify "$input")" \
		"$(measure "$build/translate" "$input" "$work/out.png")"
	rm -f "$work/out.png"
done
