/*
 * Tests how an edited IR is printed and then rebased, so that the printed text becomes its source
 * and further edits can start from it. Most tests lower a small sheet, commit edits through a
 * transaction, materialise, and compare text and spans; check_edit does this for the tables of
 * edits. Node ids are indices into the node list, and nodes are looked up by kind and source text.
 * Refusal tests require that a failed print leaves the IR untouched. The last tests make random
 * edits and compare the resulting blocks with those of a whole parse.
 */
#include "zavel-transform-cst/src/transform_ir/render.hpp"

#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"
#include "zavel-transform-cst/tests/ir_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zavel_transform_cst::transform_ir::testing {
namespace render_test {
namespace {

using lowering::lower_transform_ir_from_source;
using zavel_syntax::StyleDialect;
using RenderKind = IrRenderErrorKindV0;

// What the numbers mean depends on the kind. UnplacedChild carries the parent and the child,
// InvalidSourceSpan the node, the start and end of the span and the length of the source; the
// other kinds expected here carry one number.
IrRenderErrorV0 render_error(RenderKind kind, std::vector<uint64_t> numbers) {
  return {.kind = kind, .numbers = std::move(numbers)};
}

/// The first node of `kind` whose source text is `text`.
IrNodeIdV0 node_with_text(const TransformIrV0& ir, IrNodeKindV0 kind, std::string_view text) {
  // Compares spans of ir.source, not replacement texts, so an edited node is found by its old text
  // until the IR is materialised. The kind is needed as well because nodes can share a span: a
  // Less rule without a block has the same text as its selector.
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind == kind &&
        std::string_view(ir.source).substr(node.start, node.end - node.start) == text) {
      return node.id;
    }
  }
  // The failure is recorded but not fatal, and 0 is also the id of a real node, so after a miss
  // the caller goes on with node 0.
  ADD_FAILURE() << "no node with text " << text;
  return 0;
}

/// What the next lowering of a printed text must agree on: the kinds, spans
/// and blocks of the visible nodes, in document order.
using NodeShape = std::tuple<uint64_t, uint64_t, IrNodeKindV0, std::optional<IrBlockSpanV0>,
                             std::optional<IrBlockSpanV0>>;

std::vector<NodeShape> visible_shapes(const TransformIrV0& ir) {
  std::vector<NodeShape> shapes;
  for (const IrNodeV0& node : ir.nodes) {
    // Deleted nodes stay in the list after a print, while a new lowering of the printed text has
    // no counterpart for them.
    if (node.deleted) continue;
    shapes.emplace_back(node.start, node.end, node.kind, node_block(ir, node),
                        node_enclosing_block(ir, node));
  }
  // Sorted because nodes spliced in from another sheet need not stand at their document place in
  // the list. Negating the unsigned end turns its order round, so of two nodes with one start the
  // longer, outer one comes first. On equal spans the rank of the kind decides, which gives a rule
  // and its selector a fixed order.
  std::sort(shapes.begin(), shapes.end(), [](const NodeShape& a, const NodeShape& b) {
    return std::tuple(std::get<0>(a), -std::get<1>(a), lowering_rank(std::get<2>(a))) <
           std::tuple(std::get<0>(b), -std::get<1>(b), lowering_rank(std::get<2>(b)));
  });
  return shapes;
}

/// What a sealed materialisation promises of the IR it rebased: the printed
/// text as source, no dirty node, every visible node an original node whose
/// text is its span of the new source.
void expect_rebased(const TransformIrV0& ir, std::string_view printed) {
  EXPECT_EQ(ir.source, printed);
  EXPECT_EQ(ir.source_len, printed.size());
  // The loop looks origins up by index, so a mismatch has to stop here. An ASSERT leaves only this
  // function; the caller runs on.
  ASSERT_EQ(ir.origins.size(), ir.nodes.size());
  for (const IrNodeV0& node : ir.nodes) {
    SCOPED_TRACE(node.id);
    EXPECT_FALSE(node.dirty);
    EXPECT_FALSE(node.replacement_index);
    // Holds for deleted nodes too: their origin must follow the span the rebase gave them.
    EXPECT_EQ(ir.origins[node.origin],
              NodeTextOriginV0(OriginalTextOriginV0{.start = node.start, .end = node.end}));
    if (node.deleted) continue;
    // substr throws for a start past the end, so the range is checked before it is cut out.
    ASSERT_TRUE(is_text_range(ir.source, node.start, node.end));
    EXPECT_EQ(render_node_css(ir, node.id),
              std::string(ir.source.substr(node.start, node.end - node.start)));
  }
}

/// One edit of a lowered sheet and the text it prints.
struct EditCase {
  const char* name;
  StyleDialect dialect;
  std::string_view source;
  // Gets the open transaction and the lowered IR it was opened on. The IR serves to look nodes up;
  // changes go through the transaction.
  std::function<void(IrTransactionV0&, const TransformIrV0&)> edit;
  std::string_view printed;
  bool relowers_alike = true;  // a new lowering of the printed text finds the same nodes
};

