/*
 * Checks how a list of edits, each a new text for a half-open byte range, is put into a source.
 * Applying them gives either the whole new text or `std::nullopt`, never a partly edited one. The
 * normalizing step is also tested alone for the order it gives and the duplicates it drops.
 */
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::edits {
namespace {

using Edits = std::vector<StaticStylesheetEvaluationEdit>;

// {"X", 5, 10} replaces bytes 5 to 9, so an edit from 10 only touches it, while one from 9
// overlaps. Edits with equal starts keep their append order: an insertion at 3 may come before a
// replacement of 3 to 4, but after it the insertion would lie behind the replaced range.
TEST(StaticStylesheetEdits, AppliesInOffsetOrderAndRefusesConflicts) {
  const std::string_view text = "0123456789abcdef";  // 16 bytes
  const struct {
    std::string_view label;
    Edits edits;
    std::optional<std::string_view> result;
  } cases[] = {
      {"touching edits", {{"X", 5, 10}, {"Y", 10, 12}}, "01234XYcdef"},
      {"any append order", {{"Y", 10, 12}, {"X", 5, 10}}, "01234XYcdef"},
      {"overlap", {{"X", 5, 10}, {"Y", 9, 12}}, std::nullopt},
      {"end before start", {{"X", 7, 3}}, std::nullopt},
      {"duplicates apply once", {{"X", 1, 2}, {"X", 1, 2}}, "0X23456789abcdef"},
      {"one range, two texts", {{"X", 1, 2}, {"Y", 1, 2}}, std::nullopt},
      {"insertions keep append order", {{"a", 3, 3}, {"b", 3, 3}}, "012ab3456789abcdef"},
      {"insertion then replacement at one offset", {{"a", 3, 3}, {"R", 3, 4}}, "012aR456789abcdef"},
      {"replacement then insertion at its start", {{"R", 3, 4}, {"a", 3, 3}}, std::nullopt},
      {"to the very end", {{"!", 16, 16}, {"", 14, 16}}, "0123456789abcd!"},
      {"past the end", {{"X", 15, 17}}, std::nullopt},
      {"none", {}, "0123456789abcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(apply_static_stylesheet_evaluation_edits(text, c.edits), c.result);
  }
}

TEST(StaticStylesheetEdits, NormalizingSortsStablyAndDropsNeighbourDuplicates) {
  const auto normalized = normalize_static_stylesheet_evaluation_edits(
      "abcdef", {{"2", 4, 5}, {"i", 1, 1}, {"j", 1, 1}, {"2", 4, 5}, {"i", 1, 1}});
  // The second "i" is not next to the first after sorting ("j" is between).
  EXPECT_EQ(normalized, (Edits{{"i", 1, 1}, {"j", 1, 1}, {"i", 1, 1}, {"2", 4, 5}}));
  EXPECT_EQ(normalize_static_stylesheet_evaluation_edits("", {}), Edits{});
}

TEST(StaticStylesheetEdits, RefusesOffsetsInsideACharacter) {
  const std::string_view text = "a\xc3\xa9z";  // "é" is bytes 1 and 2
  EXPECT_EQ(apply_static_stylesheet_evaluation_edits(text, {{"e", 1, 3}}), "aez");
  // Start and end are checked separately: here the start splits the character, below the end does.
  EXPECT_EQ(apply_static_stylesheet_evaluation_edits(text, {{"e", 2, 3}}), std::nullopt);
  EXPECT_EQ(apply_static_stylesheet_evaluation_edits(text, {{"e", 1, 2}}), std::nullopt);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::edits
