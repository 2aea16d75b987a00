/*
 * Shortens CSS shorthands: neighbouring longhands merge into one shorthand, shorthands written
 * alone get a shorter equal value, and flex longhands that a later flex sets again are deleted.
 * For each declaration block the pass tells the class of each property, skips blocks that cannot
 * change, reads the rest into slices and asks a table of merge families about windows of
 * consecutive declarations. Replacements gather in one collector, which marks the declarations
 * they cover, so the order of the families decides who wins. At the end the replacements of the
 * blocks are applied to the text together. A second path records the same merges as proof
 * candidates.
 */
#include "zavel-transform-passes/src/domains/shorthand.hpp"

#include "zavel-abstract-value/src/value_grammar.hpp"
#include "zavel-cascade/src/proofs.hpp"
#include "zavel-cascade/src/properties.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/shorthand_font.hpp"
#include "zavel-transform-passes/src/domains/shorthand_line.hpp"
#include "zavel-transform-passes/src/domains/shorthand_list.hpp"
#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"
#include "zavel-transform-passes/src/domains/shorthand_motion.hpp"
#include "zavel-transform-passes/src/domains/shorthand_position.hpp"
#include "zavel-transform-passes/src/domains/shorthand_text.hpp"
#include "zavel-transform-passes/src/domains/unit.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace zavel_transform_passes::domains::shorthand {
namespace {

using helpers::ascii::ascii_lowercase;
using helpers::collections::is_one_of;

using helpers::ascii::normalize_ascii_whitespace;
using helpers::collections::join_with_spaces;
using helpers::declarations::declaration_ranges_are_adjacent;
using shorthand_logical::compressed_two_axis_shorthand_value;
using shorthand_logical::importance_is_uniform;
using shorthand_logical::IMPORTANT_SUFFIX;
using shorthand_logical::merged_declaration;
using shorthand_logical::single_component_value_without_important;
using shorthand_logical::window_names_are;
using zavel_syntax::keyword::CssKeywordText;
using zavel_value_lattice::functions::split_top_level_value_arguments;
using zavel_value_lattice::functions::split_top_level_whitespace_value_components;

using Components = std::vector<std::string>;

// The box shorthands; the name of a window's first declaration must be the
// first of one's longhands, which the cascade model lists.
constexpr std::array<std::string_view, 7> BOX_SHORTHANDS{
    "margin",       "padding",       "border-color",  "border-style",
    "border-width", "scroll-margin", "scroll-padding"};

// The order is the one in which compress_box_shorthand_values reads its values (index 0 is top, 3
// is left). The values of a matched window go to it by position, so another order here would swap
// sides.
constexpr std::array<std::string_view, 4> INSET_LONGHANDS{"top", "right", "bottom", "left"};

// Lower case, because the value is lower-cased before the lookup. The CSS-wide keywords are
// absent, which keeps "overflow-x: inherit" out of a merge: "overflow: inherit hidden" would not
// be valid CSS.
constexpr std::array<std::string_view, 5> OVERFLOW_KEYWORDS{"auto", "clip", "hidden", "scroll",
                                                            "visible"};

// A pair of longhands and the shorthand that sets both. The shorthand writes the align value first
// and the justify value second, whatever order the source had.
struct PlacePair {
  std::string_view align;
  std::string_view justify;
  std::string_view shorthand;
};

// The shorthand name of the row is also what decides how rich a value may be:
// place_axis_allows_multi_token_alignment and the "legacy" case of normalize_place_axis_value both
// test it.
constexpr std::array<PlacePair, 3> PLACE_PAIRS{{
    {"align-self", "justify-self", "place-self"},
    {"align-items", "justify-items", "place-items"},
    {"align-content", "justify-content", "place-content"},
}};

// The one-word values an axis may have, one list for both axes and the three shorthands. It is
// wider than the grammar of some of them ("space-between" is no align-self value), so it says
// which words the code can carry over, and the grammar is asked about the merged text later, in
// BlockReplacements::append.
constexpr std::array<std::string_view, 16> PLACE_SINGLE_KEYWORDS{
    "auto",     "normal",        "stretch",      "start",       "end",        "center",
    "left",     "right",         "flex-start",   "flex-end",    "self-start", "self-end",
    "baseline", "space-between", "space-around", "space-evenly"};

// The words that may follow "safe" or "unsafe". "stretch", "normal", "baseline" and the "space-"
// words are left out because CSS allows an overflow keyword before a position only.
constexpr std::array<std::string_view, 9> PLACE_OVERFLOW_POSITIONS{
    "start", "end", "center", "left", "right", "flex-start", "flex-end", "self-start", "self-end"};

// The words that may follow "legacy" in justify-items.
constexpr std::array<std::string_view, 3> LEGACY_POSITIONS{"left", "right", "center"};

// In the order of the arguments of compress_flex_components, which gets the values by this index
// and not by their place in the source.
constexpr std::array<std::string_view, 3> FLEX_LONGHANDS{"flex-grow", "flex-shrink", "flex-basis"};

// Shares no word with FLEX_WRAPS, so shorten_flex_flow can tell which of two components is the
// direction from the word alone.
constexpr std::array<std::string_view, 4> FLEX_DIRECTIONS{"row", "row-reverse", "column",
                                                          "column-reverse"};

constexpr std::array<std::string_view, 3> FLEX_WRAPS{"wrap", "wrap-reverse", "nowrap"};

// Clockwise from the top left, the order border-radius is written in. Opposite corners fold just
// as opposite box sides do, which is why the box functions can be used for corners: a missing
// bottom right repeats the top left, a missing bottom left the top right.
constexpr std::array<std::string_view, 4> CORNER_LONGHANDS{
    "border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
    "border-bottom-left-radius"};

// The order is relied on by index: after the names of a window have matched, its values 0 to 4 are
// read as source, slice, width, outset and repeat.
constexpr std::array<std::string_view, 5> BORDER_IMAGE_LONGHANDS{
    "border-image-source", "border-image-slice", "border-image-width", "border-image-outset",
    "border-image-repeat"};

constexpr std::array<std::string_view, 4> BORDER_IMAGE_REPEATS{"stretch", "repeat", "round",
                                                               "space"};

// Also the order of the merged value: image, repeat, colour. The merge reads window[0], window[1]
// and window[2] on the strength of it.
constexpr std::array<std::string_view, 3> BACKGROUND_LONGHANDS{
    "background-image", "background-repeat", "background-color"};

// The words that may stand in a two-value repeat. "repeat-x" and "repeat-y" are missing because
// each already stands for a pair.
constexpr std::array<std::string_view, 4> BACKGROUND_PAIR_REPEATS{"repeat", "no-repeat", "space",
                                                                  "round"};

// The words that may stand alone as a repeat, so with the two axis words added.
constexpr std::array<std::string_view, 6> BACKGROUND_SINGLE_REPEATS{
    "repeat", "no-repeat", "space", "round", "repeat-x", "repeat-y"};

// The families use this in two ways: inset, overflow and border-radius refuse a window for which
// it is true, because they read values with the marker still in them; the box family passes it on
// as the importance of the merged declaration.
bool any_important(std::span<const SimpleDeclarationSlice> window) {
  return std::any_of(window.begin(), window.end(),
                     [](const SimpleDeclarationSlice& d) { return d.important; });
}

// The declaration of a two-declaration window named `name`, or null.
const SimpleDeclarationSlice* named(std::span<const SimpleDeclarationSlice> window,
                                    std::string_view name) {
  // Callers dereference the result without a test. That holds because they have first shown, by
  // is_pair or by counting each name, that the name occurs in the window; keep that check ahead of
  // the call.
  const auto found =
      std::find_if(window.begin(), window.end(),
                   [&](const SimpleDeclarationSlice& d) { return d.property == name; });
  // A pointer into the storage the window views, so it lasts as long as those declarations do.
  return found == window.end() ? nullptr : &*found;
}

// Whether a window of two holds `first` and `second` in either order.
bool is_pair(std::span<const SimpleDeclarationSlice> window, std::string_view first,
             std::string_view second) {
  // The size is tested first, so the indexing cannot leave a shorter window.
  return window.size() == 2 && ((window[0].property == first && window[1].property == second) ||
                                (window[0].property == second && window[1].property == first));
}

// The single values of `first` and `second`, in that order, from a window
// of the two in either order that is adjacent and uniform in importance.
std::optional<std::pair<std::string, std::string>>
pair_single_values(const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> window,
                   std::string_view first, std::string_view second) {
  // The pair test has to come first: it proves that the window is not empty and holds both names,
  // which the front() and the two dereferences below depend on.
  if (!is_pair(window, first, second) || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  // The first declaration can speak for both, since a window of mixed importance has just been
  // refused.
  const bool important = window.front().important;
  // Looked up by name and not by position, so "column-gap: 2px; row-gap: 1px" asked for as
  // (row-gap, column-gap) gives ("1px", "2px").
  std::optional<std::string> a =
      single_component_value_without_important(named(window, first)->value, important);
  std::optional<std::string> b =
      single_component_value_without_important(named(window, second)->value, important);
  if (!a || !b) return std::nullopt;
  return std::pair{std::move(*a), std::move(*b)};
}

// One to four components expanded to (top, right, bottom, left).
std::optional<Components> expand_sides(Components components) {
  // The CSS rule for missing sides: right repeats top, bottom repeats top, left repeats right. So
  // "1px 2px 3px" becomes 1px, 2px, 3px, 2px. No component at all, or more than four, gives none.
  switch (components.size()) {
  case 1:
    return Components{components[0], components[0], components[0], components[0]};
  case 2:
    return Components{components[0], components[1], components[0], components[1]};
  case 3:
    return Components{components[0], components[1], components[2], components[1]};
  case 4:
    return components;
  default:
    return std::nullopt;
  }
}

// `parts` joined by "/"; an empty part leaves "//". None when a part starts
// with "/" or "*" or ends with "/": the join would then open a comment
// ("/*", or "//" in the dialects with line comments) and swallow the rest of
// the sheet.
std::optional<std::string> slash_joined(std::initializer_list<std::string_view> parts) {
  // For instance {"30", "1", "5px"} gives "30/1/5px" and {"30", "", "5px"} gives "30//5px". The
  // empty part is let through on purpose: whether "//" may be written is for the caller to decide.
  std::string joined;
  bool first = true;
  for (std::string_view part : parts) {
    // The emptiness test guards front() and back(), which need at least one character.
    if (!part.empty() && (part.front() == '/' || part.front() == '*' || part.back() == '/')) {
      return std::nullopt;
    }
    // A flag and not joined.empty(), so that an empty first part still gets its slash: {"", "a"}
    // gives "/a".
    if (!first) joined += '/';
    joined.append(part);
    first = false;
  }
  return joined;
}

// A function call counts as one component, since the split is at top-level whitespace. A lone "/"
// is refused as well: in a merged value it would read as a separator and not as a side.
bool is_single_component_other_than_slash(std::string_view value) {
  const std::optional<Components> components = split_top_level_whitespace_value_components(value);
  return components && components->size() == 1 && components->front() != "/";
}

// The compressed box value of four side declarations. A side of more than
// one component is refused: the merged shorthand would read its parts as
// further sides.
std::optional<std::string>
compressed_single_component_sides(std::span<const SimpleDeclarationSlice> window) {
  // The values are collected in window order and read by position, so the caller must have checked
  // the names first. An important value would still have its marker here and count as two
  // components.
  Components values;
  for (const SimpleDeclarationSlice& declaration : window) {
    if (!is_single_component_other_than_slash(declaration.value)) return std::nullopt;
    values.push_back(declaration.value);
  }
  return compress_box_shorthand_values(values);
}

}  // namespace

// Chooses the spelling for one value that stands for several sides: `value` is the side kept,
// `merged` the sides that fall away. When all are spelt alike, `value` is returned as it is; when
// one is spelt differently but is canonically equal, the canonical form is written, so the result
// does not depend on which side happened to come first.
std::string box_component_output(std::string_view value, std::span<const std::string> merged) {
  // Most merged sides are spelt alike, and then nothing is canonicalised: two
  // spellings are canonically equal only when `value` has a canonical form.
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(value);
  // One differing spelling that is canonically equal settles the answer, so the loop stops there.
  // The text compare comes first because it is cheap and usually ends the matter.
  for (const std::string& other : merged) {
    if (trimmed != zavel_syntax::utf8::trim_white_space(other) &&
        zavel_value_lattice::css_values_canonically_equal(value, other)) {
      return *zavel_value_lattice::canonicalize_css_value(value);
    }
  }
  return std::string(value);
}

// Folds four sides into the fewest components. With 1px 1px 1px 1px it gives "1px", with 1px 2px
// 1px 2px "1px 2px", with 1px 2px 3px 2px "1px 2px 3px", and otherwise it joins the four. None is
// for a wrong number of values alone; the result may be as long as the input. Whether the text is
// valid for a property is not judged here.
std::optional<std::string> compress_box_shorthand_values(std::span<const std::string> values) {
  if (values.size() != 4) return std::nullopt;
  const std::string& top = values[0];
  const std::string& right = values[1];
  const std::string& bottom = values[2];
  const std::string& left = values[3];
  using zavel_value_lattice::css_values_canonically_equal;
  // Three comparisons are enough for the four shapes. Left may be dropped only if it equals right,
  // and bottom only if left is dropped and it equals top, so right_is_left is part of each shorter
  // form.
  const bool top_is_right = css_values_canonically_equal(top, right);
  const bool top_is_bottom = css_values_canonically_equal(top, bottom);
  const bool right_is_left = css_values_canonically_equal(right, left);
  Components parts;
  if (top_is_right && top_is_bottom && right_is_left) {
    // The kept value is compared with the three sides it replaces, so one odd spelling among them,
    // and not just that of the right side, leads to the canonical form.
    parts.push_back(box_component_output(top, values.subspan(1)));
  } else if (top_is_bottom && right_is_left) {
    // Each span views a single string in `values`, so the dropped side is passed without a copy.
    parts.push_back(box_component_output(top, std::span(&bottom, 1)));
    parts.push_back(box_component_output(right, std::span(&left, 1)));
  } else if (right_is_left) {
    // Top and bottom are pushed as written because neither of them absorbs another side; right
    // stands for left too and so has its spelling chosen.
    parts.push_back(top);
    parts.push_back(box_component_output(right, std::span(&left, 1)));
    parts.push_back(bottom);
  } else {
    parts.assign(values.begin(), values.end());
  }
  return join_with_spaces(parts);
}

// Expands a written value to four sides and folds it again, so redundant parts disappear: "1px 2px
// 1px" expands to 1px, 2px, 1px, 2px and comes back as "1px 2px". None means no change as well as
// unreadable, so a caller that needs a value in both cases must supply its own fallback, as
// normalize_border_image_axis_value does.
std::optional<std::string> compress_box_shorthand_value(std::string_view value) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  const std::optional<Components> sides = expand_sides(std::move(*components));
  if (!sides) return std::nullopt;
  std::optional<std::string> compressed = compress_box_shorthand_values(*sides);
  // The source is compared with its whitespace normalised, so a value that differs from the result
  // in spacing alone is not reported as changed.
  if (!compressed || *compressed == normalize_ascii_whitespace(value)) return std::nullopt;
  return compressed;
}

