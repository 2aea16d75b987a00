/*
 * Builds engine inputs by hand and checks the flow graphs, rows and analysis records made from
 * their type facts, as structs or as exact compact JSON. The builders at the top make facts and
 * control-flow blocks; a test puts them into an input, calls a collector or a summarizer and
 * compares the result. Where a record embeds a derivation, a provenance tree or a flow analysis,
 * the test computes that part with the library's own functions, so it pins where the part goes and
 * which facts it comes from, not its contents. The tests share no mutable state.
 */
#include "zavel-engine-input-producers/src/expression_domain.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace expression_domain_test {

using namespace engine_input_producers;
using namespace engine_input_producers::expression_domain;
using engine_contract_v2_idl_generated::TypeFactControlFlowGraphV2Json;
using flow::ClassBoundaryEffectV0;
using flow::FlowTransferKind;
using Texts = std::vector<std::string>;
using Value = zavel_abstract_value::AbstractClassValueV0;

// The unqualified write_json call picks its overload from the record's type. The layout adds no
// spaces or line breaks and whole texts are compared, so a changed key order or an extra key fails
// a test just as a wrong value does.
template <class Record> std::string compact(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

StringTypeFactsV2Json exact(std::string value) {
  return {.kind = "exact", .values = Texts{std::move(value)}};
}

// Each block gets the same boundary effect, so a test of another effect overwrites the field
// afterwards. A block without facts of its own falls back on those of its type fact.
TypeFactControlFlowBlockV2Json block(std::string id, std::string transfer_kind, Texts successors,
                                     std::optional<StringTypeFactsV2Json> facts = std::nullopt) {
  return {.id = std::move(id),
          .transfer_kind = std::move(transfer_kind),
          .successor_block_ids = std::move(successors),
          .boundary_effect = "concatAtTokenBoundary",
          .facts = std::move(facts)};
}

TypeFactEntryV2Json type_fact(std::string file_path, std::string expression_id,
                              StringTypeFactsV2Json facts,
                              std::optional<TypeFactControlFlowGraphV2Json> graph = std::nullopt) {
  return {.file_path = std::move(file_path),
          .expression_id = std::move(expression_id),
          .facts = std::move(facts),
          .control_flow_graph = std::move(graph)};
}

// A graph whose analysis settles at once.
TypeFactControlFlowGraphV2Json settling_graph() {
  // The single edge runs from block 1 to block 2 and none leads back, so nothing block 2 produces
  // can change what flows into it.
  return {.entry_block_id = "1",
          .blocks = {block("1", "assignFacts", {"2"}), block("2", "concatFacts", {})}};
}

// Block "l" appends the fact's value to itself forever; from two start
// values its strings share no prefix to widen to, so the analysis runs out
// of passes.
TypeFactControlFlowGraphV2Json growing_graph() {
  // Block e brings its own facts, so the start values are p and q whatever the type fact holds.
  // Block l has none and appends the type fact's value. Its edge to itself makes it its own
  // predecessor, which feeds the longer strings back in.
  return {.entry_block_id = "e",
          .blocks = {block("e", "assignFacts", {"l"},
                           StringTypeFactsV2Json{.kind = "finiteSet", .values = Texts{"p", "q"}}),
                     block("l", "concatFacts", {"l"})}};
}

// Expected transfers are written in terms of the input facts and converted here, so a comparison
// tells which facts were chosen and with what kind.
flow::ClassValueFlowTransferV0 transfer(FlowTransferKind kind, const StringTypeFactsV2Json& facts) {
  return {.kind = kind, .facts = abstract_value_facts(facts)};
}

TEST(ExpressionDomainGraphs, AnInputWithoutTypeFactsGivesNoGraphs) {
  const EngineInputV2 input{.version = "v"};
  EXPECT_TRUE(collect_expression_domain_flow_graphs(input).empty());
  EXPECT_TRUE(collect_expression_domain_control_flow_graphs(input).empty());
  EXPECT_TRUE(collect_expression_domain_selector_certainty_flow_hedges(input).empty());
}

// The transfer depends on the exact spelling of the kind and on whether the block has facts. Own
// facts win over those of the type fact and turn a concatenation into an assignment. An
// unrecognised kind gives no transfer, even when the block has facts.
TEST(ExpressionDomainGraphs, BlockTransferFollowsItsKindAndItsOwnFacts) {
  const StringTypeFactsV2Json fact_facts = exact("whole");
  const StringTypeFactsV2Json block_facts = exact("own");
  struct Case {
    std::string transfer_kind;
    std::optional<StringTypeFactsV2Json> block_facts;
    std::optional<flow::ClassValueFlowTransferV0> expected;
  };
  // The two fact sets hold different values, so a transfer built from the wrong one cannot compare
  // equal. For example, concatFacts alone appends "whole", but with block facts it is expected as
  // AssignFacts of "own".
  const std::vector<Case> cases = {
      {"assignFacts", std::nullopt, transfer(FlowTransferKind::AssignFacts, fact_facts)},
      {"concatFacts", std::nullopt, transfer(FlowTransferKind::ConcatFacts, fact_facts)},
      {"assignFacts", block_facts, transfer(FlowTransferKind::AssignFacts, block_facts)},
      {"concatFacts", block_facts, transfer(FlowTransferKind::AssignFacts, block_facts)},
      {"refineFacts", std::nullopt, std::nullopt},
      {"refineFacts", block_facts, std::nullopt},
      {"ConcatFacts", std::nullopt, std::nullopt},
      {"", block_facts, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        type_fact_control_flow_transfer(block("b", c.transfer_kind, {}, c.block_facts), fact_facts),
        c.expected)
        << c.transfer_kind << (c.block_facts ? " with facts" : "");
  }
}

// Each type fact makes a graph of its own, whose one node assigns the facts and has no
// predecessors. An empty expression id or an empty kind does not drop the fact.
TEST(ExpressionDomainGraphs, FlowGraphIsOneAssigningNodePerTypeFact) {
  const StringTypeFactsV2Json facts{.kind = "constrained", .prefix = "btn-"};
  const EngineInputV2 input{
      .type_facts = {type_fact("src/a.tsx", "e1", facts), type_fact("src/a.tsx", "", {.kind = ""})},
  };
  // The graph id is the file path, the expression id and a fixed ending, joined by colons. With an
  // empty expression id the two colons meet, and the node's id is empty too.
  const std::vector<ExpressionDomainFlowGraphEntryV0> expected = {
      {.graph_id = "src/a.tsx:e1:expression-domain-flow",
       .file_path = "src/a.tsx",
       .graph = {.nodes = {{.id = "e1",
                            .boundary_effect = ClassBoundaryEffectV0::UnknownBoundary,
                            .transfer = transfer(FlowTransferKind::AssignFacts, facts)}}}},
      {.graph_id = "src/a.tsx::expression-domain-flow",
       .file_path = "src/a.tsx",
       .graph = {.nodes = {{.id = "",
                            .boundary_effect = ClassBoundaryEffectV0::UnknownBoundary,
                            .transfer = transfer(FlowTransferKind::AssignFacts, {.kind = ""})}}}},
  };
  EXPECT_EQ(collect_expression_domain_flow_graphs(input), expected);
}

// Blocks name only their successors, so the collector has to turn the edges around to find each
// node's predecessors. Node ids join expression id and block id, as in e1:3, while the successor
// lists keep the plain block ids.
TEST(ExpressionDomainGraphs, ControlFlowBlocksBecomeNodesWithTheirPredecessors) {
  // Block 1 names block 3 twice and a block 9 that does not exist. The successor list is kept as
  // given; block 3 gets the predecessors e1:1, e1:1 and then e1:2, in block order, and 9 adds
  // neither a node nor a predecessor.
  TypeFactControlFlowGraphV2Json graph{
      .entry_block_id = "1",
      .blocks = {block("1", "assignFacts", {"3", "3", "9"}, exact("a")),
                 block("2", "concatFacts", {"3"}), block("3", "refineFacts", {})},
  };
  // The block builder wrote concatAtTokenBoundary into each block, so two are changed here. The
  // spelling with a capital C is not recognised and is expected as UnknownBoundary.
  graph.blocks[1].boundary_effect = "concatInsideToken";
  graph.blocks[2].boundary_effect = "ConcatInsideToken";
  const StringTypeFactsV2Json facts = exact("x");
  const EngineInputV2 input{
      .type_facts = {type_fact("src/a.tsx", "e0", facts),
                     type_fact("src/a.tsx", "e1", facts, graph)},
  };
  // Block 3 has the kind refineFacts, which gives no transfer, so its node is expected to join its
  // predecessors. Block 1 assigns its own value "a", and block 2 appends "x" from the type fact.
  const flow::ClassValueFlowTransferV0 join{.kind = FlowTransferKind::Join};
  const std::vector<ExpressionDomainControlFlowGraphEntryV0> expected = {{
      .graph_id = "src/a.tsx:e1:expression-domain-control-flow",
      .file_path = "src/a.tsx",
      .expression_id = "e1",
      .graph =
          {.entry_block_id = "1",
           .blocks = {{.id = "1",
                       .nodes = {{.id = "e1:1",
                                  .boundary_effect = ClassBoundaryEffectV0::ConcatAtTokenBoundary,
                                  .transfer = transfer(FlowTransferKind::AssignFacts, exact("a"))}},
                       .successor_block_ids = {"3", "3", "9"}},
                      {.id = "2",
                       .nodes = {{.id = "e1:2",
                                  .boundary_effect = ClassBoundaryEffectV0::ConcatInsideToken,
                                  .transfer = transfer(FlowTransferKind::ConcatFacts, facts)}},
                       .successor_block_ids = {"3"}},
                      {.id = "3",
                       .nodes = {{.id = "e1:3",
                                  .predecessor_ids = {"e1:1", "e1:1", "e1:2"},
                                  .boundary_effect = ClassBoundaryEffectV0::UnknownBoundary,
                                  .transfer = join}}}}},
  }};
  EXPECT_EQ(collect_expression_domain_control_flow_graphs(input), expected);
}

// The map is keyed by file path and expression id and holds a hedge only for type facts with a
// control-flow graph. The hedge tells whether the analysis converged or stopped at the iteration
// limit.
TEST(ExpressionDomainGraphs, HedgeSaysWhetherTheControlFlowAnalysisSettled) {
  // Both files use the id e1, but only b.tsx gives it a graph. Keyed by the id alone, the hedge
  // would also reach the fact in a.tsx, which must have none.
  const EngineInputV2 input{
      .type_facts = {type_fact("b.tsx", "e1", exact("a"), growing_graph()),
                     type_fact("a.tsx", "e1", exact("a")),
                     type_fact("a.tsx", "e2", exact("a"), settling_graph())},
  };
  const SelectorCertaintyFlowHedgeMap expected = {
      {{"a.tsx", "e2"}, {.converged = true, .iteration_limit_reached = false}},
      {{"b.tsx", "e1"}, {.converged = false, .iteration_limit_reached = true}},
  };
  const SelectorCertaintyFlowHedgeMap hedges =
      collect_expression_domain_selector_certainty_flow_hedges(input);
  EXPECT_EQ(hedges, expected);
  // A settled analysis leaves the certainty as the facts give it; the other
  // lowers it.
  const StringTypeFactsV2Json facts = exact("a");
  // A converged hedge and no hedge must give the same projection, so a missing map entry means the
  // same as a settled analysis.
  EXPECT_EQ(map_selector_certainty_projection(facts, 1, hedges.at({"a.tsx", "e2"})),
            map_selector_certainty_projection(facts, 1, std::nullopt));
  EXPECT_EQ(map_selector_certainty_projection(facts, 1, hedges.at({"b.tsx", "e1"})).certainty,
            "possible");
}

TEST(ExpressionDomainGraphs, TwoGraphsUnderOneKeyStopADebugBuildAndKeepTheFirst) {
  // Validation refuses such an input; built by hand, it must not take down
  // a runner that serves request after request.
  const EngineInputV2 input{.type_facts = {type_fact("a.tsx", "e1", exact("a"), settling_graph()),
                                           type_fact("a.tsx", "e1", exact("a"), growing_graph())}};
  // Declared outside the macro so that its value outlasts the statement. In a debug build
  // EXPECT_DEBUG_DEATH runs the statement in a child process that must die with the given message,
  // and this map stays empty; with NDEBUG the statement runs in this process and fills it.
  SelectorCertaintyFlowHedgeMap hedges;
  EXPECT_DEBUG_DEATH(hedges = collect_expression_domain_selector_certainty_flow_hedges(input),
                     "one control-flow graph per");
#ifdef NDEBUG
  // The settling graph comes first and gives converged as true. The growing graph would give
  // false, so the value shows which of the two was kept.
  EXPECT_EQ(hedges, (SelectorCertaintyFlowHedgeMap{{{"a.tsx", "e1"}, {.converged = true}}}));
#endif
}

TEST(ExpressionDomainRows, AnInputWithoutTypeFactsGivesEmptyRowsAndAnalyses) {
  const EngineInputV2 input{.version = "v"};
  EXPECT_EQ(compact(summarize_expression_domain_canonical_producer_signal_input(input)),
            R"({"schemaVersion":"0","inputVersion":"v","canonicalBundle":{"schemaVersion":"0",)"
            R"("inputVersion":"v","planSummary":{"schemaVersion":"0","inputVersion":"v",)"
            R"("plannedExpressionIds":[],"valueDomainKinds":{},"valueConstraintKinds":{},)"
            R"("constraintDetailCounts":{"prefixCount":0,"suffixCount":0,"minLenCount":0,)"
            R"("minLenSum":0,"maxLenCount":0,"maxLenSum":0,"charMustCount":0,"charMustLenSum":0,)"
            R"("charMayCount":0,"charMayLenSum":0,"mayIncludeOtherCharsCount":0},)"
            R"("finiteValueCount":0},"fragments":[],"candidates":[]},)"
            R"("evaluatorCandidates":{"schemaVersion":"0","inputVersion":"v","results":[]}})");
  EXPECT_EQ(compact(summarize_expression_domain_flow_analysis_input(input)),
            R"({"schemaVersion":"0","product":"engine-input-producers.expression-domain-flow-)"
            R"(analysis","inputVersion":"v","analyses":[]})");
  EXPECT_EQ(compact(summarize_expression_domain_control_flow_analysis_input(input)),
            R"({"schemaVersion":"0","product":"engine-input-producers.expression-domain-control-)"
            R"(flow-analysis","inputVersion":"v","analyses":[]})");
  EXPECT_EQ(
      compact(summarize_expression_domain_provenance_explanations_input(input)),
      R"({"schemaVersion":"0","product":"engine-input-producers.expression-domain-)"
      R"(provenance-explanations","inputVersion":"v","explanationCount":0,"explanations":[]})");
  EXPECT_EQ(compact(summarize_expression_domain_reduced_product_iteration_input(input)),
            R"({"schemaVersion":"0","product":"engine-input-producers.expression-domain-reduced-)"
            R"(product-iteration","inputVersion":"v","iterationCount":0,"iterations":[]})");
  // The expected call-site text comes from analysing an empty list of call sites at the same
  // depth, 0 or 1. Taking value() needs that analysis to succeed on an empty list.
  const auto no_call_sites = [](uint64_t k) {
    return compact(flow::analyze_k_limited_call_site_flows({}, k).value());
  };
  EXPECT_EQ(compact(summarize_expression_domain_call_site_flow_analysis_input(input)),
            R"({"schemaVersion":"0","product":"engine-input-producers.expression-domain-call-)"
            R"(site-flow-analysis","inputVersion":"v","zeroCfa":)" +
                no_call_sites(0) + R"(,"oneCfa":)" + no_call_sites(1) + "}");
}

