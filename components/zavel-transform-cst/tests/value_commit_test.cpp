/*
 * Holds the in-place commit of declaration rewrites to the result of the longer path through a
 * transaction, its commit and the printing of the new source. Each path has a helper that works on
 * its own copy of the IR and resets the telemetry first, so the counts can be compared too. The
 * in-place path may refuse, and then must leave the IR and the counters untouched; when it
 * accepts, source, IR and telemetry must equal what the transaction gives. Fixed sheets, wrong
 * spans, altered IRs and random sheets are fed to it. Rewrites only view their new text, so the
 * strings behind them have to outlive both runs.
 */
#include "zavel-transform-cst/src/transform_ir/value_commit.hpp"

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace zavel_transform_cst::transform_ir {
namespace {

using zavel_syntax::StyleDialect;

/// The IR and the telemetry one commit left.
struct Committed {
  // Already printed: its source holds the new text and its spans refer to that source.
  TransformIrV0 ir;
  TransformIrMetadataTelemetryV0 telemetry;
};

/// `rewrites` through a transaction, its commit and materialisation: the
/// path the in-place commit must match. None when any step refuses.
std::optional<Committed> through_transaction(TransformIrV0 ir,
                                             const std::vector<IrDeclarationRewriteV0>& rewrites) {
  // Both paths share the counters, so each starts from zero. They are read after printing, so they
  // cover the marks, the commit and the materialisation together.
  reset_transform_ir_metadata_telemetry();
  IrTransactionV0 transaction(ir, "zavel-transform-passes.test", 0, ir.source.size());
  // `ir` changes only on commit, so the loop can go on reading old spans and old text from it
  // while the marks pile up in the transaction.
  for (const IrDeclarationRewriteV0& rewrite : rewrites) {
    // The whole new text, the old text's kept lead and tail around it.
    const IrNodeV0& node = ir.nodes.at(rewrite.node);
    const std::string_view old_text =
        std::string_view(ir.source).substr(node.start, node.end - node.start);
    // With the old text `color: red;`, a kept lead of 5 and the new text `: blue;` this gives
    // `color: blue;`. The kept tail must fit the old text: a longer one would wrap the subtraction
    // below and make `substr` throw.
    std::string text(old_text.substr(0, rewrite.kept_lead));
    text += rewrite.text;
    text += old_text.substr(old_text.size() - rewrite.kept_tail);
    if (!transaction.mark_node_synthesized(rewrite.node, std::move(text), false)) {
      return std::nullopt;
    }
  }
  // The order matters: the commit hands the marked nodes to `ir`, and the materialisation then
  // prints the new source from them.
  if (!std::move(transaction).commit()) return std::nullopt;
  if (!materialize_transform_ir_printed_source(ir)) return std::nullopt;
  return Committed{std::move(ir), transform_ir_metadata_telemetry_snapshot()};
}

/// `rewrites` committed in place; none when refused, which must leave the
/// IR as it was.
std::optional<Committed> in_place(const TransformIrV0& before,
                                  const std::vector<IrDeclarationRewriteV0>& rewrites) {
  reset_transform_ir_metadata_telemetry();
  TransformIrV0 ir = before;
  // The commit under test is called from here alone, so a test that expects a refusal also checks
  // that nothing was changed and nothing counted.
  if (!commit_declaration_rewrites_in_place(ir, rewrites)) {
    EXPECT_EQ(ir, before) << "a refusal changed the IR";
    EXPECT_EQ(transform_ir_metadata_telemetry_snapshot(), TransformIrMetadataTelemetryV0{});
    return std::nullopt;
  }
  return Committed{std::move(ir), transform_ir_metadata_telemetry_snapshot()};
}

/// The live node of `kind` whose text starts at the first occurrence of
/// `prefix` in the source.
IrNodeIdV0 node_at(const TransformIrV0& ir, std::string_view prefix, IrNodeKindV0 kind) {
  // If the prefix is not in the source, `at` is `npos`, which no node start equals; the loop runs
  // out, the test is marked as failed and 0 is returned just so that it can go on. The kind is
  // compared as well because nodes of different kinds can start at the same byte, as a rule and
  // its selector do.
  const std::size_t at = ir.source.find(prefix);
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind == kind && !node.deleted && node.start == at) return node.id;
  }
  ADD_FAILURE() << "no node of the kind starts with " << prefix;
  return 0;
}

