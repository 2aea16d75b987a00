/*
 * Exercises two halves of the transform IR: the checks that a transaction's commit runs before its
 * edits reach the IR, and the functions that place nodes in newly printed text. The commit half
 * builds a small IR, edits it through a transaction, and compares the refusal or the resulting IR
 * and telemetry with what each table row expects. A randomized test also holds the link, key and
 * parse error checks against plain scans written here. The placement half lowers real source,
 * hands a replacement text and a minimal renderer to the span functions, and compares the byte
 * offsets they write into a table indexed by node id.
 */
#include "zavel-transform-cst/src/transform_ir/commit.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"
#include "zavel-transform-cst/tests/ir_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zavel_transform_cst::transform_ir::testing {
namespace commit_test {
namespace {

/// «a { color: red } b { }»: rule 0, selector 1, declaration 2, value 3,
/// rule 4, selector 5.
TransformIrV0 two_rules() {
  // The trailing number of an entry is its parent's id. The source is 22 bytes long; the first
  // rule spans [0, 16), its declaration [4, 14) and the second rule [17, 22). The offsets and ids
  // in the tests below rely on this.
  return make_fixture_ir("a { color: red } b { }", {{Kind::Rule, "a { color: red }"},
                                                    {Kind::Selector, "a", 0},
                                                    {Kind::Declaration, "color: red", 0},
                                                    {Kind::Value, "red", 2},
                                                    {Kind::Rule, "b { }"},
                                                    {Kind::Selector, "b", 4}});
}

/// An edit made in a transaction, or none when the edit should commit.
struct EditCase {
  const char* name;
  std::function<void(IrTransactionV0&)> edit;
  std::optional<IrTransactionErrorV0> refusal;
};

/// Opens a transaction over `ir` in [`window_start`, `window_end`), applies
/// the case's edit and commits; a refusal must leave `ir` as it was, a commit
/// must count one revision.
void check_commit(TransformIrV0 ir, const EditCase& c, uint64_t window_start = 0,
                  uint64_t window_end = WHOLE_SOURCE) {
  SCOPED_TRACE(c.name);
  // `ir` is this function's own copy, so every case starts from a fresh IR, and this second copy
  // is what a refused commit is compared with.
  const TransformIrV0 before = ir;
  IrTransactionV0 transaction(ir, "pass", window_start, window_end);
  c.edit(transaction);
  // `commit` is called on an rvalue, so the transaction is spent here and the edit has to be
  // complete before it.
  const IrTransactionResultV0<void> committed = std::move(transaction).commit();
  if (c.refusal) {
    EXPECT_EQ(committed, tl::make_unexpected(*c.refusal));
    EXPECT_EQ(ir, before);
  } else {
    // The streamed operands are evaluated when the expectation fails, so `error()` is not read
    // from a successful result.
    EXPECT_TRUE(committed) << "refused as kind " << static_cast<int>(committed.error().kind);
    EXPECT_EQ(ir.revision, before.revision + 1);
  }
}

// No node is marked, so the empty window [0, 0) has nothing to refuse, and the commit still
// refreshes the metadata.
TEST(IrCommit, AnEmptyTransactionCommitsAndRecounts) {
  TransformIrV0 ir = two_rules();
  // A deliberately stale count: reading 6 afterwards shows that the commit counts the nodes anew
  // instead of adjusting the stored number.
  ir.original_node_count = 99;
  ir.revision = 4;
  reset_transform_ir_metadata_telemetry();
  ASSERT_TRUE(IrTransactionV0(ir, "pass", 0, 0).commit());
  EXPECT_EQ(ir.revision, 5u);
  EXPECT_EQ(ir.original_node_count, 6u);
  EXPECT_EQ(ir.synthesized_node_count, 0u);
  EXPECT_EQ(transform_ir_metadata_telemetry_snapshot(),
            (TransformIrMetadataTelemetryV0{.metadata_refreshes = 1, .transaction_commits = 1}));

  // One more step from the largest value would wrap to 0 and make the newest revision look like
  // the oldest.
  ir.revision = std::numeric_limits<uint64_t>::max();
  ASSERT_TRUE(IrTransactionV0(ir, "pass", 0, 0).commit());
  EXPECT_EQ(ir.revision, std::numeric_limits<uint64_t>::max()) << "revisions saturate";
}

// Most edits write straight into the transaction's working IR, which lets them build states that
// the marking functions would not produce. The numbers in an expected error name the node and the
// other end of the link, or the repeated key.
TEST(IrCommit, RefusesBrokenLinksOriginsAndKeys) {
  const EditCase cases[] = {
      {"a parent that is no node", [](IrTransactionV0& t) { t.working().nodes[1].parent = 6; },
       error(ErrorKind::DanglingLink, {1, 6})},
      {"a child that is no node",
       [](IrTransactionV0& t) {
         // Ids run from 0 to 5. Child 5 is valid and stays listed, so the error can name nothing
         // but the pair 4 and 7.
         set_node_children(t.working(), 4, {5, 7});
       },
       error(ErrorKind::DanglingLink, {4, 7})},
      {"listed as a child without a parent",
       [](IrTransactionV0& t) { t.working().nodes[5].parent.reset(); },
       error(ErrorKind::InconsistentLink, {4, 5})},
      {"its own parent",
       [](IrTransactionV0& t) {
         // Node 4 has to drop node 5 first. Otherwise the scan would meet node 4 listing a child
         // whose parent is 5 and answer {4, 5} before it reached the self-link {5, 5}.
         set_node_children(t.working(), 4, {});
         t.working().nodes[5].parent = 5;
       },
       error(ErrorKind::InconsistentLink, {5, 5})},
      {"a parent that does not list it",
       [](IrTransactionV0& t) { set_node_children(t.working(), 4, {}); },
       error(ErrorKind::InconsistentLink, {5, 4})},
      {"a child whose parent is another node",
       [](IrTransactionV0& t) { t.working().nodes[5].parent = 0; },
       error(ErrorKind::InconsistentLink, {4, 5})},
      {"two active nodes, one key", [](IrTransactionV0& t) { t.working().nodes[5].order_key = 2; },
       error(ErrorKind::DuplicateOrderKey, {2})},
      {"a deleted node sharing a key",
       [](IrTransactionV0& t) {
         // Node 5 now repeats the key of declaration 2, but keys have to be unique among active
         // nodes alone, so the commit goes through.
         ASSERT_TRUE(t.delete_node(5));
         t.working().nodes[5].order_key = 2;
       },
       std::nullopt},
      {"an origin that is no index", [](IrTransactionV0& t) { t.working().nodes[3].origin = 6; },
       error(ErrorKind::InvalidOrigin, {3})},
      {"an original span past the source",
       [](IrTransactionV0& t) { std::get<OriginalTextOriginV0>(t.working().origins[3]).end = 23; },
       error(ErrorKind::InvalidOrigin, {3})},
      {"synthesized without replacement text",
       [](IrTransactionV0& t) {
         // Marking first makes node 3 synthesized with a text; dropping the index then leaves it
         // without one, a state the origin check has to catch.
         ASSERT_TRUE(t.mark_node_synthesized(3, "blue", false));
         t.working().nodes[3].replacement_index.reset();
       },
       error(ErrorKind::InvalidOrigin, {3})},
      {"a bad origin on a deleted node",
       [](IrTransactionV0& t) {
         // The same kind of bad index is refused on a live node above; deletion exempts the node
         // from the origin check.
         ASSERT_TRUE(t.delete_node(3));
         t.working().nodes[3].origin = 60;
       },
       std::nullopt},
      // Links are checked before keys: the first failed check answers.
      {"a dangling link and a duplicate key",
       [](IrTransactionV0& t) {
         // Two faults in one edit, the key written first, so that the answer depends on the order
         // of the checks and not on the order of the writes.
         t.working().nodes[5].order_key = 2;
         t.working().nodes[1].parent = 6;
       },
       error(ErrorKind::DanglingLink, {1, 6})},
  };
  for (const EditCase& c : cases) check_commit(two_rules(), c);
}

// A declaration without a parent node is acceptable when the prelude of its enclosing block is one
// of a few special forms. The rows pair each accepted form with a near miss: `.m(@a)` passes in
// Less and not in SCSS, and `:exports` is not taken for `:export`.
TEST(IrCommit, DeclarationsNeedARuleAboveThemOutsideIcssAndLessMixins) {
  struct Case {
    const char* name;
    std::string source;
    std::string language;
    bool accepted;
  };
  const Case cases[] = {
      {":export block", ":export { a: b }", "css", true},
      {":import( block", ":import(\"x.css\") { a: b }", "css", true},
      {"Less mixin with parameters", ".m(@a) { a: b }", "less", true},
      {"Less mixin with an escape and a space", "#m\\.x (@a) { a: b }", "less", true},
      {"a mixin outside Less", ".m(@a) { a: b }", "scss", false},
      {"Less rule without parameters", ".m { a: b }", "less", false},
      {"bare :import(", ":import( { a: b }", "css", true},
      {"a plain prelude", ":exports { a: b }", "css", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The declaration is a root whose enclosing block no node owns.
    TransformIrV0 ir = make_fixture_ir(c.source, {{Kind::Declaration, "a: b"}}, c.language);
    // The block is recorded by hand because no rule node exists to own it; the index on the next
    // line is the declaration's sole tie to the prelude that decides the case.
    ir.block_spans = {*fixture_block(c.source, 0, c.source.size())};
    ir.nodes[0].enclosing_block_index = 0;
    const TransformIrV0 before = ir;
    const auto committed = IrTransactionV0(ir, "pass", 0, WHOLE_SOURCE).commit();
    if (c.accepted) {
      EXPECT_TRUE(committed);
    } else {
      EXPECT_EQ(committed, tl::make_unexpected(error(ErrorKind::OrphanDeclaration, {0})));
      EXPECT_EQ(ir, before);
    }
  }

  // Any rule, at-rule or selector ancestor places a declaration, through
  // ancestors of other kinds; a declaration with a parent is never an orphan.
  TransformIrV0 nested = make_fixture_ir(
      "x: y { a: b }", {{Kind::Value, "x: y { a: b }"}, {Kind::Declaration, "a: b", 0}});
  // A parent alone is not enough: the value above the declaration is not a kind that can hold it,
  // so node 1 is refused.
  EXPECT_EQ(IrTransactionV0(nested, "pass", 0, WHOLE_SOURCE).commit(),
            tl::make_unexpected(error(ErrorKind::OrphanDeclaration, {1})));
  // The same tree passes once its root is a selector, which shows that the ancestor's kind made
  // the difference. The refused commit before left `nested` unchanged, so it can be used again.
  nested.nodes[0].kind = Kind::Selector;
  EXPECT_TRUE(IrTransactionV0(nested, "pass", 0, WHOLE_SOURCE).commit());
}

// The window is half-open and has to contain the whole mutated node. The first case fits exactly;
// the next two cut one byte off either end. An OutsideWindow error carries the node, then the
// window's start and end.
TEST(IrCommit, MutatedNodesMustLieInTheWindow) {
  const auto replace_value = [](IrTransactionV0& t) {
    ASSERT_TRUE(t.mark_node_synthesized(3, "blue", false));
  };
  // The value «red» spans [11, 14).
  check_commit(two_rules(), {"inside", replace_value, std::nullopt}, 11, 14);
  check_commit(
      two_rules(),
      {"ending after the window", replace_value, error(ErrorKind::OutsideWindow, {3, 11, 13})}, 11,
      13);
  check_commit(
      two_rules(),
      {"starting before the window", replace_value, error(ErrorKind::OutsideWindow, {3, 12, 14})},
      12, 14);
  // Here the window is the whole source, so the refusal comes from the id itself: the last node is
  // 5.
  check_commit(two_rules(),
               {"a mutated id that is no node", [](IrTransactionV0& t) { t.add_mutated(6); },
                error(ErrorKind::NodeOutOfRange, {6})});
}

// An edit may remove flagged text together with the whole rule or declaration around it, or
// replace the node by a text that still holds the flagged word. The remaining edits that touch the
// error are refused.
TEST(IrCommit, EditsKeepTextTheParserFlagged) {
  // «colr» in «colr#: red» is flagged: [4, 8) inside the declaration [4, 14).
  const auto flagged = [] {
    TransformIrV0 ir =
        make_fixture_ir("a { colr#: red } b { }", {{Kind::Rule, "a { colr#: red }"},
                                                   {Kind::Selector, "a", 0},
                                                   {Kind::Declaration, "colr#: red", 0},
                                                   {Kind::Value, "red", 2},
                                                   {Kind::Rule, "b { }"},
                                                   {Kind::Selector, "b", 4}});
    // The recorded error covers just «ol», [5, 7), inside the word. That gap between flagged bytes
    // and flagged word is what lets the row with «ol: blue» fail while «colr#: blue» passes.
    ir.parse_error_spans = {{5, 7}};
    ir.parse_error_count = 1;
    return ir;
  };
  // The selector row stretches node 1 over [0, 9), which takes in the error but cuts the
  // declaration [4, 14) in two. Deleting node 4 at [17, 22) meets no error at all.
  const EditCase cases[] = {
      {"delete the rule", [](IrTransactionV0& t) { ASSERT_TRUE(t.delete_node(0)); }, std::nullopt},
      {"delete the declaration", [](IrTransactionV0& t) { ASSERT_TRUE(t.delete_node(2)); },
       std::nullopt},
      {"replace keeping the flagged word",
       [](IrTransactionV0& t) { ASSERT_TRUE(t.mark_node_synthesized(2, "colr#: blue", false)); },
       std::nullopt},
      {"replace keeping only the flagged bytes",
       [](IrTransactionV0& t) { ASSERT_TRUE(t.mark_node_synthesized(2, "ol: blue", false)); },
       error(ErrorKind::ParseErrorOverlap, {2})},
      {"replace the rule keeping the word",
       [](IrTransactionV0& t) { ASSERT_TRUE(t.mark_node_synthesized(0, "a{colr#:red}", false)); },
       std::nullopt},
      {"delete an overlapping selector",
       [](IrTransactionV0& t) { ASSERT_TRUE(t.mark_node_covering_span(1, "", true, 0, 9)); },
       error(ErrorKind::ParseErrorOverlap, {1})},
      {"delete the rule with a non-empty text",
       [](IrTransactionV0& t) { ASSERT_TRUE(t.mark_node_synthesized(0, "x", true)); },
       error(ErrorKind::ParseErrorOverlap, {0})},
      {"a node touching the error, marked without text",
       [](IrTransactionV0& t) { t.add_mutated(2); }, error(ErrorKind::ParseErrorOverlap, {2})},
      {"edit elsewhere", [](IrTransactionV0& t) { ASSERT_TRUE(t.delete_node(4)); }, std::nullopt},
  };
  for (const EditCase& c : cases) check_commit(flagged(), c);
}

// The link, key and parse error checks answer from indices; these are their
// definitions, each a scan over everything, against which many generated
// faults are compared refusal for refusal.
namespace by_definition {

// Visits nodes in id order and looks at a node's parent before its children, which fixes which of
// several faults is reported. Ids are used as indices unchecked, so callers must pass links that
// stay within the node list; dangling links are not modelled here.
std::optional<IrTransactionErrorV0> link_refusal(const TransformIrV0& ir) {
  for (const IrNodeV0& node : ir.nodes) {
    if (node.parent) {
      const std::span<const IrNodeIdV0> siblings = node_children(ir, ir.nodes[*node.parent]);
      if (*node.parent == node.id || std::ranges::find(siblings, node.id) == siblings.end()) {
        return error(ErrorKind::InconsistentLink, {node.id, *node.parent});
      }
    }
    for (IrNodeIdV0 child : node_children(ir, node)) {
      // An absent parent compares unequal to any id, so a listed child without a parent is
      // reported too. A child listed twice under its true parent passes.
      if (ir.nodes[child].parent != node.id) {
        return error(ErrorKind::InconsistentLink, {node.id, child});
      }
    }
  }
  return std::nullopt;
}

// Reports the first key met for the second time, in node order: keys 3, 5, 5, 3 give 5, not 3. An
// indexed check that sorted the keys and took the smallest repeat would disagree.
std::optional<IrTransactionErrorV0> key_refusal(const TransformIrV0& ir) {
  std::vector<uint64_t> seen;
  for (const IrNodeV0& node : ir.nodes) {
    // A deleted node neither claims a key nor collides with one.
    if (node.deleted) continue;
    if (std::ranges::find(seen, node.order_key) != seen.end()) {
      return error(ErrorKind::DuplicateOrderKey, {node.order_key});
    }
    seen.push_back(node.order_key);
  }
  return std::nullopt;
}

// For nodes replaced by a text that keeps no flagged word: the first mutated
// node that overlaps any parse error.
std::optional<IrTransactionErrorV0> overlap_refusal(const TransformIrV0& ir,
                                                    const std::vector<IrNodeIdV0>& mutated) {
  // Follows the order of `mutated`, not of the ids, because the order of marking decides which
  // node is named.
  for (IrNodeIdV0 id : mutated) {
    const IrNodeV0& node = ir.nodes[id];
    for (const auto& [start, end] : ir.parse_error_spans) {
      // Both comparisons are strict, so merely touching is no overlap. Against a node [4, 14), an
      // empty error [5, 5) overlaps, as 5 < 14 and 4 < 5, while [4, 4) does not, as 4 < 4 fails.
      if (start < node.end && node.start < end) return error(ErrorKind::ParseErrorOverlap, {id});
    }
  }
  return std::nullopt;
}

}  // namespace by_definition

// Runs the checks on an IR directly, without a transaction, so faults can be written into a plain
// copy. The window spans the whole source to keep window refusals out of the comparison.
std::optional<IrTransactionErrorV0> refusal_of(const TransformIrV0& ir,
                                               const std::vector<IrNodeIdV0>& mutated) {
  const IrTransactionResultV0<void> checked =
      check_transform_ir_commit(ir, mutated, 0, WHOLE_SOURCE);
  if (checked) return std::nullopt;
  return checked.error();
}

TEST(IrCommit, IndexedChecksAnswerAsTheirDefinitions) {
  // Nested rules, an at-rule and a selector list give the faults a varied tree to land in.
  const TransformIrV0 lowered = lowering::lower_transform_ir_from_source(
      "a { b: c; d: e } f { g { h: i } j: k } @media x { l { m: n; o: p } } q, r { s: t }",
      zavel_syntax::StyleDialect::Scss, "test");
  const size_t count = lowered.nodes.size();
  ASSERT_GT(count, 20u);
  // A fixed seed makes every run draw the same faults, so a failing round, named by the trace, can
  // be repeated.
  std::mt19937 random(7);
  const auto below = [&random](uint64_t bound) { return random() % bound; };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Links: a few parents moved or dropped, children lists shuffled or cut.
    TransformIrV0 links = lowered;
    // One to three faults a round; several at once test that both sides agree on which fault comes
    // first.
    for (uint64_t faults = 1 + below(3); faults > 0; --faults) {
      const IrNodeIdV0 id = below(count);
      // `node_children` returns a view into the IR's storage, so the list is copied before it is
      // changed and handed back to `set_node_children`.
      const std::span<const IrNodeIdV0> listed = node_children(links, links.nodes[id]);
      std::vector<IrNodeIdV0> children(listed.begin(), listed.end());
      switch (below(4)) {
      case 0:
        // The draw stays below `count`, which meets the scan's need for valid indices. It may hit
        // the node itself or its present parent, so some rounds hold no fault.
        links.nodes[id].parent = below(count);
        break;
      case 1:
        links.nodes[id].parent.reset();
        break;
      case 2:
        if (!children.empty()) children.erase(children.begin() + below(children.size()));
        break;
      case 3:
        children.push_back(below(count));
        break;
      }
      set_node_children(links, id, std::move(children));
    }
    // With no mutated nodes, the window and parse error checks have nothing to look at, which
    // leaves the link fault to decide the answer.
    EXPECT_EQ(refusal_of(links, {}), by_definition::link_refusal(links));

    // Keys: some repeated, some on deleted nodes.
    TransformIrV0 keys = lowered;
    for (uint64_t changes = below(4); changes > 0; --changes) {
      IrNodeV0& node = keys.nodes[below(count)];
      // Keys are drawn from a range as small as the node count to make collisions likely. About
      // half the changed nodes are also deleted, so repeats that must be ignored occur as well.
      node.order_key = below(count);
      node.deleted = below(2) == 0;
    }
    EXPECT_EQ(refusal_of(keys, {}), by_definition::key_refusal(keys));

    // Parse errors, empty, short and long, against nodes replaced by a text
    // that keeps none of the source.
    TransformIrV0 errors = lowered;
    for (uint64_t added = below(5); added > 0; --added) {
      const uint64_t start = below(errors.source.size());
      // About one span in three may be up to 39 bytes long, the rest at most 2 and often empty. A
      // long one may end past the source, which the comparison has to bear.
      errors.parse_error_spans.emplace_back(start, start + below(below(3) == 0 ? 40 : 3));
    }
    std::vector<IrNodeIdV0> mutated;
    for (uint64_t marked = 1 + below(4); marked > 0; --marked) {
      const IrNodeIdV0 id = below(count);
      // The source holds no `~`, so this text keeps no flagged word and the simple overlap scan is
      // a full definition. `dirty` is set by hand because no transaction does the marking here.
      set_node_replacement_text(errors, id, "~");
      errors.nodes[id].dirty = true;
      // Ids may repeat and come in any order, as they are drawn.
      mutated.push_back(id);
    }
    EXPECT_EQ(refusal_of(errors, mutated), by_definition::overlap_refusal(errors, mutated));
  }
}

TEST(IrCommit, TelemetryCountsPerThread) {
  reset_transform_ir_metadata_telemetry();
  TransformIrV0 ir = two_rules();
  IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
  ASSERT_TRUE(transaction.delete_node(4));
  ASSERT_TRUE(transaction.mark_node_synthesized(3, "blue", false));
  // Node ids end at 5. The expected total of 3 mutations is the two successful marks above and the
  // one recorded by hand below.
  EXPECT_FALSE(transaction.delete_node(6)) << "a refused mark counts nothing";
  record_transform_ir_mutation();
  ASSERT_TRUE(std::move(transaction).commit());
  // Six nodes less the deleted rule 4 and the synthesized value 3 leave four; the deleted rule's
  // selector 5 still counts.
  EXPECT_EQ(ir.original_node_count, 4u) << "only the node marked deleted leaves the count";
  EXPECT_EQ(ir.synthesized_node_count, 1u);

  const TransformIrMetadataTelemetryV0 expected{
      .metadata_refreshes = 1, .transaction_commits = 1, .mutations = 3};
  EXPECT_EQ(transform_ir_metadata_telemetry_snapshot(), expected);
  TransformIrMetadataTelemetryV0 other_thread;
  // The new thread sees its own mutation and none of the three made here, so its counters started
  // at zero. Joining before `other_thread` is read keeps the two threads from touching it at once.
  std::thread([&other_thread] {
    record_transform_ir_mutation();
    other_thread = transform_ir_metadata_telemetry_snapshot();
  }).join();
  EXPECT_EQ(other_thread, (TransformIrMetadataTelemetryV0{.mutations = 1}));
  EXPECT_EQ(transform_ir_metadata_telemetry_snapshot(), expected);

  count_transform_ir_event(TransformIrTelemetryCounter::Materializations);
  EXPECT_EQ(transform_ir_metadata_telemetry_snapshot().materializations, 1u);
  reset_transform_ir_metadata_telemetry();
  EXPECT_EQ(transform_ir_metadata_telemetry_snapshot(), TransformIrMetadataTelemetryV0{});
}

using zavel_syntax::StyleDialect;

/// A node rendered alone as the renderer prints untouched nodes and nodes
/// whose children are untouched: nothing when deleted, the replacement when
/// dirty, else its source text.
IrRenderResultV0<std::string> render_without_nested_edits(const TransformIrV0& ir, IrNodeIdV0 id) {
  const IrNodeV0& node = ir.nodes[id];
  // Deletion is tested first, so a node that is both deleted and dirty prints nothing.
  if (node.deleted) return std::string();
  if (node.dirty) {
    const std::optional<std::string_view> replacement = node_replacement_text(ir, node);
    if (!replacement) {
      return tl::make_unexpected(
          IrRenderErrorV0{.kind = IrRenderErrorKindV0::MissingReplacementText, .numbers = {id}});
    }
    return std::string(*replacement);
  }
  return ir.source.substr(node.start, node.end - node.start);
}

/// The placed nodes of `spans`, one a line: "id [start,end)".
std::string placed(const RenderedSpanTableV0& spans) {
  // Unplaced nodes leave no line, so an expected text also states which nodes must remain
  // unplaced.
  std::string text;
  for (size_t id = 0; id < spans.size(); ++id) {
    if (!spans[id]) continue;
    text += std::to_string(id) + " [" + std::to_string(spans[id]->first) + "," +
            std::to_string(spans[id]->second) + ")\n";
  }
  return text;
}

TransformIrV0 lower(std::string_view source, StyleDialect dialect = StyleDialect::Scss) {
  return lowering::lower_transform_ir_from_source(source, dialect, "test");
}

/// The id of the last node of `kind` in `ir`.
IrNodeIdV0 last_of_kind(const TransformIrV0& ir, IrNodeKindV0 kind) {
  // Yields 0 when the kind is absent, which looks the same as finding node 0, so a caller's source
  // must contain the kind.
  IrNodeIdV0 last = 0;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.kind == kind) last = node.id;
  }
  return last;
}

