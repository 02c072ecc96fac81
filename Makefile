# The two commands of the README, and a few helpers.
BUILD ?= build
JOBS  ?= $(shell nproc)
ARGS  ?=

.PHONY: run test deps build debug clean

deps:
	@scripts/setup-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/orvelant-native $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

debug: deps
	@cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build build-debug -j $(JOBS)

clean:
	rm -rf $(BUILD) build-debug
