/*
 * Checks that a runtime which keeps a snapshot per graph reuses unchanged analyses, replans
 * changed ones and forgets graphs that an input no longer names. The scripted cases run through
 * check_calls, which feeds a list of inputs to one runtime, so the order of calls in a case
 * decides what is new, dirty or reused. The random test derives the same expectations from a small
 * model and takes the analysis results from a runtime without history.
 */
#include "zavel-query-core/src/flow_runtime.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-engine-input-producers/src/engine_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace flow_runtime_test {

using namespace zavel_query_core;
using engine_input_producers::EngineInputV2;
using engine_input_producers::StringTypeFactsV2Json;
using engine_input_producers::TypeFactEntryV2Json;
using Analysis = ZavelQueryExpressionDomainIncrementalFlowAnalysisV0;
using Runtime = ZavelQueryExpressionDomainFlowRuntimeV0;
using Texts = std::vector<std::string>;

StringTypeFactsV2Json exact(std::string value) {
  return {.kind = "exact", .values = Texts{std::move(value)}};
}

TypeFactEntryV2Json type_fact(std::string file_path, std::string expression_id,
                              StringTypeFactsV2Json facts) {
  return {.file_path = std::move(file_path),
          .expression_id = std::move(expression_id),
          .facts = std::move(facts)};
}

EngineInputV2 input_of(std::vector<TypeFactEntryV2Json> type_facts) {
  return {.version = "v", .type_facts = std::move(type_facts)};
}

// Builds the id expected from the runtime: "a.ts" and "e1" give "a.ts:e1:expression-domain-flow".
// The facts do not enter it, so two type facts with the same path and expression share one graph,
// which the duplicate cases rely on.
std::string graph_id(std::string_view file_path, std::string_view expression_id) {
  return std::string(file_path) + ":" + std::string(expression_id) + ":expression-domain-flow";
}

