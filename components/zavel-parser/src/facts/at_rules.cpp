/*
 * Names and types a single at-keyword by looking it up in the CSS at-rule table first and, for
 * SCSS and indented Sass, in the SCSS table next.
 */
#include "zavel-parser/src/facts/at_rules.hpp"

#include "zavel-parser/src/extension.hpp"
#include "zavel-parser/src/facts/tokens.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <optional>
#include <string>

namespace zavel_parser::facts::at_rules {

ParsedAtRuleFact at_rule_fact_from_cst_token(std::string_view source, uint32_t start, uint32_t end,
                                             zavel_syntax::StyleDialect dialect) {
  const std::string_view text =
      token_from_view(source,
                      {.kind = zavel_syntax::SyntaxKind::AtKeyword, .start = start, .end = end})
          .text();
  ParsedAtRuleFact fact{
      .name = std::string(text), .start = start, .end = end, .kind = std::nullopt};
  if (const std::optional<extension::AtRuleSpec> spec = extension::at_rule_spec(text)) {
    // Folding the stored name makes `@MEDIA` and `@media` give the same fact name; the table
    // lookup itself already ignores case.
    for (char& byte : fact.name) byte = zavel_syntax::keyword::fold_ascii(byte);
    fact.kind = spec->kind;
    return fact;
  }
  const bool is_scss =
      dialect == zavel_syntax::StyleDialect::Scss || dialect == zavel_syntax::StyleDialect::Sass;
  if (!is_scss) return fact;
  // Reached only when the CSS table has no such name, so a name in both tables takes its CSS kind.
  if (const std::optional<extension::AtRuleSpec> spec = extension::scss_at_rule_spec(text)) {
    fact.kind = spec->kind;
  }
  return fact;
}

}  // namespace zavel_parser::facts::at_rules