namespace {

// One row of the lookup table. Index 0 of the longhands is the key that box_shorthand_of searches
// by, and the whole array is what the rest of a window is compared with.
struct BoxShorthand {
  std::string_view shorthand;
  std::array<std::string_view, 4> longhands;  // top, right, bottom, left
};

// The box shorthands with their longhands from the cascade model, read once.
const std::array<BoxShorthand, BOX_SHORTHANDS.size()>& box_shorthand_table() {
  // A local static is initialised once, on first use, and the language makes that step
  // thread-safe. Later calls just return the same table.
  static const std::array<BoxShorthand, BOX_SHORTHANDS.size()> table = [] {
    std::array<BoxShorthand, BOX_SHORTHANDS.size()> rows{};
    for (std::size_t i = 0; i < BOX_SHORTHANDS.size(); ++i) {
      const auto longhands =
          zavel_cascade::properties::box_shorthand_longhands_v0(BOX_SHORTHANDS[i]);
      assert(longhands && "the cascade model lists every box shorthand");
      // With assertions compiled out, a shorthand absent from the model gets four empty names,
      // which equal no property name that has any text.
      rows[i] = {BOX_SHORTHANDS[i], longhands.value_or(std::array<std::string_view, 4>{})};
    }
    return rows;
  }();
  return table;
}

// The box shorthand a window's first declaration is the top longhand of;
// null when it names none.
const BoxShorthand* box_shorthand_of(std::span<const SimpleDeclarationSlice> window) {
  // front() needs a non-empty window.
  if (window.empty()) return nullptr;
  for (const BoxShorthand& row : box_shorthand_table()) {
    // Just the first declaration is looked at, so a window that starts with margin-right finds no
    // row even if margin-top follows. The caller still has to check the other three names.
    if (row.longhands[0] == window.front().property) return &row;
  }
  return nullptr;
}

// Restates a window in the form prove_longhand_merge takes, in window order. The source order of
// an input is the index of its declaration in the block and not its place in the window.
std::vector<zavel_cascade::proofs::BoxLonghandInputV0>
longhand_inputs_of(std::span<const SimpleDeclarationSlice> window) {
  std::vector<zavel_cascade::proofs::BoxLonghandInputV0> inputs;
  inputs.reserve(window.size());
  for (const SimpleDeclarationSlice& declaration : window) {
    inputs.push_back({.property = declaration.property,
                      .value = declaration.value,
                      .source_order = declaration.index,
                      .important = declaration.important});
  }
  return inputs;
}

}  // namespace

// The box merge without the cascade proof. The pass reaches it through
// box_shorthand_replacement_for_declarations, which asks the proof first; the candidate collector
// calls it directly, because a candidate records the verdict of the proof, refusals included.
std::optional<SourceReplacement> unproved_box_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> window) {
  const BoxShorthand* shorthand = box_shorthand_of(window);
  // The row must be known to exist before its longhands are read, so the null test stays first.
  if (!shorthand || !window_names_are(window, shorthand->longhands) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  Components values;
  for (const SimpleDeclarationSlice& declaration : window) {
    std::optional<std::string> value =
        single_component_value_without_important(declaration.value, declaration.important);
    // A lone "/" is one component and would otherwise pass as a side.
    if (!value || *value == "/") return std::nullopt;
    values.push_back(std::move(*value));
  }
  const std::optional<std::string> value = compress_box_shorthand_values(values);
  if (!value) return std::nullopt;
  return merged_declaration(window, shorthand->shorthand, *value, any_important(window));
}

std::optional<SourceReplacement>
box_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                           std::span<const SimpleDeclarationSlice> window) {
  const BoxShorthand* shorthand = box_shorthand_of(window);
  if (!shorthand) return std::nullopt;
  const std::span<const std::string_view> expected(shorthand->longhands);
  // The longhands go in as the table orders them and the inputs as the source does, so the proof
  // can compare the two. It is asked before any value is split or folded.
  if (!zavel_cascade::proofs::prove_longhand_merge(shorthand->shorthand, expected,
                                                   longhand_inputs_of(window))
           .accepted) {
    return std::nullopt;
  }
  return unproved_box_shorthand_replacement_for_declarations(tokens, window);
}

