#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::provenance {
namespace provenance_test {
namespace {

using Span = TransformProvenanceMutationSpanV0;
using Spans = std::vector<Span>;

Span span(uint64_t ss, uint64_t se, uint64_t gs, uint64_t ge) {
  return {.source_span_start = ss,
          .source_span_end = se,
          .generated_span_start = gs,
          .generated_span_end = ge};
}

TEST(Provenance, SplitsLines) {
  EXPECT_EQ(line_spans(""), (std::vector<LineSpan>{{0, 0}}));
  EXPECT_EQ(line_spans("\n"), (std::vector<LineSpan>{{0, 1}}));
  EXPECT_EQ(line_spans("a\nbc"), (std::vector<LineSpan>{{0, 2}, {2, 4}}));
  EXPECT_EQ(line_spans("a\n\n"), (std::vector<LineSpan>{{0, 2}, {2, 3}}));
}

TEST(Provenance, DerivesSpansLineByLine) {
  struct Case {
    std::string_view before;
    std::string_view after;
    Spans spans;
  };
  const Case cases[] = {
      {"a\nb", "a\nc", {span(2, 3, 2, 3)}},
      {"ab", "aXb", {span(1, 1, 1, 2)}},
      {"a", "a\nb", {span(1, 1, 1, 3)}},  // line counts differ: one whole-text span
      {"aa", "aaa", {span(2, 2, 2, 3)}},  // prefix and suffix never overlap
      {"x\ny\nz", "x\nY\nz", {span(2, 3, 2, 3)}},
      {"x\ny\nz", "X\ny\nZZ", {span(0, 1, 0, 1), span(4, 5, 4, 6)}},
      {"same", "same", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    EXPECT_EQ(derive_transform_mutation_spans(c.before, c.after), c.spans);
  }
}

// Long unchanged lines around the changes, longer than the blocks the texts
// are compared in, so that only the lines between the common prefix and
// suffix are split, and their offsets must come out in whole-text terms.
TEST(Provenance, DerivesSpansOfChangesInsideLongTexts) {
  const std::string head(100, 'h');
  const std::string tail(130, 't');
  const auto text = [&](std::string_view middle) {
    return head + "\n" + std::string(middle) + "\n" + tail;
  };
  const uint64_t at = head.size() + 1;
  struct Case {
    std::string before;
    std::string after;
    Spans spans;
  };
  const Case cases[] = {
      // Two changed lines around an unchanged one: a span each.
      {text("ab\ncd\nef"),
       text("aXb\ncd\nYf"),
       {span(at + 1, at + 1, at + 1, at + 2), span(at + 6, at + 7, at + 7, at + 8)}},
      // The common suffix starts a line in one text only.
      {text("\nb"), text("z\nb"), {span(at, at, at, at + 1)}},
      // A line feed added: the counts differ, one span over the difference.
      {text("ab"), text("a\nb"), {span(at + 1, at + 1, at + 1, at + 2)}},
      // The change touches the last line, which has no line feed.
      {head + "\nx", head + "\nyy", {span(at, at + 1, at, at + 2)}},
      // Appended after a final line feed: a new last line.
      {head + "\n", head + "\nz", {span(at, at, at, at + 1)}},
      {"", "a\nb", {span(0, 0, 0, 3)}},
      {"a\nb", "", {span(0, 3, 0, 0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    EXPECT_EQ(derive_transform_mutation_spans(c.before, c.after), c.spans);
  }
}

// Changes at both ends of thousands of lines, every byte between them a
// line feed (as many as the counting may tally per byte before it sums) or
// one in three: one span per end when both texts have as many lines, one over
// the whole difference when a single line feed went.
TEST(Provenance, CountsTheLinesBetweenChangesFarApart) {
  const auto text = [](char ends, std::string_view line, std::size_t lines) {
    std::string made(1, ends);
    for (std::size_t i = 0; i < lines; ++i) made += line;
    return made + ends;
  };
  struct Case {
    std::string before;
    std::string after;
    Spans spans;
  };
  const Case cases[] = {
      {text('a', "\n", 5000),
       text('b', "\n", 5000),
       {span(0, 1, 0, 1), span(5001, 5002, 5001, 5002)}},
      {text('a', "\n", 5000), text('b', "\n", 4999), {span(0, 5002, 0, 5001)}},
      {text('a', "xy\n", 1500),
       text('b', "xy\n", 1500),
       {span(0, 1, 0, 1), span(4501, 4502, 4501, 4502)}},
      {text('a', "xy\n", 1500),
       text('b', "xy\n", 1499).insert(4498, "xy"),
       {span(0, 4502, 0, 4501)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after.size());
    EXPECT_EQ(derive_transform_mutation_spans(c.before, c.after), c.spans);
  }
}

TEST(Provenance, ShiftsWindowSpansIntoTheWholeSource) {
  const std::string_view source = "aaaaaa|bbbbbb";
  // The first window loses 3 bytes: the second's generated offsets are 3 lower.
  const std::vector<TransformTextLocalWindowRewriteV0> rewrites = {{"aaX", 0, 6},
                                                                   {"bYbbbb", 7, 13}};
  EXPECT_EQ(derive_text_local_window_mutation_spans(source, rewrites),
            (Spans{span(2, 6, 2, 3), span(8, 9, 5, 6)}));
  // A reversed rewrite: the whole source against the rewritten text.
  const std::vector<TransformTextLocalWindowRewriteV0> reversed = {{"aaX", 0, 6}, {"Z", 9, 8}};
  EXPECT_EQ(derive_text_local_window_mutation_spans(source, reversed),
            derive_transform_mutation_spans(source, "aaX|bbZbbbbb"));
  // An offset inside a multi-byte character.
  const std::string_view accented = "\xC3\xA9tat";
  const std::vector<TransformTextLocalWindowRewriteV0> split = {{"x", 1, 2}};
  EXPECT_EQ(derive_text_local_window_mutation_spans(accented, split),
            derive_transform_mutation_spans(accented, "\xC3xtat"));
  EXPECT_TRUE(derive_text_local_window_mutation_spans(source, {}).empty());
}

TEST(Provenance, SignsContentWithBlake3) {
  EXPECT_EQ(transform_content_signature(""),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_NE(transform_content_signature("a"), transform_content_signature("b"));
}

}  // namespace
}  // namespace provenance_test
}  // namespace zavel_transform_passes::runtime::provenance
