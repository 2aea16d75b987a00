// Comparisons and checks of CSS identifiers as written in a source.
#pragma once

#include "zavel-transform-passes/src/helpers/collections.hpp"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zavel_transform_passes::helpers::identifiers {

/// Whether `a` and `b` name the same identifier once their CSS escapes are
/// decoded; case-sensitive.
bool css_identifier_names_match(std::string_view a, std::string_view b);

/// `name` with its CSS escapes decoded: the identity that
/// `css_identifier_names_match` compares.
std::string decoded_css_identifier(std::string_view name);

/// `name` trimmed of white space and without one leading ".": a class name
/// as a list of names outside any selector may write it. A view into
/// `name`; blank when it names no class.
std::string_view class_name_without_leading_dot(std::string_view name);

/// Class names looked up as identifiers: two spellings that decode alike are
/// one name. Immutable after construction.
class CssClassNameSet {
public:
  CssClassNameSet() = default;
  /// The names of `names` after `class_name_without_leading_dot`, blank
  /// ones dropped.
  explicit CssClassNameSet(std::span<const std::string> names);

  /// Adds `name`, spelled as a selector spells it.
  void insert(std::string_view name);
  bool empty() const { return keys_.empty(); }
  /// Whether `name`, spelled as a selector spells it, is in the set.
  bool contains(std::string_view name) const;

private:
  std::unordered_set<std::string, collections::TransparentTextHash, std::equal_to<>> keys_;
};

/// Whether every character of `text` is "-", "_", an ASCII letter or digit,
/// or non-ASCII: a name that needs no escape. The empty text is plain.
bool css_identifier_text_is_plain(std::string_view text);

/// Whether `text` begins with `at_keyword` (ASCII case folded) as a whole
/// at-keyword: the byte after it, if any, continues no name ("@media(" and
/// "@media x" do, "@media-x", "@mediax", "@media\\x" and "@media" then a NUL
/// name other at-rules).
bool begins_with_at_keyword(std::string_view text, std::string_view at_keyword);

/// `text` trimmed of white space when it is a custom property name (at least
/// three bytes, "--" first); a view into `text`.
std::optional<std::string_view> normalize_custom_property_name(std::string_view text);

}  // namespace zavel_transform_passes::helpers::identifiers
