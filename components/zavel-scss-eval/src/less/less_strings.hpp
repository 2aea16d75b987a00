// Less strings read and written statically: quoted strings, escaped strings
// ("~" and a quoted string), the escape functions e() and escape(), the
// format function %() and replace(), and the test that keeps an escaped
// string holding an interpolation verbatim.
//
// Invariants: a string that cannot be read exactly, or a result that cannot
// be written back in its argument's form, is absent and the caller keeps the
// call as written; nothing is guessed. Pure functions, any thread.
#pragma once

#include "zavel-scss-eval/src/less/less_values.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_strings {

/// A quoted string with its escapes resolved.
struct StaticLessQuotedString {
  char quote = '"';     // '"' or '\''
  std::string content;  // without the quotes, a backslash taking the next byte literally
  bool operator==(const StaticLessQuotedString&) const = default;
};

/// The trimmed `text` as one quoted string: the quote is its first byte and
/// the first unescaped quote after it its last. Absent for a raw line feed,
/// carriage return or form feed inside, a backslash before one of them or at
/// the end, or anything after the closing quote ("'abc' x").
std::optional<StaticLessQuotedString> static_less_quoted_string(std::string_view text);

/// A string argument of a Less function.
struct StaticLessStringArgument {
  std::string text;           // the content of a quoted string, or the bare text
  std::optional<char> quote;  // absent for a bare identifier
  bool escaped = false;       // written as "~" and a quoted string

  /// `text` written back in this argument's form: bare for an escaped or
  /// unquoted argument (then it must be identifier-like: ASCII letters,
  /// digits, "_" and "-", not empty), else between the quotes (then it must
  /// not hold the quote, a backslash or a line break). Absent otherwise.
  std::optional<std::string> render(std::string_view text) const;

  bool operator==(const StaticLessStringArgument&) const = default;
};

/// The trimmed `text` as a string argument: an escaped string, a quoted
/// string or identifier-like text; absent for anything else.
std::optional<StaticLessStringArgument> static_less_string_argument(std::string_view text);

/// The text of a whole-value call of e(): the content of a quoted argument or
/// an identifier-like argument as written; absent for anything else, "e()"
/// included. The reducer marks the result escaped.
std::optional<std::string> parse_static_less_escape_value(std::string_view value);

/// The text of a whole-value call of escape(): the argument (a quoted
/// string's content, else the trimmed text) percent-encoded; "escape()" is
/// the empty text.
std::optional<std::string> parse_static_less_url_escape_value(std::string_view value);

/// `text` with every byte but ASCII letters, digits and "!$&'*+,-./?@_~"
/// written as "%" and two upper-case hexadecimal digits (a non-ASCII
/// character byte by byte).
std::string percent_encode_static_less_escape_value(std::string_view text);

/// `text` with every byte but ASCII letters, digits and "-_.!~*'()" written as
/// "%" and two upper-case hexadecimal digits: the encoding of the upper-case
/// placeholders of %(), which differs from escape()'s.
std::string percent_encode_static_less_format_argument(std::string_view text);

/// Handler of %(): the first argument, a string argument, with each "%d",
/// "%s" or "%a" replaced by the next argument as written and each "%D", "%S"
/// or "%A" by it percent-encoded; "%%" is one "%", a placeholder without an
/// argument left stays, a trailing "%" stays. Absent for any other "%"
/// sequence, for a quoted (not escaped) argument of "%d", "%D", "%a" or "%A"
/// (the compiler inserts it with its quotes, which no string form can hold), or a
/// result that does not render in the first argument's form.
std::optional<std::string> parse_static_less_format_value(std::string_view call);

/// The flags of replace(): global ("g") and ASCII case-insensitive ("i").
struct StaticLessReplaceFlags {
  bool global = false;
  bool case_insensitive = false;
  bool operator==(const StaticLessReplaceFlags&) const = default;
};

/// A flags text made only of "g" and "i", each at most once (empty for no
/// flags); absent for anything else.
std::optional<StaticLessReplaceFlags> static_less_replace_flags(std::string_view text);

/// `string` with the first (or with `flags.global` every non-overlapping)
/// occurrence of the literal `pattern` replaced, matching ASCII letters
/// folded under `flags.case_insensitive`; an empty pattern puts the
/// replacement in front.
std::string static_less_replace_literal(std::string_view string, std::string_view pattern,
                                        std::string_view replacement, StaticLessReplaceFlags flags);

/// Handler of replace(string, pattern, replacement[, flags]). The pattern is
/// taken literally, so one holding a regular-expression character, a
/// replacement holding "$", a case-insensitive call on non-ASCII text and a
/// global call with an empty pattern are not decided (absent).
std::optional<std::string> parse_static_less_replace_value(std::string_view call);

/// The trimmed `value` as written and marked escaped, when it is an escaped
/// string whose content holds an interpolation ("@{"); absent otherwise.
std::optional<less_values::StaticLessValueText>
preserve_static_less_dynamic_escaped_string_value(std::string_view value);

}  // namespace zavel_scss_eval::static_stylesheet::less_strings
