#include "zavel-query-transform-runner/src/native_edits.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_query_transform_runner {
namespace native_edits_test {
namespace {

TransformModuleEvaluationNativeEditV0 edit(uint64_t start, uint64_t end, std::string text) {
  return {.start = start, .end = end, .replacement = std::move(text)};
}

struct Case {
  std::string_view name;
  std::string_view source;
  std::vector<TransformModuleEvaluationNativeEditV0> edits;
  std::optional<std::string> expected;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(materialize_transform_module_evaluation_native_edits(c.source, c.edits), c.expected);
}

constexpr std::string_view TEN = "abcdefghij";
// "a", then "é" in its two bytes 1 and 2.
constexpr std::string_view ACCENTED = "a\xc3\xa9";

TEST(NativeEdits, AppliesAWholeListOrNothing) {
  const Case cases[] = {
      {"no edits", TEN, {}, std::nullopt},
      {"an insertion", TEN, {edit(3, 3, "X")}, "abcXdefghij"},
      {"two touching edits", TEN, {edit(2, 4, "X"), edit(4, 6, "Y")}, "abXYghij"},
      {"an insertion listed before a replacement at its start",
       TEN,
       {edit(5, 5, "I"), edit(5, 7, "R")},
       "abcdeIRhij"},
      {"a replacement listed before an insertion at its start",
       TEN,
       {edit(5, 7, "R"), edit(5, 5, "I")},
       std::nullopt},
      {"an end inside a character", ACCENTED, {edit(1, 2, "e")}, std::nullopt},
      {"a start inside a character", ACCENTED, {edit(2, 3, "e")}, std::nullopt},
      {"a whole character", ACCENTED, {edit(1, 3, "e")}, "ae"},
      {"an end one past the length", TEN, {edit(9, 11, "Z")}, std::nullopt},
      {"an insertion at the end", TEN, {edit(10, 10, "!")}, "abcdefghij!"},
      {"an end before the start", TEN, {edit(4, 3, "X")}, std::nullopt},
      {"two overlapping edits", TEN, {edit(2, 5, "X"), edit(4, 6, "Y")}, std::nullopt},
      // Deleting everything leaves a text, the empty one, not nothing.
      {"everything deleted", TEN, {edit(0, 10, "")}, ""},
  };
  for (const Case& c : cases) check(c);
}

// The checks and the splice go by start, not by list position: a list in
// another order means the same as the sorted one.
TEST(NativeEdits, TakesTheEditsInOrderOfStart) {
  const Case cases[] = {
      {"the later edit listed first", TEN, {edit(6, 8, "Z"), edit(0, 1, "A")}, "AbcdefZij"},
      {"three edits shuffled",
       TEN,
       {edit(8, 10, "3"), edit(0, 2, "1"), edit(4, 6, "2")},
       "1cd2gh3"},
      // Neighbours in the list are disjoint; neighbours by start are not.
      {"an overlap between edits apart in the list",
       TEN,
       {edit(5, 7, "Y"), edit(0, 1, "A"), edit(6, 8, "Z")},
       std::nullopt},
      {"two insertions at one offset",
       TEN,
       {edit(4, 4, "2"), edit(0, 0, "0"), edit(4, 4, "3")},
       "0abcd23efghij"},
  };
  for (const Case& c : cases) check(c);
}

// Enough insertions that a sort which may swap equal starts would: each
// offset's insertions must still land in the order they were listed.
TEST(NativeEdits, KeepsTheListOrderOfInsertionsAtOneOffset) {
  std::vector<TransformModuleEvaluationNativeEditV0> edits;
  std::string at_zero;
  std::string at_five;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const uint64_t offset = letter % 2 == 0 ? 0 : 5;
    edits.push_back(edit(offset, offset, std::string(1, letter)));
    (offset == 0 ? at_zero : at_five) += letter;
  }
  check({"insertions at two offsets, interleaved", TEN, std::move(edits),
         at_zero + "abcde" + at_five + "fghij"});
}

}  // namespace
}  // namespace native_edits_test
}  // namespace zavel_query_transform_runner
