// The expression-domain family: the value domain of every string expression
// the engine input has a type fact for, with no join against expressions or
// styles. From each type fact come its rows (what kind of value it is and
// which constraints bound it), a one-node flow graph of its facts and, when
// the type checker reported one, its control-flow graph as the value-flow
// analyses read it. The analysis of that control-flow graph is also what the
// selector-certainty projections of the other families hedge on. Eleven
// entry points publish the rows, as plan, fragments, candidates, evaluator
// candidates, bundle and signal, and the value-domain analyses over the
// graphs and facts, under their product ids.
//
// Invariants: every function is a pure function of one validated input and
// keeps no state; lists follow type-fact order unless said otherwise, the
// row lists are sorted by expression id with ties in type-fact order. The
// records are plain values; their writers leave absent optional keys out.
// Validation has refused two control-flow graphs under one (file path,
// expression id) and a graph that gives one block id twice, so the hedges
// have unique keys and every graph built here has unique node ids.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/type_facts.hpp"
#include "zavel-engine-input-producers/src/validation.hpp"
#include "zavel-engine-input-producers/src/value_constraints.hpp"

#include "zavel-abstract-value/src/facts.hpp"
#include "zavel-abstract-value/src/flow.hpp"
#include "zavel-abstract-value/src/provenance.hpp"
#include "zavel-abstract-value/src/reduced_product.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace engine_input_producers::expression_domain {

namespace flow = zavel_abstract_value::flow;
using engine_contract_v2_idl_generated::TypeFactControlFlowBlockV2Json;
using zavel_abstract_value::facts::ReducedClassValueDerivationV0;
using zavel_abstract_value::provenance::AbstractClassValueProvenanceTreeV0;
using zavel_abstract_value::reduced_product::ExpressionDomainReducedProductIterationEntryV0;

// -- Flow graphs --------------------------------------------------------------------

/// The one-node flow graph of a type fact: its node, named by the expression
/// id, assigns the fact's facts and has no predecessors. `graph_id` is
/// "<file path>:<expression id>:expression-domain-flow".
struct ExpressionDomainFlowGraphEntryV0 {
  std::string graph_id{};
  std::string file_path{};
  flow::ClassValueFlowGraphV0 graph{};
  bool operator==(const ExpressionDomainFlowGraphEntryV0&) const = default;
};

/// A type fact's control-flow graph: one block per input block, in input
/// order, each holding one node named "<expression id>:<block id>".
/// `graph_id` is "<file path>:<expression id>:expression-domain-control-flow".
struct ExpressionDomainControlFlowGraphEntryV0 {
  std::string graph_id{};
  std::string file_path{};
  std::string expression_id{};
  flow::ClassValueControlFlowGraphV0 graph{};
  bool operator==(const ExpressionDomainControlFlowGraphEntryV0&) const = default;
};

/// Per (file path, expression id) of a type fact with a control-flow graph.
using SelectorCertaintyFlowHedgeMap =
    std::map<std::pair<std::string, std::string>, SelectorCertaintyFlowHedge>;

/// One flow graph per type fact, none filtered out.
std::vector<ExpressionDomainFlowGraphEntryV0>
collect_expression_domain_flow_graphs(const EngineInputV2& input);

/// One control-flow graph per type fact that has one. A node's predecessors
/// are the nodes of the blocks naming its block as successor, in block order
/// and once per naming; successor ids that name no block are kept on the
/// block and lead nowhere. Boundary effects other than "concatAtTokenBoundary"
/// and "concatInsideToken" read as unknownBoundary.
std::vector<ExpressionDomainControlFlowGraphEntryV0>
collect_expression_domain_control_flow_graphs(const EngineInputV2& input);

/// The transfer of one block whose type fact has `type_fact_facts`: an
/// assignment of the block's own facts when it has any and its kind is
/// "assignFacts" or "concatFacts"; else an assignment or concatenation of the
/// type fact's facts by that kind; none for any other kind.
std::optional<flow::ClassValueFlowTransferV0>
type_fact_control_flow_transfer(const TypeFactControlFlowBlockV2Json& block,
                                const StringTypeFactsV2Json& type_fact_facts);