// The value lies between the colon and the closing `;`: in «color: blue;» that is [6, 11). If the
// old value text « red » occurs unchanged it is taken as it stands, hence [7, 12) and not [6, 12)
// in «color:  red ;». Without the `;` the value cannot be placed.
TEST(IrSpans, PlacesAReplacedDeclarationsValue) {
  struct Case {
    std::string_view replacement;
    IrRenderResultV0<std::string> placed;
  };
  // «color: red » is node 2, its value « red » node 3.
  const Case cases[] = {
      {"color: blue", tl::make_unexpected(IrRenderErrorV0{
                          .kind = IrRenderErrorKindV0::UnplacedChild, .numbers = {2, 3}})},
      {"color:  red ;", "2 [0,13)\n3 [7,12)\n"},
      {"color: blue;", "2 [0,12)\n3 [6,11)\n"},
  };
  const TransformIrV0 ir = lower("a { color: red }");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replacement);
    // A fresh table for each case, with a slot for every node id, so that no span of an earlier
    // case shows up in the result.
    RenderedSpanTableV0 spans(ir.nodes.size());
    const auto assigned = assign_rendered_subtree_spans(
        ir, 2, 0, c.replacement.size(), c.replacement, spans, render_without_nested_edits);
    EXPECT_EQ(assigned ? IrRenderResultV0<std::string>(placed(spans))
                       : tl::make_unexpected(assigned.error()),
              c.placed);
  }
}

