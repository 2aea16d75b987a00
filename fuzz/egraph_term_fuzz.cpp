// Fuzz target for the e-graph's term reader: the input, any bytes, is one
// term text of the small arithmetic test language. Besides crashes, hangs and
// sanitizer reports, a finding is any break of what callers rely on:
//   - an unreadable text gives an error with a message;
//   - a readable term prints as a text that reads back as the same term and
//     prints the same again;
//   - the term added to an e-graph extracts as itself, its cost its size.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz egraph-term-fuzz
//   build-fuzz/fuzz/egraph-term-fuzz build-fuzz/fuzz/egraph-term-corpus fuzz/seeds/egraph_term \
//     -max_len=700000 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "egraph/src/extract.hpp"
#include "egraph/src/sexpr.hpp"
#include "egraph/tests/arith_language.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

using egraph::testing::ARITH_LANGUAGE;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "egraph-term-fuzz: %s: \"%.*s\"\n", what,
               static_cast<int>(std::min<std::size_t>(text.size(), 200)), text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const base::Result<egraph::Term> term = egraph::read_term(ARITH_LANGUAGE, text);
  // Patterns share the reader; only their errors and variables differ.
  const base::Result<egraph::Pattern> pattern = egraph::read_pattern(ARITH_LANGUAGE, text);
  if (!pattern && pattern.error().empty()) fail("a pattern error without a message", text);
  if (!term) {
    if (term.error().empty()) fail("an error without a message", text);
    return 0;
  }
  const std::string printed = egraph::print_term(ARITH_LANGUAGE, *term);
  const base::Result<egraph::Term> again = egraph::read_term(ARITH_LANGUAGE, printed);
  if (!again) fail("a printed term does not read back", text);
  if (!egraph::terms_equal(*term, *again)) fail("a printed term reads back as another", text);
  if (egraph::print_term(ARITH_LANGUAGE, *again) != printed) fail("printing is not stable", text);

  egraph::EGraph graph;
  const egraph::ClassId root = graph.add_term(*term);
  graph.rebuild();
  const std::optional<egraph::Extracted> extracted = egraph::extract_cheapest(graph, root);
  if (!extracted) fail("a term's class has no term", text);
  if (!egraph::terms_equal(*term, extracted->term)) fail("extraction changed the term", text);
  if (extracted->cost != term->size()) fail("the extracted cost is not the term size", text);
  return 0;
}
