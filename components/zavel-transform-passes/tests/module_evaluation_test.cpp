/*
 * Checks when materialize_transform_module_evaluation_output gives back the evaluated text and
 * when it keeps the source. Each test starts from an evaluation that passes the oracle conditions,
 * then sets a native output, sets edits or spoils one condition. The output and the message are
 * expected to agree: the replaced text comes with APPLIED, the untouched source with PRESERVED.
 */
#include "zavel-transform-passes/src/runtime/module_evaluation.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_transform_passes::runtime::module_evaluation {
namespace module_evaluation_test {
namespace {

using model::TransformModuleEvaluationNativeEditV0;
using model::TransformModuleEvaluationOracleV0;

constexpr std::string_view APPLIED = "applied";
constexpr std::string_view PRESERVED = "preserved";

// Leaves native_edit_output and native_edits at their defaults, so used unchanged it stands for a
// run that edits nothing. That is accepted only when `evaluated` equals the source.
TransformModuleEvaluationV0 admissible(std::string evaluated) {
  return {.evaluator = "less",
          .product_output_source = "nativeEditOutput",
          .evaluated_css = std::move(evaluated),
          .oracle = TransformModuleEvaluationOracleV0{
              .mode = "oracleOnly", .all_legacy_declaration_values_preserved = true}};
}

// Offsets are bytes, with `end` exclusive: in "a{b:@x}", 4 to 6 covers "@x".
TransformModuleEvaluationNativeEditV0 edit(uint64_t start, uint64_t end, std::string text) {
  return {.start = start, .end = end, .replacement = std::move(text)};
}

TEST(ModuleEvaluationOutput, ReplacesTheSourceOnlyByAnExactOracleBackedOutput) {
  const std::string source = "a{b:@x}";
  struct Case {
    const char* name;
    TransformModuleEvaluationV0 evaluation;
    std::string output;
    std::string_view message;
  };
  std::vector<Case> cases = {
      {"native output", admissible("a{b:1}"), "a{b:1}", APPLIED},
      {"edits", admissible("a{b:1}"), "a{b:1}", APPLIED},
      {"other product source", admissible("a{b:1}"), source, PRESERVED},
      {"no oracle", admissible("a{b:1}"), source, PRESERVED},
      {"another oracle mode", admissible("a{b:1}"), source, PRESERVED},
      {"a divergence", admissible("a{b:1}"), source, PRESERVED},
      {"values not preserved", admissible("a{b:1}"), source, PRESERVED},
      {"no edits, source evaluated", admissible(source), source, APPLIED},
      {"overlapping edits", admissible("a{b:1}"), source, PRESERVED},
      {"two insertions at one offset", admissible("a{b:12@x}"), "a{b:12@x}", APPLIED},
      {"edits out of order", admissible("A{b:1}"), "A{b:1}", APPLIED},
      {"one byte off", admissible("a{b:2}"), source, PRESERVED},
      {"an edit past the end", admissible("a{b:1}"), source, PRESERVED},
  };
  // These indexes follow the row order of the table above, so a row put in the middle shifts every
  // later one. Row 7 is used as built.
  cases[0].evaluation.native_edit_output = "a{b:1}";
  cases[1].evaluation.native_edits = {edit(4, 6, "1")};
  cases[2].evaluation.product_output_source = "legacy";
  cases[3].evaluation.oracle.reset();
  cases[4].evaluation.oracle->mode = "oracleonly";
  cases[5].evaluation.oracle->divergence_count = 1;
  cases[6].evaluation.oracle->all_legacy_declaration_values_preserved = false;
  // The first edit covers bytes 4 and 5 and the second starts at 5, so they overlap.
  cases[8].evaluation.native_edits = {edit(4, 6, "1"), edit(5, 7, "")};
  // Equal empty ranges do not count as overlapping. They are written in list order, "1" before
  // "2".
  cases[9].evaluation.native_edits = {edit(4, 4, "1"), edit(4, 4, "2")};
  cases[10].evaluation.native_edits = {edit(4, 6, "1"), edit(0, 1, "A")};
  cases[11].evaluation.native_edits = {edit(4, 6, "1")};
  // The source is 7 bytes long, so an end of 8 lies outside it.
  cases[12].evaluation.native_edits = {edit(4, 8, "1")};
  for (const Case& c : cases) {
    const MaterializedModuleEvaluationV0 result =
        materialize_transform_module_evaluation_output(source, c.evaluation, APPLIED, PRESERVED);
    EXPECT_EQ(result.output, c.output) << c.name;
    EXPECT_EQ(result.message, c.message) << c.name;
  }
}

// Native output wins over the edits, which are then not read.
TEST(ModuleEvaluationOutput, PrefersTheNativeOutputOverTheEdits) {
  // The edits alone would give "a{b:1}" and be applied, so PRESERVED shows that the differing
  // native output decided.
  TransformModuleEvaluationV0 evaluation = admissible("a{b:1}");
  evaluation.native_edit_output = "a{b:2}";
  evaluation.native_edits = {edit(4, 6, "1")};
  EXPECT_EQ(
      materialize_transform_module_evaluation_output("a{b:@x}", evaluation, APPLIED, PRESERVED)
          .message,
      PRESERVED);
}

// An edit ending inside a character would cut it in two.
TEST(ModuleEvaluationOutput, RefusesAnEditInsideACharacter) {
  TransformModuleEvaluationV0 evaluation = admissible("a{b:x}");
  // The character fills bytes 4 and 5, so an end of 5 falls between its two bytes.
  evaluation.native_edits = {edit(4, 5, "x")};
  EXPECT_EQ(materialize_transform_module_evaluation_output("a{b:\xc3\xa9}", evaluation, APPLIED,
                                                           PRESERVED)
                .output,
            "a{b:\xc3\xa9}");
}

}  // namespace
}  // namespace module_evaluation_test
}  // namespace zavel_transform_passes::runtime::module_evaluation
