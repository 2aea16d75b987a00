// Whole-module Less evaluation, the entry the query layer and the transform
// orchestration call: bench/fixtures/app.less as written and with the two
// constructs the declaration collectors refuse ("!important" and a ";" in
// an unquoted url()) blanked out, each 1x, 2x and 4x (growth within
// n log n), and bootstrap 3's entry with its imports written in place
// (goal: at most 50 ms each on one core).
#include "fixture.hpp"
#include "zavel-scss-eval/src/static_stylesheet/module_evaluation.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zavel_syntax::StyleDialect;

// `text` with every "!important" blanked and every ";" of a data url()
// turned into ",".
std::string readable(std::string text) {
  for (std::size_t at = text.find("url(data:"); at != std::string::npos;
       at = text.find("url(data:", at + 1)) {
    for (std::size_t inside = at; inside < text.size() && text[inside] != ')'; ++inside) {
      if (text[inside] == ';') text[inside] = ',';
    }
  }
  for (std::size_t at = text.find("!important"); at != std::string::npos;
       at = text.find("!important", at)) {
    text.replace(at, 10, 10, ' ');
  }
  return text;
}

// `copies` copies of `text`, each with mixins and namespaces of its own
// names, so that a call does not gain a candidate per copy.
std::string copies_of(const std::string& text, int64_t copies) {
  static const std::regex NAMED(R"(([.#])([A-Za-z_][A-Za-z0-9_-]*)(\s*[({>]))");
  std::string source;
  for (int64_t copy = 0; copy < copies; ++copy) {
    source += std::regex_replace(text, NAMED, "$1c" + std::to_string(copy) + "-$2$3") + "\n";
  }
  return source;
}

void run(benchmark::State& state, const std::string& source) {
  bool evaluated = false;
  for (auto _ : state) {
    auto record = zavel_scss_eval::static_stylesheet::module_evaluation::
        derive_static_stylesheet_module_evaluation(source, StyleDialect::Less);
    evaluated = record.has_value();
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
  state.counters["evaluated"] = evaluated ? 1 : 0;
}

void BM_LessModuleEvaluationApp(benchmark::State& state) {
  const auto fixture = zavel_bench::read_fixture("app.less");
  if (!fixture) {
    state.SkipWithError("bench/fixtures/app.less is missing");
    return;
  }
  run(state, copies_of(*fixture, state.range(0)));
}
BENCHMARK(BM_LessModuleEvaluationApp)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_LessModuleEvaluationAppReadable(benchmark::State& state) {
  const auto fixture = zavel_bench::read_fixture("app.less");
  if (!fixture) {
    state.SkipWithError("bench/fixtures/app.less is missing");
    return;
  }
  run(state, copies_of(readable(*fixture), state.range(0)));
}
BENCHMARK(BM_LessModuleEvaluationAppReadable)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

// `path` with each `@import "x";` of a file beside it written in place.
std::string inlined(const fs::path& path, std::vector<fs::path>& seen) {
  seen.push_back(fs::weakly_canonical(path));
  std::ifstream in(path, std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  static const std::regex IMPORT(R"re(@import\s+(\([^)]*\)\s*)?["']([^"']+)["']\s*;)re");
  std::string out;
  std::size_t copied = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), IMPORT);
       it != std::sregex_iterator(); ++it) {
    out.append(text, copied, static_cast<std::size_t>(it->position()) - copied);
    copied = static_cast<std::size_t>(it->position() + it->length());
    fs::path target = path.parent_path() / (*it)[2].str();
    if (!fs::exists(target)) target += ".less";
    if (!fs::exists(target)) {
      out += it->str();
      continue;
    }
    if (std::find(seen.begin(), seen.end(), fs::weakly_canonical(target)) != seen.end()) continue;
    out += inlined(target, seen) + "\n";
  }
  out.append(text, copied);
  return out;
}

void BM_LessModuleEvaluationBootstrap(benchmark::State& state) {
  const fs::path entry =
      fs::path(ZAVEL_SOURCE_DIR) / "node_modules/bootstrap-3/less/bootstrap.less";
  if (!fs::exists(entry)) {
    state.SkipWithError("node_modules holds no bootstrap-3");
    return;
  }
  std::vector<fs::path> seen;
  const std::string source = inlined(entry, seen);
  run(state, state.range(0) == 0 ? source : readable(source));
}
BENCHMARK(BM_LessModuleEvaluationBootstrap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