std::optional<SourceReplacement>
inset_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                             std::span<const SimpleDeclarationSlice> window) {
  // Importance is refused outright, because the sides are read from the raw values without
  // removing a marker. The merged declaration is therefore written as not important.
  if (!window_names_are(window, INSET_LONGHANDS) || any_important(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const std::optional<std::string> value = compressed_single_component_sides(window);
  if (!value) return std::nullopt;
  return merged_declaration(window, "inset", *value, false);
}

std::optional<SourceReplacement>
gap_axis_replacement_for_declarations(const LexTokenList& tokens,
                                      std::span<const SimpleDeclarationSlice> window) {
  // Asked for with row-gap first, as gap writes the row before the column. The helper has checked
  // names, adjacency and importance, so the front declaration can give the importance of the
  // result.
  const std::optional<std::pair<std::string, std::string>> values =
      pair_single_values(tokens, window, "row-gap", "column-gap");
  if (!values) return std::nullopt;
  const bool important = window.front().important;
  return merged_declaration(
      window, "gap", compressed_two_axis_shorthand_value(values->first, values->second), important);
}

// The lookup and the result are both lower case, so "Hidden" and "hidden" compare equal as text
// afterwards. A word outside the list gives none, which stops the merge or the rewrite that asked.
std::optional<std::string> normalize_overflow_axis_keyword(std::string_view value) {
  std::string keyword = ascii_lowercase(value);
  if (!is_one_of(keyword, OVERFLOW_KEYWORDS)) return std::nullopt;
  return keyword;
}

std::optional<SourceReplacement>
overflow_axis_replacement_for_declarations(const LexTokenList& tokens,
                                           std::span<const SimpleDeclarationSlice> window) {
  // is_pair comes first here too, since the lookups by name below are dereferenced without a test.
  if (!is_pair(window, "overflow-x", "overflow-y") || any_important(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const std::optional<std::string> x =
      normalize_overflow_axis_keyword(named(window, "overflow-x")->value);
  const std::optional<std::string> y =
      normalize_overflow_axis_keyword(named(window, "overflow-y")->value);
  if (!x || !y) return std::nullopt;
  return merged_declaration(window, "overflow", compressed_two_axis_shorthand_value(*x, *y), false);
}

// These two may keep a value of two words on one axis, such as "last baseline" or "safe center".
// For place-content such a value gives none and the merge is dropped.
bool place_axis_allows_multi_token_alignment(std::string_view shorthand) {
  return shorthand == "place-self" || shorthand == "place-items";
}

bool is_legacy_justify_items_position(std::string_view word) {
  return is_one_of(word, LEGACY_POSITIONS);
}

// Brings the value of one axis to a comparable form. `axis` is 0 for align and 1 for justify.
// Examples for place-items: "CENTER" gives "center", "first baseline" gives "baseline", "safe end"
// is kept, "legacy left" is kept for axis 1 and refused for axis 0. Three words or an unknown word
// give none, and the caller then leaves the source alone.
std::optional<std::string> normalize_place_axis_value(std::string_view shorthand, int axis,
                                                      std::string_view value, bool important) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  // The marker must go before the components are counted, or "center !important" would be taken
  // for a value of two words.
  shorthand_logical::strip_important_marker(*components, important);
  for (std::string& component : *components) component = ascii_lowercase(component);
  if (components->size() == 1) {
    if (!is_one_of(components->front(), PLACE_SINGLE_KEYWORDS)) return std::nullopt;
    return components->front();
  }
  if (components->size() != 2) return std::nullopt;
  const std::string& first = (*components)[0];
  const std::string& second = (*components)[1];
  const bool multi_token = place_axis_allows_multi_token_alignment(shorthand);
  // "first baseline" and "baseline" are the same value in CSS, so the shorter one is used; "last
  // baseline" has no shorter form.
  if (multi_token && second == "baseline") {
    if (first == "last") return std::string("last baseline");
    if (first == "first") return std::string("baseline");
  }
  if (multi_token && (first == "safe" || first == "unsafe") &&
      is_one_of(second, PLACE_OVERFLOW_POSITIONS)) {
    return first + ' ' + second;
  }
  // "legacy" belongs to justify-items, which is axis 1 of place-items, so an align value that has
  // it is not carried over. The word has to come first here; the reverse order falls through to
  // none.
  if (shorthand == "place-items" && axis == 1 && first == "legacy" &&
      is_legacy_justify_items_position(second)) {
    return "legacy " + second;
  }
  return std::nullopt;
}

// Writes align alone when both axes agree, since a single value applies to both. "stretch" on both
// axes is the exception for place-self and place-items and stays "stretch stretch", while
// place-content folds it to "stretch". The inputs must already be normalised, as they are compared
// as text.
std::string compressed_place_axis_value(std::string_view shorthand, std::string_view align,
                                        std::string_view justify) {
  if (align == justify &&
      !(align == "stretch" && place_axis_allows_multi_token_alignment(shorthand))) {
    return std::string(align);
  }
  std::string value(align);
  value += ' ';
  value.append(justify);
  return value;
}

std::optional<SourceReplacement>
place_axis_replacement_for_declarations(const LexTokenList& tokens,
                                        std::span<const SimpleDeclarationSlice> window) {
  const auto pair = std::find_if(PLACE_PAIRS.begin(), PLACE_PAIRS.end(), [&](const PlacePair& p) {
    return is_pair(window, p.align, p.justify);
  });
  // The end test has to precede the use of `pair`, and the match behind it is also what proves
  // that both lookups by name below succeed.
  if (pair == PLACE_PAIRS.end() || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const SimpleDeclarationSlice& align_declaration = *named(window, pair->align);
  const SimpleDeclarationSlice& justify_declaration = *named(window, pair->justify);
  const std::optional<std::string> align = normalize_place_axis_value(
      pair->shorthand, 0, align_declaration.value, align_declaration.important);
  const std::optional<std::string> justify = normalize_place_axis_value(
      pair->shorthand, 1, justify_declaration.value, justify_declaration.important);
  if (!align || !justify) return std::nullopt;
  return merged_declaration(window, pair->shorthand,
                            compressed_place_axis_value(pair->shorthand, *align, *justify),
                            window.front().important);
}

// Reads the whole text as a plain number that is finite and not negative; "1px" gives none because
// the numeric prefix ends before the text does. The result is written anew from the parsed value,
// which lets compress_flex_components compare it with "0" and "1" as text.
std::optional<std::string> normalize_flex_number(std::string_view text) {
  const std::optional<std::size_t> end = zavel_value_lattice::number::numeric_prefix_end(text);
  if (!end || *end != text.size()) return std::nullopt;
  const std::optional<double> number = zavel_value_lattice::number::parse_decimal(text);
  if (!number || !std::isfinite(*number) || *number < 0) return std::nullopt;
  return zavel_value_lattice::number::compress_number_prefix(
      zavel_value_lattice::number::format_css_number(*number));
}

// Finds the short form of flex for three values, or none. Traced examples: 1 1 auto gives "auto",
// 0 0 auto gives "none", 1 1 0% gives "1", 2 1 10px gives "2 10px". None also covers triples with
// no form the function knows, so a caller cannot take it as a sign of invalid input.
std::optional<std::string> compress_flex_components(std::string_view grow, std::string_view shrink,
                                                    std::string_view basis) {
  const std::optional<std::string> g = normalize_flex_number(grow);
  const std::optional<std::string> s = normalize_flex_number(shrink);
  if (!g || !s) return std::nullopt;
  const std::string b = normalize_ascii_whitespace(basis);
  if (CssKeywordText(b).equals("auto")) {
    // With basis auto, 0 1 gives "0 auto" and 0 0 gives "none". With any other shrink the basis
    // and all three values would have to be written out, so the function gives up.
    if (*g == "0") {
      if (*s == "1") return std::string("0 auto");
      if (*s == "0") return std::string("none");
      return std::nullopt;
    }
    // A shrink of 1 is what the shorthand assumes when it is omitted, so just that shrink may be
    // left out: 2 1 auto gives "2 auto", while 2 3 auto gives none.
    if (*s != "1") return std::nullopt;
    if (*g == "1") return std::string("auto");
    return *g + " auto";
  }
  // A function such as calc() cannot be judged as zero or not by reading a number, so it ends the
  // attempt.
  if (b.find('(') != std::string::npos) return std::nullopt;
  const std::optional<std::size_t> end = zavel_value_lattice::number::numeric_prefix_end(b);
  // No numeric prefix means a keyword basis such as "content", which is not handled.
  if (!end || *end == 0) return std::nullopt;
  const std::string unit = ascii_lowercase(std::string_view(b).substr(*end));
  const std::optional<double> number =
      zavel_value_lattice::number::parse_decimal(std::string_view(b).substr(0, *end));
  if (!number || !std::isfinite(*number) || *number < 0) return std::nullopt;
  const bool zero = *number == 0;
  // A basis that is not zero needs a unit; a bare "10" would be read as a flex factor in the
  // shorthand.
  if (!zero && unit.empty()) return std::nullopt;
  // The rest after the number must be "%" or letters alone. This turns away text with anything
  // more behind the unit.
  if (unit != "%" &&
      !std::all_of(unit.begin(), unit.end(), zavel_syntax::keyword::is_ascii_letter)) {
    return std::nullopt;
  }
  // An omitted basis is taken as 0%, so a zero percentage can be dropped: 1 1 0% gives "1" and 2 3
  // 0% gives "2 3".
  if (zero && unit == "%") {
    if (*s == "1") return *g;
    return *g + ' ' + *s;
  }
  // A zero length is not the same as 0%, since a percentage may behave differently when the
  // container has no definite size. It is therefore kept, without its unit: 1 1 0px gives "1 1 0".
  // All three values are written so that the last zero is read as the basis.
  if (zero) return *g + ' ' + *s + " 0";
  const std::string length = zavel_value_lattice::number::compress_number_prefix(
                                 zavel_value_lattice::number::format_css_number(*number)) +
                             unit;
  // From here the basis is a length or percentage above zero: 1 1 10px gives "10px" and 2 1 10px
  // gives "2 10px". Grow and shrink are taken as 1 when they are omitted beside a basis, which is
  // why 1 1 can vanish altogether.
  if (*s != "1") return std::nullopt;
  if (*g == "1") return length;
  return *g + ' ' + length;
}

// Leaves out the initial values, row and nowrap. row with wrap gives "wrap", column with nowrap
// gives "column", column with wrap gives "column wrap". When both are initial, "row" is written,
// because the value cannot be empty.
std::optional<std::string> compressed_flex_flow_components(std::string_view direction,
                                                           std::string_view wrap) {
  const std::string d = ascii_lowercase(direction);
  const std::string w = ascii_lowercase(wrap);
  if (!is_one_of(d, FLEX_DIRECTIONS) || !is_one_of(w, FLEX_WRAPS)) return std::nullopt;
  if (d == "row") return w == "nowrap" ? d : w;
  if (w == "nowrap") return d;
  return d + ' ' + w;
}

std::optional<SourceReplacement>
flex_longhand_replacement_for_declarations(const LexTokenList& tokens,
                                           std::span<const SimpleDeclarationSlice> window) {
  // Counting each name instead of comparing positions lets the three longhands stand in any order.
  // The size test together with one hit per name also rules out a repeated longhand, whose last
  // value would otherwise have to win.
  const bool each_once =
      window.size() == FLEX_LONGHANDS.size() &&
      std::all_of(FLEX_LONGHANDS.begin(), FLEX_LONGHANDS.end(), [&](std::string_view name) {
        return std::count_if(window.begin(), window.end(), [&](const SimpleDeclarationSlice& d) {
                 return d.property == name;
               }) == 1;
      });
  if (!each_once || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const bool important = window.front().important;
  std::array<std::optional<std::string>, 3> values;
  for (std::size_t i = 0; i < FLEX_LONGHANDS.size(); ++i) {
    // Fetched in the order of FLEX_LONGHANDS, so the three values reach compress_flex_components
    // as grow, shrink and basis however the source ordered them.
    values[i] = single_component_value_without_important(named(window, FLEX_LONGHANDS[i])->value,
                                                         important);
    if (!values[i]) return std::nullopt;
  }
  const std::optional<std::string> value =
      compress_flex_components(*values[0], *values[1], *values[2]);
  if (!value) return std::nullopt;
  return merged_declaration(window, "flex", *value, important);
}

std::optional<SourceReplacement>
flex_flow_replacement_for_declarations(const LexTokenList& tokens,
                                       std::span<const SimpleDeclarationSlice> window) {
  // The values come back as (direction, wrap) by name, which is the order
  // compressed_flex_flow_components expects.
  const std::optional<std::pair<std::string, std::string>> values =
      pair_single_values(tokens, window, "flex-direction", "flex-wrap");
  if (!values) return std::nullopt;
  const std::optional<std::string> value =
      compressed_flex_flow_components(values->first, values->second);
  if (!value) return std::nullopt;
  return merged_declaration(window, "flex-flow", *value, window.front().important);
}

// The horizontal and vertical radius of one corner: "10px" gives (10px, 10px) and "10px 5px" gives
// (10px, 5px). A corner longhand has no slash between its axes, so a value that holds one gives
// none.
std::optional<std::pair<std::string, std::string>>
border_radius_corner_axes(std::string_view value) {
  const std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  if (std::find(components->begin(), components->end(), "/") != components->end()) {
    return std::nullopt;
  }
  if (components->size() == 1) return std::pair{components->front(), components->front()};
  if (components->size() == 2) return std::pair{(*components)[0], (*components)[1]};
  return std::nullopt;
}

// Works on one axis of a border-radius value, the part before or after the slash. Each radius must
// be a single component, because the four are expanded and folded as if they were box sides: 1px
// 2px 1px gives "1px 2px".
std::optional<std::string> compress_border_radius_axis_values(std::span<const std::string> radii) {
  if (radii.empty() || radii.size() > 4) return std::nullopt;
  if (!std::all_of(radii.begin(), radii.end(), [](const std::string& radius) {
        return is_single_component_other_than_slash(radius);
      })) {
    return std::nullopt;
  }
  const std::optional<Components> corners = expand_sides(Components(radii.begin(), radii.end()));
  if (!corners) return std::nullopt;
  return compress_box_shorthand_values(*corners);
}

std::optional<SourceReplacement> border_radius_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> window) {
  // As with inset, a window with an important declaration is refused: the corner values are split
  // with their text as it stands, and a marker would count as a second radius.
  if (!window_names_are(window, CORNER_LONGHANDS) || any_important(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  Components horizontal;
  Components vertical;
  for (const SimpleDeclarationSlice& declaration : window) {
    std::optional<std::pair<std::string, std::string>> axes =
        border_radius_corner_axes(declaration.value);
    if (!axes) return std::nullopt;
    horizontal.push_back(std::move(axes->first));
    vertical.push_back(std::move(axes->second));
  }
  // The axes are folded apart, since the shorthand lists all horizontal radii first and all
  // vertical ones after the slash. Four corners of "10px 5px" give "10px" and "5px", hence
  // "10px/5px".
  const std::optional<std::string> h = compress_box_shorthand_values(horizontal);
  const std::optional<std::string> v = compress_box_shorthand_values(vertical);
  if (!h || !v) return std::nullopt;
  // Without a slash one list serves both axes, so equal lists are written once. They are compared
  // as text after folding; lists spelt differently keep the slash form.
  const std::optional<std::string> value = *h == *v ? h : slash_joined({*h, *v});
  if (!value) return std::nullopt;
  return merged_declaration(window, "border-radius", *value, false);
}

// Collapses whitespace and refuses just the empty text. What the source names is not examined
// here.
std::optional<std::string> normalize_border_image_source_value(std::string_view value) {
  std::string normalized = normalize_ascii_whitespace(value);
  if (normalized.empty()) return std::nullopt;
  return normalized;
}

// Prepares slice, width or outset for the shorthand. Four equal sides fold, so a width of "1 1 1
// 1" becomes "1" and is then recognised as the initial width. `fill_allowed` is true for the
// slice, the one of the three where CSS has that word.
std::optional<std::string> normalize_border_image_axis_value(std::string_view value,
                                                             bool fill_allowed) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components || components->empty()) return std::nullopt;
  bool has_fill = false;
  for (std::string& component : *components) {
    // A lone "/" separates slice, width and outset in the shorthand (and
    // divides in the dialects with arithmetic), so it cannot move there.
    if (component == "/") return std::nullopt;
    // "fill" is given one spelling, and finding it switches the folding off: it is not a side, and
    // the box functions would take it for one. "10 10 fill" therefore returns as it stands.
    if (!CssKeywordText(component).equals("fill")) continue;
    if (!fill_allowed) return std::nullopt;
    component = "fill";
    has_fill = true;
  }
  const std::string joined = join_with_spaces(*components);
  if (has_fill) return joined;
  if (components->size() > 4) return std::nullopt;
  // No compressed form mostly means that the value is already as short as it gets, so the joined
  // components are the answer then.
  std::optional<std::string> compressed = compress_box_shorthand_value(joined);
  return compressed ? *compressed : joined;
}

std::optional<std::string> normalize_border_image_repeat_value(std::string_view value) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  // One or two words. With one, front() and back() below are the same component, so the value
  // counts as equal on both axes.
  if (!components || components->empty() || components->size() > 2) return std::nullopt;
  for (std::string& component : *components) {
    component = ascii_lowercase(component);
    if (!is_one_of(component, BORDER_IMAGE_REPEATS)) return std::nullopt;
  }
  return compressed_two_axis_shorthand_value(components->front(), components->back());
}

// Joins the five parts and leaves out those at their initial value: source none, slice 100%, width
// 1, outset 0, repeat stretch. For url(a), 30, 1, 5px and stretch it gives "url(a) 30//5px", or
// "url(a) 30/1/5px" when a double slash may not be written. The arguments must be normalised
// already, as width, outset and slice are compared as text.
std::optional<std::string>
compressed_border_image_value(std::string_view source, std::string_view slice,
                              std::string_view width, std::string_view outset,
                              std::string_view repeat, bool may_write_double_slash) {
  Components parts;
  if (!CssKeywordText(source).equals("none")) parts.emplace_back(source);
  const bool initial_width = width == "1";
  const bool initial_outset = outset == "0";
  std::optional<std::string> sizes;
  // With width and outset both initial no slash is needed, and the slice itself can go if it is
  // 100%. In the other branches the slice is written even at 100%, since a slash needs something
  // before it.
  if (initial_width && initial_outset) {
    if (slice != "100%") sizes = std::string(slice);
  } else if (!initial_width && !initial_outset) {
    sizes = slash_joined({slice, width, outset});
    if (!sizes) return std::nullopt;
  } else if (initial_width) {
    // The outset is the third place, so the width cannot simply vanish. Its place is either left
    // empty, which gives "//", or filled with its initial value 1.
    sizes = slash_joined({slice, may_write_double_slash ? "" : "1", outset});
    if (!sizes) return std::nullopt;
  } else {
    sizes = slash_joined({slice, width});
    if (!sizes) return std::nullopt;
  }
  if (sizes) parts.push_back(std::move(*sizes));
  if (!CssKeywordText(repeat).equals("stretch")) parts.emplace_back(repeat);
  // Five initial values leave nothing to write, and a declaration without a value would be dropped
  // by the browser. The longhands are then left as they are.
  if (parts.empty()) return std::nullopt;
  return join_with_spaces(parts);
}

std::optional<SourceReplacement>
border_image_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                    std::span<const SimpleDeclarationSlice> window,
                                                    zavel_syntax::StyleDialect dialect) {
  if (!window_names_are(window, BORDER_IMAGE_LONGHANDS) || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const bool important = window.front().important;
  std::array<std::string, 5> values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Without importance the raw value holds no marker and can be used directly.
    if (!important) {
      values[i] = window[i].value;
      continue;
    }
    // The marker is cut from each longhand and written once on the merged declaration. If it is
    // not found at the end of a value, the whole merge is given up.
    std::optional<std::string> value = declaration_value_without_important(window[i].value);
    if (!value) return std::nullopt;
    values[i] = std::move(*value);
  }
  const std::optional<std::string> source = normalize_border_image_source_value(values[0]);
  const std::optional<std::string> slice = normalize_border_image_axis_value(values[1], true);
  const std::optional<std::string> width = normalize_border_image_axis_value(values[2], false);
  const std::optional<std::string> outset = normalize_border_image_axis_value(values[3], false);
  const std::optional<std::string> repeat = normalize_border_image_repeat_value(values[4]);
  if (!source || !slice || !width || !outset || !repeat) return std::nullopt;
  // "//" is passed as allowed for plain CSS alone, because the other dialects read it as the start
  // of a line comment.
  const std::optional<std::string> value = compressed_border_image_value(
      *source, *slice, *width, *outset, *repeat, dialect == zavel_syntax::StyleDialect::Css);
  if (!value) return std::nullopt;
  return merged_declaration(window, "border-image", *value, important);
}

std::optional<std::string> declaration_value_without_important(std::string_view value) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(value);
  // This test guards the subtraction below: on a shorter text the unsigned difference would wrap
  // round and substr would throw.
  if (trimmed.size() < IMPORTANT_SUFFIX.size()) return std::nullopt;
  const std::string_view marker = trimmed.substr(trimmed.size() - IMPORTANT_SUFFIX.size());
  if (!CssKeywordText(marker).equals(IMPORTANT_SUFFIX)) return std::nullopt;
  // The second trim removes the space before the marker, so "10px !important" gives "10px". A
  // value that is nothing but the marker gives an empty string and not none.
  return std::string(zavel_syntax::utf8::trim_white_space(
      trimmed.substr(0, trimmed.size() - IMPORTANT_SUFFIX.size())));
}

// The value of one background longhand, without its marker, if it has exactly one layer. A list
// such as "url(a), url(b)" gives none: merging it would mean pairing each image with its own
// repeat and placing the colour in the last layer.
std::optional<std::string> single_background_component_value(std::string_view value,
                                                             bool important) {
  std::string text(value);
  if (important) {
    std::optional<std::string> without = declaration_value_without_important(value);
    if (!without) return std::nullopt;
    text = std::move(*without);
  }
  const std::optional<Components> layers = split_top_level_value_arguments(text);
  if (!layers || layers->size() != 1) return std::nullopt;
  // Only the spaces between components shrink: a url() or string keeps its own.
  const std::optional<Components> words =
      split_top_level_whitespace_value_components(layers->front());
  if (!words) return std::nullopt;
  return join_with_spaces(*words);
}

// Finds the one-word form of a two-word repeat: "repeat no-repeat" gives "repeat-x", "no-repeat
// repeat" gives "repeat-y", "round round" gives "round". A pair such as "space round" has none,
// and a value that is one word already is not treated here.
std::optional<std::string> compress_background_repeat_value(std::string_view value) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components || components->size() != 2) return std::nullopt;
  const std::string first = ascii_lowercase((*components)[0]);
  const std::string second = ascii_lowercase((*components)[1]);
  if (!is_one_of(first, BACKGROUND_PAIR_REPEATS) || !is_one_of(second, BACKGROUND_PAIR_REPEATS)) {
    return std::nullopt;
  }
  std::string compressed;
  if (first == "repeat" && second == "no-repeat") {
    compressed = "repeat-x";
  } else if (first == "no-repeat" && second == "repeat") {
    compressed = "repeat-y";
  } else if (first == second) {
    compressed = first;
  } else {
    return std::nullopt;
  }
  if (compressed == normalize_ascii_whitespace(value)) return std::nullopt;
  return compressed;
}

