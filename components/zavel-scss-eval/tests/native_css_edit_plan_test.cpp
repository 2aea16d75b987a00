/*
 * Checks how static edits to native CSS are planned, tidied and applied. Source text goes in, the
 * plan lists byte-range replacements for the conditionals and function calls that can be decided,
 * and edited_css holds the text after them. The tests cover the end result first, then the
 * normalising step that turns raw edits into sorted, disjoint ones. The last group builds the plan
 * from the transform IR instead of the text and expects both routes to agree.
 */
#include "zavel-scss-eval/src/native_css/edit_plan.hpp"

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::native_css::edit_plan {
namespace {

using zavel_syntax::StyleDialect;
using Kind = NativeCssStaticEditKindV0;
using zavel_transform_cst::transform_ir::IrNodeKindV0;

// Keeps a missing plan apart from an empty result, so a refused input shows up as std::nullopt in
// the comparison.
std::optional<std::string> edited(std::string_view css) {
  const auto plan = summarize_native_css_static_edit_plan(css, StyleDialect::Css);
  if (!plan) return std::nullopt;
  return plan->edited_css;
}

TEST(NativeCssEditPlan, FoldsWhatIsCertainAndLeavesTheRest) {
  struct Case {
    std::string_view css;
    std::string_view expected;
  };
  // A kept rule block loses its prelude and braces but none of its inner blanks. For the first
  // "@when" row the body " a { b: c } " is followed by the untouched " d {}", which is why two
  // spaces stand before d. The media row stays as written because its condition depends on the
  // viewport. An "if()" inside a kept block is folded too, within the rule's own replacement.
  const Case cases[] = {
      {"a { b: c; }", "a { b: c; }"},
      {"a { b: if(else: 1px); }", "a { b: 1px; }"},
      {"a { b: if(supports(display: grid): 1px; else: 2px); }", "a { b: 1px; }"},
      {"a { b: if(media(width > 1px): 1px; else: 2px); }",
       "a { b: if(media(width > 1px): 1px; else: 2px); }"},
      {"@function --two() { result: 2px; } a { b: --two(); }",
       "@function --two() { result: 2px; } a { b: 2px; }"},
      // A call inside a declaration's body is never edited, even when it folds.
      {"@function --two() { result: 2px; } @function --g() { result: --two(); }",
       "@function --two() { result: 2px; } @function --g() { result: --two(); }"},
      {"@when supports(display: grid) { a { b: c } } d {}", " a { b: c }  d {}"},
      {"@when supports(not (display: grid)) { a { b: c } } d {}", " d {}"},
      {"@when supports(display: grid) { a { b: if(else: 1px) } } d {}", " a { b: 1px }  d {}"},
      {"@when supports(display: grid) { a } @else supports(x: y) { b } @else { c } d", " a  d"},
  };
  for (const Case& c : cases) EXPECT_EQ(edited(c.css), c.expected) << c.css;
}

TEST(NativeCssEditPlan, NothingToFoldLeavesTheSourceUnchanged) {
  const auto plan = summarize_native_css_static_edit_plan("a { b: c; }", StyleDialect::Css);
  ASSERT_TRUE(plan.has_value());
  EXPECT_TRUE(plan->edits.empty());
  // With no edits the plan still exists and carries the source text, so callers can tell "nothing
  // to do" from the std::nullopt that the SCSS dialect gets for the very same text.
  EXPECT_FALSE(plan->output_changed);
  EXPECT_EQ(plan->edited_css, "a { b: c; }");
  EXPECT_EQ(summarize_native_css_static_edit_plan("a { b: c; }", StyleDialect::Scss), std::nullopt);
}

// Offsets are half-open, so equal start and end make a pure insertion. The default kind is a value
// fold; rule folds must be named, because normalising treats edits nested in them differently.
ZavelScssEvalNativeCssStaticEditV0 edit(uint32_t start, uint32_t end, std::string replacement,
                                        Kind kind = Kind::IfFunctionValueFold) {
  return {.start = start, .end = end, .replacement = std::move(replacement), .edit_kind = kind};
}

TEST(NativeCssEditPlan, NormalisesIntoSortedDisjointEdits) {
  using Edits = std::vector<ZavelScssEvalNativeCssStaticEditV0>;
  // Each digit equals its own offset, so an expected replacement shows directly which bytes an
  // inner edit touched.
  const std::string text = "0123456789";
  struct Case {
    const char* name;
    Edits edits;
    std::optional<Edits> expected;
  };
  // Exact duplicates collapse, but different insertions at one offset are both kept in their given
  // order. An overlap without nesting, an inverted range or an end past the ten bytes rejects the
  // whole list. An edit inside a rule's kept block is applied to the replacement: "2345" sits at
  // offset 2, so changing byte 3 to x gives "2x45". With edits 2 to 5 and 3 to 4, the wider one
  // wins and leaves "x5".
  const Case cases[] = {
      {"repeats collapse", {edit(2, 4, "x"), edit(2, 4, "x")}, Edits{edit(2, 4, "x")}},
      {"equal starts keep their order",
       {edit(5, 5, "b"), edit(2, 2, "a"), edit(5, 5, "c")},
       Edits{edit(2, 2, "a"), edit(5, 5, "b"), edit(5, 5, "c")}},
      {"nested value fold goes with its outer one",
       {edit(1, 8, "x"), edit(2, 4, "y")},
       Edits{edit(1, 8, "x")}},
      {"partial overlap", {edit(1, 5, "x"), edit(3, 7, "y")}, std::nullopt},
      {"inverted", {edit(5, 4, "x")}, std::nullopt},
      {"past the text", {edit(5, 11, "x")}, std::nullopt},
      {"carried into a rule's kept block",
       {edit(0, 10, "2345", Kind::WhenRuleBranchFold), edit(3, 4, "x")},
       Edits{edit(0, 10, "2x45", Kind::WhenRuleBranchFold)}},
      {"an edit nested in a carried one goes with it",
       {edit(0, 10, "2345", Kind::WhenRuleBranchFold), edit(2, 5, "x"), edit(3, 4, "y")},
       Edits{edit(0, 10, "x5", Kind::WhenRuleBranchFold)}},
      {"not carried when the block text repeats",
       {edit(0, 10, "1", Kind::WhenRuleBranchFold), edit(3, 4, "x")},
       Edits{edit(0, 10, "1", Kind::WhenRuleBranchFold)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(normalize_native_css_static_edits(text, c.edits), c.expected) << c.name;
  // The kept text "0" stands at offsets 0 and 3, and the edit at 1 touches neither, so the rule's
  // replacement comes through unchanged.
  EXPECT_EQ(normalize_native_css_static_edits(
                "0120", {edit(0, 4, "0", Kind::WhenRuleBranchFold), edit(1, 2, "x")}),
            (Edits{edit(0, 4, "0", Kind::WhenRuleBranchFold)}));
}

zavel_transform_cst::transform_ir::TransformIrV0 ir_of(std::string_view css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      css, StyleDialect::Css, "test");
}

TEST(NativeCssEditPlanFromIr, GivesTheSamePlanAsTheText) {
  // Whole plans are compared, so edits, their order and the final text must all match. The inputs
  // cover a function declared after its use, nested folds, and chains whose first branch is kept
  // or dropped.
  for (const std::string_view css : {
           "a { b: if(else: 1px); c: --two(); } @function --two() { result: 2px; }",
           "@when supports(display: grid) { a { b: if(else: 1px) } } @else { c {} } d {}",
           "@when supports(display: grid) { a {} } @else supports(x: y) { b {} } @else { c {} }",
           "@when supports(not (display: grid)) { a {} } @else { b { c: d } }",
       }) {
    EXPECT_EQ(
        summarize_native_css_static_edit_plan_from_transform_ir(ir_of(css), StyleDialect::Css),
        summarize_native_css_static_edit_plan(css, StyleDialect::Css))
        << css;
  }
}

TEST(NativeCssEditPlanFromIr, ADeletedNodeIsNeverTakenAsTheElse) {
  // The condition is false, so with the "@else" alive its block would be the branch to keep.
  // Marking that node deleted must take it out of the choice.
  const std::string css = "@when supports(not (display: grid)) { a {} } @else { b {} } c {}";
  auto ir = ir_of(css);
  bool deleted = false;
  for (auto& node : ir.nodes) {
    if (node.kind == IrNodeKindV0::AtRule && node.start == css.find("@else")) {
      node.deleted = true;
      deleted = true;
    }
  }
  // Guards the search above: if no node started at "@else", the expectations below would be
  // testing an unmodified tree.
  ASSERT_TRUE(deleted);
  const auto plan = summarize_native_css_static_edit_plan_from_transform_ir(ir, StyleDialect::Css);
  ASSERT_TRUE(plan.has_value());
  ASSERT_EQ(plan->edits.size(), 1u);
  // The edit stops before the blank in front of "@else" and replaces the "@when" rule with
  // nothing, so the deleted rule's text is neither covered nor copied.
  EXPECT_EQ(plan->edits[0].end, css.find(" @else"));
  EXPECT_EQ(plan->edits[0].replacement, "");
  EXPECT_EQ(summarize_native_css_static_edit_plan_from_transform_ir(ir, StyleDialect::Less),
            std::nullopt);
}

TEST(NativeCssEditPlanFromIr, LexesOnlyWholeCharactersInsideTheText) {
  // Four bytes: a at 0, one two-byte character at 1 and 2, and z at 3. Offset 2 is therefore
  // inside a character, and 5 is past the end.
  const std::string text = "a\xC3\xA9z";
  EXPECT_TRUE(lex_native_css_transform_ir_span(text, 1, 3).has_value());
  EXPECT_EQ(lex_native_css_transform_ir_span(text, 2, 3), std::nullopt);
  EXPECT_EQ(lex_native_css_transform_ir_span(text, 3, 2), std::nullopt);
  EXPECT_EQ(lex_native_css_transform_ir_span(text, 0, 5), std::nullopt);
  const auto tokens = lex_native_css_transform_ir_span(text, 3, 4);
  ASSERT_TRUE(tokens && !tokens->empty());
  // Token ranges count from the start of the whole text, not of the lexed span, so z is at 3 and
  // not at 0.
  EXPECT_EQ(tokens->front().range.start, 3u);
  EXPECT_EQ(tokens->front().text(), "z");
}

}  // namespace
}  // namespace zavel_scss_eval::native_css::edit_plan
