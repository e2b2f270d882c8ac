#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# The host's PNG output against Debian's ImageMagick 6, as whole processes:
#
#   bench/compare-imagemagick.sh [RUNS]      (RUNS >= 5, default 7)
#
# 1. Bytes over the corpus set (below), for each --compression level:
#    against ImageMagick writing the very canvas the add-on made (every
#    canvas), and against `convert 'file[0]' x.png` on the canvases where
#    its own decoding gives exactly the host's pixels. Every output of the
#    host is read back (by ImageMagick) and held against its canvas.
# 2. The 2048 x 2048 MNG and JNG that kaviron_make_pictures writes: wall
#    time and peak memory (maximum resident size) of the host at each
#    level and of `convert 'x[0]' x.png`, medians of RUNS runs taken in
#    turn; and `kaviron x x.bits` against kaviron_bare_convert, the bare
#    decoder writing the same stream.
# 3. The 91 files of mngsuite and jngsuite: one batch (-o DIR) against
#    convert file by file, and the batch from 1 job to one per core.
#
# The corpus set: mngsuite, jngsuite, qtimageformats and imagemagick whole,
# and 40 PngSuite files: of corpus/image-png/pngsuite/*.png without the
# broken x* files, in byte order of their names, every fourth from the
# first. PNG files count only with the add-on's PNG option on, which a
# settings file in a scratch home turns on.
#
# ImageMagick and gnuplot are installed when missing, for this script only.
# Writes BUILD/compare/results.txt, the table of every corpus file
# (corpus.tsv) and the chart (chart.png); BUILD is build/ unless given.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
corpus=${CORPUS:-$root/../shared/corpus}
runs=${1:-7}
out=$build/compare
[ "$runs" -ge 5 ] 2>/dev/null || { echo "compare: RUNS is 5 or more" >&2; exit 2; }
[ -d "$corpus" ] || { echo "compare: no corpus at $corpus" >&2; exit 1; }

source "$root/bench/compare-lib.sh"
need=()
[ -x /usr/bin/convert ] || need+=(imagemagick)
command -v gnuplot >/dev/null || need+=(gnuplot-nox)
[ -x /usr/bin/time ] || need+=(time)
install_missing "${need[@]}"
convert=/usr/bin/convert

cmake --build "$build" -j "$(nproc)" --target kaviron Kaviron \
  kaviron_make_pictures kaviron_bare_convert >/dev/null
translate=$build/kaviron
bare=$build/kaviron_bare_convert

# No run may take the machine's memory.
ulimit -v $((4 * 1024 * 1024))

rm -rf "$out"
mkdir -p "$out/home" "$out/work"
printf '#Kaviron settings version 1.08\nhandlePNG = 1\n' \
  > "$out/home/Kaviron_settings"
export HOME=$out/home XDG_CONFIG_HOME=$out/home
work=$out/work
results=$out/results.txt
: > "$results"
say() { echo "$*" | tee -a "$results"; }

levels=(fast default best)

corpus_set() {
  for folder in mngsuite jngsuite qtimageformats imagemagick; do
    find "$corpus/$folder" -type f \( -name '*.mng' -o -name '*.jng' \
      -o -name '*.png' \) | LC_ALL=C sort
  done
  ls "$corpus/image-png/pngsuite" | grep '\.png$' | grep -v '^x' \
    | LC_ALL=C sort | awk 'NR % 4 == 1' | head -40 \
    | sed "s|^|$corpus/image-png/pngsuite/|"
}

# The pixels of a picture file as 16-bit RGBA, hashed.
pixels16() { "$convert" "$1" -depth 16 rgba:- 2>/dev/null | md5sum | cut -c1-32; }
pixels8() { "$convert" "$1" -depth 8 rgba:- 2>/dev/null | md5sum | cut -c1-32; }

## 1. Bytes over the corpus set.
say "== corpus"
tsv=$out/corpus.tsv
printf 'file\twidth\theight\tcanvas-im\tsame\tfile-im\tfast\tdefault\tbest\n' \
  > "$tsv"
