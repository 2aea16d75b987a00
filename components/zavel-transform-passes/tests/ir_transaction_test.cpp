/*
 * Lowers small sheets to the IR, edits them through the transaction helpers and compares the
 * printed source, the nodes and the recorded telemetry. An edit names a byte span of the source
 * and a node kind; the helper finds the node, commits the change, prints the IR again and records
 * one batch of mutation spans per commit. Several tests run the same change along two paths and
 * require equal IRs, so that a shortcut cannot drift from the full path. Commit counts and span
 * batches live outside the IR, and taking the batches empties them, so the order of those calls
 * matters.
 */
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zavel_transform_passes::helpers::ir_transaction {
namespace ir_transaction_test {
namespace {

using zavel_syntax::StyleDialect;
using Edits = std::vector<TransformIrSourceReplacementV0>;
using zavel_transform_cst::transform_ir::IrBlockIndexV0;
using Batches = std::vector<std::vector<TransformProvenanceMutationSpanV0>>;

// Values for the target_kind of an edit, which is a plain integer and not an IrNodeKindV0. A
// number without a node kind, such as the 7 used further down, finds no target.
constexpr uint8_t RULE = 0;
constexpr uint8_t AT_RULE = 1;
constexpr uint8_t DECLARATION = 3;

TransformIrV0 lower(std::string_view source) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, StyleDialect::Css, "test");
}

// The id of the live node of `kind` whose text is `text`.
IrNodeIdV0 node_with_text(const TransformIrV0& ir, IrNodeKindV0 kind, std::string_view text) {
  // Spans are read against the current ir.source, so this works on a freshly lowered or printed
  // IR. The first match wins when several nodes share kind and text.
  for (const auto& node : ir.nodes) {
    if (!node.deleted && node.kind == kind &&
        std::string_view(ir.source).substr(node.start, node.end - node.start) == text) {
      return node.id;
    }
  }
  // A miss fails the test but does not stop it, and the 0 returned is also a valid id. Checks that
  // follow may therefore report on the wrong node; read this failure first.
  ADD_FAILURE() << "no node " << text;
  return 0;
}

// Offsets of `needle` in `source`.
TransformIrSourceReplacementV0 edit(std::string_view source, std::string_view needle,
                                    std::string text, uint8_t kind) {
  // Takes the first occurrence, so the needle has to be unique or come first in the source. A
  // needle that is missing fails the check below, and the returned span is then meaningless.
  const uint64_t at = source.find(needle);
  EXPECT_NE(at, std::string_view::npos) << needle;
  return {std::move(text), at, at + needle.size(), kind};
}

class IrTransactionHelpers : public ::testing::Test {
protected:
  // The counters are shared between tests, and the exact commit counts expected below hold only
  // when each test starts from zero.
  void SetUp() override { reset_structural_ir_transaction_telemetry(); }
  uint64_t commits() const {
    return structural_ir_transaction_telemetry().transaction_commit_count;
  }
};

TEST_F(IrTransactionHelpers, EmptyRequestsChangeNothing) {
  TransformIrV0 ir = lower(".a{x:1}");
  const TransformIrV0 before = ir;
  EXPECT_EQ(delete_ir_nodes_in_ir(ir, "p", {}), 0u);
  EXPECT_EQ(replace_ir_nodes_in_ir(ir, "p", {}), 0u);
  EXPECT_EQ(replace_ir_node_spans_in_ir(ir, "p", {}), 0u);
  EXPECT_EQ(replace_ir_node_with_inserted_nodes_in_ir(ir, "p", 0, IrNodeKindV0::Rule, {}), 0u);
  // The span 0 to 7 covers the whole rule, so this edit has a target but no text. The inserting
  // helper treats that as nothing to do, unlike the span helper, which deletes a declaration given
  // an empty text.
  const Edits empty_text = {{"", 0, 7, RULE}};
  EXPECT_EQ(replace_ir_nodes_with_inserted_ir_roots_in_ir(ir, "p", empty_text, StyleDialect::Css),
            0u);
  EXPECT_EQ(ir, before);
  EXPECT_EQ(commits(), 0u);
  EXPECT_TRUE(take_structural_ir_transaction_mutation_span_batches().empty());
}

TEST(IrTransactionOverlap, KeepsTheFirstOfOverlappingEdits) {
  struct Case {
    const char* name;
    Edits edits;
    Edits kept;
  };
  // Edits are ordered by start, and one that begins before the previous kept edit ends is dropped:
  // 6 lies inside 1 to 7, so "b" goes. On equal starts the one given first wins, whatever its
  // length. An empty span at 5 ends where it starts and so overlaps nothing.
  const Case cases[] = {
      {"same offset", {{"a", 5, 8, 0}, {"b", 5, 6, 0}}, {{"a", 5, 8, 0}}},
      {"first empty", {{"a", 5, 5, 0}, {"b", 5, 6, 0}}, {{"a", 5, 5, 0}, {"b", 5, 6, 0}}},
      {"by start", {{"b", 6, 9, 0}, {"a", 1, 7, 0}}, {{"a", 1, 7, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(non_overlapping_replacements(c.edits), c.kept);
  }
}

TEST_F(IrTransactionHelpers, AnEmptyEditOnADeclarationDeletesOnlyThroughSpans) {
  const std::string_view source = ".a{x:1;y:2}";
  TransformIrV0 by_spans = lower(source);
  const IrNodeIdV0 x = node_with_text(by_spans, IrNodeKindV0::Declaration, "x:1;");
  const Edits edits = {edit(source, "x:1;", "", DECLARATION)};
  ASSERT_EQ(replace_ir_node_spans_in_ir(by_spans, "p", edits), 1u);
  EXPECT_EQ(by_spans.source, ".a{y:2}");
  // The node itself is gone, not merely printed as nothing, so its value is no longer looked for
  // when the IR is printed.
  EXPECT_TRUE(by_spans.nodes[x].deleted);
  EXPECT_EQ(commits(), 1u);

  // The node helper keeps the declaration with an empty text; its value
  // then has no place in the printed text, which printing refuses.
  TransformIrV0 by_nodes = lower(source);
  const auto kept = replace_ir_nodes_in_ir(by_nodes, "p", edits);
  ASSERT_FALSE(kept);
  EXPECT_TRUE(std::holds_alternative<MaterializationFailure>(kept.error().shape));
  EXPECT_FALSE(by_nodes.nodes[x].deleted);
  EXPECT_EQ(zavel_transform_cst::transform_ir::node_replacement_text(by_nodes, by_nodes.nodes[x]),
            "");
  // Still the one commit of the span helper: a change whose printing fails is not added to the
  // telemetry, even though it stays in the IR.
  EXPECT_EQ(commits(), 1u);
}

// A declaration rewritten to a text its value cannot be found in fails to
// print: the commit stands unless the caller asks for the IR as it was.
TEST_F(IrTransactionHelpers, PutsBackTheIrWhenPrintingFailsOnRequest) {
  const std::string_view source = ".a{color:red}";
  const Edits edits = {edit(source, "color:red", "zzz", DECLARATION)};
  const TransformIrV0 lowered = lower(source);
  TransformIrV0 kept = lowered;
  const auto committed = replace_ir_node_spans_in_ir(kept, "p", edits);
  ASSERT_FALSE(committed);
  EXPECT_TRUE(std::holds_alternative<MaterializationFailure>(committed.error().shape));
  // The revision moved by one, which shows that the transaction was committed before printing
  // failed. A caller that gets this error without asking for a restore holds a changed IR.
  EXPECT_EQ(kept.revision, lowered.revision + 1);

  TransformIrV0 restored = lowered;
  const auto refused =
      replace_ir_node_spans_in_ir(restored, "p", edits, OnPrintingFailure::RestoreIr);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), committed.error());
  // The whole IR is compared, revision included, so a restore has to undo the commit and not just
  // the node's text. No span batch remains from either attempt.
  EXPECT_EQ(restored, lowered);
  EXPECT_TRUE(take_structural_ir_transaction_mutation_span_batches().empty());
}

// A declaration given a blank text keeps its value node, which has no
// place in that text: printing refuses after the commit.
TEST_F(IrTransactionHelpers, AFailedPrintKeepsTheCommitOrRestoresTheIr) {
  const std::string_view source = ".a{x:1;y:2}";
  const Edits edits = {edit(source, "x:1;", " ", DECLARATION)};
  TransformIrV0 kept = lower(source);
  const auto keeping =
      replace_ir_nodes_with_inserted_ir_roots_in_ir(kept, "p", edits, StyleDialect::Css);
  ASSERT_FALSE(keeping);
  EXPECT_TRUE(std::holds_alternative<MaterializationFailure>(keeping.error().shape));
  // The id comes from a fresh lowering, which relies on the same source numbering its nodes the
  // same way. The dirty flag then shows that the commit was kept.
  const IrNodeIdV0 x = node_with_text(lower(source), IrNodeKindV0::Declaration, "x:1;");
  EXPECT_TRUE(kept.nodes[x].dirty);

  const TransformIrV0 before = lower(source);
  TransformIrV0 restored = before;
  const auto restoring = replace_ir_nodes_with_inserted_ir_roots_in_ir(
      restored, "p", edits, StyleDialect::Css, OnPrintingFailure::RestoreIr);
  ASSERT_FALSE(restoring);
  EXPECT_EQ(restoring.error(), keeping.error());
  EXPECT_EQ(restored, before);
  EXPECT_EQ(commits(), 0u);
}

TEST_F(IrTransactionHelpers, MergesEditsInsideOneNode) {
  const std::string_view source = ".a{margin:1px 2px}";
  TransformIrV0 ir = lower(source);
  const Edits edits = {edit(source, "1px", "0", DECLARATION),
                       edit(source, "2px", "3em", DECLARATION)};
  // The answer counts edits, not nodes: two edits land in one declaration and give 2. Both have to
  // be merged into a single new text for the node, since a second rewrite made from the old text
  // would undo the first.
  ASSERT_EQ(replace_ir_node_spans_in_ir(ir, "p", edits), 2u);
  EXPECT_EQ(ir.source, ".a{margin:0 3em}");
  const Batches batches = take_structural_ir_transaction_mutation_span_batches();
  ASSERT_EQ(batches.size(), 1u);
  ASSERT_EQ(batches[0].size(), 1u);
  // One replacement of the whole declaration.
  EXPECT_EQ(batches[0][0].source_span_start, 3u);
  // "margin:1px 2px" has 14 bytes from offset 3, so it ends at 17. Its new text "margin:0 3em" has
  // 12 and ends at 15.
  EXPECT_EQ(batches[0][0].source_span_end, 17u);
  EXPECT_EQ(batches[0][0].generated_span_end, 15u);
}

TEST_F(IrTransactionHelpers, PrintsAnEditedNodeOnceBesideItsTwin) {
  // In Less a rule without a block can be all selector: the rule and its
  // selector are two roots on one span, and the edit reaches the selector.
  const std::string_view source = "b{}\n.@{t.F d{e:f}";
  TransformIrV0 ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, StyleDialect::Less, "test");
  // Kind 2 targets the selector. Rule and selector cover the same bytes, so printing has to write
  // that text once although both are roots; otherwise the sheet would hold it twice.
  const Edits edits = {edit(source, "F", "G", 2)};
  ASSERT_EQ(replace_ir_node_spans_in_ir(ir, "p", edits), 1u);
  EXPECT_EQ(ir.source, "b{}\n.@{t.G d{e:f}");
  // Both stand on the printed text.
  EXPECT_NE(node_with_text(ir, IrNodeKindV0::Rule, ".@{t.G d{e:f}"),
            node_with_text(ir, IrNodeKindV0::Selector, ".@{t.G d{e:f}"));
}

TEST_F(IrTransactionHelpers, GivesAnEditOverSiblingsToTheFirst) {
  const std::string_view source = ".a{x:1}.b{y:2}.c{z:3}";
  TransformIrV0 ir = lower(source);
  const IrNodeIdV0 b = node_with_text(ir, IrNodeKindV0::Rule, ".b{y:2}");
  const IrNodeIdV0 c = node_with_text(ir, IrNodeKindV0::Rule, ".c{z:3}");
  // The span runs from 0 to 21 over all three rules. The first takes the new text and the others
  // are deleted, so the old text of .b and .c is not printed after it, and the one edit counts as
  // 1.
  const Edits edits = {{".a{x:1;y:2}", 0, source.size(), RULE}};
  ASSERT_EQ(replace_ir_node_spans_in_ir(ir, "p", edits), 1u);
  EXPECT_EQ(ir.source, ".a{x:1;y:2}");
  EXPECT_TRUE(ir.nodes[b].deleted);
  EXPECT_TRUE(ir.nodes[c].deleted);
}

TEST_F(IrTransactionHelpers, RefusesAMergeThatWouldLoseAnEdit) {
  const std::string_view source = ".a{x:1;y:2}";
  TransformIrV0 ir = lower(source);
  const TransformIrV0 before = ir;
  // The first edit has kind RULE, so it rewrites the whole rule although its span covers just x:1.
  // The second deletes a declaration inside that rule, and the rule's new text would bring y:2
  // back.
  const Edits edits = {edit(source, "x:1", "x:3", RULE), edit(source, "y:2", "", DECLARATION)};
  const auto result = replace_ir_node_spans_in_ir(ir, "p", edits);
  ASSERT_FALSE(result);
  // The error names the edit that would be lost, 7 to 10, and then the span of the node whose text
  // would swallow it, 0 to 11. The refusal comes before any commit, so IR and telemetry stay as
  // they were.
  EXPECT_EQ(result.error(),
            (IrTransactionHelperError{ReplacementSpanMismatch{{7, 10}, {0, source.size()}}}));
  EXPECT_EQ(ir, before);
  EXPECT_EQ(commits(), 0u);
  EXPECT_TRUE(take_structural_ir_transaction_mutation_span_batches().empty());
}

TEST_F(IrTransactionHelpers, ReportsEditsWithoutTargets) {
  const std::string_view source = ".a{x:1}";
  TransformIrV0 ir = lower(source);
  const Edits no_kind = {{"y", 3, 6, 7}};
  // The error repeats the span and kind of the edit, so a caller can tell which request failed.
  // Kind 7 matches no node kind, while the at-rule edit below has a valid kind but no such node in
  // the sheet.
  EXPECT_EQ(replace_ir_node_spans_in_ir(ir, "p", no_kind).error(),
            (IrTransactionHelperError{NoReplacementTarget{{}, 3, 6, 7}}));
  const Edits no_at_rule = {{"y", 3, 6, AT_RULE}};
  EXPECT_TRUE(std::holds_alternative<NoReplacementTarget>(
      replace_ir_nodes_in_ir(ir, "p", no_at_rule).error().shape));
  // Nodes are handed over by id here, so nothing is looked up by span. The transaction itself
  // finds the id out of range, and the helper passes that error on inside its own.
  const IrNodeIdV0 ids[] = {999};
  EXPECT_EQ(
      delete_ir_nodes_in_ir(ir, "p", ids).error(),
      (IrTransactionHelperError{TransactionFailure{
          {zavel_transform_cst::transform_ir::IrTransactionErrorKindV0::NodeOutOfRange, {999}}}}));
  EXPECT_EQ(commits(), 0u);
}

TEST_F(IrTransactionHelpers, DeletesNodes) {
  const std::string_view source = ".a{x:1}\n.b{y:2}";
  TransformIrV0 ir = lower(source);
  const IrNodeIdV0 b = node_with_text(ir, IrNodeKindV0::Rule, ".b{y:2}");
  // The same id twice is one deletion and is counted once. The newline in front of the rule
  // belongs to no deleted node and stays.
  const IrNodeIdV0 ids[] = {b, b};
  ASSERT_EQ(delete_ir_nodes_in_ir(ir, "p", ids), 1u);
  EXPECT_EQ(ir.source, ".a{x:1}\n");
}

TEST_F(IrTransactionHelpers, InsertsSiblingNodesInTextOrder) {
  const std::string_view source = ".a{x:1}";
  TransformIrV0 ir = lower(source);
  const IrNodeIdV0 a = node_with_text(ir, IrNodeKindV0::Rule, ".a{x:1}");
  const std::vector<std::string> texts = {".a{x:1}", ".b{y:2}"};
  // The count is of replaced nodes, not of inserted ones, so two texts for one node give 1. The
  // texts are joined without a separator; a caller that wants a line break has to put it in the
  // text.
  ASSERT_EQ(replace_ir_node_with_inserted_nodes_in_ir(ir, "p", a, IrNodeKindV0::Rule, texts), 1u);
  EXPECT_EQ(ir.source, ".a{x:1}.b{y:2}");
}

TEST_F(IrTransactionHelpers, InsertsParsedFragments) {
  struct Case {
    std::string_view fragment;
    std::string_view printed;
    bool anchor_kept;
  };
  // The printed text is the fragment as written in each case, but the node behind it differs.
  // Where the fragment consists of block rules, parsed roots take the anchor's place and it is
  // deleted. With a comment after the last rule, or an at-rule that has no block, the anchor stays
  // live. Code that holds the anchor's id must cope with both.
  const Case cases[] = {
      {".m{a:1}\n.n{b:2}", ".x{}\n.m{a:1}\n.n{b:2}\n.z{}", false},
      {".m{a:1} /* c */", ".x{}\n.m{a:1} /* c */\n.z{}", true},
      {"@media x{.m{a:1}}\n.n{b:2}", ".x{}\n@media x{.m{a:1}}\n.n{b:2}\n.z{}", false},
      {"@layer x;\n.n{b:2}", ".x{}\n@layer x;\n.n{b:2}\n.z{}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fragment);
    const std::string_view source = ".x{}\n.y{}\n.z{}";
    TransformIrV0 ir = lower(source);
    const IrNodeIdV0 anchor = node_with_text(ir, IrNodeKindV0::Rule, ".y{}");
    const Edits edits = {edit(source, ".y{}", std::string(c.fragment), RULE)};
    ASSERT_EQ(replace_ir_nodes_with_inserted_ir_roots_in_ir(ir, "p", edits, StyleDialect::Css), 1u);
    EXPECT_EQ(ir.source, c.printed);
    EXPECT_EQ(!ir.nodes[anchor].deleted, c.anchor_kept);
  }
}

// A caller may name the anchor of each edit; one that is not a live node
// of the edit's kind on its span is looked up instead, so every naming
// leaves the IR that naming none does.
TEST_F(IrTransactionHelpers, NamedAnchorsLeaveTheIrOfLookedUpOnes) {
  const std::string_view source = ".x{}\n.y{a:1}\n.z{}";
  const TransformIrV0 ir = lower(source);
  const Edits edits = {edit(source, ".y{a:1}", ".m{b:2}\n.n{c:3}", RULE)};
  TransformIrV0 looked_up = ir;
  ASSERT_EQ(
      replace_ir_nodes_with_inserted_ir_roots_in_ir(looked_up, "p", edits, {}, StyleDialect::Css),
      1u);
  TransformIrV0 deleted = ir;
  deleted.nodes[node_with_text(ir, IrNodeKindV0::Rule, ".y{a:1}")].deleted = true;
  // The right rule, a live node of another kind, a rule on another span, and an id one past the
  // end of the node list. The last one must be checked against the list's size before it is used
  // as an index.
  const IrNodeIdV0 namings[] = {
      node_with_text(ir, IrNodeKindV0::Rule, ".y{a:1}"),
      node_with_text(ir, IrNodeKindV0::Declaration, "a:1"),
      node_with_text(ir, IrNodeKindV0::Rule, ".x{}"),
      static_cast<IrNodeIdV0>(ir.nodes.size()),
  };
  for (const IrNodeIdV0 named : namings) {
    SCOPED_TRACE(named);
    TransformIrV0 with_named = ir;
    const IrNodeIdV0 anchors[] = {named};
    ASSERT_EQ(replace_ir_nodes_with_inserted_ir_roots_in_ir(with_named, "p", edits, {},
                                                            StyleDialect::Css,
                                                            OnPrintingFailure::KeepCommit, anchors),
              1u);
    // Comparing whole IRs shows that a wrong name has no effect at all, not just that the text
    // comes out right.
    EXPECT_EQ(with_named, looked_up);
  }
  // A deleted node is no anchor, named or not.
  const IrNodeIdV0 anchors[] = {namings[0]};
  // The rule was marked deleted by hand and no other live rule lies on the edit's span, so the
  // fallback lookup finds nothing either and the request fails.
  EXPECT_FALSE(replace_ir_nodes_with_inserted_ir_roots_in_ir(
      deleted, "p", edits, {}, StyleDialect::Css, OnPrintingFailure::KeepCommit, anchors));
}

// The live nodes of `ir` by span and kind.
std::vector<std::tuple<uint64_t, uint64_t, IrNodeKindV0>> live_nodes(const TransformIrV0& ir) {
  // Ids are left out and the result is sorted, because two ways of making the same sheet may
  // number and order their nodes differently.
  std::vector<std::tuple<uint64_t, uint64_t, IrNodeKindV0>> nodes;
  for (const auto& node : ir.nodes) {
    if (!node.deleted) nodes.emplace_back(node.start, node.end, node.kind);
  }
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// Fragments of one request are read together where they read apart cleanly;
// each must come out as it does in a request of its own, including those
// whose text would run into the next one's.
TEST_F(IrTransactionHelpers, FragmentsOfOneRequestReadAsEachAlone) {
  struct Case {
    StyleDialect dialect;
    std::vector<std::string> fragments;
  };
  // From the third case on, a fragment ends in something that would reach into its neighbour if
  // the texts were simply joined: an open comment or string, a selector without a block, a
  // backslash, a line comment. The first two cases hold complete fragments that can be read
  // together.
  const Case cases[] = {
      {StyleDialect::Css, {".m{a:1}\n.n{b:2}", "@media x{.m{a:1}}", ".p{c:3}"}},
      {StyleDialect::Css, {".m{a:1} /* c */", ".n{b:2}", "@layer x;\n.n{b:2}"}},
      {StyleDialect::Css, {".m{a:1} /* open", ".n{b:2}", ".p{c:3}"}},
      {StyleDialect::Css, {".m{a:1} .q", ".n{b:2}", ".p{c:3} {"}},
      {StyleDialect::Css, {".m{a:1} 'open", ".n{b:2}", ".p{c:3}"}},
      {StyleDialect::Css, {".m{a:1}\\", ".n{b:2}", ".p{c:3}"}},
      {StyleDialect::Scss, {".m{a:1} // line", ".n{b:2}", ".p{c:3}"}},
  };
  // Fragments that make most of the sheet are read within the text they
  // print, others apart from it.
  const std::string long_tail = "\n" + std::string(400, ' ') + ".t{}";
  const std::string short_source = ".x{}\n.y{}\n.z{}\n.w{}";
  const std::string long_source = short_source + long_tail;
  const std::string_view anchors[] = {".y{}", ".z{}", ".w{}"};
  // Runs every case on both sources. The 400 spaces in the long one make the fragments a small
  // part of the sheet, which moves them to the other way of reading.
  for (const auto& [c, source] : [&] {
         std::vector<std::pair<Case, std::string>> runs;
         for (const Case& one : cases) {
           for (const std::string& text : {short_source, long_source}) runs.emplace_back(one, text);
         }
         return runs;
       }()) {
    SCOPED_TRACE(c.fragments[0] + (source.size() > short_source.size() ? " (long)" : ""));
    const auto lowered = [&c = c, &source = source] {
      return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
          source, c.dialect, "test");
    };
    Edits edits;
    for (std::size_t i = 0; i < c.fragments.size(); ++i) {
      edits.push_back(edit(source, anchors[i], c.fragments[i], RULE));
    }
    TransformIrV0 together = lowered();
    ASSERT_EQ(replace_ir_nodes_with_inserted_ir_roots_in_ir(together, "p", edits, c.dialect),
              edits.size());
    // Last first, so that the earlier edits' spans still hold.
    TransformIrV0 alone = lowered();
    // The index is unsigned, so it is tested before it is lowered: with three edits the body sees
    // 2, 1 and 0. Going forward would shift the spans of the later edits as soon as a fragment
    // differs in length from its anchor.
    for (std::size_t i = edits.size(); i-- > 0;) {
      const Edits one = {edits[i]};
      ASSERT_EQ(replace_ir_nodes_with_inserted_ir_roots_in_ir(alone, "p", one, c.dialect), 1u);
    }
    EXPECT_EQ(together.source, alone.source);
    EXPECT_EQ(live_nodes(together), live_nodes(alone));
    EXPECT_EQ(together.block_spans, alone.block_spans);
    EXPECT_EQ(together.source_parses_cleanly, alone.source_parses_cleanly);
  }
}

// Fragments making most of the sheet are read within its printed text only
// when no CSS Modules statement or declaration stands anywhere in it: each
// marker, or a near miss, after every count of bytes a scan may take at once.
TEST_F(IrTransactionHelpers, ReadsFragmentsInThePrintedTextOnlyWithoutCssModulesMarkers) {
  const struct {
    std::string_view rule;
    bool printed;
  } cases[] = {
      {".z { composes: y; }", false}, {".z { cOMPOSES: y; }", false},
      {":export { a: b; }", false},   {":IMPORT(\"x\") { a: b; }", false},
      {"@value a: b;", false},        {"@Value a: b;", false},
      {".z { compose: y; }", true},   {".z:hover { a: b; }", true},
      {".z :e { a: b; }", true},      {"@valu { a: b; }", true},
  };
  const std::string rules = ".a { color: red; }\n.b { color: red; }\n.c { color: red; }\n";
  for (const auto& c : cases) {
    // The three rules take 57 bytes, so the marker starts at 57 to 75 and meets every remainder of
    // a division by 16. With at most 18 spaces the rewritten rules remain the larger part of the
    // sheet, which the choice under test depends on.
    for (std::size_t pad = 0; pad <= 18; ++pad) {
      SCOPED_TRACE(std::string(c.rule) + " after " + std::to_string(pad));
      const std::string source = rules + std::string(pad, ' ') + std::string(c.rule) + "\n.t{}";
      const TransformIrV0 ir = lower(source);
      const Edits edits = {edit(source, ".a { color: red; }", ".a { color: blue; }", RULE),
                           edit(source, ".b { color: red; }", ".b { color: blue; }", RULE),
                           edit(source, ".c { color: red; }", ".c { color: blue; }", RULE)};
      // Calls the placing step by itself, since the sheet printed at the end would not show which
      // way the fragments were read. The markers count in any letter case, while `compose`,
      // `:hover`, `:e` and `@valu` are near misses that must not count.
      const IrInsertedFragmentsV0 placed =
          inserted_ir_fragments(ir, "p", edits, {}, StyleDialect::Css);
      EXPECT_EQ(placed.printed.has_value(), c.printed);
    }
  }
}

// Edits on declarations, on their spans or inside them, as the span helper
// takes them in place: the IR, the telemetry and the recorded span are
// what marking the declarations in a transaction leaves.
TEST_F(IrTransactionHelpers, DeclarationValueEditsLeaveWhatATransactionLeaves) {
  namespace transform_ir = zavel_transform_cst::transform_ir;
  const TransformIrV0 lowered = lower(".a { color: var(--x); top: 0 }\n.b { margin: 1px 2px; }");
  // A view into lowered.source, from which the edits take their offsets. Both IRs below are
  // copies, so lowered stays unchanged and the view stays valid.
  const std::string_view source = lowered.source;
  const Edits edits = {edit(source, "color: var(--x);", "color: #fff;", DECLARATION),
                       edit(source, "0", "10px;", DECLARATION),
                       edit(source, "margin: 1px 2px;", "margin: 0;", DECLARATION)};
  TransformIrV0 expected = lowered;
  transform_ir::reset_transform_ir_metadata_telemetry();
  {
    transform_ir::IrTransactionV0 transaction(expected, "test", 0, source.size());
    ASSERT_TRUE(transaction.mark_node_synthesized(
        node_with_text(lowered, IrNodeKindV0::Declaration, "color: var(--x);"), "color: #fff;",
        false));
    // The edit replaces just the "0", but a transaction marks whole nodes. The declaration's text
    // includes the space before the brace, so the expected text is "top: 10px; " with that space
    // kept.
    ASSERT_TRUE(transaction.mark_node_synthesized(
        node_with_text(lowered, IrNodeKindV0::Declaration, "top: 0 "), "top: 10px; ", false));
    ASSERT_TRUE(transaction.mark_node_synthesized(
        node_with_text(lowered, IrNodeKindV0::Declaration, "margin: 1px 2px;"), "margin: 0;",
        false));
    ASSERT_TRUE(std::move(transaction).commit());
    // The transaction leaves printing to its caller, while the span helper does it itself. Without
    // this call the expected source and telemetry would lack that step.
    ASSERT_TRUE(transform_ir::materialize_transform_ir_printed_source(expected));
  }
  const transform_ir::TransformIrMetadataTelemetryV0 expected_telemetry =
      transform_ir::transform_ir_metadata_telemetry_snapshot();

  TransformIrV0 ir = lowered;
  // Reset again, or the counts of the expected run would be added to those of the helper.
  transform_ir::reset_transform_ir_metadata_telemetry();
  ASSERT_EQ(replace_ir_node_spans_in_ir(ir, "test", edits), 3U);
  EXPECT_EQ(ir.source, ".a { color: #fff; top: 10px; }\n.b { margin: 0; }");
  EXPECT_EQ(ir, expected);
  EXPECT_EQ(transform_ir::transform_ir_metadata_telemetry_snapshot(), expected_telemetry);
  EXPECT_EQ(commits(), 1U);
  const Batches batches = take_structural_ir_transaction_mutation_span_batches();
  ASSERT_EQ(batches.size(), 1U);
  // One span covers all three edits, from the first start to the last end. In numbers, 5 to 52
  // becomes 5 to 46, since the source shrinks from 54 bytes to 48. The new size is added before
  // the old one is subtracted, which keeps the unsigned sum from wrapping.
  EXPECT_EQ(batches[0],
            (std::vector<TransformProvenanceMutationSpanV0>{
                {.source_span_start = edits[0].start,
                 .source_span_end = edits[2].end,
                 .generated_span_start = edits[0].start,
                 .generated_span_end = edits[2].end + ir.source.size() - lowered.source.size()}}));
}

// Rewrites handed by node leave what their edits leave through the span
// helper, whether the in-place commit takes them or refuses them (a value
// it does not place, rewrites out of span order) and they take the full
// path: the IR, the answer and the recorded span.
TEST_F(IrTransactionHelpers, DeclarationRewritesByNodeLeaveWhatTheirEditsLeave) {
  namespace transform_ir = zavel_transform_cst::transform_ir;
  // A new text for part of a declaration. kept_lead and kept_tail are the bytes at each end of the
  // node that stay: for "top: 0 " with 5 and 1, the text "10px;" replaces just the "0" and gives
  // "top: 10px; ".
  struct Rewrite {
    std::string_view node_text;
    uint64_t kept_lead;
    uint64_t kept_tail;
    std::string_view text;
  };
  struct Case {
    std::string_view source;
    std::vector<Rewrite> rewrites;
    bool in_place;  // whether the in-place commit takes them
  };
  // The second case has a url inside the fallback of var(), a value the in-place commit does not
  // place. The third names the later declaration first. Both are valid requests that must still
  // succeed by the full path.
  const std::vector<Case> cases = {
      {".a { color: var(--x); top: 0 }\n.b { margin: 1px 2px; }",
       {{"color: var(--x);", 0, 0, "color: #fff;"},
        {"top: 0 ", 5, 1, "10px;"},
        {"margin: 1px 2px;", 0, 0, "margin: 0;"}},
       true},
      {".a { color: var(--x); top: 0 }",
       {{"color: var(--x);", 0, 0, "color: var(--y, url(a.png));"}, {"top: 0 ", 0, 1, "top: 1;"}},
       false},
      {".a { color: var(--x); top: 0 }",
       {{"top: 0 ", 0, 1, "top: 1;"}, {"color: var(--x);", 0, 0, "color: #fff;"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const TransformIrV0 lowered = lower(c.source);
    std::vector<IrDeclarationRewriteV0> rewrites;
    Edits edits;
    for (const Rewrite& r : c.rewrites) {
      const IrNodeIdV0 id = node_with_text(lowered, IrNodeKindV0::Declaration, r.node_text);
      const auto& node = lowered.nodes[id];
      rewrites.push_back({.node = id,
                          .span = {node.start, node.end},
                          .text = r.text,
                          .kept_lead = r.kept_lead,
                          .kept_tail = r.kept_tail});
      // The same change as a span edit, with the kept bytes cut off at both ends. "top: 0 " lies
      // at 22 to 29, so the edit covers 27 to 28.
      edits.push_back(
          {std::string(r.text), node.start + r.kept_lead, node.end - r.kept_tail, DECLARATION});
    }
    // The in-place commit changes the IR it accepts, so it is tried on a copy of its own. This
    // pins down which path each case takes, which the equal results below would hide.
    TransformIrV0 probe = lowered;
    EXPECT_EQ(transform_ir::commit_declaration_rewrites_in_place(probe, rewrites), c.in_place);

    TransformIrV0 by_edits = lowered;
    const auto edited = replace_ir_node_spans_in_ir(by_edits, "test", edits);
    // Taken before the second helper runs, because the batches are shared; otherwise those of both
    // runs would come back together and could not be compared.
    const Batches edited_batches = take_structural_ir_transaction_mutation_span_batches();
    TransformIrV0 by_nodes = lowered;
    const auto rewritten = rewrite_ir_declarations_in_ir(by_nodes, "test", rewrites);
    ASSERT_TRUE(edited);
    EXPECT_EQ(rewritten, edited);
    EXPECT_EQ(by_nodes, by_edits);
    // Guards against both paths agreeing because neither changed anything.
    EXPECT_NE(by_nodes.source, lowered.source);
    EXPECT_EQ(take_structural_ir_transaction_mutation_span_batches(), edited_batches);
  }
}

// The live nodes of `ir` by span and kind, with the blocks each owns and
// lies in.
std::vector<std::tuple<uint64_t, uint64_t, IrNodeKindV0, std::optional<IrBlockIndexV0>,
                       std::optional<IrBlockIndexV0>>>
live_nodes_with_blocks(const TransformIrV0& ir) {
  std::vector<std::tuple<uint64_t, uint64_t, IrNodeKindV0, std::optional<IrBlockIndexV0>,
                         std::optional<IrBlockIndexV0>>>
      nodes;
  for (const auto& node : ir.nodes) {
    if (!node.deleted) {
      // The block indices are compared as numbers, so two IRs match only if their blocks are
      // listed in the same order too. A node without a block has an empty index, which sorts
      // before any number.
      nodes.emplace_back(node.start, node.end, node.kind, node.block_index,
                         node.enclosing_block_index);
    }
  }
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

// Inserted roots stand where a fresh lowering of the printed text puts
// them: each on its own text, not on the space before the next root, and
// owning its own block, whatever lies between the roots.
TEST_F(IrTransactionHelpers, InsertedRootsTakeTheSpansAndBlocksOfAFreshLowering) {
  // The anchor is the text of the rule to replace and `text` is what replaces it. An empty
  // second_anchor means that the request holds a single edit.
  struct Case {
    StyleDialect dialect;
    std::string_view source;
    std::string_view anchor;
    std::string_view text;
    std::string_view second_anchor = {};  // a second edit of the same request
    std::string_view second_text = {};
  };
  // A rule to replace beside one holding a nested rule, and a third.
  constexpr std::string_view SHEET = ".p { a: b }\n.q { .x { d: e } }\n";
  constexpr std::string_view THREE = ".p { a: b }\n.q { .x { d: e } }\n.r { f: g }\n";
  const Case cases[] = {
      {StyleDialect::Css, SHEET, ".p { a: b }", ".a { .b { c: d } } .c { e: f }"},
      {StyleDialect::Css, THREE, ".p { a: b }", ".a { .b { c: d } } .c { e: f }", ".r { f: g }",
       ".g { .h { i: j } }\n.k { l: m }"},
      {StyleDialect::Scss, THREE, ".p { a: b }", ".a { .b { c: d } } .c { e: f }", ".r { f: g }",
       ".g { .h { i: j } }\n.k { l: m }"},
      {StyleDialect::Css, SHEET, ".p { a: b }", ".a { c: d }  .c { .d { e: f } }\n\t.g { h: i }"},
      {StyleDialect::Css, SHEET, ".p { a: b }", ".a { .b { c: d } /* c */ }\n\n.c { e: f }\n"},
      {StyleDialect::Css, SHEET, ".x { d: e }", ".a { .b { c: d } } .c { e: f }"},
      {StyleDialect::Css, SHEET, ".p { a: b }", "  .a { .b { c: d } }  "},
      {StyleDialect::Css, SHEET, ".p { a: b }", "@media x { .a { .b { c: d } } } .c { e: f }"},
      {StyleDialect::Css, SHEET, ".p { a: b }", "\n@supports (x: y) { .a { b: c } }\n"},
      {StyleDialect::Scss, SHEET, ".p { a: b }",
       ".a { .b { c: d } // c\n}\n.c { &:hover { e: f } }"},
      // A sheet that does not read cleanly prints the long way.
      {StyleDialect::Css, ".p { a: b }\n.q { d: 'e\n}\n", ".p { a: b }",
       ".a { .b { c: d } }\n .c { e: f }"},
      {StyleDialect::Less, SHEET, ".p { a: b }", ".a { .b { c: d } } .c { .m(); e: f }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TransformIrV0 ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
        c.source, c.dialect, "test");
    Edits edits = {edit(c.source, c.anchor, std::string(c.text), RULE)};
    if (!c.second_anchor.empty()) {
      edits.push_back(edit(c.source, c.second_anchor, std::string(c.second_text), RULE));
    }
    ASSERT_EQ(replace_ir_nodes_with_inserted_ir_roots_in_ir(ir, "p", edits, c.dialect),
              edits.size());
    // Lowering the text that was just printed gives the reference. Inserted nodes get their spans
    // and block numbers by calculation, and any slip, such as a root that starts on the space
    // before it or owns its neighbour's block, shows up against this IR.
    const TransformIrV0 fresh =
        zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
            ir.source, c.dialect, "test");
    EXPECT_EQ(ir.block_spans, fresh.block_spans);
    EXPECT_EQ(live_nodes_with_blocks(ir), live_nodes_with_blocks(fresh));
  }
}

TEST_F(IrTransactionHelpers, RecordsOneSpanPerCommit) {
  const std::vector<IrByteSpanV0> shrinking = {{2, 5}, {0, 1}};
  // The spans come unsorted and are joined into one from 0 to 5. Its generated end is moved by the
  // change in size, 5 + 10 - 20, which would be -5 and is held at 0 because offsets are unsigned.
  record_ir_transaction_commit_with_spans(20, 10, shrinking);
  const std::vector<IrByteSpanV0> empty_spans = {{3, 3}};
  record_ir_transaction_commit_with_spans(8, 8, empty_spans);
  EXPECT_EQ(commits(), 2u);
  const Batches batches = take_structural_ir_transaction_mutation_span_batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0],
            (std::vector<TransformProvenanceMutationSpanV0>{{.source_span_start = 0,
                                                             .source_span_end = 5,
                                                             .generated_span_start = 0,
                                                             .generated_span_end = 0}}));
  // A commit whose spans are all empty still counts and still has its place in the list, as a
  // batch without spans. Batches and commits therefore stay in step.
  EXPECT_TRUE(batches[1].empty());
  EXPECT_TRUE(take_structural_ir_transaction_mutation_span_batches().empty());
}

}  // namespace
}  // namespace ir_transaction_test
}  // namespace zavel_transform_passes::helpers::ir_transaction
