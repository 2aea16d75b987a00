#include "zavel-incremental/src/store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zavel_incremental::store_test {
namespace {

using Nodes = std::vector<IncrementalNodeInputV0>;

IncrementalGraphInputV0 graph_at(uint64_t revision, Nodes nodes) {
  return {.nodes = std::move(nodes), .revision = {revision}};
}

// The value text and signature walks as first defined: keyed by the chain of
// ids from the outermost call, a node on that chain being a cycle. On an
// acyclic graph without the empty id the per-node memos must agree with it.
struct PathWalk {
  const Nodes& nodes;

  const IncrementalNodeInputV0* find(const std::string& id) const {
    const auto found = std::ranges::find(nodes, id, &IncrementalNodeInputV0::id);
    return found == nodes.end() ? nullptr : &*found;
  }

  static std::vector<std::string> edges(const IncrementalNodeInputV0& node) {
    std::vector<std::string> ids = node.dependency_ids;
    std::ranges::sort(ids);
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
  }

  std::string value(const IncrementalNodeInputV0& node, const std::string& path) const {
    if (path_contains_id(path, node.id)) return node.id + "=<cycle>";
    const std::string child = path.empty() ? node.id : path + "\n" + node.id;
    std::string parts;
    for (const std::string& id : edges(node)) {
      if (!parts.empty()) parts += ",";
      if (path_contains_id(child, id)) {
        parts += id + "=<cycle>";
      } else if (const IncrementalNodeInputV0* found = find(id)) {
        parts += value(*found, child);
      } else {
        parts += id + "=<missing>";
      }
    }
    return node.id + "=" + node.digest + ";deps=[" + parts + "]";
  }

