// Readers of selector texts: the branches of a selector list, the ends of
// scoping pseudo-classes, simple class selectors and the class names that
// own a selector (the classes a rule is attached to for tree shaking and
// renaming).
//
// Invariant: pure; anything unreadable is an ordinary "none".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::helpers::selectors {

/// The trimmed branches of a selector list split at top-level commas (not
/// inside strings, parentheses or brackets); none for a blank text, an empty
/// branch, an unbalanced ")" or "]", or an open string or bracket at the end.
std::optional<std::vector<std::string>> split_css_selector_list(std::string_view text);

/// The branches of `split_css_selector_list` as views into `text`, written
/// into `branches` (emptied first) so that a caller splitting many lists
/// reuses one buffer; false where that gives none.
bool split_css_selector_list_views(std::string_view text, std::vector<std::string_view>& branches);

/// The offset past the ")" of a ":local(" call at `offset` (the name in any
/// case); none when there is none or it does not close.
std::optional<uint64_t> local_pseudo_function_end(std::string_view text, uint64_t offset);

/// The same for ":global(".
std::optional<uint64_t> global_pseudo_function_end(std::string_view text, uint64_t offset);

/// The same for ":" + `name` + "(".
std::optional<uint64_t> selector_named_pseudo_function_end(std::string_view text, uint64_t offset,
                                                           std::string_view name);

/// The class name of a selector that is one class and nothing else, also
/// inside ":local(...)"; escapes are kept as written. None for anything else
/// (".a.b", "div", ".a:hover").
std::optional<std::string> simple_class_selector_name(std::string_view text);

/// The names of a comma-separated list of simple class selectors; none when
/// any part is not one.
std::optional<std::vector<std::string>> simple_class_selector_names(std::string_view text);

/// The class names that own a selector list: for each branch, its first
/// top-level class (through ":local", ":is" and ":where"; never inside
/// ":global", ":not" or ":has"); each name once, in order. None when a branch
/// has no owner or holds a backslash.
std::optional<std::vector<std::string>> selector_list_owner_class_names(std::string_view text);

/// The owner class names of one branch; none for a branch with a backslash
/// anywhere in it.
std::optional<std::vector<std::string>> selector_branch_owner_class_names(std::string_view text);

}  // namespace zavel_transform_passes::helpers::selectors
