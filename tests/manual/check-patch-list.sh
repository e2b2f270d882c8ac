#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# check-patch-list.sh LISTER PATCHES: PATCHES/README.md lists the series
# exactly as LISTER (scripts/list-libmng-patches.sh) prints it from the
# patches' own headers: every patch, in order, with its subject.
set -uo pipefail
lister=$1
patches=$2
readme="$patches/README.md"

expected=$(bash "$lister" "$patches") || exit 1
listed=$(grep -E '^- `[^`]+\.patch`: ' "$readme")
if [ "$listed" != "$expected" ]; then
  echo "$readme does not list the series as its headers give it"
  echo "(< the README, > the headers; $lister prints the list):"
  diff <(echo "$listed") <(echo "$expected")
  exit 1
fi
