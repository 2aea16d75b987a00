// The checker's output: one evaluation record per finding of a rule family,
// the constructors that fill the fields every record shares, and the writers
// of one record and of a family's list under its product id.
//
// Every record opens with the rule code (written as its JSON form), its code
// name, the severity and the severity's text, and closes with the message and,
// in all families but the M-tier one, the ids of the mechanisms that produced
// the evidence. The two names are never the caller's: the constructors take
// them from the rule catalogue, the code name from the code-name table and
// never from the JSON form, which differs for three codes.
//
// Invariants: records are plain values; the writers put the keys in the
// order of the record's fields and write every key, an absent optional value
// as null; doubles as their shortest round-trip text.
#pragma once

#include "zavel-checker/src/inputs.hpp"
#include "zavel-checker/src/rule_metadata.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_checker::evaluations {

using rule_metadata::ZavelCheckerCanonicalRuleCodeV0;
using rule_metadata::ZavelCheckerRuleCodeV0;
using rule_metadata::ZavelCheckerSeverityV0;

/// A finding of the cascade family (codes 16 to 20, 25, 30, 31).
struct ZavelCheckerCascadeEvaluationV0 {
  ZavelCheckerRuleCodeV0 rule_code = ZavelCheckerRuleCodeV0::UnreachableDeclaration;
  std::string rule_code_name{};
  ZavelCheckerSeverityV0 severity = ZavelCheckerSeverityV0::Warning;
  std::string severity_name{};
  std::vector<std::string> declaration_ids{};  // in the order the rule gives
  // The layer of the first declaration or the one reported; none unlayered.
  std::optional<std::string> layer_name{};
  // For codes 30 and 31, the declaration's own property.
  std::vector<std::string> custom_property_names{};
  std::string message{};
  std::vector<std::string> mechanism_products{};  // empty but for code 25
  bool operator==(const ZavelCheckerCascadeEvaluationV0&) const = default;
};

/// A finding of the M-tier family (codes 0, 1, 2). It has no mechanism list.
struct ZavelCheckerMTierEvaluationV0 {
  ZavelCheckerRuleCodeV0 rule_code = ZavelCheckerRuleCodeV0::NoUnknownDynamicClass;
  std::string rule_code_name{};
  ZavelCheckerSeverityV0 severity = ZavelCheckerSeverityV0::Warning;
  std::string severity_name{};
  std::vector<std::string> selector_names{};  // as projected
  std::string selector_certainty{};           // "exact", "inferred" or "possible"
  // The value's finite members; none when the value is not finite.
  std::optional<std::vector<std::string>> finite_values{};
  std::vector<std::string> missing_values{};  // finite members outside the selector universe
  std::string message{};
  bool operator==(const ZavelCheckerMTierEvaluationV0&) const = default;
};

/// A finding of the GRN family (codes 22 and 23).
struct ZavelCheckerGrnEvaluationV0 {
  ZavelCheckerRuleCodeV0 rule_code = ZavelCheckerRuleCodeV0::CascadeDeepConflict;
  std::string rule_code_name{};
  ZavelCheckerSeverityV0 severity = ZavelCheckerSeverityV0::Warning;
  std::string severity_name{};
  std::vector<std::string> vertex_ids{};  // of the vertices in the reported state, input order
  std::string message{};
  std::vector<std::string> mechanism_products{};
  bool operator==(const ZavelCheckerGrnEvaluationV0&) const = default;
};

/// A finding of the MDL family (code 21).
struct ZavelCheckerMdlEvaluationV0 {
  ZavelCheckerRuleCodeV0 rule_code = ZavelCheckerRuleCodeV0::DesignSystemMdlBudget;
  std::string rule_code_name{};
  ZavelCheckerSeverityV0 severity = ZavelCheckerSeverityV0::Hint;
  std::string severity_name{};
  std::string source_uri{};
  double total_bits = 0;
  double budget_bits = 0;
  std::string message{};
  std::vector<std::string> mechanism_products{};
  bool operator==(const ZavelCheckerMdlEvaluationV0&) const = default;
};

