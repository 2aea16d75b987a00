// Selector facts: class, id and placeholder names declared by rule headers,
// read from the flat token list, and the CSS Modules scope tests of headers.
//
// Invariant: works on token lists, never on trees, so that it behaves the
// same in every dialect and on damaged input. Text comparisons of scope words
// are exact and case-sensitive.
#pragma once

#include "zavel-parser/src/lex.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_parser::facts::selectors {

/// One class name found in a header: the text of the identifier after the
/// dot (escapes kept), with that identifier's byte range.
struct HeaderClassName {
  std::string_view name;  // a view into the source of the tokens
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const HeaderClassName&) const = default;
};

/// The class names of the header [first, end): a `Dot` outside parentheses
/// and brackets followed by an `Ident` or `CustomPropertyName`.
std::vector<HeaderClassName>
collect_class_selector_names_from_header(std::span<const lex::Token> tokens, std::size_t first,
                                         std::size_t end);

/// For a header that starts with the functional local form (":local("), the
/// class names inside its parentheses; the range is expected to end with the
/// closing parenthesis. None for any other header.
std::optional<std::vector<HeaderClassName>>
collect_local_function_selector_names(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end);

/// "global" or "local" when the header is the bare scope marker ":global" or
/// ":local" (whatever follows it, except a parenthesis); none otherwise,
/// also for an at-rule header.
std::optional<std::string_view>
css_module_block_scope_marker_in_header(std::span<const lex::Token> tokens, std::size_t first,
                                        std::size_t end);

/// Whether the header names nothing local: it holds ":global" and no class
/// name outside parentheses, and no local function with names.
bool css_module_header_is_global_only(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end);

}  // namespace zavel_parser::facts::selectors