bool block_has_other_background_reset_sensitive_declarations(
    std::span<const SimpleDeclarationSlice> block, std::span<const SimpleDeclarationSlice> window) {
  return std::any_of(block.begin(), block.end(), [&](const SimpleDeclarationSlice& declaration) {
    // Declarations are matched by their start offset, which is unique in the block, so `window`
    // may hold copies of the block's slices.
    const bool in_window =
        std::any_of(window.begin(), window.end(),
                    [&](const SimpleDeclarationSlice& w) { return w.start == declaration.start; });
    return !in_window && (declaration.property == "background" ||
                          declaration.property.starts_with("background-"));
  });
}

// Builds a ShorthandBlock for this one question. The pass makes one per block and hands it to the
// families through GroupedBlock::resets instead.
bool shorthand_resets_are_redeclared_later(std::string_view shorthand,
                                           std::span<const SimpleDeclarationSlice> block,
                                           std::span<const SimpleDeclarationSlice> window) {
  return ShorthandBlock(block).resets_are_redeclared_later(shorthand, window);
}

namespace {

// The repeat value a merged `background` writes for one layer.
std::optional<std::string> written_background_repeat(std::string_view repeat) {
  // The compressed form is tried first, and its none is ambiguous: the value may be short already
  // or unreadable. The code below sorts this out by accepting the known words, so "REPEAT-X" gives
  // "repeat-x", "space round" is kept, and an unknown word stops the merge.
  if (std::optional<std::string> compressed = compress_background_repeat_value(repeat)) {
    return compressed;
  }
  std::optional<Components> components = split_top_level_whitespace_value_components(repeat);
  if (!components) return std::nullopt;
  for (std::string& component : *components) component = ascii_lowercase(component);
  if (components->size() == 1 && is_one_of(components->front(), BACKGROUND_SINGLE_REPEATS)) {
    return components->front();
  }
  if (components->size() == 2 && is_one_of((*components)[0], BACKGROUND_PAIR_REPEATS) &&
      is_one_of((*components)[1], BACKGROUND_PAIR_REPEATS)) {
    return join_with_spaces(*components);
  }
  return std::nullopt;
}

}  // namespace

std::optional<SourceReplacement> background_component_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, const ShorthandBlock& block,
    std::span<const SimpleDeclarationSlice> window) {
  // Every declaration of the window is a background one, so the block holds
  // another exactly when it holds more.
  if (!window_names_are(window, BACKGROUND_LONGHANDS) || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window) ||
      block.background_declaration_count() > window.size() ||
      !block.resets_are_redeclared_later("background", window)) {
    return std::nullopt;
  }
  const bool important = window.front().important;
  const std::optional<std::string> image =
      single_background_component_value(window[0].value, important);
  const std::optional<std::string> repeat_layer =
      single_background_component_value(window[1].value, important);
  const std::optional<std::string> color =
      single_background_component_value(window[2].value, important);
  if (!image || !repeat_layer || !color) return std::nullopt;
  const std::optional<std::string> repeat = written_background_repeat(*repeat_layer);
  if (!repeat) return std::nullopt;
  // All three parts are written even when one has its initial value, in the order image, repeat,
  // colour, for example "url(a) repeat-x red".
  return merged_declaration(window, "background", *image + ' ' + *repeat + ' ' + *color, important);
}

// The pass.

namespace {

using Window = std::span<const SimpleDeclarationSlice>;
using runtime::lex_cache::LexToken;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

// Whether the grammar refuses `value` (its important marker aside) for
// `property`: a declaration it refuses is dropped by the browser.
bool grammar_refuses(std::string_view property, std::string_view value) {
  using zavel_abstract_value::value_grammar::CssValueGrammarVerdictKindV0;
  // Just the Invalid verdict counts as a refusal. Each other verdict lets the text through, so a
  // value the grammar cannot judge does not block a rewrite.
  return zavel_abstract_value::value_grammar::validate_standard_property_value_v0(
             property, helpers::declarations::value_without_important(value))
             .verdict == CssValueGrammarVerdictKindV0::Invalid;
}

// Whether a replacement text ("name: value;", once or more) writes a
// declaration the grammar refuses. The texts are split at the semicolons
// outside strings and brackets.
bool writes_a_refused_declaration(std::string_view text) {
  char quote = 0;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The loop runs one step past the end and sees a semicolon there, so a last declaration
    // without one is tested as well.
    const char c = i < text.size() ? text[i] : ';';
    if (quote != 0) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    // An opening quote matches none of the tests below but the last, which moves on, so the string
    // state begins with the next character.
    if (c == '"' || c == '\'') quote = c;
    // Without this count the semicolon in "url(data:image/png;base64,x)" would split the
    // declaration in two, and its halves would be judged apart.
    if (c == '(' || c == '[') ++depth;
    // A closing bracket without an opener is ignored. Were the depth to go below zero, the next
    // opening bracket would only bring it back to zero and a semicolon inside would split.
    if ((c == ')' || c == ']') && depth > 0) --depth;
    if (c != ';' || depth > 0) continue;
    const std::string_view declaration =
        zavel_syntax::utf8::trim_white_space(text.substr(start, i - start));
    start = i + 1;
    const std::size_t colon = declaration.find(':');
    // The piece after the last semicolon is normally empty and has no colon, so it is skipped
    // here.
    if (colon == std::string_view::npos) continue;
    if (grammar_refuses(zavel_syntax::utf8::trim_white_space(declaration.substr(0, colon)),
                        zavel_syntax::utf8::trim_white_space(declaration.substr(colon + 1)))) {
      return true;
    }
  }
  return false;
}

// The replacements of one block, but for those that cannot be kept: over
// declarations that cannot be respaced, or writing a declaration the grammar
// refuses (a merge would lose the longhands it replaces with it), unless, in
// a dialect with variables, the grammar refuses one that it replaces as
// well (a Less variable, which only the compiler reads). Every replacement
// spans whole declarations (from one's start to a later one's end), so two
// overlap exactly when they cover a declaration in common: the overlap check
// marks the declarations each one covers and looks at those of the new one,
// at a cost of its window's length, whatever the length of the block.
class BlockReplacements {
public:
  // Keeps a reference to the tokens and a view of the declarations and copies neither, so both
  // have to outlive the collector. The declarations must be in source order, which the binary
  // searches of covered_range need.
  BlockReplacements(const LexTokenList& tokens, Window declarations, StyleDialect dialect)
      : tokens_(tokens), declarations_(declarations), dialect_(dialect) {}

  // Keeps a replacement if it passes the two tests, and marks what it covers. It does not look at
  // marks that are already there; append_unless_overlapping does that before it comes here. One
  // that is turned away leaves no mark, so its declarations stay open to later families.
  void append(SourceReplacement replacement) {
    if (!declarations_can_be_respaced(tokens_, replacement.start, replacement.end)) return;
    const auto [first, last] = covered_range(replacement);
    // An empty text is a deletion: it writes no declaration, so there is nothing the grammar could
    // refuse.
    if (!replacement.text.empty() && writes_a_refused_declaration(replacement.text) &&
        !(dialect_ != StyleDialect::Css &&
          std::any_of(declarations_.begin() + first, declarations_.begin() + last,
                      [](const SimpleDeclarationSlice& d) {
                        return grammar_refuses(d.property, d.value);
                      }))) {
      return;
    }
    // Most blocks get no replacement: the marks are made on the first.
    if (covered_.empty()) covered_.assign(declarations_.size(), 0);
    // The range is half-open, so `last` itself is not marked.
    std::fill(covered_.begin() + first, covered_.begin() + last, uint8_t{1});
    replacements_.push_back(std::move(replacement));
  }

  void append_unless_overlapping(SourceReplacement replacement) {
    // No marks means that nothing has been kept yet and nothing can overlap, which saves the
    // search for the range.
    if (!covered_.empty()) {
      const auto [first, last] = covered_range(replacement);
      if (std::any_of(covered_.begin() + first, covered_.begin() + last,
                      [](uint8_t covered) { return covered != 0; })) {
        return;
      }
    }
    append(std::move(replacement));
  }

  // Callable on an rvalue only, as in std::move(out).take(), which makes it plain at the call that
  // the list is moved out and the collector is done.
  std::vector<SourceReplacement> take() && { return std::move(replacements_); }

private:
  // The declarations a replacement covers, as an index range.
  std::pair<std::ptrdiff_t, std::ptrdiff_t> covered_range(const SourceReplacement& replacement) {
    // Finds the first and last declaration by binary search. With declarations at 0-10, 11-20 and
    // 21-30, a replacement of 11-30 gives first 1 and last 2, returned as the half-open range {1,
    // 3}.
    const auto first = std::lower_bound(
        declarations_.begin(), declarations_.end(), replacement.start,
        [](const SimpleDeclarationSlice& d, uint64_t start) { return d.start < start; });
    const auto last =
        std::lower_bound(first, declarations_.end(), replacement.end,
                         [](const SimpleDeclarationSlice& d, uint64_t end) { return d.end < end; });
    assert(last != declarations_.end() && last->end == replacement.end &&
           first->start == replacement.start && "a replacement spans whole declarations");
    return {first - declarations_.begin(),
            std::min(last + 1, declarations_.end()) - declarations_.begin()};
  }

