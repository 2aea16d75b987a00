/*
 * Tests the class value flow solver from single graphs up to repeated runs that reuse earlier
 * work. The first tests fix values, pass counts, loop headers and visiting order; the middle ones
 * fix the error for repeated ids and the exact JSON texts. The rest feed successive revisions
 * either to a database, where the caller hands back the last analysis, or to a store that keeps
 * its own state between calls. Whatever is reused, the result must equal that of a cold run on the
 * same graph, which `analyze` supplies as the reference. Execution counts then show which nodes
 * really ran again.
 */
#include "zavel-abstract-value/src/flow.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zavel_abstract_value::flow {
namespace {

using Value = AbstractClassValueV0;
using Provenance = AbstractClassValueProvenanceV0;
using Texts = std::vector<std::string>;
using zavel_incremental::IncrementalRevisionV0;

ExternalStringTypeFactsV0 exact_facts(std::string text) {
  return {.kind = "exact", .values = Texts{std::move(text)}};
}

// Omitted facts become a default record, which suits kinds such as Join that carry none.
ClassValueFlowNodeV0 node(std::string id, Texts predecessors, FlowTransferKind kind,
                          std::optional<ExternalStringTypeFactsV0> facts = std::nullopt) {
  return {.id = std::move(id),
          .predecessor_ids = std::move(predecessors),
          .transfer = {.kind = kind, .facts = facts.value_or(ExternalStringTypeFactsV0{})}};
}

ClassValueFlowNodeV0 assign(std::string id, Texts predecessors, std::string text) {
  return node(std::move(id), std::move(predecessors), FlowTransferKind::AssignFacts,
              exact_facts(std::move(text)));
}

// Appends `text` to what comes in: x from the predecessor and "y" here give xy.
ClassValueFlowNodeV0 concat(std::string id, Texts predecessors, std::string text) {
  return node(std::move(id), std::move(predecessors), FlowTransferKind::ConcatFacts,
              exact_facts(std::move(text)));
}

ClassValueFlowNodeV0 join(std::string id, Texts predecessors) {
  return node(std::move(id), std::move(predecessors), FlowTransferKind::Join);
}

Value exact(std::string text) { return {.shape = Value::Exact{std::move(text)}}; }

// A cold run with no state from earlier calls, so it can judge the incremental entry points. The
// error is read only when the expectation fails, and the test then goes on with an empty analysis.
ClassValueFlowAnalysisV0 analyze(const ClassValueFlowGraphV0& graph) {
  auto analysis = analyze_class_value_flow(graph);
  EXPECT_TRUE(analysis.has_value()) << analysis.error();
  return analysis.value_or(ClassValueFlowAnalysisV0{});
}

std::vector<Value> values_of(const ClassValueFlowAnalysisV0& analysis) {
  std::vector<Value> values;
  for (const auto& result : analysis.nodes) values.push_back(result.value);
  return values;
}

template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// A loop whose strings grow by one character a pass and share no prefix, so
// that no widening stops it: {p, q} followed by a, aa, aaa, …
ClassValueFlowGraphV0 unwidenable_growing_loop() {
  // Node l is its own predecessor, so each pass extends what the last one produced: pa and qa
  // first, then paa and qaa as well. The p and q at the front keep the common prefix empty.
  return {.nodes = {node("e", {}, FlowTransferKind::AssignFacts,
                         ExternalStringTypeFactsV0{.kind = "finiteSet", .values = Texts{"p", "q"}}),
                    concat("l", {"e", "l"}, "a")}};
}

TEST(FlowTest, ChainAssignsConcatenatesAndConvergesInTwoPasses) {
  const auto analysis =
      analyze({.nodes = {assign("a", {}, "x"), concat("b", {"a"}, "y"), join("c", {"b"})}});
  EXPECT_TRUE(analysis.converged);
  // The first pass already computes all three values, since each node follows its predecessor in
  // the order; the second finds nothing changed, which is what proves convergence.
  EXPECT_EQ(analysis.iteration_count, 2U);
  EXPECT_EQ(values_of(analysis), (std::vector<Value>{exact("x"), exact("xy"), exact("xy")}));
}

TEST(FlowTest, SmallGraphs) {
  // Top carries its reason, so a missing predecessor can be told apart from a run that hit the
  // pass limit.
  const Value missing{.shape = Value::Top{Provenance::MissingFlowPredecessor}};
  struct Case {
    const char* name;
    ClassValueFlowGraphV0 graph;
    std::vector<Value> values;
    uint64_t iteration_count;
  };
  // Nodes start at bottom, the default value. The first two cases change nothing in pass one and
  // stop there; the others change a value and need a second pass to confirm it. In the last case,
  // joining a twice must still give xy.
  const std::vector<Case> cases = {
      {"empty graph", {}, {}, 1},
      {"join without predecessors stays bottom", {.nodes = {join("a", {})}}, {Value{}}, 1},
      {"missing predecessor joins top", {.nodes = {join("a", {"ghost"})}}, {missing}, 2},
      {"self loop assigning is its own header",
       {.nodes = {assign("a", {"a"}, "x")}},
       {exact("x")},
       2},
      {"a repeated predecessor counts once",
       {.nodes = {assign("a", {}, "x"), concat("b", {"a", "a"}, "y")}},
       {exact("x"), exact("xy")},
       2},
  };
  for (const Case& c : cases) {
    const auto analysis = analyze(c.graph);
    EXPECT_TRUE(analysis.converged) << c.name;
    EXPECT_EQ(analysis.iteration_count, c.iteration_count) << c.name;
    EXPECT_EQ(values_of(analysis), c.values) << c.name;
  }
  // Counting a repeated predecessor once applies to the join; the result record still lists the
  // ids as supplied.
  const auto repeated = analyze({.nodes = {assign("a", {}, "x"), join("b", {"a", "a"})}});
  EXPECT_EQ(repeated.nodes[1].predecessor_ids, (Texts{"a", "a"}));
}

TEST(FlowTest, MissingPredecessorMakesACycleMemberItsHeader) {
  // The lists run parallel: c feeds a, a and the unknown ghost feed b, and b feeds c. The ghost
  // acts as a way into the cycle from outside, so b becomes the header although a has the smaller
  // id.
  const auto topology = flow_node_topology(std::vector<std::string>{"a", "b", "c"},
                                           std::vector<Texts>{{"c"}, {"a", "ghost"}, {"b"}});
  ASSERT_TRUE(topology.has_value());
  EXPECT_EQ(flow_loop_headers(*topology), (std::vector<bool>{false, true, false}));
  // Without any way in, the smallest id heads the cycle.
  const auto closed =
      flow_node_topology(std::vector<std::string>{"b", "a"}, std::vector<Texts>{{"a"}, {"b"}});
  ASSERT_TRUE(closed.has_value());
  // Flags follow input order, and "a" sits at index 1, so the choice goes by id and not by
  // position.
  EXPECT_EQ(flow_loop_headers(*closed), (std::vector<bool>{false, true}));
}

TEST(FlowTest, ReversePostorderPutsUnenteredCyclesFirst) {
  // d and e form a cycle that no entry node reaches; a → b → c is a chain.
  const auto topology = flow_node_topology(std::vector<std::string>{"c", "b", "a", "d", "e"},
                                           std::vector<Texts>{{"b", "e"}, {"a"}, {}, {"e"}, {"d"}});
  ASSERT_TRUE(topology.has_value());
  // Node e at index 4 feeds both c at 0 and its cycle partner d at 3; the successors are listed by
  // ascending index.
  EXPECT_EQ(topology->successors[4], (std::vector<uint32_t>{0, 3}));
  // Read as names, the order is d, e, a, b, c. The cycle has to come before c, because c reads e.
  EXPECT_EQ(reverse_postorder_indices(*topology), (std::vector<uint32_t>{3, 4, 2, 1, 0}));
}

TEST(FlowTest, GrowingHeaderWidensToTheCommonPrefix) {
  const auto analysis = analyze({.nodes = {assign("e", {}, "x"), concat("l", {"e", "l"}, "a")}});
  EXPECT_TRUE(analysis.converged);
  // The loop yields xa, xaa, xaaa and so on, and the longest prefix these share is xa.
  EXPECT_EQ(analysis.nodes[1].value, (Value{.shape = Value::Prefix{.prefix = "xa"}}));
  // Ten ascending passes grow the set until it spreads over nine lengths,
  // one more finds it stable, and narrowing gives nothing back in one pass.
  EXPECT_EQ(analysis.iteration_count, 12U);
}

TEST(FlowTest, StillChangingAtTheLastPassGivesTopEverywhere) {
  const auto analysis = analyze(unwidenable_growing_loop());
  EXPECT_FALSE(analysis.converged);
  EXPECT_EQ(analysis.iteration_count, 32U);
  const Value limit{.shape = Value::Top{Provenance::FlowIterationLimit}};
  // Giving up discards the whole result: even e, which merely assigns {p, q}, is reported as Top
  // with the limit as its reason. A value from an unfinished run could be too narrow.
  EXPECT_EQ(values_of(analysis), (std::vector<Value>{limit, limit}));
}

TEST(FlowTest, RepeatedNodeIdIsRefused) {
  const ClassValueFlowGraphV0 graph{.nodes = {join("a", {}), join("b", {}), join("a", {})}};
  const std::string message = "flow graph node ids must be unique; duplicate id \"a\"";
  EXPECT_EQ(analyze_class_value_flow(graph).error(), message);
  // Each entry point has to refuse the graph with the same message, whether it solves, builds the
  // incremental input or goes through a store.
  EXPECT_EQ(class_value_flow_incremental_input(graph, {1}).error(), message);
  ClassValueFlowIncrementalStoreV0 store;
  EXPECT_EQ(analyze_class_value_flow_incremental_with_store(graph, store, {1}).error(), message);
  // A refused graph must leave no input behind in the store, or a later revision would be compared
  // with a graph that was not analysed.
  EXPECT_FALSE(store.database.graph_input.has_value());
}

TEST(FlowTest, NodeDigests) {
  // Dependency ids keep their order and repeats, and a join writes no facts member. The output
  // ordinal and context key are part of the text, so moving a node or changing its context changes
  // its digest.
  EXPECT_EQ(flow_node_incremental_digest(std::nullopt, 3, join("j", {"b", "a", "b"})),
            R"({"solverRevision":"iterativeRpoLoopHeaderPrefixWideningNarrowingV1",)"
            R"("contextKey":null,"outputOrdinal":3,"nodeId":"j","dependencyIds":["b","a","b"],)"
            R"("boundaryEffect":"unknownBoundary","transfer":{"kind":"join"}})");
  // Set values are sorted and stripped of repeats in the digest, b, a, b becoming a, b, so two
  // spellings of the same set do not look like an edit. Facts that are not set are written as
  // null.
  auto refine =
      node("r", {}, FlowTransferKind::RefineFacts,
           ExternalStringTypeFactsV0{.kind = "finiteSet", .values = Texts{"b", "a", "b"}});
  refine.boundary_effect = ClassBoundaryEffectV0::ConcatAtTokenBoundary;
  EXPECT_EQ(flow_node_incremental_digest("ctx", 0, refine),
            R"({"solverRevision":"iterativeRpoLoopHeaderPrefixWideningNarrowingV1",)"
            R"("contextKey":"ctx","outputOrdinal":0,"nodeId":"r","dependencyIds":[],)"
            R"("boundaryEffect":"concatAtTokenBoundary","transfer":{"kind":"refineFacts",)"
            R"("facts":{"kind":"finiteSet","constraintKind":null,"values":["a","b"],)"
            R"("prefix":null,"suffix":null,"minLen":null,"maxLen":null,"charMust":null,)"
            R"("charMay":null,"mayIncludeOtherChars":null}}})");
}

TEST(FlowTest, AnalysisJson) {
  const auto analysis = analyze({.nodes = {assign("a", {}, "x")}, .context_key = "f@<root>"});
  // Compares the whole text, so a renamed key, a changed member order or a different enum spelling
  // fails here.
  EXPECT_EQ(compact_json(analysis),
            R"({"schemaVersion":"0","product":"zavel-abstract-value.flow-analysis",)"
            R"("contextSensitivity":"perSuppliedGraph","contextKey":"f@<root>","converged":true,)"
            R"("iterationCount":2,"nodes":[{"id":"a","predecessorIds":[],)"
            R"("boundaryEffect":"unknownBoundary","transferKind":"assignFacts",)"
            R"("valueKind":"exact","value":{"kind":"exact","value":"x"}}]})");
}

TEST(FlowTest, DatabaseEntryPointReusesOnlyAnUnchangedGraph) {
  const ClassValueFlowGraphV0 graph{.nodes = {assign("a", {}, "x"), concat("b", {"a"}, "y")}};
  // The database remembers the graph input between calls but the caller keeps the analysis, so
  // reuse needs both to match.
  zavel_incremental::ZavelIncrementalDatabaseV0 database;
  auto first =
      analyze_class_value_flow_incremental_with_database(graph, database, std::nullopt, {1});
  ASSERT_TRUE(first.has_value());
  EXPECT_FALSE(first->reused_previous_analysis);
  auto second =
      analyze_class_value_flow_incremental_with_database(graph, database, first->analysis, {2});
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->reused_previous_analysis);
  EXPECT_EQ(second->incremental_plan.dirty_node_count, 0U);
  EXPECT_EQ(second->analysis, first->analysis);