// The plan keeps the order and the duplicates of the ids. The prefix, suffix, length and character
// counters go by presence, so the empty prefix counts, but may_include_other_chars counts only
// when it is true.
TEST(ExpressionDomainRows, PlanCountsEveryTypeFactInInputOrder) {
  // "é" and "è" take two bytes each.
  const EngineInputV2 input{
      .version = "v1",
      .type_facts = {type_fact("a.tsx", "b", {.kind = "top", .values = Texts{"a", "b"}}),
                     type_fact("a.tsx", "a",
                               {.kind = "constrained",
                                .constraint_kind = "prefix",
                                .prefix = "",
                                .min_len = 2,
                                .char_must = "\xC3\xA9\xC3\xA8",
                                .may_include_other_chars = false}),
                     type_fact("b.tsx", "b",
                               {.kind = "constrained",
                                .constraint_kind = "composite",
                                .suffix = "-x",
                                .min_len = 3,
                                .max_len = 9,
                                .char_may = "ab",
                                .may_include_other_chars = true}),
                     type_fact("b.tsx", "B", {.kind = "exact", .values = Texts{"q"}})},
  };
  // Minimum lengths 2 and 3 give minLenSum 5, and the two two-byte characters give charMustLenSum
  // 4. finiteValueCount is 2 values of the top fact plus 1 of the exact one, whatever their kinds.
  // The kind maps come out in key order, unlike the ids.
  EXPECT_EQ(compact(summarize_expression_domain_plan_input(input)),
            R"({"schemaVersion":"0","inputVersion":"v1","plannedExpressionIds":["b","a","b","B"],)"
            R"("valueDomainKinds":{"constrained":2,"exact":1,"top":1},)"
            R"("valueConstraintKinds":{"composite":1,"prefix":1},)"
            R"("constraintDetailCounts":{"prefixCount":1,"suffixCount":1,"minLenCount":2,)"
            R"("minLenSum":5,"maxLenCount":1,"maxLenSum":9,"charMustCount":1,"charMustLenSum":4,)"
            R"("charMayCount":1,"charMayLenSum":2,"mayIncludeOtherCharsCount":1},)"
            R"("finiteValueCount":3})");
}

