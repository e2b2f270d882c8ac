#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# The thumbnailer against gdk-pixbuf's, as whole processes pinned to one
# core:
#
#   bench/thumbnail-figures.sh [CORPUS]      (default ../shared/corpus)
#
# For every MNG and JNG file of CORPUS that the host turns into a picture,
# at the sizes 256 and 1024: kaviron-thumbnailer -s SIZE on the file, and
# gdk-pixbuf-thumbnailer -s SIZE on the same picture as the host's PNG
# (gdk-pixbuf reads neither MNG nor JNG). Each figure is one run's wall
# time and peak memory (maximum resident size); the results give their
# median and their worst over the files, and the file of the worst.
# BUILD is build/ unless given; CPU, the core the runs are pinned to, is
# the last one unless given. Writes BUILD/thumbnail-figures/results.txt,
# and every run's figures in per-file.tsv beside it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
corpus=${1:-$root/../shared/corpus}
cpu=${CPU:-$(($(nproc) - 1))}

source "$root/bench/compare-lib.sh"
[ -x /usr/bin/time ] || install_missing time
command -v gdk-pixbuf-thumbnailer > /dev/null \
  || install_missing libgdk-pixbuf2.0-bin
for program in kaviron kaviron-thumbnailer; do
  [ -x "$build/$program" ] || { echo "thumbnail-figures: no $build/$program (make build)" >&2; exit 1; }
done
[ -d "$corpus" ] || { echo "thumbnail-figures: no corpus at $corpus" >&2; exit 1; }

out=$build/thumbnail-figures
work=$out/work
rm -rf "$out"
mkdir -p "$work/home" "$work/pictures"
# The add-on reads its settings from the home; a scratch one keeps the
# user's out of it.
export HOME=$work/home XDG_CONFIG_HOME=$work/home
results=$out/results.txt
table=$out/per-file.tsv
printf 'file\tsize\tkaviron s\tkaviron KiB\tgdk-pixbuf s\tgdk-pixbuf KiB\n' > "$table"

count=0
while IFS= read -r -d '' file; do
  name=${file#"$corpus"/}
  picture=$work/pictures/$count.png
  "$build/kaviron" -q "$file" "$picture" 2>/dev/null || continue
  count=$((count + 1))
  for size in 256 1024; do
    : > "$work/kaviron" ; : > "$work/pixbuf"
    run_once "$work/kaviron" taskset -c "$cpu" "$build/kaviron-thumbnailer" \
      -s "$size" "$file" "$work/thumbnail.png" || true
    run_once "$work/pixbuf" taskset -c "$cpu" gdk-pixbuf-thumbnailer \
      -s "$size" "$picture" "$work/thumbnail.png" || true
    printf '%s\t%s\t%s\t%s\n' "$name" "$size" \
      "$(tr ' ' '\t' < "$work/kaviron")" "$(tr ' ' '\t' < "$work/pixbuf")" >> "$table"
  done
done < <(find "$corpus" -type f \( -iname '*.mng' -o -iname '*.jng' \) -print0 | sort -z)

# The figures of one program at one size: column c of the table (its
# seconds; c + 1 its KiB) in the rows of size.
figures() {
  awk -F'\t' -v size="$1" -v c="$2" 'NR > 1 && $2 == size {
    printf "%.1f %.1f %s\n", $c * 1000, $(c + 1) / 1024, $1 }' "$table"
}
{
  echo "thumbnails of $count corpus files, one run each, pinned to core $cpu"
  printf '%-6s %-22s %10s %10s %10s %10s   %s\n' size program "median ms" \
    "worst ms" "median MiB" "worst MiB" "the slowest file"
  for size in 256 1024; do
    for column in 3 5; do
      program=kaviron-thumbnailer
      [ "$column" = 3 ] || program=gdk-pixbuf-thumbnailer
      figures "$size" "$column" > "$work/figures"
      slowest=$(sort -n -k1,1 "$work/figures" | tail -1)
      printf '%-6s %-22s %10s %10s %10s %10s   %s\n' "$size" "$program" \
        "$(cut -d' ' -f1 "$work/figures" | median)" "${slowest%% *}" \
        "$(cut -d' ' -f2 "$work/figures" | median)" \
        "$(cut -d' ' -f2 "$work/figures" | sort -n | tail -1)" \
        "$(echo "$slowest" | cut -d' ' -f3-)"
    done
  done
} | tee "$results"