  std::string signature(const IncrementalNodeInputV0& node, const std::string& path) const {
    if (path_contains_id(path, node.id)) return hex16("cycle:" + node.id);
    const std::string child = path.empty() ? node.id : path + "\n" + node.id;
    std::string parts;
    for (const std::string& id : edges(node)) {
      if (!parts.empty()) parts += ",";
      if (path_contains_id(child, id)) {
        parts += hex16("cycle:" + id);
      } else if (const IncrementalNodeInputV0* found = find(id)) {
        parts += signature(*found, child);
      } else {
        parts += hex16("missing:" + id);
      }
    }
    return hex16("digest=" + node.digest + ";deps=[" + parts + "]");
  }
};

// The memo key of the stored node `id`.
MnemoGraphNodeHandle key_of(ZavelIncrementalDatabaseV0& store, const std::string& id) {
  return store.database.intern<MnemoIncrementalGraphNodeV0>(
      {*store.graph_input, store.node_inputs_by_id.at(id)});
}

std::string value_text(ZavelIncrementalDatabaseV0& store, const std::string& id) {
  return store.database.query<ReadMnemoIncrementalNodeValue>(key_of(store, id));
}

uint32_t signature_runs(ZavelIncrementalDatabaseV0& store, const std::string& id) {
  return store.database.execution_count<ReadMnemoIncrementalNodeDirtySignature>(key_of(store, id));
}

// `count` diamonds in a chain: "t<k>" depends on "l<k>" and "r<k>", which
// both depend on "t<k+1>".
Nodes diamond_chain(int count) {
  Nodes nodes;
  for (int k = 0; k < count; ++k) {
    const std::string next = "t" + std::to_string(k + 1);
    nodes.push_back(
        {"t" + std::to_string(k), "top", {"l" + std::to_string(k), "r" + std::to_string(k)}});
    nodes.push_back({"l" + std::to_string(k), "left", {next}});
    nodes.push_back({"r" + std::to_string(k), "right", {next}});
  }
  nodes.push_back({"t" + std::to_string(count), "bottom", {}});
  return nodes;
}

TEST(GraphStore, AcyclicWalksAgreeWithThePathKeyedDefinition) {
  const Nodes cases[] = {
      {{"a", "1", {}}},
      {{"a", "1", {"b", "c"}}, {"b", "2", {"c"}}, {"c", "3", {}}},
      // Dependencies out of order and repeated, and one naming no node.
      {{"a", "1", {"c", "b", "c", "zz"}}, {"b", "2", {}}, {"c", "3", {"b", "b"}}},
      diamond_chain(3),
      // Equal digests over equally signed dependencies: equal signatures
      // under different ids.
      {{"p", "same", {"x"}}, {"q", "same", {"y"}}, {"x", "leaf", {}}, {"y", "leaf", {}}},
  };
  for (const Nodes& nodes : cases) {
    ZavelIncrementalDatabaseV0 store;
    store.upsert_graph_input(graph_at(1, nodes));
    const PathWalk reference{nodes};
    for (const IncrementalNodeInputV0& node : nodes) {
      SCOPED_TRACE(node.id);
      EXPECT_EQ(store.node_dirty_signature(node.id), reference.signature(node, ""));
      EXPECT_EQ(value_text(store, node.id), reference.value(node, ""));
    }
  }
  ZavelIncrementalDatabaseV0 store;
  store.upsert_graph_input(graph_at(
      1, {{"p", "same", {"x"}}, {"q", "same", {"y"}}, {"x", "leaf", {}}, {"y", "leaf", {}}}));
  EXPECT_EQ(store.node_dirty_signature("p"), store.node_dirty_signature("q"));
}

TEST(GraphStore, ADependencyOnTheNodesOwnCycleIsACyclePart) {
  struct Case {
    Nodes nodes;
    std::string id;
    std::string value;
    std::string signature;
  };
  const std::string leaf = hex16("digest=2;deps=[]");
  // A ring signs as a whole: each member's text, its ring's hash over every
  // member's text, and the member's text again under that hash.
  const std::string a_text = "digest=1;deps=[" + hex16("cycle:b") + "]";
  const std::string b_text = "digest=2;deps=[" + hex16("cycle:a") + "]";
  const std::string ring = hex16("cycle=[" + hex16(a_text) + "," + hex16(b_text) + "]");
  const std::string b_signature = hex16(b_text + ";cycle=" + ring);
  const Case cases[] = {
      {{{"a", "1", {"a"}}},
       "a",
       "a=1;deps=[a=<cycle>]",
       hex16("digest=1;deps=[" + hex16("cycle:a") + "]")},
      {{{"a", "1", {"a", "b", "a"}}, {"b", "2", {}}},
       "a",
       "a=1;deps=[a=<cycle>,b=2;deps=[]]",
       hex16("digest=1;deps=[" + hex16("cycle:a") + "," + leaf + "]")},
      {{{"a", "1", {"b"}}, {"b", "2", {"a"}}},
       "a",
       "a=1;deps=[b=<cycle>]",
       hex16(a_text + ";cycle=" + ring)},
      // Outside the ring, a dependency on it is its member's signature.
      {{{"a", "1", {"b"}}, {"b", "2", {"a"}}, {"c", "3", {"b"}}},
       "c",
       "c=3;deps=[b=2;deps=[a=<cycle>]]",
       hex16("digest=3;deps=[" + b_signature + "]")},
      // The empty id is an ordinary id, not a cycle.
      {{{"", "1", {"b"}}, {"b", "2", {}}},
       "",
       "=1;deps=[b=2;deps=[]]",
       hex16("digest=1;deps=[" + leaf + "]")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ZavelIncrementalDatabaseV0 store;
    store.upsert_graph_input(graph_at(1, c.nodes));
    EXPECT_EQ(store.node_dirty_signature(c.id), c.signature);
    EXPECT_EQ(value_text(store, c.id), c.value);
  }
}

// Every signature and value text of `nodes`, read in the order of `ids` from
// a store that holds nothing else.
std::map<std::string, std::pair<std::string, std::string>>
read_in_order(const Nodes& nodes, const std::vector<std::string>& ids) {
  ZavelIncrementalDatabaseV0 store;
  store.upsert_graph_input(graph_at(1, nodes));
  std::map<std::string, std::pair<std::string, std::string>> read;
  for (const std::string& id : ids) read[id].first = store.node_dirty_signature(id).value();
  for (const std::string& id : ids) read[id].second = value_text(store, id);
  return read;
}

TEST(GraphStore, NoReadOrderChangesAnAnswer) {
  const Nodes cases[] = {
      {{"a", "1", {"b"}}, {"b", "1", {"a"}}, {"c", "3", {"b"}}},
      // A ring with a chord, a self-loop on it and a dependency outside it.
      {{"a", "1", {"b"}}, {"b", "2", {"c", "b"}}, {"c", "3", {"a", "b", "d"}}, {"d", "4", {}}},
      // Two rings, one depending on the other.
      {{"a", "1", {"b"}}, {"b", "2", {"a", "c"}}, {"c", "3", {"d"}}, {"d", "3", {"c"}}},
  };
  for (const Nodes& nodes : cases) {
    std::vector<std::string> ids;
    for (const IncrementalNodeInputV0& node : nodes) ids.push_back(node.id);
    const auto first = read_in_order(nodes, ids);
    while (std::ranges::next_permutation(ids).found) {
      SCOPED_TRACE(testing::PrintToString(ids));
      EXPECT_EQ(read_in_order(nodes, ids), first);
    }
  }
}

// A read leaves memos of one revision behind; whatever asks next, a read of
// another member of the cycle or a plan, must bring them up to date, not
// re-enter them.
TEST(GraphStore, ACycleReadAcrossRevisionsAnswersAsAFreshStore) {
  const Nodes chain = {{"a", "1", {"b"}}, {"b", "1", {}}};
  const Nodes before = {{"a", "1", {"b"}}, {"b", "1", {"a"}}};
  const Nodes after = {{"a", "2", {"b"}}, {"b", "1", {"a"}}};
  ZavelIncrementalDatabaseV0 fresh;
  fresh.upsert_graph_input(graph_at(2, after));

  ZavelIncrementalDatabaseV0 store;
  store.upsert_graph_input(graph_at(1, before));
  ASSERT_TRUE(store.node_dirty_signature("b"));
  store.upsert_graph_input(graph_at(2, after));
  EXPECT_EQ(store.node_dirty_signature("a"), fresh.node_dirty_signature("a"));
  EXPECT_EQ(store.node_dirty_signature("b"), fresh.node_dirty_signature("b"));
  EXPECT_EQ(value_text(store, "a"), value_text(fresh, "a"));

  // A plan after such a read equals the plan of a twin store that read
  // nothing, before the first step and after an upsert that closed the cycle.
  for (const bool is_planned_first : {false, true}) {
    SCOPED_TRACE(is_planned_first);
    ZavelIncrementalDatabaseV0 reader;
    ZavelIncrementalDatabaseV0 twin;
    for (ZavelIncrementalDatabaseV0* planned : {&reader, &twin}) {
      if (is_planned_first) planned->plan_and_upsert_graph_input(graph_at(1, chain));
      planned->upsert_graph_input(graph_at(2, before));
    }
    ASSERT_TRUE(reader.node_dirty_signature("b"));
    const IncrementalComputationPlanV0 plan =
        reader.plan_and_upsert_graph_input(graph_at(3, after)).computation_plan;
    EXPECT_EQ(plan, twin.plan_and_upsert_graph_input(graph_at(3, after)).computation_plan);
    EXPECT_EQ(plan.dirty_node_count, 2u);
  }
}

TEST(GraphStore, ComputesEachNodeOnceHoweverManyPathsReachIt) {
  // Forty diamonds have 2^40 paths to the bottom.
  const Nodes nodes = diamond_chain(40);
  ZavelIncrementalDatabaseV0 store;
  store.upsert_graph_input(graph_at(1, nodes));
  EXPECT_TRUE(store.node_dirty_signature("t0").has_value());
  for (const IncrementalNodeInputV0& node : nodes) EXPECT_EQ(signature_runs(store, node.id), 1u);
}

TEST(GraphStore, SettlesALongChainWithoutDeepRecursion) {
  Nodes nodes;
  constexpr int LENGTH = 100000;
  for (int at = 0; at < LENGTH; ++at) {
    nodes.push_back({"n" + std::to_string(at), "d",
                     at + 1 < LENGTH ? std::vector<std::string>{"n" + std::to_string(at + 1)}
                                     : std::vector<std::string>{}});
  }
  ZavelIncrementalDatabaseV0 store;
  store.plan_and_upsert_graph_input(graph_at(1, nodes));
  nodes.back().digest = "edited";
  const IncrementalDatabaseUpdateV0 update = store.plan_and_upsert_graph_input(graph_at(2, nodes));
  EXPECT_EQ(update.computation_plan.dirty_node_count, static_cast<uint64_t>(LENGTH));
}

TEST(GraphStore, ALongCycleKeepsTheStackBounded) {
  // A ring is signed by one computation that reads no member's memo, so a
  // ring of any length costs no native stack per member.
  Nodes nodes;
  constexpr int LENGTH = 50000;
  for (int at = 0; at < LENGTH; ++at) {
    nodes.push_back({"n" + std::to_string(at), "d", {"n" + std::to_string((at + 1) % LENGTH)}});
  }
  ZavelIncrementalDatabaseV0 store;
  store.upsert_graph_input(graph_at(1, nodes));
  const std::optional<std::string> signature = store.node_dirty_signature("n0");
  ASSERT_TRUE(signature);
  EXPECT_EQ(signature->size(), 16u);
  // Every node of the ring has a signature, and asking again changes none.
  EXPECT_EQ(store.node_dirty_signature("n0"), signature);
  EXPECT_TRUE(store.node_dirty_signature("n" + std::to_string(LENGTH - 1)));
}

TEST(GraphStore, AnswersNoSignatureForAnUnknownNode) {
  ZavelIncrementalDatabaseV0 store;
  EXPECT_EQ(store.node_dirty_signature("a"), std::nullopt);
  store.upsert_graph_input(graph_at(1, {{"a", "1", {}}}));
  EXPECT_EQ(store.node_dirty_signature("b"), std::nullopt);
  EXPECT_EQ(store.node_dirty_signature(""), std::nullopt);
}

TEST(GraphStore, UpsertKeepsTheLatestNodesAndWritesOnlyWhatChanged) {
  ZavelIncrementalDatabaseV0 store;
  const Nodes nodes = {{"b", "2", {"a", "c", "a"}}, {"a", "1", {}}, {"a", "1b", {"zz"}}};
  const IncrementalSnapshotV0 snapshot = store.upsert_graph_input(graph_at(7, nodes));
  EXPECT_EQ(snapshot, (IncrementalSnapshotV0{.nodes = {{"a", "1b", {"zz"}}, {"b", "2", {"a", "c"}}},
                                             .revision = {7}}));
  const std::optional<std::string> signature = store.node_dirty_signature("b");
  const memo::Revision revision = store.database.revision();
  const uint32_t runs = signature_runs(store, "b");

  EXPECT_EQ(store.upsert_graph_input(graph_at(8, nodes)).nodes, snapshot.nodes);
  EXPECT_EQ(store.database.revision(), revision);
  EXPECT_EQ(store.node_dirty_signature("b"), signature);
  EXPECT_EQ(signature_runs(store, "b"), runs);

  // Removing "a" and adding it back gives it a new input; "b" reads it as
  // missing while it is gone.
  const MnemoNodeHandle first_a = store.node_inputs_by_id.at("a");
  store.upsert_graph_input(graph_at(9, {{"b", "2", {"a", "c"}}}));
  EXPECT_EQ(store.node_dirty_signature("b"),
            hex16("digest=2;deps=[" + hex16("missing:a") + "," + hex16("missing:c") + "]"));
  store.upsert_graph_input(graph_at(10, nodes));
  EXPECT_NE(store.node_inputs_by_id.at("a"), first_a);
  EXPECT_EQ(store.node_dirty_signature("b"), signature);
}

TEST(GraphStore, ReadsTheSyntaxKeyOfAFileRevision) {
  ZavelMnemoDatabaseV0 database;
  const auto input = database.create(MnemoIncrementalFileRevisionInputV0{
      .file_id = 4294967295u, .revision = 18446744073709551615u, .syntax_node_id = "root"});
  EXPECT_EQ(database.query<ReadMnemoFileRevisionSyntaxKey>(input),
            "file=4294967295;revision=18446744073709551615;syntax=root");
}

TEST(GraphStore, FindsANodeByIdThroughTheIndex) {
  ZavelIncrementalDatabaseV0 store;
  store.upsert_graph_input(graph_at(1, {{"a", "1", {}}, {"", "2", {}}}));
  for (const std::string id : {"a", ""}) {
    EXPECT_EQ(find_mnemo_incremental_node_by_id(store.database, *store.graph_input, id),
              store.node_inputs_by_id.at(id));
  }
  EXPECT_EQ(find_mnemo_incremental_node_by_id(store.database, *store.graph_input, "b"),
            std::nullopt);
}

// One planning step judged by its nodes: id → (dirty, reasons).
struct Judged {
  bool dirty;
  std::vector<DirtyReason> reasons;
  bool value_equal_to_previous;
  bool operator==(const Judged&) const = default;
};

std::map<std::string, Judged> judged(const IncrementalDatabaseUpdateV0& update) {
  std::map<std::string, Judged> out;
  for (const IncrementalComputationNodeV0& node : update.computation_plan.nodes) {
    out[node.id] = {node.dirty, node.reasons, node.value_equal_to_previous};
  }
  return out;
}

TEST(Planning, JudgesEachNodeAgainstThePreviousRevision) {
  using enum DirtyReason;
  const Nodes base = {{"a", "1", {"b"}}, {"b", "2", {"c"}}, {"c", "3", {}}, {"x", "9", {}}};
  struct Case {
    const char* name;
    Nodes next;
    std::map<std::string, Judged> expected;
    uint64_t removed;
    // The oracle judges without signatures, so a dependency that went
    // missing under an unchanged dependent escapes it.
    bool oracle_agrees = true;
  };
  const Case cases[] = {
      {"unchanged",
       base,
       {{"a", {false, {}, true}},
        {"b", {false, {}, true}},
        {"c", {false, {}, true}},
        {"x", {false, {}, true}}},
       0},
      {"leaf digest edited",
       {{"a", "1", {"b"}}, {"b", "2", {"c"}}, {"c", "3x", {}}, {"x", "9", {}}},
       {{"a", {true, {DependencyDirty}, true}},
        {"b", {true, {DependencyDirty}, true}},
        {"c", {true, {InputDigestChanged}, false}},
        {"x", {false, {}, true}}},
       0},
      {"renamed with dependents updated",
       {{"a", "1", {"b"}}, {"b", "2", {"c2"}}, {"c2", "3", {}}, {"x", "9", {}}},
       {{"a", {false, {}, true}},
        {"b", {false, {}, true}},
        {"c2", {false, {}, true}},
        {"x", {false, {}, true}}},
       0},
      {"renamed without updating dependents",
       {{"a", "1", {"b"}}, {"b", "2", {"c"}}, {"c2", "3", {}}, {"x", "9", {}}},
       {{"a", {true, {DependencyDirty}, true}},
        {"b", {true, {DependencyDirty}, true}},
        {"c2", {false, {}, true}},
        {"x", {false, {}, true}}},
       0,
       false},
      // "x" takes the old content of "c", whose alpha hash is unique in the
      // previous graph, but its own digest changed: it was edited.
      {"edited into another node's old content",
       {{"a", "1", {"b"}}, {"b", "2", {"c"}}, {"c", "3", {}}, {"x", "3", {}}},
       {{"a", {false, {}, true}},
        {"b", {false, {}, true}},
        {"c", {false, {}, true}},
        {"x", {true, {InputDigestChanged}, false}}},
       0},
      {"new node and removed node",
       {{"a", "1", {"b"}}, {"b", "2", {"c"}}, {"c", "3", {}}, {"y", "8", {}}},
       {{"a", {false, {}, true}},
        {"b", {false, {}, true}},
        {"c", {false, {}, true}},
        {"y", {true, {NewNode}, false}}},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZavelIncrementalDatabaseV0 store;
    store.plan_and_upsert_graph_input(graph_at(1, base));
    const IncrementalDatabaseUpdateV0 update =
        store.plan_and_upsert_graph_input(graph_at(2, c.next));
    EXPECT_EQ(judged(update), c.expected);
    EXPECT_EQ(update.computation_plan.removed_node_count, c.removed);
    EXPECT_TRUE(update.datalog_evaluator.closure_consistent);
    EXPECT_EQ(update.computation_plan.shadow_delta_oracle.incremental_matches_from_scratch_delta,
              c.oracle_agrees);
    for (const IncrementalComputationNodeV0& node : update.computation_plan.nodes) {
      EXPECT_EQ(node.changed_at.value, node.value_equal_to_previous ? 1u : 2u) << node.id;
      EXPECT_EQ(node.verified_at.value, 2u);
    }
    EXPECT_EQ(store.previous_snapshot, update.snapshot);
  }
}

TEST(Planning, AnEditedNodeWithTheEmptyIdIsDirty) {
  ZavelIncrementalDatabaseV0 store;
  store.plan_and_upsert_graph_input(graph_at(1, {{"", "1", {}}, {"a", "2", {""}}}));
  const IncrementalDatabaseUpdateV0 update =
      store.plan_and_upsert_graph_input(graph_at(2, {{"", "1x", {}}, {"a", "2", {""}}}));
  EXPECT_EQ(judged(update),
            (std::map<std::string, Judged>{{"", {true, {DirtyReason::InputDigestChanged}, false}},
                                           {"a", {true, {DirtyReason::DependencyDirty}, true}}}));
}

TEST(Planning, FirstStepMarksEveryNodeNew) {
  ZavelIncrementalDatabaseV0 store;
  const IncrementalDatabaseUpdateV0 update =
      store.plan_and_upsert_graph_input(graph_at(5, {{"a", "1", {"b"}}, {"b", "2", {}}}));
  EXPECT_EQ(update.computation_plan.new_node_count, 2u);
  EXPECT_EQ(update.computation_plan.dirty_node_count, 2u);
  for (const IncrementalComputationNodeV0& node : update.computation_plan.nodes) {
    EXPECT_EQ(node.reasons, std::vector{DirtyReason::NewNode});
    EXPECT_EQ(node.changed_at.value, 5u);
  }
}

TEST(Planning, ReplanningRerunsOnlyTheDependentsOfAnEdit) {
  const Nodes nodes = diamond_chain(5);
  ZavelIncrementalDatabaseV0 store;
  store.plan_and_upsert_graph_input(graph_at(1, nodes));
  const auto runs = [&] {
    std::map<std::string, uint32_t> out;
    for (const IncrementalNodeInputV0& node : nodes) out[node.id] = signature_runs(store, node.id);
    return out;
  };
  const std::map<std::string, uint32_t> before = runs();
  const memo::Revision revision = store.database.revision();
  const IncrementalDatabaseUpdateV0 again = store.plan_and_upsert_graph_input(graph_at(2, nodes));
  EXPECT_EQ(store.database.revision(), revision);
  EXPECT_EQ(runs(), before);
  EXPECT_EQ(again.computation_plan.dirty_node_count, 0u);

  // Editing "l3" re-runs it and what lies above it, nothing below.
  Nodes edited = nodes;
  std::ranges::find(edited, "l3", &IncrementalNodeInputV0::id)->digest = "edited";
  const IncrementalDatabaseUpdateV0 update = store.plan_and_upsert_graph_input(graph_at(3, edited));
  const std::set<std::string> above = {"l3", "t3", "l2", "r2", "t2", "l1",
                                       "r1", "t1", "l0", "r0", "t0"};
  const std::map<std::string, uint32_t> after = runs();
  for (const auto& [id, count] : after) {
    EXPECT_EQ(count, before.at(id) + (above.contains(id) ? 1u : 0u)) << id;
  }
  EXPECT_EQ(update.computation_plan.shadow_delta_oracle.from_scratch_dirty_ids,
            std::vector<std::string>(above.begin(), above.end()));
  EXPECT_TRUE(update.computation_plan.shadow_delta_oracle.incremental_matches_from_scratch_delta);
}

// A cycle is signed by one memo: an edit below it signs it again once, an
// edit above it leaves it alone, and no digest edit partitions the graph again.
TEST(Planning, ACycleIsSignedAgainOnlyForAnEditItReaches) {
  const Nodes nodes = {{"top", "t", {"r1"}},
                       {"r0", "0", {"r1", "x"}},
                       {"r1", "1", {"r2"}},
                       {"r2", "2", {"r0"}},
                       {"x", "x", {}}};
  ZavelIncrementalDatabaseV0 store;
  store.plan_and_upsert_graph_input(graph_at(1, nodes));
  const auto runs = [&] {
    return std::pair(
        store.database.execution_count<SignMnemoIncrementalCycle>(key_of(store, "r0")),
        store.database.execution_count<PartitionMnemoIncrementalCycles>(*store.graph_input));
  };
  EXPECT_EQ(runs(), std::pair(1u, 1u));
  const auto plan_with_digest = [&](uint64_t revision, const std::string& id) {
    Nodes edited = nodes;
    std::ranges::find(edited, id, &IncrementalNodeInputV0::id)->digest = "edited";
    return store.plan_and_upsert_graph_input(graph_at(revision, edited))
        .computation_plan.shadow_delta_oracle;
  };

  const IncrementalShadowDeltaOracleV0 above = plan_with_digest(2, "top");
  EXPECT_EQ(above.incremental_dirty_ids, std::vector<std::string>{"top"});
  EXPECT_EQ(runs(), std::pair(1u, 1u));

  const IncrementalShadowDeltaOracleV0 below = plan_with_digest(3, "x");
  EXPECT_EQ(below.incremental_dirty_ids, (std::vector<std::string>{"r0", "r1", "r2", "top", "x"}));
  EXPECT_TRUE(below.incremental_matches_from_scratch_delta);
  EXPECT_EQ(runs(), std::pair(2u, 1u));
}

TEST(Planning, AnEditOnACycleDirtiesTheCycleAndItsDependents) {
  using enum DirtyReason;
  // "a" and "b" depend on each other; "c" on "b".
  const Nodes ring = {{"a", "1", {"b"}}, {"b", "2", {"a"}}, {"c", "3", {"b"}}, {"d", "4", {}}};
  const Nodes chain = {{"a", "1", {"b"}}, {"b", "2", {}}, {"c", "3", {"b"}}, {"d", "4", {}}};
  struct Case {
    const char* name;
    Nodes before;
    Nodes after;
    std::map<std::string, Judged> expected;
  };
  const Case cases[] = {
      {"unchanged",
       ring,
       ring,
       {{"a", {false, {}, true}},
        {"b", {false, {}, true}},
        {"c", {false, {}, true}},
        {"d", {false, {}, true}}}},
      {"digest of a member edited",
       ring,
       {{"a", "1x", {"b"}}, {"b", "2", {"a"}}, {"c", "3", {"b"}}, {"d", "4", {}}},
       {{"a", {true, {InputDigestChanged}, false}},
        {"b", {true, {DependencyDirty}, true}},
        {"c", {true, {DependencyDirty}, true}},
        {"d", {false, {}, true}}}},
      {"cycle broken",
       ring,
       chain,
       {{"a", {true, {DependencyDirty}, true}},
        {"b", {true, {DependencySetChanged}, false}},
        {"c", {true, {DependencyDirty}, true}},
        {"d", {false, {}, true}}}},
      {"cycle closed",
       chain,
       ring,
       {{"a", {true, {DependencyDirty}, true}},
        {"b", {true, {DependencySetChanged}, false}},
        {"c", {true, {DependencyDirty}, true}},
        {"d", {false, {}, true}}}},
      {"cycle grown",
       ring,
       {{"a", "1", {"b"}}, {"b", "2", {"a", "d"}}, {"c", "3", {"b"}}, {"d", "4", {"a"}}},
       {{"a", {true, {DependencyDirty}, true}},
        {"b", {true, {DependencySetChanged}, false}},
        {"c", {true, {DependencyDirty}, true}},
        {"d", {true, {DependencySetChanged}, false}}}},
      {"dependent edited",
       ring,
       {{"a", "1", {"b"}}, {"b", "2", {"a"}}, {"c", "3x", {"b"}}, {"d", "4", {}}},
       {{"a", {false, {}, true}},
        {"b", {false, {}, true}},
        {"c", {true, {InputDigestChanged}, false}},
        {"d", {false, {}, true}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZavelIncrementalDatabaseV0 store;
    store.plan_and_upsert_graph_input(graph_at(1, c.before));
    const IncrementalDatabaseUpdateV0 update =
        store.plan_and_upsert_graph_input(graph_at(2, c.after));
    EXPECT_EQ(judged(update), c.expected);
    EXPECT_TRUE(update.datalog_evaluator.closure_consistent);
    const IncrementalShadowDeltaOracleV0& oracle = update.computation_plan.shadow_delta_oracle;
    EXPECT_EQ(oracle.incremental_dirty_ids, oracle.from_scratch_dirty_ids);
  }
}

// The signatures a planning step keeps for the next one stand only while
// nothing is written in between: after an upsert of its own the store's
// signatures already hold the edit, so only the edited node (whose digest
// differs from the previous snapshot) is dirty.
TEST(Planning, AnUpsertBetweenStepsIsJudgedByTheSignaturesItLeft) {
  const Nodes before = {{"a", "1", {}}, {"b", "2", {"a"}}};
  const Nodes after = {{"a", "1x", {}}, {"b", "2", {"a"}}};
  ZavelIncrementalDatabaseV0 store;
  store.plan_and_upsert_graph_input(graph_at(1, before));
  store.upsert_graph_input(graph_at(2, after));
  const IncrementalDatabaseUpdateV0 update = store.plan_and_upsert_graph_input(graph_at(3, after));
  EXPECT_EQ(judged(update),
            (std::map<std::string, Judged>{{"a", {true, {DirtyReason::InputDigestChanged}, false}},
                                           {"b", {false, {}, true}}}));
}

// The next step matches against the labels of the previous snapshot, which
// stores dependency lists without repeats; a rename is recognised only
// through them.
TEST(Planning, RenameIsMatchedThroughTheStoredDependencyLists) {
  ZavelIncrementalDatabaseV0 store;
  store.plan_and_upsert_graph_input(graph_at(1, {{"a", "d1", {"b", "b"}}, {"b", "d2", {}}}));
  const IncrementalDatabaseUpdateV0 update =
      store.plan_and_upsert_graph_input(graph_at(2, {{"a", "d1", {"c"}}, {"c", "d2", {}}}));
  for (const IncrementalComputationNodeV0& node : update.computation_plan.nodes) {
    EXPECT_TRUE(node.value_equal_to_previous) << node.id;
    EXPECT_TRUE(node.reasons.empty()) << node.id;
  }
  EXPECT_EQ(update.computation_plan.removed_node_count, 0u);
}

// A caller may replace the previous snapshot between steps; planning then
// judges against the snapshot as it stands, not the one it wrote.
TEST(Planning, ReplacedPreviousSnapshotIsJudgedAsItStands) {
  ZavelIncrementalDatabaseV0 store;
  const Nodes nodes = {{"a", "d1", {}}};
  store.plan_and_upsert_graph_input(graph_at(1, nodes));
  store.previous_snapshot->nodes[0].id = "z";
  const IncrementalDatabaseUpdateV0 update = store.plan_and_upsert_graph_input(graph_at(2, nodes));
  // "z" bears the alpha hash of "a": renamed, not removed.
  EXPECT_EQ(update.computation_plan.removed_node_count, 0u);
  EXPECT_TRUE(update.computation_plan.nodes.at(0).value_equal_to_previous);
}

TEST(Planning, StepWithoutEvaluatorPlansAsTheFullStep) {
  const std::vector<Nodes> revisions = {
      {{"a", "1", {"b"}}, {"b", "2", {"a"}}, {"c", "3", {"b", "x"}}},
      {{"a", "1", {"b"}}, {"b", "2x", {"a"}}, {"c", "3", {"b", "x"}}},
      {{"a", "1", {"b", "b"}}, {"d", "2x", {"a"}}, {"c", "3", {"d"}}},
      {{"a", "1", {"b", "b"}}, {"d", "2x", {"a"}}, {"c", "3", {"d"}}},
  };
  ZavelIncrementalDatabaseV0 full;
  ZavelIncrementalDatabaseV0 lean;
  for (uint64_t revision = 0; revision < revisions.size(); ++revision) {
    SCOPED_TRACE(revision);
    const IncrementalGraphInputV0 graph = graph_at(revision + 1, revisions[revision]);
    const IncrementalDatabaseUpdateV0 expected = full.plan_and_upsert_graph_input(graph);
    const IncrementalPlanningStepV0 step =
        lean.plan_and_upsert_graph_input_without_evaluator(graph);
    EXPECT_EQ(step.computation_plan, expected.computation_plan);
    EXPECT_EQ(step.snapshot, expected.snapshot);
    EXPECT_EQ(lean.previous_snapshot, full.previous_snapshot);
  }
}

// Random histories on small graphs thick with cycles (self-loops, rings,
// dependencies that name no node): edits, writes, reads and plans in any
// order. Nothing throws; a read answers as a store holding only the same
// graph; a twin store that reads nothing between plans plans alike; a plan
// judged against the graph its store holds (no other graph written since the
// step before) is closed and finds exactly the oracle's dirty set; planning
// the same graph again dirties nothing. Every digest is new, and a removed
// node leaves its dependents' lists: by design the oracle differs where one
// node takes another's old content (alpha matching) and where a dependency
// goes missing under an unchanged dependent.
TEST(Planning, RandomHistoriesOnCyclicGraphsPlanAsTheOracle) {
  std::mt19937 random(20261218);
  const auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const std::vector<std::string> ids = {"a", "b", "c", "d", "e", "f", "g"};
  uint64_t digest_count = 0;
  const auto random_node = [&](const std::string& id) {
    IncrementalNodeInputV0 node{.id = id, .digest = std::to_string(++digest_count)};
    std::set<std::string> dependencies;
    for (std::size_t count = pick(5); count > 0; --count)
      dependencies.insert(ids[pick(ids.size())]);
    node.dependency_ids.assign(dependencies.begin(), dependencies.end());
    std::ranges::shuffle(node.dependency_ids, random);
    return node;
  };
  const auto edit = [&](Nodes& nodes) {
    IncrementalNodeInputV0& node = nodes[pick(nodes.size())];
    switch (pick(4)) {
    case 0:
      node.digest = std::to_string(++digest_count);
      return;
    case 1:
      node.dependency_ids = random_node(node.id).dependency_ids;
      return;
    case 2:
      for (const std::string& id : ids) {
        if (std::ranges::find(nodes, id, &IncrementalNodeInputV0::id) == nodes.end()) {
          nodes.push_back(random_node(id));
          return;
        }
      }
      return;
    default:
      if (nodes.size() == 1) return;
      const std::string removed = node.id;
      std::erase_if(nodes, [&](const IncrementalNodeInputV0& at) { return at.id == removed; });
      for (IncrementalNodeInputV0& at : nodes) std::erase(at.dependency_ids, removed);
    }
  };
  for (int history = 0; history < 3000; ++history) {
    SCOPED_TRACE(history);
    Nodes nodes;
    for (const std::string& id : ids) {
      if (pick(3) != 0) nodes.push_back(random_node(id));
    }
    if (nodes.empty()) nodes.push_back(random_node("a"));
    ZavelIncrementalDatabaseV0 store;
    ZavelIncrementalDatabaseV0 twin;
    Nodes stored;
    std::optional<Nodes> planned;
    uint64_t revision = 0;
    for (int step = 0; step < 12; ++step) {
      SCOPED_TRACE(step);
      switch (pick(5)) {
      case 0:
        edit(nodes);
        break;
      case 1:
        store.upsert_graph_input(graph_at(++revision, nodes));
        twin.upsert_graph_input(graph_at(revision, nodes));
        stored = nodes;
        break;
      case 2: {
        const std::string id = ids[pick(ids.size())];
        ZavelIncrementalDatabaseV0 fresh;
        if (!stored.empty()) fresh.upsert_graph_input(graph_at(revision, stored));
        EXPECT_EQ(store.node_dirty_signature(id), fresh.node_dirty_signature(id)) << id;
        if (store.node_inputs_by_id.contains(id)) {
          EXPECT_EQ(value_text(store, id), value_text(fresh, id));
        }
        break;
      }
      default: {
        const bool judged_against_previous = !planned || stored == *planned;
        const IncrementalGraphInputV0 graph = graph_at(++revision, nodes);
        const IncrementalDatabaseUpdateV0 update = store.plan_and_upsert_graph_input(graph);
        const IncrementalComputationPlanV0& plan = update.computation_plan;
        EXPECT_EQ(plan, twin.plan_and_upsert_graph_input(graph).computation_plan);
        if (judged_against_previous) {
          EXPECT_TRUE(update.datalog_evaluator.closure_consistent);
          EXPECT_EQ(plan.shadow_delta_oracle.incremental_dirty_ids,
                    plan.shadow_delta_oracle.from_scratch_dirty_ids);
        }
        stored = nodes;
        planned = nodes;
        if (pick(3) == 0) {
          const IncrementalGraphInputV0 again = graph_at(++revision, nodes);
          EXPECT_EQ(store.plan_and_upsert_graph_input(again).computation_plan.dirty_node_count, 0u);
          EXPECT_EQ(twin.plan_and_upsert_graph_input(again).computation_plan.dirty_node_count, 0u);
        }
      }
      }
    }
  }
}

// Planning keeps indices, labels and signatures from step to step; over
// random revisions (renames, repeated ids and dependencies, cycles, missing
// dependencies, upserts between steps, a replaced previous snapshot) every
// plan must be the one the map-based definitions give, with old signatures
// read from a store that mirrors every write of the planned one.
TEST(Planning, KeptIndicesPlanAsTheDefinitionsOverRandomRevisions) {
  std::mt19937 random(20261217);
  const auto pick = [&](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const std::vector<std::string> ids = {"", "a", "b", "c", "d", "e", "f"};
  const auto random_node = [&]() {
    IncrementalNodeInputV0 node{.id = ids[pick(ids.size())], .digest = std::to_string(pick(3))};
    for (std::size_t count = pick(4); count > 0; --count) {
      node.dependency_ids.push_back(pick(8) == 0 ? "missing" : ids[pick(ids.size())]);
    }
    return node;
  };
  for (int trial = 0; trial < 40; ++trial) {
    SCOPED_TRACE(trial);
    Nodes nodes;
    for (std::size_t count = 1 + pick(6); count > 0; --count) nodes.push_back(random_node());
    ZavelIncrementalDatabaseV0 store;
    ZavelIncrementalDatabaseV0 mirror;
    for (uint64_t revision = 1; revision <= 6; ++revision) {
      SCOPED_TRACE(revision);
      switch (pick(5)) {
      case 0:
        nodes[pick(nodes.size())].digest += "x";
        break;
      case 1: {
        // A dependency redirected, perhaps to one the node already lists.
        IncrementalNodeInputV0& node = nodes[pick(nodes.size())];
        if (!node.dependency_ids.empty()) {
          node.dependency_ids[pick(node.dependency_ids.size())] = ids[pick(ids.size())];
        }
        break;
      }
      case 2: {
        // A rename, with or without the dependents following it.
        const std::string from = nodes[pick(nodes.size())].id;
        const std::string to = ids[pick(ids.size())] + "r";
        const bool follow = pick(2) == 0;
        for (IncrementalNodeInputV0& node : nodes) {
          if (node.id == from) node.id = to;
          for (std::string& dependency : node.dependency_ids) {
            if (follow && dependency == from) dependency = to;
          }
        }
        break;
      }
      case 3:
        nodes.push_back(random_node());
        break;
      default:
        if (nodes.size() > 1)
          nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(pick(nodes.size())));
      }
      const IncrementalGraphInputV0 graph = graph_at(revision, nodes);
      if (pick(5) == 0) {
        store.upsert_graph_input(graph);
        mirror.upsert_graph_input(graph);
      }
      if (store.previous_snapshot && pick(6) == 0) {
        store.previous_snapshot->nodes.back().digest += "y";
      }
      const std::optional<IncrementalSnapshotV0> previous = store.previous_snapshot;
      const IncrementalDatabaseUpdateV0 update = store.plan_and_upsert_graph_input(graph);
      const IncrementalComputationPlanV0& plan = update.computation_plan;

      const AlphaHashesById alpha = alpha_equivalence_hashes_by_node(graph.nodes);
      EXPECT_EQ(plan.alpha_equivalence_graph_hash,
                summarize_incremental_alpha_equivalence_hash_v0(graph.nodes, alpha));
      const AlphaHashesById previous_alpha =
          previous ? alpha_equivalence_hashes_by_snapshot_nodes(previous->nodes)
                   : AlphaHashesById{};
      const std::map<std::string, IncrementalSnapshotNodeV0> unique =
          previous ? unique_previous_nodes_by_alpha_hash(previous->nodes, previous_alpha)
                   : std::map<std::string, IncrementalSnapshotNodeV0>{};
      std::map<std::string, const IncrementalSnapshotNodeV0*> previous_by_id;
      if (previous) {
        for (const IncrementalSnapshotNodeV0& node : previous->nodes)
          previous_by_id[node.id] = &node;
      }
      const auto old_signature = [&](const std::string& id) -> std::optional<std::string> {
        if (!previous || !previous_by_id.contains(id)) return std::nullopt;
        return mirror.node_dirty_signature(id);
      };

      Nodes sorted = nodes;
      std::ranges::stable_sort(sorted, {}, &IncrementalNodeInputV0::id);
      ASSERT_EQ(plan.nodes.size(), sorted.size());
      std::set<std::string> dirty_ids;
      for (std::size_t at = 0; at < sorted.size(); ++at) {
        const IncrementalNodeInputV0& node = sorted[at];
        const IncrementalComputationNodeV0& planned = plan.nodes[at];
        SCOPED_TRACE(node.id);
        EXPECT_EQ(planned.id, node.id);
        EXPECT_EQ(planned.alpha_equivalence_hash, alpha.at(node.id));
        const IncrementalSnapshotNodeV0* own =
            previous_by_id.contains(node.id) ? previous_by_id.at(node.id) : nullptr;
        const bool digest_changed = own != nullptr && own->digest != node.digest;
        const auto bearer = unique.find(alpha.at(node.id));
        const IncrementalSnapshotNodeV0* matched = nullptr;
        if (own != nullptr && is_identical_to_previous(node, *own)) {
          matched = own;
        } else if (!digest_changed && bearer != unique.end()) {
          matched = &bearer->second;
        }
        EXPECT_EQ(planned.value_equal_to_previous, matched != nullptr);
        std::optional<std::string> old = matched ? old_signature(matched->id) : std::nullopt;
        if (!old && own != nullptr) old = old_signature(own->id);
        if (!old && bearer != unique.end()) old = old_signature(bearer->second.id);
        const bool dirty = digest_changed || !old || *old != store.node_dirty_signature(node.id);
        EXPECT_EQ(planned.dirty, dirty);
        if (planned.dirty) dirty_ids.insert(node.id);
      }
      uint64_t removed = 0;
      std::set<std::string> new_hashes;
      for (const auto& [id, hash] : alpha) new_hashes.insert(hash);
      for (const auto& [id, node] : previous_by_id) {
        if (!alpha.contains(id) && !new_hashes.contains(previous_alpha.at(id))) ++removed;
      }
      EXPECT_EQ(plan.removed_node_count, removed);
      EXPECT_EQ(plan.shadow_delta_oracle,
                summarize_incremental_shadow_delta_oracle_v0(graph, previous, dirty_ids));
      EXPECT_EQ(update.snapshot, mirror.upsert_graph_input(graph));
      EXPECT_EQ(store.previous_snapshot, update.snapshot);
    }
  }
}

}  // namespace
}  // namespace zavel_incremental::store_test