files=0 canvases=0 same=0 wrong=0
declare -A total=([canvas]=0 [im]=0 [fast]=0 [default]=0 [best]=0)
declare -A agreeing=([fast]=0 [default]=0 [best]=0)
while read -r file; do
  files=$((files + 1))
  name=${file#$corpus/}
  line=$("$translate" --format bits "$file" "$work/canvas.bits" 2>&1 >/dev/null \
    | grep '^kaviron: wrote' || true)
  [ -n "$line" ] || continue
  canvases=$((canvases + 1))
  size=$(echo "$line" | sed 's/.*(\([0-9]*\) x \([0-9]*\))$/\1x\2/')
  tail -c +33 "$work/canvas.bits" > "$work/canvas.bgra"
  "$convert" -size "$size" -depth 8 bgra:"$work/canvas.bgra" "$work/canvas-im.png"
  canvas=$("$convert" -size "$size" -depth 8 bgra:"$work/canvas.bgra" \
    -depth 8 rgba:- | md5sum | cut -c1-32)
  [ "$(pixels8 "$work/canvas-im.png")" = "$canvas" ] \
    || say "ImageMagick changed the canvas of $name"
  canvas_im=$(stat -c %s "$work/canvas-im.png")
  total[canvas]=$((total[canvas] + canvas_im))
  declare -A bytes=()
  for level in "${levels[@]}"; do
    "$translate" --compression "$level" "$file" "$work/$level.png" >/dev/null 2>&1
    bytes[$level]=$(stat -c %s "$work/$level.png")
    total[$level]=$((total[$level] + bytes[$level]))
    if [ "$(pixels8 "$work/$level.png")" != "$canvas" ]; then
      say "WRONG PIXELS: $name at $level"
      wrong=$((wrong + 1))
    fi
  done
  agree=no file_im=-
  if "$convert" "$file[0]" "$work/im.png" >/dev/null 2>&1 \
    && [ "$(pixels16 "$work/im.png")" = "$(pixels16 "$work/default.png")" ]; then
    agree=yes
    same=$((same + 1))
    file_im=$(stat -c %s "$work/im.png")
    total[im]=$((total[im] + file_im))
    for level in "${levels[@]}"; do
      agreeing[$level]=$((agreeing[$level] + bytes[$level]))
    done
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "${size%x*}" \
    "${size#*x}" "$canvas_im" "$agree" "$file_im" "${bytes[fast]}" \
    "${bytes[default]}" "${bytes[best]}" >> "$tsv"
  unset bytes
done < <(corpus_set)
ratio() {
  awk -v a="$2" -v b="$3" -v l="$1" \
    'BEGIN { printf "  host %-8s %9d bytes = %.3f x\n", l, a, a / b }'
}
say "files $files, canvases $canvases; outputs not equal to their canvas: $wrong"
say "ImageMagick writing each canvas: ${total[canvas]} bytes over $canvases canvases"
for level in "${levels[@]}"; do
  say "$(ratio "$level" "${total[$level]}" "${total[canvas]}")"
done
say "convert 'file[0]', on the $same canvases where it has the host's pixels:" \
  "${total[im]} bytes"
for level in "${levels[@]}"; do
  say "$(ratio "$level" "${agreeing[$level]}" "${total[im]}")"
done

## 2. The 2048 x 2048 pictures.
"$build/kaviron_make_pictures" "$work" >/dev/null

# The median of the round-by-round ratios of A's wall time to B's: rounds
# keep a drift of the machine's speed out of the ratio.
ratio_of() {
  paste -d' ' "$1" "$2" | awk '{ print $1 / $3 }' | median
}

chart=$out/chart.tsv
: > "$chart"
for kind in mng jng; do
  picture=$work/picture.$kind
  say ""
  say "== $kind 2048 x 2048: medians of $runs runs, taken in turn"
  commands=(im fast default best bits bare)
  for c in "${commands[@]}"; do : > "$work/$c.times"; done
  for ((r = 0; r < runs + 1; r++)); do
    # Each round starts one command further on, so that none always
    # follows the same one.
    count=${#commands[@]}
    for ((i = 0; i < count; i++)); do
      c=${commands[$(((i + r) % count))]}
      case $c in
        im) cmd=("$convert" "$picture[0]" "$work/$c.png") ;;
        bits) cmd=("$translate" "$picture" "$work/$c.bits") ;;
        bare) cmd=("$bare" "$picture" "$work/$c.bits") ;;
        *) cmd=("$translate" --compression "$c" "$picture" "$work/$c.png") ;;
      esac
      # The first round warms the caches and is not counted.
      if [ $r -eq 0 ]; then "${cmd[@]}" >/dev/null 2>&1; continue; fi
      run_once "$work/$c.times" "${cmd[@]}"
    done
  done
  im_wall=$(wall "$work/im.times")
  im_peak=$(peak "$work/im.times")
  im_bytes=$(stat -c %s "$work/im.png")
  say "$(printf '%-12s %7.3f s %7.1f MiB %9d bytes' ImageMagick "$im_wall" \
    "$(awk -v k="$im_peak" 'BEGIN { print k / 1024 }')" "$im_bytes")"
  for c in fast default best; do
    w=$(wall "$work/$c.times") p=$(peak "$work/$c.times")
    b=$(stat -c %s "$work/$c.png")
    x=$(ratio_of "$work/$c.times" "$work/im.times")
    say "$(awk -v c="$c" -v w="$w" -v p="$p" -v b="$b" -v x="$x" \
      -v ip="$im_peak" -v ib="$im_bytes" 'BEGIN { printf "%-12s %7.3f s %7.1f MiB %9d bytes: %.2f x faster, %.3f x the bytes, %.2f x the memory\n", "host " c, w, p / 1024, b, 1 / x, b / ib, p / ip }')"
    echo "$kind $c $w $im_wall" >> "$chart"
  done
  bw=$(wall "$work/bits.times") fw=$(wall "$work/bare.times")
  x=$(ratio_of "$work/bits.times" "$work/bare.times")
  say "$(awk -v w="$bw" -v f="$fw" -v p="$(peak "$work/bits.times")" -v x="$x" \
    -v q="$(peak "$work/bare.times")" 'BEGIN { printf "to .bits      %7.3f s %7.1f MiB; bare decode %.3f s %.1f MiB: %.2f x the bare decode\n", w, p / 1024, f, q / 1024, x }')"
  cmp -s "$work/bits.bits" "$work/bare.bits" || say "the .bits differ from the bare decode's"
