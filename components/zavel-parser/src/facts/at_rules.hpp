// At-rule facts: one fact per at-keyword, named and typed by the at-rule
// tables of the parser, unknown at-rules included.
//
// Invariant: a fact depends on the at-keyword's text and the dialect only,
// never on what the parser made of the rule around it.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <string_view>

namespace zavel_parser::facts::at_rules {

/// The fact of the at-keyword token at [start, end) of `source`. A name the
/// CSS at-rule table knows is written in lower case and carries that table's
/// node kind; in SCSS and indented Sass a name only the SCSS table knows
/// carries its kind and keeps its letters as written, as does an unknown
/// name, which has no kind. A range outside `source` or cutting a character
/// gives an empty name. Never fails.
ParsedAtRuleFact at_rule_fact_from_cst_token(std::string_view source, uint32_t start, uint32_t end,
                                             zavel_syntax::StyleDialect dialect);

}  // namespace zavel_parser::facts::at_rules