  // Views of data that the caller owns. Replacements are matched to declarations by offset, so the
  // declarations must be the ones the replacements were made from.
  const LexTokenList& tokens_;
  Window declarations_;
  StyleDialect dialect_;
  std::vector<uint8_t> covered_;  // per declaration: covered by one; empty before any
  std::vector<SourceReplacement> replacements_;
};

// The property groups whose declarations can start a merge window: every
// longhand a merge family reads is in the group its name begins with, so a
// window whose first declaration is in none of a family's groups is not
// asked. Found once per declaration, this spares nearly every family call.
constexpr uint16_t MOTION_GROUP = 1 << 0;    // animation-*, transition-*
// line-height sits with the font longhands because the font shorthand sets it too, and a window of
// that family may start with it.
constexpr uint16_t FONT_GROUP = 1 << 1;      // font-*, line-height
constexpr uint16_t BORDER_GROUP = 1 << 2;    // border-*, outline-*
// The logical inset-* names belong here while the physical sides have a group of their own: the
// logical ones are merged in pairs by collect_logical_two_axis_replacements, the physical four by
// INSET_MERGE.
constexpr uint16_t SPACING_GROUP = 1 << 3;   // margin-*, padding-*, scroll-margin-*, inset-*, ...
constexpr uint16_t INSET_GROUP = 1 << 4;     // top, right, bottom, left
constexpr uint16_t TEXT_GROUP = 1 << 5;      // text-decoration-*, text-emphasis-*
constexpr uint16_t LIST_GROUP = 1 << 6;      // list-style-*
constexpr uint16_t OVERFLOW_GROUP = 1 << 7;  // overflow-*
constexpr uint16_t PLACE_GROUP = 1 << 8;     // align-*, justify-*
constexpr uint16_t GAP_GROUP = 1 << 9;       // row-gap, column-gap
constexpr uint16_t BACKGROUND_GROUP = 1 << 10;  // background-*
constexpr uint16_t FLEX_GROUP = 1 << 11;        // flex-*

// Gives the group of one property name, or 0. Names are compared byte for byte, in lower case.
// Prefixes end in a hyphen, so a bare shorthand such as "flex" or "background" has no group and
// cannot start a merge, while "border-color", itself a shorthand, does fall in the border group. A
// family that is to read a new longhand needs it covered here, or its windows are never asked.
uint16_t shorthand_group_of(std::string_view property) {
  // front() below needs at least one character.
  if (property.empty()) return 0;
  switch (property.front()) {
  case 'a':
    if (property.starts_with("animation-")) return MOTION_GROUP;
    return property.starts_with("align-") ? PLACE_GROUP : 0;
  case 'b':
    if (property.starts_with("border-")) return BORDER_GROUP;
    if (property.starts_with("background-")) return BACKGROUND_GROUP;
    return property == "bottom" ? INSET_GROUP : 0;
  case 'c':
    return property == "column-gap" ? GAP_GROUP : 0;
  case 'f':
    if (property.starts_with("font-")) return FONT_GROUP;
    return property.starts_with("flex-") ? FLEX_GROUP : 0;
  case 'i':
    return property.starts_with("inset-") ? SPACING_GROUP : 0;
  case 'j':
    return property.starts_with("justify-") ? PLACE_GROUP : 0;
  case 'l':
    if (property == "line-height") return FONT_GROUP;
    if (property.starts_with("list-style-")) return LIST_GROUP;
    return property == "left" ? INSET_GROUP : 0;
  case 'm':
    return property.starts_with("margin-") ? SPACING_GROUP : 0;
  case 'o':
    if (property.starts_with("outline-")) return BORDER_GROUP;
    return property.starts_with("overflow-") ? OVERFLOW_GROUP : 0;
  case 'p':
    return property.starts_with("padding-") ? SPACING_GROUP : 0;
  case 'r':
    if (property == "row-gap") return GAP_GROUP;
    return property == "right" ? INSET_GROUP : 0;
  case 's':
    return property.starts_with("scroll-margin-") || property.starts_with("scroll-padding-")
               ? SPACING_GROUP
               : 0;
  case 't':
    if (property.starts_with("transition-")) return MOTION_GROUP;
    if (property.starts_with("text-decoration-") || property.starts_with("text-emphasis-")) {
      return TEXT_GROUP;
    }
    return property == "top" ? INSET_GROUP : 0;
  default:
    return 0;
  }
}

// The rule of the single-declaration rewrites for one shorthand property.
enum class SingleRule : uint8_t {
  Box,
  Repeat,
  TwoEqualComponents,
  Gap,
  LineDefaults,
  Place,
  Overflow,
  Flex,
  FlexFlow,
  Font,
  BorderRadius,
  Animation,
  Transition,
  ListStyle,
  TextDecoration,
  TextEmphasisPosition,
};

// What the pass reads of a declaration's property: the groups of the merge
// families it may be in, and its rule as a shorthand written alone.
struct PropertyClass {
  // Zero is no group. Group and rule are independent: "border-color" has both, "overflow-x" a
  // group alone, "flex" a rule alone.
  uint16_t group = 0;
  std::optional<SingleRule> rule{};
};

// One block as the merge families read it: its declarations, their classes
// (told once for the block), and the groups of all of them together.
struct GroupedBlock {
  // This and the next members are views or references to data the caller keeps, so a GroupedBlock
  // is used on the stack and not stored.
  Window declarations;
  const LexTokenList& tokens;
  const ShorthandBlock& resets;
  StyleDialect dialect;
  // Parallel to `declarations`: the class at an index belongs to the declaration at that index.
  std::span<const PropertyClass> classes;
  // The union of the groups, by which a family that has no declaration in the block is skipped
  // without visiting any window.
  uint16_t all_groups = 0;

  GroupedBlock(Window d, const LexTokenList& t, const ShorthandBlock& r, StyleDialect dialect,
               std::span<const PropertyClass> c)
      : declarations(d), tokens(t), resets(r), dialect(dialect), classes(c) {
    assert(classes.size() == declarations.size() && "one class per declaration");
    for (const PropertyClass& property : classes) all_groups |= property.group;
  }
};

// A merge family: the length of its windows, the groups their first
// declaration may be in, and the family function.
struct MergeFamily {
  std::size_t length;
  uint16_t groups;
  // A plain function pointer, so the families can be constexpr tables. Lambdas without captures
  // and the template wrappers below both convert to it.
  std::optional<SourceReplacement> (*merge)(const GroupedBlock& block, Window window);

  // The caller must make sure that i + length stays within the block, as subspan does not check.
  // The group of the first declaration is a quick filter; the family itself still checks the names
  // and everything else.
  std::optional<SourceReplacement> at(const GroupedBlock& block, std::size_t i) const {
    if ((block.classes[i].group & groups) == 0) return std::nullopt;
    return merge(block, block.declarations.subspan(i, length));
  }
};

// Families of the two common shapes, bound to a block.
template <std::optional<SourceReplacement> (*family)(const LexTokenList&, Window)>
std::optional<SourceReplacement> of_window(const GroupedBlock& b, Window w) {
  // The family is a template argument, so the wrapper holds no state and can be stored as the
  // plain pointer MergeFamily wants.
  return family(b.tokens, w);
}

// The same for families that also need the resets of the block, because their shorthand sets
// longhands that are not in the window.
template <std::optional<SourceReplacement> (*family)(const LexTokenList&, const ShorthandBlock&,
                                                     Window)>
std::optional<SourceReplacement> of_window_in_block(const GroupedBlock& b, Window w) {
  return family(b.tokens, b.resets, w);
}

// Written as a lambda because the function takes the window length as an extra argument. That 8
// has to agree with the length in the first field.
constexpr MergeFamily ANIMATION_MERGE{
    8, MOTION_GROUP, [](const GroupedBlock& b, Window w) {
      return shorthand_motion::animation_shorthand_replacement_for_declarations(b.tokens, b.resets,
                                                                                w, 8);
    }};
constexpr MergeFamily FONT_MERGE{
    7, FONT_GROUP, of_window_in_block<shorthand_font::font_shorthand_replacement_for_declarations>};
constexpr MergeFamily LOGICAL_LONGHAND_MERGE{
    6, BORDER_GROUP,
    of_window<shorthand_line::logical_line_axis_shorthand_replacement_for_longhand_declarations>};
// Passes the dialect on, which decides whether "//" may be written.
constexpr MergeFamily BORDER_IMAGE_MERGE{
    5, BORDER_GROUP, [](const GroupedBlock& b, Window w) {
      return border_image_shorthand_replacement_for_declarations(b.tokens, w, b.dialect);
    }};
constexpr MergeFamily BORDER_SIDE_MERGE{
    4, BORDER_GROUP,
    of_window_in_block<shorthand_line::border_side_shorthand_replacement_for_declarations>};
// Two groups, because the box shorthands cover both border longhands (border-top-width and the
// like) and margins, paddings and scroll spacing.
constexpr MergeFamily BOX_MERGE{4, BORDER_GROUP | SPACING_GROUP,
                                of_window<box_shorthand_replacement_for_declarations>};
// The proof the box family asks is what a merge candidate records.
constexpr MergeFamily UNPROVED_BOX_MERGE{
    4, BORDER_GROUP | SPACING_GROUP,
    of_window<unproved_box_shorthand_replacement_for_declarations>};
constexpr MergeFamily BORDER_RADIUS_MERGE{
    4, BORDER_GROUP, of_window<border_radius_shorthand_replacement_for_declarations>};
constexpr MergeFamily INSET_MERGE{4, INSET_GROUP,
                                  of_window<inset_shorthand_replacement_for_declarations>};
constexpr MergeFamily TEXT_DECORATION_MERGE{
    4, TEXT_GROUP,
    of_window<shorthand_text::text_decoration_shorthand_replacement_for_declarations>};
constexpr MergeFamily TRANSITION_MERGE{
    4, MOTION_GROUP, [](const GroupedBlock& b, Window w) {
      return shorthand_motion::transition_shorthand_replacement_for_declarations(b.tokens, b.resets,
                                                                                 w, 4);
    }};
constexpr MergeFamily LIST_STYLE_MERGE{
    3, LIST_GROUP, of_window<shorthand_list::list_style_shorthand_replacement_for_declarations>};
constexpr MergeFamily LINE_MERGE{
    3, BORDER_GROUP,
    of_window_in_block<shorthand_line::line_shorthand_replacement_for_declarations>};
constexpr MergeFamily BACKGROUND_MERGE{
    3, BACKGROUND_GROUP,
    of_window_in_block<background_component_shorthand_replacement_for_declarations>};
constexpr MergeFamily FLEX_MERGE{3, FLEX_GROUP,
                                 of_window<flex_longhand_replacement_for_declarations>};
constexpr MergeFamily LOGICAL_SIDE_MERGE{
    2, BORDER_GROUP,
    of_window<shorthand_line::logical_line_axis_shorthand_replacement_for_declarations>};
constexpr MergeFamily OVERFLOW_MERGE{2, OVERFLOW_GROUP,
                                     of_window<overflow_axis_replacement_for_declarations>};
constexpr MergeFamily PLACE_MERGE{2, PLACE_GROUP,
                                  of_window<place_axis_replacement_for_declarations>};
constexpr MergeFamily GAP_MERGE{2, GAP_GROUP, of_window<gap_axis_replacement_for_declarations>};
constexpr MergeFamily TEXT_EMPHASIS_MERGE{
    2, TEXT_GROUP, of_window<shorthand_text::text_emphasis_shorthand_replacement_for_declarations>};
constexpr MergeFamily FLEX_FLOW_MERGE{2, FLEX_GROUP,
                                      of_window<flex_flow_replacement_for_declarations>};
// Used for the candidates. The pass itself finds these pairs through
// collect_background_position_axis_replacements.
constexpr MergeFamily BACKGROUND_POSITION_MERGE{
    2, BACKGROUND_GROUP,
    of_window<shorthand_position::background_position_axis_replacement_for_declarations>};

// The first replacement that one of `families` (all of one length) gives
// for the window at `i`, asked in order.
std::optional<SourceReplacement>
first_merge_at(const GroupedBlock& block, std::size_t i,
               std::initializer_list<const MergeFamily*> families) {
  // The order of the list is a priority: the first family that answers takes the window and the
  // rest are not asked.
  for (const MergeFamily* family : families) {
    if (std::optional<SourceReplacement> r = family->at(block, i)) return r;
  }
  return std::nullopt;
}

// Windows from the first, asked of `families` in order; after a replacement
// the next window starts after it.
void skipping_windows(const GroupedBlock& block, BlockReplacements& out,
                      std::initializer_list<const MergeFamily*> families) {
  // The length is taken from the first family, so the list must not be empty and must hold one
  // length.
  const std::size_t length = (*families.begin())->length;
  uint16_t groups = 0;
  for (const MergeFamily* family : families) groups |= family->groups;
  if ((block.all_groups & groups) == 0) return;
  // Written as i + length against the size, and not as a subtraction from it, which would wrap
  // round for a block shorter than the window.
  for (std::size_t i = 0; i + length <= block.declarations.size();) {
    if (std::optional<SourceReplacement> r = first_merge_at(block, i, families)) {
      out.append(std::move(*r));
      // Skips the whole window even if append has turned the replacement away. With four margin
      // and four padding longhands the index goes 0, 4, 8 and both merges are found.
      i += length;
    } else {
      ++i;
    }
  }
}

