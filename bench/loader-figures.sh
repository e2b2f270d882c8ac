#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# The gdk-pixbuf loader against Qt's MNG plugin on the corpus
# (bench/loader-figures.py), with a loaders cache of Debian's loaders and
# the built module:
#
#   bench/loader-figures.sh [RUNS]     (default 5)
#
# Writes build/loader-figures.tsv and prints the summary: the files each
# reads, and over those both read the median and the worst time a file
# (Qt's own complaints on standard error left out).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
corpus=$root/../shared/corpus
runs=${1:-5}
work=$build/loader-figures
source "$root/bench/compare-lib.sh"
install_missing python3-pyqt5 qt5-image-formats-plugins
[ -f "$corpus/INDEX.tsv" ] || { echo "loader-figures: no corpus at $corpus" >&2; exit 1; }

cmake --build "$build" -j "$(nproc)" --target kaviron_pixbuf_loader >/dev/null
mkdir -p "$work"
chmod 700 "$work"
loaders=$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)
"$(pkg-config --variable=gdk_pixbuf_query_loaders gdk-pixbuf-2.0)" \
  "$loaders"/*.so "$build/libpixbufloader-kaviron.so" >"$work/loaders.cache"
GDK_PIXBUF_MODULE_FILE=$work/loaders.cache QT_QPA_PLATFORM=offscreen \
  XDG_RUNTIME_DIR=$work /usr/bin/python3 "$root/bench/loader-figures.py" \
  "$corpus" "$runs" 2>&1 >"$build/loader-figures.tsv" \
  | { grep -v '^MNG error' || true; }