// A key is left out when its field is unset, not when it is false: the second case states false
// and expects the key. Finite values appear only as a count, and the provenance has no key.
TEST(ExpressionDomainRows, FragmentsCopyTheFactsAndLeaveAbsentKeysOut) {
  struct Case {
    StringTypeFactsV2Json facts;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{.kind = "unknown"},
       R"({"expressionId":"e","filePath":"f","valueDomainKind":"unknown","finiteValueCount":0})"},
      {{.kind = "top", .values = Texts{"a", "b"}, .may_include_other_chars = false},
       R"({"expressionId":"e","filePath":"f","valueDomainKind":"top",)"
       R"("valueMayIncludeOtherChars":false,"finiteValueCount":2})"},
      {{.kind = "constrained",
        .constraint_kind = "composite",
        .prefix = "p",
        .suffix = "s",
        .min_len = 1,
        .max_len = 4,
        .char_must = "m",
        .char_may = "y",
        .may_include_other_chars = true,
        .provenance = "typeChecker"},
       R"({"expressionId":"e","filePath":"f","valueDomainKind":"constrained",)"
       R"("valueConstraintKind":"composite","valuePrefix":"p","valueSuffix":"s","valueMinLen":1,)"
       R"("valueMaxLen":4,"valueCharMust":"m","valueCharMay":"y",)"
       R"("valueMayIncludeOtherChars":true,"finiteValueCount":0})"},
  };
  for (const Case& c : cases) {
    const EngineInputV2 input{.type_facts = {type_fact("f", "e", c.facts)}};
    const ExpressionDomainInputRows rows = collect_expression_domain_input_rows(input);
    ASSERT_EQ(rows.fragments.size(), 1U);
    EXPECT_EQ(compact(rows.fragments[0]), c.expected);
    EXPECT_EQ(rows.candidates, rows.fragments);
  }
}

