// What the verdicts need of the matcher beyond its public entry point: a match
// in which a recognised standard function may stand for any type or property
// reference, and the hash of the process-wide caches.
#pragma once

#include "zavel-abstract-value/src/value_grammar.hpp"

#include <functional>
#include <string_view>

namespace zavel_abstract_value::value_grammar {

/// Hashes a name by its bytes, so that the process-wide caches keyed by names
/// are searched without copying the name.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};

/// `match_css_value_grammar_components_with_expression_v0`, and with
/// `accept_standard_functions` set a `Function` component whose name is a
/// recognised standard function satisfies every reference that is not itself
/// a function reference. `expression_is_pinned`: `expression` came from
/// `cached_pinned_vds_expression`, so facts derived from its nodes may be
/// kept for the process.
CssValueValidationV0 match_components_with_expression(
    std::string_view syntax, std::span<const CssValueComponentV0> components,
    const zavel_spec_audit::SpecGrammarRegistryV0& registry, MatchLimits limits,
    const VdsExpression& expression, bool use_pinned_cache, bool accept_standard_functions,
    bool expression_is_pinned);

}  // namespace zavel_abstract_value::value_grammar
