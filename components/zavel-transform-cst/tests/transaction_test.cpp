/*
 * Checks how edits to an IR are staged on a working copy and handed over on commit. The tests
 * build small sheets by hand or by lowering, open a transaction, mark, delete, insert or splice
 * nodes, and read ids, order keys, origins and child lists before or after the commit. Node ids
 * are positions in the node vector, so copies are appended there, while document order is held by
 * the order keys, the roots and the child lists. The telemetry counters live outside the IR, so a
 * test that reads them resets them first. The last tests ask whether a subtree holds an edit, with
 * and without remembered answers.
 */
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"
#include "zavel-transform-cst/tests/ir_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_cst::transform_ir::testing {
namespace transaction_test {
namespace {

/// «a { color: red }»: rule 0, selector 1, declaration 2, value 3.
TransformIrV0 one_rule() {
  // The third field of an entry names its parent by position in this list; an entry without one is
  // a root. `color: red` lies at bytes [4, 14), which the marking test relies on.
  return make_fixture_ir("a { color: red }", {{Kind::Rule, "a { color: red }"},
                                              {Kind::Selector, "a", 0},
                                              {Kind::Declaration, "color: red", 0},
                                              {Kind::Value, "red", 2}});
}

/// «x{} y{}»: rule 0 with selector 1, rule 2 with selector 3.
TransformIrV0 two_rules() {
  // `y{}` starts at byte 4, after a space at byte 3 that belongs to neither rule. Copies spliced
  // before rule 2 are placed at that offset.
  return make_fixture_ir("x{} y{}", {{Kind::Rule, "x{}"},
                                     {Kind::Selector, "x", 0},
                                     {Kind::Rule, "y{}"},
                                     {Kind::Selector, "y", 2}});
}

TEST(IrTransaction, MarkingGivesTheNodeAnOriginLabelledWithTheTransaction) {
  TransformIrV0 ir = one_rule();
  // The counters outlive a single test, so the count of 2 read below needs a start from zero.
  reset_transform_ir_metadata_telemetry();
  IrTransactionV0 transaction(ir, "rule-deduplication", 0, WHOLE_SOURCE);

  ASSERT_TRUE(transaction.delete_node(2));
  const IrNodeV0& deleted = transaction.working().nodes[2];
  EXPECT_TRUE(deleted.dirty);
  EXPECT_TRUE(deleted.deleted);
  EXPECT_EQ(node_replacement_text(transaction.working(), deleted), "");
  // The fixture brings one origin for each of its four nodes, 0 to 3, so the first one a mark adds
  // gets index 4.
  EXPECT_EQ(deleted.origin, 4u);
  EXPECT_EQ(std::get<SynthesizedTextOriginV0>(transaction.working().origins[4]).sources,
            (std::vector<IrNodeIdV0>{2}));
  EXPECT_EQ(origin_label(transaction.working(), transaction.working().origins[4]),
            "rule-deduplication");
  // Deletion empties the text but leaves the span, which still tells where in the source the node
  // stood.
  EXPECT_EQ(std::pair(deleted.start, deleted.end), std::pair(uint64_t{4}, uint64_t{14}));

  // Marking again with the flag clear revives the node with the new text.
  ASSERT_TRUE(transaction.mark_node_synthesized(2, "color: blue", false));
  EXPECT_FALSE(transaction.working().nodes[2].deleted);
  EXPECT_EQ(node_replacement_text(transaction.working(), transaction.working().nodes[2]),
            "color: blue");
  // The record of marks is a log and not a set: node 2, marked twice, is listed twice.
  EXPECT_EQ(transaction.mutated(), (std::vector<IrNodeIdV0>{2, 2}));
  EXPECT_EQ(transform_ir_metadata_telemetry_snapshot().mutations, 2u);
  EXPECT_EQ(ir, one_rule()) << "the edited IR changes only on commit";
}

/// «a { b: c é }»: the declaration «b: c» is node 2 at [4, 8); «é» takes
/// bytes 9 and 10.
TransformIrV0 declaration_before_e_acute() {
  return make_fixture_ir("a { b: c é }", {{Kind::Rule, "a { b: c é }"},
                                          {Kind::Selector, "a", 0},
                                          {Kind::Declaration, "b: c", 0},
                                          {Kind::Value, "c", 2}});
}

TEST(IrTransaction, TransactionsOfOneProducerShareItsLabel) {
  TransformIrV0 ir = one_rule();
  // Two marks in a transaction add two origins, so after the fixture's four come 2 + 2 for
  // `minify` and 2 for `merge`, ten in all. The second `minify` has to reuse the label already
  // stored, which is why the label list ends with two entries and not three.
  for (const char* label : {"minify", "minify", "merge"}) {
    IrTransactionV0 transaction(ir, label, 0, WHOLE_SOURCE);
    ASSERT_TRUE(transaction.mark_node_synthesized(3, "blue", false));
    ASSERT_TRUE(transaction.mark_node_synthesized(1, "b", false));
    // The commit has to come before the next round, since a transaction works on the IR as it
    // stands when the transaction is opened.
    ASSERT_TRUE(std::move(transaction).commit());
  }
  EXPECT_EQ(ir.producer_labels, (std::vector<std::string>{"minify", "merge"}));
  std::vector<std::string_view> labels;
  for (const NodeTextOriginV0& origin : ir.origins) labels.push_back(origin_label(ir, origin));
  EXPECT_EQ(labels,
            (std::vector<std::string_view>{"fixture", "fixture", "fixture", "fixture", "minify",
                                           "minify", "minify", "minify", "merge", "merge"}));
}

TEST(IrTransaction, RefusedMarksChangeNothing) {
  struct Case {
    const char* name;
    IrNodeIdV0 id;
    uint64_t start;
    uint64_t end;
    IrTransactionErrorV0 expected;
  };
  // A span counts bytes, its end excluded. It must hold the node's own [4, 8), stay within the 13
  // bytes of the source and cut no character: `é` is bytes 9 and 10, so an end of 10 falls inside
  // it. The first case has a good span, which leaves the id as the one thing to refuse. The error
  // carries the id and, for a bad span, the span as well.
  const Case cases[] = {
      {"id equal to the node count", 4, 4, 8, error(ErrorKind::NodeOutOfRange, {4})},
      {"starting inside the node", 2, 5, 8, error(ErrorKind::InvalidSpan, {2, 5, 8})},
      {"ending before the node ends", 2, 4, 7, error(ErrorKind::InvalidSpan, {2, 4, 7})},
      {"ending beyond the source", 2, 4, 14, error(ErrorKind::InvalidSpan, {2, 4, 14})},
      {"splitting «é»", 2, 4, 10, error(ErrorKind::InvalidSpan, {2, 4, 10})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransformIrV0 ir = declaration_before_e_acute();
    // Taken before the transaction opens, so a refused mark that left half its work behind, such
    // as an added origin, shows as a difference.
    const TransformIrV0 before = ir;
    IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
    EXPECT_EQ(transaction.mark_node_covering_span(c.id, "x", false, c.start, c.end),
              tl::make_unexpected(c.expected));
    EXPECT_EQ(transaction.working(), before);
    EXPECT_TRUE(transaction.mutated().empty());
  }
}

// End 11 is the first byte after `é`, one beyond the end refused above. The span grows from [4, 8)
// to [4, 11) and the new text stands for all of it, so `é` goes along with the old declaration.
TEST(IrTransaction, CoveringSpanWidensTheMarkedNode) {
  TransformIrV0 ir = declaration_before_e_acute();
  IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
  ASSERT_TRUE(transaction.mark_node_covering_span(2, "b: e", false, 4, 11));
  const IrNodeV0& node = transaction.working().nodes[2];
  EXPECT_EQ(std::pair(node.start, node.end), std::pair(uint64_t{4}, uint64_t{11}));
  EXPECT_TRUE(node.dirty);
  EXPECT_EQ(node_replacement_text(transaction.working(), node), "b: e");
}

// Inserting only links a node that is already in the node vector. The node's parent decides the
// list, the roots when it has none, and the id goes before the anchor if that list holds the
// anchor, else to the end.
TEST(IrTransaction, InsertsBeforeTheAnchorOrAtTheEnd) {
  TransformIrV0 ir = two_rules();
  IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
  TransformIrV0& working = transaction.working();
  // The id has to equal the position the node gets in the vector, as lists and lookups index by
  // it.
  working.nodes.push_back(IrNodeV0{.id = 4, .order_key = 4, .kind = Kind::Rule});
  working.nodes.push_back(IrNodeV0{.parent = 0, .id = 5, .order_key = 5, .kind = Kind::Selector});

  transaction.insert_node_in_parent(2, 4);
  EXPECT_EQ(working.roots, (std::vector<IrNodeIdV0>{0, 4, 2}));
  transaction.insert_node_in_parent(2, 5);  // 2 is not a child of 0
  EXPECT_EQ(children_of(working, 0), (std::vector<IrNodeIdV0>{1, 5}));
  // Linking is not a mark: the caller that added the nodes finds nothing recorded for them.
  EXPECT_TRUE(transaction.mutated().empty());
}

// The fragment's source is shared out among its roots without loss. The first copy starts at byte
// 0, so it takes the comment, and it ends where `b{}` starts, at byte 10, so it takes the space
// too. The last copy runs to the end of the source.
TEST(IrTransaction, SplicedRootsCarryTheTextBeforeTheNextRoot) {
  TransformIrV0 ir = two_rules();
  const TransformIrV0 other = make_fixture_ir("/*c*/ a{} b{}", {{Kind::Rule, "a{}"},
                                                                {Kind::Selector, "a", 0},
                                                                {Kind::Rule, "b{}"},
                                                                {Kind::Selector, "b", 2}});
  reset_transform_ir_metadata_telemetry();
  IrTransactionV0 transaction(ir, "import-inline", 0, WHOLE_SOURCE);

  auto roots = transaction.insert_ir_roots_before(2, other);
  ASSERT_TRUE(roots) << static_cast<int>(roots.error().kind);
  // Copies are numbered from the old node count, 4, in preorder: `a{}` and its selector get 4 and
  // 5, `b{}` and its selector 6 and 7. The call returns the roots alone.
  EXPECT_EQ(*roots, (std::vector<IrNodeIdV0>{4, 6}));
  const TransformIrV0& working = transaction.working();
  EXPECT_EQ(working.roots, (std::vector<IrNodeIdV0>{0, 4, 6, 2}));
  EXPECT_EQ(node_replacement_text(working, working.nodes[4]), "/*c*/ a{} ");
  EXPECT_EQ(node_replacement_text(working, working.nodes[5]), "a");
  EXPECT_EQ(node_replacement_text(working, working.nodes[6]), "b{}");
  EXPECT_EQ(children_of(working, 4), (std::vector<IrNodeIdV0>{5}));
  EXPECT_EQ(working.nodes[5].parent, 4u);

  // The copies take the anchor's old key onwards in preorder; the anchor and
  // everything after it move up by the four spliced nodes.
  std::vector<uint64_t> keys;
  // In numbers: anchor 2 goes from key 2 to 6 and its selector from 3 to 7, while the copies 4 to
  // 7 fill the keys 2 to 5. The list below is in id order, so it does not rise steadily.
  for (const IrNodeV0& node : working.nodes) keys.push_back(node.order_key);
  EXPECT_EQ(keys, (std::vector<uint64_t>{0, 1, 6, 7, 2, 3, 4, 5}));
  for (IrNodeIdV0 id = 4; id < 8; ++id) {
    SCOPED_TRACE(id);
    const IrNodeV0& copy = working.nodes[id];
    // The fragment's offsets mean nothing in this source, so a copy gets an empty span at the
    // anchor's start, byte 4, and an origin that names the anchor as its source node.
    EXPECT_EQ(std::pair(copy.start, copy.end), std::pair(uint64_t{4}, uint64_t{4}));
    EXPECT_TRUE(copy.dirty);
    EXPECT_EQ(std::get<SynthesizedTextOriginV0>(working.origins[copy.origin]).sources,
              (std::vector<IrNodeIdV0>{2}));
    EXPECT_EQ(origin_label(working, working.origins[copy.origin]), "import-inline");
  }
  EXPECT_EQ(transaction.mutated(), (std::vector<IrNodeIdV0>{4, 5, 6, 7}));
  // The telemetry counts the whole splice once, though four nodes are recorded as mutated.
  EXPECT_EQ(transform_ir_metadata_telemetry_snapshot().mutations, 1u);
  EXPECT_TRUE(std::move(transaction).commit());
  EXPECT_EQ(ir.synthesized_node_count, 4u);
}

// Room for more nodes changes nothing of the copy or of the edited IR.
TEST(IrTransaction, ACopyWithRoomIsTheSameCopy) {
  TransformIrV0 ir = two_rules();
  const TransformIrV0 before = ir;
  const IrTransactionV0 plain(ir, "pass", 0, WHOLE_SOURCE);
  const IrTransactionV0 roomy(ir, "pass", 0, WHOLE_SOURCE, 100);
  EXPECT_EQ(roomy.working(), plain.working());
  EXPECT_EQ(ir, before);
  // Vector equality ignores capacity, so the comparisons above cannot see the extra room and it is
  // checked by itself. Origins need it as well as nodes, because a spliced copy brings one of
  // each.
  EXPECT_GE(roomy.working().nodes.capacity(), ir.nodes.size() + 100);
  EXPECT_GE(roomy.working().origins.capacity(), ir.origins.size() + 100);
}

// A transaction that takes its IR over commits what one working on a copy
// commits, revision included, and leaves nothing to take back.
TEST(IrTransaction, TakingTheIrOverCommitsWhatACopyCommits) {
  TransformIrV0 copied = two_rules();
  copied.revision = 7;
  // Copied before either transaction opens, so both start from equal IRs at revision 7.
  TransformIrV0 taken = copied;
  IrTransactionV0 on_copy(copied, "pass", 0, WHOLE_SOURCE);
  IrTransactionV0 taking = IrTransactionV0::taking_over(taken, "pass", 0, WHOLE_SOURCE, 100);
  // The nodes have been moved into the transaction, so `taken` is no usable sheet until the commit
  // puts the result back.
  EXPECT_TRUE(taken.nodes.empty());
  EXPECT_GE(taking.working().origins.capacity(), on_copy.working().origins.size() + 100);
  for (IrTransactionV0* transaction : {&on_copy, &taking}) {
    // The span takes in the space at byte 3, so the node grows from [4, 7) to [3, 7).
    ASSERT_TRUE(transaction->mark_node_covering_span(2, "y {}", false, 3, 7));
    ASSERT_TRUE(transaction->delete_node(1));
  }
  ASSERT_TRUE(std::move(on_copy).commit());
  ASSERT_TRUE(std::move(taking).commit());
  EXPECT_EQ(taken, copied);
  EXPECT_EQ(taken.revision, 8u);
  // A transaction on a copy would have an old IR to give back. This one moved it out at the start,
  // so what remains is an IR that is empty but for the old revision, 7.
  EXPECT_EQ(std::move(taking).take_replaced_ir(), TransformIrV0{.revision = 7});
}

// Splicing before several anchors at once leaves the working copy as
// splicing before each in turn does.
TEST(IrTransaction, SplicesBeforeManyAnchorsAsOneAfterTheOther) {
  const TransformIrV0 a = make_fixture_ir("a{}", {{Kind::Rule, "a{}"}, {Kind::Selector, "a", 0}});
  const TransformIrV0 bc = make_fixture_ir("b{} c{}", {{Kind::Rule, "b{}"},
                                                       {Kind::Selector, "b", 0},
                                                       {Kind::Rule, "c{}"},
                                                       {Kind::Selector, "c", 2}});
  TransformIrV0 one_by_one_ir = two_rules();
  IrTransactionV0 one_by_one(one_by_one_ir, "pass", 0, WHOLE_SOURCE);
  ASSERT_TRUE(one_by_one.insert_ir_roots_before(2, bc));
  ASSERT_TRUE(one_by_one.insert_ir_roots_before(0, a));

  TransformIrV0 at_once_ir = two_rules();
  IrTransactionV0 at_once(at_once_ir, "pass", 0, WHOLE_SOURCE);
  // Ids follow the order of this list and not the place in the sheet: the copies of `bc` get 4 to
  // 7 and those of `a` 8 and 9, though `a` lands first. The single splices above run in the same
  // order; in another order the ids would differ and the comparison would fail.
  const IrRootSpliceV0 splices[] = {{2, &bc}, {0, &a}};
  const auto roots = at_once.insert_ir_roots_before_each(splices);
  ASSERT_TRUE(roots);
  EXPECT_EQ(*roots, (std::vector<std::vector<IrNodeIdV0>>{{4, 6}, {8}}));
  EXPECT_EQ(at_once.working().roots, (std::vector<IrNodeIdV0>{8, 0, 4, 6, 2}));
  EXPECT_EQ(at_once.working(), one_by_one.working());
  EXPECT_EQ(at_once.mutated(), one_by_one.mutated());

  // Anchor 0 is good and 99 is not. The list is refused as a whole, so the first entry may leave
  // no copy behind.
  const IrRootSpliceV0 missing[] = {{0, &a}, {99, &a}};
  const TransformIrV0 before = at_once.working();
  EXPECT_EQ(at_once.insert_ir_roots_before_each(missing),
            tl::make_unexpected(error(ErrorKind::NodeOutOfRange, {99})));
  EXPECT_EQ(at_once.working(), before);
}

/// `ir` with its child lists laid out in node order: two IRs that link the
/// same children then compare equal however their lists were grown.
TransformIrV0 with_child_lists_in_node_order(TransformIrV0 ir) {
  // The lists are gathered in a separate vector because `children` is a view into `ir.child_ids`;
  // writing there during the loop would overwrite lists not yet read.
  std::vector<IrNodeIdV0> ids;
  for (IrNodeV0& node : ir.nodes) {
    const std::span<const IrNodeIdV0> children = node_children(ir, node);
    // Set only after the old list was looked up through it. The length of the list stays as it is,
    // since the same ids are appended in the same order.
    node.child_list.first = static_cast<uint32_t>(ids.size());
    ids.insert(ids.end(), children.begin(), children.end());
  }
  ir.child_ids = std::move(ids);
  return ir;
}

// Many anchors, each alone in the block of its own at-rule, as when nested
// rules are moved out of many `@layer` blocks: each copy lands just before
// its anchor in that block, and the roots list gets the copy spliced before
// a root, as splicing before each anchor in turn leaves them.
TEST(IrTransaction, SplicesBeforeAnchorsInManyListsAsOneAfterTheOther) {
  constexpr int BLOCKS = 300;
  std::string sheet;
  for (int i = 0; i < BLOCKS; ++i) {
    sheet += "@layer l" + std::to_string(i) + " { .a" + std::to_string(i) + " { color: red } }\n";
  }
  const TransformIrV0 ir =
      lowering::lower_transform_ir_from_source(sheet, zavel_syntax::StyleDialect::Css, "test");
  // All the splices point to this one fragment, so it has to stay alive and unchanged until the
  // last of them is done.
  const TransformIrV0 fragment =
      make_fixture_ir("x{}", {{Kind::Rule, "x{}"}, {Kind::Selector, "x", 0}});
  std::vector<IrRootSpliceV0> splices;
  for (const IrNodeV0& node : ir.nodes) {
    // `parent` is an optional, so this asks whether there is a parent at all; a parent with id 0
    // still counts.
    if (node.kind == Kind::Rule && node.parent) splices.push_back({node.id, &fragment});
  }
  // One nested rule for each block is what the test needs, and it also makes sure that `back()`
  // below has an element.
  ASSERT_EQ(splices.size(), std::size_t{BLOCKS});
  // The last block's at-rule, a root, takes a copy before it too.
  splices.push_back({*ir.nodes[splices.back().anchor].parent, &fragment});

  TransformIrV0 one_by_one_ir = ir;
  IrTransactionV0 one_by_one(one_by_one_ir, "pass", 0, WHOLE_SOURCE);
  for (const IrRootSpliceV0& splice : splices) {
    ASSERT_TRUE(one_by_one.insert_ir_roots_before(splice.anchor, *splice.fragment));
  }
  TransformIrV0 at_once_ir = ir;
  IrTransactionV0 at_once(at_once_ir, "pass", 0, WHOLE_SOURCE);
  const auto roots = at_once.insert_ir_roots_before_each(splices);
  ASSERT_TRUE(roots);
  // The two ways may lay out the shared child-id vector differently, so the layout is evened out
  // first. Ids, keys and the order within each list still have to agree.
  EXPECT_EQ(with_child_lists_in_node_order(at_once.working()),
            with_child_lists_in_node_order(one_by_one.working()));
  for (std::size_t i = 0; i < splices.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ((*roots)[i].size(), 1u);
    const IrNodeV0& anchor = at_once.working().nodes[splices[i].anchor];
    const std::vector<IrNodeIdV0> list =
        anchor.parent ? children_of(at_once.working(), *anchor.parent) : at_once.working().roots;
    const auto at = std::ranges::find(list, anchor.id);
    // An anchor at the front would have nothing before it, and `std::prev` would step outside the
    // list, so the test stops here.
    ASSERT_NE(at, list.begin());
    EXPECT_EQ(*std::prev(at), (*roots)[i].front());
  }
  EXPECT_TRUE(std::move(at_once).commit());
}

// After one splice the keys run out of node order (the copies come last
// with low keys); a later splice still moves each node up by the copies of
// every anchor at or below its key, and copies a fragment's children in
// document order however its lists hold them.
TEST(IrTransaction, SplicingShiftsKeysOutOfNodeOrderAndCopiesChildrenInDocumentOrder) {
  const TransformIrV0 a = make_fixture_ir("a{}", {{Kind::Rule, "a{}"}, {Kind::Selector, "a", 0}});
  TransformIrV0 ir = two_rules();
  IrTransactionV0 first(ir, "pass", 0, WHOLE_SOURCE);
  ASSERT_TRUE(first.insert_ir_roots_before(2, a));
  ASSERT_TRUE(std::move(first).commit());

  TransformIrV0 bc = make_fixture_ir("b{c:d;e:f}", {{Kind::Rule, "b{c:d;e:f}"},
                                                    {Kind::Selector, "b", 0},
                                                    {Kind::Declaration, "c:d;", 0},
                                                    {Kind::Declaration, "e:f", 0}});
  // The list now runs backwards: the declarations 3 and 2, then the selector 1. The copies must
  // still come out in document order below.
  set_node_children(bc, 0, {3, 2, 1});
  IrTransactionV0 second(ir, "pass", 0, WHOLE_SOURCE);
  std::vector<uint64_t> keys;
  for (const IrNodeV0& node : second.working().nodes) keys.push_back(node.order_key);
  // The keys expected after the second splice are worked out from these, so the test stops if the
  // first one left others.
  ASSERT_EQ(keys, (std::vector<uint64_t>{0, 1, 4, 5, 2, 3}));
  const IrRootSpliceV0 splices[] = {{4, &bc}, {2, &a}};
  ASSERT_TRUE(second.insert_ir_roots_before_each(splices));
  const TransformIrV0& working = second.working();
  keys.clear();
  for (const IrNodeV0& node : working.nodes) keys.push_back(node.order_key);
  // Anchor 4 has key 2 and takes four copies; anchor 2 has key 4 and takes two. Node 4 moves to 2
  // + 4 = 6 and node 2 to 4 + 4 + 2 = 10, while nodes 0 and 1 lie below both anchors and stay. The
  // copies of `bc`, ids 6 to 9, take keys 2 to 5; those of `a`, ids 10 and 11, start at 4 + 4 = 8.
  EXPECT_EQ(keys, (std::vector<uint64_t>{0, 1, 10, 11, 6, 7, 2, 3, 4, 5, 8, 9}));
  EXPECT_EQ(children_of(working, 6), (std::vector<IrNodeIdV0>{7, 8, 9}));
  EXPECT_EQ(node_replacement_text(working, working.nodes[7]), "b");
  EXPECT_EQ(node_replacement_text(working, working.nodes[8]), "c:d;");
  EXPECT_EQ(node_replacement_text(working, working.nodes[9]), "e:f");
}

// With `b{}` deleted no live root follows `a{}`, so its copy carries the source to the end, ` b{}`
// included. The deleted selector of `a{}` gets no copy, nor does the selector of `b{}`, which is
// not flagged itself but hangs below a deleted root.
TEST(IrTransaction, SplicingSkipsDeletedRootsAndSubtrees) {
  TransformIrV0 other = make_fixture_ir("a{} b{}", {{Kind::Rule, "a{}"},
                                                    {Kind::Selector, "a", 0},
                                                    {Kind::Rule, "b{}"},
                                                    {Kind::Selector, "b", 2}});
  other.nodes[1].deleted = true;
  other.nodes[2].deleted = true;
  TransformIrV0 ir = two_rules();
  IrTransactionV0 transaction(ir, "pass", 0, WHOLE_SOURCE);
  auto roots = transaction.insert_ir_roots_before(0, other);
  ASSERT_TRUE(roots);
  EXPECT_EQ(*roots, (std::vector<IrNodeIdV0>{4}));
  EXPECT_EQ(node_replacement_text(transaction.working(), transaction.working().nodes[4]),
            "a{} b{}");
  EXPECT_TRUE(children_of(transaction.working(), 4).empty());

  // With no live root left there is nothing to copy: the call succeeds with an empty list, and
  // neither the working copy nor the record of mutated nodes changes.
  other.nodes[0].deleted = true;
  const TransformIrV0 before = transaction.working();
  auto none = transaction.insert_ir_roots_before(0, other);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(transaction.working(), before);
  EXPECT_EQ(transaction.mutated(), (std::vector<IrNodeIdV0>{4}));

  // The anchor is checked even when the fragment has nothing to give. The working copy holds nodes
  // 0 to 4, so 9 is refused.
  EXPECT_EQ(transaction.insert_ir_roots_before(9, other),
            tl::make_unexpected(error(ErrorKind::NodeOutOfRange, {9})));
}

// The value, node 3, hangs below declaration 2, which hangs below rule 0, so its mark is seen from
// 0 but not from selector 1. Deleting 2 takes both 2 and 3 out of the count: 4 - 2 = 2.
TEST(IrTransaction, SubtreeQueriesSeeDeletionAndMarks) {
  TransformIrV0 ir = one_rule();
  EXPECT_EQ(active_subtree_node_count(ir, 0), 4u);
  EXPECT_FALSE(node_subtree_has_mutation(ir, 0));
  ir.nodes[3].dirty = true;
  EXPECT_TRUE(node_subtree_has_mutation(ir, 0));
  EXPECT_FALSE(node_subtree_has_mutation(ir, 1));
  ir.nodes[2].deleted = true;
  EXPECT_EQ(active_subtree_node_count(ir, 0), 2u) << "a deleted node hides its subtree";
}

// A chain of nodes each holding the next, far deeper than a recursive walk
// could go on a small stack, its one edit at the bottom.
TransformIrV0 deep_chain(std::size_t depth) {
  // `depth` must be at least 1, as `back()` below needs a node. The roots list stays empty, since
  // the queries start from a node id.
  TransformIrV0 ir;
  ir.nodes.resize(depth);
  for (std::size_t id = 0; id < depth; ++id) {
    ir.nodes[id].id = id;
    if (id > 0) ir.nodes[id].parent = id - 1;
    if (id + 1 < depth) set_node_children(ir, id, {id + 1});
  }
  ir.nodes.back().dirty = true;
  return ir;
}

TEST(IrTransaction, SubtreeMutationsOfADeepTreeWithAndWithoutRememberedAnswers) {
  constexpr std::size_t DEPTH = 200'000;
  const TransformIrV0 ir = deep_chain(DEPTH);
  EXPECT_TRUE(node_subtree_has_mutation(ir, 0));
  {
    SubtreeMutationAnswers answers(ir);
    // Asking halfway down first means that the root is asked about when an answer from below it is
    // already known.
    EXPECT_TRUE(answers.has_mutation(DEPTH / 2));
    EXPECT_TRUE(answers.has_mutation(0));
    // Answers are per IR: another one is asked afresh.
    TransformIrV0 clean = ir;
    // `answers` is still alive here and `clean` has the same ids as `ir`, so an answer remembered
    // for `ir` must not be given for it.
    clean.nodes.back().dirty = false;
    EXPECT_FALSE(node_subtree_has_mutation(clean, 0));
  }
  // A broken IR whose children lists go round holds no edit and ends.
  TransformIrV0 cycle = deep_chain(3);
  // The edit has to go, or a walk would find it and stop before it came round to node 0 again.
  cycle.nodes.back().dirty = false;
  set_node_children(cycle, 2, {0});
  EXPECT_FALSE(node_subtree_has_mutation(cycle, 0));
  SubtreeMutationAnswers answers(cycle);
  EXPECT_FALSE(answers.has_mutation(1));
}

// Under a scope, the nodes decided at once (children after their parent)
// and those left to the walk (a child listed before its parent) answer as
// the walk does alone, wherever the one edit sits.
TEST(IrTransaction, RememberedSubtreeAnswersMatchTheWalk) {
  // The tree is 0 over 1 and 2, 2 over 4, and 4 over 3, so node 3 is the child listed before its
  // parent. With the edit on 3, nodes 3, 4, 2 and 0 answer true and node 1 false; with the edit on
  // 1, just 1 and 0 do.
  TransformIrV0 ir;
  ir.nodes.resize(5);
  for (std::size_t id = 0; id < ir.nodes.size(); ++id) ir.nodes[id].id = id;
  set_node_children(ir, 0, {1, 2});
  set_node_children(ir, 2, {4});
  set_node_children(ir, 4, {3});
  for (std::size_t edited = 0; edited < ir.nodes.size(); ++edited) {
    SCOPED_TRACE(edited);
    TransformIrV0 marked = ir;
    marked.nodes[edited].dirty = true;
    // Filled before `answers` exists, so these come from the plain walk and can serve as the
    // measure.
    std::vector<bool> walked;
    for (const IrNodeV0& node : marked.nodes) {
      walked.push_back(node_subtree_has_mutation(marked, node.id));
    }
    SubtreeMutationAnswers answers(marked);
    for (const IrNodeV0& node : marked.nodes) {
      EXPECT_EQ(answers.has_mutation(node.id), walked[node.id]) << node.id;
    }
  }
}

}  // namespace
}  // namespace transaction_test
}  // namespace zavel_transform_cst::transform_ir::testing