  // The nodes are the same, but their positions are swapped. Results come in graph order, so
  // handing back the old analysis would put a's value in b's place.
  const ClassValueFlowGraphV0 reordered{.nodes = {graph.nodes[1], graph.nodes[0]}};
  auto third = analyze_class_value_flow_incremental_with_database(reordered, database,
                                                                  second->analysis, {3});
  ASSERT_TRUE(third.has_value());
  EXPECT_FALSE(third->reused_previous_analysis);
  EXPECT_EQ(third->analysis, analyze(reordered));
}

TEST(FlowTest, DatabaseEntryPointChecksTheCallersRecord) {
  const ClassValueFlowGraphV0 graph{.nodes = {assign("a", {}, "x")}};
  zavel_incremental::ZavelIncrementalDatabaseV0 database;
  auto first =
      analyze_class_value_flow_incremental_with_database(graph, database, std::nullopt, {1});
  ASSERT_TRUE(first.has_value());
  // The graph itself is unchanged, so nothing in it speaks against reuse. The altered value must
  // be noticed and the analysis solved again, giving x and not the caller's text.
  auto forged = first->analysis;
  forged.nodes[0].value = exact("forged");
  auto second = analyze_class_value_flow_incremental_with_database(graph, database, forged, {2});
  ASSERT_TRUE(second.has_value());
  EXPECT_FALSE(second->reused_previous_analysis);
  EXPECT_EQ(second->analysis, first->analysis);
}

