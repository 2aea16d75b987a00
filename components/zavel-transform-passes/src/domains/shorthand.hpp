// The shorthand-combining pass: every block's runs of longhands written as
// their shorthands and its shorthand declarations written shorter, through
// the families of this module and of the sibling modules (motion, font,
// line, text, list, position, logical); the longhand-merge proof candidates
// of the same families; and the box-like, flex, border-radius, border-image
// and background families themselves. Each family reads a fixed window of
// adjacent declarations of one block and returns at most one replacement
// that writes them as their shorthand; the value functions shorten one
// shorthand value on its own.
//
// Invariant: pure functions of the declarations and their token list; a
// window or value that cannot be read gives no result, and the declarations
// stay as written. A replacement covers its window from the first
// declaration's start to the last one's end, and its text is one declaration
// with ": " and a final ";". A merge into a shorthand that resets longhands
// outside the window is made only when the block declares each of those
// again later (`ShorthandBlock`). Nothing is merged or written shorter over
// a value that calls var(), env() or attr(): what it stands for is known
// only at computed-value time, and a shorthand whose substitution fails
// loses every longhand it sets. The pass never makes its text longer, and
// writes a declaration the value grammar refuses only over one the grammar
// refuses too, in Less or SCSS.
// Keywords compare ASCII case-insensitively.
#pragma once

#include "zavel-cascade/src/proofs.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/domains/shorthand_resets.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::domains::shorthand {

using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::RewriteResult;
using helpers::source_rewrite::SourceReplacement;
using shorthand_resets::ShorthandBlock;

// The pass.

/// `text` with the replacements of every block whose "{" has a matching "}"
/// applied (`collect_shorthand_replacements_in_block`, nested blocks each on
/// their own): in order of start, a replacement that overlaps one already
/// applied skipped, so its declarations stay as written. The count is the
/// number applied; a text without any is returned as it came with 0. Lexes
/// through the calling thread's lex cache; linear in the number of
/// declarations of each block.
RewriteResult combine_css_shorthands_with_lexer(std::string_view text,
                                                zavel_syntax::StyleDialect dialect);

/// The replacements of the block whose "{" is token `open` and whose
/// matching "}" is token `close` of `tokens` (the lex of `text` in
/// `dialect`), in the order the eighteen steps of the pass find them: the
/// merges of eight, seven, six, five, four and three longhands, the pair
/// merges, the background merges, the single declarations written shorter,
/// the flex merges, the logical axis merges and the removal of flex
/// longhands a later `flex` overrides. Replacements may overlap; whoever
/// applies them keeps the first.
std::vector<SourceReplacement>
collect_shorthand_replacements_in_block(std::string_view text, const LexTokenList& tokens,
                                        std::size_t open, std::size_t close,
                                        zavel_syntax::StyleDialect dialect);

/// The same for a block's declarations already collected.
std::vector<SourceReplacement> collect_shorthand_replacements_for_declarations(
    std::string_view text, const LexTokenList& tokens,
    std::span<const SimpleDeclarationSlice> declarations, zavel_syntax::StyleDialect dialect);

/// Whether the declarations in [`start`, `end`) of `tokens` may be written
/// with their values split at white space and joined with single spaces, as
/// every replacement of the pass writes them: not when they hold an
/// unterminated string or url (which ends at a line break and would run on
/// over what follows), a Less JavaScript escape (its backquotes are no
/// quotes to the splitter) or a lone backslash (which would escape the
/// space). The pass drops the replacements over any other.
bool declarations_can_be_respaced(const LexTokenList& tokens, uint64_t start, uint64_t end);

/// The shorter value of one shorthand declaration (inset, margin, padding,
/// the border and outline lines, the logical pairs, gap, place, overflow,
/// flex, flex-flow, font, border-radius, the repeats, animation, transition,
/// list-style, text-decoration, text-emphasis-position), without its
/// important marker; none when its property has no rule, its value does not
/// read or calls var(), env() or attr(), it is already shortest, or it is
/// important without ending in "!important".
std::optional<std::string>
shorten_shorthand_declaration_value(const SimpleDeclarationSlice& declaration);

// Proof candidates.

/// One merge of longhands into a shorthand that a family offers, with the
/// cascade model's verdict on it.
struct LonghandMergeProofCandidateV0 {
  std::string shorthand_property{};
  uint64_t start = 0;                              // the first declaration's start
  uint64_t end = 0;                                // the last declaration's end, exclusive
  std::vector<std::string> longhand_properties{};  // in window order
  std::vector<zavel_cascade::proofs::BoxLonghandInputV0> longhand_inputs{};
  zavel_cascade::proofs::ShorthandCombinationProofV0 proof{};
  bool operator==(const LonghandMergeProofCandidateV0&) const = default;
};