/// Per control-flow graph, whether its flow analysis converged and whether
/// some node's value was widened at the iteration limit.
SelectorCertaintyFlowHedgeMap
collect_expression_domain_selector_certainty_flow_hedges(const EngineInputV2& input);

// -- Input rows ---------------------------------------------------------------------

/// What every row says of a type fact's value ("valueDomainKind" through
/// "finiteValueCount"): a kind, the facts' constraint kind and details as
/// given, and how many values the facts list whatever their kind. The rows
/// derive from it, so each key is stated once for all of them.
struct ExpressionDomainValueFactsV0 : ValueConstraintsV0 {
  std::string value_domain_kind{};
  std::optional<std::string> value_constraint_kind{};
  uint64_t finite_value_count = 0;
  bool operator==(const ExpressionDomainValueFactsV0&) const = default;
};

/// One type fact's row: "expressionId", "filePath", then its value facts
/// with the facts' own kind.
struct ExpressionDomainFragmentV0 : ExpressionDomainValueFactsV0 {
  std::string expression_id{};
  std::string file_path{};
  bool operator==(const ExpressionDomainFragmentV0&) const = default;
};

/// The candidate of a type fact says exactly what its fragment says.
using ExpressionDomainCandidateV0 = ExpressionDomainFragmentV0;

/// "expressionId", the value facts with the reduced kind of the facts
/// (`map_reduced_expression_value_domain_kind`), then how the facts reduce
/// and why the reduced value has its shape.
struct ExpressionDomainEvaluatorCandidatePayloadV0 : ExpressionDomainValueFactsV0 {
  std::string expression_id{};
  ReducedClassValueDerivationV0 value_domain_derivation{};
  AbstractClassValueProvenanceTreeV0 value_domain_provenance_tree{};
  bool operator==(const ExpressionDomainEvaluatorCandidatePayloadV0&) const = default;
};

/// A query result of kind "expression-domain" whose query is the expression
/// id.
struct ExpressionDomainEvaluatorCandidateV0 {
  std::string file_path{};
  std::string query_id{};
  ExpressionDomainEvaluatorCandidatePayloadV0 payload{};
  bool operator==(const ExpressionDomainEvaluatorCandidateV0&) const = default;
};

/// Counts over every type fact, before any sorting: the expression ids in
/// input order with repeats, type facts per facts kind and per constraint
/// kind (byte order), the constraint details (lengths of character texts in
/// bytes) and the listed values.
struct ExpressionDomainPlanSummaryV0 {
  std::string input_version{};
  std::vector<std::string> planned_expression_ids{};
  std::map<std::string, uint64_t> value_domain_kinds{};
  std::map<std::string, uint64_t> value_constraint_kinds{};
  ConstraintDetailCounts constraint_detail_counts{};
  uint64_t finite_value_count = 0;
  bool operator==(const ExpressionDomainPlanSummaryV0&) const = default;
};

/// Everything the six row entry points publish; one row of each list per
/// type fact. Not written as a whole.
struct ExpressionDomainInputRows {
  ExpressionDomainPlanSummaryV0 plan_summary{};
  std::vector<ExpressionDomainFragmentV0> fragments{};
  std::vector<ExpressionDomainCandidateV0> candidates{};
  std::vector<ExpressionDomainEvaluatorCandidateV0> evaluator_candidates{};
  bool operator==(const ExpressionDomainInputRows&) const = default;
};

/// The plan and rows of `input`; fragments and candidates sorted by
/// expression id, evaluator candidates by query id.
ExpressionDomainInputRows collect_expression_domain_input_rows(const EngineInputV2& input);

// -- Published records --------------------------------------------------------------

struct ExpressionDomainFragmentsV0 {
  std::string input_version{};
  std::vector<ExpressionDomainFragmentV0> fragments{};
  bool operator==(const ExpressionDomainFragmentsV0&) const = default;
};

