# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# What the comparison scripts share, sourced by them: the Debian packages
# they install for themselves, and timed runs of whole processes.

# Installs the packages named that are missing, for the benchmarks only:
# through sudo when not root.
install_missing() {
  [ $# -gt 0 ] || return 0
  local as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "compare: installing $*"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "$@"
}

# One run of a command: wall seconds and peak KiB (maximum resident size)
# appended to FILE, with $work/rss as scratch. Gives the command's own exit
# status.
run_once() {
  local file=$1; shift
  local start=$EPOCHREALTIME status=0
  /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || status=$?
  local end=$EPOCHREALTIME
  # time puts a line about a failed command before the figure.
  echo "$start $end $(tail -1 "$work/rss")" \
    | awk '{ printf "%.4f %d\n", $2 - $1, $3 }' >> "$file"
  return $status
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The medians of FILE's wall times and peaks.
wall() { cut -d' ' -f1 "$1" | median; }
peak() { cut -d' ' -f2 "$1" | median; }