/// Whether `shorthand` is one of the 38 shorthands a merge candidate may
/// name (compared exactly).
bool is_longhand_merge_candidate_shorthand(std::string_view shorthand);

/// Appends the candidate of `replacement`, a merge of `window`, to `block`
/// unless its text names no candidate shorthand before its first ":" or
/// `block` already holds one with the same start, end and shorthand among
/// the candidates of the window's start at its end.
void push_longhand_merge_candidate_for_replacement(
    std::span<const SimpleDeclarationSlice> window, const SourceReplacement& replacement,
    std::vector<LonghandMergeProofCandidateV0>& block);

/// The merge candidates of every block of `text` in `dialect`, block by
/// block in order of the "{": the merges of eight, seven, six and five
/// longhands as the pass finds them, and every merge any family of four,
/// three and two longhands offers at any position, overlapping or not (the
/// box merge before its proof, so the candidate carries the proof's
/// verdict). The single-declaration rewrites, text-emphasis, the logical
/// two-axis merges and the flex removal give none. Lexes through the lex
/// cache; linear in the number of declarations of each block.
std::vector<LonghandMergeProofCandidateV0>
collect_longhand_merge_proof_candidates_with_lexer(std::string_view text,
                                                   zavel_syntax::StyleDialect dialect);

/// The pass and the merge candidates of `text`, as
/// `combine_css_shorthands_with_lexer` and
/// `collect_longhand_merge_proof_candidates_with_lexer` give them, from one
/// reading of its blocks.
struct ShorthandCombinationV0 {
  RewriteResult rewrite{};
  std::vector<LonghandMergeProofCandidateV0> candidates{};
};
ShorthandCombinationV0 combine_css_shorthands_with_candidates(std::string_view text,
                                                              zavel_syntax::StyleDialect dialect);

// Box values.

/// The text written for one box side `value` into which `merged` (the sides
/// found equal to it) are folded: its canonical form when a merged side is
/// spelled differently but canonically equal, otherwise `value` as written.
std::string box_component_output(std::string_view value, std::span<const std::string> merged);

/// The shortest box text of (top, right, bottom, left); none unless there
/// are exactly four values.
std::optional<std::string> compress_box_shorthand_values(std::span<const std::string> values);

/// One box shorthand value (one to four components, expanded by the side
/// rule) compressed; none when it does not read or nothing changes.
std::optional<std::string> compress_box_shorthand_value(std::string_view value);

/// The four side longhands of margin, padding, border-color, border-style,
/// border-width, scroll-margin or scroll-padding, picked by the first
/// declaration's name, when the longhand-merge proof accepts them.
std::optional<SourceReplacement>
box_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                           std::span<const SimpleDeclarationSlice> window);

/// The same merge before the proof is asked: the four sides in order,
/// adjacent, one component each, whatever their importance. What the merge
/// candidates offer the proof; the pass applies only what it admits.
std::optional<SourceReplacement>
unproved_box_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                    std::span<const SimpleDeclarationSlice> window);

/// top, right, bottom and left, in that order and not important, as `inset`.
std::optional<SourceReplacement>
inset_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                             std::span<const SimpleDeclarationSlice> window);

/// row-gap and column-gap, in either order, as `gap`.
std::optional<SourceReplacement>
gap_axis_replacement_for_declarations(const LexTokenList& tokens,
                                      std::span<const SimpleDeclarationSlice> window);

// Overflow and place.

/// The lower-cased overflow keyword (auto, clip, hidden, scroll, visible) of
/// `value`; none for anything else.
std::optional<std::string> normalize_overflow_axis_keyword(std::string_view value);

/// overflow-x and overflow-y, in either order and not important, as
/// `overflow` with x first.
std::optional<SourceReplacement>
overflow_axis_replacement_for_declarations(const LexTokenList& tokens,
                                           std::span<const SimpleDeclarationSlice> window);

/// Whether `shorthand` takes two-word alignment values ("place-self" and
/// "place-items").
bool place_axis_allows_multi_token_alignment(std::string_view shorthand);

/// Whether `word` is a position that may follow "legacy" (exact match).
bool is_legacy_justify_items_position(std::string_view word);

/// The lower-cased value of one place axis (`axis` 0 align, 1 justify) of
/// `shorthand`, its important marker stripped when `important`; none for a
/// value the shorthand cannot carry.
std::optional<std::string> normalize_place_axis_value(std::string_view shorthand, int axis,
                                                      std::string_view value, bool important);

/// The `shorthand` value of two normalised axis values.
std::string compressed_place_axis_value(std::string_view shorthand, std::string_view align,
                                        std::string_view justify);

/// An align and a justify longhand of one kind, in either order, as
/// `place-content`, `place-items` or `place-self`.
std::optional<SourceReplacement>
place_axis_replacement_for_declarations(const LexTokenList& tokens,
                                        std::span<const SimpleDeclarationSlice> window);

