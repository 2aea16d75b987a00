// The argument and parameter texts of SCSS mixin and function calls and
// declarations: splitting a parenthesised group into its arguments, telling a
// named argument («$x: 1») from a positional one, the `$name` a parameter
// declares, and the static value of an argument, default or return text.
//
// Invariants: a split is all or nothing: one unsafe piece (a rest argument,
// a block, a `!` other than in "!=") or an unbalanced quote or bracket gives
// no list at all, so a caller never reads arguments shifted by a piece it
// could not see. Texts are only scanned, never parsed into value trees. Pure
// functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::arguments {

/// Quotes, parentheses and brackets of an argument text, read one byte at a
/// time: a backslash in a quote escapes the next byte, only the opening
/// quote closes it, and a closing bracket without an opening one breaks the
/// scan. One value per scan; any thread.
class ScssArgumentNestingScan {
public:
  // Reads `byte`; false when it closes a bracket that is not open.
  bool step(char byte) {
    if (quote_ != 0) {
      if (escaped_) {
        escaped_ = false;
      } else if (byte == '\\') {
        escaped_ = true;
      } else if (byte == quote_) {
        quote_ = 0;
      }
      return true;
    }
    switch (byte) {
    case '"':
    case '\'':
      quote_ = byte;
      return true;
    case '(':
      ++parentheses_;
      return true;
    case '[':
      ++brackets_;
      return true;
    case ')':
      if (parentheses_ == 0) return false;
      --parentheses_;
      return true;
    case ']':
      if (brackets_ == 0) return false;
      --brackets_;
      return true;
    default:
      return true;
    }
  }
  // Whether the byte just read stands outside quotes and brackets.
  bool at_top_level() const { return quote_ == 0 && parentheses_ == 0 && brackets_ == 0; }
  bool is_closed() const { return at_top_level(); }

private:
  char quote_ = 0;
  bool escaped_ = false;
  std::size_t parentheses_ = 0;
  std::size_t brackets_ = 0;
};

/// Whether every `!` of `text` is the first character of "!=": a text with
/// an `!important` or `!default` flag is none.
bool static_scss_bang_usage_is_comparison_only(std::string_view text);

/// Whether `text` may stand as one static argument: not empty, no "...",
/// no `;`, `{` or `}`, and no `!` but in "!=".
bool scss_call_argument_is_safe(std::string_view text);

/// The trimmed arguments of `text`, the inside of one parenthesised group,
/// split at the commas outside quotes, parentheses and brackets. An empty
/// (or blank) text gives an empty list. None when a closing bracket has no
/// opening one, a quote or bracket stays open, or a piece is not safe (an
/// empty piece included, so «1,» gives none).
std::optional<std::vector<std::string>> split_scss_call_arguments(std::string_view text);

/// A named argument or default: «$name: value», both trimmed.
struct ScssNamedValue {
  std::string name;  // with its "$"
  std::string value;
  bool operator==(const ScssNamedValue&) const = default;
};
/// An argument without a name.
struct ScssPositionalValue {
  bool operator==(const ScssPositionalValue&) const = default;
};
/// A text with a top-level colon that is no «$name: safe value», or with
/// unbalanced quotes or brackets.
struct ScssRejectedValue {
  bool operator==(const ScssRejectedValue&) const = default;
};
using ScssNamedValueSplit = std::variant<ScssNamedValue, ScssPositionalValue, ScssRejectedValue>;

/// How `text` reads as an argument: split at its first colon outside quotes
/// and brackets; named when the part before is a `$name` and the part after
/// is a safe value, positional without such a colon, rejected otherwise.
ScssNamedValueSplit scss_named_value_from_text(std::string_view text);

/// The `$name` a parameter text declares («$size» of «$size: 10px»); none
/// when the trimmed text does not start with `$` and a name character, or
/// is a rest parameter («$args...»).
std::optional<std::string> scss_parameter_name_from_text(std::string_view text);

/// The static value of a return, argument or default text: the text reduced
/// by the SCSS value reducer, then read as an abstract CSS value. Exact only
/// when the reduced text is what sass prints: one that still holds an
/// operation (a binary or unary expression, «1px - 4», «not a»), or that
/// does not parse as a value, reads as raw, as does one the canonical value
/// writer refuses (variables, say).
zavel_abstract_value::AbstractCssValueV0 static_scss_return_abstract_value(std::string_view text);
inline zavel_abstract_value::AbstractCssValueV0
static_scss_argument_abstract_value(std::string_view text) {
  return static_scss_return_abstract_value(text);
}

}  // namespace zavel_scss_eval::static_stylesheet::arguments