IrNodeIdV0 declaration_at(const TransformIrV0& ir, std::string_view prefix) {
  return node_at(ir, prefix, IrNodeKindV0::Declaration);
}

/// A rewrite of the node `id` to `text`, on the node's span.
IrDeclarationRewriteV0 rewrite_to(const TransformIrV0& ir, IrNodeIdV0 id, std::string_view text) {
  // The kept lead and tail are left at their defaults, so `text` is the whole new text of the
  // node. The rewrite holds a view of it, so the caller must keep the characters alive. An id past
  // the last node makes `at` throw.
  const IrNodeV0& node = ir.nodes.at(id);
  return {.node = id, .span = {node.start, node.end}, .text = text};
}

// `Either` leaves it to the in-place commit whether to accept, but not what comes out: once it
// accepts, it is held to the transaction just as `InPlace` is.
enum class Expect : uint8_t { InPlace, Refused, Either };

struct Case {
  std::string_view name;
  StyleDialect dialect = StyleDialect::Css;
  std::string_view sheet;
  // The first string is looked up at its first occurrence in the sheet, so it must be long enough
  // to meet the declaration first. In the sheet with `min-width: 10px`, a bare `width` would be
  // found inside the media query, while `width: 1px` passes over it, the `0` after `1` not
  // matching `p`.
  std::vector<std::pair<std::string_view, std::string_view>> rewrites;  // declaration start, text
  Expect expect = Expect::InPlace;
};

class ValueCommitCases : public ::testing::TestWithParam<Case> {};

// The demand goes one way: what the in-place commit takes, the transaction must take too and with
// the same outcome. The transaction may well take what the in-place commit turns down, so a
// refused case ends before the transaction is run.
TEST_P(ValueCommitCases, MatchesTheTransactionOrRefuses) {
  const Case& test = GetParam();
  const TransformIrV0 lowered =
      lowering::lower_transform_ir_from_source(test.sheet, test.dialect, "test");
  std::vector<IrDeclarationRewriteV0> rewrites;
  // The pairs of a case stand in source order, and the rewrites keep that order, because the
  // commit refuses an unsorted list.
  for (const auto& [start, text] : test.rewrites) {
    rewrites.push_back(rewrite_to(lowered, declaration_at(lowered, start), text));
  }
  const std::optional<Committed> fast = in_place(lowered, rewrites);
  if (test.expect == Expect::Refused) {
    EXPECT_FALSE(fast);
    return;
  }
  if (test.expect == Expect::Either && !fast) return;
  ASSERT_TRUE(fast) << "refused";
  const std::optional<Committed> full = through_transaction(lowered, rewrites);
  ASSERT_TRUE(full) << "the transaction refused what the in-place commit took";
  // Compared ahead of the whole IR, so a wrong text shows by itself and not just as one difference
  // among many.
  EXPECT_EQ(fast->ir.source, full->ir.source);
  EXPECT_EQ(fast->ir, full->ir);
  EXPECT_EQ(fast->telemetry, full->telemetry);
}

