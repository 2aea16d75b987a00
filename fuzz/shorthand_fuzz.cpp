// Fuzz target for the shorthand families. The first byte, modulo 4, picks
// the dialect; the rest is the text. Every block of the text is read as the
// shorthand pass reads it, and every family is asked about every window of
// its length, except the windows the pass would not rewrite
// (`declarations_can_be_respaced` false). A finding is:
//   - a crash;
//   - an accepted window whose declarations are not adjacent or not uniform
//     in importance, or a replacement that does not span its window;
//   - a replacement text that does not read back as one or two declarations
//     covering it with the window's importance, or that is longer than the
//     window it replaces;
//   - a merged box, inset or gap value that, expanded by the side rule, does
//     not give back the window's values (canonically equal).
//
// Build and run: as lex_fuzz.cpp, with the target shorthand-fuzz.
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/src/domains/shorthand_font.hpp"
#include "zavel-transform-passes/src/domains/shorthand_line.hpp"
#include "zavel-transform-passes/src/domains/shorthand_list.hpp"
#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"
#include "zavel-transform-passes/src/domains/shorthand_motion.hpp"
#include "zavel-transform-passes/src/domains/shorthand_position.hpp"
#include "zavel-transform-passes/src/domains/shorthand_text.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace zavel_transform_passes;
using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;
using zavel_syntax::StyleDialect;
using Window = std::span<const SimpleDeclarationSlice>;

// Callers count on this not returning: after a failed check they go on to index or take `front()`
// of what the check just ruled out. The length goes into the precision because a string_view has
// no terminator; printing still stops early at a NUL byte in the text.
[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "shorthand-fuzz: %s: %.*s\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

// What a merged value must expand back to.
enum class RoundTrip : uint8_t { None, Sides, Gap };

using Block = domains::shorthand_resets::ShorthandBlock;

// Every family, with the window length it reads.
struct Family {
  // How many consecutive declarations `check_block` puts in each window it hands to `merge`. An
  // entry marked `Sides` must have 4 here, since the round trip compares four sides with the
  // window entry by entry.
  std::size_t length;
  // Takes effect only when the replacement reads back as a single declaration.
  RoundTrip round_trip;
  // One signature for the whole table, so families that take fewer or reordered arguments go
  // through the adapters below or a captureless lambda. An empty result means the family declines
  // the window, which is not a finding.
  std::optional<SourceReplacement> (*merge)(const LexTokenList&, Window, const Block& block,
                                            StyleDialect);
};

// A family that needs neither the block nor the dialect.
template <std::optional<SourceReplacement> (*family)(const LexTokenList&, Window)>
std::optional<SourceReplacement> window_only(const LexTokenList& t, Window w, const Block&,
                                             StyleDialect) {
  return family(t, w);
}

// A family that reads the block's later declarations.
template <std::optional<SourceReplacement> (*family)(const LexTokenList&, const Block&, Window)>
std::optional<SourceReplacement> with_block(const LexTokenList& t, Window w, const Block& block,
                                            StyleDialect) {
  // The wrapped families take the block before the window, the reverse of `Family::merge`.
  return family(t, block, w);
}

namespace shorthand = domains::shorthand;
namespace line = domains::shorthand_line;
namespace text_family = domains::shorthand_text;

// Order has no effect on the result: each family is tried on its own windows, whether or not
// another one accepted the same declarations.
constexpr Family FAMILIES[] = {
    {8, RoundTrip::None,
     [](const LexTokenList& t, Window w, const Block& block, StyleDialect) {
       // The last argument repeats the entry's length, so the two 8s must change together.
       return domains::shorthand_motion::animation_shorthand_replacement_for_declarations(t, block,
                                                                                          w, 8);
     }},
    {4, RoundTrip::None,
     [](const LexTokenList& t, Window w, const Block& block, StyleDialect) {
       return domains::shorthand_motion::transition_shorthand_replacement_for_declarations(t, block,
                                                                                           w, 4);
     }},
    {7, RoundTrip::None,
     with_block<domains::shorthand_font::font_shorthand_replacement_for_declarations>},
    {6, RoundTrip::None,
     window_only<line::logical_line_axis_shorthand_replacement_for_longhand_declarations>},
    {5, RoundTrip::None,
     [](const LexTokenList& t, Window w, const Block&, StyleDialect d) {
       return shorthand::border_image_shorthand_replacement_for_declarations(t, w, d);
     }},
    {4, RoundTrip::Sides, window_only<shorthand::box_shorthand_replacement_for_declarations>},
    {4, RoundTrip::Sides, window_only<shorthand::inset_shorthand_replacement_for_declarations>},
    {4, RoundTrip::None,
     window_only<shorthand::border_radius_shorthand_replacement_for_declarations>},
    {4, RoundTrip::None, with_block<line::border_side_shorthand_replacement_for_declarations>},
    {4, RoundTrip::None,
     window_only<text_family::text_decoration_shorthand_replacement_for_declarations>},
    {3, RoundTrip::None, window_only<shorthand::flex_longhand_replacement_for_declarations>},
    {3, RoundTrip::None,
     with_block<shorthand::background_component_shorthand_replacement_for_declarations>},
    {3, RoundTrip::None, with_block<line::line_shorthand_replacement_for_declarations>},
    {3, RoundTrip::None,
     window_only<domains::shorthand_list::list_style_shorthand_replacement_for_declarations>},
    {2, RoundTrip::Gap, window_only<shorthand::gap_axis_replacement_for_declarations>},
    {2, RoundTrip::None, window_only<shorthand::overflow_axis_replacement_for_declarations>},
    {2, RoundTrip::None, window_only<shorthand::place_axis_replacement_for_declarations>},
    {2, RoundTrip::None, window_only<shorthand::flex_flow_replacement_for_declarations>},
    {2, RoundTrip::None,
     window_only<line::logical_line_axis_shorthand_replacement_for_declarations>},
    {2, RoundTrip::None,
     window_only<text_family::text_emphasis_shorthand_replacement_for_declarations>},
    {2, RoundTrip::None,
     window_only<
         domains::shorthand_position::background_position_axis_replacement_for_declarations>},
};

// The declarations a replacement text reads back as, inside a block of its
// own in the same dialect.
std::vector<SimpleDeclarationSlice> reread(std::string_view text, StyleDialect dialect,
                                           std::string& block) {
  // The wrapper fixes the offsets the caller tests: the text starts at 2 and the closing brace
  // sits at `block.size() - 1`. For "gap:1px" the block is "a{gap:1px}", 10 bytes long, so the
  // declaration must run from 2 to 9. The block is handed back because the caller needs its size.
  block = "a{" + std::string(text) + "}";
  const LexTokenList tokens = runtime::lex_cache::materialize_lex_tokens(block, dialect);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // Only the first left brace is used, the one written above; the loop returns on it either way.
    if (tokens[i].kind != zavel_syntax::SyntaxKind::LeftBrace) continue;
    const auto right = helpers::tokens::matching_right_brace_index(tokens, i);
    // An unbalanced replacement gives no declarations, which `check_replacement` reports as a
    // finding.
    if (!right) return {};
    return helpers::declarations::collect_simple_declarations_in_block(tokens, i, *right);
  }
  return {};
}