void check_edit(const EditCase& c) {
  SCOPED_TRACE(c.name);
  TransformIrV0 ir = lower_transform_ir_from_source(c.source, c.dialect, "test");
  IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
  c.edit(transaction, ir);
  ASSERT_TRUE(std::move(transaction).commit());
  // Kept to show that printing does not count as a revision of its own.
  const TransformIrV0 committed = ir;
  // Reset after the commit, so one refresh and one materialisation are all the counters may show.
  reset_transform_ir_metadata_telemetry();
  const IrRenderResultV0<std::string> printed = materialize_transform_ir_printed_source(ir);
  ASSERT_TRUE(printed) << "refused as kind " << static_cast<int>(printed.error().kind);
  EXPECT_EQ(*printed, c.printed);
  expect_rebased(ir, *printed);
  EXPECT_EQ(ir.revision, committed.revision);
  EXPECT_EQ(transform_ir_metadata_telemetry_snapshot(),
            (TransformIrMetadataTelemetryV0{.metadata_refreshes = 1, .materializations = 1}));
  // A new lowering may divide white space between nodes differently, or find a flattened rule at
  // the top level where the IR still has it nested. Such cases switch this comparison off and rely
  // on the text and span checks above.
  if (c.relowers_alike) {
    EXPECT_EQ(visible_shapes(ir),
              visible_shapes(lower_transform_ir_from_source(*printed, c.dialect, "again")));
  }
}

// The text must be the node's whole span, white space included. A selector runs up to its brace,
// as in 'a ', a value starts right after the colon, as in ' red', and a last declaration without a
// semicolon reaches to the closing brace, as in 'color: red '.
void replace(IrTransactionV0& t, const TransformIrV0& ir, IrNodeKindV0 kind, std::string_view text,
             std::string replacement) {
  ASSERT_TRUE(
      t.mark_node_synthesized(node_with_text(ir, kind, text), std::move(replacement), false));
}

TEST(IrRender, AnUneditedSheetPrintsByteForByte) {
  // Comments, blank lines, trailing spaces, multi-byte characters and the indentation of Sass all
  // have to survive, and the empty sheet has to print as an empty string rather than be refused.
  const std::pair<StyleDialect, std::string_view> sheets[] = {
      {StyleDialect::Css, ""},
      {StyleDialect::Css, "/* head */\na { color: red; }  /* mid */\n\n@media x { b{c:d} }\n"},
      {StyleDialect::Css, "é { content: \"ü\" }   "},
      {StyleDialect::Css, "a{b:url(x)}"},
      {StyleDialect::Scss, "a { &:hover { b: c } .d { e: f } }\n// tail"},
      {StyleDialect::Sass, "a\n  b: c\n  d\n    e: f\n"},
      {StyleDialect::Less, ".m(@a) { b: @a }\n.n { .m(1); }"},
  };
  for (const auto& [dialect, source] : sheets) {
    SCOPED_TRACE(source);
    TransformIrV0 ir = lower_transform_ir_from_source(source, dialect, "test");
    const TransformIrV0 lowered = ir;
    // A commit without any edit: the IR goes through the same print and rebase as an edited one,
    // though nothing in it was replaced.
    ASSERT_TRUE(IrTransactionV0(ir, "pass", 0, 0).commit());
    const IrRenderResultV0<std::string> printed = materialize_transform_ir_printed_source(ir);
    ASSERT_TRUE(printed);
    EXPECT_EQ(*printed, source);
    expect_rebased(ir, *printed);
    EXPECT_EQ(ir.block_spans, lowered.block_spans);
    EXPECT_EQ(visible_shapes(ir), visible_shapes(lowered));
  }
}

