// Variable names as the control-flow analysis reads them in header and loop
// texts: where a `$name` reference stands, the canonical form every binding
// map is keyed by, and the look-up of a name in such a map.
//
// Invariants: a reference is "$" followed by at least one ASCII letter, digit,
// "_" or "-", found anywhere in a text (quoted strings and interpolations
// included); "my_var" and "my-var" name one variable. Pure functions.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::variables {

/// Abstract values of variables, keyed by canonical variable name.
using ScssVariableBindings =
    std::map<std::string, zavel_abstract_value::AbstractCssValueV0, std::less<>>;

/// Where one "$" stands in a text and where the name after it ends; a "$"
/// with no name character after it spans that one byte.
struct VariableReferenceSpan {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
  bool has_name() const { return end - start > 1; }
  bool operator==(const VariableReferenceSpan&) const = default;
};

/// The byte index of the first byte at or after `start` that is no name
/// character (ASCII letter, digit, "_", "-"); the text's length when every
/// byte is one; `start` itself when it is at or past the end.
std::size_t variable_name_end(std::string_view text, std::size_t start);

/// Every "$" of `text` in order, each with the name after it, so that a
/// scan reading them steps over each reference whole.
std::vector<VariableReferenceSpan> variable_reference_spans(std::string_view text);

/// The references of `text` as written ("$my_var"), in order of first
/// appearance; a reference spelled byte for byte like an earlier one is
/// dropped, one with the same canonical name is not.
std::vector<std::string> variable_names_in_text_preserving_order(std::string_view text);

/// The references of `text` as written, sorted by bytes, without duplicates.
std::vector<std::string> variable_names_in_text(std::string_view text);

/// The key of a variable in every binding map: `text` trimmed of white
/// space, one leading "$" dropped, every "_" made "-", and "$" put before.
std::string canonical_scss_variable_name(std::string_view text);

/// The name a mixin or function is matched by: `name` trimmed, every "_"
/// made "-".
std::string canonical_scss_callable_name(std::string_view name);

/// The value `bindings` hold under the canonical form of `name`, or none.
std::optional<zavel_abstract_value::AbstractCssValueV0>
static_scss_binding_value(const ScssVariableBindings& bindings, std::string_view name);

}  // namespace zavel_scss_eval::static_stylesheet::variables
