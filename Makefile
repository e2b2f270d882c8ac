# Two commands do everything on a fresh Debian machine:
#   make run    installs what is missing, builds, and shows the add-on at work
#   make test   installs what is missing, builds, and runs every test
# `make` alone installs what is missing and builds everything into build/.

MAKEFLAGS += --no-print-directory

BUILD := build
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -Wno-dev >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/translate --info
	@echo
	@$(BUILD)/translate $(BUILD)/sample.mng $(BUILD)/sample.png
	@echo "The sample animation $(BUILD)/sample.mng is now a picture: $(BUILD)/sample.png"

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)