// Every window of `family`; `keep` takes what it returns.
template <class Keep>
void all_windows(const GroupedBlock& block, const MergeFamily& family, Keep keep) {
  if ((block.all_groups & family.groups) == 0) return;
  // Moves on by one whether or not the window gave a result, unlike skipping_windows, so
  // neighbouring windows share declarations and `keep` decides what to do with each answer.
  for (std::size_t i = 0; i + family.length <= block.declarations.size(); ++i) {
    if (std::optional<SourceReplacement> r = family.at(block, i)) keep(std::move(*r));
  }
}

struct SingleRuleRow {
  std::string_view property;
  SingleRule rule;
};

// By length, so that the rows of one length lie together, then text.
constexpr bool shorter_or_before(const SingleRuleRow& l, const SingleRuleRow& r) {
  // SINGLE_RULE_STARTS needs the length as the first key. The text as the second key just gives
  // the rows of one length a fixed order.
  if (l.property.size() != r.property.size()) return l.property.size() < r.property.size();
  return l.property < r.property;
}

// The rows are listed by rule for the reader and sorted at compile time. The size stands here and
// in the lambda: with more rows than that the code does not compile, with fewer the table gets
// rows with an empty name.
constexpr std::array<SingleRuleRow, 51> SINGLE_RULES = [] {
  using enum SingleRule;
  std::array<SingleRuleRow, 51> rows{{
      {"inset", Box},
      {"margin", Box},
      {"padding", Box},
      {"border-color", Box},
      {"border-style", Box},
      {"border-width", Box},
      {"scroll-margin", Box},
      {"scroll-padding", Box},
      {"border-image-slice", Box},
      {"border-image-width", Box},
      {"border-image-outset", Box},
      {"background-repeat", Repeat},
      {"mask-repeat", Repeat},
      {"-webkit-mask-repeat", Repeat},
      {"inset-block", TwoEqualComponents},
      {"inset-inline", TwoEqualComponents},
      {"margin-block", TwoEqualComponents},
      {"margin-inline", TwoEqualComponents},
      {"padding-block", TwoEqualComponents},
      {"padding-inline", TwoEqualComponents},
      {"scroll-margin-block", TwoEqualComponents},
      {"scroll-margin-inline", TwoEqualComponents},
      {"scroll-padding-block", TwoEqualComponents},
      {"scroll-padding-inline", TwoEqualComponents},
      {"border-block-color", TwoEqualComponents},
      {"border-block-style", TwoEqualComponents},
      {"border-block-width", TwoEqualComponents},
      {"border-inline-color", TwoEqualComponents},
      {"border-inline-style", TwoEqualComponents},
      {"border-inline-width", TwoEqualComponents},
      {"border-spacing", TwoEqualComponents},
      {"gap", Gap},
      {"border", LineDefaults},
      {"outline", LineDefaults},
      {"border-top", LineDefaults},
      {"border-right", LineDefaults},
      {"border-bottom", LineDefaults},
      {"border-left", LineDefaults},
      {"place-content", Place},
      {"place-items", Place},
      {"place-self", Place},
      {"overflow", Overflow},
      {"flex", Flex},
      {"flex-flow", FlexFlow},
      {"font", Font},
      {"border-radius", BorderRadius},
      {"animation", Animation},
      {"transition", Transition},
      {"list-style", ListStyle},
      {"text-decoration", TextDecoration},
      {"text-emphasis-position", TextEmphasisPosition},
  }};
  std::sort(rows.begin(), rows.end(), shorter_or_before);
  return rows;
}();

// After the sort the last row has the longest name: "text-emphasis-position", 22 bytes.
constexpr std::size_t LONGEST_SINGLE_RULE = SINGLE_RULES.back().property.size();

// Where the rows of each length start: the names of `n` bytes are the rows
// [SINGLE_RULE_STARTS[n], SINGLE_RULE_STARTS[n + 1]). Most properties a
// block sets have no rule, and most of those are told so by their length.
constexpr std::array<uint8_t, LONGEST_SINGLE_RULE + 2> SINGLE_RULE_STARTS = [] {
  // Two entries more than the longest length, because a lookup also reads the entry after its own:
  // for 22 bytes it needs index 23.
  std::array<uint8_t, LONGEST_SINGLE_RULE + 2> starts{};
  for (std::size_t n = 0; n < starts.size(); ++n) {
    // Counts the rows with shorter names. "gap" is the one name of three bytes, and "flex" and
    // "font" have four, so entry 4 is 1 and entry 5 is 3, and a name of four bytes is looked for
    // in rows 1 and 2.
    starts[n] = static_cast<uint8_t>(std::ranges::count_if(
        SINGLE_RULES, [&](const SingleRuleRow& row) { return row.property.size() < n; }));
  }
  return starts;
}();

std::optional<SingleRule> single_rule_for(std::string_view property) {
  // Has to come before the table is indexed, since a longer name would read past its end.
  if (property.size() > LONGEST_SINGLE_RULE) return std::nullopt;
  const auto first = SINGLE_RULES.begin() + SINGLE_RULE_STARTS[property.size()];
  // An empty name gets an empty range here, so the front() and back() calls below are not reached
  // for it.
  const auto last = SINGLE_RULES.begin() + SINGLE_RULE_STARTS[property.size() + 1];
  // A length has a handful of rows, mostly told apart by their first and
  // last bytes without comparing the rest.
  const auto found = std::find_if(first, last, [&](const SingleRuleRow& row) {
    return row.property.front() == property.front() && row.property.back() == property.back() &&
           row.property == property;
  });
  if (found == last) return std::nullopt;
  return found->rule;
}

PropertyClass property_class(std::string_view property) {
  return {.group = shorthand_group_of(property), .rule = single_rule_for(property)};
}

// Whether a block whose properties are of `classes` may merge: every merge
// covers two or more declarations, each of a group of its family.
bool may_merge(std::span<const PropertyClass> classes) {
  std::size_t grouped = 0;
  for (const PropertyClass& property : classes) {
    // Stops at the second property that has a group. The two may belong to different groups, so
    // true means that the families are worth asking and not that a merge exists.
    if (property.group != 0 && ++grouped == 2) return true;
  }
  return false;
}

// Whether it may change: merge, or write a shorthand with a rule shorter.
// Most blocks of a sheet hold one declaration, or none of a group.
bool may_change(std::span<const PropertyClass> classes) {
  // The deletion of flex longhands needs no test of its own: it takes a later "flex", which has a
  // rule. "flex-grow: 1; flex: 2" holds one grouped property, cannot merge, and is still let
  // through.
  return may_merge(classes) || std::ranges::any_of(classes, [](const PropertyClass& property) {
           return property.rule.has_value();
         });
}

// For callers that come with finished slices. The pass itself uses classify_properties, which
// needs no slices.
std::vector<PropertyClass> classes_of(Window declarations) {
  std::vector<PropertyClass> classes;
  classes.reserve(declarations.size());
  for (const SimpleDeclarationSlice& declaration : declarations) {
    classes.push_back(property_class(declaration.property));
  }
  return classes;
}

// `result` unless it is what the source already says.
std::optional<std::string> if_changed(std::string result, std::string_view value) {
  // Whitespace in the source is normalised for the compare, so a difference in spacing alone does
  // not count. A result of the same length but other spelling, such as another case, does.
  if (result == normalize_ascii_whitespace(value)) return std::nullopt;
  return result;
}

// `result` only when it is shorter than the source.
std::optional<std::string> if_shorter(std::optional<std::string> result, std::string_view value) {
  // A tie is refused, so a mere reordering is not written: "wrap column" to "column wrap" gains
  // nothing. An absent result passes through as none.
  if (!result || result->size() >= normalize_ascii_whitespace(value).size()) return std::nullopt;
  return result;
}

// The compare is by text, so "0 0px" is left alone. The result is half of a pair and therefore
// shorter than the source by itself.
std::optional<std::string> shorten_two_equal_components(const Components& components) {
  if (components.size() != 2 || components[0] != components[1]) return std::nullopt;
  return components[0];
}

// Takes a line value that spells out the three initial values, in any order: "none medium
// currentcolor" becomes "none", and the omitted width and colour fall back to the same initial
// values.
std::optional<std::string> shorten_line_defaults(const Components& components) {
  constexpr std::array<std::string_view, 3> defaults{"medium", "none", "currentcolor"};
  if (components.size() != defaults.size()) return std::nullopt;
  std::array<bool, 3> seen{};
  for (const std::string& component : components) {
    const auto found = std::find_if(defaults.begin(), defaults.end(), [&](std::string_view d) {
      return CssKeywordText(component).equals(d);
    });
    // Each default may be used once. "none none medium" has three known words and is still
    // refused, because a line has one style.
    if (found == defaults.end() || seen[found - defaults.begin()]) return std::nullopt;
    seen[found - defaults.begin()] = true;
  }
  return std::string("none");
}

std::optional<std::string> shorten_place(std::string_view property, const Components& components,
                                         std::string_view value) {
  // Exactly two components, one per axis. A value such as "last baseline center" has three, and
  // which words belong together is not worked out here. With two, "center center" becomes
  // "center".
  if (components.size() != 2) return std::nullopt;
  const std::optional<std::string> align =
      normalize_place_axis_value(property, 0, components[0], false);
  const std::optional<std::string> justify =
      normalize_place_axis_value(property, 1, components[1], false);
  if (!align || !justify) return std::nullopt;
  return if_changed(compressed_place_axis_value(property, *align, *justify), value);
}

// Both words must be known before anything is written; "Hidden visible" then changes its case and
// keeps both words.
std::optional<std::string> shorten_overflow(const Components& components, std::string_view value) {
  if (components.size() != 2) return std::nullopt;
  const std::optional<std::string> x = normalize_overflow_axis_keyword(components[0]);
  const std::optional<std::string> y = normalize_overflow_axis_keyword(components[1]);
  if (!x || !y) return std::nullopt;
  return if_changed(compressed_two_axis_shorthand_value(*x, *y), value);
}

std::optional<std::string> shorten_flex_flow(const Components& components, std::string_view value) {
  if (components.size() != 2) return std::nullopt;
  const std::string first = ascii_lowercase(components[0]);
  const std::string second = ascii_lowercase(components[1]);
  std::optional<std::string> result;
  // Either order is valid in CSS, and since the two lists share no word at most one of these
  // branches fits. "nowrap column" gives "column". If neither fits, the result stays empty and
  // if_shorter passes that on.
  if (is_one_of(first, FLEX_DIRECTIONS) && is_one_of(second, FLEX_WRAPS)) {
    result = compressed_flex_flow_components(first, second);
  } else if (is_one_of(first, FLEX_WRAPS) && is_one_of(second, FLEX_DIRECTIONS)) {
    result = compressed_flex_flow_components(second, first);
  }
  return if_shorter(std::move(result), value);
}

// Folds the radii on each side of the slash and drops the slash if both sides come out alike:
// "10px 10px / 10px" gives "10px", and "1px 1px / 2px" gives "1px/2px".
std::optional<std::string> shorten_border_radius(const Components& components,
                                                 std::string_view value) {
  const auto slash = std::find(components.begin(), components.end(), "/");
  std::optional<std::string> result;
  if (slash == components.end()) {
    result = compress_border_radius_axis_values(components);
  } else {
    // A slash needs radii on both sides and may occur once. The first two tests also keep the
    // spans below from being empty.
    if (slash == components.begin() || slash + 1 == components.end() ||
        std::find(slash + 1, components.end(), "/") != components.end()) {
      return std::nullopt;
    }
    const std::optional<std::string> horizontal =
        compress_border_radius_axis_values(std::span(components.begin(), slash));
    const std::optional<std::string> vertical =
        compress_border_radius_axis_values(std::span(slash + 1, components.end()));
    if (!horizontal || !vertical) return std::nullopt;
    result = *horizontal == *vertical ? horizontal : slash_joined({*horizontal, *vertical});
  }
  if (!result) return std::nullopt;
  return if_changed(std::move(*result), value);
}