TEST(IrRender, PrintsEditsAndRebasesOntoThePrintedText) {
  // A replaced node's old and new text are compared from both ends, which leaves a changed middle.
  // A child outside the middle moves with its end of the text, and one that holds the middle grows
  // or shrinks with it. A child inside the middle has to be found by other means, such as its
  // text, its block or its expanded selector. The cases go through these ways.
  const EditCase cases[] = {
      {"deleting the first rule keeps the text after it", StyleDialect::Css, "a{}\nb{}",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The line break lies between the rules and belongs to neither, so it stays and the print
         // starts with it.
         ASSERT_TRUE(t.delete_node(node_with_text(ir, Kind::Rule, "a{}")));
       },
       "\nb{}"},
      {"an untouched rule prints its replaced selector and declaration in place", StyleDialect::Css,
       "a { color: red; margin: 0 }\n",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // Both are children of a rule that is not replaced, so the rule's own text is copied
         // between them. The selector grows from 2 to 6 bytes, which puts the declaration 4 bytes
         // further on.
         replace(t, ir, Kind::Selector, "a ", "p > q ");
         replace(t, ir, Kind::Declaration, "color: red;", "color: blue;");
       },
       "p > q { color: blue; margin: 0 }\n"},
      {"a replaced rule places its replaced declaration through the shared tail", StyleDialect::Css,
       "a { color: red; margin: 0 }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // Old and new rule share the a in front and the tail from ' {' on, which moves 2 bytes
         // for the added .b. The declaration lies in that tail, so it is placed at byte 18 instead
         // of 16 and its own replacement is printed there.
         replace(t, ir, Kind::Rule, "a { color: red; margin: 0 }", "a.b { color: red; margin: 0 }");
         replace(t, ir, Kind::Declaration, "margin: 0 ", "margin: 1px ");
       },
       "a.b { color: red; margin: 1px }"},
      {"a replaced rule with an unchanged selector list places each selector", StyleDialect::Css,
       "a, b { color: red }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The texts agree up to the brace, and again from the space before color on. Both
         // selectors lie in the unchanged front and the declaration in the tail.
         replace(t, ir, Kind::Rule, "a, b { color: red }", "a, b {\n  color: red }");
       },
       // The list's selectors share its place: the first spans the prelude.
       "a, b {\n  color: red }", false},
      {"a deleted declaration prints as nothing", StyleDialect::Css, "a { color: red; margin: 0 }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // Only the declaration's own bytes go. The spaces on its two sides both stay, which makes
         // the double space after the brace.
         ASSERT_TRUE(t.delete_node(node_with_text(ir, Kind::Declaration, "color: red;")));
       },
       "a {  margin: 0 }"},
      {"a replaced value keeps the rest of the declaration", StyleDialect::Css, "a { color: red }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The value child is not edited itself but must be placed in the new text. The change
         // from red to blue lies inside ' red ', so the value's range takes it in and becomes '
         // blue '.
         replace(t, ir, Kind::Declaration, "color: red ", "color: blue ");
       },
       "a { color: blue }"},
      {"a flattened nested rule is found by its expanded selector", StyleDialect::Scss,
       "a { b { c: d } }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The nested rule is written b in the old text and a b in the new one, so its selector
         // has to be joined with its parent's before it can be found.
         replace(t, ir, Kind::Rule, "a { b { c: d } }", "a { } a b { c: d }");
       },
       "a { } a b { c: d }", false},
      {"a replaced rule finds a nested rule by its block", StyleDialect::Scss, "a { b { c: d } }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The nested selector lost its space, so 'b { c: d }' no longer occurs in the new text,
         // but the block '{ c: d }' does.
         replace(t, ir, Kind::Rule, "a { b { c: d } }", "a { b{ c: d } }");
       },
       "a { b{ c: d } }"},
      {"a flattened @nest rule is found by its expanded selector", StyleDialect::Css,
       "a { @nest .p & { c: d } }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The & stands for the parent selector, so '.p &' under a becomes '.p a', which is the
         // text to look for.
         replace(t, ir, Kind::Rule, "a { @nest .p & { c: d } }", "a { } .p a { c: d }");
       },
       "a { } .p a { c: d }", false},
      {"a child placed after a longer re-rendered sibling lands where it printed",
       StyleDialect::Css, "a { b: url(x) url(y) }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The value's replacement has url(y) at byte 14 of the sheet, but its sibling before it
         // prints 3 bytes longer as url(long), so url(y) has to land at 17.
         replace(t, ir, Kind::Value, " url(x) url(y) ", " url(x) url(y) z ");
         replace(t, ir, Kind::UrlValue, "url(x)", "url(long)");
       },
       "a { b: url(long) url(y) z }"},
      // White space a replacement puts at an end of an edited child's text
      // projects into the child's range or out of it: the replacement's own
      // white space must print all the same.
      {"a replaced declaration keeps the space it put before its replaced value", StyleDialect::Css,
       "a { color:red }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // Three nested nodes are replaced. The space after the colon comes from the declaration's
         // text and is not in the value's own replacement, so a value range that took it in would
         // print color:red.
         replace(t, ir, Kind::Rule, "a { color:red }", "a {\n  color: red\n}\n");
         replace(t, ir, Kind::Declaration, "color:red ", "color: red\n");
         replace(t, ir, Kind::Value, "red ", "red\n");
       },
       "a {\n  color: red\n}\n", false},
      {"a replaced value with white space after it is found in its declaration", StyleDialect::Css,
       "a{b: c\n}",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The line break and two spaces before the closing brace are in all three new texts; they
         // must print once, not once for each level.
         replace(t, ir, Kind::Rule, "a{b: c\n}", "a {\n  b: c\n  }");
         replace(t, ir, Kind::Declaration, "b: c\n", "b: c\n  ");
         replace(t, ir, Kind::Value, " c\n", " c\n  ");
       },
       "a {\n  b: c\n  }", false},
      {"a replaced at-rule keeps the line break and indent its rule put before it",
       StyleDialect::Scss, "d {@include m() }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The break and indent are inserted exactly at the edge between the brace and the
         // at-rule. The at-rule's own replacement does not have them, so counting them to its
         // range would lose them.
         replace(t, ir, Kind::Rule, "d {@include m() }", "d {\n    @include m()\n  }");
         replace(t, ir, Kind::AtRule, "@include m() ", "@include m()\n  ");
       },
       "d {\n    @include m()\n  }", false},
      {"a selector in a replaced rule's block is found by its text", StyleDialect::Less,
       ".a { b: c; &:extend(.d all); }",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // Only '.a {' in front and the closing brace behind agree, so the whole inside of the
         // block falls in the changed middle and no shifted offset leads to the selector.
         replace(t, ir, Kind::Rule, ".a { b: c; &:extend(.d all); }",
                 ".a {\n  b: c;\n  &:extend(.d all);\n}");
       },
       ".a {\n  b: c;\n  &:extend(.d all);\n}"},
      {"a spliced sheet prints before its anchor", StyleDialect::Css, "a{}",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The other sheet dies with this lambda, before the print, so the transaction cannot
         // merely refer to it. Its text is not in this IR's source either; it becomes part of the
         // source when the IR is rebased.
         const TransformIrV0 other =
             lower_transform_ir_from_source("b{c:d}", StyleDialect::Css, "other");
         ASSERT_TRUE(t.insert_ir_roots_before(node_with_text(ir, Kind::Rule, "a{}"), other));
       },
       "b{c:d}a{}"},
      {"deleted rules leave the white space between the kept ones, which holds no block",
       StyleDialect::Css, "a{}\n\tb{c:d}\r\n\fe{}\nf{g:h}",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // Three runs of white space meet where the two rules were. The rules on both sides must
         // still get their right blocks, f{g:h} at a new offset.
         ASSERT_TRUE(t.delete_node(node_with_text(ir, Kind::Rule, "b{c:d}")));
         ASSERT_TRUE(t.delete_node(node_with_text(ir, Kind::Rule, "e{}")));
       },
       "a{}\n\t\r\n\f\nf{g:h}"},
  };
  for (const EditCase& c : cases) check_edit(c);
}

