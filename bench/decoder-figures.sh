#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# The decoder's own speed, as whole processes pinned to one core:
#
#   bench/decoder-figures.sh [RUNS]      (RUNS >= 3, default 7)
#
# over the 2048 x 2048 inputs of `kaviron_make_pictures --all`, four
# commands each:
#   bare decode    kaviron_bare_convert IN OUT  (libmng bare, the floor)
#   bare identify  kaviron_bare_convert --identify IN  (mng_read alone)
#   Identify       kaviron_bench --once identify IN  (the add-on's)
#   Translate      kaviron_bench --once translate IN  (the add-on's)
# Each figure is the median wall time of RUNS runs, and the peak memory
# (maximum resident size) of one more. With BASE set to a second build
# tree (the same sources without some patches, say), each command of
# BASE runs in turn with BUILD's, the ratio BUILD / BASE is the median of
# the pairs' ratios, and the bare decodes' outputs of the two trees are
# compared byte for byte. With INSTRUCTIONS=1 callgrind counts each
# command's instructions once besides (whole process; the add-on's calls
# alone for Identify and Translate), which a busy machine does not move.
#
# BUILD is build/ unless given; CPU, the core the runs are pinned to, is
# the last one unless given. Writes BUILD/decoder-figures/results.txt.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
base=${BASE:-}
cpu=${CPU:-$(($(nproc) - 1))}
runs=${1:-7}
[ "$runs" -ge 3 ] 2>/dev/null || { echo "decoder-figures: RUNS is 3 or more" >&2; exit 2; }
if [ "${INSTRUCTIONS:-0}" = 1 ] && ! command -v valgrind >/dev/null; then
  echo "decoder-figures: INSTRUCTIONS=1 needs valgrind" >&2
  exit 2
fi

source "$root/bench/compare-lib.sh"
[ -x /usr/bin/time ] || install_missing time

for tree in "$build" $base; do
  for program in kaviron_bare_convert kaviron_bench; do
    [ -x "$tree/$program" ] || { echo "decoder-figures: no $tree/$program (make build)" >&2; exit 1; }
  done
done

out=$build/decoder-figures
work=$out/work
rm -rf "$out"
mkdir -p "$work/home" "$out/inputs"
# The add-on reads its settings from the home; a scratch one keeps the
# user's out of it.
export HOME=$work/home XDG_CONFIG_HOME=$work/home
results=$out/results.txt
: > "$results"
say() { echo "$*" | tee -a "$results"; }

"$build/kaviron_make_pictures" --all "$out/inputs" >/dev/null
inputs=(picture.mng photo.mng photo-185.mng photo-alpha.mng flat.mng
  picture.jng photo.jng photo-alpha.jng)
commands=("bare decode" "bare identify" "Identify" "Translate")

# The command line of command number $2 over input $3 in tree $1. The
# bare decode's output goes to /dev/null: writing 16 MiB to a file costs
# more than the decode on some disks, and is not the decoder's.
command_of() {
  local tree=$1 input=$out/inputs/$3
  case $2 in
    0) echo "$tree/kaviron_bare_convert $input /dev/null" ;;
    1) echo "$tree/kaviron_bare_convert --identify $input" ;;
    2) echo "$tree/kaviron_bench --once identify $input" ;;
    3) echo "$tree/kaviron_bench --once translate $input" ;;
  esac
}

# The script runs on the one core, and so do the commands it starts;
# timed without a wrapper around them, which would cost as much as some
# of the decodes.
taskset -cp "$cpu" $$ >/dev/null

# One run: its wall seconds appended to FILE.
timed() {
  local file=$1; shift
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  echo "$start $end" | awk '{ printf "%.4f\n", $2 - $1 }' >> "$file"
}

# The peak MiB of one run of command number $2 over input $3 in tree $1.
peak_of() {
  # shellcheck disable=SC2046
  /usr/bin/time -f %M -o "$work/rss" $(command_of "$1" "$2" "$3") >/dev/null 2>&1 || true
  tail -1 "$work/rss" | awk '{ printf "%.1f", $1 / 1024 }'
}

# Instructions of one run of command number $2 over input $3 in tree $1.
instructions() {
  local toggle=()
  [ "$2" -lt 2 ] || toggle=(--toggle-collect='*MeasuredCall*')
  # shellcheck disable=SC2046
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "${toggle[@]}" \
    $(command_of "$1" "$2" "$3") 2>&1 >/dev/null \
    | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

say "== the decoder over 2048 x 2048 inputs, pinned to core $cpu, $runs runs"
say "build: $build${base:+, against base: $base}"
header="input	command	ms	MiB"
[ -z "$base" ] || header="$header	base ms	base MiB	ratio"
[ "${INSTRUCTIONS:-0}" != 1 ] || header="$header	Minstr${base:+	base Minstr	ratio}"
say "$header"
for input in "${inputs[@]}"; do
  for number in "${!commands[@]}"; do
    : > "$work/a" ; : > "$work/b" ; : > "$work/ratios"
    for ((round = 0; round < runs; round++)); do
      # shellcheck disable=SC2046
      timed "$work/a" $(command_of "$build" "$number" "$input")
      [ -n "$base" ] || continue
      # shellcheck disable=SC2046
      timed "$work/b" $(command_of "$base" "$number" "$input")
      paste -d' ' <(tail -1 "$work/a") <(tail -1 "$work/b") \
        | awk '{ printf "%.4f\n", $1 / $2 }' >> "$work/ratios"
    done
    line=$(printf '%s\t%s\t%.1f\t%s' "$input" "${commands[$number]}" \
      "$(median < "$work/a" | awk '{ print $1 * 1000 }')" \
      "$(peak_of "$build" "$number" "$input")")
    if [ -n "$base" ]; then
      line=$(printf '%s\t%.1f\t%s\t%.2f' "$line" \
        "$(median < "$work/b" | awk '{ print $1 * 1000 }')" \
        "$(peak_of "$base" "$number" "$input")" "$(median < "$work/ratios")")
      if [ "$number" = 0 ]; then
        "$build/kaviron_bare_convert" "$out/inputs/$input" "$work/build.bits"
        "$base/kaviron_bare_convert" "$out/inputs/$input" "$work/base.bits"
        cmp -s "$work/build.bits" "$work/base.bits" || line="$line	OUTPUTS DIFFER"
      fi
    fi
    if [ "${INSTRUCTIONS:-0}" = 1 ]; then
      count=$(instructions "$build" "$number" "$input")
      line=$(printf '%s\t%.1f' "$line" "$(awk -v n="$count" 'BEGIN { print n / 1e6 }')")
      if [ -n "$base" ]; then
        before=$(instructions "$base" "$number" "$input")
        line=$(printf '%s\t%.1f\t%.2f' "$line" \
          "$(awk -v n="$before" 'BEGIN { print n / 1e6 }')" \
          "$(awk -v a="$count" -v b="$before" 'BEGIN { print a / b }')")
      fi
    fi
    say "$line"
  done
done