// A chain feeding a widened loop and a branch beside it; `edit` changes the
// text the branch assigns.
ClassValueFlowGraphV0 branching_graph(const std::string& edit) {
  // Node a feeds l and u, l feeds m, and t joins s with m. An edit to s can therefore reach t and
  // nothing else.
  return {.nodes = {assign("a", {}, "x"), concat("l", {"a", "l"}, "a"), join("m", {"l"}),
                    assign("s", {}, edit), concat("t", {"s", "m"}, "z"), join("u", {"a"})}};
}

TEST(FlowTest, StoreRecomputesOnlyWhatLiesDownstreamOfAnEdit) {
  ClassValueFlowIncrementalStoreV0 store;
  auto first = analyze_class_value_flow_incremental_with_store(branching_graph("s1"), store, {1});
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->analysis, analyze(branching_graph("s1")));
  EXPECT_FALSE(first->reused_previous_analysis);

  auto second = analyze_class_value_flow_incremental_with_store(branching_graph("s2"), store, {2});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->analysis, analyze(branching_graph("s2")));
  EXPECT_FALSE(second->reused_previous_analysis);
  // Only s and its reader t run a second time. The counter counts revisions in which a node was
  // solved, not solver passes: the loop l needs several passes and still stands at 1.
  for (const auto& [id, runs] : std::vector<std::pair<std::string, uint32_t>>{
           {"a", 1}, {"l", 1}, {"m", 1}, {"s", 2}, {"t", 2}, {"u", 1}})
    EXPECT_EQ(store.node_execution_count(id), runs) << id;

  auto third = analyze_class_value_flow_incremental_with_store(branching_graph("s2"), store, {3});
  ASSERT_TRUE(third.has_value());
  EXPECT_TRUE(third->reused_previous_analysis);
  EXPECT_EQ(third->analysis, second->analysis);
  // An identical revision runs no node, so t stays at the 2 left by the edit before it.
  EXPECT_EQ(store.node_execution_count("t"), 2U);
}

