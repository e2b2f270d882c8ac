#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Every frame of a 100-frame animation, the host against Debian's
# ImageMagick 6, as whole processes:
#
#   bench/compare-animation.sh [RUNS]      (RUNS >= 5, default 7)
#
# kaviron_make_animation writes the animation (100 whole RGB frames of
# 40 ms, at 320 x 240 and at 1024 x 768), in a form both programs read:
# ImageMagick's frames are checked to be the host's, pixel for pixel. Then,
# taken in turn, RUNS rounds of
#   kaviron --frames DIR x.mng             (default and fast compression)
#   kaviron x.mng x.apng                   (default and fast compression)
#   convert x.mng DIR/frame-%03d.png
# each into an emptied folder; the medians of wall time and peak memory
# (maximum resident size), and the frames per second of the median.
#
# ImageMagick is installed when missing, for this script only. Writes
# BUILD/compare-animation/results.txt; BUILD is build/ unless given.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
runs=${1:-7}
out=$build/compare-animation
[ "$runs" -ge 5 ] 2>/dev/null || { echo "compare: RUNS is 5 or more" >&2; exit 2; }

source "$root/bench/compare-lib.sh"
need=()
[ -x /usr/bin/convert ] || need+=(imagemagick)
[ -x /usr/bin/time ] || need+=(time)
install_missing "${need[@]}"
convert=/usr/bin/convert
compare=/usr/bin/compare

cmake --build "$build" -j "$(nproc)" --target kaviron Kaviron \
  kaviron_make_animation >/dev/null
translate=$build/kaviron

# No run may take the machine's memory.
ulimit -v $((4 * 1024 * 1024))

rm -rf "$out"
mkdir -p "$out/work"
work=$out/work
results=$out/results.txt
: > "$results"
say() { echo "$*" | tee -a "$results"; }

say "== 100 frames: medians of $runs runs, taken in turn ($(nproc) cores)"
printf '%-34s %9s %8s %9s %9s\n' size/what "wall s" "frames/s" "peak MiB" "MiB out" \
  | tee -a "$results"
for size in "320 240" "1024 768"; do
  set -- $size
  name=$1x$2
  mng=$work/$name.mng
  "$build/kaviron_make_animation" "$mng" 100 "$1" "$2" >/dev/null

  # Both read the same 100 frames.
  rm -rf "$work/check"
  mkdir -p "$work/check/im"
  "$translate" -q --frames "$work/check" "$mng"
  "$convert" "$mng" "$work/check/im/frame-%03d.png"
  [ "$(ls "$work/check/im" | wc -l)" -eq 100 ] \
    || { echo "compare: ImageMagick did not read 100 frames of $mng" >&2; exit 1; }
  for i in $(seq 0 99); do
    ours=$(printf '%s/check/%s-%04d.png' "$work" "$name" $((i + 1)))
    theirs=$(printf '%s/check/im/frame-%03d.png' "$work" "$i")
    differ=$("$compare" -metric AE "$ours" "$theirs" null: 2>&1 || true)
    [ "$differ" = 0 ] || { echo "compare: frame $((i + 1)) of $mng differs ($differ pixels)" >&2; exit 1; }
  done

  commands=(frames frames-fast apng apng-fast imagemagick)
  for command in "${commands[@]}"; do : > "$work/$command.times"; done
  for round in $(seq "$runs"); do
    for command in "${commands[@]}"; do
      rm -rf "$work/run"
      mkdir -p "$work/run"
      # What they write was checked above; here only the time counts.
      case $command in
        frames) run_once "$work/$command.times" "$translate" -q --frames "$work/run" "$mng" ;;
        frames-fast) run_once "$work/$command.times" "$translate" -q --compression=fast --frames "$work/run" "$mng" ;;
        apng) run_once "$work/$command.times" "$translate" -q "$mng" "$work/run/x.apng" ;;
        apng-fast) run_once "$work/$command.times" "$translate" -q --compression=fast "$mng" "$work/run/x.apng" ;;
        imagemagick) run_once "$work/$command.times" "$convert" "$mng" "$work/run/frame-%03d.png" ;;
      esac || true
      du -sk "$work/run" | cut -f1 > "$work/$command.size"
    done
  done
  for command in "${commands[@]}"; do
    echo "$name $command $(wall "$work/$command.times")" \
      "$(peak "$work/$command.times") $(cat "$work/$command.size")" \
      | awk '{ printf "%-34s %9.3f %8.0f %9.1f %9.2f\n", $1 " " $2, $3,
        100 / $3, $4 / 1024, $5 / 1024 }' | tee -a "$results"
  done
done
say "(the input: $(du -k "$work/320x240.mng" | cut -f1) KiB and $(du -k "$work/1024x768.mng" | cut -f1) KiB)"