/// A finding of the SMT family (code 24); the backend and its answer are
/// the same in every finding.
struct ZavelCheckerSmtEvaluationV0 {
  ZavelCheckerRuleCodeV0 rule_code = ZavelCheckerRuleCodeV0::CascadeSmtViolation;
  std::string rule_code_name{};
  ZavelCheckerSeverityV0 severity = ZavelCheckerSeverityV0::Warning;
  std::string severity_name{};
  std::string obligation_id{};
  std::string backend_kind_name = "stub";
  std::string sat_result_name = "unsat";
  std::string message{};
  std::vector<std::string> mechanism_products{};
  bool operator==(const ZavelCheckerSmtEvaluationV0&) const = default;
};

/// The layout that the RG-flow findings (a rule code) and the multiscale
/// findings (a canonical rule code) share.
template <class Code> struct ZavelCheckerCouplingSpectrumEvaluationV0 {
  Code rule_code{};
  std::string rule_code_name{};
  ZavelCheckerSeverityV0 severity = ZavelCheckerSeverityV0::Hint;
  std::string severity_name{};
  std::string workspace_path{};  // that the coupling spaces belong to
  double spectral_radius = 0;    // of the coupling Jacobian
  std::vector<double> eigenvalues{};
  std::string mechanism_scope{};
  std::string product_surface{};
  bool default_product_decision_mechanism = false;  // false in every finding
  std::string message{};
  std::vector<std::string> mechanism_products{};
  bool operator==(const ZavelCheckerCouplingSpectrumEvaluationV0&) const = default;
};

/// A finding of the RG-flow family (code 27).
using ZavelCheckerRgFlowEvaluationV0 =
    ZavelCheckerCouplingSpectrumEvaluationV0<ZavelCheckerRuleCodeV0>;
/// A finding of the multiscale family (canonical code 1).
using ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0 =
    ZavelCheckerCouplingSpectrumEvaluationV0<ZavelCheckerCanonicalRuleCodeV0>;

/// A finding of the categorical family (code 29).
struct ZavelCheckerCategoricalEvaluationV0 {
  ZavelCheckerRuleCodeV0 rule_code =
      ZavelCheckerRuleCodeV0::CategoricalCascadeEvidenceInconsistency;
  std::string rule_code_name{};
  ZavelCheckerSeverityV0 severity = ZavelCheckerSeverityV0::Hint;
  std::string severity_name{};
  std::string mapping_id{};
  uint64_t object_mapping_count = 0;
  uint64_t morphism_mapping_count = 0;
  bool identity_preserved = false;
  bool composition_preserved = false;
  bool functor_accepted = false;  // false in every finding
  std::string message{};
  std::vector<std::string> mechanism_products{};
  bool operator==(const ZavelCheckerCategoricalEvaluationV0&) const = default;
};

/// A finding of the replica-ensemble family (code 28).
struct ZavelCheckerReplicaEnsembleEvaluationV0 {
  ZavelCheckerRuleCodeV0 rule_code = ZavelCheckerRuleCodeV0::ReplicaEnsembleInconsistency;
  std::string rule_code_name{};
  ZavelCheckerSeverityV0 severity = ZavelCheckerSeverityV0::Hint;
  std::string severity_name{};
  std::string workspace_root{};
  std::string recommendation{};
  double mean_q = 0;
  double variance_q = 0;
  uint64_t top_disagreement_pair_count = 0;
  std::string mechanism_scope{};
  std::string product_surface{};
  bool default_product_decision_mechanism = false;
  std::string message{};
  std::vector<std::string> mechanism_products{};
  bool operator==(const ZavelCheckerReplicaEnsembleEvaluationV0&) const = default;
};

