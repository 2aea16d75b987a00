#include "zavel-engine-input-producers/src/expression_domain.hpp"

#include "zavel-engine-input-producers/src/row_order.hpp"

#include <algorithm>
#include <cassert>
#include <span>
#include <string_view>
#include <unordered_map>

namespace engine_input_producers::expression_domain {

namespace abstract_value = zavel_abstract_value;

namespace {

std::string graph_id(const TypeFactEntryV2Json& type_fact, std::string_view suffix) {
  std::string id;
  id.reserve(type_fact.file_path.size() + type_fact.expression_id.size() + suffix.size() + 2);
  id.append(type_fact.file_path).append(":").append(type_fact.expression_id).append(":");
  id.append(suffix);
  return id;
}

ExpressionDomainFlowGraphEntryV0 flow_graph_entry(const TypeFactEntryV2Json& type_fact) {
  flow::ClassValueFlowNodeV0 node{
      .id = type_fact.expression_id,
      .boundary_effect = flow::ClassBoundaryEffectV0::UnknownBoundary,
      .transfer = {.kind = flow::FlowTransferKind::AssignFacts,
                   .facts = abstract_value_facts(type_fact.facts)},
  };
  return {.graph_id = graph_id(type_fact, "expression-domain-flow"),
          .file_path = type_fact.file_path,
          .graph = {.nodes = {std::move(node)}}};
}

flow::ClassBoundaryEffectV0 boundary_effect(std::string_view text) {
  if (text == "concatAtTokenBoundary") return flow::ClassBoundaryEffectV0::ConcatAtTokenBoundary;
  if (text == "concatInsideToken") return flow::ClassBoundaryEffectV0::ConcatInsideToken;
  return flow::ClassBoundaryEffectV0::UnknownBoundary;
}

ExpressionDomainControlFlowGraphEntryV0 control_flow_graph_entry(
    const TypeFactEntryV2Json& type_fact,
    const engine_contract_v2_idl_generated::TypeFactControlFlowGraphV2Json& control_flow_graph) {
  // A node's predecessors are the blocks that name its block as successor.
  // Lists of ids that name no block are built too, and never read.
  std::unordered_map<std::string_view, std::vector<std::string_view>> predecessor_blocks;
  for (const TypeFactControlFlowBlockV2Json& block : control_flow_graph.blocks) {
    for (const std::string& successor : block.successor_block_ids) {
      predecessor_blocks[successor].push_back(block.id);
    }
  }
  const auto node_id = [&type_fact](std::string_view block_id) {
    std::string id;
    id.reserve(type_fact.expression_id.size() + block_id.size() + 1);
    id.append(type_fact.expression_id).append(":").append(block_id);
    return id;
  };

  ExpressionDomainControlFlowGraphEntryV0 entry{
      .graph_id = graph_id(type_fact, "expression-domain-control-flow"),
      .file_path = type_fact.file_path,
      .expression_id = type_fact.expression_id,
      .graph = {.entry_block_id = control_flow_graph.entry_block_id},
  };
  entry.graph.blocks.reserve(control_flow_graph.blocks.size());
  for (const TypeFactControlFlowBlockV2Json& block : control_flow_graph.blocks) {
    flow::ClassValueFlowNodeV0 node{
        .id = node_id(block.id),
        .boundary_effect = boundary_effect(block.boundary_effect),
        .transfer =
            type_fact_control_flow_transfer(block, type_fact.facts)
                .value_or(flow::ClassValueFlowTransferV0{.kind = flow::FlowTransferKind::Join}),
    };
    if (const auto found = predecessor_blocks.find(block.id); found != predecessor_blocks.end()) {
      // Every listed predecessor is a block of this graph, so each maps to
      // a node.
      node.predecessor_ids.reserve(found->second.size());
      for (std::string_view predecessor : found->second) {
        node.predecessor_ids.push_back(node_id(predecessor));
      }
    }
    entry.graph.blocks.push_back({.id = block.id,
                                  .nodes = {std::move(node)},
                                  .successor_block_ids = block.successor_block_ids});
  }
  return entry;
}

// Whether the analysis widened some node's value because it ran out of
// passes.
bool reached_iteration_limit(const flow::ClassValueFlowAnalysisV0& analysis) {
  return std::ranges::any_of(analysis.nodes, [](const flow::ClassValueFlowNodeResultV0& node) {
    return abstract_value::class_value_provenance(node.value) ==
           abstract_value::AbstractClassValueProvenanceV0::FlowIterationLimit;
  });
}

ExpressionDomainValueFactsV0 value_facts(const StringTypeFactsV2Json& facts,
                                         std::string value_domain_kind) {
  return {value_constraints_of(facts), std::move(value_domain_kind), facts.constraint_kind,
          facts.values ? facts.values->size() : 0};
}

void count_constraint_details(const StringTypeFactsV2Json& facts, ConstraintDetailCounts& counts) {
  counts.prefix_count += facts.prefix.has_value();
  counts.suffix_count += facts.suffix.has_value();
  if (facts.min_len) {
    ++counts.min_len_count;
    counts.min_len_sum += *facts.min_len;
  }
  if (facts.max_len) {
    ++counts.max_len_count;
    counts.max_len_sum += *facts.max_len;
  }
  if (facts.char_must) {
    ++counts.char_must_count;
    counts.char_must_len_sum += facts.char_must->size();
  }
  if (facts.char_may) {
    ++counts.char_may_count;
    counts.char_may_len_sum += facts.char_may->size();
  }
  counts.may_include_other_chars_count += facts.may_include_other_chars.value_or(false);
}

void count_type_fact(const TypeFactEntryV2Json& type_fact, ExpressionDomainPlanSummaryV0& plan) {
  const StringTypeFactsV2Json& facts = type_fact.facts;
  plan.planned_expression_ids.push_back(type_fact.expression_id);
  ++plan.value_domain_kinds[facts.kind];
  if (facts.values) plan.finite_value_count += facts.values->size();
  if (facts.constraint_kind) ++plan.value_constraint_kinds[*facts.constraint_kind];
  count_constraint_details(facts, plan.constraint_detail_counts);
}

ExpressionDomainEvaluatorCandidateV0 evaluator_candidate(const TypeFactEntryV2Json& type_fact) {
  const StringTypeFactsV2Json& facts = type_fact.facts;
  return {
      .file_path = type_fact.file_path,
      .query_id = type_fact.expression_id,
      .payload = {value_facts(facts, map_reduced_expression_value_domain_kind(facts)),
                  type_fact.expression_id,
                  abstract_value::facts::reduced_class_value_derivation_from_facts(
                      abstract_value_facts(facts)),
                  map_reduced_expression_value_domain_provenance_tree(facts)},
  };
}

ExpressionDomainCanonicalCandidateBundleV0 canonical_bundle(ExpressionDomainInputRows& rows,
                                                            const EngineInputV2& input) {
  return {.input_version = input.version,
          .plan_summary = std::move(rows.plan_summary),
          .fragments = std::move(rows.fragments),
          .candidates = std::move(rows.candidates)};
}

ExpressionDomainEvaluatorCandidatesV0 evaluator_candidates(ExpressionDomainInputRows& rows,
                                                           const EngineInputV2& input) {
  return {.input_version = input.version, .results = std::move(rows.evaluator_candidates)};
}

}  // namespace

std::vector<ExpressionDomainFlowGraphEntryV0>
collect_expression_domain_flow_graphs(const EngineInputV2& input) {
  std::vector<ExpressionDomainFlowGraphEntryV0> entries;
  entries.reserve(input.type_facts.size());
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) {
    entries.push_back(flow_graph_entry(type_fact));
  }
  return entries;
}

