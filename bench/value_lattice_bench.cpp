// Canonical values of every declaration value of a style sheet, as the
// evaluators and the minifier will ask for them: values per second, and the
// bytes of value text read per second.
#include "fixture.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <benchmark/benchmark.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The declaration values of `source`, as the syntax index reads them.
std::vector<std::string> declaration_values(const std::string& source) {
  const auto parse = zavel_parser::parse::parse(source, zavel_syntax::StyleDialect::Css);
  const auto index = zavel_parser::public_product::syntax_index::ProductSyntaxIndexV0::from_parse(
      source, parse);
  std::vector<std::string> values;
  values.reserve(index.declarations.size());
  // Each value is copied into a string of its own, because the index and the parse it came from
  // end with this function.
  for (const auto& declaration : index.declarations) values.push_back(declaration.value);
  return values;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Only a file that cannot be opened gives none; an empty file gives an empty string, which the
  // benchmark then runs on.
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// The shared body of both benchmarks. Reading, parsing and collecting the values happen before the
// timed loop, so only canonicalization is measured.
void canonicalize_values(benchmark::State& state, const std::optional<std::string>& source) {
  if (!source) {
    state.SkipWithError("style sheet missing (run scripts/setup for the real-world one)");
    // SkipWithError does not leave the function, and without this return the empty optional would
    // be dereferenced below.
    return;
  }
  const std::vector<std::string> values = declaration_values(*source);
  // Counts value text alone, not the whole sheet: the values "red" and "10px" make 7 bytes a pass.
  std::size_t bytes = 0;
  for (const std::string& value : values) bytes += value.size();
  for (auto _ : state) {
    for (const std::string& value : values) {
      auto canonical = zavel_value_lattice::canonicalize_css_value(value);
      // Keeps the compiler from dropping a result that nothing else reads.
      benchmark::DoNotOptimize(canonical);
    }
  }
  // One iteration is a pass over the whole list, so 10 iterations over 500 values report 5000
  // items.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_CanonicalizeValues_RealWorld(benchmark::State& state) {
  canonicalize_values(state, read_file(std::string(ZAVEL_SOURCE_DIR) +
                                       "/node_modules/bootstrap/dist/css/bootstrap.css"));
}

void BM_CanonicalizeValues_App(benchmark::State& state) {
  canonicalize_values(state, zavel_bench::read_fixture("app.css"));
}

}  // namespace

BENCHMARK(BM_CanonicalizeValues_RealWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanonicalizeValues_App)->Unit(benchmark::kMillisecond);
