/*
 * Tests the lowering of a style sheet into the transform IR: nodes in document order, their
 * parents, the blocks they own or lie in, and the diagnostics. Small sheets are compared as
 * printed outlines; the differential tests compare lowering with slow definitions written here,
 * over a corpus, chosen sheets and random ones. The check of a node's blocks takes the IR's block
 * list as given, and another test compares that list with a walk of the syntax tree, so the two
 * belong together. Offsets count bytes and spans are half open.
 */
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-transform-cst/src/transform_ir/span_search.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

namespace zavel_transform_cst::transform_ir::lowering {
namespace {

using zavel_syntax::StyleDialect;

// The switch has no default, which lets a compiler that warns about unhandled enumerators point
// out a new kind; until it is named here, it prints as `?`.
std::string kind_name(IrNodeKindV0 kind) {
  switch (kind) {
  case IrNodeKindV0::Rule:
    return "Rule";
  case IrNodeKindV0::AtRule:
    return "AtRule";
  case IrNodeKindV0::Declaration:
    return "Declaration";
  case IrNodeKindV0::Selector:
    return "Selector";
  case IrNodeKindV0::Value:
    return "Value";
  case IrNodeKindV0::UrlValue:
    return "UrlValue";
  }
  return "?";
}

// Prints the five offsets in field order. In `a { color: red }` the rule's block is
// `{0,2,3,15,16}`: the owner starts at 0, the opening brace is [2,3) and the closing one [15,16).
std::string block_text(const std::optional<IrBlockSpanV0>& block) {
  if (!block) return "-";
  return "{" + std::to_string(block->start) + "," + std::to_string(block->open_start) + "," +
         std::to_string(block->open_end) + "," + std::to_string(block->close_start) + "," +
         std::to_string(block->close_end) + "}";
}

// The nodes of an IR, one a line: "id Kind [start,end) ^parent block in
// enclosing-block", "-" standing for what is absent.
std::string outline(const TransformIrV0& ir) {
  std::string text;
  for (const IrNodeV0& node : ir.nodes) {
    // The blocks are looked up through the IR from the node's stored indices, so an index that
    // points at the wrong entry shows up as wrong offsets in the text.
    text += std::to_string(node.id) + " " + kind_name(node.kind) + " [" +
            std::to_string(node.start) + "," + std::to_string(node.end) + ") ^" +
            (node.parent ? std::to_string(*node.parent) : "-") + " " +
            block_text(node_block(ir, node)) + " in " + block_text(node_enclosing_block(ir, node)) +
            "\n";
  }
  return text;
}

// What every freshly lowered IR keeps, whatever its source.
void expect_lowered_invariants(const TransformIrV0& ir, std::string_view source,
                               std::string_view label) {
  EXPECT_EQ(ir.source, source);
  EXPECT_EQ(ir.source_len, source.size());
  EXPECT_EQ(ir.source_label, label);
  EXPECT_EQ(ir.origins.size(), ir.nodes.size());
  EXPECT_EQ(ir.original_node_count, ir.nodes.size());
  EXPECT_EQ(ir.synthesized_node_count, 0u);
  EXPECT_EQ(ir.revision, 0u);
  EXPECT_EQ(ir.parse_error_count, ir.parse_error_spans.size());
  // Sorted and without equal neighbours means strictly increasing, so a block occurs once and a
  // binary search for it has one answer.
  EXPECT_TRUE(std::ranges::is_sorted(ir.block_spans));
  EXPECT_EQ(std::ranges::adjacent_find(ir.block_spans), ir.block_spans.end());
  // Readers find the nodes of a range by a search over the ids.
  EXPECT_TRUE(std::ranges::is_sorted(ir.nodes, {}, &IrNodeV0::start));
  std::vector<IrNodeIdV0> roots;
  for (const IrNodeV0& node : ir.nodes) {
    SCOPED_TRACE(node.id);
    EXPECT_EQ(node.order_key, node.id);
    EXPECT_EQ(node.origin, node.id);
    EXPECT_FALSE(node.dirty || node.deleted || node.replacement_index);
    // A fresh node's origin is the original text at the node's own span. The label is then read
    // through the IR, which is why changing the IR's label is enough to relabel its nodes.
    EXPECT_EQ(ir.origins[node.id], NodeTextOriginV0(OriginalTextOriginV0{node.start, node.end}));
    EXPECT_EQ(origin_label(ir, ir.origins[node.id]), label);
    if (!node.parent) roots.push_back(node.id);
    std::vector<IrNodeIdV0> children;
    for (const IrNodeV0& other : ir.nodes) {
      // An absent parent compares unequal to any id, so roots are not taken for children of node
      // 0. Children are gathered in node order, and the stored list has to be in that order too.
      // The loop is quadratic, which suits the short sources that reach it.
      if (other.parent == node.id) children.push_back(other.id);
    }
    const std::span<const IrNodeIdV0> listed = node_children(ir, node);
    EXPECT_EQ(std::vector<IrNodeIdV0>(listed.begin(), listed.end()), children);
  }
  EXPECT_EQ(ir.roots, roots);
}

struct Case {
  std::string_view source;
  StyleDialect dialect;
  std::string_view nodes;  // the outline
};

// Checks the general rules before the outline, so a failure tells a broken invariant from a
// changed tree.
void check(const Case& c) {
  const TransformIrV0 ir = lower_transform_ir_from_source(c.source, c.dialect, "test");
  expect_lowered_invariants(ir, c.source, "test");
  EXPECT_EQ(ir.language, zavel_syntax::dialect_name(c.dialect));
  EXPECT_EQ(outline(ir), c.nodes);
}

TEST(Lowering, LowersNodesInDocumentOrderWithBlocksAndParents) {
  // The expected offsets are counted by hand. In the second sheet, `a{b:url(x)}`, the declaration
  // is [2,10) and its value [4,10); the `url()` value has that same span, and since a parent must
  // be strictly longer, both hang from node 2. Changing a source means recounting the offsets
  // after the change.
  const Case cases[] = {
      // The rule owns its block; the declaration lies in the rule's block,
      // not in the later-sorting span of the block node that starts at `{`.
      {"a { color: red }", StyleDialect::Css,
       "0 Rule [0,16) ^- {0,2,3,15,16} in -\n"
       "1 Selector [0,2) ^0 - in -\n"
       "2 Declaration [4,15) ^0 - in {0,2,3,15,16}\n"
       "3 Value [10,15) ^2 - in {0,2,3,15,16}\n"},
      // A value and a url() value of one span are siblings, the value first.
      {"a{b:url(x)}", StyleDialect::Css,
       "0 Rule [0,11) ^- {0,1,2,10,11} in -\n"
       "1 Selector [0,1) ^0 - in -\n"
       "2 Declaration [2,10) ^0 - in {0,1,2,10,11}\n"
       "3 Value [4,10) ^2 - in {0,1,2,10,11}\n"
       "4 UrlValue [4,10) ^2 - in {0,1,2,10,11}\n"},
      // Between two braced rules, a selector lies in the body of the sheet's
      // own block, from the first `{` to the last `}`.
      {"a{} b{} ", StyleDialect::Css,
       "0 Rule [0,3) ^- {0,1,2,2,3} in -\n"
       "1 Selector [0,1) ^0 - in -\n"
       "2 Rule [4,7) ^- {4,5,6,6,7} in -\n"
       "3 Selector [4,5) ^2 - in {0,1,2,6,7}\n"},
      // Nested rules are children of the rule around them. The outer body
      // node, starting at 3, has the inner rule's braces as its first and
      // last, so its block has the same body and wins by sorting first.
      {"a { b { c: d } }", StyleDialect::Scss,
       "0 Rule [0,16) ^- {0,2,3,15,16} in -\n"
       "1 Selector [0,2) ^0 - in -\n"
       "2 Rule [4,14) ^0 {4,6,7,13,14} in {0,2,3,15,16}\n"
       "3 Selector [4,6) ^2 - in {0,2,3,15,16}\n"
       "4 Declaration [8,13) ^2 - in {3,6,7,13,14}\n"
       "5 Value [10,13) ^4 - in {3,6,7,13,14}\n"},
      // Without braces there are no blocks.
      {"a\n  color: red\n", StyleDialect::Sass,
       "0 Rule [0,15) ^- - in -\n"
       "1 Selector [0,4) ^0 - in -\n"
       "2 Declaration [4,14) ^0 - in -\n"
       "3 Value [10,14) ^2 - in -\n"},
      // Two names of one `@value` statement give one node.
      {"@value a, b from './x.css';", StyleDialect::Css, "0 AtRule [0,27) ^- - in -\n"},
      // A CSS Modules sheet: a `@value` statement, a `composes` declaration
      // and an ICSS import block.
      {"@value x: 1px;\n"
       ".a { composes: b from './c.css'; color: x }\n"
       ":import('./d.css') { e: f }",
       StyleDialect::Css,
       "0 AtRule [0,14) ^- - in -\n"
       "1 Value [9,13) ^0 - in -\n"
       "2 Rule [15,58) ^- {15,18,19,57,58} in -\n"
       "3 Selector [15,18) ^2 - in -\n"
       "4 Declaration [20,47) ^2 - in {15,18,19,57,58}\n"
       "5 Value [29,46) ^4 - in {15,18,19,57,58}\n"
       "6 Declaration [48,57) ^2 - in {15,18,19,57,58}\n"
       "7 Value [54,57) ^6 - in {15,18,19,57,58}\n"
       "8 Rule [59,86) ^- {59,78,79,85,86} in -\n"
       "9 Selector [59,78) ^8 - in {0,18,19,85,86}\n"
       "10 Declaration [80,85) ^8 - in {59,78,79,85,86}\n"
       "11 Value [82,85) ^10 - in {59,78,79,85,86}\n"},
      {":export { a: b }", StyleDialect::Less,
       "0 Rule [0,16) ^- {0,8,9,15,16} in -\n"
       "1 Selector [0,8) ^0 - in -\n"
       "2 Declaration [10,15) ^0 - in {0,8,9,15,16}\n"
       "3 Value [12,15) ^2 - in {0,8,9,15,16}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    check(c);
  }
}

TEST(Lowering, ADeletedNodeHidesItsSubtreeOnly) {
  TransformIrV0 ir = lower_transform_ir_from_source(".a{b:c}.d{e:f}", StyleDialect::Css, "test");
  // Reads the IR by reference, so a later call sees the flags set in between. The result has one
  // digit per node in id order.
  const auto hidden = [&] {
    std::string text;
    for (const IrNodeV0& node : ir.nodes) text += node_is_hidden(ir, node) ? '1' : '0';
    return text;
  };
  // Rule, selector, declaration, value; twice.
  EXPECT_EQ(hidden(), "00000000");
  ir.nodes[0].deleted = true;
  EXPECT_EQ(hidden(), "11110000");
  ir.nodes[0].deleted = false;
  // Node 6 is the second rule's declaration. Its value, node 7, is hidden with it, while the rule
  // 4 and the selector 5 stay visible: hiding goes down the parent links, not up or sideways.
  ir.nodes[6].deleted = true;
  EXPECT_EQ(hidden(), "00000011");
}

TEST(Lowering, EmptySourceGivesAnEmptyIrInItsLanguage) {
  // With no nodes to tell the language, it still comes from the dialect passed in.
  const TransformIrV0 ir = lower_transform_ir_from_source("", StyleDialect::Scss, "empty");
  expect_lowered_invariants(ir, "", "empty");
  EXPECT_TRUE(ir.nodes.empty());
  EXPECT_TRUE(ir.roots.empty());
  EXPECT_TRUE(ir.block_spans.empty());
  EXPECT_EQ(ir.language, "scss");
}

TEST(Lowering, UnbalancedBracesLowerWithTheDiagnosticsInParserOrder) {
  // A declaration without a property, a stray `}`, and a block left open.
  const std::string_view source = "a { : x; }\n} b { c: d";
  const TransformIrV0 ir = lower_transform_ir_from_source(source, StyleDialect::Css, "test");
  expect_lowered_invariants(ir, source, "test");
  // The first span is the colon at 4 that no property precedes; the second is empty and lies at
  // 21, the end of the source, where the open block would have closed. The stray `}` at 11 adds no
  // diagnostic.
  const std::vector<IrByteSpanV0> expected = {{4, 5}, {21, 21}};
  EXPECT_EQ(ir.parse_error_spans, expected);
  // The second rule has no block, as no `}` follows its `{`. Its contents lie in none either: the
  // sheet's own block runs from the brace at 2 to the stray one at 11, and they start at 13.
  EXPECT_EQ(outline(ir), "0 Rule [0,10) ^- {0,2,3,9,10} in -\n"
                         "1 Selector [0,2) ^0 - in -\n"
                         "2 Declaration [4,8) ^0 - in {0,2,3,9,10}\n"
                         "3 Value [5,7) ^2 - in {0,2,3,9,10}\n"
                         "4 Rule [13,21) ^- - in -\n"
                         "5 Selector [13,15) ^4 - in -\n"
                         "6 Declaration [17,21) ^4 - in -\n"
                         "7 Value [19,21) ^6 - in -\n");
}

TEST(Lowering, LabelsChangeOnlyTheLabelFields) {
  const std::string_view source = "a { b: url(c) } @media x { d { e: f } }";
  const TransformIrV0 first = lower_transform_ir_from_source(source, StyleDialect::Css, "one");
  TransformIrV0 second = lower_transform_ir_from_source(source, StyleDialect::Css, "two");
  // Shows first that comparing IRs takes the label into account; otherwise the equality below
  // would prove nothing. That equality then shows that the label is kept in one field and that
  // lowering the same text twice gives the same result.
  EXPECT_NE(first, second);
  second.source_label = "one";
  EXPECT_EQ(first, second);
}

TEST(Lowering, OrdersCandidatesContainersFirstThenByRank) {
  using Kind = IrNodeKindV0;
  const auto at = [](uint64_t start, uint64_t end, Kind kind) {
    return IrLoweringCandidateV0{.start = start, .end = end, .kind = kind};
  };
  const IrBlockSpanV0 block{0, 1, 2, 3, 4};
  IrLoweringCandidateV0 owner = at(0, 4, Kind::Rule);
  // Gives the candidate a block that an otherwise equal one lacks, to test that comparison covers
  // more than span and kind.
  owner.block = block;
  // Given out of order on purpose. The order is by start, then longer spans first, then kind. The
  // two selectors become neighbours and merge, so eight candidates give seven.
  const std::vector<IrLoweringCandidateV0> given = {
      at(2, 3, Kind::UrlValue),    at(2, 3, Kind::Value),
      at(0, 2, Kind::Declaration), at(0, 2, Kind::Selector),
      at(0, 2, Kind::Selector),    owner,
      at(0, 4, Kind::Rule),        owner,
  };
  // Just neighbours are merged: `owner` stays twice because the candidate without a block sorts
  // level with it and keeps its place between the two. Candidates that sort level hold the order
  // in which they were given.
  const std::vector<IrLoweringCandidateV0> expected = {
      owner,
      at(0, 4, Kind::Rule),  // differs in its block, so it stays
      owner,
      at(0, 2, Kind::Selector),
      at(0, 2, Kind::Declaration),
      at(2, 3, Kind::Value),
      at(2, 3, Kind::UrlValue),
  };
  EXPECT_EQ(ordered_distinct_candidates(given), expected);
}

TEST(StructuralBlockSpans, CountFromTheStartOfTheSourceAfterAByteOrderMark) {
  // Two literals, because a hex escape takes as many hex digits as follow it and `a` is one:
  // written together, the last byte would read as `\xBFa`.
  const std::string source = "\xEF\xBB\xBF"
                             "a{}";
  // The mark takes bytes 0 to 2, so `a` is at 3 and the braces are at 4 and 5. There is no second
  // block starting at 0, so the mark doesn't count as part of a node that owns braces.
  const std::vector<IrBlockSpanV0> expected = {{3, 4, 5, 5, 6}};
  EXPECT_EQ(structural_block_spans_for_source(source, StyleDialect::Css), expected);
  const zavel_parser::parse::ParseResult parse =
      zavel_parser::parse::parse_only(source, StyleDialect::Css);
  EXPECT_EQ(collect_structural_block_spans(parse.syntax()->root()), expected);
}

TEST(StructuralBlockSpans, ReadTheDialectFromItsExactName) {
  const std::vector<IrBlockSpanV0> braces = {{0, 1, 2, 2, 3}};
  struct LanguageCase {
    std::string_view language;
    std::vector<IrBlockSpanV0> spans;
  };
  // The name is matched with its case, and an unknown or empty one gives no blocks instead of
  // falling back to CSS. Braces in `sass` text still count.
  const LanguageCase cases[] = {
      {"css", braces}, {"scss", braces}, {"less", braces}, {"sass", braces},
      {"CSS", {}},     {"", {}},         {"stylus", {}},
  };
  for (const LanguageCase& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(block_spans_for_ir_text(c.language, "a{}"), c.spans);
  }
}

// The definitions that lowering's sweeps must agree with, each query
// scanning the whole list.

void reference_assign_blocks(IrLoweringCandidateV0& candidate,
                             std::span<const IrBlockSpanV0> spans) {
  candidate.block.reset();
  candidate.enclosing_block.reset();
  // An empty candidate gets neither block, even when it lies inside a body.
  if (candidate.start == candidate.end) return;
  for (const IrBlockSpanV0& span : spans) {
    // An exact match wins over shorter blocks inside the candidate. Of blocks with the same start
    // and end, the first in the list is taken.
    if (span.start == candidate.start && span.close_end == candidate.end) {
      candidate.block = span;
      break;
    }
  }
  const auto length = [](const IrBlockSpanV0& b) { return b.close_end - b.start; };
  // Runs over nothing once an exact match is found. Otherwise the shortest block inside the
  // candidate is taken, the first one on a tie: for candidate [0,8) and the blocks `{0,1,2,2,3}`,
  // `{0,1,2,6,7}` and `{4,5,6,6,7}`, the lengths are 3, 7 and 3, so the first is chosen.
  for (const IrBlockSpanV0& span : candidate.block ? std::span<const IrBlockSpanV0>() : spans) {
    if (span.start < candidate.start || span.close_end > candidate.end) continue;
    if (!candidate.block || length(span) < length(*candidate.block)) candidate.block = span;
  }
  // Here the body between the braces counts, not the whole block, so a rule never lies in its own
  // block. With the block `{0,1,2,6,7}` the body is [2,6): a selector [4,5) lies in it, but its
  // rule [4,7) reaches past 6 and doesn't. The smallest body wins, and on a tie the first in the
  // list.
  for (const IrBlockSpanV0& span : spans) {
    if (span.open_end > candidate.start || candidate.end > span.close_start) continue;
    const auto body = [](const IrBlockSpanV0& b) { return b.close_start - b.open_end; };
    if (!candidate.enclosing_block || body(span) < body(*candidate.enclosing_block)) {
      candidate.enclosing_block = span;
    }
  }
}

// A node's parent is the shortest strictly longer node that contains it. Nodes of one span are
// therefore never each other's parents, and following parents can't loop. An empty node may have
// as its parent one that ends where it lies.
std::vector<std::optional<IrNodeIdV0>> reference_parents(const std::vector<IrNodeV0>& nodes) {
  std::vector<std::optional<IrNodeIdV0>> parents(nodes.size());
  for (std::size_t p = 0; p < nodes.size(); ++p) {
    const uint64_t length = nodes[p].end - nodes[p].start;
    for (std::size_t q = 0; q < nodes.size(); ++q) {
      const uint64_t q_length = nodes[q].end - nodes[q].start;
      if (q == p || nodes[q].start > nodes[p].start || nodes[p].end > nodes[q].end ||
          q_length <= length) {
        continue;
      }
      // The strict comparison keeps the first in the list among containers of one length, so the
      // result depends on the order of `nodes`.
      if (!parents[p] || q_length < nodes[*parents[p]].end - nodes[*parents[p]].start) {
        parents[p] = q;
      }
    }
  }
  return parents;
}

// Checks the IR's blocks and parents against the definitions.
void expect_blocks_and_parents_as_defined(const TransformIrV0& ir) {
  // Only span and kind go into the new candidates, so the definitions start without the answers
  // that lowering stored.
  std::vector<IrNodeV0> relinked = ir.nodes;
  for (IrNodeV0& node : relinked) {
    IrLoweringCandidateV0 candidate{.start = node.start, .end = node.end, .kind = node.kind};
    // Uses the IR's own block list: this checks how blocks are assigned to nodes, not whether the
    // list is complete.
    reference_assign_blocks(candidate, ir.block_spans);
    EXPECT_EQ(node_block(ir, node), candidate.block) << node.id;
    EXPECT_EQ(node_enclosing_block(ir, node), candidate.enclosing_block) << node.id;
  }
  const std::vector<std::optional<IrNodeIdV0>> parents = reference_parents(ir.nodes);
  for (const IrNodeV0& node : ir.nodes) EXPECT_EQ(node.parent, parents[node.id]) << node.id;
}

TEST(LoweringDifferential, AgreesWithTheDefinitionsOnTheRealWorldCorpus) {
  // The definitions are quadratic: files up to this size keep the test short.
  constexpr std::size_t MAX_BYTES = 24 * 1024;
  std::size_t checked = 0;
  for (const zavel_parser::testing::CorpusFile& file :
       zavel_parser::testing::real_world_corpus_files()) {
    const std::string source = zavel_parser::testing::read_corpus_source(file);
    if (source.size() > MAX_BYTES) continue;
    SCOPED_TRACE(file.path);
    const TransformIrV0 ir = lower_transform_ir_from_source(source, file.dialect, "corpus");
    expect_blocks_and_parents_as_defined(ir);
    EXPECT_TRUE(std::ranges::is_sorted(ir.nodes, {}, &IrNodeV0::start));
    // Stops at the first file that fails, which keeps one fault from printing the same mismatch
    // for the rest of the corpus.
    if (::testing::Test::HasFailure()) return;
    ++checked;
  }
  // Reports a skip when no file was compared, so that a missing corpus doesn't look like a pass.
  if (checked == 0) GTEST_SKIP() << "real-world corpus not installed (run scripts/setup)";
}

using NodeKey = std::tuple<uint64_t, uint64_t, IrNodeKindV0>;

template <class TypedNode>
void insert_keys(std::set<NodeKey>& keys, const std::vector<TypedNode>& nodes, IrNodeKindV0 kind) {
  for (const TypedNode& node : nodes) {
    // Keys are span and kind, so nodes that share all three values collapse into one. The
    // comparison is thus of which nodes exist, not of how many times.
    keys.emplace(node.syntax().text_range().start, node.syntax().text_range().end, kind);
  }
}

// The one walk of lowering must find exactly the nodes of the parser's six
// typed views; CSS Modules candidates may add more.
void expect_nodes_of_the_typed_views(const std::string& source, StyleDialect dialect) {
  const zavel_parser::cst::ParsedCst cst = zavel_parser::parse::parse_only(source, dialect).cst();
  std::set<NodeKey> from_views;
  insert_keys(from_views, cst.rules(), IrNodeKindV0::Rule);
  insert_keys(from_views, cst.at_rules(), IrNodeKindV0::AtRule);
  insert_keys(from_views, cst.declarations(), IrNodeKindV0::Declaration);
  insert_keys(from_views, cst.selectors(), IrNodeKindV0::Selector);
  insert_keys(from_views, cst.values(), IrNodeKindV0::Value);
  insert_keys(from_views, cst.url_values(), IrNodeKindV0::UrlValue);
  std::set<NodeKey> lowered;
  for (const IrNodeV0& node : lower_transform_ir_from_source(source, dialect, "c").nodes) {
    lowered.emplace(node.start, node.end, node.kind);
  }
  const zavel_parser::facts::ParsedStyleFacts facts =
      zavel_parser::parse::collect_style_facts(source, dialect);
  // Without CSS Modules facts the two sets must be equal, which catches both missed and invented
  // nodes. With them, lowering may add nodes, so just the missed ones are caught. `includes` needs
  // both ranges sorted alike, as sets with one comparator are.
  if (facts.css_module_values.empty() && facts.css_module_composes.empty() && facts.icss.empty()) {
    EXPECT_EQ(lowered, from_views);
  } else {
    EXPECT_TRUE(std::ranges::includes(lowered, from_views));
  }
}

// No size limit here: sets are built and compared, without the quadratic definitions of the test
// above.
TEST(LoweringDifferential, NodesAreThoseOfTheTypedViewsOnTheRealWorldCorpus) {
  std::size_t checked = 0;
  for (const zavel_parser::testing::CorpusFile& file :
       zavel_parser::testing::real_world_corpus_files()) {
    const std::string source = zavel_parser::testing::read_corpus_source(file);
    SCOPED_TRACE(file.path);
    expect_nodes_of_the_typed_views(source, file.dialect);
    if (::testing::Test::HasFailure()) return;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "real-world corpus not installed (run scripts/setup)";
}

// The walk passes a node whole when nothing below it is noted and no brace
// is: a url() or a selector a few nodes down, and one further down than the
// walk looks before it walks a node anyway, must still be found.
TEST(LoweringDifferential, NodesDeepInsideValuesAndSelectorsAreFound) {
  // Each of the 100 rounds wraps the text once more, putting the `url()` and, below, the `.a`
  // selector under 100 nested calls.
  std::string deep_call = "url(x.png)";
  for (int depth = 0; depth < 100; ++depth) deep_call = "f(" + deep_call + ", 1px)";
  std::string deep_selector = ".a";
  for (int depth = 0; depth < 100; ++depth) deep_selector = ":is(" + deep_selector + " .b)";
  const std::string sources[] = {
      "a { background: image-set(url(a.png) 1x, url(b.png) 2x) }",
      "a { b: calc(1px + var(--x, url(c.png))) }",
      "a:not(.b:is(.c, .d)) .e { f: g }",
      "a { b: " + deep_call + " }",
      deep_selector + " { c: d }",
      "a { --x: f(g({ b: c })) }",
  };
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    for (const StyleDialect dialect : {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Less}) {
      expect_nodes_of_the_typed_views(source, dialect);
    }
  }
}

// A random sheet of pieces that make nested, empty, unclosed and stray
// blocks, CSS Modules statements among them.
std::string generated_sheet(std::mt19937& random) {
  const std::string_view pieces[] = {"a",
                                     "{",
                                     "}",
                                     "}",
                                     ":",
                                     ";",
                                     " ",
                                     "url(x)",
                                     "@media x",
                                     ",",
                                     "b:c",
                                     "\n",
                                     "@value v: 1px",
                                     ":export",
                                     "composes: a"};
  std::string source;
  // The count may be 0, so the empty sheet is among the inputs.
  const int count = std::uniform_int_distribution(0, 40)(random);
  for (int i = 0; i < count; ++i) {
    // `}` is listed twice among the 15 pieces, so it comes up about twice as often as `{`. That
    // gives many stray closing braces.
    source += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
  }
  return source;
}

TEST(LoweringDifferential, AgreesWithTheDefinitionsOnGeneratedSheets) {
  // The seed is fixed, so a run can be repeated. The standard fixes the engine's numbers but not
  // how distributions use them, so another standard library may draw other sheets; the trace
  // prints the sheet itself for that reason.
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    const std::string source = generated_sheet(random);
    SCOPED_TRACE(source);
    for (const StyleDialect dialect : {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Less}) {
      expect_blocks_and_parents_as_defined(
          lower_transform_ir_from_source(source, dialect, "generated"));
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// The first `{` and the last `}` below `node`, and the block of every node
// below and including it, as `collect_structural_block_spans` defines them.
struct ReferenceBraces {
  // Either may be absent, and they need not match each other: they can come from different depths
  // of the tree.
  std::optional<green_tree::TextRange> first_open;
  std::optional<green_tree::TextRange> last_close;
};

// Works from the leaves up: a node's braces are put together from those its children return, and
// the same result goes to the caller. Blocks are added children first, and a parent and child that
// start together can add equal ones, so the caller must sort and remove duplicates.
ReferenceBraces reference_blocks(const green_tree::SyntaxNode& node,
                                 std::vector<IrBlockSpanV0>& blocks) {
  ReferenceBraces braces;
  for (const green_tree::SyntaxElement& child : node.children_with_tokens()) {
    ReferenceBraces inner;
    if (const std::optional<green_tree::SyntaxNode> below = child.as_node()) {
      inner = reference_blocks(*below, blocks);
    } else {
      const zavel_syntax::SyntaxKind kind = zavel_parser::tree_kinds::kind_of(child.kind());
      if (kind == zavel_syntax::SyntaxKind::LeftBrace) inner.first_open = child.text_range();
      if (kind == zavel_syntax::SyntaxKind::RightBrace) inner.last_close = child.text_range();
    }
    // The first opening brace is set once, while the closing one is replaced by each later child
    // that has one. In `a{{}}` the whole sheet thus pairs the brace at 1 with the one at 4.
    if (!braces.first_open) braces.first_open = inner.first_open;
    if (inner.last_close) braces.last_close = inner.last_close;
  }
  // A closing brace before the opening one makes no block: in `}{` the open ends at 2 and the
  // close starts at 0. The braces are returned all the same, since a node further up may pair them
  // with others.
  if (braces.first_open && braces.last_close &&
      braces.first_open->end <= braces.last_close->start) {
    blocks.push_back({.start = node.text_range().start,
                      .open_start = braces.first_open->start,
                      .open_end = braces.first_open->end,
                      .close_start = braces.last_close->start,
                      .close_end = braces.last_close->end});
  }
  return braces;
}

// Braces inside declaration values and wrapped by nodes of tokens alone (a
// custom property's value, a Less detached ruleset, a stray brace) own and
// close blocks like any others.
TEST(LoweringDifferential, BlockSpansAreEveryNodesFirstAndLastBraces) {
  std::vector<std::string> sources = {"a { --x: { b: c }; d: e }",
                                      "a { --x: {}; }",
                                      ":root{--y:{}}",
                                      "@d: { a: b }; .c { @d(); }",
                                      "a { b: } } c { d: { e }",
                                      "}{",
                                      "a{{}}",
                                      "@media x { a { --z: [{}] } }",
                                      "a { --x: f(g({ b: c })) }",
                                      "a { --x: f(g(h(i(j(k([{}])))))) }"};
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) sources.push_back(generated_sheet(random));
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    for (const StyleDialect dialect : {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Less}) {
      std::vector<IrBlockSpanV0> expected;
      reference_blocks(zavel_parser::parse::parse_only(source, dialect).syntax()->root(), expected);
      std::ranges::sort(expected);
      expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
      // The block list of a full lowering and the one made directly from the source are checked
      // against the same expectation, so the two paths can't drift apart.
      EXPECT_EQ(lower_transform_ir_from_source(source, dialect, "braces").block_spans, expected);
      EXPECT_EQ(structural_block_spans_for_source(source, dialect), expected);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(LoweringDifferential, BlocksOfAnySpansInAnyOrderAgreeWithTheDefinition) {
  std::mt19937 random(5);
  for (int round = 0; round < 400; ++round) {
    const std::string source = generated_sheet(random);
    SCOPED_TRACE(source);
    const std::vector<IrBlockSpanV0> blocks = block_spans_for_ir_text("css", source);
    std::vector<IrLoweringCandidateV0> candidates(std::uniform_int_distribution(0, 30)(random));
    for (IrLoweringCandidateV0& candidate : candidates) {
      // The upper bound is the source's length and is included, so a span can end at, or lie empty
      // at, the very end.
      std::uniform_int_distribution<uint64_t> offset(0, source.size());
      const uint64_t a = offset(random);
      const uint64_t b = offset(random);
      // Unlike the nodes of a tree, these spans may cross each other, sit between pieces and come
      // in any order.
      candidate = {.start = std::min(a, b), .end = std::max(a, b)};
    }
    std::vector<IrLoweringCandidateV0> expected = candidates;
    for (IrLoweringCandidateV0& candidate : expected) reference_assign_blocks(candidate, blocks);
    assign_candidate_block_spans(candidates, blocks);
    // Compares whole candidates by position, so the results must be written back to the given
    // order even if they are worked out in another.
    ASSERT_EQ(candidates, expected);
  }
}

// Spans that nest or are disjoint, as a tree's nodes have: each span's
// children split part of it, some of them empty, some repeated.
void generate_nested(std::mt19937& random, uint64_t start, uint64_t end, int depth,
                     std::vector<IrNodeV0>& nodes) {
  nodes.push_back(IrNodeV0{.start = start, .end = end});
  if (std::bernoulli_distribution(0.2)(random))
    nodes.push_back(IrNodeV0{.start = start, .end = end});
  // An empty span has no room for children; the depth bounds the recursion.
  if (depth == 0 || start == end) return;
  uint64_t at = start;
  while (at < end && std::bernoulli_distribution(0.7)(random)) {
    const uint64_t child_start = std::uniform_int_distribution<uint64_t>(at, end)(random);
    const uint64_t child_end = std::uniform_int_distribution<uint64_t>(child_start, end)(random);
    generate_nested(random, child_start, child_end, depth - 1, nodes);
    // After an empty child the next starts at least one further on, so `at` always grows. With
    // [1,3) and then [3,3), `at` goes to 3 and then to 4. The empty span touches the end of its
    // sibling, which by the definition can make that sibling its parent.
    at = child_end == child_start ? child_end + 1 : child_end;
  }
}

TEST(LoweringDifferential, ParentLinksAgreeWithTheDefinitionOnGeneratedNestings) {
  std::mt19937 random(11);
  for (int round = 0; round < 2000; ++round) {
    std::vector<IrNodeV0> nodes;
    generate_nested(random, 0, std::uniform_int_distribution<uint64_t>(0, 12)(random), 4, nodes);
    // Undoes the order in which parents come before their children, so the links can't depend on
    // it in the first pass.
    std::shuffle(nodes.begin(), nodes.end(), random);
    // In any order, and containers first, as lowering hands its nodes over
    // and as they are then read in place.
    for (const bool containers_first : {false, true}) {
      if (containers_first) {
        std::ranges::stable_sort(nodes, [](const IrNodeV0& a, const IrNodeV0& b) {
          // At the same start the longer span comes first, so a container precedes what it holds.
          // The sort is stable, so repeated spans stay as shuffled.
          return a.start != b.start ? a.start < b.start : a.end > b.end;
        });
      }
      // Parents are named by index, so ids are given anew after the sort and before the expected
      // parents are worked out. Between repeated spans the first one listed is the parent, and
      // which one that is may change with the order.
      for (std::size_t i = 0; i < nodes.size(); ++i) nodes[i].id = i;
      const std::vector<std::optional<IrNodeIdV0>> parents = reference_parents(nodes);
      TransformIrV0 ir{.nodes = nodes};
      assign_parent_links(ir);
      for (const IrNodeV0& node : ir.nodes) {
        ASSERT_EQ(node.parent, parents[node.id])
            << "round " << round << " node " << node.id << " containers first " << containers_first;
      }
    }
  }
}

TEST(SpanSearch, AgreesWithScanningEverySpan) {
  std::mt19937 random(3);
  const auto random_span = [&] {
    // A range of 17 offsets makes shared ends, equal lengths and empty spans common, which is
    // where ties are decided.
    const uint64_t a = std::uniform_int_distribution<uint64_t>(0, 16)(random);
    const uint64_t b = std::uniform_int_distribution<uint64_t>(0, 16)(random);
    return IrByteSpanV0{std::min(a, b), std::max(a, b)};
  };
  for (int round = 0; round < 500; ++round) {
    std::vector<IrByteSpanV0> spans(std::uniform_int_distribution(0, 12)(random));
    std::vector<IrByteSpanV0> queries(std::uniform_int_distribution(0, 12)(random));
    std::ranges::generate(spans, random_span);
    std::ranges::generate(queries, random_span);
    // Even rounds keep spans that cross, so the search is tested with and without the nesting that
    // a tree guarantees.
    if (round % 2 == 1) {
      // Spans of one tree nest or lie apart: keep only those crossing none
      // kept before.
      const auto cross = [](IrByteSpanV0 a, IrByteSpanV0 b) {
        // Spans that merely touch count as crossing: for [0,3) and [3,5) the second starts at 3,
        // which is not past the end of the first. Spans that share a start or an end are not
        // crossing, since one then holds the other.
        return (a.first < b.first && b.first <= a.second && a.second < b.second) ||
               (b.first < a.first && a.first <= b.second && b.second < a.second);
      };
      std::vector<IrByteSpanV0> nested;
      for (const IrByteSpanV0& span : spans) {
        if (std::ranges::none_of(nested, [&](IrByteSpanV0 kept) { return cross(kept, span); })) {
          nested.push_back(span);
        }
      }
      spans = std::move(nested);
    }
    const auto holding = span_search::smallest_holding(spans, queries);
    const auto inside = span_search::smallest_inside(spans, queries);
    for (std::size_t q = 0; q < queries.size(); ++q) {
      std::optional<std::size_t> expected_holding;
      std::optional<std::size_t> expected_inside;
      const auto length = [&](std::size_t i) { return spans[i].second - spans[i].first; };
      for (std::size_t i = 0; i < spans.size(); ++i) {
        // Ends may coincide, so a span equal to the query both holds it and lies inside it; the
        // parent rule above, by contrast, wants a strictly longer one. The strict comparison of
        // lengths gives the lowest index on a tie.
        if (spans[i].first <= queries[q].first && queries[q].second <= spans[i].second &&
            (!expected_holding || length(i) < length(*expected_holding))) {
          expected_holding = i;
        }
        // The same rule turned round: the span has to lie within the query. An empty span at 4
        // lies inside the query [1,4) and, having length 0, beats longer ones there.
        if (queries[q].first <= spans[i].first && spans[i].second <= queries[q].second &&
            (!expected_inside || length(i) < length(*expected_inside))) {
          expected_inside = i;
        }
      }
      // The search gives one optional index into `spans` per query, absent when no span fits, as
      // when `spans` is empty.
      ASSERT_EQ(holding[q], expected_holding) << "round " << round << " query " << q;
      ASSERT_EQ(inside[q], expected_inside) << "round " << round << " query " << q;
    }
  }
}

}  // namespace
}  // namespace zavel_transform_cst::transform_ir::lowering
