# Entry points for people and CI. Everything builds into build/ with Ninja.
BUILD ?= build
VERIDRIVE := $(BUILD)/components/veridrive/veridrive

.PHONY: all setup configure build benchmarks run test bench fuzz-configure clang-syntax fuzz clean

all: build

setup:
	@scripts/setup

# Options of $(BUILD)'s first configure, such as CI's
# -DZAVEL_WARNINGS_AS_ERRORS=ON; the compiler comes from CC and CXX as usual.
CMAKE_OPTIONS ?=

configure: setup
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_OPTIONS) >/dev/null

# The libraries, the runner and the tests; the benchmarks build with `make bench`.
build: configure
	@cmake --build $(BUILD)

# The main job: the CSS Modules intermediate index of the bundled example style
# sheet, as the runner's report.
run: build
	@scripts/style-input examples/card.scss | $(VERIDRIVE) zavel-parser-css-modules-intermediate
	@echo

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j2

# The benchmark programs, built but not run.
benchmarks: configure
	@cmake --build $(BUILD) --target zavel-bench zavel-minify

bench: configure
	@cmake --build $(BUILD) --target zavel-bench
	@$(BUILD)/bench/zavel-bench

# The clang build of the fuzz targets, in build-fuzz/. It declares the
# benchmarks too, so that their sources are checked, but builds them only on
# request.
fuzz-configure: setup
	@[ -f build-fuzz/build.ninja ] || cmake -S . -B build-fuzz -G Ninja \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_FUZZ_SEEDS=OFF -DZAVEL_BUILD_TESTS=OFF \
		-DZAVEL_BUILD_BENCH=ON >/dev/null

# Checks with clang every source of the libraries, the runner, the fuzz
# targets and the benchmarks, without building them: clang refuses some code
# that g++ accepts, and `make fuzz` builds with clang. A g++ build finds
# there what CI, which builds with clang, would find.
clang-syntax: fuzz-configure
	@ninja -C build-fuzz build.ninja >/dev/null  # picks up sources added since configuring
	@scripts/check-clang-syntax build-fuzz all zavel-bench

# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: fuzz-configure
	@cmake --build build-fuzz --target fuzzers
	@sh build-fuzz/fuzz/run-fuzzers $(FUZZ_SECONDS)

clean:
	@rm -rf $(BUILD) build-fuzz