// Applies one rule to a value from which the important marker has already been removed. None means
// that there is no shorter form, or that the value cannot be read.
std::optional<std::string> shorten_by_rule(SingleRule rule, std::string_view property,
                                           std::string_view value) {
  // Splits the value once for the rules that work on components. A value that cannot be split
  // gives none and the rule is not called.
  const auto with_components = [&](auto shorten) -> std::optional<std::string> {
    const std::optional<Components> components = split_top_level_whitespace_value_components(value);
    if (!components) return std::nullopt;
    return shorten(*components);
  };
  switch (rule) {
  case SingleRule::Box:
    return compress_box_shorthand_value(value);
  case SingleRule::Repeat:
    return compress_background_repeat_value(value);
  case SingleRule::TwoEqualComponents:
    return with_components(shorten_two_equal_components);
  case SingleRule::Gap:
    return with_components([&](const Components& components) -> std::optional<std::string> {
      std::optional<std::string> first = shorten_two_equal_components(components);
      if (!first) return std::nullopt;
      return if_changed(std::move(*first), value);
    });
  case SingleRule::LineDefaults:
    return with_components(shorten_line_defaults);
  case SingleRule::Place:
    return with_components(
        [&](const Components& components) { return shorten_place(property, components, value); });
  case SingleRule::Overflow:
    return with_components(
        [&](const Components& components) { return shorten_overflow(components, value); });
  case SingleRule::Flex:
    return with_components([&](const Components& components) -> std::optional<std::string> {
      // The forms with one or two values are already short, so just the full form is tried: "0 1
      // auto" gives "0 auto".
      if (components.size() != 3) return std::nullopt;
      return if_shorter(compress_flex_components(components[0], components[1], components[2]),
                        value);
    });
  case SingleRule::FlexFlow:
    return with_components(
        [&](const Components& components) { return shorten_flex_flow(components, value); });
  case SingleRule::Font:
    return shorthand_font::compress_font_shorthand_value(value);
  case SingleRule::BorderRadius:
    return with_components(
        [&](const Components& components) { return shorten_border_radius(components, value); });
  case SingleRule::Animation:
    return shorthand_motion::compress_animation_value(value);
  case SingleRule::Transition:
    return shorthand_motion::compress_transition_value(value);
  case SingleRule::ListStyle:
    return shorthand_list::compress_list_style_value(value);
  // The important marker is already gone from the value.
  case SingleRule::TextDecoration:
    return shorthand_text::compress_text_decoration_value(value, false);
  case SingleRule::TextEmphasisPosition:
    return shorthand_text::compress_text_emphasis_position_value(value, false);
  }
  // The switch has no default, so a compiler with that warning on points out an enumerator that is
  // not handled. This line is for a value outside the enumeration.
  assert(false && "every rule is handled");
  return std::nullopt;
}

// The shorter value of `declaration`, whose property has `rule`, as
// `shorten_shorthand_declaration_value` gives it.
std::optional<std::string>
shorten_declaration_value_by_rule(SingleRule rule, const SimpleDeclarationSlice& declaration) {
  // What a var(), env() or attr() call stands for is known only at
  // computed-value time, and the rules read its text as one component:
  // "margin: var(--a) var(--a)" is not "margin: var(--a)" when --a holds two
  // lengths.
  if (zavel_value_lattice::functions::calls_substitution_function(declaration.value)) {
    return std::nullopt;
  }
  if (!declaration.important) return shorten_by_rule(rule, declaration.property, declaration.value);
  // The rules expect a value without its marker. The result has none either;
  // single_declaration_replacement adds it again.
  const std::optional<std::string> value = declaration_value_without_important(declaration.value);
  if (!value) return std::nullopt;
  return shorten_by_rule(rule, declaration.property, *value);
}

// The replacement that writes `declaration`, whose property has `rule`,
// shorter, in its own spelling; none when there is no shorter value or the
// declaration text would not be shorter.
std::optional<SourceReplacement>
single_declaration_replacement(std::string_view text, const SimpleDeclarationSlice& declaration,
                               SingleRule rule) {
  std::optional<std::string> value = shorten_declaration_value_by_rule(rule, declaration);
  // A backslash at the end would escape whatever is written after it, the semicolon or the
  // important marker, and change how the rest is read.
  if (!value || value->ends_with('\\')) return std::nullopt;
  if (declaration.important) value->append(IMPORTANT_SUFFIX);
  std::string written =
      helpers::declarations::format_replacement_declaration_like_source(text, declaration, *value);
  // Measured against the source text and not against declaration.value, which may have been
  // respelt and have another length. A longer text is dropped, one of equal length is kept.
  if (written.size() > declaration.end - declaration.start) return std::nullopt;
  return SourceReplacement{
      .start = declaration.start, .end = declaration.end, .text = std::move(written)};
}

bool is_flex_longhand(std::string_view property) { return is_one_of(property, FLEX_LONGHANDS); }

// Whether a `flex` declaration sets its longhands: one the grammar refuses
// is dropped, and the longhands before it still apply.
bool flex_sets_its_longhands(const SimpleDeclarationSlice& flex) {
  return !grammar_refuses("flex", flex.value);
}

// The deletions of flex longhands that a later `flex` of the block sets
// again (unless the longhand is important and that `flex` is not), found in
// one backward walk that keeps the next `flex`. Deletions never overlap each
// other, so their order among themselves does not matter.
void remove_overridden_flex_longhands(Window block, BlockReplacements& out) {
  // Points into `block` at the nearest flex after the current declaration; null until the walk
  // meets one, so longhands after the last flex are kept.
  const SimpleDeclarationSlice* next_flex = nullptr;
  // The verdict on next_flex is kept, so the grammar is asked at most once per flex, and not at
  // all for one with no longhand to remove before it.
  enum class Judged : uint8_t { NotYet, Sets, Dropped } judged = Judged::NotYet;  // `next_flex`
  // Walks backwards without the unsigned index wrapping round. In "flex-grow: 1; flex: 2;
  // flex-shrink: 0" the shrink is met first and stays, then the flex is noted, then the grow is
  // deleted.
  for (std::size_t i = block.size(); i-- > 0;) {
    const SimpleDeclarationSlice& declaration = block[i];
    if (declaration.property == "flex") {
      next_flex = &declaration;
      // The verdict belonged to the flex further down, so it must not be carried over to this one.
      judged = Judged::NotYet;
      continue;
    }
    // An important longhand wins over a later flex that is not important, so deleting it would
    // change the result.
    if (!next_flex || !is_flex_longhand(declaration.property) ||
        (declaration.important && !next_flex->important)) {
      continue;
    }
    if (judged == Judged::NotYet) {
      judged = flex_sets_its_longhands(*next_flex) ? Judged::Sets : Judged::Dropped;
    }
    if (judged == Judged::Dropped) continue;
    // A longhand that a merge has already taken is covered and is not deleted a second time. The
    // empty text is what makes this a deletion.
    out.append_unless_overlapping({.start = declaration.start, .end = declaration.end, .text = {}});
  }
}

}  // namespace

// Whether the text from `start` to `end` can be written anew with other spacing. Broken strings
// and urls, a Less JavaScript escape and a stray backslash give false. Where such a token ends, or
// what it swallows, can depend on the characters right after it, so moving its neighbours could
// change how the sheet is read. Tokens are looked up by their start, which must be in ascending
// order.
bool declarations_can_be_respaced(const LexTokenList& tokens, uint64_t start, uint64_t end) {
  auto token = std::lower_bound(tokens.begin(), tokens.end(), start,
                                [](const LexToken& t, uint64_t at) { return t.range.start < at; });
  for (; token != tokens.end() && token->range.start < end; ++token) {
    const LexToken t = *token;
    if (t.kind == SyntaxKind::BadString || t.kind == SyntaxKind::BadUrl ||
        t.kind == SyntaxKind::LessJavaScriptEscape ||
        (t.kind == SyntaxKind::Delim && t.text == "\\")) {
      return false;
    }
  }
  return true;
}

// The value comes back without its important marker. None covers a property without a rule, a
// value with a substitution call and a value that has no shorter form.
std::optional<std::string>
shorten_shorthand_declaration_value(const SimpleDeclarationSlice& declaration) {
  const std::optional<SingleRule> rule = single_rule_for(declaration.property);
  if (!rule) return std::nullopt;
  return shorten_declaration_value_by_rule(*rule, declaration);
}

namespace {

// The replacements of a block whose properties are of `classes`.
std::vector<SourceReplacement> collect_replacements(std::string_view text,
                                                    const LexTokenList& tokens, Window declarations,
                                                    std::span<const PropertyClass> classes,
                                                    StyleDialect dialect) {
  // Nothing below has to deal with an empty block after this.
  if (declarations.empty()) return {};
  // Made once and shared by the families through `block`, which refers to it; it has to be
  // declared first so that it outlives that reference.
  const ShorthandBlock resets(declarations);
  const GroupedBlock block(declarations, tokens, resets, dialect, classes);
  BlockReplacements out(tokens, declarations, dialect);
  // The two ways to add a result: this one keeps it without looking at earlier ones, the next
  // drops it if it shares a declaration with one already kept.
  const auto append = [&](SourceReplacement r) { out.append(std::move(r)); };
  const auto append_unless_overlapping = [&](SourceReplacement r) {
    out.append_unless_overlapping(std::move(r));
  };
  // The longest windows come first, so a merge of eight or seven declarations is marked before
  // shorter families look at the same ones. The order of all the calls that follow is part of the
  // result: whoever marks a declaration first keeps it against each call with an overlap check.
  skipping_windows(block, out, {&ANIMATION_MERGE});
  skipping_windows(block, out, {&FONT_MERGE});
  skipping_windows(block, out, {&LOGICAL_LONGHAND_MERGE});
  skipping_windows(block, out, {&BORDER_IMAGE_MERGE});
  // Asked together because they share the length four; at one position the first to answer wins.
  skipping_windows(block, out,
                   {&BORDER_SIDE_MERGE, &BOX_MERGE, &BORDER_RADIUS_MERGE, &INSET_MERGE,
                    &TEXT_DECORATION_MERGE, &TRANSITION_MERGE});
  // Windows of three: the index moves past a window that gave a
  // replacement even when the overlap check then drops it.
  if ((block.all_groups & (LIST_GROUP | BORDER_GROUP)) != 0) {
    for (std::size_t i = 0; i + 3 <= declarations.size();) {
      std::optional<SourceReplacement> r =
          first_merge_at(block, i, {&LIST_STYLE_MERGE, &LINE_MERGE});
      if (!r) {
        ++i;
        continue;
      }
      // Checked for overlap, because the line family reads the same border declarations as the
      // families of four to six above.
      out.append_unless_overlapping(std::move(*r));
      i += 3;
    }
  }
  all_windows(block, OVERFLOW_MERGE, append);
  all_windows(block, PLACE_MERGE, append);
  all_windows(block, GAP_MERGE, append);
  all_windows(block, TEXT_EMPHASIS_MERGE, append);
  if ((block.all_groups & BACKGROUND_GROUP) != 0) {
    for (SourceReplacement& r :
         shorthand_position::collect_background_position_axis_replacements(tokens, declarations)) {
      out.append(std::move(r));
    }
  }
  // Checked as well: its background longhands may lie in a range that a position merge has just
  // covered.
  all_windows(block, BACKGROUND_MERGE, append_unless_overlapping);
  // Single rewrites come after most merges, so a shorthand that a merge has already replaced is
  // not shortened on top of that; the overlap check drops it.
  for (std::size_t d = 0; d < declarations.size(); ++d) {
    const std::optional<SingleRule> rule = classes[d].rule;
    if (!rule) continue;
    if (std::optional<SourceReplacement> r =
            single_declaration_replacement(text, declarations[d], *rule)) {
      out.append_unless_overlapping(std::move(*r));
    }
  }
  all_windows(block, FLEX_FLOW_MERGE, append);
  all_windows(block, FLEX_MERGE, append);
  all_windows(block, LOGICAL_SIDE_MERGE, append_unless_overlapping);
  // Logical pairs such as margin-block-start and margin-block-end. The groups are wider than what
  // the collector looks for, so this test just avoids a call that could find nothing.
  if ((block.all_groups & (SPACING_GROUP | BORDER_GROUP)) != 0) {
    for (SourceReplacement& r :
         shorthand_logical::collect_logical_two_axis_replacements(tokens, declarations)) {
      out.append(std::move(r));
    }
  }
  // Last, when the merges have made their marks: longhands that went into a merged flex are
  // covered by then and get no deletion.
  if ((block.all_groups & FLEX_GROUP) != 0) remove_overridden_flex_longhands(declarations, out);
  // The list is in the order of the calls above and not in source order.
  return std::move(out).take();
}

}  // namespace

std::vector<SourceReplacement>
collect_shorthand_replacements_for_declarations(std::string_view text, const LexTokenList& tokens,
                                                Window declarations, StyleDialect dialect) {
  // The slices are taken as given. combine_shorthands instead respells the values before it
  // collects, so the two can see different spellings of the same source.
  return collect_replacements(text, tokens, declarations, classes_of(declarations), dialect);
}

// Does one block, given by `open` and `close`, from the tokens to its replacements.
std::vector<SourceReplacement>
collect_shorthand_replacements_in_block(std::string_view text, const LexTokenList& tokens,
                                        std::size_t open, std::size_t close, StyleDialect dialect) {
  const std::vector<SimpleDeclarationSlice> declarations =
      helpers::declarations::collect_simple_declarations_in_block(tokens, open, close);
  return collect_shorthand_replacements_for_declarations(text, tokens, declarations, dialect);
}