// Flex.

/// A flex factor (one whole non-negative finite number) in its shortest
/// spelling; none otherwise.
std::optional<std::string> normalize_flex_number(std::string_view text);

/// The shortest `flex` value for (grow, shrink, basis); none when a part
/// does not read or no shorter form means the same.
std::optional<std::string> compress_flex_components(std::string_view grow, std::string_view shrink,
                                                    std::string_view basis);

/// The `flex-flow` value for (direction, wrap) without the initial values;
/// none for other keywords.
std::optional<std::string> compressed_flex_flow_components(std::string_view direction,
                                                           std::string_view wrap);

/// flex-grow, flex-shrink and flex-basis, each once in any order, as `flex`.
std::optional<SourceReplacement>
flex_longhand_replacement_for_declarations(const LexTokenList& tokens,
                                           std::span<const SimpleDeclarationSlice> window);

/// flex-direction and flex-wrap, in either order, as `flex-flow`.
std::optional<SourceReplacement>
flex_flow_replacement_for_declarations(const LexTokenList& tokens,
                                       std::span<const SimpleDeclarationSlice> window);

// Border radius.

/// (horizontal, vertical) radii of one corner value of one or two
/// components; none otherwise (a "/" included).
std::optional<std::pair<std::string, std::string>>
border_radius_corner_axes(std::string_view value);

/// One to four radii of one axis, expanded by the side rule and compressed.
std::optional<std::string> compress_border_radius_axis_values(std::span<const std::string> radii);

/// The four corner longhands in order, not important, as `border-radius`.
std::optional<SourceReplacement> border_radius_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> window);

// Border image.

/// `value` with its white space normalised; none when that leaves nothing.
std::optional<std::string> normalize_border_image_source_value(std::string_view value);

/// A slice, width or outset value with "fill" lower-cased (refused unless
/// `fill_allowed`) and, without "fill", its sides compressed; none for a
/// value with a lone "/" component.
std::optional<std::string> normalize_border_image_axis_value(std::string_view value,
                                                             bool fill_allowed);

/// One or two lower-cased repeat keywords, written once when equal.
std::optional<std::string> normalize_border_image_repeat_value(std::string_view value);

/// The `border-image` value of normalised parts without the initial ones;
/// none when every part is initial. A width of "1" between a slice and an
/// outset is left empty ("30//1") only when `may_write_double_slash`: in the
/// dialects where "//" opens a line comment it is written out ("30/1/1").
std::optional<std::string>
compressed_border_image_value(std::string_view source, std::string_view slice,
                              std::string_view width, std::string_view outset,
                              std::string_view repeat, bool may_write_double_slash);

/// The five border-image longhands in order as `border-image`, spelled so
/// that the text reads back in `dialect`.
std::optional<SourceReplacement>
border_image_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                    std::span<const SimpleDeclarationSlice> window,
                                                    zavel_syntax::StyleDialect dialect);

// Background.

/// `value`, trimmed, without a final "!important" (any case) and the white
/// space before it; none when it has no such marker or is blank.
std::optional<std::string> declaration_value_without_important(std::string_view value);

/// The one layer of a background longhand value, white space normalised;
/// none for a list of layers or a value that does not read.
std::optional<std::string> single_background_component_value(std::string_view value,
                                                             bool important);

/// The one-keyword form of a two-keyword repeat value ("repeat no-repeat" is
/// "repeat-x"); none when there is none or it is what was written.
std::optional<std::string> compress_background_repeat_value(std::string_view value);

/// Whether `block` holds a declaration outside `window` named "background"
/// or "background-*".
bool block_has_other_background_reset_sensitive_declarations(
    std::span<const SimpleDeclarationSlice> block, std::span<const SimpleDeclarationSlice> window);

/// Whether every longhand that `shorthand` resets beyond `window` is declared
/// again after the window in `block` (important when the window is), so the
/// merged shorthand's resets cannot change what another rule sets. False for
/// a shorthand with no such list. Indexes `block` on every call: the
/// families ask a `ShorthandBlock` built once instead.
bool shorthand_resets_are_redeclared_later(std::string_view shorthand,
                                           std::span<const SimpleDeclarationSlice> block,
                                           std::span<const SimpleDeclarationSlice> window);

/// background-image, background-repeat and background-color as
/// `background`, in a block that sets no other background property and
/// declares every longhand `background` resets later. The two conditions
/// exclude each other, so a window never merges: a merged `background`
/// would reset position, size, origin, clip and attachment that another
/// rule may set for the same element.
std::optional<SourceReplacement> background_component_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, const ShorthandBlock& block,
    std::span<const SimpleDeclarationSlice> window);

}  // namespace zavel_transform_passes::domains::shorthand