// The facts call themselves unknown but carry a prefix, and the reduction gives them another kind.
// The payload must show that reduced kind, where a fragment shows the kind as the input has it.
TEST(ExpressionDomainRows, EvaluatorPayloadCarriesTheReducedKindAndDerivation) {
  const StringTypeFactsV2Json facts{.kind = "unknown", .prefix = "btn-"};
  const EngineInputV2 input{.type_facts = {type_fact("src/a.tsx", "e1", facts)}};
  const ExpressionDomainEvaluatorCandidatesV0 record =
      summarize_expression_domain_evaluator_candidates_input(input);
  ASSERT_EQ(record.results.size(), 1U);
  const std::string reduced_kind = map_reduced_expression_value_domain_kind(facts);
  // Guards the test itself: if the reduced kind were "unknown" too, the payload check could not
  // tell which of the two kinds was written.
  ASSERT_NE(reduced_kind, "unknown");
  const std::string derivation =
      compact(zavel_abstract_value::facts::reduced_class_value_derivation_from_facts(
          abstract_value_facts(facts)));
  const std::string tree = compact(map_reduced_expression_value_domain_provenance_tree(facts));
  EXPECT_EQ(compact(record.results[0]),
            R"({"kind":"expression-domain","filePath":"src/a.tsx","queryId":"e1","payload":{)"
            R"("expressionId":"e1","valueDomainKind":")" +
                reduced_kind +
                R"(","valuePrefix":"btn-","finiteValueCount":0,)"
                R"("valueDomainDerivation":)" +
                derivation + R"(,"valueDomainProvenanceTree":)" + tree + "}}");
}

