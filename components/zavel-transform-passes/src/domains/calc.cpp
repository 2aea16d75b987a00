#include "zavel-transform-passes/src/domains/calc.hpp"

#include "zavel-abstract-value/src/value_grammar.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zavel_transform_passes::domains::calc {
namespace {

using helpers::declarations::SimpleDeclarationSlice;
using zavel_abstract_value::value_grammar::CssValueGrammarVerdictKindV0;

// A math call's range clamps its result ("width: calc(1px - 2px)" is a zero
// width), a literal out of range makes the declaration invalid: keep the call
// when its result is refused by a grammar that accepted the call.
bool grammar_refuses_result(const SimpleDeclarationSlice& declaration, std::string_view reduced) {
  if (declaration.property.starts_with("--")) return false;
  using zavel_abstract_value::value_grammar::validate_standard_property_value_v0;
  const auto verdict = [&](std::string_view value) {
    return validate_standard_property_value_v0(
               declaration.property, helpers::declarations::value_without_important(value))
        .verdict;
  };
  return verdict(reduced) == CssValueGrammarVerdictKindV0::Invalid &&
         verdict(declaration.value) != CssValueGrammarVerdictKindV0::Invalid;
}

}  // namespace

RewriteResult reduce_css_calc_with_lexer(std::string_view text,
                                         zavel_syntax::StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  const zavel_value_lattice::functions::StaticFunctionTable& table =
      zavel_value_lattice::number::static_math_function_table();
  return helpers::declarations::rewrite_declaration_values(
      text, *tokens, [&](const SimpleDeclarationSlice& declaration) -> std::optional<std::string> {
        std::optional<std::string> reduced = zavel_value_lattice::functions::
            substitute_static_css_function_references_in_value_until_stable(declaration.value,
                                                                            table);
        if (!reduced || grammar_refuses_result(declaration, *reduced)) return std::nullopt;
        return reduced;
      });
}

}  // namespace zavel_transform_passes::domains::calc
