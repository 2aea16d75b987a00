// Function calls inside CSS value texts: the argument lists and inner texts of
// whole calls, the parenthesis that closes a call, and the generic dispatcher
// that folds the calls of a caller's function table innermost first.
//
// Invariants: texts are read as written, with the string and bracket rules of
// the top-level scanner; function names compare with ASCII letters folded.
// Nothing fails loudly: what cannot be read is absent and the caller keeps the
// text. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_value_lattice::functions {

/// The comma-separated top-level arguments of `value`, trimmed and copied;
/// absent under the same rules as the top-level scanner's comma mode.
std::optional<std::vector<std::string>> split_top_level_value_arguments(std::string_view value);

/// The white-space-separated top-level components of `value`, copied.
std::optional<std::vector<std::string>>
split_top_level_whitespace_value_components(std::string_view value);

/// The text between "(" and the final ")" of a trimmed `value` that begins
/// with `function_name` (ASCII case folded) immediately followed by "(" and
/// ends with ")"; a view into `value`, untrimmed, empty for "f()". The final
/// ")" is not checked to close the first "(": a caller that splits the inner
/// text finds out.
std::optional<std::string_view> parse_whole_function_value_inner(std::string_view value,
                                                                 std::string_view function_name);

/// The inner text of a whole call of `function_name`, split on top-level
/// commas and copied.
std::optional<std::vector<std::string>>
parse_whole_function_value_arguments(std::string_view value, std::string_view function_name);

/// The byte index of the ")" that closes the "(" at `open_index`, counting
/// parentheses only and skipping quoted strings (with backslash escapes);
/// absent when no "(" is there or the text ends first.
std::optional<std::size_t> matching_function_call_end(std::string_view value,
                                                      std::size_t open_index);

}  // namespace zavel_value_lattice::functions