// The file paths 1 to 5 number the facts in input order, so a row shows where it came from. By
// bytes "B" sorts before "a", and "a" before "ab". The two facts named "a" must stay as 2 and then
// 5, which needs a stable sort; the plan is not sorted at all.
TEST(ExpressionDomainRows, RowsSortByExpressionIdBytesWithTiesInInputOrder) {
  const EngineInputV2 input{
      .type_facts = {type_fact("1", "b", {.kind = "top"}), type_fact("2", "a", {.kind = "top"}),
                     type_fact("3", "ab", {.kind = "top"}), type_fact("4", "B", {.kind = "top"}),
                     type_fact("5", "a", {.kind = "top"})},
  };
  const ExpressionDomainInputRows rows = collect_expression_domain_input_rows(input);
  EXPECT_EQ(rows.plan_summary.planned_expression_ids, (Texts{"b", "a", "ab", "B", "a"}));
  const Texts expected_order = {"B:4", "a:2", "a:5", "ab:3", "b:1"};
  Texts fragments;
  Texts candidates;
  Texts evaluators;
  for (const auto& row : rows.fragments)
    fragments.push_back(row.expression_id + ":" + row.file_path);
  for (const auto& row : rows.candidates)
    candidates.push_back(row.expression_id + ":" + row.file_path);
  for (const auto& row : rows.evaluator_candidates)
    evaluators.push_back(row.query_id + ":" + row.file_path);
  EXPECT_EQ(fragments, expected_order);
  EXPECT_EQ(candidates, expected_order);
  EXPECT_EQ(evaluators, expected_order);
}