// A value that cannot be split gives an empty list, which both branches of the round trip reject.
std::vector<std::string> components_of(std::string_view value) {
  return zavel_value_lattice::functions::split_top_level_whitespace_value_components(value)
      .value_or(std::vector<std::string>{});
}

void check_round_trip(RoundTrip round_trip, Window window, const SimpleDeclarationSlice& merged) {
  if (round_trip == RoundTrip::None) return;
  std::vector<std::string> parts = components_of(merged.value);
  // The marker has to go before the parts are counted, or "1px 2px !important" would be read with
  // a side too many.
  domains::shorthand_logical::strip_important_marker(parts, merged.important);
  std::vector<std::string> expected;
  std::vector<std::string> got;
  if (round_trip == RoundTrip::Sides) {
    // Besides being a finding, a count outside 1 to 4 would index outside `pick` below.
    if (parts.empty() || parts.size() > 4)
      fail("a merged box value has no side rule", merged.value);
    const std::size_t n = parts.size();
    // top, right, bottom, left by the side rule
    const std::size_t pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    // With "1px 2px", n is 2 and the row {0, 1, 0, 1} gives 1px, 2px, 1px, 2px. With three parts
    // the left side reuses part 1, the right one.
    for (std::size_t side = 0; side < 4; ++side) got.push_back(parts[pick[n - 1][side]]);
    // Expected values are taken in window order and compared by position, so a merge of sides
    // listed in another order than top, right, bottom, left passes only if the values happen to
    // agree.
    for (const SimpleDeclarationSlice& d : window) expected.push_back(d.value);
  } else {
    if (parts.empty() || parts.size() > 2) fail("a merged gap has no two axes", merged.value);
    const std::string row = parts[0];
    // With one part, `back()` is also the first, so "gap:4px" gives 4px to both axes.
    const std::string column = parts.back();
    for (const SimpleDeclarationSlice& d : window) {
      // The axis is chosen by property name, so the window may list row and column in either
      // order.
      got.push_back(d.property == "row-gap" ? row : column);
      expected.push_back(
          domains::shorthand_logical::single_component_value_without_important(d.value, d.important)
              .value_or(""));
    }
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Canonical equality lets a family respell a value without that counting as a finding.
    if (!zavel_value_lattice::css_values_canonically_equal(got[i], expected[i])) {
      fail("a merged value does not expand back to its window", merged.value);
    }
  }
}

