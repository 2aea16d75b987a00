/*
 * Holds a fixed table that ties checker rules to the evidence that they are enforced, and measures
 * that table against the registered rule names. The rows are first copied into owning evidence
 * records. The summary then reduces both sides to sets of names, compares them in both directions,
 * counts the records by kind and finally takes the records into the result. Coverage passes only
 * when the two sets are equal. The summary can also be given another evidence list, in which case
 * the table plays no part. Two field tables at the end define how a record and a summary are
 * written as JSON.
 */
#include "zavel-checker/src/enforcement_coverage.hpp"

#include "json_record/src/record.hpp"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>

namespace zavel_checker::enforcement_coverage {

using rule_metadata::ZavelCheckerRuleCodeV0;

namespace {

// These three texts do double duty: they are copied into each record's evidence kind, which is
// written out as JSON, and count_of_kind compares against them. A row with some other text would
// still count as mapped but would appear in none of the three kind counts.
constexpr std::string_view DIRECT_EVALUATOR = "directEvaluator";
constexpr std::string_view MECHANISM_EVALUATOR = "mechanismEvaluator";
constexpr std::string_view PRODUCT_DIAGNOSTIC_GATE = "productDiagnosticGate";

// One row of the evidence table. No rule rests on more than one mechanism,
// so a row names one; an empty text stands for none.
struct EvidenceRow {
  // Rows are filled by position, and the six members after this one share a type, so swapping two
  // texts in a row, such as the emit and clear fixtures, still compiles. The views point at string
  // literals, which live for the whole program, so the table can be constexpr and own nothing.
  ZavelCheckerRuleCodeV0 code;
  std::string_view code_name;
  std::string_view kind;
  std::string_view product_path;
  std::string_view emit_fixture;
  std::string_view clear_fixture;
  std::string_view mechanism_product;
};

// Texts that several rows share: the M-tier evaluations, the product-
// diagnostic gate and the cascade gate each enforce a group of rules with
// one pair of fixtures.
constexpr std::string_view M_TIER_EVALUATIONS = "veridrive.zavel-checker-m-tier-evaluations";
// The emit fixture of two of the three M-tier rows; the imprecise-value row names its own. All
// three share the clear fixture below.
constexpr std::string_view M_TIER_UNKNOWN_AND_IMPOSSIBLE =
    "evaluates_m_tier_unknown_and_impossible_dynamic_classes";
constexpr std::string_view M_TIER_FINITE_DOMAINS = "evaluates_finite_dynamic_class_domains";

constexpr std::string_view PRODUCT_GATE =
    "zavel-query-checker-orchestrator.product-diagnostic-gate";
constexpr std::string_view PRODUCT_GATE_EMIT =
    "product_diagnostic_gate_maps_query_diagnostics_to_registered_checker_rules";
constexpr std::string_view PRODUCT_GATE_CLEAR =
    "product_diagnostic_gate_leaves_non_checker_advisories_unowned";

constexpr std::string_view CASCADE_GATE = "zavel-query-checker-orchestrator.cascade-gate";
// Shared by six of the eight rows that rest on the cascade gate. The type-mismatch and
// invalid-value rows name their own pair of fixtures, so changing this pair leaves those two as
// they are.
constexpr std::string_view CASCADE_GATE_EMIT =
    "cascade_gate_filters_emitted_rules_through_registered_checker_codes";
constexpr std::string_view CASCADE_GATE_CLEAR =
    "cascade_gate_records_clear_suppression_for_clean_fixture";

constexpr std::string_view GRN_EVALUATIONS = "veridrive.zavel-checker-grn-evaluations";
// Stands as both the emit and the clear fixture of its two rows: one test covers both outcomes.
// The budget, precision-parity and replica rows repeat a single name in the same way.
constexpr std::string_view GRN_FIXTURE = "evaluates_grn_rule_family_from_cascade_projection";
constexpr std::string_view GRN_PROJECTION = "zavel-cascade.grn-outcome-projection";

using enum ZavelCheckerRuleCodeV0;

// Coverage compares the code_name text, not the enum value beside it, so the text must match the
// registered name exactly, including the dot in names such as "cascade.deep-conflict". A misspelt
// name shows up twice: the registered spelling as missing and the table's spelling as extra. The
// table has 32 rows with distinct names: 10 direct, 13 gate and 9 mechanism. Only the mechanism
// rows fill the last column. A newly registered rule needs a row here, or the coverage of this
// table no longer passes.
constexpr EvidenceRow EVIDENCE[] = {
    {NoUnknownDynamicClass, "no-unknown-dynamic-class", DIRECT_EVALUATOR, M_TIER_EVALUATIONS,
     M_TIER_UNKNOWN_AND_IMPOSSIBLE, M_TIER_FINITE_DOMAINS, ""},
    {NoImpreciseValue, "no-imprecise-value", DIRECT_EVALUATOR, M_TIER_EVALUATIONS,
     "evaluates_m_tier_imprecise_domains_without_unknown_values", M_TIER_FINITE_DOMAINS, ""},
    {NoImpossibleSelector, "no-impossible-selector", DIRECT_EVALUATOR, M_TIER_EVALUATIONS,
     M_TIER_UNKNOWN_AND_IMPOSSIBLE, M_TIER_FINITE_DOMAINS, ""},
    {MissingModule, "missing-module", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE, PRODUCT_GATE_EMIT,
     PRODUCT_GATE_CLEAR, ""},
    {MissingStaticClass, "missing-static-class", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE,
     PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {MissingTemplatePrefix, "missing-template-prefix", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE,
     PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {MissingResolvedClassValues, "missing-resolved-class-values", PRODUCT_DIAGNOSTIC_GATE,
     PRODUCT_GATE, PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {MissingResolvedClassDomain, "missing-resolved-class-domain", PRODUCT_DIAGNOSTIC_GATE,
     PRODUCT_GATE, PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {UnusedSelector, "unused-selector", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE, PRODUCT_GATE_EMIT,
     PRODUCT_GATE_CLEAR, ""},
    {MissingComposedModule, "missing-composed-module", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE,
     PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {MissingComposedSelector, "missing-composed-selector", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE,
     PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {MissingValueModule, "missing-value-module", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE,
     PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {MissingImportedValue, "missing-imported-value", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE,
     PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {MissingKeyframes, "missing-keyframes", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE,
     PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {MissingCustomProperty, "missing-custom-property", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE,
     PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {MissingSassSymbol, "missing-sass-symbol", PRODUCT_DIAGNOSTIC_GATE, PRODUCT_GATE,
     PRODUCT_GATE_EMIT, PRODUCT_GATE_CLEAR, ""},
    {UnreachableDeclaration, "unreachable-declaration", DIRECT_EVALUATOR, CASCADE_GATE,
     CASCADE_GATE_EMIT, CASCADE_GATE_CLEAR, ""},
    {DeadCascadeLayer, "dead-cascade-layer", DIRECT_EVALUATOR, CASCADE_GATE, CASCADE_GATE_EMIT,
     CASCADE_GATE_CLEAR, ""},
    {IacvtProne, "iacvt-prone", DIRECT_EVALUATOR, CASCADE_GATE, CASCADE_GATE_EMIT,
     CASCADE_GATE_CLEAR, ""},
    {CircularVar, "circular-var", DIRECT_EVALUATOR, CASCADE_GATE, CASCADE_GATE_EMIT,
     CASCADE_GATE_CLEAR, ""},
    {RegisteredPropertyTypeMismatch, "registered-property-type-mismatch", DIRECT_EVALUATOR,
     CASCADE_GATE, "registered_property_type_mismatch_only_fires_on_definite_rejects",
     "registered_property_type_mismatch_ignores_inactive_registrations_and_uses_last_wins", ""},
    {InvalidPropertyValue, "invalid-property-value", DIRECT_EVALUATOR, CASCADE_GATE,
     "invalid_property_value_fires_on_definite_keyword_violation",
     "invalid_property_value_keeps_valid_and_undecidable_values_silent", ""},
    {UnspecifiedCascadeTie, "unspecified-cascade-tie", DIRECT_EVALUATOR, CASCADE_GATE,
     CASCADE_GATE_EMIT, CASCADE_GATE_CLEAR, ""},
    {DesignerIntentInconsistency, "designer-intent-inconsistency", MECHANISM_EVALUATOR,
     CASCADE_GATE, CASCADE_GATE_EMIT, CASCADE_GATE_CLEAR,
     "zavel-variational.designer-intent-posterior"},
    {CascadeSmtViolation, "cascade.smt-violation", MECHANISM_EVALUATOR,
     "zavel-query-checker-orchestrator.smt-gate",
     "smt_gate_emits_violation_for_unsatisfiable_cascade_obligation",
     "smt_gate_records_clear_suppression_for_satisfiable_cascade_obligation",
     "zavel-smt.backend-check"},
    {DesignSystemMdlBudget, "design-system-mdl-budget", MECHANISM_EVALUATOR,
     "veridrive.zavel-checker-mdl-evaluations",
     "evaluates_mdl_budget_rule_family_from_query_mdl_summaries",
     "evaluates_mdl_budget_rule_family_from_query_mdl_summaries",
     "zavel-query.design-system-minimum-description"},
    {StreamingIfdsPrecisionParity, "streaming-ifds-precision-parity", MECHANISM_EVALUATOR,
     "veridrive.zavel-checker-demand-sliced-monotone-fact-propagation-evaluations",
     "evaluates_demand_sliced_monotone_fact_propagation_precision_parity_rule_family",
     "evaluates_demand_sliced_monotone_fact_propagation_precision_parity_rule_family",
     "zavel-streaming-ifds.analysis-report"},
    {RgFlowRelevantOperator, "rg-flow-relevant-operator", MECHANISM_EVALUATOR,
     "zavel-query-checker-orchestrator.multiscale-complexity-heuristic-gate",
     "multiscale_complexity_heuristic_gate_emits_relevant_operator_for_divergent_coupling_flow",
     "multiscale_complexity_heuristic_gate_records_clear_suppression_for_settled_coupling_flow",
     "zavel-rg-flow.coupling-jacobian-spectrum"},
    {ReplicaEnsembleInconsistency, "replica-ensemble-inconsistency", MECHANISM_EVALUATOR,
     "veridrive.zavel-checker-replica-ensemble-evaluations",
     "evaluates_replica_ensemble_inconsistency_rule_family",
     "evaluates_replica_ensemble_inconsistency_rule_family",
     "zavel-ensemble.cross-file-inconsistency-report"},
    {CascadeDeepConflict, "cascade.deep-conflict", MECHANISM_EVALUATOR, GRN_EVALUATIONS,
     GRN_FIXTURE, GRN_FIXTURE, GRN_PROJECTION},
    {CascadeUnreachableRule, "cascade.unreachable-rule", MECHANISM_EVALUATOR, GRN_EVALUATIONS,
     GRN_FIXTURE, GRN_FIXTURE, GRN_PROJECTION},
    {CategoricalCascadeEvidenceInconsistency, "categorical-cascade-evidence-inconsistency",
     MECHANISM_EVALUATOR, "zavel-query-checker-orchestrator.categorical-gate",
     "categorical_gate_emits_inconsistency_for_non_functorial_role_mapping",
     "categorical_gate_records_clear_suppression_for_composable_role_mapping",
     "zavel-categorical.cascade-primitive-role-functor"},
};

// The names of `from` that `without` lacks, ascending.
std::vector<std::string> names_outside(const std::set<std::string>& from,
                                       const std::set<std::string>& without) {
  // std::set_difference needs both ranges sorted by the same order, which two
  // std::set<std::string> give. With {"a", "b", "c"} and {"b"} it yields "a", "c"; when the first
  // set is empty or wholly contained in the second, the result is empty.
  std::vector<std::string> names;
  std::set_difference(from.begin(), from.end(), without.begin(), without.end(),
                      std::back_inserter(names));
  return names;
}

// Counts records, not distinct rules: two records for one rule with the same kind add two here,
// though the rule counts once as mapped. The three kind counts add up to the mapped count only
// when no name repeats and every kind is one of the known three, as in the table above. The cast
// is lossless because std::count_if never returns a negative number.
uint64_t count_of_kind(const std::vector<ZavelCheckerRuleEnforcementEvidenceV0>& evidence,
                       std::string_view kind) {
  return static_cast<uint64_t>(
      std::count_if(evidence.begin(), evidence.end(),
                    [kind](const auto& entry) { return entry.evidence_kind == kind; }));
}

}  // namespace

// Builds a fresh list on each call, in table order, with every text copied into a std::string. The
// caller owns the result and may change or move it without touching the table.
std::vector<ZavelCheckerRuleEnforcementEvidenceV0>
list_zavel_checker_rule_enforcement_evidence_v0() {
  std::vector<ZavelCheckerRuleEnforcementEvidenceV0> evidence;
  evidence.reserve(std::size(EVIDENCE));
  for (const EvidenceRow& row : EVIDENCE) {
    ZavelCheckerRuleEnforcementEvidenceV0& entry = evidence.emplace_back();
    entry.rule_code = row.code;
    entry.rule_code_name = std::string(row.code_name);
    entry.evidence_kind = std::string(row.kind);
    entry.product_path = std::string(row.product_path);
    entry.emit_fixture = std::string(row.emit_fixture);
    entry.clear_fixture = std::string(row.clear_fixture);
    // An empty text stands for no mechanism, so the list stays empty rather than holding one empty
    // string.
    if (!row.mechanism_product.empty()) {
      entry.mechanism_products.emplace_back(row.mechanism_product);
    }
  }
  return evidence;
}

// Takes the list by value because it ends up inside the result: a caller that passes a temporary
// or moves its list in avoids a copy. An empty list is valid; it gives zero counts and reports
// every registered name as missing.
ZavelCheckerRuleEnforcementCoverageV0 summarize_zavel_checker_rule_enforcement_coverage_v0(
    std::vector<ZavelCheckerRuleEnforcementEvidenceV0> evidence) {
  // Sets serve two ends: repeated names collapse to one, so the counts are of distinct rules, and
  // the sorted order is what names_outside relies on.
  std::set<std::string> registered;
  for (const std::string_view name : rule_metadata::list_zavel_checker_rule_code_names()) {
    registered.emplace(name);
  }
  std::set<std::string> mapped;
  for (const ZavelCheckerRuleEnforcementEvidenceV0& entry : evidence) {
    mapped.insert(entry.rule_code_name);
  }
  // Designated initialisers must follow the order in which the members are declared. The two name
  // lists are the two directions of one comparison: with {"a", "b"} registered and {"b", "c"}
  // mapped, "a" is missing, "c" is extra and coverage fails, although both counts are 2. Equal
  // counts alone therefore prove nothing, and the sets themselves are compared.
  ZavelCheckerRuleEnforcementCoverageV0 coverage{
      .registered_rule_count = registered.size(),
      .mapped_rule_count = mapped.size(),
      .direct_evaluator_rule_count = count_of_kind(evidence, DIRECT_EVALUATOR),
      .mechanism_evaluator_rule_count = count_of_kind(evidence, MECHANISM_EVALUATOR),
      .product_diagnostic_gate_rule_count = count_of_kind(evidence, PRODUCT_DIAGNOSTIC_GATE),
      .missing_rule_names = names_outside(registered, mapped),
      .extra_rule_names = names_outside(mapped, registered),
      .coverage_passed = registered == mapped,
  };
  // Must come after the kind counts, which still read the list; once moved from, it could no
  // longer be relied on to hold the records.
  coverage.evidence = std::move(evidence);
  return coverage;
}

ZavelCheckerRuleEnforcementCoverageV0 summarize_zavel_checker_rule_enforcement_coverage_v0() {
  return summarize_zavel_checker_rule_enforcement_coverage_v0(
      list_zavel_checker_rule_enforcement_evidence_v0());
}

// -- Writers ---------------------------------------------------------------------------

using json_record::field;
using Evidence = ZavelCheckerRuleEnforcementEvidenceV0;
using Coverage = ZavelCheckerRuleEnforcementCoverageV0;

// The quoted texts are the JSON keys that readers of the output see, independent of the member
// names. Renaming a member leaves the output's keys alone, while editing a text changes them.
static constexpr auto EVIDENCE_FIELDS = json_record::table<Evidence>(
    field("ruleCode", &Evidence::rule_code), field("ruleCodeName", &Evidence::rule_code_name),
    field("evidenceKind", &Evidence::evidence_kind), field("productPath", &Evidence::product_path),
    field("emitFixture", &Evidence::emit_fixture), field("clearFixture", &Evidence::clear_fixture),
    field("mechanismProducts", &Evidence::mechanism_products));

// Unlike the evidence table, this one starts with a product header, since a summary is a document
// of its own and the evidence records sit inside it.
static constexpr auto COVERAGE_FIELDS = json_record::table<Coverage>(
    json_record::product_header("0", "zavel-checker.rule-enforcement-coverage"),
    field("registeredRuleCount", &Coverage::registered_rule_count),
    field("mappedRuleCount", &Coverage::mapped_rule_count),
    field("directEvaluatorRuleCount", &Coverage::direct_evaluator_rule_count),
    field("mechanismEvaluatorRuleCount", &Coverage::mechanism_evaluator_rule_count),
    field("productDiagnosticGateRuleCount", &Coverage::product_diagnostic_gate_rule_count),
    field("missingRuleNames", &Coverage::missing_rule_names),
    field("extraRuleNames", &Coverage::extra_rule_names),
    field("coveragePassed", &Coverage::coverage_passed), field("evidence", &Coverage::evidence));

void write_json(json_writer::JsonSink& sink,
                const ZavelCheckerRuleEnforcementEvidenceV0& evidence) {
  json_record::write_object(sink, evidence, EVIDENCE_FIELDS);
}

void write_json(json_writer::JsonSink& sink,
                const ZavelCheckerRuleEnforcementCoverageV0& coverage) {
  json_record::write_object(sink, coverage, COVERAGE_FIELDS);
}

}  // namespace zavel_checker::enforcement_coverage
