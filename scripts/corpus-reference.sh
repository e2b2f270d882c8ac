#!/usr/bin/env bash
# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Writes tests/CorpusReference.tsv anew from what the built add-on makes of
# every file of ../shared/corpus (Identify, Translate, the PNG option on).
# Notes in the list's last column are kept. Run it only when a change of
# output is meant, and say why in the note of each file that changed.
#
# usage: scripts/corpus-reference.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
KAVIRON_WRITE_CORPUS_REFERENCE="$out" "$build/kaviron_tests" \
	--gtest_filter='CorpusReference.*' >/dev/null
cp "$out" tests/CorpusReference.tsv
echo "corpus-reference: $(grep -vc '^#' tests/CorpusReference.tsv) files listed"
