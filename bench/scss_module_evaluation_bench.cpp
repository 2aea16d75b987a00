// Whole-module evaluation of a real framework: every SCSS file of
// bootstrap's entry (node_modules/bootstrap/scss/bootstrap.scss and the
// partials it imports, each evaluated on its own), and in the same run the
// pinned sass compiling that entry in a warm node process. Goal: the
// evaluation of all files no slower than one sass compile of the entry; the
// ratio is the "evaluationOverSass" counter of the sass benchmark.
//
// Also doubling chains, where each link's value names the previous link
// twice (variables, functions returning the previous call twice, mixins
// including the previous one twice), of 10, 20 and 40 links evaluated
// whole. Ten links fold whole (a few kilobytes of output); from twenty on
// the text would pass a value's cap or the output budget and the fold is
// declined, so the work stops growing with the links. Goal: at most twice
// the time from 20 to 40 links, the fitted complexity O(N) in the input
// bytes, and the step from 10 to 20 no more than the work of the budget.
#include "zavel-scss-eval/src/module_evaluation.hpp"

#include "base/tests/node_script.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zavel_syntax::StyleDialect;

const fs::path BOOTSTRAP_ENTRY =
    fs::path(ZAVEL_SOURCE_DIR) / "node_modules/bootstrap/scss/bootstrap.scss";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// The file an `@import` of `name` from `directory` loads, as sass looks for
