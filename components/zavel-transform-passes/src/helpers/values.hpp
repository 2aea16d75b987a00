// Readers of small value texts: the end of a function call, a quoted string
// as a static value, and the white space between adjacent function calls.
//
// Invariant: pure; unreadable input gives an ordinary "none".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::helpers::values {

/// The offset just past the ")" closing the first "(" at or after `start`;
/// quoted strings (with backslash escapes) are skipped. None when `start` is
/// not inside the text, the text ends first, or a ")" comes before any "(".
std::optional<uint64_t> matching_function_end(std::string_view text, uint64_t start);

/// The offset of the quote that closes the string opened by the quote at
/// `open`, a backslash escaping the byte after it; the text's size when the
/// string never closes.
std::size_t quoted_string_close(std::string_view text, std::size_t open);

/// The inside of a text that is one quoted string (white space around it
/// allowed) with no escape and no line break; none otherwise.
std::optional<std::string> static_css_string_value(std::string_view text);

/// `text` without the white space between a ")" and a function call that
/// directly follows it at parenthesis depth 0 (`translate(1px) rotate(2deg)`
/// becomes `translate(1px)rotate(2deg)`). A name counts only when made of
/// ASCII letters and "-".
std::string compact_adjacent_css_function_separators(std::string_view text);

}  // namespace zavel_transform_passes::helpers::values
