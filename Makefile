# Copyright 2004-2026 Trovane. Distributed under the terms of the MIT License.
# Two commands do everything on a fresh Debian machine:
#   make run    installs what is missing, builds, and shows the add-on at work
#   make test   installs what is missing, builds, and runs every test
# `make` alone installs what is missing and builds everything into build/.

MAKEFLAGS += --no-print-directory

BUILD := build
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build programs run test install uninstall package bench fuzz fuzz-run fuzz-coverage clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -Wno-dev >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# What `make run` and `make install` need, and nothing more: the kits,
# libmng, the add-on, the direct launch, the host, the thumbnailer, the
# gdk-pixbuf loader, the sample and the manual pages and the changelog.
PROGRAMS := Kaviron KavironApp kaviron kaviron-thumbnailer kaviron_pixbuf_loader \
  sample docs

programs: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

run: programs
	@$(BUILD)/kaviron --info
	@echo
	@$(BUILD)/kaviron $(BUILD)/sample.mng $(BUILD)/sample.png
	@echo "The sample animation $(BUILD)/sample.mng is now a picture: $(BUILD)/sample.png"

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Installs under PREFIX (DESTDIR in front of it, when given), keeping in
# build/install-record.txt what it put there; `make uninstall` takes that
# away again, and the folders it made.
PREFIX := /usr/local

install: programs
	@scripts/install-tree.sh install $(BUILD) "$(DESTDIR)" "$(PREFIX)"

uninstall:
	@scripts/install-tree.sh uninstall $(BUILD)

# The Debian package, in build/package/.
package: build
	@cd $(BUILD) && cpack -G DEB

# The benchmarks; never part of `make test`. BENCH_ARGS goes to Google
# Benchmark, e.g. BENCH_ARGS=--benchmark_filter=Translate.
BENCH_ARGS :=

bench: build
	@$(BUILD)/kaviron_bench $(BENCH_ARGS)

# The libFuzzer targets, built by clang in a tree of their own (not
# build/fuzz, where the main tree keeps its fuzz/ directory and its install
# rules); `make fuzz-run FUZZ_SECONDS=1800 FUZZ_JOBS=2` then runs each of
# them for that long, two workers each. The image targets mutate whole
# chunks; FUZZ_MUTATOR=bytes runs the plain byte-mutating campaign instead,
# its corpora, findings and logs apart (build/libfuzzer/MODE/, see
# scripts/run-fuzzers.sh). FUZZ_TARGETS names some of fuzz/targets.txt.
FUZZ_BUILD := $(BUILD)/libfuzzer
FUZZ_SECONDS := 60
FUZZ_MUTATOR := chunks
FUZZ_TARGETS :=

fuzz:
	@scripts/install-deps.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -Wno-dev \
		-DKAVIRON_LIBFUZZER=ON -DKAVIRON_TSAN=OFF -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

fuzz-run: fuzz
	@FUZZ_BUILD=$(FUZZ_BUILD) FUZZ_MUTATOR=$(FUZZ_MUTATOR) \
		scripts/run-fuzzers.sh $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The line coverage of libmng over the corpora of FUZZ_MUTATOR's campaign,
# or over the inputs in FUZZ_CORPUS, built with clang's source-based
# coverage in build/coverage (scripts/fuzz-coverage.sh); never part of
# `make test`.
FUZZ_CORPUS :=

fuzz-coverage:
	@scripts/install-deps.sh fuzz
	@FUZZ_BUILD=$(FUZZ_BUILD) scripts/fuzz-coverage.sh \
		$(or $(FUZZ_CORPUS),$(FUZZ_MUTATOR)) $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD)
