/*
 * Builds the checker's finding records and turns them into JSON. Each constructor goes through one
 * shared template that derives the code, its name, the severity and its text together, and then
 * fills in the fields of its own family. A compile-time table per record type binds JSON keys to
 * members and so fixes the key order. The write_json overloads pair a record with its table, and
 * the write_evaluations overloads wrap a list in an envelope that names the product. There is no
 * mutable state, so records can be built and written in any order, but two calls must not
 * interleave on one sink.
 */
#include "zavel-checker/src/evaluations.hpp"

#include "base/src/enum_text.hpp"
#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <algorithm>
#include <cassert>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

namespace zavel_checker::evaluations {

using json_record::field;
using json_writer::JsonSink;

// -- Constructors ----------------------------------------------------------------------

static std::string code_name_of(ZavelCheckerRuleCodeV0 code) {
  // The name is copied into an owned string, because the record is a plain value that must not
  // depend on where the catalogue keeps its texts.
  return std::string(rule_metadata::rule_code_name(code));
}

// A canonical code is named by the canonical name of the rule it stands for.
static std::string code_name_of(ZavelCheckerCanonicalRuleCodeV0 code) {
  // Two lookups are chained: canonical code to rule code, then rule code to its canonical name. A
  // new canonical code therefore needs an entry in both mappings. The enum type of the argument
  // alone decides whether this overload or the one above, and so which name table, is used.
  return std::string(
      rule_metadata::canonical_rule_code_name(rule_metadata::rule_code_of_canonical(code)));
}

// A record of `code` and the severity `is_hint` chooses, with both names
// taken from the catalogue's tables and every other field at its default.
template <class Evaluation, class Code> static Evaluation headed(Code code, bool is_hint) {
  // The flag can yield just these two severities; a rule with a third one would need a different
  // parameter here and in the constructors that pass the flag on.
  const ZavelCheckerSeverityV0 severity =
      is_hint ? ZavelCheckerSeverityV0::Hint : ZavelCheckerSeverityV0::Warning;
  // Members that a constructor leaves alone keep the initialisers from the struct, and some of
  // those are part of the output: backend "stub", answer "unsat", functor_accepted false. Editing
  // such an initialiser changes the JSON.
  Evaluation evaluation{};
  // Set explicitly even where the struct has a default code, because the layout shared by RG-flow
  // and multiscale findings merely value-initialises its code, and the cascade, M-tier and GRN
  // families cover several codes.
  evaluation.rule_code = code;
  // Code is a template parameter, so the overload is picked per instantiation. Both overloads must
  // stay above this template: ordinary lookup sees what is declared before it, and
  // argument-dependent lookup searches the namespace of the enums, not this one.
  evaluation.rule_code_name = code_name_of(code);
  evaluation.severity = severity;
  // Derived from the same local as the enum value, so the severity and its text cannot disagree.
  evaluation.severity_name = std::string(base::enum_text(severity));
  return evaluation;
}

// Names the bare flag at the calls for the families whose findings are hints by definition: MDL,
// replica ensemble and demand-sliced.
static constexpr bool HINT = true;

// The rule code is the caller's choice and is stored as given, so the caller must pass one that
// belongs to the cascade family. The lists are stored in the order received, without sorting or
// removal of duplicates.
ZavelCheckerCascadeEvaluationV0 cascade_evaluation_with_mechanism_products(
    ZavelCheckerRuleCodeV0 rule_code, bool is_hint, std::vector<std::string> declaration_ids,
    std::optional<std::string> layer_name, std::vector<std::string> custom_property_names,
    std::string_view message, std::vector<std::string> mechanism_products) {
  auto evaluation = headed<ZavelCheckerCascadeEvaluationV0>(rule_code, is_hint);
  // Lists and optionals arrive by value and are moved on, so a caller that hands over a temporary
  // pays for no copy. Texts arrive as views and are copied, since the record has to own them.
  evaluation.declaration_ids = std::move(declaration_ids);
  evaluation.layer_name = std::move(layer_name);
  evaluation.custom_property_names = std::move(custom_property_names);
  evaluation.message = std::string(message);
  evaluation.mechanism_products = std::move(mechanism_products);
  return evaluation;
}

// The missing values are not computed here: the caller has already compared the finite members
// with the selector universe. For finite members a, b and c of which only c has no selector, it
// passes all three as finite_values and c alone as missing_values.
ZavelCheckerMTierEvaluationV0
m_tier_evaluation(ZavelCheckerRuleCodeV0 rule_code, bool is_hint,
                  std::vector<std::string> selector_names, std::string_view selector_certainty,
                  std::optional<std::vector<std::string>> finite_values,
                  std::vector<std::string> missing_values, std::string_view message) {
  auto evaluation = headed<ZavelCheckerMTierEvaluationV0>(rule_code, is_hint);
  evaluation.selector_names = std::move(selector_names);
  evaluation.selector_certainty = std::string(selector_certainty);
  // No value and an empty list mean different things, the first that the value is not finite, the
  // second that it is finite with no members; moving the optional whole keeps the two apart.
  evaluation.finite_values = std::move(finite_values);
  evaluation.missing_values = std::move(missing_values);
  evaluation.message = std::string(message);
  return evaluation;
}

ZavelCheckerGrnEvaluationV0 grn_evaluation(ZavelCheckerRuleCodeV0 rule_code, bool is_hint,
                                           std::vector<std::string> vertex_ids,
                                           std::string_view message) {
  // The check exists in builds with assertions on; with NDEBUG defined it disappears and any code
  // is stored, so callers have to keep to the two codes themselves.
  assert((rule_code == ZavelCheckerRuleCodeV0::CascadeDeepConflict ||
          rule_code == ZavelCheckerRuleCodeV0::CascadeUnreachableRule) &&
         "the GRN family reports deep conflicts and unreachable rules only");
  auto evaluation = headed<ZavelCheckerGrnEvaluationV0>(rule_code, is_hint);
  evaluation.vertex_ids = std::move(vertex_ids);
  evaluation.message = std::string(message);
  // The mechanism is fixed rather than a parameter, so each finding of this family carries a list
  // of exactly one id.
  evaluation.mechanism_products = {"zavel-cascade.grn-outcome-projection"};
  return evaluation;
}

// Mind the argument order: the message comes before the two figures here but after them in the
// record, and the total comes before the budget. Swapping the two doubles or the two texts still
// compiles. The figures are not compared here; whether the budget is exceeded is settled before
// the call.
ZavelCheckerMdlEvaluationV0 mdl_evaluation(std::string_view source_uri, std::string_view message,
                                           double total_bits, double budget_bits) {
  auto evaluation =
      headed<ZavelCheckerMdlEvaluationV0>(ZavelCheckerRuleCodeV0::DesignSystemMdlBudget, HINT);
  evaluation.source_uri = std::string(source_uri);
  evaluation.total_bits = total_bits;
  evaluation.budget_bits = budget_bits;
  evaluation.message = std::string(message);
  evaluation.mechanism_products = {"zavel-query.design-system-minimum-description"};
  return evaluation;
}

// Neither the backend nor its answer is a parameter; both stay at the struct's initialisers, which
// makes them the same in findings built here.
ZavelCheckerSmtEvaluationV0 smt_evaluation(bool is_hint, std::string_view obligation_id,
                                           std::string_view message,
                                           std::vector<std::string> mechanism_products) {
  auto evaluation =
      headed<ZavelCheckerSmtEvaluationV0>(ZavelCheckerRuleCodeV0::CascadeSmtViolation, is_hint);
  evaluation.obligation_id = std::string(obligation_id);
  evaluation.message = std::string(message);
  evaluation.mechanism_products = std::move(mechanism_products);
  return evaluation;
}

// Three texts stand side by side in the signature (scope, surface, message), so a swapped pair
// compiles and ends up under the wrong keys. The flag default_product_decision_mechanism is not a
// parameter and stays false.
ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0 multiscale_complexity_heuristic_evaluation(
    bool is_hint, std::string_view workspace_path, double spectral_radius,
    std::vector<double> eigenvalues, std::string_view mechanism_scope,
    std::string_view product_surface, std::string_view message,
    std::vector<std::string> mechanism_products) {
  auto evaluation = headed<ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0>(
      ZavelCheckerCanonicalRuleCodeV0::MultiscaleComplexityHeuristicRelevantOperator, is_hint);
  evaluation.workspace_path = std::string(workspace_path);
  evaluation.spectral_radius = spectral_radius;
  evaluation.eigenvalues = std::move(eigenvalues);
  evaluation.mechanism_scope = std::string(mechanism_scope);
  evaluation.product_surface = std::string(product_surface);
  evaluation.message = std::string(message);
  evaluation.mechanism_products = std::move(mechanism_products);
  return evaluation;
}

// The two records share a template but are distinct types, so the finding is rebuilt member by
// member. A field added to the shared layout has to be added here too, or it falls back to its
// default in the RG-flow record.
ZavelCheckerRgFlowEvaluationV0
into_rg_flow_evaluation_v0(ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0 evaluation) {
  // The header is derived afresh rather than moved, because the old name belongs to the canonical
  // code. Passing a plain rule code selects the other name overload. The severity goes back
  // through the flag, so Hint stays Hint and any other value becomes Warning.
  auto relabelled = headed<ZavelCheckerRgFlowEvaluationV0>(
      rule_metadata::rule_code_of_canonical(evaluation.rule_code),
      evaluation.severity == ZavelCheckerSeverityV0::Hint);
  // The argument is the function's own copy, so its strings and lists can be moved out; the code
  // and severity were read before this point.
  relabelled.workspace_path = std::move(evaluation.workspace_path);
  relabelled.spectral_radius = evaluation.spectral_radius;
  relabelled.eigenvalues = std::move(evaluation.eigenvalues);
  relabelled.mechanism_scope = std::move(evaluation.mechanism_scope);
  relabelled.product_surface = std::move(evaluation.product_surface);
  // Carried over instead of assumed false, so a record whose flag was set after construction keeps
  // it.
  relabelled.default_product_decision_mechanism = evaluation.default_product_decision_mechanism;
  relabelled.message = std::move(evaluation.message);
  relabelled.mechanism_products = std::move(evaluation.mechanism_products);
  return relabelled;
}

// The two counts and the two flags are neighbours of the same type, so their order at the call
// matters. Acceptance is not derived from the flags: with identity and composition both preserved,
// functor_accepted is still false.
ZavelCheckerCategoricalEvaluationV0
categorical_evaluation(bool is_hint, std::string_view mapping_id, uint64_t object_mapping_count,
                       uint64_t morphism_mapping_count, bool identity_preserved,
                       bool composition_preserved, std::string_view message,
                       std::vector<std::string> mechanism_products) {
  auto evaluation = headed<ZavelCheckerCategoricalEvaluationV0>(
      ZavelCheckerRuleCodeV0::CategoricalCascadeEvidenceInconsistency, is_hint);
  evaluation.mapping_id = std::string(mapping_id);
  evaluation.object_mapping_count = object_mapping_count;
  evaluation.morphism_mapping_count = morphism_mapping_count;
  evaluation.identity_preserved = identity_preserved;
  evaluation.composition_preserved = composition_preserved;
  evaluation.message = std::string(message);
  evaluation.mechanism_products = std::move(mechanism_products);
  return evaluation;
}

// The digest is borrowed for the call and its texts are copied, so it stays usable and need not
// outlive the finding.
ZavelCheckerReplicaEnsembleEvaluationV0
replica_ensemble_evaluation(const inputs::ZavelCheckerReplicaEnsembleReportDigestV0& digest,
                            std::string_view message) {
  auto evaluation = headed<ZavelCheckerReplicaEnsembleEvaluationV0>(
      ZavelCheckerRuleCodeV0::ReplicaEnsembleInconsistency, HINT);
  evaluation.workspace_root = digest.workspace_root;
  evaluation.recommendation = digest.recommendation;
  evaluation.mean_q = digest.mean_q;
  evaluation.variance_q = digest.variance_q;
  evaluation.top_disagreement_pair_count = digest.top_disagreement_pair_count;
  evaluation.mechanism_scope = digest.mechanism_scope;
  evaluation.product_surface = digest.product_surface;
  // Taken from the digest, unlike in the multiscale constructor, so this family's records report
  // whatever the digest says.
  evaluation.default_product_decision_mechanism = digest.default_product_decision_mechanism;
  evaluation.message = std::string(message);
  evaluation.mechanism_products = {"zavel-ensemble.cross-file-inconsistency-report"};
  return evaluation;
}

// Three flags in a row: parity first, then the reachability fallback, then the fact fallback. Each
// is stored as given; nothing here ties the parity flag to the fallbacks, so the decision to
// report rests with the caller.
ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0
demand_sliced_monotone_fact_propagation_evaluation(std::string_view report_id,
                                                   bool incremental_precision_parity_with_batch,
                                                   bool reachability_fallback_applied,
                                                   bool fact_fallback_applied,
                                                   std::string_view message) {
  auto evaluation = headed<ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0>(
      ZavelCheckerCanonicalRuleCodeV0::DemandSlicedMonotoneFactPropagationPrecisionParity, HINT);
  evaluation.report_id = std::string(report_id);
  evaluation.incremental_precision_parity_with_batch = incremental_precision_parity_with_batch;
  evaluation.reachability_fallback_applied = reachability_fallback_applied;
  evaluation.fact_fallback_applied = fact_fallback_applied;
  evaluation.message = std::string(message);
  evaluation.mechanism_products = {"zavel-streaming-ifds.analysis-report"};
  return evaluation;
}

// -- Field tables ----------------------------------------------------------------------

// The four keys every record opens with. The rule code goes out as its JSON
// form, through the enumeration's texts; its name is a field of its own.
template <class Evaluation> static constexpr auto head_fields() {
  // Keeping these keys in one group gives the record types the same opening; a rename or reorder
  // here changes the JSON of every family. A record type used with it must have members of exactly
  // these four names.
  return json_record::group(
      field("ruleCode", &Evaluation::rule_code), field("ruleCodeName", &Evaluation::rule_code_name),
      field("severity", &Evaluation::severity), field("severityName", &Evaluation::severity_name));
}

using Cascade = ZavelCheckerCascadeEvaluationV0;
// A table is the sole link between members and JSON: the order of entries is the order of keys,
// and a member added to the struct is written once it has an entry here.
static constexpr auto CASCADE = json_record::table<Cascade>(
    head_fields<Cascade>(), field("declarationIds", &Cascade::declaration_ids),
    field("layerName", &Cascade::layer_name),
    field("customPropertyNames", &Cascade::custom_property_names),
    field("message", &Cascade::message), field("mechanismProducts", &Cascade::mechanism_products));

using MTier = ZavelCheckerMTierEvaluationV0;
// Has no entry for mechanisms, since the record has no such member. An absent finiteValues goes
// out as null, which readers must tell from an empty array.
static constexpr auto M_TIER = json_record::table<MTier>(
    head_fields<MTier>(), field("selectorNames", &MTier::selector_names),
    field("selectorCertainty", &MTier::selector_certainty),
    field("finiteValues", &MTier::finite_values), field("missingValues", &MTier::missing_values),
    field("message", &MTier::message));

using Grn = ZavelCheckerGrnEvaluationV0;
static constexpr auto GRN = json_record::table<Grn>(
    head_fields<Grn>(), field("vertexIds", &Grn::vertex_ids), field("message", &Grn::message),
    field("mechanismProducts", &Grn::mechanism_products));

using Mdl = ZavelCheckerMdlEvaluationV0;
static constexpr auto MDL = json_record::table<Mdl>(
    head_fields<Mdl>(), field("sourceUri", &Mdl::source_uri), field("totalBits", &Mdl::total_bits),
    field("budgetBits", &Mdl::budget_bits), field("message", &Mdl::message),
    field("mechanismProducts", &Mdl::mechanism_products));

using Smt = ZavelCheckerSmtEvaluationV0;
// The backend and answer are written although no constructor takes them, so readers find both keys
// in each SMT finding.
static constexpr auto SMT = json_record::table<Smt>(
    head_fields<Smt>(), field("obligationId", &Smt::obligation_id),
    field("backendKindName", &Smt::backend_kind_name),
    field("satResultName", &Smt::sat_result_name), field("message", &Smt::message),
    field("mechanismProducts", &Smt::mechanism_products));

// The RG-flow and multiscale records differ only in the type of their code.
template <class Code> static constexpr auto coupling_spectrum_table() {
  using Spectrum = ZavelCheckerCouplingSpectrumEvaluationV0<Code>;
  // One definition keeps both layouts key for key the same. It has to be a template because a
  // member pointer belongs to one record type, and the two instantiations are different types.
  return json_record::table<Spectrum>(
      head_fields<Spectrum>(), field("workspacePath", &Spectrum::workspace_path),
      field("spectralRadius", &Spectrum::spectral_radius),
      field("eigenvalues", &Spectrum::eigenvalues),
      field("mechanismScope", &Spectrum::mechanism_scope),
      field("productSurface", &Spectrum::product_surface),
      field("defaultProductDecisionMechanism", &Spectrum::default_product_decision_mechanism),
      field("message", &Spectrum::message),
      field("mechanismProducts", &Spectrum::mechanism_products));
}
// The two tables yield the same keys; what differs is the enumeration behind ruleCode, and with it
// the text written.
static constexpr auto RG_FLOW = coupling_spectrum_table<ZavelCheckerRuleCodeV0>();
static constexpr auto MULTISCALE = coupling_spectrum_table<ZavelCheckerCanonicalRuleCodeV0>();

using Categorical = ZavelCheckerCategoricalEvaluationV0;
// functorAccepted is written beside the two flags it might seem to follow from; it is a separate
// member, not a result of them.
static constexpr auto CATEGORICAL = json_record::table<Categorical>(
    head_fields<Categorical>(), field("mappingId", &Categorical::mapping_id),
    field("objectMappingCount", &Categorical::object_mapping_count),
    field("morphismMappingCount", &Categorical::morphism_mapping_count),
    field("identityPreserved", &Categorical::identity_preserved),
    field("compositionPreserved", &Categorical::composition_preserved),
    field("functorAccepted", &Categorical::functor_accepted),
    field("message", &Categorical::message),
    field("mechanismProducts", &Categorical::mechanism_products));

using Replica = ZavelCheckerReplicaEnsembleEvaluationV0;
static constexpr auto REPLICA = json_record::table<Replica>(
    head_fields<Replica>(), field("workspaceRoot", &Replica::workspace_root),
    field("recommendation", &Replica::recommendation), field("meanQ", &Replica::mean_q),
    field("varianceQ", &Replica::variance_q),
    field("topDisagreementPairCount", &Replica::top_disagreement_pair_count),
    field("mechanismScope", &Replica::mechanism_scope),
    field("productSurface", &Replica::product_surface),
    field("defaultProductDecisionMechanism", &Replica::default_product_decision_mechanism),
    field("message", &Replica::message), field("mechanismProducts", &Replica::mechanism_products));

using DemandSliced = ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0;
// The rule code here is a canonical one, so its JSON text comes from the canonical enumeration, as
// in the multiscale table.
static constexpr auto DEMAND_SLICED = json_record::table<DemandSliced>(
    head_fields<DemandSliced>(), field("reportId", &DemandSliced::report_id),
    field("incrementalPrecisionParityWithBatch",
          &DemandSliced::incremental_precision_parity_with_batch),
    field("reachabilityFallbackApplied", &DemandSliced::reachability_fallback_applied),
    field("factFallbackApplied", &DemandSliced::fact_fallback_applied),
    field("message", &DemandSliced::message),
    field("mechanismProducts", &DemandSliced::mechanism_products));

// -- Writers ---------------------------------------------------------------------------

void write_json(JsonSink& sink, const ZavelCheckerCascadeEvaluationV0& evaluation) {
  // The record's type picks the overload and the overload names the table. The table's member
  // pointers belong to that same type, so pairing a record with another family's table does not
  // compile.
  json_record::write_object(sink, evaluation, CASCADE);
}
void write_json(JsonSink& sink, const ZavelCheckerMTierEvaluationV0& evaluation) {
  json_record::write_object(sink, evaluation, M_TIER);
}
void write_json(JsonSink& sink, const ZavelCheckerGrnEvaluationV0& evaluation) {
  json_record::write_object(sink, evaluation, GRN);
}
void write_json(JsonSink& sink, const ZavelCheckerMdlEvaluationV0& evaluation) {
  json_record::write_object(sink, evaluation, MDL);
}
void write_json(JsonSink& sink, const ZavelCheckerSmtEvaluationV0& evaluation) {
  json_record::write_object(sink, evaluation, SMT);
}
void write_json(JsonSink& sink, const ZavelCheckerRgFlowEvaluationV0& evaluation) {
  json_record::write_object(sink, evaluation, RG_FLOW);
}
void write_json(JsonSink& sink,
                const ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0& evaluation) {
  json_record::write_object(sink, evaluation, MULTISCALE);
}
void write_json(JsonSink& sink, const ZavelCheckerCategoricalEvaluationV0& evaluation) {
  json_record::write_object(sink, evaluation, CATEGORICAL);
}
void write_json(JsonSink& sink, const ZavelCheckerReplicaEnsembleEvaluationV0& evaluation) {
  json_record::write_object(sink, evaluation, REPLICA);
}
void write_json(JsonSink& sink,
                const ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0& evaluation) {
  json_record::write_object(sink, evaluation, DEMAND_SLICED);
}

using Product = ZavelCheckerEvaluationProductV0;

// `evaluations` under `product`, one of the `admitted` products of its record.
template <class Evaluation>
static void write_list(JsonSink& sink, Product product, std::initializer_list<Product> admitted,
                       std::span<const Evaluation> evaluations) {
  // Guards the pairing of record type and product, which the type system cannot check because all
  // products share one enum: an M-tier list under Product::Cascade stops here. With NDEBUG the
  // check is gone and the product is written as passed; the cast to void then keeps the otherwise
  // unused parameter from raising a warning.
  assert(std::ranges::find(admitted, product) != admitted.end() &&
         "a list of evaluations under another family's product");
  (void)admitted;
  sink.begin_object();
  // The version is a string view, so it goes out as the text "0" and not as a number.
  json_record::write_member(sink, json_writer::PlainKey("schemaVersion"), std::string_view("0"));
  json_record::write_member(sink, json_writer::PlainKey("product"), product);
  // The key and the value written next form one member, so nothing may be written to the sink
  // between them. An empty span still gets its key, with an empty array.
  sink.key(json_writer::PlainKey("evaluations"));
  json_record::write_value(sink, evaluations);
  sink.end_object();
}

void write_evaluations(JsonSink& sink, Product product,
                       std::span<const ZavelCheckerCascadeEvaluationV0> evaluations) {
  // The record type of the helper is deduced from the span, which is why these overloads take
  // spans: a vector converts on the way into them but could not be deduced by the helper itself.
  write_list(sink, product, {Product::Cascade}, evaluations);
}
void write_evaluations(JsonSink& sink, Product product,
                       std::span<const ZavelCheckerMTierEvaluationV0> evaluations) {
  // Two products share this record, and it has no field that says which analysis produced it; the
  // product in the envelope is what tells them apart.
  write_list(sink, product, {Product::MTier, Product::KLimitedFlowMTier}, evaluations);
}
void write_evaluations(JsonSink& sink, Product product,
                       std::span<const ZavelCheckerGrnEvaluationV0> evaluations) {
  write_list(sink, product, {Product::Grn}, evaluations);
}
void write_evaluations(JsonSink& sink, Product product,
                       std::span<const ZavelCheckerMdlEvaluationV0> evaluations) {
  write_list(sink, product, {Product::Mdl}, evaluations);
}
void write_evaluations(JsonSink& sink, Product product,
                       std::span<const ZavelCheckerSmtEvaluationV0> evaluations) {
  write_list(sink, product, {Product::Smt}, evaluations);
}
void write_evaluations(JsonSink& sink, Product product,
                       std::span<const ZavelCheckerRgFlowEvaluationV0> evaluations) {
  // RG-flow and multiscale lists have the same keys but separate products. A multiscale list has
  // to pass through into_rg_flow_evaluation_v0, finding by finding, before it can be written under
  // this one.
  write_list(sink, product, {Product::RgFlow}, evaluations);
}
void write_evaluations(
    JsonSink& sink, Product product,
    std::span<const ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0> evaluations) {
  write_list(sink, product, {Product::MultiscaleComplexityHeuristic}, evaluations);
}
void write_evaluations(JsonSink& sink, Product product,
                       std::span<const ZavelCheckerCategoricalEvaluationV0> evaluations) {
  write_list(sink, product, {Product::Categorical}, evaluations);
}
void write_evaluations(JsonSink& sink, Product product,
                       std::span<const ZavelCheckerReplicaEnsembleEvaluationV0> evaluations) {
  write_list(sink, product, {Product::ReplicaEnsemble}, evaluations);
}
void write_evaluations(
    JsonSink& sink, Product product,
    std::span<const ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0> evaluations) {
  // Either product is accepted for the same records, and the choice changes the envelope's product
  // id and nothing in the findings.
  write_list(sink, product, {Product::DemandSlicedMonotoneFactPropagation, Product::StreamingIfds},
             evaluations);
}

}  // namespace zavel_checker::evaluations