// Flattening turns `b` inside `a` into `a b`, and the rule is looked up by that text. Its chunk
// runs to the start of a later sibling's selector or to the end, without trailing white space: in
// the third row `a c` belongs to an earlier sibling, so the chunk runs on to 16 of 17 bytes.
TEST(IrSpans, NestedRulesAreFoundByTheirExpandedSelectors) {
  struct Case {
    std::string_view source;
    std::string_view flattened;
    std::optional<IrByteSpanV0> last_rule;
  };
  const Case cases[] = {
      {"a { b { } }", "a b { }", IrByteSpanV0{0, 7}},
      {"a { b { } c { } }", "a b { }  a c { } ", IrByteSpanV0{9, 16}},
      // Only a later sibling's selector ends the chunk.
      {"a { c { } b { } }", "a b { }  a c { } ", IrByteSpanV0{0, 16}},
      {"a { b { } }", "b { }", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const TransformIrV0 ir = lower(c.source);
    const IrNodeIdV0 rule = last_of_kind(ir, IrNodeKindV0::Rule);
    EXPECT_EQ(style_rule_offsets_by_nested_selector_chunk(ir, node_children(ir, ir.nodes[0]), rule,
                                                          c.flattened, 0),
              c.last_rule);
    // The start hint has to agree with the chunk search, and to be absent when the search finds
    // nothing.
    EXPECT_EQ(rendered_node_start_hint(ir, rule, c.flattened, 0),
              c.last_rule ? std::optional(c.last_rule->first) : std::nullopt);
  }
}

// A nested selector is joined to its parent's by a space, unless it holds `&`, which the parent's
// selector replaces. A conditional at-rule in between is passed over. There is no answer for a
// rule without a rule above it, nor for an at-rule other than `@nest`.
TEST(IrSpans, ExpandsNestedSelectors) {
  struct Case {
    std::string_view source;
    IrNodeKindV0 kind;
    std::optional<std::string> expanded;
  };
  const Case cases[] = {
      {"a { b { } }", Kind::Rule, "a b"},
      {"a { &.x { } }", Kind::Rule, "a.x"},
      {"a { @media x { b { } } }", Kind::Rule, "a b"},
      {"@media x { b { } }", Kind::Rule, std::nullopt},
      {"a { @nest .p & { } }", Kind::AtRule, ".p a"},
      {"a { @media x { } }", Kind::AtRule, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const TransformIrV0 ir = lower(c.source);
    const IrNodeIdV0 id = last_of_kind(ir, c.kind);
    EXPECT_EQ(c.kind == Kind::Rule ? expanded_style_rule_selector(ir, id)
                                   : expanded_nest_at_rule_selector(ir, id),
              c.expanded);
  }
}

/// A locator's question, a new text searched from a cursor, and its answer.
struct LocatorCase {
  std::string_view text;
  uint64_t cursor;
  std::optional<IrByteSpanV0> found;
};

// The answer runs from the cursor to the `{`, so «b » gives [0, 2) with its space. From cursor 1
// nothing but that space is left and the answer is the empty [1, 1); cursor 3 is already past the
// brace.
TEST(IrSpans, LocatesARulesSelectorBeforeItsBlock) {
  const LocatorCase cases[] = {
      {"a { color: blue }", 0, IrByteSpanV0{0, 2}},
      {"b { color: red }", 0, IrByteSpanV0{0, 2}},
      {"b { color: red }", 1, IrByteSpanV0{1, 1}},
      {"b { color: red }", 3, std::nullopt},
      {"color: red", 0, std::nullopt},
      // Braces in a comment or a string open no block.
      {"b /* { */ { color: red }", 0, IrByteSpanV0{0, 10}},
      {"b[title='{'] { color: red }", 0, IrByteSpanV0{0, 13}},
      // A `{` that no later `}` closes opens no block either.
      {"b { color: red", 0, std::nullopt},
      {"} b { color: red", 0, std::nullopt},
  };
  const TransformIrV0 ir = lower("a { color: red }");
  for (const LocatorCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The text stands for the new text of the selector's parent rule, whose blocks bound the
    // search.
    NewTextBlocks rule_text(ir, *ir.nodes[1].parent, c.text, true, render_without_nested_edits);
    EXPECT_EQ(rule_text.selectors().locate(1, c.cursor), c.found);
  }
}

// The numbers describe «red» at [11, 14) becoming «blue». Offsets up to 11 stay, those from 14 on
// shift by one, and 12 and 13 lie inside the replaced word and have no counterpart. Both borders
// are included, so spans that touch the change can still be projected.
TEST(IrSpans, ProjectsOffsetsOfTheSharedPrefixAndTail) {
  const TextProjectionV0 projection{
      .prefix_len = 11, .old_suffix_start = 14, .new_suffix_start = 15};
  EXPECT_EQ(project_text_offset(projection, 11), 11u);
  EXPECT_EQ(project_text_offset(projection, 12), std::nullopt);
  EXPECT_EQ(project_text_offset(projection, 13), std::nullopt);
  EXPECT_EQ(project_text_offset(projection, 14), 15u);
}

// The replaced ancestor starts at 100 in the output, which is added to each projected offset: in
// the first row the value [10, 14) becomes [110, 115). Where an end falls inside the changed part,
// as in the last two rows, the node is found by its block or its expanded selector instead.
TEST(IrSpans, PlacesUntouchedNodesInsideAReplacedAncestor) {
  struct Case {
    const char* name;
    std::string_view source;
    std::string_view replacement;
    TextProjectionV0 projection;
    IrNodeIdV0 node;
    std::string placed;
  };
  const Case cases[] = {
      {"through the shared prefix and tail",
       "a { color: red; top: 0 }",
       "a { color: blue; top: 0 }",
       {11, 14, 15},
       2,
       "2 [104,116)\n3 [110,115)\n"},
      {"past the change",
       "a { color: red; top: 0 }",
       "a { color: blue; top: 0 }",
       {11, 14, 15},
       4,
       "4 [117,124)\n5 [121,124)\n"},
      {"a selector before the first block",
       "a { color: red; top: 0 }",
       "b, c { top: 0 }",
       {0, 15, 6},
       1,
       "1 [100,105)\n"},
      {"a nested rule at its expanded selector",
       "a { b { c: d } }",
       "a { } a b{c:d;}",
       {4, 15, 14},
       2,
       "2 [106,115)\n3 [106,109)\n4 [110,114)\n5 [112,113)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransformIrV0 ir = lower(c.source);
    RenderedSpanTableV0 spans(ir.nodes.size());
    const auto assigned = assign_projected_original_subtree_spans(
        ir, c.node, 100, c.projection, 0, c.replacement,
        lowering::block_spans_for_ir_text(ir.language, c.replacement), spans,
        render_without_nested_edits);
    ASSERT_TRUE(assigned) << static_cast<int>(assigned.error().kind);
    EXPECT_EQ(placed(spans), c.placed);
  }
}

TEST(IrSpans, CopiesAndDeletionsKeepTheSubtreeTogether) {
  const TransformIrV0 ir = lower("a { color: red }");
  RenderedSpanTableV0 spans(ir.nodes.size());
  // The copy shifts by 50 - 4 = 46, so the declaration [4, 15) lands on [50, 61) and its value
  // [10, 15) on [56, 61).
  ASSERT_TRUE(assign_direct_original_subtree_spans(ir, 2, 50, 4, spans));
  EXPECT_EQ(placed(spans), "2 [50,61)\n3 [56,61)\n");
  // A copied text that starts at 5 does not hold the declaration's first byte at 4, so the node is
  // refused and not given a span before its container.
  EXPECT_EQ(assign_direct_original_subtree_spans(ir, 2, 50, 5, spans),
            tl::make_unexpected(
                IrRenderErrorV0{.kind = IrRenderErrorKindV0::UnplacedChild, .numbers = {2, 2}}));

  RenderedSpanTableV0 deleted(ir.nodes.size());
  assign_deleted_subtree_spans(ir, 2, 7, deleted);
  EXPECT_EQ(placed(deleted), "2 [7,7)\n3 [7,7)\n");
}

// The property name comes from the old declaration [4, 14), and a match includes its `;`, as in
// [2, 13). With cursor 1 the first `color`, at 0, is already behind, so the second at 11 is found.
// A declaration with no closing `;` is not matched.
TEST(IrSpans, DeclarationsAreFoundByProperty) {
  // The declaration «color: red» of «a { color: red }».
  const LocatorCase cases[] = {
      {"x;color:blue;top:0;", 0, IrByteSpanV0{2, 13}},
      {"color:blue;color:red;", 1, IrByteSpanV0{11, 21}},
      {"color:blue", 0, std::nullopt},
      {"top:0;", 0, std::nullopt},
  };
  for (const LocatorCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(declaration_offsets_by_property("a { color: red }", {4, 14}, c.text, c.cursor),
              c.found);
  }
}

}  // namespace
}  // namespace commit_test
}  // namespace zavel_transform_cst::transform_ir::testing