struct ExpressionDomainCandidatesV0 {
  std::string input_version{};
  std::vector<ExpressionDomainCandidateV0> candidates{};
  bool operator==(const ExpressionDomainCandidatesV0&) const = default;
};

/// JSON "results".
struct ExpressionDomainEvaluatorCandidatesV0 {
  std::string input_version{};
  std::vector<ExpressionDomainEvaluatorCandidateV0> results{};
  bool operator==(const ExpressionDomainEvaluatorCandidatesV0&) const = default;
};

/// The family has no query or match fragments, so its bundle holds the plan,
/// the fragments and the candidates.
struct ExpressionDomainCanonicalCandidateBundleV0 {
  std::string input_version{};
  ExpressionDomainPlanSummaryV0 plan_summary{};
  std::vector<ExpressionDomainFragmentV0> fragments{};
  std::vector<ExpressionDomainCandidateV0> candidates{};
  bool operator==(const ExpressionDomainCanonicalCandidateBundleV0&) const = default;
};

struct ExpressionDomainCanonicalProducerSignalV0 {
  std::string input_version{};
  ExpressionDomainCanonicalCandidateBundleV0 canonical_bundle{};
  ExpressionDomainEvaluatorCandidatesV0 evaluator_candidates{};
  bool operator==(const ExpressionDomainCanonicalProducerSignalV0&) const = default;
};

/// The analysis of one graph of `collect_expression_domain_flow_graphs` or
/// `collect_expression_domain_control_flow_graphs`, under the graph's id.
template <class Analysis> struct ExpressionDomainGraphAnalysisEntryV0 {
  std::string graph_id{};
  std::string file_path{};
  Analysis analysis{};
  bool operator==(const ExpressionDomainGraphAnalysisEntryV0&) const = default;
};
using ExpressionDomainFlowAnalysisEntryV0 =
    ExpressionDomainGraphAnalysisEntryV0<flow::ClassValueFlowAnalysisV0>;
using ExpressionDomainControlFlowAnalysisEntryV0 =
    ExpressionDomainGraphAnalysisEntryV0<flow::ClassValueControlFlowAnalysisV0>;

/// "engine-input-producers.expression-domain-flow-analysis".
struct ExpressionDomainFlowAnalysisV0 {
  std::string input_version{};
  std::vector<ExpressionDomainFlowAnalysisEntryV0> analyses{};
  bool operator==(const ExpressionDomainFlowAnalysisV0&) const = default;
};

/// "engine-input-producers.expression-domain-control-flow-analysis".
struct ExpressionDomainControlFlowAnalysisV0 {
  std::string input_version{};
  std::vector<ExpressionDomainControlFlowAnalysisEntryV0> analyses{};
  bool operator==(const ExpressionDomainControlFlowAnalysisV0&) const = default;
};

/// "engine-input-producers.expression-domain-call-site-flow-analysis": every
/// flow graph as a call site of one callee, without and with one level of
/// call-site context.
struct ExpressionDomainCallSiteFlowAnalysisV0 {
  std::string input_version{};
  flow::KLimitedCallSiteFlowAnalysisV0 zero_cfa{};
  flow::KLimitedCallSiteFlowAnalysisV0 one_cfa{};
  bool operator==(const ExpressionDomainCallSiteFlowAnalysisV0&) const = default;
};

/// How one type fact's facts reduce, with three fields of the derivation
/// copied out for readers that want no more.
struct ExpressionDomainProvenanceExplanationV0 {
  std::string expression_id{};
  std::string file_path{};
  std::string input_fact_kind{};
  std::optional<std::string> input_constraint_kind{};
  std::string reduced_kind{};
  ReducedClassValueDerivationV0 derivation{};
  AbstractClassValueProvenanceTreeV0 provenance_tree{};
  bool operator==(const ExpressionDomainProvenanceExplanationV0&) const = default;
};

/// "engine-input-producers.expression-domain-provenance-explanations"; one
/// explanation per type fact, "explanationCount" their number.
struct ExpressionDomainProvenanceExplanationsV0 {
  std::string input_version{};
  std::vector<ExpressionDomainProvenanceExplanationV0> explanations{};
  bool operator==(const ExpressionDomainProvenanceExplanationsV0&) const = default;
};