// The facts come as e2 and then e1, so the sorted rows and the unsorted plan differ in order. The
// signal must hold the same records as the separate summarizers return.
TEST(ExpressionDomainRows, SignalHoldsTheBundleAndEvaluatorRecords) {
  const EngineInputV2 input{
      .version = "v2",
      .type_facts = {type_fact("b.tsx", "e2", exact("x")),
                     type_fact("a.tsx", "e1", {.kind = "finiteSet", .values = Texts{"p", "q"}})},
  };
  const ExpressionDomainCanonicalCandidateBundleV0 bundle =
      summarize_expression_domain_canonical_candidate_bundle_input(input);
  const ExpressionDomainCanonicalProducerSignalV0 signal =
      summarize_expression_domain_canonical_producer_signal_input(input);
  EXPECT_EQ(signal.canonical_bundle, bundle);
  EXPECT_EQ(signal.evaluator_candidates,
            summarize_expression_domain_evaluator_candidates_input(input));
  const ExpressionDomainInputRows rows = collect_expression_domain_input_rows(input);
  EXPECT_EQ(bundle.plan_summary, summarize_expression_domain_plan_input(input));
  EXPECT_EQ(bundle.plan_summary.input_version, "v2");
  EXPECT_EQ(summarize_expression_domain_fragments_input(input),
            (ExpressionDomainFragmentsV0{.input_version = "v2", .fragments = rows.fragments}));
  EXPECT_EQ(summarize_expression_domain_candidates_input(input),
            (ExpressionDomainCandidatesV0{.input_version = "v2", .candidates = rows.candidates}));
  EXPECT_TRUE(compact(bundle).starts_with(
      R"({"schemaVersion":"0","inputVersion":"v2","planSummary":{"schemaVersion":"0",)"
      R"("inputVersion":"v2","plannedExpressionIds":["e2","e1"],)"))
      << compact(bundle);
}