// A value that is one url() lowers to two nodes of one span, the value and
// the url() value, siblings in their declaration: the second is placed in
// the text the first printed, whoever prints it.
TEST(IrRender, PlacesSiblingsThatShareASpan) {
  const EditCase cases[] = {
      {"in an untouched rule beside an edit", StyleDialect::Css, "a{b:url(x)}c{}",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The edit is in another rule, and still the shared span must print once: a second copy
         // would give a{b:url(x)url(x)}.
         replace(t, ir, Kind::Selector, "c", "d");
       },
       "a{b:url(x)}d{}"},
      {"in a replaced declaration", StyleDialect::Css, "a{b:url(x);c:d}",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The space is added right where both nodes start, at the edge where a range can be read
         // as with or without it.
         replace(t, ir, Kind::Declaration, "b:url(x);", "b: url(x);");
       },
       // Lowered again, the value takes the space before the url().
       "a{b: url(x);c:d}", false},
      {"in a replaced rule", StyleDialect::Css, "a{b:url(\"x\");c:url(y)}",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         replace(t, ir, Kind::Rule, "a{b:url(\"x\");c:url(y)}",
                 "a {\n  b:url(\"x\");\n  c:url(y)\n}");
       },
       // Lowered again, the last declaration takes the line break after it.
       "a {\n  b:url(\"x\");\n  c:url(y)\n}", false},
      {"in a replaced at-rule", StyleDialect::Css, "@media x{a{b:url(y)}}",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The pair sits below a rule and a declaration that are not edited themselves, so these
         // have to be placed in the new text first.
         replace(t, ir, Kind::AtRule, "@media x{a{b:url(y)}}", "@media x {\n  a{b:url(y)}\n}");
       },
       "@media x {\n  a{b:url(y)}\n}"},
      // A Less rule without a block, all selector: two roots of one text.
      {"at the top level, beside an edit", StyleDialect::Less, "b{}\n.@{t.F d{e:f}",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         replace(t, ir, Kind::Selector, "b", "c");
       },
       "c{}\n.@{t.F d{e:f}"},
      {"at the top level, one of them edited", StyleDialect::Less, "b{}\n.@{t.F d{e:f}",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // Only the selector is edited, so the rule of the same span must show the new text and
         // not print its old one beside it.
         replace(t, ir, Kind::Selector, ".@{t.F d{e:f}", ".@{t.G d{e:f}");
       },
       "b{}\n.@{t.G d{e:f}"},
  };
  for (const EditCase& c : cases) check_edit(c);
}

// Rule 2 and selector 3 cover the same bytes, and '.x{}' and '.y' cannot both stand there. The
// transaction accepts both edits; it is the print that refuses, rather than drop one of them
// silently.
TEST(IrRender, RefusesTwoEditsOfOneText) {
  TransformIrV0 ir =
      lower_transform_ir_from_source("b{}\n.@{t.F d{e:f}", StyleDialect::Less, "test");
  IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
  replace(transaction, ir, Kind::Rule, ".@{t.F d{e:f}", ".x{}");
  replace(transaction, ir, Kind::Selector, ".@{t.F d{e:f}", ".y");
  ASSERT_TRUE(std::move(transaction).commit());
  const TransformIrV0 committed = ir;
  EXPECT_EQ(materialize_transform_ir_printed_source(ir),
            tl::make_unexpected(render_error(RenderKind::UnplacedChild, {2, 3})));
  EXPECT_EQ(ir, committed);
}

TEST(IrRender, ADeletedSubtreeCollapsesWhereItPrinted) {
  TransformIrV0 ir = lower_transform_ir_from_source("a{b:c}\nd{}", StyleDialect::Css, "test");
  const IrNodeIdV0 rule = node_with_text(ir, Kind::Rule, "a{b:c}");
  IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
  ASSERT_TRUE(transaction.delete_node(rule));
  ASSERT_TRUE(std::move(transaction).commit());
  ASSERT_EQ(materialize_transform_ir_printed_source(ir), "\nd{}");
  // Walks the deleted rule's subtree breadth first over a list that grows while it is read. The
  // loop goes by index because insert may move the elements.
  std::vector<IrNodeIdV0> subtree = {rule};
  for (size_t at = 0; at < subtree.size(); ++at) {
    const IrNodeV0& node = ir.nodes[subtree[at]];
    SCOPED_TRACE(node.id);
    EXPECT_TRUE(node.deleted);
    // The rule printed as nothing at byte 0, so its nodes collapse to the empty span there and
    // have no block any more.
    EXPECT_EQ(std::pair(node.start, node.end), std::pair(uint64_t{0}, uint64_t{0}));
    EXPECT_FALSE(node.block_index);
    const std::span<const IrNodeIdV0> children = node_children(ir, node);
    subtree.insert(subtree.end(), children.begin(), children.end());
  }
  EXPECT_EQ(subtree.size(), 4u) << "rule, selector, declaration and value";
  // Deleted nodes keep their place in the list, which keeps the ids of the others valid, but they
  // no longer count as original.
  EXPECT_EQ(ir.original_node_count, ir.nodes.size() - subtree.size());
}