template <class Record> std::string compact(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// What one entry of an answer must say about the state it was analysed
// against: a clean plan and the previous analysis handed back, or a dirty
// one, and whether the store knew the node already.
struct ExpectedEntry {
  std::string graph_id;
  // Dirty 1 with new 1 is the first sight of a graph, dirty 1 with new 0 a known graph whose facts
  // changed, and 0 with 0 goes with a reused analysis.
  uint64_t dirty_node_count = 0;
  uint64_t new_node_count = 0;
  bool reused = false;
};

struct ExpectedCall {
  EngineInputV2 input;
  std::vector<ExpectedEntry> entries;
};

// Runs the calls on one runtime and checks every answer and what the
// runtime holds afterwards: the graph ids of the input, each with the
// snapshot its last entry returned.
void check_calls(const std::vector<ExpectedCall>& calls) {
  Runtime runtime;
  for (std::size_t call = 0; call < calls.size(); ++call) {
    SCOPED_TRACE("call " + std::to_string(call + 1));
    const Analysis answer = runtime.analyze_input(calls[call].input);
    // Each call raises the revision by one, even a call whose input has no type facts.
    EXPECT_EQ(answer.revision, call + 1);
    EXPECT_EQ(runtime.revision(), call + 1);
    EXPECT_EQ(answer.input_version, "v");
    const std::vector<ExpectedEntry>& expected = calls[call].entries;
    ASSERT_EQ(answer.analyses.size(), expected.size());
    EXPECT_EQ(answer.graph_count, expected.size());
    uint64_t dirty = 0;
    uint64_t reused = 0;
    // Views and pointers refer into answer, which lives until the end of this round. A repeated
    // graph id overwrites its earlier pointer, so the last entry wins, and the map keeps the ids
    // sorted for the comparison with held_graph_ids.
    std::map<std::string_view, const zavel_incremental::IncrementalSnapshotV0*> last_snapshots;
    for (std::size_t at = 0; at < expected.size(); ++at) {
      SCOPED_TRACE("entry " + std::to_string(at));
      const auto& entry = answer.analyses[at];
      EXPECT_EQ(entry.graph_id, expected[at].graph_id);
      EXPECT_EQ(entry.analysis.incremental_plan.revision.value, call + 1);
      EXPECT_EQ(entry.analysis.incremental_plan.dirty_node_count, expected[at].dirty_node_count);
      EXPECT_EQ(entry.analysis.incremental_plan.new_node_count, expected[at].new_node_count);
      EXPECT_EQ(entry.analysis.reused_previous_analysis, expected[at].reused);
      // Counts entries, not distinct graphs: btn then nav for one id in a single input gives a
      // dirty count of 2.
      dirty += expected[at].dirty_node_count != 0 ? 1 : 0;
      reused += expected[at].reused ? 1 : 0;
      last_snapshots[entry.graph_id] = &entry.analysis.next_snapshot;
    }
    EXPECT_EQ(answer.dirty_graph_count, dirty);
    EXPECT_EQ(answer.reused_graph_count, reused);
    std::vector<std::string_view> ids;
    for (const auto& [id, snapshot] : last_snapshots) {
      ids.push_back(id);
      ASSERT_NE(runtime.snapshot(id), nullptr) << id;
      EXPECT_EQ(*runtime.snapshot(id), *snapshot) << id;
    }
    // Equality of the whole list also shows that graphs missing from this input are no longer
    // held; after an empty input the list must be empty.
    EXPECT_EQ(runtime.held_graph_ids(), ids);
  }
}

TEST(FlowRuntime, KeepsEachGraphsStateWhileTheInputsRepeatIt) {
  const EngineInputV2 two =
      input_of({type_fact("a.ts", "e1", exact("btn")), type_fact("b.ts", "e2", {.kind = "top"})});
  const std::string a = graph_id("a.ts", "e1");
  const std::string b = graph_id("b.ts", "e2");
  const ExpectedEntry new_a{a, 1, 1, false};
  const ExpectedEntry new_b{b, 1, 1, false};
  const ExpectedEntry kept_a{a, 0, 0, true};
  const ExpectedEntry kept_b{b, 0, 0, true};
  struct Case {
    std::string name;
    std::vector<ExpectedCall> calls;
  };
  // In the dropped-graph case the second call leaves b alone in the store, so the third finds a
  // new (1, 1) and b reused. In the case of different facts the first call ends with nav stored
  // for a, so btn is dirty again in the second.
  const std::vector<Case> cases = {
      {"the same input twice", {{two, {new_a, new_b}}, {two, {kept_a, kept_b}}}},
      {"then an input without type facts",
       {{two, {new_a, new_b}}, {two, {kept_a, kept_b}}, {input_of({}), {}}}},
      {"a graph dropped by one input starts again in the next",
       {{two, {new_a, new_b}},
        {input_of({type_fact("b.ts", "e2", {.kind = "top"})}), {kept_b}},
        {two, {new_a, kept_b}}}},
      {"two type facts of one graph id with the same facts",
       {{input_of({type_fact("a.ts", "e1", exact("btn")), type_fact("a.ts", "e1", exact("btn"))}),
         {new_a, kept_a}}}},
      // The second fact's node is dirty but not new: it was planned against
      // the snapshot the first fact had just stored.
      {"two type facts of one graph id with different facts",
       {{input_of({type_fact("a.ts", "e1", exact("btn")), type_fact("a.ts", "e1", exact("nav"))}),
         {new_a, {a, 1, 0, false}}},
        {two, {{a, 1, 0, false}, new_b}}}},
      {"a change of facts",
       {{two, {new_a, new_b}},
        {input_of(
             {type_fact("a.ts", "e1", exact("nav")), type_fact("b.ts", "e2", {.kind = "top"})}),
         {{a, 1, 0, false}, kept_b}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    check_calls(c.calls);
  }
}

TEST(FlowRuntime, WritesItsHeadBeforeTheAnalyses) {
  Runtime runtime;
  EXPECT_EQ(compact(runtime.analyze_input(input_of({}))),
            R"({"schemaVersion":"0","product":"zavel-query.expression-domain-incremental-flow-)"
            R"(analysis","inputVersion":"v","revision":1,"graphCount":0,"dirtyGraphCount":0,)"
            R"("reusedGraphCount":0,"analyses":[]})");
  const Analysis answer = runtime.analyze_input(input_of({type_fact("a.ts", "e1", exact("btn"))}));
  const std::string text = compact(answer);
  // Ends right after the key of the nested analysis, so what follows in the text must be that
  // record's own JSON plus the closing of the entry, the list and the answer.
  const std::string head =
      R"({"schemaVersion":"0","product":"zavel-query.expression-domain-incremental-flow-)"
      R"(analysis","inputVersion":"v","revision":2,"graphCount":1,"dirtyGraphCount":1,)"
      R"("reusedGraphCount":0,"analyses":[{"graphId":"a.ts:e1:expression-domain-flow",)"
      R"("filePath":"a.ts","analysis":)";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(head.size()), compact(answer.analyses.front().analysis) + "}]}");
}

