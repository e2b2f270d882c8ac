#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Makes DEST a copy of libmng's pristine source (Debian's, with Debian's
# patches) with the project's series applied on top: every PATCHES/*.patch,
# in name order. Nothing is done while DEST's stamp holds the hash of the
# series as it is now; any change to the series makes a fresh copy. A patch
# that does not apply stops the build with its name, and leaves no stamp.
#
# usage: patch-libmng.sh PRISTINE PATCHES DEST
set -euo pipefail

pristine=$1
patches=$2
dest=$3
stamp="$dest/.kaviron-patches"

series=()
while IFS= read -r -d '' file; do
  series+=("$file")
done < <(find "$patches" -maxdepth 1 -name '*.patch' -print0 | LC_ALL=C sort -z)

# The hash covers each patch's name and bytes, and this script itself.
hash=$( { sha256sum "$0" | cut -d' ' -f1
  for file in "${series[@]}"; do
    basename "$file"
    sha256sum "$file" | cut -d' ' -f1
  done; } | sha256sum | cut -d' ' -f1)

if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$hash" ]; then
  exit 0
fi

rm -rf "$dest"
cp -a "$pristine" "$dest"
for file in "${series[@]}"; do
  if ! patch -d "$dest" -p1 --forward --batch --silent --no-backup-if-mismatch \
      <"$file" >"$dest/.patch.log" 2>&1; then
    cat "$dest/.patch.log" >&2
    echo "patch-libmng: $(basename "$file") does not apply" >&2
    exit 1
  fi
done
rm -f "$dest/.patch.log"
echo "$hash" >"$stamp"
echo "patch-libmng: ${#series[@]} patch(es) applied into $dest"
