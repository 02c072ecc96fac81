# The two commands of the README, and a few helpers.
#
# `make run ARGS=--mcp` may be what an agent client starts: standard output must carry the
# program's bytes alone, so everything else (installing, configuring, building) goes to standard
# error and no recipe is echoed.
BUILD ?= build
JOBS  ?= $(shell nproc)
ARGS  ?=
# ON: warnings are errors in the project's own targets (CI sets it).
ORVELANT_WERROR ?= OFF

.PHONY: run test deps build debug clean fuzz sanitize windows

MAKEFLAGS += --no-print-directory

deps:
	@scripts/setup-deps >&2

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DORVELANT_WERROR=$(ORVELANT_WERROR) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) >&2

run: build
	@$(BUILD)/src/orvelant-native $(ARGS)

# The Windows program's tests run under Wine after the Linux ones, with the tests' Wine prefix and
# server up before the first of them, so programs started at once do not race to start them; the
# Wine server is stopped at the end either way.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) windows
	@scripts/windows-run cmd /c exit </dev/null >/dev/null 2>&1 || true
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS); rc=$$?; $(CURDIR)/scripts/windows-run --stop; exit $$rc

debug: deps
	@cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build build-debug -j $(JOBS)

# The fuzz targets in a sanitizer build, all at once, for FUZZ_SECONDS each (default 600).
fuzz: deps
	@scripts/fuzz

# The headless test programs under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# store, MCP, shell and screens tests under ThreadSanitizer (build-asan/, build-tsan/).
sanitize: deps
	@JOBS=$(JOBS) scripts/sanitize


# The Windows x86-64 program, cross-built with mingw-w64 from the same sources; the host build
# supplies the build-time tools and the catalogue documents.
WINDOWS_BUILD ?= build-windows
windows: build
	@cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/windows/toolchain.cmake \
	  -DORVELANT_WINDOWS_DEPS="$$(JOBS=$(JOBS) scripts/windows-deps)" \
	  -DORVELANT_WINDOWS_WINDOW_DEPS="$$(JOBS=$(JOBS) scripts/windows-deps --window)" \
	  -DORVELANT_WINDOW=ON -DORVELANT_WERROR=$(ORVELANT_WERROR) \
	  -DORVELANT_HOST_BUILD=$(abspath $(BUILD)) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) >&2

clean:
	rm -rf $(BUILD) build-debug build-asan build-tsan $(WINDOWS_BUILD)