// A declaration's text includes its `;`. Without one it runs on to the closing brace, so spaces
// before the brace belong to it and go unless the new text brings them. Most new values differ in
// length from the old ones, so the nodes behind them have to move. The function at the end names
// each test after its case; GoogleTest needs those names to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sheets, ValueCommitCases,
    ::testing::Values(
        Case{"values_at_a_blocks_end_without_semicolon",
             StyleDialect::Css,
             ".a { color: var(--t0); border-color: var(--t1, red) }\n.b{top:0}",
             {{"color", "color: #100000;"},
              {"border-color", "border-color: #100001;"},
              {"top", "top: 1px;"}}},
        Case{"nested_rules",
             StyleDialect::Scss,
             ".a { color: red; .b { margin: 1px 2px; &:hover { top: 0 } } width: 1px; }\n",
             {{"margin", "margin: 3px;"}, {"top", "top: 1.5em;"}, {"width", "width: 50%;"}}},
        Case{"at_rules_and_important_left_alone",
             StyleDialect::Css,
             "@media (min-width: 10px) { .a { color: red !important; left: calc(1px) } }\n"
             "@supports (display: grid) { .b { width: 1px; } }\n",
             {{"left", "left: 2px;"}, {"width: 1px", "width: auto;"}}},
        Case{"custom_properties",
             StyleDialect::Css,
             ":root { --c: red; --d: 1px 2px }\n.a { color: var(--c); }",
             {{"--c", "--c: blue;"}, {"--d", "--d: 3px;"}, {"color:", "color: blue;"}}},
        Case{"less",
             StyleDialect::Less,
             ".m { color: red; .n { top: 0; } }",
             {{"top", "top: 1px;"}}},
        // New values that keep a start or an end of the old ones, or not
        // the space after the colon: printing places each value where the
        // projection of the old text onto the new does.
        Case{"values_sharing_a_start_or_an_end_with_the_old",
             StyleDialect::Css,
             ".a { color: darkred; top: 10px; left: 12px; margin: 1px 2px; width:  3em }",
             {{"color", "color: red;"},
              {"top", "top: 110px;"},
              {"left", "left: 2px;"},
              {"margin", "margin: 1px;"},
              {"width", "width: 3em;"}}},
        Case{"values_followed_by_space_in_their_declaration",
             StyleDialect::Css,
             ".a { color: red ; top: 1px\n}\n.b { left: 0 }",
             {{"color", "color: blue ;"}, {"top", "top: 2px\n"}, {"left", "left: 1px"}}},
        Case{"values_of_several_words",
             StyleDialect::Css,
             ".a { background: url(x.png) no-repeat; margin: 0 auto; }",
             {{"margin", "margin: 0;"}}},
        // A value printing places only through the renderer, which walks
        // its subtree before the node pass reaches it; the nodes after it
        // move as ever.
        Case{"a_url_value_the_renderer_places",
             StyleDialect::Css,
             ".a { top: url(x.png); left: 0 }\n.b { width: 1px; }",
             {{"top", "top: x y;"}, {"width", "width: 2px;"}}},
        // Printing cannot place the url of the old value in the new one.
        Case{"a_url_dropped",
             StyleDialect::Css,
             ".a { background: url(x.png) no-repeat; }",
             {{"background", "background: none;"}},
             Expect::Refused},
        Case{"important_in_the_new_value",
             StyleDialect::Css,
             ".a { color: red !important; }",
             {{"color", "color: blue !important;"}},
             Expect::Refused},
        Case{"new_value_not_plain_words",
             StyleDialect::Css,
             ".a { color: red; }",
             {{"color", "color: rgb(1, 2, 3);"}},
             Expect::Refused},
        Case{"name_changed",
             StyleDialect::Css,
             ".a { color: red; }",
             {{"color", "background: red;"}},
             Expect::Refused},
        Case{"inside_a_nested_property",
             StyleDialect::Scss,
             ".a { font: 12px { family: x; } }",
             {{"family", "family: serif;"}},
             Expect::Either},
        Case{"unclean_sheet",
             StyleDialect::Css,
             ".a { color: red; width: ; }",
             {{"color", "color: blue;"}},
             Expect::Refused},
        Case{"indented_sass",
             StyleDialect::Sass,
             ".a\n  color: red\n",
             {{"color", "color: blue"}},
             Expect::Refused},
        Case{"unchanged_text",
             StyleDialect::Css,
             ".a { color: red; }",
             {{"color", "color: red;"}},
             Expect::Refused},
        Case{"a_string_value_that_is_not_self_contained",
             StyleDialect::Css,
             ".a { content: \"x\"; }",
             {{"content", "content: none;"}},
             Expect::Refused}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Each call breaks one rule for the list: it must be sorted by position, free of overlaps, not
// empty, and made of declarations whose kept bytes fit their text.
TEST(ValueCommit, RefusesOverlappingOrUnsortedRewrites) {
  const TransformIrV0 lowered = lowering::lower_transform_ir_from_source(
      ".a { color: red; top: 0; }", StyleDialect::Css, "test");
  const IrNodeIdV0 color = declaration_at(lowered, "color");
  const IrNodeIdV0 top = declaration_at(lowered, "top");
  EXPECT_FALSE(in_place(lowered, {rewrite_to(lowered, top, "top: 1px;"),
                                  rewrite_to(lowered, color, "color: blue;")}));
  // The same declaration twice gives two equal spans, which overlap even though neither starts
  // before the other.
  EXPECT_FALSE(in_place(lowered, {rewrite_to(lowered, color, "color: blue;"),
                                  rewrite_to(lowered, color, "color: green;")}));
  // An empty list is refused and not committed as a change of nothing, so the revision does not
  // move.
  EXPECT_FALSE(in_place(lowered, {}));
  EXPECT_FALSE(in_place(lowered, {rewrite_to(lowered, 0, ".a { }")}));  // a rule
  // Kept bytes beyond the declaration, even where their sum wraps.
  IrDeclarationRewriteV0 kept_too_much = rewrite_to(lowered, top, "1px");
  // `top: 0;` has 7 bytes, and 3 + 5 = 8 of them are to be kept.
  kept_too_much.kept_lead = 3;
  kept_too_much.kept_tail = 5;
  EXPECT_FALSE(in_place(lowered, {kept_too_much}));
  // In 64 bits this sum wraps round to 1, which looks as if it fitted into 7 bytes, so comparing
  // the sum with the length is not enough to catch it.
  kept_too_much.kept_lead = UINT64_MAX;
  kept_too_much.kept_tail = 2;
  EXPECT_FALSE(in_place(lowered, {kept_too_much}));
}

/// A rewrite handed with a span its node does not have: the commit works
/// from the span, so it must find the node off it and refuse.
struct MisreadSpan {
  std::string_view name;
  StyleDialect dialect = StyleDialect::Css;
  std::string_view sheet;
  std::string_view node;  // where the rewritten node starts
  std::string_view span;  // the text handed as its span, at its first occurrence
  std::string_view text;
  // `Value` lets a case hand a node that is not a declaration together with the span of one that
  // is.
  IrNodeKindV0 kind = IrNodeKindV0::Declaration;
};

class ValueCommitMisreadSpans : public ::testing::TestWithParam<MisreadSpan> {};

// The new texts are written to suit the wrong span, as `olor: blue;` does for `olor: red;`. Text
// and span therefore agree with each other, and the node is what disagrees with them.
TEST_P(ValueCommitMisreadSpans, AreRefused) {
  const MisreadSpan& test = GetParam();
  const TransformIrV0 lowered =
      lowering::lower_transform_ir_from_source(test.sheet, test.dialect, "test");
  const IrNodeIdV0 id = node_at(lowered, test.node, test.kind);
  IrDeclarationRewriteV0 misread = rewrite_to(lowered, id, test.text);
  const std::size_t at = lowered.source.find(test.span);
  // A text missing from the sheet would give a span starting at `npos`, and a refusal of that
  // would prove nothing about the case.
  ASSERT_NE(at, std::string::npos);
  misread.span = {at, at + test.span.size()};
  // Guards the case itself: if it handed the node's true span, a refusal would have to come from
  // something else.
  ASSERT_NE(misread.span, rewrite_to(lowered, id, test.text).span);
  EXPECT_FALSE(in_place(lowered, {misread}));
}

// In `.a { color: red; top: 0; }` the node `color: red;` is [5, 16). The cases hand it [6, 16),
// one byte late, [5, 15) without the `;`, [5, 17) with the space after it, [17, 24), which is its
// neighbour `top: 0;`, and the span of the whole rule. An overlap with the node, or even a shared
// start, is thus not enough.
INSTANTIATE_TEST_SUITE_P(
    Rewrites, ValueCommitMisreadSpans,
    ::testing::Values(MisreadSpan{.name = "starting_late",
                                  .sheet = ".a { color: red; top: 0; }",
                                  .node = "color",
                                  .span = "olor: red;",
                                  .text = "olor: blue;"},
                      MisreadSpan{.name = "ending_short",
                                  .sheet = ".a { color: red; top: 0; }",
                                  .node = "color",
                                  .span = "color: red",
                                  .text = "color: blue"},
                      MisreadSpan{.name = "ending_past",
                                  .sheet = ".a { color: red; top: 0; }",
                                  .node = "color",
                                  .span = "color: red; ",
                                  .text = "color: blue; "},
                      MisreadSpan{.name = "of_the_next_declaration",
                                  .sheet = ".a { color: red; top: 0; }",
                                  .node = "color",
                                  .span = "top: 0;",
                                  .text = "top: 1px;"},
                      // Met by no node: the rewrite is never reached.
                      MisreadSpan{.name = "between_rules",
                                  .sheet = ".a { color: red; }\n\n.b { top: 0; }",
                                  .node = "top",
                                  .span = "\n\n",
                                  .text = "\n"},
                      MisreadSpan{.name = "of_a_declaration_whose_value_is_handed",
                                  .sheet = ".a { color: red; top: 0; }",
                                  .node = " red",  // a value's span holds the space before it
                                  .span = "color: red;",
                                  .text = "color: blue;",
                                  .kind = IrNodeKindV0::Value},
                      MisreadSpan{.name = "of_a_rule_handed_as_its_first_declaration",
                                  .sheet = ".a { color: red; top: 0; }",
                                  .node = "color",
                                  .span = ".a { color: red; top: 0; }",
                                  .text = ".a { color: blue; top: 0; }"}),
    [](const ::testing::TestParamInfo<MisreadSpan>& info) { return std::string(info.param.name); });

TEST(ValueCommit, TakesTheRewritesOfTheMisreadSpansOnTheirSpans) {
  // The refusals above come of the spans alone.
  const TransformIrV0 lowered = lowering::lower_transform_ir_from_source(
      ".a { color: red; top: 0; }\n\n.b { top: 0; }", StyleDialect::Css, "test");
  // Both calls start from the unedited `lowered`, since `in_place` works on a copy. `top` stands
  // in both rules, and the lookup takes the one in `.a`.
  EXPECT_TRUE(
      in_place(lowered, {rewrite_to(lowered, declaration_at(lowered, "color"), "color: blue;")}));
  EXPECT_TRUE(
      in_place(lowered, {rewrite_to(lowered, declaration_at(lowered, "top"), "top: 1px;")}));
}

TEST(ValueCommit, RefusesRootsThatAreNotTheParentlessNodesInOrder) {
  const TransformIrV0 lowered = lowering::lower_transform_ir_from_source(
      ".a { color: red; }\n.b { top: 0; }\n.c { left: 0; }", StyleDialect::Css, "test");
  ASSERT_EQ(lowered.roots.size(), 3U);
  const IrNodeIdV0 top = declaration_at(lowered, "top");
  const std::vector<IrDeclarationRewriteV0> rewrites = {rewrite_to(lowered, top, "top: 1px;")};
  // This very rewrite is accepted with the roots as lowered, so the refusals below come from the
  // list of roots alone.
  ASSERT_TRUE(in_place(lowered, rewrites));
  const auto [a, b, c] = std::tuple(lowered.roots[0], lowered.roots[1], lowered.roots[2]);
  // The lists break the rule one way at a time: order, completeness, no repeats, no node with a
  // parent, and no id past the last node. The final id equals the node count, so it names no node
  // and would index outside the vector.
  const std::vector<std::vector<IrNodeIdV0>> misread = {
      {a, c, b},       // out of order
      {a, c},          // one left out
      {a, b, b, c},    // one twice
      {a, b, c, top},  // a node with a parent
      {a, b, c, lowered.nodes.size()},
  };
  for (const std::vector<IrNodeIdV0>& roots : misread) {
    TransformIrV0 ir = lowered;
    ir.roots = roots;
    EXPECT_FALSE(in_place(ir, rewrites)) << ::testing::PrintToString(roots);
  }
}

TEST(ValueCommit, RefusesAnIrWithDeletedOrEditedNodes) {
  TransformIrV0 ir = lowering::lower_transform_ir_from_source(".a { color: red; }\n.b { top: 0; }",
                                                              StyleDialect::Css, "test");
  // Ids stay good through the deletion and the printing, because a deleted node keeps its place in
  // the vector. Spans may change when the source is printed, so `rewrite_to` reads them anew for
  // each call.
  const IrNodeIdV0 top = declaration_at(ir, "top");
  {
    IrTransactionV0 transaction(ir, "test", 0, ir.source.size());
    ASSERT_TRUE(transaction.delete_node(declaration_at(ir, "color")));
    ASSERT_TRUE(std::move(transaction).commit());
  }
  EXPECT_FALSE(in_place(ir, {rewrite_to(ir, top, "top: 1px;")}));  // dirty, not materialised
  // Printing settles the edit, so the second refusal cannot come from unprinted changes and has to
  // come from the deleted node that remains.
  ASSERT_TRUE(materialize_transform_ir_printed_source(ir));
  EXPECT_FALSE(in_place(ir, {rewrite_to(ir, top, "top: 1px;")}));  // a deleted node stays hidden
}

TEST(ValueCommit, CommitsAgainOnWhatItCommitted) {
  const TransformIrV0 lowered = lowering::lower_transform_ir_from_source(
      ".a { color: red; top: 0 }", StyleDialect::Css, "test");
  const IrNodeIdV0 color = declaration_at(lowered, "color");
  const IrNodeIdV0 top = declaration_at(lowered, "top");
  const std::optional<Committed> first =
      in_place(lowered, {rewrite_to(lowered, top, "top: 10px;")});
  ASSERT_TRUE(first);
  // Without a `;` the old declaration is `top: 0 `, bytes [17, 24), with the space before the
  // brace. The new text replaces all seven bytes, so no space is left before `}`.
  EXPECT_EQ(first->ir.source, ".a { color: red; top: 10px;}");
  // The id was found in `lowered` and still names the same node, but the span is read from the
  // committed IR. The second commit thus depends on the first having left spans that fit the new
  // source.
  const std::vector<IrDeclarationRewriteV0> again = {rewrite_to(first->ir, color, "color: blue;")};
  const std::optional<Committed> second = in_place(first->ir, again);
  ASSERT_TRUE(second);
  const std::optional<Committed> full = through_transaction(first->ir, again);
  ASSERT_TRUE(full);
  EXPECT_EQ(second->ir, full->ir);
  // Each of the two commits raised the revision by one.
  EXPECT_EQ(second->ir.revision, 2U);
}

/// A random sheet of rules, at-rules and declarations, nested where the
/// dialect allows, with values the in-place commit takes and some it does
/// not.
std::string random_sheet(std::mt19937& random, StyleDialect dialect) {
  // Values a rewrite may replace in place, then some it may not.
  static constexpr std::string_view VALUES[] = {
      "red", "1px 2px",         "var(--t1)",  "var(--t2, blue)", "rgb(1, 2, 3)",
      "0",   "calc(1px + 2px)", "url(x.png)", "\"text\"",        "red !important",
  };
  // Has to equal the number of entries at the front of VALUES that may be replaced, `red` to `0`,
  // indexes 0 to 5. `calc(1px + 2px)` at index 6 begins the rest, so a value added to the front
  // group needs this raised too.
  constexpr std::size_t PLAIN_VALUES = 6;
  static constexpr std::string_view PROPERTIES[] = {"color", "margin", "--c", "top", "width"};
  // Draws from 0 to `size` - 1, both ends included. `size` must not be 0, as the subtraction would
  // wrap and give an enormous range.
  const auto pick = [&](std::size_t size) {
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
  };
  std::string sheet;
  int rule = 0;
  // The lambda is handed itself as `self`, since it cannot use its own name inside its body. The
  // return type is spelled out because the recursive call needs it before it could be deduced.
  const auto block = [&](auto& self, int depth) -> void {
    const std::size_t items = 1 + pick(4);
    for (std::size_t i = 0; i < items; ++i) {
      // Only a draw of 5 opens a nested rule, and `pick(5)` ends at 4, so plain CSS gets none.
      // Nesting is allowed at depths 0 and 1, which makes depth 2 the deepest block.
      const std::size_t what = pick(depth < 2 && dialect != StyleDialect::Css ? 6 : 5);
      if (what == 5) {
        sheet += " .n" + std::to_string(rule++) + " {";
        self(self, depth + 1);
        sheet += "}";
        continue;
      }
      sheet += " ";
      sheet += PROPERTIES[pick(std::size(PROPERTIES))];
      sheet += ": ";
      // One draw in 16 goes over all ten values, four of which are not among the plain ones, so
      // about one declaration in 40 gets such a value.
      sheet += VALUES[pick(16) == 0 ? pick(std::size(VALUES)) : pick(PLAIN_VALUES)];
      // The last one without its `;` now and then.
      if (i + 1 < items || pick(2) == 0) sheet += ";";
    }
    sheet += " ";
  };
  const std::size_t statements = 1 + pick(5);
  for (std::size_t s = 0; s < statements; ++s) {
    // Drawn once and tested twice, so the brace opened before the rule is closed after it.
    const bool at_rule = pick(4) == 0;
    if (at_rule) sheet += "@media (min-width: 1px) {\n";
    sheet += ".r" + std::to_string(rule++) + " {";
    block(block, 0);
    sheet += "}\n";
    if (at_rule) sheet += "}\n";
  }
  return sheet;
}

TEST(ValueCommit, RandomRewritesMatchTheTransaction) {
  // Plain words, then a value that is not.
  static constexpr std::string_view NEW_VALUES[] = {"blue",  "#fff", "2px 3px", "0",
                                                    "1.5em", "50%",  "x y",     "a(b)"};
  // Indented Sass is left out: `random_sheet` writes braces, and the commit refuses that dialect
  // anyway.
  static constexpr StyleDialect DIALECTS[] = {StyleDialect::Css, StyleDialect::Scss,
                                              StyleDialect::Less};
  // The fixed seed makes a failure repeatable with the same standard library. The engine's numbers
  // are set by the C++ standard, but what `uniform_int_distribution` makes of them is not, so
  // another library may draw other sheets.
  std::mt19937 random(20261219);
  // A refused trial skips the comparison, so without a lower bound the test could pass on refusals
  // alone. The check at the end asks for more than 400 / 4 = 100 accepted trials.
  std::size_t taken = 0;
  constexpr std::size_t TRIALS = 400;
  for (std::size_t trial = 0; trial < TRIALS; ++trial) {
    const StyleDialect dialect = DIALECTS[trial % std::size(DIALECTS)];
    const std::string sheet = random_sheet(random, dialect);
    const TransformIrV0 lowered = lowering::lower_transform_ir_from_source(sheet, dialect, "test");
    std::vector<std::string> texts;
    std::vector<IrDeclarationRewriteV0> rewrites;
    for (const IrNodeV0& node : lowered.nodes) {
      // About a third of the declarations are passed over, so a sheet mixes rewritten nodes with
      // ones that merely have to move.
      if (node.kind != IrNodeKindV0::Declaration || node.block_index || random() % 3 == 0) {
        continue;
      }
      const std::string_view text =
          std::string_view(lowered.source).substr(node.start, node.end - node.start);
      // `random_sheet` puts a colon after each property, so this is the length of the name: 5 for
      // `color`, 3 for `--c`.
      const std::size_t colon = text.find(':');
      IrDeclarationRewriteV0 rewrite{.node = node.id, .span = {node.start, node.end}};
      std::string rewritten;
      // About one rewrite in 40 changes the name, `color` to `colorx`, which the in-place commit
      // does not take.
      if (random() % 40 == 0) {
        rewritten = std::string(text.substr(0, colon)) + "x";  // a new name
      } else if (random() % 2 == 0) {
        // `rewritten` stays empty here, so the new text starts at `: ` and the name comes from the
        // kept bytes, 5 for `color`. The last branch spells the name out instead, and both lead to
        // the same declaration.
        rewrite.kept_lead = colon;  // handed as an edit after the name
      } else {
        rewritten = text.substr(0, colon);
      }
      rewritten += ": ";
      // One draw in 20 takes the last entry, `a(b)`, and the others come from the entries before
      // it, so the value that is not plain words has to stay last in NEW_VALUES.
      rewritten += NEW_VALUES[random() % 20 == 0 ? std::size(NEW_VALUES) - 1
                                                 : random() % (std::size(NEW_VALUES) - 1)];
      if (random() % 5 != 0) rewritten += ";";
      // Now and then the old text's trailing spaces kept after the edit.
      if (random() % 2 == 0) {
        // For `top: 0 ` the last character that is no space or newline is at 5 and the size is 7,
        // so 7 - 5 - 1 = 1 byte is kept. A text that ends in `;` keeps none.
        const std::size_t last = text.find_last_not_of(" \n");
        rewrite.kept_tail = last == std::string_view::npos ? 0 : text.size() - last - 1;
      }
      texts.push_back(std::move(rewritten));
      // Stored without its text for now. `texts` may still grow and move its strings, and a short
      // string usually holds its characters inside the object, so a view taken here could be left
      // dangling. Both vectors grow together, which lets the index `k` pair them below.
      rewrites.push_back(rewrite);
    }
    // The texts stay put once all are written.
    for (std::size_t k = 0; k < rewrites.size(); ++k) rewrites[k].text = texts[k];
    const std::optional<Committed> full = through_transaction(lowered, rewrites);
    const std::optional<Committed> fast = in_place(lowered, rewrites);
    // A single trial may be refused, for example when no declaration was picked or when a name
    // changed. `in_place` has by then checked that the refusal left the IR and the counters alone,
    // and the transaction's answer does not matter.
    if (!fast) continue;
    ++taken;
    ASSERT_TRUE(full) << "the transaction refused what the in-place commit took:\n" << sheet;
    ASSERT_EQ(fast->ir.source, full->ir.source) << sheet;
    ASSERT_EQ(fast->ir, full->ir) << sheet;
    ASSERT_EQ(fast->telemetry, full->telemetry) << sheet;
  }
  // The sheets are mostly of the kind the commit is for.
  EXPECT_GT(taken, TRIALS / 4);
}

}  // namespace
}  // namespace zavel_transform_cst::transform_ir