std::vector<ExpressionDomainControlFlowGraphEntryV0>
collect_expression_domain_control_flow_graphs(const EngineInputV2& input) {
  std::vector<ExpressionDomainControlFlowGraphEntryV0> entries;
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) {
    if (!type_fact.control_flow_graph) continue;
    entries.push_back(control_flow_graph_entry(type_fact, *type_fact.control_flow_graph));
  }
  return entries;
}

std::optional<flow::ClassValueFlowTransferV0>
type_fact_control_flow_transfer(const TypeFactControlFlowBlockV2Json& block,
                                const StringTypeFactsV2Json& type_fact_facts) {
  const bool assigns = block.transfer_kind == "assignFacts";
  if (!assigns && block.transfer_kind != "concatFacts") return std::nullopt;
  // A block that states its own facts has computed its value: it assigns
  // them whatever its kind.
  if (block.facts) {
    return flow::ClassValueFlowTransferV0{.kind = flow::FlowTransferKind::AssignFacts,
                                          .facts = abstract_value_facts(*block.facts)};
  }
  return flow::ClassValueFlowTransferV0{.kind = assigns ? flow::FlowTransferKind::AssignFacts
                                                        : flow::FlowTransferKind::ConcatFacts,
                                        .facts = abstract_value_facts(type_fact_facts)};
}

