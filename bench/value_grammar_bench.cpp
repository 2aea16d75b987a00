// Grammar validation of every declaration of a real style sheet, as the
// checker rules will ask for it: declarations per second once the pinned
// grammar cache is warm (the first pass, outside the timing, fills it).
#include "zavel-abstract-value/src/value_grammar.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

void BM_ValidateDeclarations_Bootstrap(benchmark::State& state) {
  const auto source =
      read_file(std::string(ZAVEL_SOURCE_DIR) + "/node_modules/bootstrap/dist/css/bootstrap.css");
  if (!source) {
    state.SkipWithError("style sheet missing (run scripts/setup)");
    return;
  }
  const auto parse = zavel_parser::parse::parse(*source, zavel_syntax::StyleDialect::Css);
  const auto index =
      zavel_parser::public_product::syntax_index::ProductSyntaxIndexV0::from_parse(*source, parse);
  std::vector<std::pair<std::string, std::string>> declarations;
  for (const auto& declaration : index.declarations)
    declarations.emplace_back(declaration.property, declaration.value);
  const auto validate_all = [&] {
    for (const auto& [property, value] : declarations) {
      auto verdict =
          zavel_abstract_value::value_grammar::validate_standard_property_value_v0(property, value);
      benchmark::DoNotOptimize(verdict);
    }
  };
  validate_all();
  for (auto _ : state) validate_all();
  state.counters["declarations/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * declarations.size()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_ValidateDeclarations_Bootstrap)->Unit(benchmark::kMillisecond);
