# Entry points for people and CI. Everything builds into build/ with Ninja.
BUILD ?= build
VERIDRIVE := $(BUILD)/components/veridrive/veridrive

.PHONY: all setup configure build run test bench fuzz-configure clang-syntax fuzz clean

all: build

setup:
	@scripts/setup

configure: setup
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja >/dev/null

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

bench: configure
	@cmake --build $(BUILD) --target zavel-bench
	@$(BUILD)/bench/zavel-bench

# The clang build of the fuzz targets, in build-fuzz/. It declares the
# benchmarks too, so that their sources are checked, but builds them only on
# request.
fuzz-configure: setup
	@[ -f build-fuzz/build.ninja ] || cmake -S . -B build-fuzz -G Ninja \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=ON >/dev/null

# Checks with clang every source of the libraries, the runner, the fuzz
# targets and the benchmarks, without building them: clang refuses some code
# that g++ accepts, `make fuzz` builds with clang, and the benchmarks are not
# part of the build the tests run, so nothing else would notice them break.
# CI runs it.
clang-syntax: fuzz-configure
	@ninja -C build-fuzz build.ninja >/dev/null  # picks up sources added since configuring
	@scripts/check-clang-syntax build-fuzz all zavel-bench

# Builds the libFuzzer targets with clang and runs each for a minute.
fuzz: fuzz-configure
	@cmake --build build-fuzz --target fuzzers
	@build-fuzz/fuzz/lex-fuzz build-fuzz/fuzz/lex-corpus fuzz/seeds/lex \
		-max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/parse-fuzz build-fuzz/fuzz/parse-corpus fuzz/seeds/parse \
		-max_len=8192 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/index-fuzz build-fuzz/fuzz/index-corpus fuzz/seeds/index fuzz/seeds/parse \
		-max_len=8192 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/value-fuzz build-fuzz/fuzz/value-corpus fuzz/seeds/value \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/class-value-fuzz build-fuzz/fuzz/class-value-corpus fuzz/seeds/class_value \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/value-grammar-fuzz build-fuzz/fuzz/value-grammar-corpus \
		fuzz/seeds/value_grammar -max_len=4096 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/supports-fuzz build-fuzz/fuzz/supports-corpus fuzz/seeds/supports \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/selector-fuzz build-fuzz/fuzz/selector-corpus fuzz/seeds/selector \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/lsp-framing-fuzz build-fuzz/fuzz/lsp-framing-corpus fuzz/seeds/lsp_framing \
		-max_len=16384 -timeout=10 -malloc_limit_mb=256 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/transform-ir-fuzz build-fuzz/fuzz/transform-ir-corpus fuzz/seeds/transform_ir \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/scss-handlers-fuzz build-fuzz/fuzz/scss-handlers-corpus fuzz/seeds/scss_handlers \
		-max_len=1048576 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/scss-control-flow-fuzz build-fuzz/fuzz/scss-control-flow-corpus \
		fuzz/seeds/scss_control_flow -max_len=8192 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/scss-flow-fuzz build-fuzz/fuzz/scss-flow-corpus fuzz/seeds/scss_flow \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/scss-stylesheet-fuzz build-fuzz/fuzz/scss-stylesheet-corpus \
		fuzz/seeds/scss_stylesheet -max_len=1048576 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/native-css-fuzz build-fuzz/fuzz/native-css-corpus fuzz/seeds/native_css \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/scss-truthiness-fuzz build-fuzz/fuzz/scss-truthiness-corpus \
		fuzz/seeds/scss_truthiness -max_len=4096 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/pretty-print-fuzz build-fuzz/fuzz/pretty-print-corpus fuzz/seeds/pretty_print \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/browser-query-fuzz build-fuzz/fuzz/browser-query-corpus \
		fuzz/seeds/browser_query -max_len=1024 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/target-toml-fuzz build-fuzz/fuzz/target-toml-corpus fuzz/seeds/target_toml \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/egraph-witness-fuzz build-fuzz/fuzz/egraph-witness-corpus \
		fuzz/seeds/egraph_witness -max_len=700000 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/egraph-term-fuzz build-fuzz/fuzz/egraph-term-corpus fuzz/seeds/egraph_term \
		-max_len=700000 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/transform-context-fuzz build-fuzz/fuzz/transform-context-corpus \
		fuzz/seeds/transform_context -max_len=8192 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/scss-call-return-fuzz build-fuzz/fuzz/scss-call-return-corpus \
		fuzz/seeds/scss_call_return fuzz/seeds/scss_control_flow -max_len=8192 -timeout=10 \
		-max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/scss-callables-fuzz build-fuzz/fuzz/scss-callables-corpus \
		fuzz/seeds/scss_callables -max_len=1048576 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/scss-evaluation-fuzz build-fuzz/fuzz/scss-evaluation-corpus \
		fuzz/seeds/scss_evaluation -max_len=16384 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/scss-mixins-fuzz build-fuzz/fuzz/scss-mixins-corpus fuzz/seeds/scss_mixins \
		-max_len=16384 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/module-evaluation-fuzz build-fuzz/fuzz/module-evaluation-corpus \
		fuzz/seeds/module_evaluation -max_len=16384 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/value-oracle-fuzz build-fuzz/fuzz/value-oracle-corpus \
		fuzz/seeds/value_oracle -max_len=65536 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/less-values-fuzz build-fuzz/fuzz/less-values-corpus fuzz/seeds/less_values \
		-max_len=8192 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/less-resolution-fuzz build-fuzz/fuzz/less-resolution-corpus \
		-max_len=1048576 -timeout=30 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/less-module-fuzz build-fuzz/fuzz/less-module-corpus fuzz/seeds/less_module \
		-max_len=1048576 -timeout=30 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/less-exports-fuzz build-fuzz/fuzz/less-exports-corpus fuzz/seeds/less_exports \
		-max_len=65536 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/lex-cache-fuzz build-fuzz/fuzz/lex-cache-corpus fuzz/seeds/lex_cache \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/transform-executor-fuzz build-fuzz/fuzz/transform-executor-corpus \
		fuzz/seeds/transform_executor -max_len=8192 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/transform-passes-fuzz build-fuzz/fuzz/transform-passes-corpus \
		fuzz/seeds/transform_passes -max_len=1048576 -timeout=30 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/shorthand-fuzz build-fuzz/fuzz/shorthand-corpus fuzz/seeds/shorthand \
		-max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/structural-passes-fuzz build-fuzz/fuzz/structural-passes-corpus \
		fuzz/seeds/structural_passes -max_len=1048576 -timeout=30 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/native-css-eval-fuzz build-fuzz/fuzz/native-css-eval-corpus \
		fuzz/seeds/native_css -max_len=1048576 -timeout=30 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/native-css-truthiness-fuzz build-fuzz/fuzz/native-css-truthiness-corpus \
		fuzz/seeds/native_css -max_len=8192 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/
	@build-fuzz/fuzz/semantic-comparison-fuzz build-fuzz/fuzz/semantic-comparison-corpus \
		fuzz/seeds/parse -max_len=4096 -timeout=10 -max_total_time=60 \
		-artifact_prefix=build-fuzz/fuzz/

clean:
	@rm -rf $(BUILD) build-fuzz