namespace {

// The slices of one block, the values the pass reads as the passes after
// this one will write them (`unit::respelt_declaration_value`): "0.5em" and
// ".5em", or "0em" and "0" in a margin, compare equal in this run and not
// only in the next, and a merge writes them so. Only the values of a group
// or of a shorthand with a rule (as `classes` tell) are read; the others,
// custom properties among them, stay as written.
std::vector<SimpleDeclarationSlice>
respelt_declaration_slices(const LexTokenList& tokens,
                           std::span<const helpers::declarations::SimpleDeclarationTokens> block,
                           std::span<const PropertyClass> classes) {
  std::vector<SimpleDeclarationSlice> slices;
  slices.reserve(block.size());
  for (std::size_t d = 0; d < block.size(); ++d) {
    // The index counts all declarations of the block, also those that stay as written. It later
    // serves as the source order in the proof.
    const auto index = static_cast<uint32_t>(d);
    if (classes[d].group == 0 && !classes[d].rule) {
      slices.push_back(helpers::declarations::simple_declaration_slice(tokens, block[d], index));
      continue;
    }
    // Read with an empty value first, because the respelling depends on the property name, which
    // the slice provides.
    SimpleDeclarationSlice slice =
        helpers::declarations::simple_declaration_slice_with_value(tokens, block[d], index, {});
    slice.value = unit::respelt_declaration_value(tokens, block[d], slice.property);
    slices.push_back(std::move(slice));
  }
  return slices;
}

// The classes of a reader's block in place of those of the last one, told
// from its property tokens without reading them into slices.
void classify_properties(const LexTokenList& tokens,
                         std::span<const helpers::declarations::SimpleDeclarationTokens> block,
                         std::string& scratch, std::vector<PropertyClass>& classes) {
  // clear() keeps the capacity, so one vector serves the blocks of a whole sheet with few
  // allocations.
  classes.clear();
  classes.reserve(block.size());
  for (const helpers::declarations::SimpleDeclarationTokens& declaration : block) {
    // property_class reads the name at once and its result holds no view of it, so `scratch` can
    // be used again for the next declaration.
    classes.push_back(
        property_class(helpers::declarations::declaration_property(tokens, declaration, scratch)));
  }
}

}  // namespace

// Proof candidates.

namespace {

// Compared exactly; sorted for binary search.
constexpr std::array<std::string_view, 38> CANDIDATE_SHORTHANDS{"animation",
                                                                "background",
                                                                "background-position",
                                                                "border",
                                                                "border-block",
                                                                "border-block-end",
                                                                "border-block-start",
                                                                "border-bottom",
                                                                "border-color",
                                                                "border-image",
                                                                "border-inline",
                                                                "border-inline-end",
                                                                "border-inline-start",
                                                                "border-left",
                                                                "border-radius",
                                                                "border-right",
                                                                "border-style",
                                                                "border-top",
                                                                "border-width",
                                                                "column-rule",
                                                                "flex",
                                                                "flex-flow",
                                                                "font",
                                                                "gap",
                                                                "inset",
                                                                "list-style",
                                                                "margin",
                                                                "outline",
                                                                "overflow",
                                                                "padding",
                                                                "place-content",
                                                                "place-items",
                                                                "place-self",
                                                                "scroll-margin",
                                                                "scroll-padding",
                                                                "text-decoration",
                                                                "text-emphasis",
                                                                "transition"};

// The binary search would silently miss an entry that is out of order. An array size larger than
// the list is caught too: the empty views at its end sort before the names.
static_assert(std::is_sorted(CANDIDATE_SHORTHANDS.begin(), CANDIDATE_SHORTHANDS.end()));

// The shorthand a merge text writes: the text before its first ":",
// trimmed; empty when there is no ":".
std::string_view merged_shorthand_of(std::string_view text) {
  // For "margin: 1px;" this gives "margin". The result is a view into the replacement text and
  // lasts as long as that does.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {};
  return zavel_syntax::utf8::trim_white_space(text.substr(0, colon));
}

// The candidate of a merge `replacement` of `window`; none when the
// shorthand it writes is not a candidate shorthand.
std::optional<LonghandMergeProofCandidateV0>
longhand_merge_candidate(Window window, const SourceReplacement& replacement) {
  const std::string_view shorthand = merged_shorthand_of(replacement.text);
  // The list is asked before anything is copied, so a merge that is not to be recorded costs
  // little.
  if (!is_longhand_merge_candidate_shorthand(shorthand)) return std::nullopt;
  LonghandMergeProofCandidateV0 candidate{.shorthand_property = std::string(shorthand),
                                          .start = replacement.start,
                                          .end = replacement.end};
  candidate.longhand_properties.reserve(window.size());
  candidate.longhand_inputs.reserve(window.size());
  for (const SimpleDeclarationSlice& declaration : window) {
    candidate.longhand_properties.push_back(declaration.property);
    candidate.longhand_inputs.push_back({.property = declaration.property,
                                         .value = declaration.value,
                                         .source_order = declaration.index,
                                         .important = declaration.important});
  }
  // The verdict is stored as it comes, accepted or not. A candidate therefore says that the
  // declarations could be merged by their form, and its proof says whether the cascade allows it.
  candidate.proof = zavel_cascade::proofs::prove_longhand_merge(
      shorthand, std::span<const std::string>(candidate.longhand_properties),
      candidate.longhand_inputs);
  return candidate;
}

}  // namespace

// Exact and case-sensitive; " margin" or "Margin" is not found.
bool is_longhand_merge_candidate_shorthand(std::string_view shorthand) {
  return std::binary_search(CANDIDATE_SHORTHANDS.begin(), CANDIDATE_SHORTHANDS.end(), shorthand);
}

// Adds the candidate of one merge unless the list already holds one with the same start, end and
// shorthand, as happens when two families give the same answer for a window. Offer the windows of
// one length in ascending order of start, since the search for a duplicate stops at the first
// candidate with another start.
void push_longhand_merge_candidate_for_replacement(
    Window window, const SourceReplacement& replacement,
    std::vector<LonghandMergeProofCandidateV0>& block) {
  std::optional<LonghandMergeProofCandidateV0> candidate =
      longhand_merge_candidate(window, replacement);
  if (!candidate) return;
  // Windows are visited in order of start, so a candidate with the same
  // start and end can only be among those at the end of the list that start
  // where this one does.
  for (auto it = block.rbegin(); it != block.rend() && it->start == candidate->start; ++it) {
    if (it->end == candidate->end && it->shorthand_property == candidate->shorthand_property) {
      return;
    }
  }
  block.push_back(std::move(*candidate));
}

namespace {

// Appends the merge candidates of one block, its declarations read as the
// pass reads them (`respelt_declaration_slices`), so that each merge the pass
// makes has its candidate.
void append_block_merge_candidates(std::span<const SimpleDeclarationSlice> slices,
                                   std::span<const PropertyClass> classes,
                                   const LexTokenList& tokens, StyleDialect dialect,
                                   std::vector<LonghandMergeProofCandidateV0>& candidates) {
  const Window declarations(slices);
  const ShorthandBlock resets(declarations);
  const GroupedBlock block(declarations, tokens, resets, dialect, classes);
  // The long merges as the pass finds them, not checked for duplicates.
  for (const MergeFamily* family :
       {&ANIMATION_MERGE, &FONT_MERGE, &LOGICAL_LONGHAND_MERGE, &BORDER_IMAGE_MERGE}) {
    // The same quick test that skipping_windows makes, here per family.
    if ((block.all_groups & family->groups) == 0) continue;
    for (std::size_t i = 0; i + family->length <= declarations.size();) {
      const std::optional<SourceReplacement> r = family->at(block, i);
      std::optional<LonghandMergeProofCandidateV0> candidate =
          r ? longhand_merge_candidate(declarations.subspan(i, family->length), *r) : std::nullopt;
      // A window that gives no candidate moves the index by one, while a recorded one is passed
      // over whole, so candidates of one long family do not overlap.
      if (!candidate) {
        ++i;
        continue;
      }
      candidates.push_back(std::move(*candidate));
      i += family->length;
    }
  }
  // Every family of four, three and two at every position, each answer
  // offered.
  std::vector<LonghandMergeProofCandidateV0> offered;
  // Grouped by length, because each group slides a window of one size. The box family is the one
  // without the proof, so that a merge the proof refuses is still recorded, with that verdict.
  for (const std::initializer_list<const MergeFamily*> families :
       {std::initializer_list<const MergeFamily*>{&BORDER_SIDE_MERGE, &UNPROVED_BOX_MERGE,
                                                  &BORDER_RADIUS_MERGE, &INSET_MERGE,
                                                  &TEXT_DECORATION_MERGE, &TRANSITION_MERGE},
        std::initializer_list<const MergeFamily*>{&LIST_STYLE_MERGE, &LINE_MERGE, &BACKGROUND_MERGE,
                                                  &FLEX_MERGE},
        std::initializer_list<const MergeFamily*>{&LOGICAL_SIDE_MERGE, &OVERFLOW_MERGE,
                                                  &PLACE_MERGE, &GAP_MERGE, &FLEX_FLOW_MERGE,
                                                  &BACKGROUND_POSITION_MERGE}}) {
    const std::size_t length = (*families.begin())->length;
    for (std::size_t i = 0; i + length <= declarations.size(); ++i) {
      // None of the families takes a window whose first declaration has no group, so one test here
      // saves asking each of them.
      if (block.classes[i].group == 0) continue;
      for (const MergeFamily* family : families) {
        if (const std::optional<SourceReplacement> r = family->at(block, i)) {
          // Collected in a list apart from the long merges, so the search for duplicates compares
          // the short ones with one another only.
          push_longhand_merge_candidate_for_replacement(declarations.subspan(i, length), *r,
                                                        offered);
        }
      }
    }
  }
  candidates.insert(candidates.end(), std::make_move_iterator(offered.begin()),
                    std::make_move_iterator(offered.end()));
}

// The pass over `text`, and the merge candidates of its blocks when
// `reads_candidates`: one reading of the blocks serves both.
ShorthandCombinationV0 combine_shorthands(std::string_view text, StyleDialect dialect,
                                          bool reads_candidates) {
  // Held for the whole function: the block reader and the slices are made from these tokens.
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  ShorthandCombinationV0 combination;
  std::vector<SourceReplacement> replacements;
  std::string scratch;
  std::vector<PropertyClass> classes;
  helpers::declarations::SimpleDeclarationBlockReader blocks(*tokens);
  while (const auto block = blocks.next()) {
    // Comes first because it is cheap and needs no slices; a block that fails the next test costs
    // no more than this.
    classify_properties(*tokens, block->declarations, scratch, classes);
    // A block that may merge may change: the candidates' blocks are among the pass's.
    if (!may_change(classes)) continue;
    // Built once and used for both the replacements and the candidates, so the two see the same
    // spellings.
    const std::vector<SimpleDeclarationSlice> slices =
        respelt_declaration_slices(*tokens, block->declarations, classes);
    std::vector<SourceReplacement> found =
        collect_replacements(text, *tokens, slices, classes, dialect);
    replacements.insert(replacements.end(), std::make_move_iterator(found.begin()),
                        std::make_move_iterator(found.end()));
    // Asked again because may_change also lets blocks through that have just a shorthand to
    // shorten, and those hold no merge.
    if (reads_candidates && may_merge(classes)) {
      append_block_merge_candidates(slices, classes, *tokens, dialect, combination.candidates);
    }
  }
  // Without a replacement the text is returned as it came, with a count of 0.
  if (replacements.empty()) {
    combination.rewrite = {.text = std::string(text), .count = 0};
  } else {
    combination.rewrite =
        helpers::source_rewrite::replace_source_ranges(text, replacements, dialect);
  }
  return combination;
}

}  // namespace

// The same run without the candidates, for callers that need just the new text and the count.
RewriteResult combine_css_shorthands_with_lexer(std::string_view text, StyleDialect dialect) {
  return combine_shorthands(text, dialect, false).rewrite;
}

ShorthandCombinationV0 combine_css_shorthands_with_candidates(std::string_view text,
                                                              StyleDialect dialect) {
  return combine_shorthands(text, dialect, true);
}

// Collects the candidates without rewriting anything. Blocks are filtered by may_merge and not by
// may_change, since a shorthand written alone gives no candidate.
std::vector<LonghandMergeProofCandidateV0>
collect_longhand_merge_proof_candidates_with_lexer(std::string_view text, StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  std::vector<LonghandMergeProofCandidateV0> candidates;
  // Every candidate is a merge.
  std::string scratch;
  std::vector<PropertyClass> classes;
  helpers::declarations::SimpleDeclarationBlockReader blocks(*tokens);
  while (const auto found = blocks.next()) {
    classify_properties(*tokens, found->declarations, scratch, classes);
    if (!may_merge(classes)) continue;
    // The slices are a temporary that lives until the end of this statement, which covers the
    // whole call.
    append_block_merge_candidates(respelt_declaration_slices(*tokens, found->declarations, classes),
                                  classes, *tokens, dialect, candidates);
  }
  return candidates;
}

}  // namespace zavel_transform_passes::domains::shorthand
