#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# check-pages.sh TRANSLATE PAGE...: each manual page renders with man
# without a single warning, and kaviron's page documents every long
# option its --help names. Exit 77 (skipped) when man is not installed.
set -uo pipefail
translate=$1
shift
command -v man > /dev/null || { echo "man is not installed"; exit 77; }

status=0
for page in "$@"; do
	errors=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" \
		2>&1 > /dev/null)
	if [ -n "$errors" ]; then
		echo "$page: warnings:"
		echo "$errors"
		status=1
	fi
	text=$(MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2> /dev/null)
	if [ -z "$text" ]; then
		echo "$page: renders as nothing"
		status=1
	fi
	if [ "$(basename "$page")" = kaviron.1 ]; then
		for option in $("$translate" --help | grep -o -- '--[a-z][a-z-]*' \
				| sort -u); do
			grep -q -- "${option//-/\\\\-}" "$page" || {
				echo "$page: $option is not documented"
				status=1
			}
		done
	fi
done
exit $status