TEST(FlowTest, StoreFollowsAnEditInsideACycle) {
  // The edit hits a cycle member whose neighbour's signature does not see it;
  // the whole cycle must still run again.
  const auto graph = [](const std::string& text) {
    // Nodes a and b form the cycle, c reads from it, and d stands apart. The edited text belongs
    // to a, while b refers to a only by id.
    return ClassValueFlowGraphV0{.nodes = {assign("a", {"b"}, text), join("b", {"a"}),
                                           join("c", {"b"}), assign("d", {}, "k")}};
  };
  ClassValueFlowIncrementalStoreV0 store;
  ASSERT_TRUE(analyze_class_value_flow_incremental_with_store(graph("x"), store, {1}).has_value());
  auto second = analyze_class_value_flow_incremental_with_store(graph("y"), store, {2});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->analysis, analyze(graph("y")));
  // The unconnected d keeps its first result, whereas c lies downstream of the cycle and has to
  // run again.
  EXPECT_EQ(store.node_execution_count("d"), 1U);
  EXPECT_EQ(store.node_execution_count("c"), 2U);
}

TEST(FlowTest, StoreReplaysAGraphThatGaveUp) {
  auto graph = unwidenable_growing_loop();
  // Node z has no link to the loop, so editing it leaves e and l as they were.
  graph.nodes.push_back(assign("z", {}, "k"));
  ClassValueFlowIncrementalStoreV0 store;
  ASSERT_TRUE(analyze_class_value_flow_incremental_with_store(graph, store, {1}).has_value());
  graph.nodes.back() = assign("z", {}, "k2");
  auto second = analyze_class_value_flow_incremental_with_store(graph, store, {2});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->analysis, analyze(graph));
  EXPECT_FALSE(second->analysis.converged);
  // The loop is not solved again, yet the second result must still report the failure to converge,
  // with Top for z as well. The store therefore has to remember that the run gave up, not just the
  // node values.
  EXPECT_EQ(store.node_execution_count("l"), 1U);
}

