// Selector compression: :is() and :where() lose repeated arguments, a nested
// call of the same name is flattened into them and a one-argument :is() that
// can stand bare is unwrapped; an :is() of plain classes at the top of a
// selector becomes one selector per class; repeated selectors of a rule's
// list go; keyframe selectors take their short aliases.
//
// Invariants: a rewrite never changes what a selector matches or its
// specificity: an argument is unwrapped only when it is one compound selector
// that cannot fuse with what stands before the call, classes are expanded
// only outside every other function, bracket and string, and :where() is
// never unwrapped. Only selectors are touched: :is() and :where() calls are
// rewritten where a "{" follows them (a rule or at-rule prelude, never a
// declaration value) and not inside an @supports selector() test. Only the
// expansion of :is() may lengthen the text. Pure apart from the calling
// thread's lex cache.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::selector {

using helpers::source_rewrite::RewriteResult;

/// The selector-is-where-compression pass over `text` lexed in `dialect`, in
/// four phases, each over the previous one's text: :is()/:where() arguments,
/// :is() class-list expansion, selector-list deduplication and keyframe
/// selector aliases ("from" is "0%", "100%" is "to"). The last two write one
/// text together unless a list deduplicated lies in a keyframes block. The
/// count adds the edits of all four. Never fails.
RewriteResult compress_css_is_where_selectors_with_lexer(std::string_view text,
                                                         zavel_syntax::StyleDialect dialect);

/// `arguments` without the texts that repeat an earlier one byte for byte;
/// first occurrences keep their order.
std::vector<std::string> dedupe_selector_arguments(std::span<const std::string> arguments);

/// The trimmed argument texts of the tokens `[first, end)` of `tokens`, split
/// at commas outside parentheses and brackets (comments stay in their
/// argument); none when an argument is empty (also an empty run or a
/// trailing comma) or a ")" or "]" has no opener.
std::optional<std::vector<std::string>>
split_top_level_selector_arguments(const runtime::lex_cache::LexTokenList& tokens,
                                   std::size_t first, std::size_t end);

/// Whether a text is exactly one call of a selector function, and its
/// arguments when it is.
struct ExactSelectorFunctionArgument {
  enum class Kind : uint8_t {
    NotMatched = 0,  // not exactly one call of the function
    Malformed = 1,   // one call whose parentheses do not close or whose arguments do not split
    Arguments = 2,
  };
  Kind kind = Kind::NotMatched;
  std::vector<std::string> arguments{};  // for `Arguments` only
  bool operator==(const ExactSelectorFunctionArgument&) const = default;
};

/// `text`, trimmed and lexed as CSS, read as ":" + `name` (ASCII
/// case-insensitive) + "(" arguments ")" with nothing after it.
ExactSelectorFunctionArgument parse_exact_selector_function_argument(std::string_view text,
                                                                     std::string_view name);

/// `arguments` with every argument that is exactly an ":is(" call replaced
/// by that call's arguments, one level deep; none when such a call is
/// malformed.
std::optional<std::vector<std::string>>
flatten_nested_is_selector_arguments(std::span<const std::string> arguments);

/// The same for ":where(".
std::optional<std::vector<std::string>>
flatten_nested_where_selector_arguments(std::span<const std::string> arguments);

/// The alias of one keyframe selector (trimmed, ASCII lower-cased): "from"
/// gives "0%", "100%" and "to" give "to"; anything else none.
std::optional<std::string> normalize_keyframe_selector_alias(std::string_view text);

}  // namespace zavel_transform_passes::domains::selector
