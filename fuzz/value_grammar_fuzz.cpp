// Fuzz target for value grammars: the input, any bytes, holds a
// value-definition syntax and a CSS value separated by the first line feed
// (one text serves as both). The syntax is parsed and the value read into
// components, matched as a registered property's value, and as the value of
// a few standard properties whose grammars reach far into the registry.
// Besides crashes, hangs, stack exhaustion and sanitizer reports, a finding
// is any break of what callers rely on:
//   - a parse error names an offset inside the syntax;
//   - a component tree's spans lie inside the value, children inside parents;
//   - a verdict's reason and verdict agree, and a matched value's count is
//     the number of components the value reads as;
//   - a value that hits a limit is never invalid.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz value-grammar-fuzz
//   build-fuzz/fuzz/value-grammar-fuzz build-fuzz/fuzz/value-grammar-corpus \
//     fuzz/seeds/value_grammar -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "zavel-abstract-value/src/value_grammar.hpp"
#include "zavel-value-lattice/src/token_stream.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace {

namespace grammar = zavel_abstract_value::value_grammar;
namespace stream = zavel_value_lattice::token_stream;
using Reason = grammar::CssValueGrammarReasonV0;
using Verdict = grammar::CssValueGrammarVerdictKindV0;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "value-grammar-fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// Spans inside [start, end], walked with an explicit stack: the tree may be
// as deep as the stream's nesting limit.
void check_spans(const std::vector<stream::CssValueComponentV0>& top, uint32_t size,
                 std::string_view value) {
  struct Pending {
    const stream::CssValueComponentV0* component;
    uint32_t start;
    uint32_t end;
  };
  std::vector<Pending> pending;
  for (const auto& component : top) pending.push_back({&component, 0, size});
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    const auto& component = *next.component;
    if (component.start < next.start || component.end > next.end ||
        component.start > component.end ||
        component.text.size() != component.end - component.start) {
      fail("component span outside its parent", value);
    }
    for (const auto& child : component.children) {
      pending.push_back({&child, component.start, component.end});
    }
  }
}

void check_verdict(const grammar::CssValueGrammarVerdictV0& verdict,
                   std::optional<std::size_t> component_count, std::string_view value) {
  const bool valid = verdict.reason == Reason::Matched;
  const bool invalid = verdict.reason == Reason::Rejected;
  if ((verdict.verdict == Verdict::Valid) != valid ||
      (verdict.verdict == Verdict::Invalid) != invalid) {
    fail("reason and verdict disagree", value);
  }
  using Kind = grammar::CssValueValidationV0::Kind;
  if (verdict.validation.kind == Kind::Inconclusive && verdict.verdict == Verdict::Invalid) {
    fail("a limit made a value invalid", value);
  }
  if (verdict.validation.kind == Kind::Matched &&
      (!component_count || verdict.validation.component_count != *component_count)) {
    fail("a match counts other components than the value has", value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = input.find('\n');
  const std::string_view syntax = input.substr(0, newline);
  const std::string_view value =
      newline == std::string_view::npos ? input : input.substr(newline + 1);

  const grammar::VdsParseResult parsed = grammar::VdsParser::parse(syntax);
  if (const auto* error = std::get_if<grammar::VdsParseError>(&parsed)) {
    if (error->offset > syntax.size()) fail("parse error past the syntax", syntax);
  }

  std::optional<std::size_t> component_count;
  const auto components = stream::css_value_component_stream(value, 0);
  if (const auto* list = std::get_if<std::vector<stream::CssValueComponentV0>>(&components)) {
    check_spans(*list, static_cast<uint32_t>(value.size()), value);
    component_count = list->size();
  }

  check_verdict(grammar::validate_registered_property_value_v0(syntax, value), component_count,
                value);
  for (const std::string_view property : {"background", "grid-template", "font", "color"}) {
    check_verdict(grammar::validate_standard_property_value_v0(property, value), component_count,
                  value);
  }
  return 0;
}