// The store keeps its last input and rewrites only what changed; every
// revision must still be planned as a fresh database fed the whole input
// plans it, and analysed as a cold run does, through edits, a context key
// change, a rejected graph, a rename and a reordering.
TEST(FlowTest, StorePlansEachRevisionAsTheWholeInputDoes) {
  const auto graph = [](std::string edit, std::optional<std::string> context,
                        std::string renamed = "t") {
    return ClassValueFlowGraphV0{.nodes = {assign("a", {}, "x"), concat("l", {"a", "l"}, "a"),
                                           assign("s", {}, std::move(edit)),
                                           concat(renamed, {"s", "l"}, "z")},
                                 .context_key = std::move(context)};
  };
  ClassValueFlowGraphV0 reordered = graph("s3", "f@b");
  // Swaps a and s, so ids and transfers stay the same while the output positions differ.
  std::swap(reordered.nodes[0], reordered.nodes[2]);
  // Besides the repeated id, this graph carries another edit and another context key. If any of
  // that stayed in the store, the plan for the following revision would differ from the reference.
  ClassValueFlowGraphV0 rejected = graph("s9", "f@a");
  rejected.nodes.push_back(assign("a", {}, "again"));
  // The order matters, since each revision is planned against the last accepted one. The reordered
  // graph also turns the renamed u back into t, and the final one drops the context key while
  // restoring the first text and order.
  const std::vector<ClassValueFlowGraphV0> revisions = {
      graph("s1", "f@a"), graph("s2", "f@a"),      graph("s2", "f@b"), rejected,
      graph("s3", "f@b"), graph("s3", "f@b", "u"), reordered,          graph("s1", std::nullopt)};
  ClassValueFlowIncrementalStoreV0 store;
  // Serves as the reference for plans and snapshots: it receives the complete input for each
  // accepted revision.
  zavel_incremental::ZavelIncrementalDatabaseV0 whole;
  for (uint64_t at = 0; at < revisions.size(); ++at) {
    SCOPED_TRACE(at);
    // Numbers start at 1 and a rejected graph uses one up: it is revision 4, and the next accepted
    // graph is revision 5.
    const zavel_incremental::IncrementalRevisionV0 revision{at + 1};
    auto result = analyze_class_value_flow_incremental_with_store(revisions[at], store, revision);
    auto input = class_value_flow_incremental_input(revisions[at], revision);
    ASSERT_EQ(result.has_value(), input.has_value());
    // Both sides have refused the graph at this point. Skipping it keeps the reference database at
    // revision 3, which is where the store must stand too.
    if (!result) continue;
    const auto expected = whole.plan_and_upsert_graph_input(*input);
    EXPECT_EQ(result->incremental_plan, expected.computation_plan);
    EXPECT_EQ(result->next_snapshot, expected.snapshot);
    EXPECT_EQ(result->analysis, analyze(revisions[at]));
  }
}

}  // namespace
}  // namespace zavel_abstract_value::flow
