/*
 * Walks the tokens once and turns each qualifying escaped string into a replacement edit covering
 * its token's byte range. Punctuation tokens only update the statement state; the tests then run
 * from cheap token checks to text checks. Edits come out in token order.
 */
#include "zavel-scss-eval/src/less/less_literal_edits.hpp"

#include "zavel-scss-eval/src/less/less_values.hpp"
#include "zavel-scss-eval/src/less/less_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"

#include <string>

namespace zavel_scss_eval::static_stylesheet::less_literal_edits {

using zavel_syntax::SyntaxKind;

std::vector<edits::StaticStylesheetEvaluationEdit> collect_static_less_literal_value_edits(
    std::span<const zavel_parser::lex::Token> tokens,
    const declarations::StaticStylesheetByteRangeSet& excluded) {
  std::vector<edits::StaticStylesheetEvaluationEdit> result;
  // Whether the statement so far has passed its ":": the last of ";", "{",
  // "}" and ":" seen, kept as the walk goes instead of walking back per
  // string.
  bool in_value = false;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const zavel_parser::lex::Token& token = tokens[at];
    switch (token.kind) {
    case SyntaxKind::Semicolon:
    case SyntaxKind::LeftBrace:
    case SyntaxKind::RightBrace:
      in_value = false;
      continue;
    case SyntaxKind::Colon:
      in_value = true;
      continue;
    default:
      break;
    }
    if (token.kind != SyntaxKind::LessEscapedString || at == 0 || !in_value ||
        excluded.contains(token.range.start)) {
      continue;
    }
    const std::string_view text = token.text();
    // Both tests read the token as written, still with its "~" and quotes, so a refused string
    // never reaches the reduction.
    if (!safety::static_stylesheet_literal_value_is_safe(text) ||
        less_variables::static_less_escape_holds_backslash(text)) {
      continue;
    }
    std::string reduced =
        less_values::reduce_static_less_value_with_escape_flag(std::string(text)).text;
    // The blanks are judged on the reduced text, because there the quotes no longer protect them.
    // An unchanged text gives no edit, so each edit returned changes something.
    if (reduced == text || !less_variables::static_less_unquoted_blanks_survive(reduced)) continue;
    result.push_back(
        {.replacement = std::move(reduced), .start = token.range.start, .end = token.range.end});
  }
  return result;
}

}  // namespace zavel_scss_eval::static_stylesheet::less_literal_edits
