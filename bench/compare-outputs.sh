#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# The host's animated GIF and WebP against Debian's ImageMagick 6 on the
# corpus's MNG animations that ImageMagick reads:
#
#   bench/compare-outputs.sh [CORPUS]      (default ../shared/corpus)
#
# For each MNG of more than one frame, `convert x.mng out.gif` and
# `out.webp` (60 s at most each), and, where convert succeeded,
# `kaviron x.mng out.gif` and `out.webp`: one run each, wall time and
# bytes, then the totals over the files both wrote. The frame counts are
# shown too: ImageMagick stops at the first delta image, so its file may
# hold fewer frames. Never part of make test.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
corpus=${1:-$root/../shared/corpus}
[ -x /usr/bin/convert ] || { echo "compare: needs Debian's imagemagick" >&2; exit 2; }
[ -d "$corpus" ] || { echo "compare: no corpus at $corpus" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# "SECONDS BYTES" of one run writing $out, or "-" when it failed.
run()
{
	local out=$1
	shift
	rm -f "$out"
	if timeout -s KILL 60 /usr/bin/time -f '%e' -o "$work/time" "$@" \
			>/dev/null 2>&1 && [ -s "$out" ]; then
		echo "$(cat "$work/time") $(stat -c %s "$out")"
	else
		echo "-"
	fi
}

# The frames a GIF or WebP holds, by ImageMagick's identify.
frames()
{
	/usr/bin/identify "$1" 2>/dev/null | wc -l
}

printf '%-36s %-6s %22s %22s %22s %22s\n' file frames "IM gif s/bytes" \
	"host gif s/bytes" "IM webp s/bytes" "host webp s/bytes"
declare -A total
while IFS= read -r input; do
	played=$("$build/kaviron" --identify -v "$input" 2>/dev/null \
		| grep -o '  frames [0-9]*' | awk '{ print $2 }')
	[ "${played:-0}" -gt 1 ] || continue
	row=$(printf '%-36s %-6s' "${input#"$corpus"/}" "$played")
	for format in gif webp; do
		theirs=$(run "$work/im.$format" /usr/bin/convert "$input" \
			"$work/im.$format")
		ours=$(run "$work/host.$format" "$build/kaviron" "$input" \
			"$work/host.$format")
		if [ "$theirs" = - ]; then
			row+=$(printf ' %22s %22s' - "$ours")
			continue
		fi
		row+=$(printf ' %22s %22s' \
			"$theirs ($(frames "$work/im.$format"))" \
			"$ours ($(frames "$work/host.$format"))")
		if [ "$ours" != - ]; then
			read -r s b <<<"$theirs"
			total[im_${format}_s]=$(echo "${total[im_${format}_s]:-0} + $s" | bc)
			total[im_${format}_b]=$(( ${total[im_${format}_b]:-0} + b ))
			read -r s b <<<"$ours"
			total[host_${format}_s]=$(echo "${total[host_${format}_s]:-0} + $s" | bc)
			total[host_${format}_b]=$(( ${total[host_${format}_b]:-0} + b ))
			total[${format}_files]=$(( ${total[${format}_files]:-0} + 1 ))
		fi
	done
	echo "$row"
done < <(find "$corpus" -name '*.mng' | sort)
for format in gif webp; do
	echo "$format, the ${total[${format}_files]:-0} files both wrote:" \
		"ImageMagick ${total[im_${format}_s]:-0} s, ${total[im_${format}_b]:-0}" \
		"bytes; the host ${total[host_${format}_s]:-0} s," \
		"${total[host_${format}_b]:-0} bytes"
done
