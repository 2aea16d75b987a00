// The parameter lists of SCSS `@mixin` and `@function` declarations and the
// argument lists of calls and includes, read as texts: split at top-level
// commas, each piece a positional or a `$name: value` keyword argument.
//
// Invariants: nothing is evaluated; parameters, defaults and arguments stay
// trimmed texts. Every operation is all or nothing: a list that does not
// have the expected static shape gives none, never part of a list, so a
// caller leaves the construct as written. Names are canonical ("$" dropped,
// "_" read as "-") and compared as bytes. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_arguments {

/// One parameter of a callable.
struct StaticScssFunctionParameter {
  /// Canonical: without "$", every "_" as "-".
  std::string name;
  /// Trimmed as written, never evaluated.
  std::optional<std::string> default_value;
  /// A literal a positional argument must equal instead of binding a name;
  /// only the Less evaluator's parameter lists carry one.
  std::optional<std::string> pattern;
  /// Collects every remaining positional argument; set only by the Less
  /// evaluator's parameter lists.
  bool variadic = false;
  bool operator==(const StaticScssFunctionParameter&) const = default;
};

/// One argument of a call, an include or a parameter list.
struct StaticScssFunctionArgument {
  /// Trimmed.
  std::string value;
  /// Present for a keyword argument, canonical like a parameter name.
  std::optional<std::string> name{};
  bool operator==(const StaticScssFunctionArgument&) const = default;
};

/// Where the first colon outside quotes, parentheses and brackets stands.
struct StaticScssTopLevelColon {
  enum class Kind : uint8_t {
    None = 0,
    Found = 1,
    /// A ")" or "]" without its opener, or a quote or bracket left open.
    Malformed = 2,
  };
  Kind kind = Kind::None;
  /// The colon's byte index when `kind` is `Found`, else 0.
  std::size_t index = 0;
  bool operator==(const StaticScssTopLevelColon&) const = default;
};

/// The parameters written between the tokens `first` (the first token inside
/// the parentheses) and `close` (the closing parenthesis; past the list reads
/// as ending at `first`). An empty list for blank text. None when the text
/// does not split, a piece is neither `$name` nor `$name: default`, a
/// parameter without default follows one with a default, or two names are
/// one after canonicalisation. A rest parameter (`$args...`) is refused.
std::optional<std::vector<StaticScssFunctionParameter>>
collect_static_scss_function_parameters(std::string_view source,
                                        std::span<const zavel_parser::lex::Token> tokens,
                                        std::size_t first, std::size_t close);

/// The names of the parameters an `@include` declares for its content
/// block, read as above; none when any of them has a default.
std::optional<std::vector<std::string>>
collect_static_scss_content_parameters(std::string_view source,
                                       std::span<const zavel_parser::lex::Token> tokens,
                                       std::size_t first, std::size_t close);

/// The arguments of `text`, the inside of one parenthesised list, split at
/// commas outside quotes, parentheses and brackets (braces are not
/// counted). Blank text gives an empty list. None when a piece does not
/// parse as an argument (an empty one included: a trailing comma), or a
/// closer has no opener, or a quote or bracket stays open.
std::optional<std::vector<StaticScssFunctionArgument>>
split_static_scss_function_arguments(std::string_view text);

/// One argument: positional when `text` has no top-level colon, keyword
/// when it reads `$name: value` with an ASCII name. None for blank text, a
/// label that is not a `$` variable, or a value that
/// `static_scss_function_argument_is_safe` refuses.
std::optional<StaticScssFunctionArgument>
parse_static_scss_function_argument(std::string_view text);

/// The first ":" of `text` outside quotes, parentheses and brackets; blank
/// text has none.
StaticScssTopLevelColon static_scss_top_level_colon_index(std::string_view text);

/// Whether `value` may stand as a static argument: not empty, no "...", no ":", ";",
/// "{" or "}" anywhere (a parenthesised map is refused too), and "!" only
/// in "!=".
bool static_scss_function_argument_is_safe(std::string_view value);

}  // namespace zavel_scss_eval::static_stylesheet::scss_arguments
