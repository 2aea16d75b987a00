/*
 * Checks that renaming class names inside a lowered IR gives the same IR as lowering the renamed
 * text from scratch. The accepting suite turns names into byte spans, builds the expected text by
 * its own splice, commits the renames and compares whole IRs, so a stale span shows up as a
 * difference. The refusal tests keep a copy of the IR and require that a refused commit leaves it
 * equal to that copy. The telemetry counters are shared between calls, so a test that reads them
 * resets them just before the commit it measures.
 */
#include "zavel-transform-cst/src/transform_ir/rename_commit.hpp"

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_cst::transform_ir {
namespace rename_commit_test {

using zavel_syntax::StyleDialect;

/// A rename of the `nth` (from 0) class name `name` of `source` to `text`.
struct NamedRename {
  std::string_view name;
  std::string_view text;
  std::size_t nth = 0;
};

// Searches plain text, so .a would also match the front of .abc; a case has to choose names whose
// hits are the ones it means. In the flat sheet bb has its dot at byte 4, which gives the span 5
// to 7, without the dot.
std::vector<IrClassNameRenameV0> renames_in(std::string_view source,
                                            const std::vector<NamedRename>& named) {
  std::vector<IrClassNameRenameV0> renames;
  for (const NamedRename& rename : named) {
    const std::string pattern = "." + std::string(rename.name);
    std::size_t at = source.find(pattern);
    for (std::size_t k = 0; k < rename.nth && at != std::string_view::npos; ++k)
      at = source.find(pattern, at + 1);
    if (at == std::string_view::npos) {
      ADD_FAILURE() << "no ." << rename.name << " in " << source;
      return {};
    }
    renames.push_back({.start = at + 1, .end = at + 1 + rename.name.size(), .text = rename.text});
  }
  // The commit refuses renames out of order and renamed_text needs them ascending too; sorting
  // here lets a case list its names in any order.
  std::ranges::sort(renames, {}, &IrClassNameRenameV0::start);
  return renames;
}

// Copies the gap before a rename, then the new name, and moves past the old one. The renames must
// ascend without overlap: with a start below copied, the unsigned length would wrap and the rest
// of the source would be copied.
std::string renamed_text(std::string_view source, std::span<const IrClassNameRenameV0> renames) {
  std::string text;
  uint64_t copied = 0;
  for (const IrClassNameRenameV0& rename : renames) {
    text.append(source.substr(copied, rename.start - copied));
    text += rename.text;
    copied = rename.end;
  }
  text.append(source.substr(copied));
  return text;
}

struct RenameCase {
  std::string_view label;
  StyleDialect dialect;
  std::string_view source;
  std::vector<NamedRename> renames;
};

class RenameCommitCases : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameCommitCases, LeavesWhatLoweringTheRenamedTextGives) {
  const RenameCase& c = GetParam();
  TransformIrV0 ir = lowering::lower_transform_ir_from_source(c.source, c.dialect, "test");
  const std::vector<IrClassNameRenameV0> renames = renames_in(ir.source, c.renames);
  const std::string expected_text = renamed_text(ir.source, renames);
  reset_transform_ir_metadata_telemetry();
  ASSERT_TRUE(commit_class_name_renames_in_place(ir, renames));
  // Whole snapshots are compared, so a counter not named here must be at its default. However many
  // names change, there is one commit and one materialisation; only mutations grows with the list.
  EXPECT_EQ(transform_ir_metadata_telemetry_snapshot(),
            (TransformIrMetadataTelemetryV0{.metadata_refreshes = 2,
                                            .transaction_commits = 1,
                                            .materializations = 1,
                                            .mutations = renames.size()}));
  TransformIrV0 lowered =
      lowering::lower_transform_ir_from_source(expected_text, c.dialect, "test");
  // The commit takes the IR to revision 1. The new lowering has had no commit, so its revision is
  // set by hand to let the rest be compared.
  lowered.revision = 1;
  EXPECT_EQ(ir, lowered);
}

// New names longer or shorter than the old ones move the spans after them: in the flat sheet +2
// for h_a and -1 for b take c from byte 24 to 25. The trailing 1 in a rename picks the second .a,
// as in :where(.a) and selector(.a). In the Less sheet only .a changes and the mixin .b() keeps
// its name. The new name \62 is accepted because a brace, not a space, follows .a there.
INSTANTIATE_TEST_SUITE_P(
    Sheets, RenameCommitCases,
    ::testing::Values(
        RenameCase{"flat",
                   StyleDialect::Css,
                   ".a, .bb { color: red } .c{}",
                   {{"a", "h_a"}, {"bb", "b"}, {"c", "longer_c"}}},
        RenameCase{"nested_selectors",
                   StyleDialect::Css,
                   ".a:not(.b):is(.c .d) > .e { color: red }\n.f:where(.a) {}",
                   {{"a", "A1"}, {"b", "B"}, {"c", "cc"}, {"d", "D"}, {"a", "x", 1}}},
        RenameCase{"css_nesting",
                   StyleDialect::Css,
                   ".card { color: red; .title { margin: 0 } &.wide { .x {} } }",
                   {{"card", "k"}, {"title", "t_t"}, {"wide", "w"}, {"x", "y"}}},
        RenameCase{"at_rules",
                   StyleDialect::Css,
                   "@media (min-width: 1px) { .a { b: c } }\n"
                   "@supports selector(.a) { .b {} }\n@scope (.c) to (.d) { .e {} }",
                   {{"a", "q"}, {"a", "qq", 1}, {"b", "r"}, {"c", "s"}, {"d", "t"}, {"e", "u"}}},
        RenameCase{"scss_nesting",
                   StyleDialect::Scss,
                   ".a { .b { c: d; } &:hover .c { e: f } }",
                   {{"a", "A"}, {"b", "Bee"}, {"c", "C"}}},
        RenameCase{
            "less", StyleDialect::Less, ".a { .b(); color: @c; } .b() { d: e }", {{"a", "A"}}},
        RenameCase{"escapes",
                   StyleDialect::Css,
                   ".gap-0\\.5 { x: y } .sm\\:flex:hover, .a{}",
                   {{"gap-0\\.5", "h_gap-0\\.5"}, {"sm\\:flex", "x\\31 y"}, {"a", "\\62"}}},
        RenameCase{
            "non_ascii", StyleDialect::Css, ".é { x: y } .a {}", {{"é", "e_1"}, {"a", "ü"}}}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.label); });