SelectorCertaintyFlowHedgeMap
collect_expression_domain_selector_certainty_flow_hedges(const EngineInputV2& input) {
  SelectorCertaintyFlowHedgeMap hedges;
  for (const ExpressionDomainControlFlowGraphEntryV0& entry :
       collect_expression_domain_control_flow_graphs(input)) {
    // Validation refused graphs with a repeated block id, and node ids are
    // the block ids behind one expression id, so the analysis cannot fail.
    const flow::ClassValueFlowAnalysisV0 analysis =
        flow::analyze_class_value_control_flow_graph(entry.graph).value().flow_analysis;
    const SelectorCertaintyFlowHedge hedge{.converged = analysis.converged,
                                           .iteration_limit_reached =
                                               reached_iteration_limit(analysis)};
    // Validation refuses two graphs under one key. Should one slip through,
    // a debug build says so; a release build keeps the first and stays up,
    // as a runner serving many requests must.
    [[maybe_unused]] const bool is_first =
        hedges.try_emplace({entry.file_path, entry.expression_id}, hedge).second;
    assert(is_first && "one control-flow graph per (file path, expression id)");
  }
  return hedges;
}

ExpressionDomainInputRows collect_expression_domain_input_rows(const EngineInputV2& input) {
  ExpressionDomainInputRows rows{.plan_summary = {.input_version = input.version}};
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) {
    count_type_fact(type_fact, rows.plan_summary);
  }
  // Every row sorts by the expression id, ties in type-fact order: the type
  // facts are put in that order once and their rows built in it, rather than
  // every built row moved through the sorts.
  std::vector<const TypeFactEntryV2Json*> ordered;
  ordered.reserve(input.type_facts.size());
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) ordered.push_back(&type_fact);
  sort_rows_by_key(ordered, [](const TypeFactEntryV2Json* type_fact) -> const std::string& {
    return type_fact->expression_id;
  });
  rows.fragments.reserve(ordered.size());
  rows.evaluator_candidates.reserve(ordered.size());
  for (const TypeFactEntryV2Json* type_fact : ordered) {
    rows.fragments.push_back({value_facts(type_fact->facts, type_fact->facts.kind),
                              type_fact->expression_id, type_fact->file_path});
    rows.evaluator_candidates.push_back(evaluator_candidate(*type_fact));
  }
  // A candidate is its fragment.
  rows.candidates = rows.fragments;
  return rows;
}

ExpressionDomainPlanSummaryV0 summarize_expression_domain_plan_input(const EngineInputV2& input) {
  return collect_expression_domain_input_rows(input).plan_summary;
}

ExpressionDomainFragmentsV0
summarize_expression_domain_fragments_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .fragments = collect_expression_domain_input_rows(input).fragments};
}

ExpressionDomainCandidatesV0
summarize_expression_domain_candidates_input(const EngineInputV2& input) {
  return {.input_version = input.version,
          .candidates = collect_expression_domain_input_rows(input).candidates};
}

ExpressionDomainEvaluatorCandidatesV0
summarize_expression_domain_evaluator_candidates_input(const EngineInputV2& input) {
  ExpressionDomainInputRows rows = collect_expression_domain_input_rows(input);
  return evaluator_candidates(rows, input);
}

ExpressionDomainCanonicalCandidateBundleV0
summarize_expression_domain_canonical_candidate_bundle_input(const EngineInputV2& input) {
  ExpressionDomainInputRows rows = collect_expression_domain_input_rows(input);
  return canonical_bundle(rows, input);
}

ExpressionDomainCanonicalProducerSignalV0
summarize_expression_domain_canonical_producer_signal_input(const EngineInputV2& input) {
  ExpressionDomainInputRows rows = collect_expression_domain_input_rows(input);
  return {.input_version = input.version,
          .canonical_bundle = canonical_bundle(rows, input),
          .evaluator_candidates = evaluator_candidates(rows, input)};
}