// The checks build on one another: importance is shown to be uniform before `front()` stands for
// the whole window, and the span is matched before its length is used.
void check_replacement(const LexTokenList& tokens, std::string_view text, StyleDialect dialect,
                       Window window, const SourceReplacement& replacement, RoundTrip round_trip) {
  if (!helpers::declarations::declaration_ranges_are_adjacent(tokens, window)) {
    fail("a window across non-blank tokens was merged", replacement.text);
  }
  for (const SimpleDeclarationSlice& d : window) {
    if (d.important != window.front().important) {
      fail("a window of mixed importance was merged", replacement.text);
    }
  }
  if (replacement.start != window.front().start || replacement.end != window.back().end) {
    fail("a replacement does not span its window", replacement.text);
  }
  // Equal length is accepted. The offsets count from `text`, which begins after the dialect byte.
  if (replacement.text.size() > replacement.end - replacement.start) {
    fail("a replacement is longer than its window",
         text.substr(replacement.start, replacement.end - replacement.start));
  }
  std::string block;
  const std::vector<SimpleDeclarationSlice> declarations = reread(replacement.text, dialect, block);
  // The empty test comes first so that `front()` and `back()` are reached only with an element
  // present. The two offsets catch stray text before the first declaration or after the last.
  if (declarations.empty() || declarations.size() > 2 || declarations.front().start != 2 ||
      declarations.back().end != block.size() - 1) {
    fail("a replacement does not read as one or two declarations", replacement.text);
  }
  for (const SimpleDeclarationSlice& d : declarations) {
    if (d.important != window.front().important) {
      fail("a replacement changes the importance of its window", replacement.text);
    }
  }
  // A replacement that reads back as two declarations is not expanded, as neither alone holds all
  // the values.
  if (declarations.size() == 1) check_round_trip(round_trip, window, declarations.front());
}

void check_block(const LexTokenList& tokens, std::string_view text, StyleDialect dialect,
                 const std::vector<SimpleDeclarationSlice>& declarations) {
  const Window block(declarations);
  // Built once per block and shared by every family and window.
  const Block indexed(block);
  for (const Family& family : FAMILIES) {
    // Written as a sum because the sizes are unsigned: with 2 declarations and length 8,
    // `block.size() - family.length` would wrap. Windows overlap, so 5 declarations give a family
    // of length 4 the starts 0 and 1.
    for (std::size_t i = 0; i + family.length <= block.size(); ++i) {
      const Window window = block.subspan(i, family.length);
      // The pass drops the replacements of windows that cannot be respaced.
      if (!domains::shorthand::declarations_can_be_respaced(tokens, window.front().start,
                                                            window.back().end)) {
        continue;
      }
      if (const auto replacement = family.merge(tokens, window, indexed, dialect)) {
        check_replacement(tokens, text, dialect, window, *replacement, family.round_trip);
      }
    }
  }
  // This collector chooses its own windows from the whole block and returns only replacements, so
  // it cannot sit in the table; the window is recovered from the offsets.
  for (const SourceReplacement& replacement :
       domains::shorthand_logical::collect_logical_two_axis_replacements(tokens, block)) {
    if (!domains::shorthand::declarations_can_be_respaced(tokens, replacement.start,
                                                          replacement.end)) {
      continue;
    }
    std::size_t first = 0;
    while (first < block.size() && block[first].start != replacement.start) ++first;
    // If no start matched, `first` is already the block's size and so is `last`, which the next
    // test reports.
    std::size_t last = first;
    while (last < block.size() && block[last].end != replacement.end) ++last;
    // The difference is one less than the window's length: first 2 and last 5 differ by 3, a
    // window of four.
    if (last >= block.size() || (last - first != 1 && last - first != 3)) {
      fail("a logical merge does not span a window of two or four", replacement.text);
    }
    check_replacement(tokens, text, dialect, block.subspan(first, last - first + 1), replacement,
                      RoundTrip::None);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Guards both the read of `data[0]` and `size - 1`, which would wrap at zero.
  if (size == 0) return 0;
  const auto dialect = static_cast<StyleDialect>(data[0] % 4);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const LexTokenList tokens = runtime::lex_cache::materialize_lex_tokens(text, dialect);
  // The index moves on by one token rather than past the closing brace, so nested blocks are
  // checked as well, each on its own.
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != zavel_syntax::SyntaxKind::LeftBrace) continue;
    const auto right = helpers::tokens::matching_right_brace_index(tokens, i);
    // An unclosed brace does not end the search: in "a{b{}" the outer one has no partner, but the
    // inner block is still checked.
    if (!right) continue;
    check_block(tokens, text, dialect,
                helpers::declarations::collect_simple_declarations_in_block(tokens, i, *right));
  }
  // Findings leave through `abort`, never through this value.
  return 0;
}
