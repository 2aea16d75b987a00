/*
 * Checks how static SCSS loops are read, with tables of literal inputs: a `@for` header into its
 * variable, bounds and inclusiveness, two integers into the values counted through, and an `@each`
 * header into frames that bind names to values. The splitters and the keyword search are also
 * tested on their own. Throughout, `std::nullopt` means the input was refused, which is a
 * different answer from an empty list. The tests share no state.
 */
#include "zavel-scss-eval/src/control_flow/static_loop_frames.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_loop_frames {
namespace {

// Keywords match in any letter case, and the first "to" or "through" after "from" settles the kind
// of range: "1 to 3 through 5" keeps "3 through 5" as the text of an exclusive end. The "to"
// inside "$to" is no keyword. Bounds stay text here.
TEST(StaticLoopFrames, ForHeaders) {
  const struct {
    std::string_view header;
    std::optional<StaticScssForLoopHeader> read;
  } cases[] = {
      {"$i from 1 through 3", StaticScssForLoopHeader{"$i", "1", "3", true}},
      {"$i FROM 1 TO 3", StaticScssForLoopHeader{"$i", "1", "3", false}},
      {"$i from 1 to 3 through 5", StaticScssForLoopHeader{"$i", "1", "3 through 5", false}},
      {"$i from $to through 3", StaticScssForLoopHeader{"$i", "$to", "3", true}},
      {"$i, $j from 1 to 3", std::nullopt},
      {"from 1 to 3", std::nullopt},
      {"$i from through 3", std::nullopt},
      {"$i from 1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    EXPECT_EQ(parse_static_scss_for_loop_header(c.header), c.read);
  }
}

// A start above the end counts down. Equal bounds without the end give an empty list, not a
// refusal. The rows at the `int32_t` limits need a count that neither steps past `INT32_MAX` nor
// overflows when it measures the span.
TEST(StaticLoopFrames, ForValues) {
  const struct {
    int32_t start;
    int32_t end;
    bool inclusive;
    std::optional<std::vector<int32_t>> values;
  } cases[] = {
      {1, 3, true, std::vector<int32_t>{1, 2, 3}},
      {1, 3, false, std::vector<int32_t>{1, 2}},
      {3, 1, true, std::vector<int32_t>{3, 2, 1}},
      {5, 5, true, std::vector<int32_t>{5}},
      {5, 5, false, std::vector<int32_t>{}},
      {-2, 1, true, std::vector<int32_t>{-2, -1, 0, 1}},
      {INT32_MAX - 1, INT32_MAX, true, std::vector<int32_t>{INT32_MAX - 1, INT32_MAX}},
      {0, 64, true, std::nullopt},
      {INT32_MIN, INT32_MAX, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
    EXPECT_EQ(static_scss_for_loop_values(c.start, c.end, c.inclusive), c.values);
  }
  // 0 through 64 is refused above for its 65 values; leaving out the end gives 64, the largest
  // count accepted.
  EXPECT_EQ(static_scss_for_loop_values(0, 64, false)->size(), 64u);
}

// Each frame as "$a=1 $b=2", frames joined by " | ".
std::string frames_text(std::string_view header, StaticScssLoopSourceResolver resolve = nullptr) {
  if (!resolve) resolve = [](std::string_view) { return std::nullopt; };
  const auto frames = parse_static_scss_each_loop_binding_frames(header, resolve);
  if (!frames) return "none";
  std::string text;
  for (const auto& frame : *frames) {
    if (!text.empty()) text += " | ";
    for (std::size_t at = 0; at < frame.size(); ++at) {
      // The parentheses are needed: without them the conditional would take in the rest of the
      // sum, and each pair after the first would add only a space.
      text += (at ? " " : "") + frame[at].first + "=" + frame[at].second;
    }
  }
  return text;
}

std::string many_items(int count) {
  std::string list;
  for (int i = 0; i < count; ++i) list += (i ? ", " : "") + std::to_string(i);
  return list;
}

// With several names, each item must split into exactly as many parts: "1 2 3" has three for two
// names and is refused. "(1px solid) (2px dashed)" has no top-level comma, so it is one item of
// two parts and gives a single frame.
TEST(StaticLoopFrames, EachFrames) {
  const struct {
    std::string header;
    std::string frames;
  } cases[] = {
      {"$key, $value in (a: 1, b: 2)", "$key=a $value=1 | $key=b $value=2"},
      {"$key, $value in (a: $x)", "none"},
      {"$a, $b in 1 2, 3 4", "$a=1 $b=2 | $a=3 $b=4"},
      {"$a, $b in (1px, solid), (2px, dashed)", "$a=1px $b=solid | $a=2px $b=dashed"},
      {"$a, $b in (1px solid) (2px dashed)", "$a=(1px solid) $b=(2px dashed)"},
      {"$a, $b in 1 2 3", "none"},
      {"$x in a b c", "$x=a | $x=b | $x=c"},
      {"$x in 'a, b', c", "$x='a, b' | $x=c"},
      {"$x in a, [b, c]", "$x=a | $x=[b, c]"},
      {"$x in a), b", "none"},
      {"$x in", "none"},
      {"in a b", "none"},
      // A list in parentheses iterates its items; an empty one and a map
      // have no single items to give.
      {"$x in (a, b)", "$x=a | $x=b"},
      {"$x in ()", "none"},
      {"$x in (a: 1, b: 2)", "none"},
      {"$x in " + many_items(64), "64"},
      {"$x in " + many_items(65), "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    const std::string text = frames_text(c.header);
    // "64" is a marker, not the expected text: 64 frames are joined by 63 bars.
    if (c.frames == "64") {
      EXPECT_EQ(std::count(text.begin(), text.end(), '|'), 63);
    } else {
      EXPECT_EQ(text, c.frames);
    }
  }
  // The resolver's answer replaces a source written as one variable.
  EXPECT_EQ(frames_text("$k, $v in $map",
                        [](std::string_view source) -> std::optional<std::string> {
                          if (source == "$map") return "(a: 1)";
                          return std::nullopt;
                        }),
            "$k=a $v=1");
}

// The comma splitter refuses empty items, so a doubled or trailing comma fails. The whitespace
// splitter ignores extra blanks.
TEST(StaticLoopFrames, SplittersKeepValueUnitsWhole) {
  using Items = std::optional<std::vector<std::string>>;
  EXPECT_EQ(split_static_scss_top_level("a, (b, c), 'd, e'"), (Items{{"a", "(b, c)", "'d, e'"}}));
  EXPECT_EQ(split_static_scss_top_level("a,,b"), std::nullopt);
  EXPECT_EQ(split_static_scss_top_level("a, b,"), std::nullopt);
  EXPECT_EQ(split_static_scss_top_level(""), std::nullopt);
  EXPECT_EQ(split_static_scss_top_level_whitespace("  a   [b c]\t'd e' "),
            (Items{{"a", "[b c]", "'d e'"}}));
  EXPECT_EQ(split_static_scss_top_level_whitespace("   "), Items{std::vector<std::string>{}});
  EXPECT_EQ(split_static_scss_top_level_whitespace("a 'b"), std::nullopt);
  // Inside parentheses only parentheses count.
  EXPECT_EQ(split_static_scss_top_level("(a], b), c"), (Items{{"(a], b)", "c"}}));
  EXPECT_EQ(strip_static_scss_outer_container(" (a, b) "), "a, b");
  EXPECT_EQ(strip_static_scss_outer_container("(a) (b)"), std::nullopt);
  using Kind = static_stylesheet::scss_arguments::StaticScssTopLevelColon::Kind;
  // The colon at offset 2 is inside parentheses and is passed over.
  EXPECT_EQ(static_scss_top_level_separator_index("(a: b) c: d").index, 8u);
  EXPECT_EQ(static_scss_top_level_separator_index("a b").kind, Kind::None);
  EXPECT_EQ(static_scss_top_level_separator_index(") a: b").kind, Kind::Malformed);
}

// Both halves keep the blanks next to the keyword. A vertical tab does not set a keyword apart.
TEST(StaticLoopFrames, HeaderKeywordsStandAlone) {
  using Split = std::optional<std::pair<std::string_view, std::string_view>>;
  EXPECT_EQ(static_scss_split_header_at_keyword("$x in a", "in"), (Split{{"$x ", " a"}}));
  EXPECT_EQ(static_scss_split_header_at_keyword("$index in list", "in"),
            (Split{{"$index ", " list"}}));
  EXPECT_EQ(static_scss_split_header_at_keyword("$x\vin a", "in"), std::nullopt);
  EXPECT_EQ(static_scss_split_header_at_keyword("$x IN a", "in"), (Split{{"$x ", " a"}}));
}

}  // namespace
}  // namespace zavel_scss_eval::static_loop_frames
