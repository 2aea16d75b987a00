/*
 * Builds the stable IR from small sheets, or from nodes pushed by hand, and checks its nodes,
 * keys, order, provenance anchors and JSON against literals or against a second way of getting the
 * same result. A node's semantic key is its kind and label; its node key adds how many nodes with
 * that semantic key came before it in span order, so it exists only after numbering has given the
 * node a seed. Tests that push nodes by hand therefore call number_stable_ir_nodes or set the seed
 * themselves before they expect a key. The remaining tests compare entry points that must agree:
 * the plain build, the build that also lowers, and the sink that receives nodes one at a time.
 */
#include "zavel-transform-cst/src/stable_ir.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include "zavel-transform-cst/tests/compact_json.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace zavel_transform_cst::stable_ir {
namespace stable_ir_test {
namespace {

using Kind = StableTransformIrNodeKindV0;
using zavel_syntax::StyleDialect;
using Texts = std::vector<std::string>;

// The signature is fixed because it becomes part of the IR: the JSON test spells it out, and a
// test that compares whole IRs has to pass the same text to the other entry point.
StableTransformIrV0 build(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  return build_stable_transform_ir_from_source(source, dialect, "zavel-query-transform:test");
}

// These keys carry no occurrence number, so two rules for .a give the same text twice.
Texts semantic_keys(const StableTransformIrV0& ir) {
  Texts keys;
  for (const StableTransformIrNodeV0& node : ir.nodes) keys.push_back(node.semantic_key);
  return keys;
}

Texts node_keys(const StableTransformIrV0& ir) {
  Texts keys;
  for (const StableTransformIrNodeV0& node : ir.nodes) {
    keys.emplace_back(node.additive_node_key().value_or("<none>"));
  }
  return keys;
}

using zavel_transform_cst::testing::compact_json;

// The label's span leaves out the dot: the first a lies at bytes 1 to 2, and the second starts at
// byte 19, after the 17 bytes of the first rule, the newline and its own dot. The earlier span
// takes occurrence 0.
TEST(StableIr, RepeatedNamesCountTheirOccurrencesInSpanOrder) {
  const StableTransformIrV0 ir = build(".a { color: red }\n.a { color: blue }");
  ASSERT_EQ(ir.node_count, 2u);
  EXPECT_EQ(semantic_keys(ir), (Texts{"class-selector:a", "class-selector:a"}));
  EXPECT_EQ(node_keys(ir), (Texts{"class-selector:a#0", "class-selector:a#1"}));
  EXPECT_LT(ir.nodes[0].source_span_start, ir.nodes[1].source_span_start);
  // The number is pinned as a literal so that a change to the hash shows here; the JSON test
  // expects the same value, written in decimal, for the same key and occurrence.
  EXPECT_EQ(ir.nodes[0].additive_node_key_u64(), 0x6551916381a073c9u);
  EXPECT_EQ(ir.nodes[1].node_id, "ir:1");
  EXPECT_TRUE(stable_ir_has_consistent_provenance(ir));
}

// The keys are made straight from seeds, with no sheet parsed, so a failure here lies in the
// hashing or the text form and not in how nodes are found or numbered.
TEST(StableIr, NumberKeysHashTheSeedFromTheirOwnState) {
  struct Case {
    StableNodeKeySeedV0 seed;
    uint64_t key;
  };
  const Case cases[] = {
      {{"class-selector:a", 0}, 0x6551916381a073c9u},
      {{"class-selector:b", 0}, 10500176770348040822u},
      // A seed whose key and occurrence run together differently hashes
      // differently: the separators keep them apart.
      {{"class-selector:a1", 0}, 0x6d2f911cc981b8aeu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed.materialize_text());
    EXPECT_EQ(c.seed.materialize_u64(), c.key);
  }
  // Run together without a separator, both seeds would read class-selector:a10, the first as a and
  // 10, the second as a1 and 0.
  EXPECT_NE((StableNodeKeySeedV0{"class-selector:a", 10}.materialize_u64()),
            (StableNodeKeySeedV0{"class-selector:a1", 0}.materialize_u64()));
  // The text form is the semantic key, a # and the occurrence in decimal.
  EXPECT_EQ((StableNodeKeySeedV0{"at-rule:@media", 12}.materialize_text()), "at-rule:@media#12");
}

// Node ids are positions, so the two added .x rules push .b from ir:1 to ir:3. Occurrences count
// only nodes of the same semantic key, so .b stays b#0 and the second .a stays a#1. Adding another
// .a in front would shift the .a keys, which is why the inserted rules have to use an unrelated
// name.
TEST(StableIr, AnUnrelatedInsertionMovesNodeIdsButKeepsAdditiveKeys) {
  const StableTransformIrV0 before = build(".a {}\n.b {}\n.a {}");
  const StableTransformIrV0 after = build(".x {}\n.a {}\n.x {}\n.b {}\n.a {}");
  EXPECT_EQ(node_keys(before),
            (Texts{"class-selector:a#0", "class-selector:b#0", "class-selector:a#1"}));
  EXPECT_EQ(node_keys(after),
            (Texts{"class-selector:x#0", "class-selector:a#0", "class-selector:x#1",
                   "class-selector:b#0", "class-selector:a#1"}));
  EXPECT_EQ(before.nodes[1].node_id, "ir:1");
  EXPECT_EQ(after.nodes[3].node_id, "ir:3");
}

// One construct may give several nodes: $a: 1 is both a Scss variable declaration and a Sass
// symbol declaration, the latter with the label variable:a. Plain declarations such as x: y give
// none. The lists are in node order, so they pin the order between kinds as well as the names
// found.
TEST(StableIr, EveryNameFactGivesANodeOfItsKind) {
  struct Case {
    std::string_view name;
    StyleDialect dialect;
    std::string_view source;
    Texts keys;
  };
  const Case cases[] = {
      {"scss",
       StyleDialect::Scss,
       "@use 'sass:math';\n$a: 1;\n@mixin btn { color: $a; }\n"
       ".b { @include btn; --c: var(--d); }\n%p { x: y }\n"
       "@keyframes spin {}\n.s { animation: spin 1s; }",
       {"at-rule:@use", "sass-module-edge:sass:math", "scss-variable-declaration:$a",
        "sass-symbol-declaration:variable:a", "at-rule:@mixin", "sass-symbol-declaration:mixin:btn",
        "scss-variable-reference:$a", "sass-symbol-reference:variable:a", "class-selector:b",
        "at-rule:@include", "sass-symbol-reference:mixin:btn", "custom-property-declaration:--c",
        "custom-property-reference:--d", "placeholder-selector:p", "at-rule:@keyframes",
        "keyframes-declaration:spin", "class-selector:s", "animation-name-reference:spin"}},
      {"css modules",
       StyleDialect::Css,
       "@value primary: red;\n@value x from './a.css';\n"
       ".a { composes: b from './b.css'; color: primary; }\n"
       ":export { k: v }\n:import('./c.css') { l: r }\n#i {}",
       {"at-rule:@value", "css-module-value-definition:primary", "at-rule:@value",
        "css-module-value-definition:x", "css-module-value-import-source:./a.css",
        "class-selector:a", "css-module-composes-target:b",
        "css-module-composes-import-source:./b.css", "css-module-value-reference:primary",
        "icss-export-name:k", "icss-import-source:./c.css", "icss-import-local-name:l",
        "icss-import-remote-name:r", "id-selector:i"}},
      {"less",
       StyleDialect::Less,
       "@a: 1;\n.b { w: @a; }",
       {"less-variable-declaration:@a", "class-selector:b", "less-variable-reference:@a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StableTransformIrV0 ir = build(c.source, c.dialect);
    EXPECT_EQ(semantic_keys(ir), c.keys);
    // The sources have to parse without errors, otherwise the nodes could come from recovery and
    // the case would say little about the kind it is meant to show.
    EXPECT_EQ(ir.parser_error_count, 0u);
    EXPECT_TRUE(stable_ir_has_consistent_provenance(ir));
  }
}

// The pushed order is deliberately not the sorted one. Span 0 to 2 comes before 0 to 6, so the end
// decides when the starts are equal. On span 0 to 2 the class z precedes the at-rule @x, so kinds
// follow an order of their own and not the alphabet. On span 4 to 5 the labels run a, ab, b and
// then the byte C3, which as a signed char would be negative and come first.
TEST(StableIr, NodesSortBySpanThenKindThenLabelBytes) {
  std::vector<StableTransformIrNodeV0> nodes;
  push_ir_node(nodes, Kind::AtRule, "@media", 0, 6);
  push_ir_node(nodes, Kind::ClassSelector, "\xC3\xA9", 4, 5);  // bytes compare unsigned
  push_ir_node(nodes, Kind::ClassSelector, "b", 4, 5);
  push_ir_node(nodes, Kind::ClassSelector, "ab", 4, 5);
  push_ir_node(nodes, Kind::ClassSelector, "a", 4, 5);
  push_ir_node(nodes, Kind::IdSelector, "a", 4, 5);
  push_ir_node(nodes, Kind::ClassSelector, "z", 0, 2);
  push_ir_node(nodes, Kind::AtRule, "@x", 0, 2);
  // Numbering sorts the vector in place and returns the anchors in that order, so the keys have to
  // be read after this call.
  const std::vector<TransformCstProvenanceAnchorV0> anchors = number_stable_ir_nodes(nodes);
  Texts keys;
  for (const StableTransformIrNodeV0& node : nodes) keys.push_back(node.semantic_key);
  EXPECT_EQ(keys, (Texts{"class-selector:z", "at-rule:@x", "at-rule:@media", "class-selector:a",
                         "class-selector:ab", "class-selector:b", "class-selector:\xC3\xA9",
                         "id-selector:a"}));
  // This must stop the test on a mismatch, because an anchor is read by index next.
  ASSERT_EQ(anchors.size(), nodes.size());
  // An anchor repeats its node's id, semantic key and span at the node's own index, here 3 for the
  // first node on span 4 to 5.
  EXPECT_EQ(anchors[3], (TransformCstProvenanceAnchorV0{.node_id = "ir:3",
                                                        .semantic_key = "class-selector:a",
                                                        .anchor_index = 3,
                                                        .source_span_start = 4,
                                                        .source_span_end = 5}));
}

TEST(StableIr, TheBuilderNumbersItsNodesAsNumberingThemPushedInAnyOrderDoes) {
  // Names on one span (a selector's class twice, a keyframes name and its
  // use) tie on span and kind, where only the label or the push order
  // decides.
  for (const std::string_view source :
       {".a.a.b { animation: k } @keyframes k { to { c: d } } .b { --x: var(--x) }",
        "@value v: red; :export { v: v } .c { composes: d e from './f.css'; }"}) {
    SCOPED_TRACE(source);
    const StableTransformIrV0 built = build(source);
    std::vector<StableTransformIrNodeV0> pushed;
    // Pushing the built nodes in reverse means that a numbering that merely kept the order it was
    // given would come out backwards.
    for (auto node = built.nodes.rbegin(); node != built.nodes.rend(); ++node) {
      push_ir_node(pushed, node->kind, node->label, node->source_span_start, node->source_span_end);
    }
    // This comparison has to come first: the call inside it sorts and numbers pushed, and the two
    // checks after it read the result.
    EXPECT_EQ(number_stable_ir_nodes(pushed), built.provenance_anchors);
    EXPECT_EQ(pushed, built.nodes);
    EXPECT_EQ(node_keys({.nodes = pushed}), node_keys(built));
  }
}

// The two texts go to different halves, sig to the stable IR and label to the lowering, so mixing
// them up would show. The cases include an empty sheet and an unclosed rule, since both halves
// must also agree where there is nothing to find or the parse has errors.
TEST(StableIr, OneParseGivesTheStableIrAndTheLoweringOfTwoCalls) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
  };
  const Case cases[] = {
      {"", StyleDialect::Css},
      {".a { color: red } #b { animation: k 1s } @keyframes k { to { c: d } }", StyleDialect::Css},
      // CSS Modules nodes: lowering reads the facts too.
      {"@value primary: red;\n:export { x: y }\n.a { composes: b from './c.css'; }",
       StyleDialect::Css},
      {"a { color: red", StyleDialect::Css},
      {"@use 'm' as x;\n$v: 1px;\n%p { a: b }\n.a { @extend %p; width: $v; }", StyleDialect::Scss},
      {".a\n  b: c\n  &:hover\n    d: e\n", StyleDialect::Sass},
      {"@w: 1px;\n.m(@a) { b: @a }\n.c { .m(@w); }", StyleDialect::Less},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const StableAndLoweredTransformIrV0 both =
        build_stable_and_lowered_transform_ir_from_source(c.source, c.dialect, "sig", "label");
    EXPECT_EQ(both.stable, build_stable_transform_ir_from_source(c.source, c.dialect, "sig"));
    EXPECT_EQ(both.lowered,
              transform_ir::lowering::lower_transform_ir_from_source(c.source, c.dialect, "label"));
  }
}

// The build reads only the fact lists that name something; the lowering
// path reads every list. Both must give the same nodes, over sheets of every
// dialect, recovery, escaped names and repeats.
TEST(StableIr, TheNamesAloneGiveTheNodesOfTheWholeFactSet) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
  };
  const Case cases[] = {
      {".a, .b > #c:hover { --x: var(--x, 1); animation: k 1s } .a { } .a.a { }",
       StyleDialect::Css},
      {".\\31 a, #\\@b, .c\\:d { --\\78: 1 } .\\31 a { } @keyframes \\6b { to { e: f } }",
       StyleDialect::Css},
      {"@value v: red; @value w from './w.css';\n:import('./i.css') { i: j }\n:export { v: v }\n"
       ".c { composes: d e from './f.css'; composes: g; }",
       StyleDialect::Css},
      {".a { color: ; } } .b { animation: k; } @media (", StyleDialect::Css},
      {"@use 'm' as x;\n@forward 'n';\n$v: 1px !default;\n%p { a: b }\n@mixin m($a: 1) { w: $a }\n"
       "@function f($b) { @return $b }\n.a { @extend %p; @include m(2); width: f($v); h: x.$y; }",
       StyleDialect::Scss},
      {"%p\n  a: b\n.a\n  @extend %p\n  +m(1)\n  $v: 1\n  &:hover\n    d: $v\n",
       StyleDialect::Sass},
      {"@import (reference) 'a.less';\n@w: 1px;\n.m(@a) { b: @a }\n.c { .m(@w); @r: @w; }",
       StyleDialect::Less},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const StableTransformIrV0 names = build(c.source, c.dialect);
    // Two empty node lists would compare equal and prove nothing, so every sheet here has to name
    // something, even the broken one.
    EXPECT_FALSE(names.nodes.empty());
    // The signature repeats the one build passes, because whole IRs are compared and not just
    // their nodes.
    EXPECT_EQ(names, build_stable_and_lowered_transform_ir_from_source(
                         c.source, c.dialect, "zavel-query-transform:test", "label")
                         .stable);
  }
}

