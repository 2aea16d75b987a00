// Emission selectors: the type, universal, attribute and pseudo selectors
// of a source, which the bundle emitter reads on its own; they are not part
// of the fact set.
//
// Invariant: one fact per selector node of those kinds wherever the parser
// built one, nested selectors (inside `:not()`, for example) included;
// class, id and nesting selectors give none.
#pragma once

#include "zavel-parser/src/parse.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::facts::emission_selectors {

enum class ParsedEmissionSelectorKind : uint8_t {
  Type = 0,
  Attribute = 1,
  Universal = 2,
  PseudoClass = 3,
  PseudoElement = 4,
};

/// One selector node and its source text.
struct ParsedEmissionSelectorFactV0 {
  std::string text;  // empty when the node's range cuts a character
  uint32_t start = 0;
  uint32_t end = 0;
  ParsedEmissionSelectorKind kind = ParsedEmissionSelectorKind::Type;
  bool operator==(const ParsedEmissionSelectorFactV0&) const = default;
};

struct ParsedEmissionSelectorFactsV0 {
  /// Ascending by (start, end, kind, text): an enclosing selector comes
  /// before the selectors nested in it.
  std::vector<ParsedEmissionSelectorFactV0> selectors;
  bool operator==(const ParsedEmissionSelectorFactsV0&) const = default;
};

/// The emission selectors of the parse of `source`, which must be the
/// parsed text.
ParsedEmissionSelectorFactsV0
collect_emission_selector_facts_from_cst(std::string_view source, const parse::ParseResult& result);

}  // namespace zavel_parser::facts::emission_selectors