// it: the partial, the file, or the directory's index.
std::optional<fs::path> imported_file(const fs::path& directory, std::string_view name) {
  const fs::path relative(name);
  const fs::path base = directory / relative.parent_path();
  const std::string stem = relative.filename().string();
  for (const fs::path& candidate : {base / ("_" + stem + ".scss"), base / (stem + ".scss"),
                                    base / stem / "_index.scss", base / stem / "index.scss"}) {
    if (fs::is_regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

// `entry` and every file its `@import` rules reach, each once, in the order
// they are first imported.
std::vector<fs::path> import_closure(const fs::path& entry) {
  std::vector<fs::path> files{entry};
  std::set<fs::path> seen{entry};
  for (std::size_t at = 0; at < files.size(); ++at) {
    const std::string text = read_file(files[at]);
    for (std::size_t rule = text.find("@import"); rule != std::string::npos;
         rule = text.find("@import", rule + 1)) {
      const std::size_t end = text.find(';', rule);
      if (end == std::string::npos) break;
      const std::string_view prelude = std::string_view(text).substr(rule, end - rule);
      for (std::size_t open = prelude.find('"'); open != std::string_view::npos;) {
        const std::size_t close = prelude.find('"', open + 1);
        if (close == std::string_view::npos) break;
        const auto file =
            imported_file(files[at].parent_path(), prelude.substr(open + 1, close - open - 1));
        if (file && seen.insert(*file).second) files.push_back(*file);
        open = prelude.find('"', close + 1);
      }
    }
  }
  return files;
}

struct Sheet {
  std::string path;
  std::string text;
};

const std::vector<Sheet>& bootstrap_sheets() {
  static const std::vector<Sheet> sheets = [] {
    std::vector<Sheet> loaded;
    if (!fs::is_regular_file(BOOTSTRAP_ENTRY)) return loaded;
    for (const fs::path& file : import_closure(BOOTSTRAP_ENTRY)) {
      loaded.push_back({file.string(), read_file(file)});
    }
    return loaded;
  }();
  return sheets;
}

// One row per chain: its first link, every further link ("{n}" the link's
// number, "{p}" the previous one's) and the rule that uses the last.
struct ChainShape {
  const char* name;
  std::string_view first;
  std::string_view link;
  std::string_view use;
};

constexpr ChainShape CHAINS[] = {
    {"variables", "$a0: 1px;", "$a{n}: $a{p} $a{p};", ".x { width: $a{n}; }"},
    {"functions", "@function f0() { @return 1px; }", "@function f{n}() { @return f{p}() f{p}(); }",
     ".x { width: f{n}(); }"},
    {"mixins", "@mixin m0 { a: 1px; }", "@mixin m{n} { @include m{p}; @include m{p}; }",
     ".x { @include m{n}; }"},
};

std::string chain_line(std::string_view pattern, int64_t link) {
  std::string line;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    if (pattern.substr(at, 3) == "{n}" || pattern.substr(at, 3) == "{p}") {
      line += std::to_string(pattern[at + 1] == 'n' ? link : link - 1);
      at += 2;
    } else {
      line += pattern[at];
    }
  }
  return line + "\n";
}

std::string doubling_chain(const ChainShape& shape, int64_t links) {
  std::string text = chain_line(shape.first, 0);
  for (int64_t link = 1; link <= links; ++link) text += chain_line(shape.link, link);
  return text + chain_line(shape.use, links);
}

void BM_ModuleEvaluationDoublingChain(benchmark::State& state, const ChainShape& shape) {
  const std::string text = doubling_chain(shape, state.range(0));
  std::size_t output = 0;
  for (auto _ : state) {
    auto record = zavel_scss_eval::static_stylesheet::module_evaluation::
        derive_static_stylesheet_module_evaluation(text, StyleDialect::Scss);
    output = record ? record->evaluated_css.size() : 0;
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(static_cast<int64_t>(text.size()));
  state.counters["inputBytes"] = static_cast<double>(text.size());
  state.counters["outputBytes"] = static_cast<double>(output);
}

const bool doubling_chains_registered = [] {
  for (const ChainShape& shape : CHAINS) {
    benchmark::RegisterBenchmark(
        (std::string("BM_ModuleEvaluationDoublingChain/") + shape.name).c_str(),
        BM_ModuleEvaluationDoublingChain, shape)
        ->Arg(10)
        ->Arg(20)
        ->Arg(40)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
  }
  return true;
}();

// Seconds one evaluation of every sheet takes, kept for the sass benchmark
// that runs after it.
double evaluation_seconds = 0;

void BM_ModuleEvaluationBootstrapFiles(benchmark::State& state) {
  const auto& sheets = bootstrap_sheets();
  if (sheets.empty()) {
    state.SkipWithError("node_modules/bootstrap is missing");
    return;
  }
  std::size_t bytes = 0;
  std::size_t records = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    records = 0;
    for (const Sheet& sheet : sheets) {
      auto record = zavel_scss_eval::static_stylesheet::module_evaluation::
          derive_static_stylesheet_module_evaluation(sheet.text, StyleDialect::Scss);
      records += record.has_value();
      benchmark::DoNotOptimize(record);
      bytes += sheet.text.size();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  evaluation_seconds = seconds / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["files"] = static_cast<double>(sheets.size());
  state.counters["records"] = static_cast<double>(records);
}

// The warm sass compile of the entry, timed inside node so that starting the
// process is not counted; each iteration takes one compile's time.
void BM_SassCompileBootstrapEntryWarm(benchmark::State& state) {
  if (!base::testing::node_on_path() || !fs::is_regular_file(BOOTSTRAP_ENTRY)) {
    state.SkipWithError("node or node_modules/bootstrap is missing");
    return;
  }
  const std::string request =
      "5 " + std::to_string(state.max_iterations) + " " + BOOTSTRAP_ENTRY.string();
  const auto output = base::testing::run_node_script("bench/sass_compile_timing.mjs", {request});
  if (!output) {
    state.SkipWithError(output.error().c_str());
    return;
  }
  if (output->size() < 2 || !output->front().starts_with("loaded ")) {
    state.SkipWithError(output->empty() ? "sass_compile_timing.mjs answered nothing"
                                        : output->front().c_str());
    return;
  }
  const double loaded_files = std::stod(output->front().substr(7));
  std::vector<double> milliseconds;
  for (std::size_t line = 1; line < output->size(); ++line) {
    milliseconds.push_back(std::stod((*output)[line]));
  }
  std::size_t at = 0;
  double total = 0;
  for (auto _ : state) {
    const double seconds = milliseconds[at++ % milliseconds.size()] / 1000;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["loadedFiles"] = loaded_files;
  state.counters["evaluatedFiles"] = static_cast<double>(bootstrap_sheets().size());
  if (evaluation_seconds > 0) {
    state.counters["evaluationOverSass"] =
        evaluation_seconds / (total / static_cast<double>(state.iterations()));
  }
}

}  // namespace

BENCHMARK(BM_ModuleEvaluationBootstrapFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SassCompileBootstrapEntryWarm)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