TEST(IrRender, RefusalsLeaveTheIrAsItWas) {
  struct Case {
    const char* name;
    std::function<void(TransformIrV0&)> edit;  // applied straight to the lowered IR
    IrRenderErrorV0 error;
  };
  // «a { color: red } b{}»: rule 0, selector 1, declaration 2, value 3, rule 4, selector 5.
  const Case cases[] = {
      {"a replaced declaration that drops its untouched value",
       [](TransformIrV0& ir) {
         // The two texts share neither front nor tail, so the whole declaration is the changed
         // middle. The value ' red ' lies inside it, and its text does not occur in 'background:
         // blue'.
         IrTransactionV0 t(ir, "pass", 0, WHOLE_SOURCE);
         replace(t, ir, Kind::Declaration, "color: red ", "background: blue");
         ASSERT_TRUE(std::move(t).commit());
       },
       render_error(RenderKind::UnplacedChild, {2, 3})},
      {"a dirty node without replacement text", [](TransformIrV0& ir) { ir.nodes[2].dirty = true; },
       render_error(RenderKind::MissingReplacementText, {2})},
      {"a visible node that no root leads to", [](TransformIrV0& ir) { ir.roots.pop_back(); },
       render_error(RenderKind::UnrenderedNode, {4})},
      {"an origin that is no index", [](TransformIrV0& ir) { ir.nodes[3].origin = 99; },
       render_error(RenderKind::MissingOrigin, {3})},
      {"an original span past the source",
       [](TransformIrV0& ir) { std::get<OriginalTextOriginV0>(ir.origins[5]).end = 40; },
       render_error(RenderKind::InvalidSourceSpan, {5, 17, 40, 20})},
      {"a node span past the source", [](TransformIrV0& ir) { ir.nodes[0].end = 30; },
       render_error(RenderKind::InvalidSourceSpan, {0, 15, 30, 20})},
      // The span is refused before the children the replacement drops are
      // looked for.
      {"a replaced node's span past the source",
       [](TransformIrV0& ir) {
         IrTransactionV0 t(ir, "pass", 0, WHOLE_SOURCE);
         replace(t, ir, Kind::Rule, "a { color: red }", "z");
         ASSERT_TRUE(std::move(t).commit());
         // The whole span of the replaced rule is reported, from 0. In the case before, the rule
         // is not replaced and the part reported starts at 15, where its declaration ends and the
         // copy of its remaining text begins.
         ir.nodes[0].end = 30;
       },
       render_error(RenderKind::InvalidSourceSpan, {0, 0, 30, 20})},
      {"a parse error count without spans", [](TransformIrV0& ir) { ir.parse_error_count = 2; },
       render_error(RenderKind::UnprojectedParseErrors, {2})},
      {"a parse error outside every node",
       [](TransformIrV0& ir) {
         // Byte 16 is the space between the two rules, which no node covers, so no node can carry
         // the error along. The count is set to match the spans, so that it is the place of the
         // error that is refused and not the count.
         ir.parse_error_spans = {{16, 17}};
         ir.parse_error_count = 1;
       },
       render_error(RenderKind::UnprojectedParseErrors, {1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransformIrV0 ir =
        lower_transform_ir_from_source("a { color: red } b{}", StyleDialect::Css, "test");
    c.edit(ir);
    // Copied after the case has changed the IR: a refusal must leave it exactly so, without half a
    // rebase.
    const TransformIrV0 before = ir;
    reset_transform_ir_metadata_telemetry();
    EXPECT_EQ(materialize_transform_ir_printed_source(ir), tl::make_unexpected(c.error));
    EXPECT_EQ(ir, before);
    EXPECT_EQ(transform_ir_metadata_telemetry_snapshot(), TransformIrMetadataTelemetryV0{});
  }
}

TEST(IrRender, RenderingANodeAloneShowsItsEdits) {
  TransformIrV0 ir =
      lower_transform_ir_from_source("a { color: red; top: 0 }", StyleDialect::Css, "test");
  IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
  replace(transaction, ir, Kind::Value, " red", " blue");
  replace(transaction, ir, Kind::Rule, "a { color: red; top: 0 }", "a { color: red; top: 1 }");
  ASSERT_TRUE(std::move(transaction).commit());
  // The declaration is not edited itself. It is found by its old text, since the source has not
  // changed, and it shows the edit of the value inside it.
  EXPECT_EQ(render_node_css(ir, node_with_text(ir, Kind::Declaration, "color: red;")),
            "color: blue;");
  // The rule's replacement still says color: red, so the edited value can be placed in it and blue
  // prints, while top: 1 comes from the rule's own text.
  EXPECT_EQ(render_node_css(ir, 0), "a { color: blue; top: 1 }");
  // Without the space after the colon, ' red' has no place in this text. Materialising refuses a
  // child it cannot place; rendering a node alone takes the replacement as it is.
  set_node_replacement_text(ir, 0, "a{color:red;top:1}");
  EXPECT_EQ(render_node_css(ir, 0), "a{color:red;top:1}")
      << "an edited child the replacement does not keep in place is left to it";
  EXPECT_EQ(ir.source, "a { color: red; top: 0 }") << "rendering never changes the IR";
}

TEST(IrRender, ProjectsInWholeCharacters) {
  struct Case {
    // A projection is three offsets from the node's start: the end of the common front, then the
    // start of the common tail in the old text and in the new one. For c becoming dd in a{b:c}
    // they are 4, 5 and 6.
    std::string_view source;
    std::string_view replacement;
    TextProjectionV0 projection;
  };
  // The characters é and è differ only in their second byte, so a comparison of bytes would stop
  // inside the character. The front steps back to where the character starts, in the last row from
  // 8 to 7. Equal texts leave an empty middle at the end, as in 20, 20, 20.
  const Case cases[] = {
      {"a{b:c}", "a{b:c}", {6, 6, 6}},
      {"a{b:c}", "a{b:dd}", {4, 5, 6}},
      {"a{b:c}", "x", {0, 6, 1}},
      {"aa", "aaa", {2, 2, 3}},             // the tail never overlaps the prefix
      {"\xC3\xA9", "\xC3\xA8", {0, 2, 2}},  // «é» and «è» share a lead byte, no character
      {"x\xC3\xA9", "y\xC3\xA9", {0, 1, 1}},
      // Longer texts are compared a word at a time: differences in the
      // first word, on the start of the second, and in a character that
      // straddles them.
      {"a { color: red; }", "a { color: blue; }", {11, 14, 15}},
      {"0123456789abcdefghij", "0123456789abcdefghij", {20, 20, 20}},
      {"01234567x9abcdefghij", "01234567y9abcdefghij", {8, 9, 9}},
      {"0123456\xC3\xA9" "abcdefgh", "0123456\xC3\xA8" "abcdefgh", {7, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replacement);
    const TransformIrV0 ir = make_fixture_ir(std::string(c.source), {{Kind::Rule, c.source}});
    EXPECT_EQ(dirty_node_text_projection(ir, 0, c.replacement), c.projection);
  }
  TransformIrV0 ir = make_fixture_ir("a{}", {{Kind::Rule, "a{}"}});
  // An empty node at the end of the source, 3 to 3: there is nothing to share, so the whole new
  // text is the middle.
  ir.nodes[0].start = 3;
  EXPECT_EQ(dirty_node_text_projection(ir, 0, "xy"), (TextProjectionV0{0, 0, 2}));
  // Now the span ends past the 3 bytes of the source, and the error names node 0, the span 3 to 9
  // and that length.
  ir.nodes[0].end = 9;
  EXPECT_EQ(dirty_node_text_projection(ir, 0, "xy"),
            tl::make_unexpected(render_error(RenderKind::InvalidSourceSpan, {0, 3, 9, 3})));
}

TEST(IrRender, CarriesParseErrorsWithTheTextTheyFlag) {
  // The error «!» sits in rule «b»; the edits come before it or inside it.
  struct Case {
    const char* name;
    std::function<void(IrTransactionV0&, const TransformIrV0&)> edit;
    std::string_view printed;
    std::vector<IrByteSpanV0> errors;
  };
  const Case cases[] = {
      {"an untouched rule moves with the text before it",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The selector grows by 2 bytes before the flagged rule, so the error moves from 10 to
         // 12.
         replace(t, ir, Kind::Selector, "a", "abc");
       },
       "abc{} b{c:d !}",
       {{12, 13}}},
      {"a rewrite that keeps the flagged word",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // The added 'e:f;' puts 4 bytes in front of the kept 'c:d !', so the error moves from 10
         // to 14, although the rule that holds it was replaced.
         replace(t, ir, Kind::Rule, "b{c:d !}", "b{e:f;c:d !}");
       },
       "a{} b{e:f;c:d !}",
       {{14, 15}}},
      {"a deleted rule drops it",
       [](IrTransactionV0& t, const TransformIrV0& ir) {
         // An error kept here would point past the 4 bytes that are printed.
         ASSERT_TRUE(t.delete_node(node_with_text(ir, Kind::Rule, "b{c:d !}")));
       },
       "a{} ",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransformIrV0 ir = lower_transform_ir_from_source("a{} b{c:d !}", StyleDialect::Css, "test");
    // Pins where the lowering puts the error, since the offsets expected after the edits are
    // counted from it.
    ASSERT_EQ(ir.parse_error_spans, (std::vector<IrByteSpanV0>{{10, 11}}));
    IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
    c.edit(transaction, ir);
    ASSERT_TRUE(std::move(transaction).commit());
    EXPECT_EQ(materialize_transform_ir_printed_source(ir), c.printed);
    EXPECT_EQ(ir.parse_error_spans, c.errors);
    EXPECT_EQ(ir.parse_error_count, c.errors.size());
  }
}

TEST(IrRender, KeepsTheBlocksOfAnUnknownLanguage) {
  TransformIrV0 ir = lower_transform_ir_from_source("a{}\nb{}", StyleDialect::Css, "test");
  // Changed after the lowering, so the IR has blocks although its language does not name a style
  // dialect.
  ir.language = "text";
  const TransformIrV0 lowered = ir;
  IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
  ASSERT_TRUE(transaction.delete_node(node_with_text(ir, Kind::Rule, "a{}")));
  ASSERT_TRUE(std::move(transaction).commit());
  ASSERT_EQ(materialize_transform_ir_printed_source_without_metadata_refresh(ir), "\nb{}");
  // The blocks stay at their old offsets, though b{} itself moves from byte 4 to 1: they are kept
  // as they were rather than dropped.
  EXPECT_EQ(ir.block_spans, lowered.block_spans);
  EXPECT_EQ(node_block(ir, ir.nodes[node_with_text(ir, Kind::Rule, "b{}")]),
            node_block(lowered, lowered.nodes[node_with_text(lowered, Kind::Rule, "b{}")]));
}

// Edits `ir` at random: most of its values at once, or a few nodes, roots
// mostly, each deleted, replaced by a piece of sheet text, balanced or not,
// or given the statements of such a piece before it. Edits the transaction
// refuses are left out.
void edit_at_random(IrTransactionV0& transaction, const TransformIrV0& ir, StyleDialect dialect,
                    std::mt19937& random) {
  static constexpr std::string_view PIECES[] = {"a{}",
                                                "b { c: d }",
                                                "@media x { e { f: g } }",
                                                "h{i:j} k{}",
                                                "@import 'l';",
                                                "/* m */",
                                                ";",
                                                "n",
                                                "{",
                                                "}",
                                                "o { p",
                                                "@supports (q: r) { s {} }",
                                                "--t: {u}",
                                                "v;w{}",
                                                "@if $x { y {} } @else { z {} }",
                                                "// a;\n",
                                                "/* b */ c{}",
                                                "@d: { e: f };",
                                                "g { h:(}",
                                                "i { j: [k }",
                                                "l{} /* m",
                                                "n { o: url(p }",
                                                "q { r: 's }"};
  // The count must not be 0, or the upper bound would wrap to the largest size. Draws from the
  // node and root lists are made only after a test that the list is not empty.
  const auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  // Values: plain words, which keep the blocks, and texts with a byte that
  // could pair with text around them, or give an empty or bogus value.
  static constexpr std::string_view VALUES[] = {"1px",    "#abc",       "var(--a, red)",
                                                "a b",    "-.5em",      "50%",
                                                "x;y",    "{",          "}",
                                                "'q",     "\"",         "/*",
                                                "//",     "\\",         "url(x",
                                                "(",      ")",          "",
                                                " ",      "-",          "#",
                                                "a,b",    "#{x}",       "@x",
                                                "$y",     "!important", "u\\rl(",
                                                ".",      "a  b",       "1.",
                                                "%",      "e(%)",       "--",
                                                "a\nb",   "a/b",        "a)",
                                                "é",      "1e3",        "u\\",
                                                "a/**/b", "'a;b'",      "a }",
                                                "\\;",    "#a#",        "0.5",
                                                "a, b"};
  // Whole declarations, with the same name or another, a value of words,
  // a `;` gained or lost, or a byte that could change the blocks.
  static constexpr std::string_view DECLARATIONS[] = {
      "b: 1px", "b: #abc;", "b: a b ", "d: e",      "b:(",        "b: {",   "b: x;y",
      "b: 'q",  "b: /*",    "b: 1;;",  "b: 1;",     "b",          "b:",     "--b: 2",
      "b: é;",  "b: a}",    "b: \\;",  "b: 'a;b';", "b: a/**/b;", "b : c;", "B: c;"};
  std::vector<IrNodeIdV0> values;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind == IrNodeKindV0::Value || node.kind == IrNodeKindV0::Declaration) {
      values.push_back(node.id);
    }
  }
  // Half of the time, if there are values, this makes many small edits in one commit and leaves
  // out about a third of the nodes. Otherwise a few edits with whole pieces follow below.
  if (!values.empty() && pick(2) == 0) {
    for (const IrNodeIdV0 id : values) {
      if (pick(3) == 0) continue;
      // Mostly words, now and then a text that could change the blocks.
      const bool words = pick(4) != 0;
      // The order of the tables matters: the first 7 values and the first 4 declarations are drawn
      // on their own three times in four, so an entry put at the front changes the mix. A
      // declaration and the value inside it may both be replaced in one commit.
      const std::string_view text =
          ir.nodes[id].kind == IrNodeKindV0::Value
              ? (words ? VALUES[pick(7)] : VALUES[pick(std::size(VALUES))])
              : (words ? DECLARATIONS[pick(4)] : DECLARATIONS[pick(std::size(DECLARATIONS))]);
      (void)transaction.mark_node_synthesized(id, std::string(text), false);
    }
    return;
  }
  const int edits = std::uniform_int_distribution(1, 4)(random);
  for (int k = 0; k < edits && !ir.nodes.empty(); ++k) {
    // Splices are made only before roots, so it is remembered how the node was drawn. Ids are
    // indices, so a number below the node count is an id; that draw may also hit a root or a
    // deleted node.
    const bool at_root = !ir.roots.empty() && pick(4) != 0;
    const IrNodeIdV0 id = at_root ? ir.roots[pick(ir.roots.size())] : pick(ir.nodes.size());
    // Asks the working copy, because ir need not show what earlier turns of this loop have done to
    // the node.
    if (transaction.working().nodes[id].deleted || transaction.working().nodes[id].dirty) continue;
    // A drawn root is deleted one time in four, gets a splice one time in four and is otherwise
    // replaced. A node drawn from the whole list gets no splice, so it is replaced three times in
    // four.
    const std::size_t choice = pick(4);
    if (choice == 0) {
      (void)transaction.delete_node(id);
    } else if (choice == 1 && at_root) {
      (void)transaction.insert_ir_roots_before(
          id, lower_transform_ir_from_source(PIECES[pick(std::size(PIECES))], dialect, "copy"));
    } else {
      (void)transaction.mark_node_synthesized(id, std::string(PIECES[pick(std::size(PIECES))]),
                                              false);
    }
  }
}

// Materialising finds the blocks of what stayed without parsing it again:
// whatever it keeps, the blocks must be those a whole parse of the printed
// text gives, edit after edit.
void expect_blocks_of_a_whole_parse_after_edits(std::string_view source, StyleDialect dialect,
                                                std::mt19937& random) {
  TransformIrV0 ir = lower_transform_ir_from_source(source, dialect, "test");
  for (int round = 0; round < 3; ++round) {
    // The edits go into a copy. A round that is refused is dropped whole, and the next one starts
    // from the last IR that printed.
    TransformIrV0 edited = ir;
    IrTransactionV0 transaction(edited, "pass", 0, WHOLE_SOURCE);
    edit_at_random(transaction, ir, dialect, random);
    if (!std::move(transaction).commit()) continue;
    const IrRenderResultV0<std::string> printed = materialize_transform_ir_printed_source(edited);
    // A random replacement may well lose a child that the print has to place, so a refusal skips
    // the round and is not a failure.
    if (!printed) continue;
    // Given no earlier blocks and an empty earlier text, the call has nothing to carry over, so it
    // reads the whole printed text and serves as the measure.
    const lowering::IrTextBlocksV0 whole =
        lowering::blocks_of_edited_ir_text(edited.language, {}, "", *printed, {});
    ASSERT_EQ(edited.block_spans, whole.block_spans) << "round " << round << " printed:\n"
                                                     << *printed;
    ASSERT_EQ(edited.source_parses_cleanly, whole.parses_cleanly)
        << "round " << round << " printed:\n"
        << *printed;
    // And every visible node has the blocks a search of them gives.
    std::vector<IrByteSpanV0> spans;
    // Runs in parallel with spans. Deleted nodes are left out of both, so a place in spans is not
    // a node id and has to go through this list.
    std::vector<IrNodeIdV0> ids;
    for (const IrNodeV0& node : edited.nodes) {
      if (node.deleted) continue;
      spans.emplace_back(node.start, node.end);
      ids.push_back(node.id);
    }
    // Equal block lists do not show that a node points at the right entry, so the indices are
    // searched again from the spans and compared node by node.
    const std::vector<lowering::IrBlockIndicesV0> blocks =
        lowering::block_indices_for_spans(spans, edited.block_spans);
    for (std::size_t at = 0; at < ids.size(); ++at) {
      const IrNodeV0& node = edited.nodes[ids[at]];
      ASSERT_EQ(node.block_index, blocks[at].block) << "node " << node.id << " printed:\n"
                                                    << *printed;
      ASSERT_EQ(node.enclosing_block_index, blocks[at].enclosing_block)
          << "node " << node.id << " printed:\n"
          << *printed;
    }
    // The next round edits this printed IR, so it also tests blocks that were themselves carried
    // over.
    ir = std::move(edited);
  }
}

TEST(IrMaterialize, BlocksAfterRandomEditsAreThoseOfAWholeParse) {
  // The seed fixes the numbers of the engine, so a build repeats the same edits on every run; the
  // distributions are left to the standard library, and another one may draw differently. One
  // engine serves all sheets, so a sheet added in the middle changes the edits of those after it.
  std::mt19937 random(11);
  const std::string_view sheets[] = {
      "a{b:c}\nd{}\n@media x { e { f: g } }\n\nh { i: j; k { l: m } }",
      "@charset 'x';\n@import 'y';\n.a{}.b{}/* c */.d{e:f}",
      "a { b: c }\n@media x {\n  @media y { d {} }\n}\ne{}",
      "  a{}  ",
      "a{} } b{}",
      "$v: 1;\n.a { b: $v; &:hover { c: d } }\n@mixin m { e: f }\n.g { @include m; }",
      "@v: 1;\n.m(@a) { b: @a }\n.n { .m(1); }\n@d: { e: f };\n.o { @d(); }",
      "@if $a { b {} } @else if $c { d {} } @else { e {} }\nf {}\n// g;\nh {}",
      "/* a; */ b{} /* c } */ d{}\n@e f;\ng{}",
      // Read cleanly, though the last block holds the rest of the sheet.
      "a{}\n@media x { b {}\nc{}",
      "a { color: var(--x); b: url(y) 1px, 'z' }\n@media (w: 1px) { c { d: e !important; f: g } "
      "}\n.h { i: j k; --l: {m} }\n.n { o: p }",
  };
  for (const std::string_view sheet : sheets) {
    SCOPED_TRACE(sheet);
    // Each sheet is read in all three dialects, whichever it was written for, so foreign syntax is
    // part of the test. With 11 sheets and 100 trials a dialect that makes 3300 calls of up to 3
    // rounds.
    for (const StyleDialect dialect : {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Less}) {
      for (int trial = 0; trial < 100; ++trial) {
        expect_blocks_of_a_whole_parse_after_edits(sheet, dialect, random);
        // An ASSERT in the helper ends only the helper; without this check the loops would run on
        // after a failure.
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

TEST(IrMaterialize, BlocksAfterRandomEditsOfTheRealWorldCorpusAreThoseOfAWholeParse) {
  std::mt19937 random(13);
  std::size_t checked = 0;
  for (const zavel_parser::testing::CorpusFile& file :
       zavel_parser::testing::real_world_corpus_files()) {
    const std::string source = zavel_parser::testing::read_corpus_source(file);
    SCOPED_TRACE(file.path);
    // One call a file, in the file's own dialect, so a file gets at most 3 rounds of edits.
    expect_blocks_of_a_whole_parse_after_edits(source, file.dialect, random);
    if (::testing::Test::HasFatalFailure()) return;
    ++checked;
  }
  // Without any file the loop would pass having checked nothing, so the test reports itself as
  // skipped instead.
  if (checked == 0) GTEST_SKIP() << "real-world corpus not installed (run scripts/setup)";
}

}  // namespace
}  // namespace render_test
}  // namespace zavel_transform_cst::transform_ir::testing