// Only the first fact has a control-flow graph, so the flow analysis has two entries and the
// control-flow analysis has one.
TEST(ExpressionDomainAnalyses, GraphAnalysesNameTheirGraphsAndCallSites) {
  const TypeFactControlFlowGraphV2Json graph{.entry_block_id = "1",
                                             .blocks = {block("1", "assignFacts", {})}};
  const EngineInputV2 input{
      .version = "v",
      .type_facts = {type_fact("src/a.tsx", "e1", exact("x"), graph),
                     type_fact("src/b.tsx", "e2", exact("y"))},
  };
  const ExpressionDomainFlowAnalysisV0 flows =
      summarize_expression_domain_flow_analysis_input(input);
  ASSERT_EQ(flows.analyses.size(), 2U);
  EXPECT_EQ(flows.analyses[0].graph_id, "src/a.tsx:e1:expression-domain-flow");
  EXPECT_EQ(flows.analyses[1].graph_id, "src/b.tsx:e2:expression-domain-flow");
  EXPECT_EQ(flows.analyses[1].file_path, "src/b.tsx");
  // The analysis must be that of the graph at the same place in the collected list, so collecting
  // and summarizing have to keep one order.
  EXPECT_EQ(flows.analyses[1].analysis,
            flow::analyze_class_value_flow(collect_expression_domain_flow_graphs(input)[1].graph)
                .value());

  const ExpressionDomainControlFlowAnalysisV0 control_flows =
      summarize_expression_domain_control_flow_analysis_input(input);
  ASSERT_EQ(control_flows.analyses.size(), 1U);
  EXPECT_EQ(control_flows.analyses[0].graph_id, "src/a.tsx:e1:expression-domain-control-flow");
  EXPECT_EQ(control_flows.analyses[0].file_path, "src/a.tsx");
  EXPECT_EQ(compact(control_flows.analyses[0]),
            R"({"graphId":"src/a.tsx:e1:expression-domain-control-flow","filePath":"src/a.tsx",)"
            R"("analysis":)" +
                compact(control_flows.analyses[0].analysis) + "}");

  const ExpressionDomainCallSiteFlowAnalysisV0 call_sites =
      summarize_expression_domain_call_site_flow_analysis_input(input);
  EXPECT_EQ(call_sites.zero_cfa.max_context_depth, 0U);
  EXPECT_EQ(call_sites.one_cfa.max_context_depth, 1U);
  // The same checks hold at depth 0 and depth 1. The first entry's stack has two elements, the
  // file path and then the flow graph's id, even where the depth limit is 0, and the exit node is
  // named by the expression id.
  for (const flow::KLimitedCallSiteFlowAnalysisV0* analysis :
       {&call_sites.zero_cfa, &call_sites.one_cfa}) {
    ASSERT_EQ(analysis->entries.size(), 2U);
    EXPECT_EQ(analysis->entries[0].callee_key, "expression-domain-class-value");
    EXPECT_EQ(analysis->entries[0].call_site_stack,
              (Texts{"src/a.tsx", "src/a.tsx:e1:expression-domain-flow"}));
    EXPECT_EQ(analysis->entries[0].exit_node_id, "e1");
    EXPECT_EQ(analysis->entries[1].exit_node_id, "e2");
  }
}

// The exact fact e1 has an explanation but no iteration, as it brings no prefix, suffix or
// character constraint. The constrained fact e2 has both.
TEST(ExpressionDomainAnalyses, ExplanationsCoverEveryFactAndIterationsOnlyConstrainedOnes) {
  const StringTypeFactsV2Json constrained{
      .kind = "constrained", .constraint_kind = "prefix", .prefix = "p"};
  const EngineInputV2 input{
      .version = "v",
      .type_facts = {type_fact("a.tsx", "e1", exact("x")), type_fact("a.tsx", "e2", constrained)},
  };
  const ExpressionDomainProvenanceExplanationsV0 explanations =
      summarize_expression_domain_provenance_explanations_input(input);
  ASSERT_EQ(explanations.explanations.size(), 2U);
  const ExpressionDomainProvenanceExplanationV0& explanation = explanations.explanations[1];
  const ReducedClassValueDerivationV0 derivation =
      zavel_abstract_value::facts::reduced_class_value_derivation_from_facts(
          abstract_value_facts(constrained));
  EXPECT_EQ(compact(explanation),
            R"({"expressionId":"e2","filePath":"a.tsx","inputFactKind":")" +
                derivation.input_fact_kind + R"(","inputConstraintKind":"prefix","reducedKind":")" +
                std::string(derivation.reduced_kind) + R"(","derivation":)" + compact(derivation) +
                R"(,"provenanceTree":)" +
                compact(map_reduced_expression_value_domain_provenance_tree(constrained)) + "}");
  EXPECT_FALSE(explanations.explanations[0].input_constraint_kind.has_value());
  EXPECT_TRUE(compact(explanations)
                  .starts_with(R"({"schemaVersion":"0","product":"engine-input-producers.)"
                               R"(expression-domain-provenance-explanations","inputVersion":"v",)"
                               R"("explanationCount":2,"explanations":[{"expressionId":"e1",)"));

  const ExpressionDomainReducedProductIterationV0 iterations =
      summarize_expression_domain_reduced_product_iteration_input(input);
  ASSERT_EQ(iterations.iterations.size(), 1U);
  EXPECT_EQ(iterations.iterations[0].expression_id, "e2");
  EXPECT_TRUE(compact(iterations)
                  .starts_with(R"({"schemaVersion":"0","product":"engine-input-producers.)"
                               R"(expression-domain-reduced-product-iteration","inputVersion":"v",)"
                               R"("iterationCount":1,"iterations":[{"expressionId":"e2",)"));
}

