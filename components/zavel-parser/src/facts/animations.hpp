// Keyframes facts: the names `@keyframes` rules declare (vendor forms
// included) and the names that `animation-name` and `animation`
// declarations refer to.
//
// Invariant: reads declarations and keyframes rules token by token, so a
// damaged value yields fewer names, never a wrong span. Vendor-prefixed
// animation properties are not read. Facts are distinct by (name, kind,
// start, end) and keep discovery order.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/parse.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zavel_parser::facts::animations {

/// The keyframes declarations and animation references of the parse of
/// `source`, in document order. `source` must be the parsed text.
std::vector<ParsedAnimationFact> collect_animation_facts_from_cst(std::string_view source,
                                                                  const parse::ParseResult& result);
std::vector<ParsedAnimationFact> collect_animation_facts_from_cst(std::string_view source,
                                                                  const parse::ParseResult& result,
                                                                  const scan::TokenCensus& census);

/// The keyframes name `token` spells: an `Ident` or a `String` with every
/// leading and trailing quotation mark (single or double) stripped. None for
/// other kinds, for an empty name and for the CSS-wide keywords and "none"
/// (in any letter case). The view points into the token's text.
std::optional<std::string_view> animation_name_from_token(const lex::Token& token);

/// The (name, kind, start, end) of every fact pushed so far.
using AnimationFactKeys =
    std::set<std::tuple<std::string, ParsedAnimationFactKind, uint32_t, uint32_t>>;

/// Appends the fact to `facts` unless `seen` already holds its key, and
/// records the key.
void push_animation_fact(std::vector<ParsedAnimationFact>& facts, AnimationFactKeys& seen,
                         ParsedAnimationFactKind kind, std::string_view name, uint32_t start,
                         uint32_t end);

}  // namespace zavel_parser::facts::animations
