/*
 * Answers whether a piece of SCSS or Less text can be substituted or removed as plain text. The
 * name tests share one identifier check, while the value and body tests search for bytes or
 * markers that would end a statement, open a block or bring in control flow. Some searches skip
 * quoted strings and others count them, so the choice of search is part of each rule. The
 * reference replacement test also weighs the text around the reference, through a chain of
 * refusals that a replacement must pass in full.
 */
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"

#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/src/value_eval/collection.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <initializer_list>

namespace zavel_scss_eval::static_stylesheet::safety {
namespace {

using zavel_value_lattice::trim_white_space;

// Non-empty and only the bytes a variable name is made of.
bool is_identifier(std::string_view text) {
  return !text.empty() &&
         variable_references::static_stylesheet_variable_name_end(text, 0) == text.size();
}

bool holds_any(std::string_view text, std::string_view bytes) {
  return text.find_first_of(bytes) != std::string_view::npos;
}

// Only the body is folded, so the markers must be given in lower case; one with a capital letter
// would never match.
bool holds_any_folded(std::string_view body, std::initializer_list<std::string_view> markers) {
  std::string lower(body);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::any_of(markers.begin(), markers.end(), [&](std::string_view marker) {
    return lower.find(marker) != std::string::npos;
  });
}

}  // namespace

// The quote that opened a string is remembered, so the other kind is an ordinary byte inside it:
// in "it's;" the semicolon stays hidden. A string left open hides the rest of the text. A quote
// listed in `bytes` is never reported, because a quote is taken as a delimiter first.
bool static_stylesheet_holds_outside_strings(std::string_view text, std::string_view bytes) {
  char quote = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (quote != 0) {
      if (c == '\\') {
        if (++at == text.size()) return false;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (bytes.find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool static_scss_callable_name_is_safe(std::string_view name) { return is_identifier(name); }

bool static_stylesheet_property_name_is_safe(std::string_view name) { return is_identifier(name); }

bool static_less_mixin_name_part_is_safe(std::string_view name) { return is_identifier(name); }

bool static_less_variable_name_is_safe(std::string_view name) {
  return name.starts_with('@') && is_identifier(name.substr(1));
}

// "red" passes both steps, while "$a 1px" passes the composite test and is refused here for its
// "$".
bool static_stylesheet_literal_value_is_safe(std::string_view value) {
  return static_stylesheet_composite_value_is_safe(value) &&
         !holds_any(trim_white_space(value), "$@");
}

bool static_stylesheet_composite_value_is_safe(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  return !trimmed.empty() && !holds_any(trimmed, ";{}") &&
         value_eval::static_scss_bang_usage_is_comparison_only(trimmed);
}

bool static_scss_reference_replacement_keeps_meaning(std::string_view text, std::size_t start,
                                                     std::size_t end, std::string_view value,
                                                     bool newline_ends_statement) {
  const std::string_view replacement = trim_white_space(value);
  // Past this line start <= end <= text.size() holds, which keeps the indexing and the substr call
  // below in range.
  if (replacement.empty() || start > end || end > text.size()) return false;
  const auto is_blank = [&](char c) {
    return c == ' ' || c == '\t' ||
           (!newline_ends_statement && (c == '\n' || c == '\r' || c == '\f'));
  };
  // The nearest byte that is not blank before `at`, and from `at` on; 0 at
  // either end of the text (or of a line that ends the statement).
  const auto bound = [](char c) -> char { return c == '\n' || c == '\r' || c == '\f' ? 0 : c; };
  // When a line break ends the statement it is not blank, so the walk stops at it and `bound`
  // turns it into 0, the same answer as at the start of the text.
  const auto before = [&](std::size_t at) -> char {
    while (at > 0 && is_blank(text[at - 1])) --at;
    return at == 0 ? 0 : bound(text[at - 1]);
  };
  const auto after = [&](std::size_t at) -> char {
    while (at < text.size() && is_blank(text[at])) ++at;
    return at == text.size() ? 0 : bound(text[at]);
  };
  const auto one_of = [](char c, std::string_view set) {
    return c != 0 && set.find(c) != std::string_view::npos;
  };
  // sass writes the value of a custom property as it stands, "$name"
  // included; only an interpolation in it is evaluated. The walk back to
  // the statement's start steps over a whole interpolation; the "{" of one
  // that holds the reference ends it.
  std::size_t statement = start;
  while (statement > 0 && !one_of(text[statement - 1], ";{") &&
         !(newline_ends_statement && text[statement - 1] == '\n')) {
    // For $b in "--x: #{$a} $b" the walk jumps from the "}" to the "#" and goes on to "--x", so
    // the replacement is refused. For $a in the same text it stops at once behind the "{", and the
    // custom property rule does not apply.
    if (text[statement - 1] == '}') {
      std::size_t open = statement - 1;
      // An interpolation holds no ";": a block that closed here does.
      for (std::size_t depth = 1; open > 0 && depth > 0 && text[open - 1] != ';';) {
        --open;
        if (text[open] == '}') ++depth;
        if (text[open] == '{') --depth;
      }
      // A "}" that closes no interpolation ends an earlier block, so the statement starts right
      // after it.
      if (open == 0 || text[open] != '{' || text[open - 1] != '#') break;
      statement = open - 1;
      continue;
    }
    --statement;
  }
  const std::string_view declaration = trim_white_space(text.substr(statement, start - statement));
  if (declaration.starts_with("--") && declaration.find(':') != std::string_view::npos) {
    return false;
  }
  const char previous = before(start);
  const char next = after(end);
  if (previous == '/' || next == '/') return false;
  // A variable holding "1/3" holds the quotient; written out, it is a slash
  // between two numbers.
  if (static_stylesheet_holds_outside_strings(replacement, "/")) return false;
  const bool signed_value = replacement.front() == '-' || replacement.front() == '+';
  // This is the byte directly against the reference, blank or not, while `previous` skips blanks;
  // what a sign means depends on that difference.
  const char glued = start == 0 ? 0 : text[start - 1];
  if (glued == '-' || glued == '+') {
    // A unary sign stands at the start of an operand; after one it subtracts.
    const char operand_end = before(start - 1);
    // In "a: -$x" the byte before the sign is ":", so the sign is unary and the value 2 may be
    // written as "-2". In "1 -$x" that byte is "1" and the replacement is refused.
    if (signed_value || !(operand_end == 0 || one_of(operand_end, ":(,;{}"))) return false;
  } else if (signed_value && bound(glued) != 0 && !is_blank(glued) && !one_of(glued, "(,:{[")) {
    return false;
  }
  using value_eval::collection::TopLevelSearch;
  const auto comma =
      value_eval::collection::static_scss_top_level_separator_index(replacement, ',');
  if (comma.search == TopLevelSearch::Unbalanced) return false;
  if (comma.search == TopLevelSearch::Found) {
    // With the value "1, 2", "margin: $a;" passes because ":" and ";" enclose the reference, while
    // "f($a)" is refused for its "(".
    if (!(previous == 0 || previous == ':') || !(next == 0 || one_of(next, ";}!"))) return false;
  }
  const auto items = value_eval::collection::split_static_scss_top_level_whitespace(replacement);
  if (!items) return false;
  if (items->size() > 1) {
    // The value "1 2" put into "$a + 3" would read "1 2 + 3", where the plus takes the 2 alone
    // instead of the whole list.
    if (one_of(previous, "+-*%<>=!") || one_of(next, "+-*%<>=")) return false;
    // "!=" compares; "!important" and the other flags do not.
    const std::size_t bang = text.find('!', end);
    if (next == '!' && bang + 1 < text.size() && text[bang + 1] == '=') return false;
  }
  return true;
}

bool static_less_mixin_argument_value_is_safe(std::string_view value) {
  return !value.empty() && value.find("...") == std::string_view::npos && !holds_any(value, ";{}");
}

bool static_stylesheet_scss_declaration_value_is_removal_safe(std::string_view value) {
  return !static_stylesheet_holds_outside_strings(value, ";{}") &&
         value_eval::static_scss_bang_usage_is_comparison_only(value);
}

bool static_stylesheet_less_declaration_value_is_removal_safe(std::string_view value,
                                                              const LessDynamicValues& less) {
  // Only whether the evaluator gives a text matters; the text itself is not used.
  if (less.preserve_static_less_dynamic_escaped_string_value(value)) return true;
  return !static_stylesheet_holds_outside_strings(value, "!;{}");
}

// Ruling out braces also refuses nested rules and "#{...}" interpolation. The substring search
// leans towards refusing: "@format" is caught by "@for".
bool static_scss_mixin_body_is_static_declaration_subset(std::string_view body) {
  return !holds_any(body, "{}") &&
         !holds_any_folded(body, {"@content", "@mixin", "@function", "@return", "@if", "@for",
                                  "@each", "@while"});
}

// "when" is found inside longer words and strings too, so a body holding "whenever" is refused
// although it has no guard.
bool static_less_mixin_body_is_static_declaration_subset(std::string_view body) {
  return !holds_any(body, "{}") &&
         !holds_any_folded(body, {"when", ":extend", "@plugin", "@import"});
}

}  // namespace zavel_scss_eval::static_stylesheet::safety