// Each case lists, in order, the constraints its facts must be split into: prefix, suffix, then
// characters. Finite values and length limits alone give no constraint and so no entry, as the
// last case shows.
TEST(ExpressionDomainAnalyses, ReducedProductMeetsTheAxisConstraintsOfTheFacts) {
  using Provenance = zavel_abstract_value::AbstractClassValueProvenanceV0;
  const Value prefix{.shape = Value::Prefix{.prefix = "p-"}};
  const Value suffix{.shape = Value::Suffix{.suffix = "-s"}};
  struct Case {
    StringTypeFactsV2Json facts;
    std::vector<Value> constraints;  // none: no entry
  };
  // Character sets are sorted, and required characters count as possible ones: char_must "ba"
  // gives "ab" in both sets, and "a" with char_may "cb" gives "abc" as the possible ones. Without
  // character sets the flag alone decides: true gives Top, false gives Bottom.
  const std::vector<Case> cases = {
      {{.kind = "constrained", .prefix = "p-", .suffix = "-s"}, {prefix, suffix}},
      {{.kind = "constrained", .prefix = "p-", .suffix = "-s", .char_must = "ba"},
       {prefix, suffix, {.shape = Value::CharInclusion{.must_chars = "ab", .may_chars = "ab"}}}},
      {{.kind = "top", .may_include_other_chars = true},
       {{.shape = Value::Top{Provenance::UnconstrainedInput}}}},
      {{.kind = "top", .may_include_other_chars = false}, {{.shape = Value::Bottom{}}}},
      {{.kind = "constrained", .char_must = "a", .char_may = "cb", .may_include_other_chars = true},
       {{.shape = Value::CharInclusion{.must_chars = "a",
                                       .may_chars = "abc",
                                       .may_include_other_chars = true}}}},
      {{.kind = "exact", .values = Texts{"x"}, .min_len = 1, .max_len = 3}, {}},
  };
  for (const Case& c : cases) {
    const EngineInputV2 input{.type_facts = {type_fact("a.tsx", "e", c.facts)}};
    const ExpressionDomainReducedProductIterationV0 record =
        summarize_expression_domain_reduced_product_iteration_input(input);
    if (c.constraints.empty()) {
      EXPECT_TRUE(record.iterations.empty());
      continue;
    }
    ASSERT_EQ(record.iterations.size(), 1U);
    // The expected iteration is computed from the hand-written constraints, so the list the
    // summarizer builds from the facts is checked through its result. The value kind is the
    // reduced one, not the text in the facts.
    EXPECT_EQ(record.iterations[0],
              (ExpressionDomainReducedProductIterationEntryV0{
                  .expression_id = "e",
                  .file_path = "a.tsx",
                  .input_value_kind = map_reduced_expression_value_domain_kind(c.facts),
                  .axis_constraint_count = c.constraints.size(),
                  .iteration = zavel_abstract_value::reduced_product::
                      iterate_reduced_class_value_product_constraints(c.constraints)}))
        << compact(record);
  }
}

}  // namespace expression_domain_test
