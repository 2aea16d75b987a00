#include "zavel-engine-input-producers/src/expression_domain.hpp"

#include "zavel-engine-input-producers/src/record_head_fields.hpp"
#include "zavel-engine-input-producers/src/value_constraints_fields.hpp"

#include "json_record/src/record.hpp"

#include <cstdint>
#include <string_view>

namespace engine_input_producers::expression_domain {

using json_record::computed;
using json_record::field;
using json_record::omit_absent;
using Facts = ExpressionDomainValueFactsV0;
using Fragment = ExpressionDomainFragmentV0;
using Payload = ExpressionDomainEvaluatorCandidatePayloadV0;
using Evaluator = ExpressionDomainEvaluatorCandidateV0;
using Plan = ExpressionDomainPlanSummaryV0;
using Fragments = ExpressionDomainFragmentsV0;
using Candidates = ExpressionDomainCandidatesV0;
using Evaluators = ExpressionDomainEvaluatorCandidatesV0;
using Bundle = ExpressionDomainCanonicalCandidateBundleV0;
using Signal = ExpressionDomainCanonicalProducerSignalV0;
using FlowEntry = ExpressionDomainFlowAnalysisEntryV0;
using ControlFlowEntry = ExpressionDomainControlFlowAnalysisEntryV0;
using FlowAnalysis = ExpressionDomainFlowAnalysisV0;
using ControlFlowAnalysis = ExpressionDomainControlFlowAnalysisV0;
using CallSiteAnalysis = ExpressionDomainCallSiteFlowAnalysisV0;
using Explanation = ExpressionDomainProvenanceExplanationV0;
using Explanations = ExpressionDomainProvenanceExplanationsV0;
using Iteration = ExpressionDomainReducedProductIterationV0;

static constexpr auto VALUE_FACTS = json_record::group(
    field("valueDomainKind", &Facts::value_domain_kind),
    omit_absent("valueConstraintKind", &Facts::value_constraint_kind),
    fields::VALUE_CONSTRAINT_FIELDS, field("finiteValueCount", &Facts::finite_value_count));

static constexpr auto FRAGMENT =
    json_record::table<Fragment>(field("expressionId", &Fragment::expression_id),
                                 field("filePath", &Fragment::file_path), VALUE_FACTS);

static constexpr auto PAYLOAD = json_record::table<Payload>(
    field("expressionId", &Payload::expression_id), VALUE_FACTS,
    field("valueDomainDerivation", &Payload::value_domain_derivation),
    field("valueDomainProvenanceTree", &Payload::value_domain_provenance_tree));

static constexpr auto EVALUATOR = json_record::table<Evaluator>(
    json_record::constant("kind", std::string_view("expression-domain")),
    field("filePath", &Evaluator::file_path), field("queryId", &Evaluator::query_id),
    field("payload", &Evaluator::payload));

static constexpr auto PLAN = json_record::table<Plan>(
    fields::RECORD_HEAD_FIELDS<Plan>, field("plannedExpressionIds", &Plan::planned_expression_ids),
    field("valueDomainKinds", &Plan::value_domain_kinds),
    field("valueConstraintKinds", &Plan::value_constraint_kinds),
    field("constraintDetailCounts", &Plan::constraint_detail_counts),
    field("finiteValueCount", &Plan::finite_value_count));

static constexpr auto FRAGMENTS = json_record::table<Fragments>(
    fields::RECORD_HEAD_FIELDS<Fragments>, field("fragments", &Fragments::fragments));

static constexpr auto CANDIDATES = json_record::table<Candidates>(
    fields::RECORD_HEAD_FIELDS<Candidates>, field("candidates", &Candidates::candidates));

static constexpr auto EVALUATORS = json_record::table<Evaluators>(
    fields::RECORD_HEAD_FIELDS<Evaluators>, field("results", &Evaluators::results));

static constexpr auto BUNDLE = json_record::table<Bundle>(
    fields::RECORD_HEAD_FIELDS<Bundle>, field("planSummary", &Bundle::plan_summary),
    field("fragments", &Bundle::fragments), field("candidates", &Bundle::candidates));

template <class Entry>
static constexpr auto
    GRAPH_ANALYSIS_ENTRY = json_record::table<Entry>(field("graphId", &Entry::graph_id),
                                                     field("filePath", &Entry::file_path),
                                                     field("analysis", &Entry::analysis));

static constexpr auto FLOW_ANALYSIS =
    json_record::table<FlowAnalysis>(fields::product_record_head<FlowAnalysis>(
                                         "engine-input-producers.expression-domain-flow-analysis"),
                                     field("analyses", &FlowAnalysis::analyses));

static constexpr auto CONTROL_FLOW_ANALYSIS = json_record::table<ControlFlowAnalysis>(
    fields::product_record_head<ControlFlowAnalysis>(
        "engine-input-producers.expression-domain-control-flow-analysis"),
    field("analyses", &ControlFlowAnalysis::analyses));

static constexpr auto CALL_SITE_ANALYSIS = json_record::table<CallSiteAnalysis>(
    fields::product_record_head<CallSiteAnalysis>(
        "engine-input-producers.expression-domain-call-site-flow-analysis"),
    field("zeroCfa", &CallSiteAnalysis::zero_cfa), field("oneCfa", &CallSiteAnalysis::one_cfa));

static constexpr auto EXPLANATION = json_record::table<Explanation>(
    field("expressionId", &Explanation::expression_id), field("filePath", &Explanation::file_path),
    field("inputFactKind", &Explanation::input_fact_kind),
    omit_absent("inputConstraintKind", &Explanation::input_constraint_kind),
    field("reducedKind", &Explanation::reduced_kind), field("derivation", &Explanation::derivation),
    field("provenanceTree", &Explanation::provenance_tree));

static constexpr auto EXPLANATIONS = json_record::table<Explanations>(
    fields::product_record_head<Explanations>(
        "engine-input-producers.expression-domain-provenance-explanations"),
    computed("explanationCount",
             [](const Explanations& record) {
               return static_cast<uint64_t>(record.explanations.size());
             }),
    field("explanations", &Explanations::explanations));

static constexpr auto ITERATION = json_record::table<Iteration>(
    fields::product_record_head<Iteration>(
        "engine-input-producers.expression-domain-reduced-product-iteration"),
    computed(
        "iterationCount",
        [](const Iteration& record) { return static_cast<uint64_t>(record.iterations.size()); }),
    field("iterations", &Iteration::iterations));

void write_json(json_writer::JsonSink& sink, const ExpressionDomainFragmentV0& fragment) {
  json_record::write_object(sink, fragment, FRAGMENT);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainEvaluatorCandidatePayloadV0& payload) {
  json_record::write_object(sink, payload, PAYLOAD);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainEvaluatorCandidateV0& candidate) {
  json_record::write_object(sink, candidate, EVALUATOR);
}
void write_json(json_writer::JsonSink& sink, const ExpressionDomainPlanSummaryV0& summary) {
  json_record::write_object(sink, summary, PLAN);
}
void write_json(json_writer::JsonSink& sink, const ExpressionDomainFragmentsV0& fragments) {
  json_record::write_object(sink, fragments, FRAGMENTS);
}
void write_json(json_writer::JsonSink& sink, const ExpressionDomainCandidatesV0& candidates) {
  json_record::write_object(sink, candidates, CANDIDATES);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainEvaluatorCandidatesV0& candidates) {
  json_record::write_object(sink, candidates, EVALUATORS);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainCanonicalCandidateBundleV0& bundle) {
  json_record::write_object(sink, bundle, BUNDLE);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainCanonicalProducerSignalV0& signal) {
  json_record::write_object(sink, signal, fields::SIGNAL_TABLE<Signal>);
}
void write_json(json_writer::JsonSink& sink, const ExpressionDomainFlowAnalysisEntryV0& entry) {
  json_record::write_object(sink, entry, GRAPH_ANALYSIS_ENTRY<FlowEntry>);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainControlFlowAnalysisEntryV0& entry) {
  json_record::write_object(sink, entry, GRAPH_ANALYSIS_ENTRY<ControlFlowEntry>);
}
void write_json(json_writer::JsonSink& sink, const ExpressionDomainFlowAnalysisV0& analysis) {
  json_record::write_object(sink, analysis, FLOW_ANALYSIS);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainControlFlowAnalysisV0& analysis) {
  json_record::write_object(sink, analysis, CONTROL_FLOW_ANALYSIS);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainCallSiteFlowAnalysisV0& analysis) {
  json_record::write_object(sink, analysis, CALL_SITE_ANALYSIS);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainProvenanceExplanationV0& explanation) {
  json_record::write_object(sink, explanation, EXPLANATION);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainProvenanceExplanationsV0& explanations) {
  json_record::write_object(sink, explanations, EXPLANATIONS);
}
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainReducedProductIterationV0& iteration) {
  json_record::write_object(sink, iteration, ITERATION);
}

}  // namespace engine_input_producers::expression_domain
