// Flow-relative longhands of one block merged into their axis shorthands
// (margin-block and margin-inline, border-block-color and so on), and the
// small value readers the other shorthand families share: one component
// without its important marker, and the one- or two-value form of an axis
// pair.
//
// Invariant: pure functions of the declarations and their token list; a
// window that cannot be read gives no replacement and nothing else.
#pragma once

#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::shorthand_logical {

using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;

/// The marker an important merged value carries, written directly after it.
inline constexpr std::string_view IMPORTANT_SUFFIX = "!important";

/// `components` of an important value without its marker: a last component
/// "!important" or "important" (ASCII case folded) is dropped, a last
/// component ending in "!important" loses that suffix. Untouched when
/// `important` is false or the list is empty.
void strip_important_marker(std::vector<std::string>& components, bool important);

/// The one top-level component of `value` left after its important marker is
/// stripped (when `important`); none when the value does not split or more
/// or fewer than one component remains.
std::optional<std::string> single_component_value_without_important(std::string_view value,
                                                                    bool important);

/// The top-level components of `value` left after its important marker is
/// stripped (when `important`), joined by one space each; their inner
/// spacing, part of a string inside one, is kept. None when the value does
/// not split or nothing is left.
std::optional<std::string> joined_components_without_important(std::string_view value,
                                                               bool important);

/// `first` when the two are byte for byte equal, otherwise "first second".
std::string compressed_two_axis_shorthand_value(std::string_view first, std::string_view second);

/// Whether every declaration of `window` has the first one's important flag.
bool importance_is_uniform(std::span<const SimpleDeclarationSlice> window);

/// Whether `window` is declarations named exactly `names`, in that order.
bool window_names_are(std::span<const SimpleDeclarationSlice> window,
                      std::span<const std::string_view> names);

/// "shorthand: value" with the important marker when `important`, and ";".
/// None when the value ends with a backslash, which would escape the marker
/// or the ";" after it.
std::optional<std::string> shorthand_declaration_text(std::string_view shorthand,
                                                      std::string_view value, bool important);

/// The declaration text of `shorthand_declaration_text` as a replacement of
/// `window`, from its first declaration's start to its last one's end; none
/// when the text is longer than that range (a value repeated across axes can
/// make it so), since a merge must never grow the sheet; none when a
/// longhand of the window holds a CSS-wide keyword, which a shorthand takes
/// only alone; and none when a longhand calls var(), env() or attr()
/// (`calls_substitution_function`), whose failed substitution would void
/// the whole shorthand instead of that longhand. Every merge of the
/// shorthand families is built here.
std::optional<SourceReplacement> merged_declaration(std::span<const SimpleDeclarationSlice> window,
                                                    std::string_view shorthand,
                                                    std::string_view value, bool important);

/// `single_component_value_without_important` of the first of `declarations`
/// named exactly `longhand`; none when no declaration has that name.
std::optional<std::string>
logical_family_value(std::span<const SimpleDeclarationSlice> declarations,
                     std::string_view longhand, bool important);

/// The axis merges of one block's declarations, in the order they were
/// found: first every window of four that holds the four flow-relative
/// longhands of one family (in any order, each once), then every window of
/// two that holds the start and end longhand of one axis and overlaps none
/// of the replacements found before it. Four-longhand results may overlap
/// each other; the caller decides which to apply. Windows must be adjacent
/// and uniform in importance.
std::vector<SourceReplacement>
collect_logical_two_axis_replacements(const LexTokenList& tokens,
                                      std::span<const SimpleDeclarationSlice> declarations);

}  // namespace zavel_transform_passes::domains::shorthand_logical
