#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Prints the libmng patch series as patches/libmng/README.md lists it: one
# line per PATCHES/*.patch, in the order scripts/patch-libmng.sh applies
# them, with the file's name and the subject of its Description line. A
# patch without one is named on standard error, and the status is 1.
#
# usage: list-libmng-patches.sh [PATCHES]
set -euo pipefail

patches=${1:-"$(dirname "$0")/../patches/libmng"}

status=0
while IFS= read -r -d '' file; do
  name=$(basename "$file")
  subject=$(grep -m 1 '^Description: ' "$file" || true)
  if [ -z "$subject" ]; then
    echo "list-libmng-patches: $name has no Description line" >&2
    status=1
    continue
  fi
  printf -- '- `%s`: %s\n' "$name" "${subject#Description: }"
done < <(find "$patches" -maxdepth 1 -name '*.patch' -print0 | LC_ALL=C sort -z)
exit $status