done

## 3. Batches of the 91 suite files.
suite=()
while read -r file; do suite+=("$file"); done < <(
  find "$corpus/mngsuite" "$corpus/jngsuite" -type f | LC_ALL=C sort)
say ""
say "== batch of ${#suite[@]} suite files: medians of $runs runs"
one_by_one() {
  for file in "${suite[@]}"; do
    "$convert" "$file[0]" "$work/one/$(basename "$file").png" >/dev/null 2>&1 || true
  done
}
: > "$work/batch.times"
: > "$work/convert.times"
for ((r = 0; r < runs; r++)); do
  rm -rf "$work/batch" "$work/one"
  mkdir -p "$work/one"
  run_once "$work/batch.times" "$translate" -o "$work/batch" "${suite[@]}"
  start=$EPOCHREALTIME
  one_by_one
  echo "$start $EPOCHREALTIME" | awk '{ printf "%.4f 0\n", $2 - $1 }' \
    >> "$work/convert.times"
done
bw=$(wall "$work/batch.times") cw=$(wall "$work/convert.times")
x=$(ratio_of "$work/batch.times" "$work/convert.times")
say "$(awk -v b="$bw" -v c="$cw" -v x="$x" 'BEGIN { printf "batch %.3f s, convert file by file %.3f s: %.1f x faster\n", b, c, 1 / x }')"
say "jobs  wall s"
scaling=$out/scaling.tsv
: > "$scaling"
for ((jobs = 1; jobs <= $(nproc); jobs++)); do
  : > "$work/jobs.times"
  for ((r = 0; r < runs; r++)); do
    rm -rf "$work/batch"
    run_once "$work/jobs.times" "$translate" -o "$work/batch" --jobs "$jobs" \
      "${suite[@]}"
  done
  w=$(wall "$work/jobs.times")
  echo "$jobs $w" >> "$scaling"
  say "$(printf '%4d  %.3f' "$jobs" "$w")"
done

## The chart: the pictures' wall times, and the batch's scaling.
bars=$out/bars.tsv
: > "$bars"
for kind in mng jng; do
  awk -v k="$kind" '$1 == k { im = $4 }
    END { printf "%s\\nIM\t%s\t2\n", toupper(k), im }' "$chart" >> "$bars"
  awk -v k="$kind" '$1 == k { printf "%s\\n%s\t%s\t1\n", toupper(k), $2, $3 }' \
    "$chart" >> "$bars"
done
gnuplot <<PLOT
set terminal pngcairo size 760,300 font ",9"
set output "$out/chart.png"
set datafile separator "\t"
set multiplot layout 1,2
set title "2048 x 2048 to PNG, whole process (s; IM = ImageMagick)"
set bmargin 3.5
set style fill solid 0.8 border -1
set boxwidth 0.7
set yrange [0:*]
set xtics nomirror scale 0
unset key
plot "$bars" using 0:2:3:xtic(1) with boxes lc variable
set title "batch of the 91 suite files (s)"
set datafile separator whitespace
set xlabel "--jobs"
set xtics 1,2 scale 1
plot "$scaling" using 1:2 with linespoints lw 2 pt 7
unset multiplot
PLOT
say ""
say "chart: $out/chart.png"
