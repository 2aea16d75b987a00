#include "zavel-transform-passes/src/helpers/caller_values.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace zavel_transform_passes::helpers::caller_values {
namespace {

using zavel_parser::syntax_helpers::ArgumentHead;
using zavel_syntax::SyntaxKind;

// Whether quotes, parentheses and brackets close in order, no "/*" opens
// outside a string and no backslash escapes past the end.
bool is_balanced(std::string_view value) {
  std::vector<char> open;
  char quote = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char byte = value[at];
    if (byte == '\\') {
      if (++at == value.size()) return false;
      continue;
    }
    if (quote != 0) {
      if (byte == quote) quote = 0;
      continue;
    }
    switch (byte) {
    case '"':
    case '\'':
      quote = byte;
      break;
    case '(':
    case '[':
      open.push_back(byte);
      break;
    case ')':
    case ']':
      if (open.empty() || open.back() != (byte == ')' ? '(' : '[')) return false;
      open.pop_back();
      break;
    case '/':
      if (at + 1 < value.size() && value[at + 1] == '*') return false;
      break;
    default:
      break;
    }
  }
  return quote == 0 && open.empty();
}

bool is_name_byte(char byte) {
  return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '_';
}

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

// Deeper nesting is left to the lexer-based checks.
constexpr std::size_t MAX_PLAIN_DEPTH = 16;

// Whether a token of `kind`, the first of a call's arguments, is one the
// parser takes for a call whose arguments must start with `head`.
bool fits_argument_head(ArgumentHead head, SyntaxKind kind) {
  switch (head) {
  case ArgumentHead::Any:
    return true;
  case ArgumentHead::CustomProperty:
    return kind == SyntaxKind::CustomPropertyName;
  case ArgumentHead::CustomPropertyOrName:
    return kind == SyntaxKind::CustomPropertyName || kind == SyntaxKind::Ident;
  case ArgumentHead::Name:
    return kind == SyntaxKind::Ident;
  case ArgumentHead::InKeyword:
    return false;  // a keyword's spelling, which the token kind does not tell
  }
  return false;
}

}  // namespace

bool value_is_plain_words(std::string_view value) {
  std::size_t depth = 0;
  bool word = false;  // a word has been read
  // The parser reports an empty item of a comma list ("a,,b", "f(a,)"): a
  // comma must follow a word or call of its list, and one must follow it.
  bool item = false;   // since the list began or its last comma
  bool comma = false;  // the list's last separator was a comma
  for (std::size_t at = 0; at < value.size();) {
    const char byte = value[at];
    if (byte == ' ') {
      ++at;
      continue;
    }
    if (byte == ',') {
      if (!item) return false;
      item = false;
      comma = true;
      ++at;
      continue;
    }
    if (byte == ')') {
      if (depth == 0 || (comma && !item)) return false;
      --depth;
      ++at;
    } else if (byte == '#') {
      const std::size_t name = ++at;
      while (at < value.size() && is_name_byte(value[at])) ++at;
      if (at == name) return false;
    } else if (is_digit(byte)) {
      while (at < value.size() && is_digit(value[at])) ++at;
      if (at + 1 < value.size() && value[at] == '.' && is_digit(value[at + 1])) {
        for (++at; at < value.size() && is_digit(value[at]);) ++at;
      }
      if (at < value.size() && value[at] == '%') {
        ++at;
      } else {
        while (at < value.size() && zavel_syntax::keyword::is_ascii_letter(value[at])) ++at;
      }
    } else if (zavel_syntax::keyword::is_ascii_letter(byte) ||
               (byte == '-' && value.substr(at).starts_with("--"))) {
      const std::size_t start = at;
      at += byte == '-' ? 2 : 1;
      const std::size_t rest = at;
      while (at < value.size() && is_name_byte(value[at])) ++at;
      if (byte == '-' && at == rest) return false;
      if (at < value.size() && value[at] == '(') {
        // url( reads its argument as a url and if( its branches. The parser
        // checks the arguments of some functions (the count of calc's, the
        // head of var's): var( is plain with a "--" name right after it,
        // which the words read on check whole, and the others are left to
        // the parse.
        const std::string_view name = value.substr(start, at - start);
        const zavel_syntax::keyword::CssKeywordText keyword(name);
        if (byte == '-' || keyword.equals("url") || keyword.equals("if") ||
            ++depth > MAX_PLAIN_DEPTH) {
          return false;
        }
        ++at;
        if (keyword.equals("var")
                ? !value.substr(at).starts_with("--")
                : zavel_parser::syntax_helpers::function_traits(name).has_argument_checks) {
          return false;
        }
        item = false;
        comma = false;
        continue;
      }
    } else {
      return false;
    }
    // What ends a word: the end, a space, a comma or a ")".
    if (at < value.size() && value[at] != ' ' && value[at] != ',' && value[at] != ')') return false;
    word = true;
    item = true;
    comma = false;
  }
  return word && depth == 0 && item;
}

