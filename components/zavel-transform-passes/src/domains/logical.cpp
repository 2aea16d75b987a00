/*
 * Rewrites flow-relative CSS declarations as physical ones, one block at a time. The entry point
 * walks the token list and, for each outermost pair of matched braces, collects the block's simple
 * declarations and derives a side and axis mapping from its own "direction" and "writing-mode".
 * Each declaration is then looked up by exact name in constant tables, whose rows say how to build
 * the physical name from that mapping, and its text becomes a replacement over the declaration's
 * source range. Nothing is written until the walk ends, when the gathered replacements are applied
 * to the text together. A declaration that cannot be lowered yields no replacement and keeps its
 * source text.
 */
#include "zavel-transform-passes/src/domains/logical.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <cassert>
#include <vector>

namespace zavel_transform_passes::domains::logical {
namespace {

using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using enum PhysicalSide;

// Where the flow-relative sides and axes of one block lie.
struct FlowMapping {
  // The defaults describe horizontal-tb with ltr. The horizontal branch of block_flow_mapping
  // overrides the inline sides only and relies on the other defaults, so changing one here changes
  // that branch too.
  PhysicalSide block_start = Top;
  PhysicalSide block_end = Bottom;
  PhysicalSide inline_start = Left;
  PhysicalSide inline_end = Right;
  // These hold size property names, not sides: with the block axis at "height", "min-block-size"
  // becomes "min-height".
  std::string_view block_axis = "height";
  std::string_view inline_axis = "width";
  // True when the inline axis runs left to right or right to left. Corner naming needs it to tell
  // which of its two sides is the top or bottom one.
  bool horizontal = true;
};

// The mapping a block's own last "writing-mode" and "direction" give; none
// when it does not state a direction or states either in any other words.
std::optional<FlowMapping>
block_flow_mapping(std::span<const SimpleDeclarationSlice> declarations) {
  // A block silent on "writing-mode" is read as horizontal-tb, while a missing "direction" has no
  // default and stops the lowering.
  std::string_view writing_mode = "horizontal-tb";
  std::optional<std::string_view> direction;
  for (const SimpleDeclarationSlice& declaration : declarations) {
    // Later declarations overwrite earlier ones, so the last one in the block decides, wherever it
    // stands relative to the logical declarations.
    if (declaration.property == "writing-mode") writing_mode = declaration.value;
    if (declaration.property == "direction") direction = declaration.value;
  }
  // The comparison is with the whole value, so "inherit" or a var() call gives no mapping: the
  // sides could not be told from the block alone.
  if (!direction || (*direction != "ltr" && *direction != "rtl")) return std::nullopt;
  const bool ltr = *direction == "ltr";
  if (writing_mode == "horizontal-tb") {
    return FlowMapping{.inline_start = ltr ? Left : Right, .inline_end = ltr ? Right : Left};
  }
  if (writing_mode != "vertical-rl" && writing_mode != "vertical-lr") return std::nullopt;
  // In vertical-rl the lines stack from the right edge leftwards, so the block starts on the
  // right; vertical-lr mirrors that. "direction" then only picks top or bottom for the inline
  // axis: vertical-rl with rtl gives block start right and inline start bottom.
  const bool right_to_left = writing_mode == "vertical-rl";
  return FlowMapping{.block_start = right_to_left ? Right : Left,
                     .block_end = right_to_left ? Left : Right,
                     .inline_start = ltr ? Top : Bottom,
                     .inline_end = ltr ? Bottom : Top,
                     .block_axis = "width",
                     .inline_axis = "height",
                     .horizontal = false};
}

enum class Axis : uint8_t { Block, Inline };
enum class Edge : uint8_t { Start, End };

// The one place where an axis and an edge become a physical side, so the tables can stay
// independent of writing mode. Under horizontal-tb and rtl, Inline with Start gives Right.
PhysicalSide side_of(const FlowMapping& mapping, Axis axis, Edge edge) {
  if (axis == Axis::Block) return edge == Edge::Start ? mapping.block_start : mapping.block_end;
  return edge == Edge::Start ? mapping.inline_start : mapping.inline_end;
}

// A logical property with one physical equivalent: `prefix` + the side +
// `suffix` ("margin-" "" gives "margin-top"), or an axis size.
struct OneSideProperty {
  std::string_view name;
  Axis axis;
  Edge edge;
  // The prefix and suffix carry their own hyphens, since side_property joins the parts without
  // adding any.
  std::string_view prefix;
  std::string_view suffix;
};

// A row here passes its value on unchanged, which also suits a shorthand confined to one side,
// such as "border-inline-start". A property that sets two sides belongs in TWO_SIDE_PROPERTIES,
// where the value is divided.
constexpr OneSideProperty ONE_SIDE_PROPERTIES[] = {
    {"inset-block-start", Axis::Block, Edge::Start, "", ""},
    {"inset-block-end", Axis::Block, Edge::End, "", ""},
    {"inset-inline-start", Axis::Inline, Edge::Start, "", ""},
    {"inset-inline-end", Axis::Inline, Edge::End, "", ""},
    {"margin-block-start", Axis::Block, Edge::Start, "margin-", ""},
    {"margin-block-end", Axis::Block, Edge::End, "margin-", ""},
    {"margin-inline-start", Axis::Inline, Edge::Start, "margin-", ""},
    {"margin-inline-end", Axis::Inline, Edge::End, "margin-", ""},
    {"padding-block-start", Axis::Block, Edge::Start, "padding-", ""},
    {"padding-block-end", Axis::Block, Edge::End, "padding-", ""},
    {"padding-inline-start", Axis::Inline, Edge::Start, "padding-", ""},
    {"padding-inline-end", Axis::Inline, Edge::End, "padding-", ""},
    {"border-block-start", Axis::Block, Edge::Start, "border-", ""},
    {"border-block-end", Axis::Block, Edge::End, "border-", ""},
    {"border-inline-start", Axis::Inline, Edge::Start, "border-", ""},
    {"border-inline-end", Axis::Inline, Edge::End, "border-", ""},
    {"border-block-start-color", Axis::Block, Edge::Start, "border-", "-color"},
    {"border-block-start-style", Axis::Block, Edge::Start, "border-", "-style"},
    {"border-block-start-width", Axis::Block, Edge::Start, "border-", "-width"},
    {"border-block-end-color", Axis::Block, Edge::End, "border-", "-color"},
    {"border-block-end-style", Axis::Block, Edge::End, "border-", "-style"},
    {"border-block-end-width", Axis::Block, Edge::End, "border-", "-width"},
    {"border-inline-start-color", Axis::Inline, Edge::Start, "border-", "-color"},
    {"border-inline-start-style", Axis::Inline, Edge::Start, "border-", "-style"},
    {"border-inline-start-width", Axis::Inline, Edge::Start, "border-", "-width"},
    {"border-inline-end-color", Axis::Inline, Edge::End, "border-", "-color"},
    {"border-inline-end-style", Axis::Inline, Edge::End, "border-", "-style"},
    {"border-inline-end-width", Axis::Inline, Edge::End, "border-", "-width"},
};

// An axis size: "{prefix}{axis}" ("min-" and the block axis).
struct SizeProperty {
  std::string_view name;
  Axis axis;
  std::string_view prefix;
};

constexpr SizeProperty SIZE_PROPERTIES[] = {
    {"block-size", Axis::Block, ""},           {"inline-size", Axis::Inline, ""},
    {"min-block-size", Axis::Block, "min-"},   {"max-block-size", Axis::Block, "max-"},
    {"min-inline-size", Axis::Inline, "min-"}, {"max-inline-size", Axis::Inline, "max-"},
};

// A corner radius: its block edge, then its inline edge.
struct CornerProperty {
  std::string_view name;
  // The first edge word in the name is the block one: "border-start-end-radius" is block start and
  // inline end. Swapping the two fields would move the radius to another corner.
  Edge block;
  Edge inline_edge;
};

constexpr CornerProperty CORNER_PROPERTIES[] = {
    {"border-start-start-radius", Edge::Start, Edge::Start},
    {"border-start-end-radius", Edge::Start, Edge::End},
    {"border-end-start-radius", Edge::End, Edge::Start},
    {"border-end-end-radius", Edge::End, Edge::End},
};

// A two-side shorthand: the longhands are `prefix` + the side + `suffix`.
struct TwoSideProperty {
  std::string_view name;
  Axis axis;
  std::string_view prefix;
  std::string_view suffix;
};

// "border-block" and "border-inline" are left out on purpose of this table's rule: their
// components are a width, a style and a color, not a start and an end, so splitting "1px solid"
// here would give each side half a border. lowered_declaration handles them apart.
constexpr TwoSideProperty TWO_SIDE_PROPERTIES[] = {
    {"inset-block", Axis::Block, "", ""},
    {"inset-inline", Axis::Inline, "", ""},
    {"margin-block", Axis::Block, "margin-", ""},
    {"margin-inline", Axis::Inline, "margin-", ""},
    {"padding-block", Axis::Block, "padding-", ""},
    {"padding-inline", Axis::Inline, "padding-", ""},
    {"scroll-margin-block", Axis::Block, "scroll-margin-", ""},
    {"scroll-margin-inline", Axis::Inline, "scroll-margin-", ""},
    {"scroll-padding-block", Axis::Block, "scroll-padding-", ""},
    {"scroll-padding-inline", Axis::Inline, "scroll-padding-", ""},
    {"border-block-color", Axis::Block, "border-", "-color"},
    {"border-block-style", Axis::Block, "border-", "-style"},
    {"border-block-width", Axis::Block, "border-", "-width"},
    {"border-inline-color", Axis::Inline, "border-", "-color"},
    {"border-inline-style", Axis::Inline, "border-", "-style"},
    {"border-inline-width", Axis::Inline, "border-", "-width"},
};

// Linear search by exact name. The result points into the constant table, so it stays valid for
// the whole run; null means the table has no such row, which sends lowered_declaration on to the
// next table.
template <class Row, std::size_t N>
const Row* row_named(const Row (&rows)[N], std::string_view name) {
  const auto found = std::find_if(std::begin(rows), std::end(rows),
                                  [&](const Row& row) { return row.name == name; });
  return found == std::end(rows) ? nullptr : found;
}

// Empty prefix and suffix give the bare side, which is how "inset-inline-start" becomes "left".
std::string side_property(std::string_view prefix, PhysicalSide side, std::string_view suffix) {
  return std::string(prefix).append(physical_side_name(side)).append(suffix);
}

std::string declaration_text(std::string_view property, std::string_view value) {
  return std::string(property).append(": ").append(value).append(";");
}

// The two longhands of a shorthand, start side first, from a value of one
// component (both take it) or two (one each); none for any other count. An
// important shorthand writes both important: the marker is read off first,
// never split into a component of its own.
std::optional<std::string> two_side_text(const std::string& start, const std::string& end,
                                         std::string_view value) {
  const std::string_view unmarked = helpers::declarations::value_without_important(value);
  // A var(), env() or attr() call may stand for both sides ("1px 2px") or
  // fail and void the shorthand as a whole: split into one reference a side,
  // neither reads as the shorthand did.
  if (zavel_value_lattice::functions::calls_substitution_function(unmarked)) return std::nullopt;
  // A changed length means a marker was taken off, and it is put back on both longhands. With ltr
  // and horizontal-tb, "margin-inline: 1px 2px !important" becomes "margin-left: 1px!important;
  // margin-right: 2px!important;".
  const std::string_view marker = unmarked.size() == value.size() ? "" : "!important";
  const auto components =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(unmarked);
  // Only white space outside functions separates components, so "calc(1px + 2px) 0" counts as two.
  if (!components || components->empty() || components->size() > 2) return std::nullopt;
  for (const std::string& component : *components) {
    // Catches a "!" word or a bare "important" still present after the marker was read off. In
    // "1px !foo" the second component would otherwise be written as the end side's value.
    const zavel_syntax::keyword::CssKeywordText word(component);
    if (component.starts_with('!') || word.equals("important")) return std::nullopt;
  }
  const std::string& first = components->front();
  // With one component, front and back are the same element, so both sides get the same value.
  const std::string& second = components->back();
  return declaration_text(start, first + std::string(marker)) + " " +
         declaration_text(end, second + std::string(marker));
}

// The physical text of one logical declaration under `mapping`; none for a
// property no rule names or a shorthand value that does not split.
std::optional<std::string> lowered_declaration(const FlowMapping& mapping,
                                               const SimpleDeclarationSlice& declaration) {
  // No name stands in two tables, so the order of the lookups does not affect the result.
  const std::string_view property = declaration.property;
  const std::string_view value = declaration.value;
  if (const SizeProperty* size = row_named(SIZE_PROPERTIES, property)) {
    const std::string_view axis =
        size->axis == Axis::Block ? mapping.block_axis : mapping.inline_axis;
    return declaration_text(std::string(size->prefix).append(axis), value);
  }
  if (const OneSideProperty* one = row_named(ONE_SIDE_PROPERTIES, property)) {
    return declaration_text(
        side_property(one->prefix, side_of(mapping, one->axis, one->edge), one->suffix), value);
  }
  if (const CornerProperty* corner = row_named(CORNER_PROPERTIES, property)) {
    const PhysicalSide block = side_of(mapping, Axis::Block, corner->block);
    const PhysicalSide inline_side = side_of(mapping, Axis::Inline, corner->inline_edge);
    // Physical corner names put top or bottom first, but which logical edge supplies it depends on
    // the mode. For "border-start-end-radius" under vertical-rl and ltr, block start is right and
    // inline end is bottom, so the name is "border-bottom-right-radius".
    const PhysicalSide vertical = mapping.horizontal ? block : inline_side;
    const PhysicalSide horizontal = mapping.horizontal ? inline_side : block;
    const std::string corner_name = std::string("border-")
                                        .append(physical_side_name(vertical))
                                        .append("-")
                                        .append(physical_side_name(horizontal))
                                        .append("-radius");
    return declaration_text(corner_name, value);
  }
  if (const TwoSideProperty* two = row_named(TWO_SIDE_PROPERTIES, property)) {
    return two_side_text(
        side_property(two->prefix, side_of(mapping, two->axis, Edge::Start), two->suffix),
        side_property(two->prefix, side_of(mapping, two->axis, Edge::End), two->suffix), value);
  }
  if (property == "border-block" || property == "border-inline") {
    const Axis axis = property == "border-block" ? Axis::Block : Axis::Inline;
    const auto [start, end] = border_side_property_pair(
        side_of(mapping, axis, Edge::Start), side_of(mapping, axis, Edge::End), std::nullopt);
    // The whole value is repeated for both sides, including any important marker in it, so nothing
    // has to be split.
    return declaration_text(start, value) + " " + declaration_text(end, value);
  }
  return std::nullopt;
}

// `left` and `right` are the token indexes of the block's braces. The mapping is settled from all
// declarations before any is lowered, because a "direction" at the end of the block also governs
// the declarations above it.
void append_block_edits(const runtime::lex_cache::LexTokenList& tokens, std::size_t left,
                        std::size_t right, std::vector<SourceReplacement>& edits) {
  const std::vector<SimpleDeclarationSlice> declarations =
      helpers::declarations::collect_simple_declarations_in_block(tokens, left, right);
  const std::optional<FlowMapping> mapping = block_flow_mapping(declarations);
  if (!mapping) return;
  for (const SimpleDeclarationSlice& declaration : declarations) {
    if (std::optional<std::string> lowered = lowered_declaration(*mapping, declaration)) {
      edits.push_back(
          {.start = declaration.start, .end = declaration.end, .text = std::move(*lowered)});
    }
  }
}

}  // namespace

RewriteResult lower_css_logical_to_physical_with_lexer(std::string_view text,
                                                       StyleDialect dialect) {
  // `tokens` below is a reference into what this handle holds, so the handle must outlive the
  // loop.
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  const runtime::lex_cache::LexTokenList& tokens = *shared;
  std::vector<SourceReplacement> edits;
  std::vector<std::size_t> right_brace_of;  // found on the first "{"
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != SyntaxKind::LeftBrace) continue;
    // Computed once and indexed by token position. Text without a "{" never pays for the matching.
    if (right_brace_of.empty())
      right_brace_of = helpers::tokens::matching_right_brace_indexes(tokens);
    const std::size_t right = right_brace_of[i];
    // An unclosed "{" is skipped by itself; the walk goes on with the next token, so a matched
    // block after it is still visited.
    if (right == helpers::tokens::NO_MATCHING_BRACE) continue;
    append_block_edits(tokens, i, right, edits);
    // Jumping to the closing brace passes over nested blocks. For a rule inside "@media", the
    // outer block is the one examined, and the inner rule gets no mapping of its own.
    i = right;
  }
  if (edits.empty()) return {.text = std::string(text), .count = 0};
  return helpers::source_rewrite::replace_source_ranges(text, edits);
}

std::string_view physical_side_name(PhysicalSide side) {
  switch (side) {
  case Top:
    return "top";
  case Right:
    return "right";
  case Bottom:
    return "bottom";
  case Left:
    return "left";
  }
  // Reached only by a value outside the four enumerators. With assertions compiled out, the result
  // is an empty name.
  assert(false && "unknown physical side");
  return "";
}

std::pair<std::string, std::string>
border_side_property_pair(PhysicalSide first, PhysicalSide second,
                          std::optional<std::string_view> suffix) {
  // The hyphen comes with the suffix, so "color" gives "border-top-color" and no suffix gives
  // plain "border-top".
  const std::string tail = suffix ? "-" + std::string(*suffix) : std::string();
  return {side_property("border-", first, tail), side_property("border-", second, tail)};
}

}  // namespace zavel_transform_passes::domains::logical