// One runtime kept across requests that add, change and drop type facts,
// as a daemon keeps it, against a fresh runtime per request. A model of
// the state (the facts each held graph id was last analysed with) says
// which graphs must come out clean and reused.
TEST(FlowRuntime, AKeptRuntimeAnswersAsAFreshOneAcrossRandomRequests) {
  const std::vector<StringTypeFactsV2Json> variants = {
      exact("btn"),
      exact("nav"),
      {.kind = "finiteSet", .values = Texts{"btn", "nav"}},
      {.kind = "top"},
      {.kind = "constrained", .constraint_kind = "prefix", .prefix = "btn-"},
  };
  const Texts files = {"a.ts", "b.ts", "c.ts"};
  const Texts expressions = {"e1", "e2", "e3", "e4"};
  std::mt19937 random(97);
  // count is the divisor and must not be 0; list sizes are passed only when the list has elements,
  // or with one added.
  const auto pick = [&random](std::size_t count) { return random() % count; };

  Runtime kept;
  std::vector<TypeFactEntryV2Json> facts;
  std::map<std::string, StringTypeFactsV2Json> analysed_with;
  for (uint64_t request = 1; request <= 100; ++request) {
    for (std::size_t edits = 1 + pick(3); edits > 0; --edits) {
      // 0 inserts, 1 replaces facts, 2 erases. An empty list can take an insertion only, which
      // also keeps pick from getting 0.
      const std::size_t edit = facts.empty() ? 0 : pick(3);
      if (edit == 0) {
        facts.insert(facts.begin() + static_cast<std::ptrdiff_t>(pick(facts.size() + 1)),
                     type_fact(files[pick(files.size())], expressions[pick(expressions.size())],
                               variants[pick(variants.size())]));
      } else if (edit == 1) {
        // May draw the variant already there; the change then leaves the entry as it was.
        facts[pick(facts.size())].facts = variants[pick(variants.size())];
      } else {
        facts.erase(facts.begin() + static_cast<std::ptrdiff_t>(pick(facts.size())));
      }
    }
    SCOPED_TRACE("request " + std::to_string(request) + " with " + std::to_string(facts.size()) +
                 " type facts");
    const EngineInputV2 input = input_of(facts);
    const Analysis answer = kept.analyze_input(input);
    // Has no earlier request to reuse from, so its results come from this input alone; a repeated
    // id still meets the snapshot of its earlier entry within the call.
    const Analysis fresh = Runtime{}.analyze_input(input);
    EXPECT_EQ(answer.revision, request);
    EXPECT_EQ(answer.input_version, fresh.input_version);
    ASSERT_EQ(answer.analyses.size(), fresh.analyses.size());
    EXPECT_EQ(answer.graph_count, fresh.graph_count);

    std::map<std::string, StringTypeFactsV2Json> present;
    for (std::size_t at = 0; at < facts.size(); ++at) {
      const std::string id = graph_id(facts[at].file_path, facts[at].expression_id);
      // The first time an id occurs in a request it is measured against the facts left by the
      // previous request, later ones against the nearest earlier entry with that id. With btn held
      // and nav listed twice, the first entry is dirty and the second clean.
      if (!present.contains(id) && analysed_with.contains(id)) present[id] = analysed_with[id];
      const bool is_clean = present.contains(id) && present[id] == facts[at].facts;
      present[id] = facts[at].facts;

      SCOPED_TRACE(id);
      const auto& entry = answer.analyses[at];
      const auto& expected = fresh.analyses[at];
      EXPECT_EQ(entry.graph_id, expected.graph_id);
      EXPECT_EQ(entry.file_path, expected.file_path);
      EXPECT_EQ(entry.analysis.analysis, expected.analysis.analysis);
      // Nodes only, as the snapshots differ in revision: the fresh runtime is at 1, the kept one
      // at request.
      EXPECT_EQ(entry.analysis.next_snapshot.nodes, expected.analysis.next_snapshot.nodes);
      EXPECT_EQ(entry.analysis.next_snapshot.revision.value, request);
      EXPECT_EQ(entry.analysis.incremental_plan.node_count, 1u);
      EXPECT_EQ(entry.analysis.incremental_plan.dirty_node_count, is_clean ? 0u : 1u);
      EXPECT_EQ(entry.analysis.reused_previous_analysis, is_clean);
    }
    // Replaces the model as a whole, so an id missing from this request is forgotten and counts as
    // dirty when it returns.
    analysed_with = std::move(present);

    std::vector<std::string_view> ids;
    for (const auto& [id, last] : analysed_with) ids.push_back(id);
    EXPECT_EQ(kept.held_graph_ids(), ids);
  }
}

}  // namespace flow_runtime_test