struct RefusedCase {
  std::string_view label;
  std::string_view source;
  IrClassNameRenameV0 rename;
};

class RenameCommitRefusals : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RenameCommitRefusals, LeaveTheIrAsItWas) {
  const RefusedCase& c = GetParam();
  const TransformIrV0 before =
      lowering::lower_transform_ir_from_source(c.source, StyleDialect::Css, "test");
  TransformIrV0 ir = before;
  reset_transform_ir_metadata_telemetry();
  EXPECT_FALSE(commit_class_name_renames_in_place(ir, std::vector{c.rename}));
  EXPECT_EQ(ir, before);
  EXPECT_EQ(transform_ir_metadata_telemetry_snapshot(), TransformIrMetadataTelemetryV0{});
}

INSTANTIATE_TEST_SUITE_P(
    Renames, RenameCommitRefusals,
    ::testing::Values(
        RefusedCase{"not_after_a_dot", "a { b: c }", {.start = 0, .end = 1, .text = "x"}},
        RefusedCase{"part_of_a_name", ".abc {}", {.start = 1, .end = 2, .text = "x"}},
        RefusedCase{"before_an_escape", ".a\\62 {}", {.start = 1, .end = 2, .text = "x"}},
        RefusedCase{
            "before_a_nul", std::string_view(".a\0 {}", 6), {.start = 1, .end = 2, .text = "x"}},
        RefusedCase{"to_a_digit", ".a {}", {.start = 1, .end = 2, .text = "1a"}},
        RefusedCase{"to_a_dash", ".a {}", {.start = 1, .end = 2, .text = "-"}},
        RefusedCase{
            "to_an_escape_taking_in_the_space", ".a {}", {.start = 1, .end = 2, .text = "\\61"}},
        RefusedCase{"to_a_number", ".a {}", {.start = 1, .end = 2, .text = "-1a"}},
        RefusedCase{"part_of_an_escaped_name", ".a\\.5 {}", {.start = 1, .end = 2, .text = "x"}},
        RefusedCase{"to_ill_formed_text", ".a {}", {.start = 1, .end = 2, .text = "\xC3"}},
        RefusedCase{"empty", ".a {}", {.start = 1, .end = 1, .text = "x"}},
        RefusedCase{"past_the_end", ".a", {.start = 1, .end = 3, .text = "x"}},
        RefusedCase{"with_a_parse_error", ".a { b: }}", {.start = 1, .end = 2, .text = "x"}},
        RefusedCase{"to_nothing", ".a {}", {.start = 1, .end = 2}}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
      // GoogleTest takes only letters, digits and underscores in these names, and they must differ
      // within the suite.
      return std::string(info.param.label);
    });

// Taken alone, 4 to 5 is the whole name b and 1 to 2 the whole name a, so it is the list that is
// refused: first for its order, then for naming one span twice.
TEST(RenameCommit, RefusesOverlappingOrUnsortedRenames) {
  const TransformIrV0 before =
      lowering::lower_transform_ir_from_source(".a .b {}", StyleDialect::Css, "test");
  for (const std::vector<IrClassNameRenameV0>& renames :
       {std::vector<IrClassNameRenameV0>{{4, 5, "y"}, {1, 2, "x"}},
        std::vector<IrClassNameRenameV0>{{1, 2, "x"}, {1, 2, "y"}}}) {
    TransformIrV0 ir = before;
    EXPECT_FALSE(commit_class_name_renames_in_place(ir, renames));
    EXPECT_EQ(ir, before);
  }
}

// After the commit node 1 is dirty: its new text .z is held beside the source, which still reads
// .a. A rename speaks of bytes of that source, so it is refused while the edit is pending.
TEST(RenameCommit, RefusesAnIrWithAnEditPending) {
  TransformIrV0 ir =
      lowering::lower_transform_ir_from_source(".a { b: c }", StyleDialect::Css, "test");
  IrTransactionV0 transaction(ir, "test", 0, ir.source.size());
  ASSERT_TRUE(transaction.mark_node_synthesized(1, ".z", false));
  ASSERT_TRUE(std::move(transaction).commit());
  // Taken after the commit, so the comparison also shows that the pending edit survives the
  // refusal.
  const TransformIrV0 before = ir;
  EXPECT_FALSE(
      commit_class_name_renames_in_place(ir, std::vector<IrClassNameRenameV0>{{1, 2, "x"}}));
  EXPECT_EQ(ir, before);
}

}  // namespace rename_commit_test
}  // namespace zavel_transform_cst::transform_ir
