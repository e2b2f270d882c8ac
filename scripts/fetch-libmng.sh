#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Fetches Debian's libmng source package (with Debian's patches applied)
# into DEST, through a private apt configuration made of the deb-src twins
# of this machine's own package sources. The machine's apt configuration is
# never touched: lists, cache and sources all live under WORK.
#
# usage: fetch-libmng.sh WORK DEST
set -euo pipefail

work=$1
dest=$2

if [ -f "$dest/libmng.h" ]; then
  exit 0
fi

rm -rf "$work"
mkdir -p "$work/etc/sources.list.d" "$work/etc/preferences.d" "$work/lists/partial" \
         "$work/cache/archives/partial" "$work/src"
: > "$work/etc/sources.list"

# One-line sources: every enabled "deb" line becomes a "deb-src" line.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  sed -n 's/^[[:space:]]*deb[[:space:]]\+/deb-src /p' "$f" >> "$work/etc/sources.list"
done

# deb822 sources: the same stanzas, with Types: deb-src.
n=0
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  n=$((n + 1))
  sed 's/^\([Tt]ypes:\).*/\1 deb-src/' "$f" > "$work/etc/sources.list.d/$n-$(basename "$f")"
done

apt=(apt-get -q
  -o Dir::Etc::sourcelist="$work/etc/sources.list"
  -o Dir::Etc::sourceparts="$work/etc/sources.list.d"
  -o Dir::Etc::preferencesparts="$work/etc/preferences.d"
  -o Dir::State::Lists="$work/lists"
  -o Dir::Cache="$work/cache"
  -o Debug::NoLocking=1)
if [ "$(id -u)" -eq 0 ]; then
  # The download folder is ours, not _apt's: fetch as root without the warning.
  apt+=(-o APT::Sandbox::User=root)
fi

# A third-party source without a deb-src twin makes update complain; what
# matters is whether the source package can then be found.
"${apt[@]}" update >"$work/update.log" 2>&1 || true

if ! (cd "$work/src" && "${apt[@]}" source libmng >"$work/source.log" 2>&1); then
  cat "$work/update.log" "$work/source.log" >&2
  cat >&2 <<MSG

fetch-libmng: could not get Debian's libmng source package.
The build needs it to make a gamma-only libmng. On a machine where it cannot
be had, configure with -DKAVIRON_USE_SYSTEM_LIBMNG=ON to link the system's
libmng instead (its colour management makes colours differ).
MSG
  exit 1
fi

src=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'libmng-*' | head -n 1)
if [ -z "$src" ] || [ ! -f "$src/libmng.h" ]; then
  echo "fetch-libmng: the source package unpacked without libmng.h" >&2
  exit 1
fi
rm -rf "$dest"
mv "$src" "$dest"
echo "fetch-libmng: $(basename "$(ls "$work"/src/*.dsc)") unpacked into $dest"
