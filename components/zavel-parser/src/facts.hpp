// The fact driver: the fact set of one style source (`facts/records.hpp`),
// every list of it collected by its collector under `facts/`, in one fixed
// order over one parse.
//
// Invariant: facts own their texts; a fact set holds no reference into the
// source or the parse it came from and outlives both.
// Invariant: collectors never fail and record no diagnostics; input they do
// not recognise yields fewer facts.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-parser/src/facts/tokens.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <string_view>

namespace zavel_parser::facts {

/// The fact set reduced to what the CSS Modules intermediate index reads:
/// the same fields, some of them emptied. Made only by `from`.
struct ProductFacts {
  ParsedStyleFacts facts;

  /// Keeps selectors, variables, animations and the CSS Modules lists; keeps
  /// the Sass symbols, module edges and placeholder definitions only for SCSS
  /// and Sass; empties includes, extends, the ICSS lists and the at-rules.
  /// Counts follow the lists.
  static ProductFacts from(ParsedStyleFacts facts);
  bool operator==(const ProductFacts&) const = default;
};

/// Parses `source` for fact collection: the same result as `parse::parse`.
parse::ParseResult parse_style_fact_source(std::string_view source,
                                           zavel_syntax::StyleDialect dialect);

/// Which lists of a fact set a reading collects.
enum class FactReading : uint8_t {
  /// Every list.
  All,
  /// The lists of names (selectors, variables, Sass symbols and module
  /// edges, animations, CSS Modules values and composes, ICSS names and
  /// at-rules), for a caller that reads only what they name and where:
  /// includes, extend targets, placeholder definitions and the edge lists
  /// stay empty. The lists it collects are those of `All`, but that its
  /// variables carry no `var()` fallback flag nor SCSS declaration value,
  /// `!default` or top-level position.
  Names,
};

/// Runs the collectors of `reading` over one parse of `source`, in the fixed
/// order.
ParsedStyleFacts facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                FactReading reading = FactReading::All);

}  // namespace zavel_parser::facts

namespace zavel_parser::parse {

/// The fact set of `source` read in `dialect`: parses, collects and drops the
/// parse. Never fails.
facts::ParsedStyleFacts collect_style_facts(std::string_view source,
                                            zavel_syntax::StyleDialect dialect);

}  // namespace zavel_parser::parse