ExpressionDomainFlowAnalysisV0
summarize_expression_domain_flow_analysis_input(const EngineInputV2& input) {
  ExpressionDomainFlowAnalysisV0 record{.input_version = input.version};
  for (ExpressionDomainFlowGraphEntryV0& entry : collect_expression_domain_flow_graphs(input)) {
    // A flow graph has one node, so no node id repeats and the analysis
    // cannot fail.
    record.analyses.push_back({.graph_id = std::move(entry.graph_id),
                               .file_path = std::move(entry.file_path),
                               .analysis = flow::analyze_class_value_flow(entry.graph).value()});
  }
  return record;
}

ExpressionDomainControlFlowAnalysisV0
summarize_expression_domain_control_flow_analysis_input(const EngineInputV2& input) {
  ExpressionDomainControlFlowAnalysisV0 record{.input_version = input.version};
  for (ExpressionDomainControlFlowGraphEntryV0& entry :
       collect_expression_domain_control_flow_graphs(input)) {
    // Validation refused graphs with a repeated block id, and node ids are
    // the block ids behind one expression id, so the analysis cannot fail.
    record.analyses.push_back(
        {.graph_id = std::move(entry.graph_id),
         .file_path = std::move(entry.file_path),
         .analysis = flow::analyze_class_value_control_flow_graph(entry.graph).value()});
  }
  return record;
}

ExpressionDomainCallSiteFlowAnalysisV0
summarize_expression_domain_call_site_flow_analysis_input(const EngineInputV2& input) {
  std::vector<flow::KLimitedCallSiteFlowInputV0> call_sites;
  call_sites.reserve(input.type_facts.size());
  for (ExpressionDomainFlowGraphEntryV0& entry : collect_expression_domain_flow_graphs(input)) {
    // The exit is the graph's one node, named by the expression id.
    std::string exit_node_id = entry.graph.nodes.front().id;
    call_sites.push_back(
        {.callee_key = "expression-domain-class-value",
         .call_site_stack = {std::move(entry.file_path), std::move(entry.graph_id)},
         .graph = std::move(entry.graph),
         .exit_node_id = std::move(exit_node_id)});
  }
  // Each graph has one node, so no node id repeats and the analysis cannot
  // fail.
  constexpr uint64_t DEPTHS[] = {0, 1};
  auto analyses = flow::analyze_k_limited_call_site_flows_at_depths(call_sites, DEPTHS).value();
  return {.input_version = input.version,
          .zero_cfa = std::move(analyses[0]),
          .one_cfa = std::move(analyses[1])};
}

ExpressionDomainProvenanceExplanationsV0
summarize_expression_domain_provenance_explanations_input(const EngineInputV2& input) {
  ExpressionDomainProvenanceExplanationsV0 record{.input_version = input.version};
  record.explanations.reserve(input.type_facts.size());
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) {
    ReducedClassValueDerivationV0 derivation =
        abstract_value::facts::reduced_class_value_derivation_from_facts(
            abstract_value_facts(type_fact.facts));
    record.explanations.push_back({
        .expression_id = type_fact.expression_id,
        .file_path = type_fact.file_path,
        .input_fact_kind = derivation.input_fact_kind,
        .input_constraint_kind = derivation.input_constraint_kind,
        .reduced_kind = std::string(derivation.reduced_kind),
        .derivation = std::move(derivation),
        .provenance_tree = map_reduced_expression_value_domain_provenance_tree(type_fact.facts),
    });
  }
  return record;
}

ExpressionDomainReducedProductIterationV0
summarize_expression_domain_reduced_product_iteration_input(const EngineInputV2& input) {
  std::vector<abstract_value::reduced_product::EngineInputTypeFactEntryV0> entries;
  entries.reserve(input.type_facts.size());
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) {
    entries.push_back({.file_path = type_fact.file_path,
                       .expression_id = type_fact.expression_id,
                       .string_type_facts = abstract_value_facts(type_fact.facts)});
  }
  return {.input_version = input.version,
          .iterations =
              abstract_value::reduced_product::iterate_expression_domain_reduced_products(entries)};
}

}  // namespace engine_input_producers::expression_domain