/// A finding of the demand-sliced family (canonical code 0).
struct ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0 {
  ZavelCheckerCanonicalRuleCodeV0 rule_code =
      ZavelCheckerCanonicalRuleCodeV0::DemandSlicedMonotoneFactPropagationPrecisionParity;
  std::string rule_code_name{};
  ZavelCheckerSeverityV0 severity = ZavelCheckerSeverityV0::Hint;
  std::string severity_name{};
  std::string report_id{};
  bool incremental_precision_parity_with_batch = false;  // false in every finding
  bool reachability_fallback_applied = false;
  bool fact_fallback_applied = false;
  std::string message{};
  std::vector<std::string> mechanism_products{};
  bool
  operator==(const ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0&) const = default;
};

// -- Constructors ----------------------------------------------------------------------
//
// A severity flag is false for "warning" and true for "hint". Each
// constructor copies its texts and lists into the record.

ZavelCheckerCascadeEvaluationV0 cascade_evaluation_with_mechanism_products(
    ZavelCheckerRuleCodeV0 rule_code, bool is_hint, std::vector<std::string> declaration_ids,
    std::optional<std::string> layer_name, std::vector<std::string> custom_property_names,
    std::string_view message, std::vector<std::string> mechanism_products);

/// `finite_values` is none for a value that is not finite.
ZavelCheckerMTierEvaluationV0
m_tier_evaluation(ZavelCheckerRuleCodeV0 rule_code, bool is_hint,
                  std::vector<std::string> selector_names, std::string_view selector_certainty,
                  std::optional<std::vector<std::string>> finite_values,
                  std::vector<std::string> missing_values, std::string_view message);

/// `rule_code` is 22 or 23; the mechanism is the GRN outcome projection
/// ("zavel-cascade.grn-outcome-projection").
ZavelCheckerGrnEvaluationV0 grn_evaluation(ZavelCheckerRuleCodeV0 rule_code, bool is_hint,
                                           std::vector<std::string> vertex_ids,
                                           std::string_view message);

/// Code 21, a hint, from the design-system minimum description
/// ("zavel-query.design-system-minimum-description").
ZavelCheckerMdlEvaluationV0 mdl_evaluation(std::string_view source_uri, std::string_view message,
                                           double total_bits, double budget_bits);

/// Code 24, with backend "stub" and answer "unsat".
ZavelCheckerSmtEvaluationV0 smt_evaluation(bool is_hint, std::string_view obligation_id,
                                           std::string_view message,
                                           std::vector<std::string> mechanism_products);

/// Canonical code 1, never a default product decision mechanism.
ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0 multiscale_complexity_heuristic_evaluation(
    bool is_hint, std::string_view workspace_path, double spectral_radius,
    std::vector<double> eigenvalues, std::string_view mechanism_scope,
    std::string_view product_surface, std::string_view message,
    std::vector<std::string> mechanism_products);

/// `evaluation` relabelled as a finding of the rule its canonical code
/// stands for (code 27, "rg-flow-relevant-operator"); every other field is
/// kept.
ZavelCheckerRgFlowEvaluationV0
into_rg_flow_evaluation_v0(ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0 evaluation);

/// Code 29, a functor that is never accepted.
ZavelCheckerCategoricalEvaluationV0
categorical_evaluation(bool is_hint, std::string_view mapping_id, uint64_t object_mapping_count,
                       uint64_t morphism_mapping_count, bool identity_preserved,
                       bool composition_preserved, std::string_view message,
                       std::vector<std::string> mechanism_products);

/// Code 28, a hint, with the digest's fields, from the cross-file
/// inconsistency report ("zavel-ensemble.cross-file-inconsistency-report").
ZavelCheckerReplicaEnsembleEvaluationV0
replica_ensemble_evaluation(const inputs::ZavelCheckerReplicaEnsembleReportDigestV0& digest,
                            std::string_view message);

/// Canonical code 0, a hint, from the streaming analysis report
/// ("zavel-streaming-ifds.analysis-report").
ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0
demand_sliced_monotone_fact_propagation_evaluation(std::string_view report_id,
                                                   bool incremental_precision_parity_with_batch,
                                                   bool reachability_fallback_applied,
                                                   bool fact_fallback_applied,
                                                   std::string_view message);

// -- Writers ---------------------------------------------------------------------------

