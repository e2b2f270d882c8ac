#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# install-tree.sh install BUILD DESTDIR PREFIX [RECORD]
# install-tree.sh uninstall BUILD [RECORD]
# `make install` and `make uninstall`. Installing puts the build's files
# under DESTDIR/PREFIX with cmake --install, and writes in RECORD (by
# default BUILD/install-record.txt) every file it put there and every
# folder it had to make. Uninstalling removes those files, then those of
# the folders that are empty; folders that were there before are left.
set -euo pipefail

action=${1:-}
build=${2:-}
case "$action" in
  install) destdir=${3:-}; prefix=${4:?PREFIX is needed}
           record=${5:-$build/install-record.txt} ;;
  uninstall) record=${3:-$build/install-record.txt} ;;
  *) echo "usage: install-tree.sh install BUILD DESTDIR PREFIX [RECORD]" >&2
     echo "       install-tree.sh uninstall BUILD [RECORD]" >&2
     exit 2 ;;
esac
[ -n "$build" ] || { echo "install-tree.sh: BUILD is needed" >&2; exit 2; }

if [ "$action" = install ]; then
  case "$prefix" in
    /*) ;;
    *) echo "install-tree.sh: PREFIX must be absolute, not '$prefix'" >&2
       exit 2 ;;
  esac
  root="$destdir$prefix"
  # What the install holds, learnt from an install into a scratch folder:
  # cmake keeps no list of the folders it makes, and its own list of files
  # is the last install's, whoever ran it.
  stage=$(mktemp -d)
  trap 'rm -rf "$stage"' EXIT
  DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" > /dev/null
  made=()
  while IFS= read -r -d '' folder; do
    folder=${folder#"$stage$prefix"}
    [ -e "$root$folder" ] || made+=("$root$folder")
  done < <(find "$stage$prefix" -mindepth 1 -type d -print0 | sort -z)
  # The prefix itself, and what leads to it, when they are new.
  missing=()
  folder=$root
  while [ -n "$folder" ] && [ ! -e "$folder" ]; do
    missing=("$folder" "${missing[@]}")
    folder=${folder%/*}
  done

  DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix"
  {
    for folder in "${missing[@]}" "${made[@]}"; do
      printf 'folder %s\n' "$folder"
    done
    ( cd "$stage$prefix" && find . \( -type f -o -type l \) -print ) \
      | sed "s|^\./|file $root/|" | sort
  } > "$record.new"
  mv "$record.new" "$record"
  exit 0
fi

if [ ! -f "$record" ]; then
  echo "install-tree.sh: $record is not there: nothing was installed from" \
    "this build, or it was uninstalled already" >&2
  exit 1
fi
while IFS= read -r line; do
  case "$line" in
    "file "*) path=${line#file }
              if [ -f "$path" ] || [ -L "$path" ]; then
                rm -f -- "$path"
                echo "-- Removed: $path"
              fi ;;
  esac
done < "$record"
# The deepest folders first; one that holds something else stays.
grep '^folder ' "$record" | sed 's/^folder //' | sort -r \
  | while IFS= read -r folder; do
      [ -d "$folder" ] && rmdir -- "$folder" 2> /dev/null || true
    done
rm -f -- "$record"