/// "engine-input-producers.expression-domain-reduced-product-iteration"; one
/// iteration per type fact whose facts state a prefix, a suffix or a
/// character constraint, "iterationCount" their number.
struct ExpressionDomainReducedProductIterationV0 {
  std::string input_version{};
  std::vector<ExpressionDomainReducedProductIterationEntryV0> iterations{};
  bool operator==(const ExpressionDomainReducedProductIterationV0&) const = default;
};

/// The six row entry points; each runs the row collector once, and the
/// signal holds exactly the bundle and evaluator candidates of the same
/// input.
ExpressionDomainPlanSummaryV0 summarize_expression_domain_plan_input(const EngineInputV2& input);
ExpressionDomainFragmentsV0 summarize_expression_domain_fragments_input(const EngineInputV2& input);
ExpressionDomainCandidatesV0
summarize_expression_domain_candidates_input(const EngineInputV2& input);
ExpressionDomainEvaluatorCandidatesV0
summarize_expression_domain_evaluator_candidates_input(const EngineInputV2& input);
ExpressionDomainCanonicalCandidateBundleV0
summarize_expression_domain_canonical_candidate_bundle_input(const EngineInputV2& input);
ExpressionDomainCanonicalProducerSignalV0
summarize_expression_domain_canonical_producer_signal_input(const EngineInputV2& input);

/// The five analyses: the flow analysis of every flow graph; the
/// control-flow analysis of every control-flow graph; the call-site analysis
/// of the flow graphs, each called from its file; the derivation and
/// provenance of every type fact's facts; and the reduced-product iteration
/// over the axis constraints of every type fact that states some.
ExpressionDomainFlowAnalysisV0
summarize_expression_domain_flow_analysis_input(const EngineInputV2& input);
ExpressionDomainControlFlowAnalysisV0
summarize_expression_domain_control_flow_analysis_input(const EngineInputV2& input);
ExpressionDomainCallSiteFlowAnalysisV0
summarize_expression_domain_call_site_flow_analysis_input(const EngineInputV2& input);
ExpressionDomainProvenanceExplanationsV0
summarize_expression_domain_provenance_explanations_input(const EngineInputV2& input);
ExpressionDomainReducedProductIterationV0
summarize_expression_domain_reduced_product_iteration_input(const EngineInputV2& input);

/// Writers: keys in declaration order after "schemaVersion" (and "product"
/// for the analyses) and "inputVersion" where the record has a version;
/// absent optional keys left out; embedded records through their own
/// writers.
void write_json(json_writer::JsonSink& sink, const ExpressionDomainFragmentV0& fragment);
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainEvaluatorCandidatePayloadV0& payload);
void write_json(json_writer::JsonSink& sink, const ExpressionDomainEvaluatorCandidateV0& candidate);
void write_json(json_writer::JsonSink& sink, const ExpressionDomainPlanSummaryV0& summary);
void write_json(json_writer::JsonSink& sink, const ExpressionDomainFragmentsV0& fragments);
void write_json(json_writer::JsonSink& sink, const ExpressionDomainCandidatesV0& candidates);
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainEvaluatorCandidatesV0& candidates);
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainCanonicalCandidateBundleV0& bundle);
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainCanonicalProducerSignalV0& signal);
void write_json(json_writer::JsonSink& sink, const ExpressionDomainFlowAnalysisEntryV0& entry);
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainControlFlowAnalysisEntryV0& entry);
void write_json(json_writer::JsonSink& sink, const ExpressionDomainFlowAnalysisV0& analysis);
void write_json(json_writer::JsonSink& sink, const ExpressionDomainControlFlowAnalysisV0& analysis);
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainCallSiteFlowAnalysisV0& analysis);
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainProvenanceExplanationV0& explanation);
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainProvenanceExplanationsV0& explanations);
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainReducedProductIterationV0& iteration);

}  // namespace engine_input_producers::expression_domain