void write_json(json_writer::JsonSink& sink, const ZavelCheckerCascadeEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink, const ZavelCheckerMTierEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink, const ZavelCheckerGrnEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink, const ZavelCheckerMdlEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink, const ZavelCheckerSmtEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink, const ZavelCheckerRgFlowEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink,
                const ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink, const ZavelCheckerCategoricalEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink,
                const ZavelCheckerReplicaEnsembleEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink,
                const ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0& evaluation);

/// The product under which the batch runner reports a family's list, written
/// as its id ("zavel-checker.cascade-evaluations", …).
enum class ZavelCheckerEvaluationProductV0 : uint8_t {
  Cascade,
  MTier,
  KLimitedFlowMTier,
  Grn,
  Mdl,
  Smt,
  RgFlow,
  MultiscaleComplexityHeuristic,
  Categorical,
  ReplicaEnsemble,
  DemandSlicedMonotoneFactPropagation,
  StreamingIfds,
};

constexpr std::array<std::string_view, 12> enum_texts(ZavelCheckerEvaluationProductV0) {
  return {"zavel-checker.cascade-evaluations",
          "zavel-checker.m-tier-evaluations",
          "zavel-checker.k-limited-flow-m-tier-evaluations",
          "zavel-checker.grn-evaluations",
          "zavel-checker.mdl-evaluations",
          "zavel-checker.smt-evaluations",
          "zavel-checker.rg-flow-evaluations",
          "zavel-checker.multiscale-complexity-heuristic-evaluations",
          "zavel-checker.categorical-evaluations",
          "zavel-checker.replica-ensemble-evaluations",
          "zavel-checker.demand-sliced-monotone-fact-propagation-evaluations",
          "zavel-checker.streaming-ifds-evaluations"};
}

/// Writes a family's findings as {"schemaVersion": "0", "product": <id>,
/// "evaluations": [...]}, in the order given. `product` must be one whose
/// list holds that record: the M-tier records go under the M-tier or the
/// k-limited flow M-tier product, the demand-sliced records under theirs or
/// the streaming IFDS one, every other record under its family's own.
void write_evaluations(json_writer::JsonSink& sink, ZavelCheckerEvaluationProductV0 product,
                       std::span<const ZavelCheckerCascadeEvaluationV0> evaluations);
void write_evaluations(json_writer::JsonSink& sink, ZavelCheckerEvaluationProductV0 product,
                       std::span<const ZavelCheckerMTierEvaluationV0> evaluations);
void write_evaluations(json_writer::JsonSink& sink, ZavelCheckerEvaluationProductV0 product,
                       std::span<const ZavelCheckerGrnEvaluationV0> evaluations);
void write_evaluations(json_writer::JsonSink& sink, ZavelCheckerEvaluationProductV0 product,
                       std::span<const ZavelCheckerMdlEvaluationV0> evaluations);
void write_evaluations(json_writer::JsonSink& sink, ZavelCheckerEvaluationProductV0 product,
                       std::span<const ZavelCheckerSmtEvaluationV0> evaluations);
void write_evaluations(json_writer::JsonSink& sink, ZavelCheckerEvaluationProductV0 product,
                       std::span<const ZavelCheckerRgFlowEvaluationV0> evaluations);
void write_evaluations(
    json_writer::JsonSink& sink, ZavelCheckerEvaluationProductV0 product,
    std::span<const ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0> evaluations);
void write_evaluations(json_writer::JsonSink& sink, ZavelCheckerEvaluationProductV0 product,
                       std::span<const ZavelCheckerCategoricalEvaluationV0> evaluations);
void write_evaluations(json_writer::JsonSink& sink, ZavelCheckerEvaluationProductV0 product,
                       std::span<const ZavelCheckerReplicaEnsembleEvaluationV0> evaluations);
void write_evaluations(
    json_writer::JsonSink& sink, ZavelCheckerEvaluationProductV0 product,
    std::span<const ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0> evaluations);

}  // namespace zavel_checker::evaluations