// Keeps what the build hands on, as it comes.
struct RecordingSink final : StableIrNodeSink {
  // A list rather than a single value, so that the test can tell one call of begin from none or
  // several.
  std::vector<StableIrNodeTotals> begun;
  std::vector<StableIrNodeEntry> entries;
  void begin(const StableIrNodeTotals& totals) override { begun.push_back(totals); }
  void add(StableIrNodeEntry&& node) override { entries.push_back(std::move(node)); }
};

// The plain build serves as the reference. In the second sheet class a occurs four times, giving
// occurrences 0 to 3 that all point back to the first of them, while the id, the animation name
// and the keyframes called a have other kinds and so count on their own.
TEST(StableIr, TheSinkGetsTheBuiltNodesInOrderWithTheirFirstNodeOfTheSameKey) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
  };
  const Case cases[] = {
      {"", StyleDialect::Css},
      // Repeats of one key apart, and a label that another kind shares.
      {".a { --x: var(--x) } #a {} .a.a {} .b { animation: a } @keyframes a {} .a {}",
       StyleDialect::Css},
      {"@use 'm';\n$v: 1px;\n@mixin m { w: $v }\n.a { @include m; h: $v; }", StyleDialect::Scss},
      {".a { color: red", StyleDialect::Css},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const StableTransformIrV0 built = build(c.source, c.dialect);
    RecordingSink sink;
    collect_stable_ir_nodes(c.source, c.dialect, sink);
    // The totals are announced exactly once, also for the empty sheet, where no entry follows.
    ASSERT_EQ(sink.begun.size(), 1u);
    ASSERT_EQ(sink.entries.size(), built.nodes.size());
    // The distinct figures start at zero and are counted up from the built nodes in the loop,
    // independently of what the sink was told.
    StableIrNodeTotals totals{.node_count = built.nodes.size(),
                              .parser_error_count = built.parser_error_count};
    for (std::size_t i = 0; i < built.nodes.size(); ++i) {
      const StableTransformIrNodeV0& node = built.nodes[i];
      const StableIrNodeEntry& entry = sink.entries[i];
      EXPECT_EQ(entry.kind, node.kind);
      EXPECT_EQ(entry.label, node.label);
      EXPECT_EQ(std::pair(entry.start, entry.end),
                std::pair(node.source_span_start, node.source_span_end));
      EXPECT_EQ(entry.occurrence, node.seed()->occurrence);
      // The index is used on the next lines, so a bad one must end the test here. It may equal i,
      // when the node is itself the first with its key.
      ASSERT_LE(entry.first_with_key, i);
      EXPECT_EQ(built.nodes[entry.first_with_key].semantic_key, node.semantic_key);
      // Sharing the key is not enough: the entry pointed at must be the first one, not just some
      // earlier repeat.
      EXPECT_EQ(sink.entries[entry.first_with_key].occurrence, 0u);
      // Only first occurrences add to the distinct totals, so the 16 bytes of class-selector:a are
      // counted once however often the class repeats.
      if (entry.occurrence == 0) {
        EXPECT_EQ(entry.first_with_key, i);
        ++totals.distinct_key_count;
        totals.distinct_key_bytes += node.semantic_key.size();
      }
    }
    const StableIrNodeTotals& begun = sink.begun.front();
    EXPECT_EQ(std::tuple(begun.node_count, begun.distinct_key_count, begun.distinct_key_bytes,
                         begun.parser_error_count),
              std::tuple(totals.node_count, totals.distinct_key_count, totals.distinct_key_bytes,
                         totals.parser_error_count));
  }
}

