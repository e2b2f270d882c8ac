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
# 2. The 2048 x 2048 inputs of `kaviron_make_pictures --all` (the
#    project's drawing as MNG and JNG, a photo-like picture, RGBA, flat
#    graphics, the photo as JNG with and without alpha) and ImageMagick's
#    own MNG of the photo, pinned (taskset) to 1, 2 and all cores: wall
#    time and peak memory (maximum resident size) of the host at each
#    level, of `convert 'x[0]' x.png` and of `gm convert`, RUNS rounds
#    taken in turn, each ratio the median of the round-by-round ratios;
#    bytes against both and against `optipng -o2` of the same canvas;
#    and `kaviron x x.bits` against kaviron_bare_convert, the bare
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
# ImageMagick, GraphicsMagick, optipng and gnuplot are installed when
# missing, for this script only.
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
command -v gm >/dev/null || need+=(graphicsmagick)
command -v optipng >/dev/null || need+=(optipng)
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

## 2. The 2048 x 2048 inputs, on 1, 2 and all cores.
# kaviron_make_pictures --all writes the project's drawing and the
# photo-like set; ImageMagick's own MNG of the photo is made from the
# host's PNG of it, which holds the canvas exactly.
inputs=$work/inputs
mkdir -p "$inputs"
"$build/kaviron_make_pictures" --all "$inputs" >/dev/null
"$translate" "$inputs/photo.mng" "$work/photo-canvas.png" >/dev/null
"$convert" "$work/photo-canvas.png" "$inputs/photo-im.mng"
pictures=(picture.mng photo.mng photo-im.mng photo-alpha.mng flat.mng
  picture.jng photo.jng photo-alpha.jng)
say ""
say "== 2048 x 2048: ratios are medians of $runs per-round ratios"
say "   (speed: the other's time / the host's; bytes and memory: host / other)"

# The median of the round-by-round ratios of A's wall time to B's: rounds
# keep a drift of the machine's speed out of the ratio.
ratio_of() {
  paste -d' ' "$1" "$2" | awk '{ print $1 / $3 }' | median
}
# Its inverse, as a speed: how many times faster A is than B.
speed_of() { ratio_of "$1" "$2" | awk '{ printf "%.2f", 1 / $1 }'; }
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

last=$(($(nproc) - 1))
declare -A optimised=()
chart=$out/chart.tsv
: > "$chart"
for cores in 1 2 all; do
  case $cores in
    1) set_=$last ;;
    2) set_=$((last - 1)),$last ;;
    all) set_=0-$last ;;
  esac
  pin=(taskset -c "$set_")
  say ""
  say "-- pinned to $cores core(s) (taskset -c $set_)"
  say "$(printf '%-16s %-8s %7s %6s %6s %7s %6s %8s %6s' input level \
    wall-s x-IM x-gm bytesIM bytesgm optipng memIM)"
  for picture in "${pictures[@]}"; do
    input=$inputs/$picture
    commands=(im gm fast default best bits bare)
    for c in "${commands[@]}"; do : > "$work/$c.times"; done
    for ((r = 0; r < runs + 1; r++)); do
      # Each round starts one command further on, so that none always
      # follows the same one.
      count=${#commands[@]}
      for ((i = 0; i < count; i++)); do
        c=${commands[$(((i + r) % count))]}
        case $c in
          im) cmd=("$convert" "$input[0]" "$work/$c.png") ;;
          gm) cmd=(gm convert "$input[0]" "$work/$c.png") ;;
          bits) cmd=("$translate" "$input" "$work/$c.bits") ;;
          bare) cmd=("$bare" "$input" "$work/$c.bits") ;;
          *) cmd=("$translate" --compression "$c" "$input" "$work/$c.png") ;;
        esac
        # The first round warms the caches and is not counted.
        if [ $r -eq 0 ]; then "${pin[@]}" "${cmd[@]}" >/dev/null 2>&1; continue; fi
        run_once "$work/$c.times" "${pin[@]}" "${cmd[@]}"
      done
    done
    # optipng -o2 of the host's canvas, for bytes alone: once.
    if [ -z "${optimised[$picture]:-}" ]; then
      rm -f "$work/optipng.png"
      optipng -quiet -o2 -out "$work/optipng.png" "$work/default.png"
      optimised[$picture]=$(stat -c %s "$work/optipng.png")
    fi
    opti=${optimised[$picture]}
    im_bytes=$(stat -c %s "$work/im.png") gm_bytes=$(stat -c %s "$work/gm.png")
    im_peak=$(peak "$work/im.times")
    say "$(printf '%-16s %-8s %7.3f %6s %6s %7s %6s %8s %6s' "$picture" \
      ImageMagick "$(wall "$work/im.times")" - - "$im_bytes" - - \
      "$(awk -v k="$im_peak" 'BEGIN { printf "%.1fM", k / 1024 }')")"
    for c in fast default best; do
      b=$(stat -c %s "$work/$c.png")
      [ "$(pixels8 "$work/$c.png")" = "$(pixels8 "$work/default.png")" ] \
        || say "WRONG PIXELS: $picture at $c"
      say "$(printf '%-16s %-8s %7.3f %6s %6s %7s %6s %8s %6s' "$picture" \
        "$c" "$(wall "$work/$c.times")" \
        "$(speed_of "$work/$c.times" "$work/im.times")" \
        "$(speed_of "$work/$c.times" "$work/gm.times")" \
        "$(share "$b" "$im_bytes")" "$(share "$b" "$gm_bytes")" \
        "$(share "$b" "$opti")" \
        "$(share "$(peak "$work/$c.times")" "$im_peak")")"
      echo "$cores $picture $c $(wall "$work/$c.times") $(wall "$work/im.times")" \
        >> "$chart"
    done
    say "$(printf '%-16s %-8s %7.3f %6s   (bare decode %.3f s; .bits / bare %s x; peak %.1fM)' \
      "$picture" .bits "$(wall "$work/bits.times")" - \
      "$(wall "$work/bare.times")" \
      "$(ratio_of "$work/bits.times" "$work/bare.times" | awk '{ printf "%.2f", $1 }')" \
      "$(awk -v k="$(peak "$work/bits.times")" 'BEGIN { print k / 1024 }')")"
  done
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
for picture in picture.mng picture.jng; do
  kind=$(echo "${picture#*.}" | tr a-z A-Z)
  awk -v p="$picture" -v k="$kind" '$1 == "1" && $2 == p { im = $5 }
    END { printf "%s\\nIM\t%s\t2\n", k, im }' "$chart" >> "$bars"
  awk -v p="$picture" -v k="$kind" '$1 == "1" && $2 == p { printf "%s\\n%s\t%s\t1\n", k, $3, $4 }' \
    "$chart" >> "$bars"
done
gnuplot <<PLOT
set terminal pngcairo size 760,300 font ",9"
set output "$out/chart.png"
set datafile separator "\t"
set multiplot layout 1,2
set title "the drawing, 2048 x 2048, to PNG on one core (s)"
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
