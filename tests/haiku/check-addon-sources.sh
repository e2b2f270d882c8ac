#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Compiles each of the add-on's sources (the decoder core's among them)
# against Haiku's public headers in place of the stand-in kits, as the
# add-on would be built on Haiku, and checks that the nine names the kit
# looks up come out exported from objects built with the add-on's hidden
# visibility. Each source's folder is on the include path, as the build puts
# it. Exit status 77 (a skip) when the headers are not there.
#
# usage: check-addon-sources.sh CXX HAIKU_HEADERS LIBMNG_INCLUDE SOURCE...
set -uo pipefail

cxx=$1
haiku=$2
libmng=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

if [ ! -d "$haiku/os" ]; then
	echo "no Haiku headers at $haiku: skipped"
	exit 77
fi

# Haiku's headers find each other by leaf name, as its compiler's default
# include path lets them.
includes=(-isystem "$haiku")
while IFS= read -r directory; do
	includes+=(-isystem "$directory")
done < <(find "$haiku/os" -type d | sort)

folders=$(for source in "$@"; do dirname "$source"; done | sort -u)
while IFS= read -r folder; do
	includes+=(-I"$folder")
done <<< "$folders"

flags=(-std=c++17 -D__HAIKU__ -include "$here/Prelude.h" "${includes[@]}"
	-I"$libmng" -Wall -Wextra -Werror -fno-exceptions)

failed=0
for source in "$@"; do
	if "$cxx" "${flags[@]}" -fsyntax-only "$source"; then
		echo "compiles against Haiku's headers: $(basename "$source")"
	else
		echo "FAILS against Haiku's headers: $source"
		failed=1
	fi
done

# Haiku declares the protocol's names without any export marking: built
# hidden, as the add-on is, only the definitions' own marking can export
# them.
objects=$(mktemp -d)
trap 'rm -rf "$objects"' EXIT
for source in "$@"; do
	object="$objects/$(basename "$source").o"
	"$cxx" "${flags[@]}" -c -fPIC -fvisibility=hidden \
		-fvisibility-inlines-hidden -o "$object" "$source" || failed=1
done
symbols=$(readelf --syms --wide "$objects"/*.o)
for name in translatorName translatorInfo translatorVersion inputFormats \
		outputFormats Identify Translate MakeConfig GetConfigMessage; do
	# Num: Value Size Type Bind Vis Ndx Name
	if echo "$symbols" | awk -v name="$name" \
			'$8 == name && $5 == "GLOBAL" && $6 == "DEFAULT" && $7 != "UND" \
				{ found = 1 } END { exit !found }'; then
		echo "exported: $name"
	else
		echo "NOT EXPORTED when built against Haiku's headers: $name"
		failed=1
	fi
done
exit $failed