// An unclosed rule still yields its class node. The error count alone flips both flags, in
// opposite directions, while the anchors must match the nodes whether or not the sheet parsed.
TEST(StableIr, ParseErrorsFlagTheIrAndKeepTheFactsStillFound) {
  struct Case {
    std::string_view source;
    uint64_t node_count;
    bool is_clean;
  };
  const Case cases[] = {
      {"", 0, true},
      {".a { color: red", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const StableTransformIrV0 ir = build(c.source);
    EXPECT_EQ(ir.node_count, c.node_count);
    EXPECT_EQ(ir.nodes.size(), c.node_count);
    EXPECT_EQ(ir.parser_error_count == 0, c.is_clean);
    EXPECT_EQ(ir.is_stable_post_semantic_ir(), c.is_clean);
    EXPECT_EQ(ir.contains_bogus_or_trivia(), !c.is_clean);
    EXPECT_TRUE(stable_ir_has_consistent_provenance(ir));
  }
}

TEST(StableIr, ProvenanceIsInconsistentWhenAnAnchorOrCountDisagrees) {
  const StableTransformIrV0 built = build(".a {}\n.b {}");
  // Without this the edits below would prove nothing, since an IR that was already inconsistent
  // would pass every case.
  ASSERT_TRUE(stable_ir_has_consistent_provenance(built));
  struct Case {
    std::string_view name;
    void (*edit)(StableTransformIrV0&);
  };
  const Case cases[] = {
      {"a shortened anchor list",
       [](StableTransformIrV0& ir) { ir.provenance_anchors.pop_back(); }},
      {"an anchor naming another node",
       [](StableTransformIrV0& ir) { ir.provenance_anchors[1].node_id = "ir:0"; }},
      {"an anchor with another span",
       [](StableTransformIrV0& ir) { ir.provenance_anchors[0].source_span_end += 1; }},
      {"an anchor with another semantic key",
       [](StableTransformIrV0& ir) { ir.provenance_anchors[0].semantic_key = "class-selector:x"; }},
      {"a node pointing at another anchor",
       [](StableTransformIrV0& ir) { ir.nodes[1].provenance_anchor_index = 0; }},
      {"a node count off by one", [](StableTransformIrV0& ir) { ir.node_count += 1; }},
      {"a node dropped with its anchor",
       [](StableTransformIrV0& ir) {
         // Nodes and anchors shrink together and still match one another, so only node_count,
         // which stays at 2 with one node left, can reveal the loss.
         ir.nodes.pop_back();
         ir.provenance_anchors.pop_back();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits a fresh copy, so that one edit cannot hide behind the damage of the one
    // before.
    StableTransformIrV0 ir = built;
    c.edit(ir);
    EXPECT_FALSE(stable_ir_has_consistent_provenance(ir));
  }
}

// A key is worked out when first asked for and then kept. Eight threads ask at once, and they must
// all get the same stored text.
TEST(StableIr, KeysFollowTheSeedAndAreComputedOnceAcrossThreads) {
  std::vector<StableTransformIrNodeV0> nodes;
  push_ir_node(nodes, Kind::ClassSelector, "a", 0, 1);
  // The reference points into the vector, so nothing may be pushed after this line.
  StableTransformIrNodeV0& node = nodes.front();
  // A pushed node has no seed yet, and both forms of the key report that as an empty optional.
  EXPECT_EQ(node.additive_node_key(), std::nullopt);
  EXPECT_EQ(node.additive_node_key_u64(), std::nullopt);

  node.set_additive_node_key_seed(0);
  // The slots exist before any thread starts and each thread writes only its own, so the vector
  // needs no lock.
  std::vector<const char*> seen(8);
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    readers.emplace_back([&node, &seen, i] { seen[i] = node.additive_node_key()->data(); });
  }
  // The slots may be read, and the seed changed, only once the readers are done.
  for (std::thread& reader : readers) reader.join();
  // These are plain char pointers, so addresses are compared and not characters: equal text
  // computed twice into separate storage would fail.
  for (const char* text : seen) EXPECT_EQ(text, seen.front());
  EXPECT_EQ(node.additive_node_key(), "class-selector:a#0");
  EXPECT_EQ(node.additive_node_key_u64(), 0x6551916381a073c9u);

  // A new seed has to discard the kept text and number; otherwise the node would go on answering
  // a#0.
  node.set_additive_node_key_seed(1);
  EXPECT_EQ(node.additive_node_key(), "class-selector:a#1");
  EXPECT_EQ(node.additive_node_key_u64(),
            (StableNodeKeySeedV0{"class-selector:a", 1}.materialize_u64()));
  // A copy carries the computed key and its seed along.
  const StableTransformIrNodeV0 copy = node;
  EXPECT_EQ(copy.additive_node_key(), "class-selector:a#1");
  EXPECT_EQ(copy, node);
}

// Without a seed, nodeKey and nodeKeyU64 are left out altogether rather than written as null, and
// the node id is an empty string because no numbering has taken place.
TEST(StableIr, JsonWritesNodeKeysOnlyForSeededNodes) {
  std::vector<StableTransformIrNodeV0> nodes;
  push_ir_node(nodes, Kind::SassSymbolDeclaration, "mixin:button", 3, 9);
  EXPECT_EQ(compact_json(nodes.front()),
            R"({"nodeId":"","kind":"sassSymbolDeclaration","kindId":"sass-symbol-declaration",)"
            R"("label":"mixin:button","semanticKey":"sass-symbol-declaration:mixin:button",)"
            R"("sourceSpanStart":3,"sourceSpanEnd":9,"provenanceAnchorIndex":0})");
  // Empty lists are still written, as [], so a reader finds the same fields for a sheet without
  // nodes.
  EXPECT_EQ(compact_json(build("", StyleDialect::Less)),
            R"({"schemaVersion":"0","product":"zavel-transform-cst.stable-ir","dialect":"less",)"
            R"("sourceByteLen":0,"semanticSignature":"zavel-query-transform:test","nodeCount":0,)"
            R"("parserErrorCount":0,"containsBogusOrTrivia":false,"stablePostSemanticIr":true,)"
            R"("nodes":[],"provenanceAnchors":[]})");
  // A built node carries both forms of its key, the number in decimal. The span 1 to 2 covers the
  // name without its dot.
  EXPECT_EQ(compact_json(build(".a { color: red").nodes.front()),
            R"({"nodeId":"ir:0","nodeKey":"class-selector:a#0","nodeKeyU64":7300776327506850761,)"
            R"("kind":"classSelector","kindId":"class-selector","label":"a",)"
            R"("semanticKey":"class-selector:a","sourceSpanStart":1,"sourceSpanEnd":2,)"
            R"("provenanceAnchorIndex":0})");
}

}  // namespace
}  // namespace stable_ir_test
}  // namespace zavel_transform_cst::stable_ir