bool caller_value_is_spliceable(std::string_view value, zavel_syntax::StyleDialect dialect) {
  if (zavel_syntax::utf8::trim_white_space(value).empty()) return false;
  if (value.find_first_of(";{}") != std::string_view::npos) return false;
  if (dialect == zavel_syntax::StyleDialect::Sass &&
      value.find_first_of("\n\r\f") != std::string_view::npos) {
    return false;
  }
  if (!is_balanced(value)) return false;
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(value, dialect);
  for (const runtime::lex_cache::LexToken token : *tokens) {
    switch (token.kind) {
    case SyntaxKind::LineComment:
    case SyntaxKind::BlockComment:
    case SyntaxKind::ScssSilentComment:
    case SyntaxKind::BadString:
    case SyntaxKind::BadUrl:
    case SyntaxKind::AtKeyword:
      return false;
    default:
      break;
    }
  }
  return true;
}

bool value_reads_as_declaration_value(std::string_view value, zavel_syntax::StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(value, dialect);
  std::size_t depth = 0;
  bool plain = true;
  // A CSS call the parser checks the arguments of is plain only with the
  // head they must start with (var(--x), not var(--) or var(x)); one whose
  // count or filling it checks is parsed. The parser checks no call of a
  // preprocessor.
  // An empty item of a comma list is parsed too ("a,,b"; "var(--x,)" is
  // valid, and parsed).
  bool item = false;                 // since the list began or its last comma
  bool comma = false;                // the list's last separator was a comma
  std::string_view previous_name;    // the name right before this token
  std::optional<ArgumentHead> head;  // what the next significant token must be
  for (const runtime::lex_cache::LexToken token : *tokens) {
    if (head && token.kind != SyntaxKind::Whitespace) {
      plain = plain && fits_argument_head(*head, token.kind);
      head.reset();
    }
    if (token.kind == SyntaxKind::LeftParen && !previous_name.empty()) {
      const auto& traits = zavel_parser::syntax_helpers::function_traits(previous_name);
      if (traits.has_argument_checks && dialect == zavel_syntax::StyleDialect::Css) {
        const bool head_only = !traits.requires_filled_arguments &&
                               traits.accepts_argument_count(0) &&
                               traits.accepts_argument_count(SIZE_MAX);
        plain = plain && head_only;
        head = traits.argument_head;
      }
    }
    previous_name = token.kind == SyntaxKind::Ident ? token.text : std::string_view();
    switch (token.kind) {
    case SyntaxKind::Ident:
    case SyntaxKind::Number:
    case SyntaxKind::Dimension:
    case SyntaxKind::Percentage:
    case SyntaxKind::Hash:
    case SyntaxKind::String:
    case SyntaxKind::Url:
    case SyntaxKind::CustomPropertyName:
      item = true;
      comma = false;
      break;
    case SyntaxKind::Whitespace:
      break;
    case SyntaxKind::Comma:
      plain = plain && item;
      item = false;
      comma = true;
      break;
    case SyntaxKind::LeftParen:
      ++depth;
      item = false;
      comma = false;
      break;
    case SyntaxKind::RightParen:
      plain = plain && depth > 0 && (item || !comma);
      depth = depth == 0 ? 0 : depth - 1;
      item = true;
      comma = false;
      break;
    default:
      plain = false;
      break;
    }
  }
  if (plain && depth == 0 && (item || !comma)) return true;
  const bool indented = dialect == zavel_syntax::StyleDialect::Sass;
  std::string rule = indented ? "a\n  b: " : "a{b:";
  rule += value;
  rule += indented ? "\n" : "}";
  return zavel_parser::parse::parse_only(rule, dialect).diagnostics.empty();
}

bool at_rule_prelude_reads_cleanly(std::string_view prelude, bool block,
                                   zavel_syntax::StyleDialect dialect) {
  std::string rule(prelude);
  if (dialect == zavel_syntax::StyleDialect::Sass) {
    rule += block ? "\n  a: b\n" : "\n";
  } else {
    rule += block ? "{}" : ";";
  }
  return zavel_parser::parse::parse_only(rule, dialect).diagnostics.empty();
}

}  // namespace zavel_transform_passes::helpers::caller_values
