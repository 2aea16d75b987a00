// The string built-ins of SCSS on text: quote and unquote, the length, the
// case functions, and index, insert and slice, each also under its "string."
// module name. A handler takes the whole text of one call and gives the text
// sass prints for it, or nothing, and the call stays as written.
//
// Invariants: a quoted argument is read as sass reads it, escapes decoded;
// an unquoted argument counts only when sass reads it as an unquoted string
// too (one plain identifier, no colour name or keyword). Lengths and
// positions count Unicode characters. A quoted result is always written in
// double quotes; an unquoted result is given only when it reads back as the
// same plain words, so that no later folding or evaluation takes it for
// something else. Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::value_eval::string {

/// A string argument: its text (escapes decoded) and whether it was quoted.
struct StaticScssString {
  std::string text;
  bool quoted = false;
  bool operator==(const StaticScssString&) const = default;
};

/// The string that the argument text `text` writes: a whole quoted string
/// (no "#{" interpolation and no unescaped line break inside), or an
/// unquoted plain identifier that sass reads as a string rather than as a
/// colour, a keyword or a number. Nothing for anything else, and for any
/// text with a "$".
std::optional<StaticScssString> parse_static_scss_string_argument(std::string_view text);

/// The inside of a trimmed `text` that is wholly one quoted string, as
/// written (escapes not decoded); a view into `text`.
std::optional<std::string_view> static_scss_quoted_string_text(std::string_view text);

/// `text` as a double-quoted string: a backslash before every double quote
/// and backslash. Nothing when it holds a control character (U+0000 to
/// U+001F, U+007F to U+009F), which sass would write as an escape.
std::optional<std::string> static_scss_quote_string(std::string_view text);

enum class LetterCase : uint8_t { Upper, Lower };

// The workers: `call` must be one whole call of `function_name` (ASCII case
// folded) with the row's number of arguments.

/// quote(string): the string's text, double-quoted.
std::optional<std::string> parse_static_scss_quote_value_with_name(std::string_view call,
                                                                   std::string_view function_name);

/// unquote(string): the string's text without quotes.
std::optional<std::string>
parse_static_scss_unquote_value_with_name(std::string_view call, std::string_view function_name);

/// length(string): the number of characters.
std::optional<std::string>
parse_static_scss_string_length_value_with_name(std::string_view call,
                                                std::string_view function_name);

/// to-upper-case and to-lower-case: ASCII letters mapped, quoting kept.
std::optional<std::string>
parse_static_scss_string_case_value_with_name(std::string_view call, std::string_view function_name,
                                              LetterCase letter_case);

/// index(string, substring): the 1-based character position of the first
/// occurrence, or "null"; nothing for an empty substring.
std::optional<std::string>
parse_static_scss_string_index_value_with_name(std::string_view call,
                                               std::string_view function_name);

/// insert(string, insert, index): the insert placed before the character at
/// a positive index, after the one at a negative index, clamped to the
/// string; quoting of the string kept.
std::optional<std::string>
parse_static_scss_string_insert_value_with_name(std::string_view call,
                                                std::string_view function_name);

/// slice(string, start, end = -1): the characters from start to end, both
/// included, counted from 1 (negative from the end); quoting kept.
std::optional<std::string>
parse_static_scss_string_slice_value_with_name(std::string_view call,
                                               std::string_view function_name);

// The handlers of the built-in function table, one per name.

std::optional<std::string> parse_static_scss_quote_value(std::string_view call);
std::optional<std::string> parse_static_scss_string_quote_value(std::string_view call);
std::optional<std::string> parse_static_scss_unquote_value(std::string_view call);
std::optional<std::string> parse_static_scss_string_unquote_value(std::string_view call);
std::optional<std::string> parse_static_scss_str_length_value(std::string_view call);
std::optional<std::string> parse_static_scss_string_length_value(std::string_view call);
std::optional<std::string> parse_static_scss_str_index_value(std::string_view call);
std::optional<std::string> parse_static_scss_string_index_value(std::string_view call);
std::optional<std::string> parse_static_scss_str_insert_value(std::string_view call);
std::optional<std::string> parse_static_scss_string_insert_value(std::string_view call);
std::optional<std::string> parse_static_scss_str_slice_value(std::string_view call);
std::optional<std::string> parse_static_scss_string_slice_value(std::string_view call);
std::optional<std::string> parse_static_scss_to_upper_case_value(std::string_view call);
std::optional<std::string> parse_static_scss_string_to_upper_case_value(std::string_view call);
std::optional<std::string> parse_static_scss_to_lower_case_value(std::string_view call);
std::optional<std::string> parse_static_scss_string_to_lower_case_value(std::string_view call);

}  // namespace zavel_scss_eval::value_eval::string
