// The records of one transform execution: the context it reads (policy
// switches, capability target, prefix policy, reachability sets, module
// evaluations and the resolutions other layers computed), and the summary it
// returns with everything inside it: the plan, one decision and one outcome
// per planned pass with typed reasons and rollback receipts, the proof,
// winner-equality and provenance reports, the policy summaries and the
// telemetry counters. Beside them stand the few operations whose rules
// belong to the records themselves (recording policy events, turning a
// removal candidate public, the native-output test, and the fields a
// summary derives from its outcomes).
//
// Every record is written through one field table into a `JsonSink`, which
// gives compact or pretty text and the value tree alike; only the context
// and its parts are read. Tagged records are one object whose first key
// "kind" names the alternative. Counts that a list determines (refusals,
// obligations, forest nodes) are computed from the list when written, so a
// record can never state a count its list disagrees with.
//
// Invariant: records are plain values; nothing here fails except reading,
// which stops at the first fault with the reader's message.
#pragma once

#include "base/src/result.hpp"
#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-abstract-value/src/types.hpp"
#include "zavel-cascade-proof/src/discharge_ledger.hpp"
#include "zavel-cascade-proof/src/lib.hpp"
#include "zavel-cascade/src/first_witness.hpp"
#include "zavel-cascade/src/model.hpp"
#include "zavel-cascade/src/origin.hpp"
#include "zavel-cascade/src/supports.hpp"
#include "zavel-evidence-graph/src/lib.hpp"
#include "zavel-parser/src/closed_world/contract.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/pass_runtime.hpp"
#include "zavel-transform-passes/src/pass/mutation_span.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json_reader {
class JsonReader;
}  // namespace json_reader

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_transform_passes::model {

using zavel_abstract_value::AbstractCssValueV0;
using zavel_abstract_value::domain::FactPrecision;
using zavel_cascade::first_witness::GuardedCascadeWinnerAuthorityV0;
using zavel_cascade::first_witness::GuardedCascadeWinnerPlaneAnswerV0;
using zavel_cascade::model::CascadeDeclaration;
using zavel_cascade::model::CascadeLevel;
using zavel_cascade::model::CascadeProof;
using zavel_cascade::model::ElementSignature;
using zavel_cascade::origin::CascadeOriginV0;
using zavel_cascade::supports::SupportsTargetCapabilityV0;
using zavel_cascade_proof::CanonicalSmtInputV0;
using zavel_cascade_proof::discharge_ledger::DischargeLedgerLookupStatusV0;
using zavel_cascade_proof::discharge_ledger::DischargeLedgerLookupV0;
using zavel_cascade_proof::discharge_ledger::DischargeLedgerVerdictV0;
using zavel_evidence_graph::EvidenceNodeKeyV0;
using zavel_evidence_graph::GuaranteeFamilyV0;
using zavel_parser::closed_world::contract::ModuleInstanceKeyV0;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::pass_runtime::TransformPassPlanV0;
using zavel_transform_cst::pass_runtime::TransformPlanPassConflictV0;
using zavel_transform_cst::pass_runtime::TransformVendorPrefixPolicyV0;

// -- Execution context --------------------------------------------------------------

/// An evaluator's self-comparison counters, passed through as given.
struct TransformModuleEvaluationOracleV0 {
  std::string mode{};
  std::string product_output_source{};
  uint64_t legacy_declaration_value_count = 0;
  uint64_t abstract_value_count = 0;
  uint64_t exact_value_count = 0;
  uint64_t raw_value_count = 0;
  uint64_t bottom_value_count = 0;
  uint64_t top_value_count = 0;
  uint64_t divergence_count = 0;
  bool all_legacy_declaration_values_preserved = false;
  uint64_t native_replacement_count = 0;
  uint64_t native_replacement_legacy_reflection_count = 0;
  uint64_t native_replacement_legacy_unreflected_count = 0;
  uint64_t native_value_reference_count = 0;
  uint64_t native_resolved_value_count = 0;
  uint64_t native_raw_value_count = 0;
  uint64_t native_top_value_count = 0;
  uint64_t native_cycle_count = 0;
  uint64_t native_fuel_exhausted_count = 0;
  uint64_t native_unresolved_reference_count = 0;
  uint64_t native_unsupported_dynamic_count = 0;
  bool operator==(const TransformModuleEvaluationOracleV0&) const = default;
};

/// A reference the native evaluator resolved; `start`..`end` are bytes of
/// the module source.
struct TransformModuleEvaluationNativeReplacementV0 {
  std::string name{};
  uint64_t start = 0;
  uint64_t end = 0;
  std::string text{};
  std::optional<std::string> rendered_value{};
  AbstractCssValueV0 abstract_value{};
  std::string abstract_value_kind{};
  bool operator==(const TransformModuleEvaluationNativeReplacementV0&) const = default;
};

/// An edit replacing the module source's bytes `start`..`end`.
struct TransformModuleEvaluationNativeEditV0 {
  uint64_t start = 0;
  uint64_t end = 0;
  std::string replacement{};
  std::string edit_kind{};
  std::optional<AbstractCssValueV0> abstract_value{};
  std::optional<std::string> abstract_value_kind{};
  bool operator==(const TransformModuleEvaluationNativeEditV0&) const = default;
};

/// What an SCSS or Less module evaluator made of the module.
struct TransformModuleEvaluationV0 {
  std::string evaluator{};
  std::optional<std::string> product_output_source{};
  std::string evaluated_css{};
  std::optional<std::string> native_edit_output{};
  std::vector<TransformModuleEvaluationNativeReplacementV0> native_replacements{};
  std::vector<TransformModuleEvaluationNativeEditV0> native_edits{};
  std::optional<TransformModuleEvaluationOracleV0> oracle{};

  /// Whether the native edit output may stand for "evaluatedCss": the
  /// product output came from "nativeEditOutput" and an "oracleOnly" oracle
  /// saw no divergence and every legacy value preserved. Texts compare byte
  /// for byte.
  bool may_consume_native_product_output() const;

  bool operator==(const TransformModuleEvaluationV0&) const = default;
};

// The import inlines, design-token routes, CSS Modules value resolutions,
// class-name rewrites and composes resolutions that passes read are in
// pass/records.hpp.

/// A declaration of the cascade around the transformed sheet.
struct TransformCascadeEnvironmentDeclarationV0 {
  std::string declaration_id{};
  std::string selector{};
  std::string property{};
  std::string value{};
  CascadeOriginV0 origin = CascadeOriginV0::Author;
  bool important = false;
  std::optional<uint32_t> layer_rank{};
  std::optional<uint32_t> scope_proximity{};
  uint32_t source_order = 0;
  bool operator==(const TransformCascadeEnvironmentDeclarationV0&) const = default;
};

struct TransformCascadeEnvironmentV0 {
  /// Where the transformed sheet stands in the environment's source order.
  uint32_t stylesheet_source_order_base = 0;
  std::vector<TransformCascadeEnvironmentDeclarationV0> declarations{};
  bool operator==(const TransformCascadeEnvironmentV0&) const = default;
};

/// Everything an execution reads besides the source, its dialect and the
/// requested passes. A default context is the empty one.
struct TransformExecutionContextV0 {
  bool drop_dark_mode_media_queries = false;
  std::optional<SupportsTargetCapabilityV0> supports_target_capability{};
  /// None allows every prefix.
  std::optional<TransformVendorPrefixPolicyV0> vendor_prefix_policy{};
  std::vector<std::string> reachable_class_names{};
  std::vector<std::string> reachable_keyframe_names{};
  std::vector<std::string> reachable_value_names{};
  std::vector<std::string> reachable_custom_property_names{};
  std::optional<TransformModuleEvaluationV0> scss_module_evaluation{};
  std::optional<TransformModuleEvaluationV0> less_module_evaluation{};
  std::vector<TransformImportInlineV0> import_inlines{};
  std::vector<TransformClassNameRewriteV0> class_name_rewrites{};
  std::vector<TransformCssModuleComposesResolutionV0> css_module_composes_resolutions{};
  std::vector<TransformCssModuleValueResolutionV0> css_module_value_resolutions{};
  std::vector<TransformDesignTokenRouteV0> design_token_routes{};
  std::optional<TransformCascadeEnvironmentV0> cascade_environment{};
  bool operator==(const TransformExecutionContextV0&) const = default;
};

/// Reads a context from JSON text: keys in any order, unknown keys skipped
/// (repeated or not), absent keys and null optionals as their defaults.
/// Fails with the reader's description of the first fault: "missing field
/// `k`" for a required key, "duplicate field `k`" for a known key given
/// twice, "invalid type: …, expected struct <Record>" for a record given as
/// anything but an object (an array included), "invalid value: …" for an
/// integer out of its field's range.
base::Result<TransformExecutionContextV0> read_transform_execution_context(std::string_view json);

// -- Provenance and removals --------------------------------------------------------

// A pass's change record, TransformProvenanceMutationSpanV0, is in
// pass/mutation_span.hpp; the removal candidate a tree-shaking pass reports
// and the structural IR transaction telemetry are in pass/records.hpp.

/// What became of a pass.
enum class TransformPassRuntimeStatus : uint8_t { Applied, NoChange, PlannedOnly };

constexpr std::array<std::string_view, 3> enum_texts(TransformPassRuntimeStatus) {
  return {"applied", "noChange", "plannedOnly"};
}

/// One pass of an execution. `pass_id` and `detail` are fixed texts of the
/// runtime, never taken from the input.
struct TransformPassExecutionOutcomeV0 {
  std::string pass_id{};
  TransformPassRuntimeStatus status = TransformPassRuntimeStatus::PlannedOnly;
  uint64_t input_byte_len = 0;
  uint64_t output_byte_len = 0;
  uint64_t mutation_count = 0;
  bool provenance_preserved = false;
  std::string detail{};
  bool operator==(const TransformPassExecutionOutcomeV0&) const = default;
};

/// One pass outcome in the provenance chain, covering the regions its spans
/// touched (the whole input and output when it has none).
struct TransformProvenanceDerivationNodeV0 {
  uint64_t node_index = 0;
  std::optional<uint64_t> parent_index{};
  std::string pass_id{};
  TransformPassRuntimeStatus status = TransformPassRuntimeStatus::PlannedOnly;
  uint64_t input_byte_len = 0;
  uint64_t output_byte_len = 0;
  uint64_t source_span_start = 0;
  uint64_t source_span_end = 0;
  uint64_t generated_span_start = 0;
  uint64_t generated_span_end = 0;
  std::vector<TransformProvenanceMutationSpanV0> mutation_spans{};
  uint64_t mutation_count = 0;
  bool provenance_preserved = false;
  std::string detail{};
  bool operator==(const TransformProvenanceDerivationNodeV0&) const = default;
};

/// The nodes form one chain, node 0 its root; the root and node counts are
/// written from the nodes.
struct TransformProvenanceDerivationForestV0 {
  std::vector<TransformProvenanceDerivationNodeV0> nodes{};
  bool operator==(const TransformProvenanceDerivationForestV0&) const = default;
};

/// The forest of `outcomes` (in execution order), node i carrying
/// `mutation_spans[i]`, or none when the span lists are fewer.
TransformProvenanceDerivationForestV0 derive_provenance_derivation_forest(
    std::span<const TransformPassExecutionOutcomeV0> outcomes,
    std::span<const std::vector<TransformProvenanceMutationSpanV0>> mutation_spans);

/// A symbol a tree-shaking pass removed. Its certainty ("high") and its four
/// derivation steps are the same for every removal and written as such.
struct TransformSemanticRemovalV0 {
  std::string pass_id{};
  std::string symbol_kind{};
  std::string name{};
  uint64_t source_span_start = 0;
  uint64_t source_span_end = 0;
  std::string reason{};
  bool operator==(const TransformSemanticRemovalV0&) const = default;
};

struct TransformModuleQualifiedShakeSummaryV0 {
  ModuleInstanceKeyV0 module_instance{};
  uint64_t removed_count = 0;
  bool operator==(const TransformModuleQualifiedShakeSummaryV0&) const = default;
};

// -- Verification -------------------------------------------------------------------

enum class TransformWinnerEqualityAxisV0 : uint8_t {
  CascadeLevel,
  LayerRank,
  ScopeProximity,
  Specificity,
  SourceOrder,
};

constexpr std::array<std::string_view, 5> enum_texts(TransformWinnerEqualityAxisV0) {
  return {"cascadeLevel", "layerRank", "scopeProximity", "specificity", "sourceOrder"};
}

enum class TransformSemanticObservationKeyAxisV0 : uint8_t { Selector, Property, Context };

constexpr std::array<std::string_view, 3> enum_texts(TransformSemanticObservationKeyAxisV0) {
  return {"selector", "property", "context"};
}

enum class TransformSemanticObservationValueAxisV0 : uint8_t { Value, Important };

constexpr std::array<std::string_view, 2> enum_texts(TransformSemanticObservationValueAxisV0) {
  return {"value", "important"};
}

enum class TransformSemanticObservationOrderingRuleV0 : uint8_t {
  SourceOrder,
  ImportantPrecedence,
};

constexpr std::array<std::string_view, 2> enum_texts(TransformSemanticObservationOrderingRuleV0) {
  return {"sourceOrder", "importantPrecedence"};
}

enum class TransformSemanticObservationClaimScopeV0 : uint8_t { ObservedSurfaceOnly };

constexpr std::array<std::string_view, 1> enum_texts(TransformSemanticObservationClaimScopeV0) {
  return {"observedSurfaceOnly"};
}

enum class TransformSemanticObservationVocabularyReviewV0 : uint8_t {
  DeferredUntilFullCascadeObservation,
};

constexpr std::array<std::string_view, 1>
enum_texts(TransformSemanticObservationVocabularyReviewV0) {
  return {"deferredUntilFullCascadeObservation"};
}

enum class TransformSemanticUnobservedAxisV0 : uint8_t {
  InterSelectorSpecificityCompetition,
  CascadeLayerOrder,
  Origin,
  ScopeProximity,
  DomDependentMatching,
  Inheritance,
  CustomPropertyEnvironment,
  AnimationAndTransition,
};

constexpr std::array<std::string_view, 8> enum_texts(TransformSemanticUnobservedAxisV0) {
  return {"interSelectorSpecificityCompetition",
          "cascadeLayerOrder",
          "origin",
          "scopeProximity",
          "domDependentMatching",
          "inheritance",
          "customPropertyEnvironment",
          "animationAndTransition"};
}

/// An element shape and a property whose winner a pass may change.
struct TransformWinnerEqualityAffectedPairV0 {
  ElementSignature element_signature{};
  std::string property{};
  bool operator==(const TransformWinnerEqualityAffectedPairV0&) const = default;
};

/// The winning declaration of a pair and the cascade key that made it win.
struct TransformWinnerEqualityWitnessV0 {
  CascadeDeclaration winner{};
  CascadeProof proof{};

  /// The winner of `outcome` and its proof, copied; none for an outcome
  /// without a proved winner.
  static std::optional<TransformWinnerEqualityWitnessV0>
  from_cascade_outcome(const zavel_cascade::model::CascadeOutcome& outcome);

  bool operator==(const TransformWinnerEqualityWitnessV0&) const = default;
};

/// Why an axis could not be observed.
struct TransformWinnerEqualityAbsenceReasonV0 {
  struct WinnerNotDefinite {
    bool operator==(const WinnerNotDefinite&) const = default;
  };
  struct AffectedPairUnavailable {
    bool operator==(const AffectedPairUnavailable&) const = default;
  };
  /// The roots of the guarded winner functions of input and output.
  struct GuardedWinnerFunctionsDiffer {
    uint32_t input_root = 0;
    uint32_t output_root = 0;
    bool operator==(const GuardedWinnerFunctionsDiffer&) const = default;
  };
  struct DriverUnavailable {
    std::optional<CascadeLevel> level{};
    bool operator==(const DriverUnavailable&) const = default;
  };
  struct SpecificityInexact {
    bool operator==(const SpecificityInexact&) const = default;
  };
  struct WinnerChanged {
    bool operator==(const WinnerChanged&) const = default;
  };
  struct GuardedWinnerPlaneDisagreement {
    std::string side{};  // a fixed text of the runtime
    GuardedCascadeWinnerPlaneAnswerV0 canonical_mtbdd{};
    GuardedCascadeWinnerPlaneAnswerV0 scenario_sweep{};
    bool operator==(const GuardedWinnerPlaneDisagreement&) const = default;
  };
  std::variant<WinnerNotDefinite, AffectedPairUnavailable, GuardedWinnerFunctionsDiffer,
               DriverUnavailable, SpecificityInexact, WinnerChanged, GuardedWinnerPlaneDisagreement>
      shape{};
  bool operator==(const TransformWinnerEqualityAbsenceReasonV0&) const = default;
};

struct TransformWinnerEqualityAbsenceV0 {
  TransformWinnerEqualityAxisV0 axis = TransformWinnerEqualityAxisV0::CascadeLevel;
  TransformWinnerEqualityAbsenceReasonV0 reason{};
  bool operator==(const TransformWinnerEqualityAbsenceV0&) const = default;
};

// The first alternative of a record's variant stands before the record, so
// that the variant's default can use its member initialisers.
struct TransformWinnerEqualityObservedEqual {
  std::vector<TransformWinnerEqualityAxisV0> axes{};
  TransformWinnerEqualityWitnessV0 input{};
  TransformWinnerEqualityWitnessV0 output{};
  bool operator==(const TransformWinnerEqualityObservedEqual&) const = default;
};

struct TransformWinnerEqualityObservationV0 {
  using ObservedEqual = TransformWinnerEqualityObservedEqual;
  struct Absent {
    std::vector<TransformWinnerEqualityAbsenceV0> reasons{};
    bool operator==(const Absent&) const = default;
  };
  struct ObservedDifferent {
    std::vector<TransformWinnerEqualityAxisV0> axes{};
    TransformWinnerEqualityWitnessV0 input{};
    TransformWinnerEqualityWitnessV0 output{};
    bool operator==(const ObservedDifferent&) const = default;
  };
  struct ObservedGuardedEqual {
    std::vector<TransformWinnerEqualityAxisV0> axes{};
    TransformWinnerEqualityWitnessV0 input{};
    TransformWinnerEqualityWitnessV0 output{};
    GuardedCascadeWinnerAuthorityV0 authority{};
    bool operator==(const ObservedGuardedEqual&) const = default;
  };
  std::variant<ObservedEqual, Absent, ObservedDifferent, ObservedGuardedEqual> shape{};
  bool operator==(const TransformWinnerEqualityObservationV0&) const = default;
};

struct TransformWinnerEqualityObligationV0 {
  std::string pass_id{};
  TransformWinnerEqualityAffectedPairV0 affected_pair{};
  TransformWinnerEqualityObservationV0 observation{};
  bool operator==(const TransformWinnerEqualityObligationV0&) const = default;
};

/// The ledger cell that discharged an obligation and the evidence node that
/// records it.
struct TransformDischargeEvidenceV0 {
  EvidenceNodeKeyV0 evidence_node_key{};
  GuaranteeFamilyV0 guarantee_family = GuaranteeFamilyV0::LedgerBackedObligationDischarge;
  std::string ledger_cell_key{};
  std::string boundedness_kind{};
  bool operator==(const TransformDischargeEvidenceV0&) const = default;
};

/// One cascade proof obligation of a guarded rewrite.
struct TransformCascadeProofObligationV0 {
  std::string pass_id{};
  std::string proof_product{};
  bool accepted = false;
  std::optional<std::string> blocked_reason{};
  bool provenance_preserved = false;
  std::string cascade_safe_witness{};
  std::optional<uint64_t> source_span_start{};
  std::optional<uint64_t> source_span_end{};
  std::vector<std::string> checked_obligations{};
  std::optional<CanonicalSmtInputV0> canonical_smt_input{};
  std::optional<DischargeLedgerLookupV0> discharge_ledger_lookup{};
  std::optional<TransformDischargeEvidenceV0> discharge_evidence{};
  /// The proof object as compact JSON text, written in place as the JSON
  /// value it is; text that is no JSON value (a proof that could not be
  /// turned into one) is written as null.
  std::string proof_payload_json = "null";
  bool operator==(const TransformCascadeProofObligationV0&) const = default;
};

/// The obligations of an execution, in the order given; the counts and the
/// distinct pass ids (ascending by bytes) are written from them.
struct TransformCascadeProofObligationReportV0 {
  std::vector<TransformCascadeProofObligationV0> obligations{};
  bool operator==(const TransformCascadeProofObligationReportV0&) const = default;
};

struct TransformDischargeLedgerTelemetryV0 {
  uint64_t lookup_count = 0;
  uint64_t matched_lookup_count = 0;
  uint64_t accepted_stamp_count = 0;
  uint64_t blocked_lookup_count = 0;
  bool operator==(const TransformDischargeLedgerTelemetryV0&) const = default;
};

/// What the semantic-preservation check observes. A default surface is the
/// one the runtime observes: every axis and rule, each list in declaration
/// order.
struct TransformSemanticObservationSurfaceV0 {
  using KeyAxis = TransformSemanticObservationKeyAxisV0;
  using ValueAxis = TransformSemanticObservationValueAxisV0;
  using OrderingRule = TransformSemanticObservationOrderingRuleV0;
  using Unobserved = TransformSemanticUnobservedAxisV0;

  std::vector<KeyAxis> key_axes{KeyAxis::Selector, KeyAxis::Property, KeyAxis::Context};
  std::vector<ValueAxis> value_axes{ValueAxis::Value, ValueAxis::Important};
  std::vector<OrderingRule> ordering_rules{OrderingRule::SourceOrder,
                                           OrderingRule::ImportantPrecedence};
  std::vector<Unobserved> unobserved_axes{Unobserved::InterSelectorSpecificityCompetition,
                                          Unobserved::CascadeLayerOrder,
                                          Unobserved::Origin,
                                          Unobserved::ScopeProximity,
                                          Unobserved::DomDependentMatching,
                                          Unobserved::Inheritance,
                                          Unobserved::CustomPropertyEnvironment,
                                          Unobserved::AnimationAndTransition};
  TransformSemanticObservationClaimScopeV0 claim_scope =
      TransformSemanticObservationClaimScopeV0::ObservedSurfaceOnly;
  TransformSemanticObservationVocabularyReviewV0 vocabulary_review =
      TransformSemanticObservationVocabularyReviewV0::DeferredUntilFullCascadeObservation;
  bool operator==(const TransformSemanticObservationSurfaceV0&) const = default;
};

struct TransformSemanticPreservationTelemetryV0 {
  uint64_t observed_pass_count = 0;
  uint64_t preserved_pass_count = 0;
  uint64_t blocked_pass_count = 0;
  TransformSemanticObservationSurfaceV0 observed_surface{};
  bool operator==(const TransformSemanticPreservationTelemetryV0&) const = default;
};

// -- Decisions ----------------------------------------------------------------------

enum class TransformEvaluatorProfileV0 : uint8_t { Scss, Less };

constexpr std::array<std::string_view, 2> enum_texts(TransformEvaluatorProfileV0) {
  return {"scss", "less"};
}

/// An input a pass needs and did not get.
struct TransformPreconditionV0 {
  struct DesignTokenRoutes {
    bool operator==(const DesignTokenRoutes&) const = default;
  };
  struct ResolvedImportReplacements {
    bool operator==(const ResolvedImportReplacements&) const = default;
  };
  struct ClosedStyleWorldBundle {
    bool operator==(const ClosedStyleWorldBundle&) const = default;
  };
  struct EvaluatorOutput {
    TransformEvaluatorProfileV0 profile = TransformEvaluatorProfileV0::Scss;
    bool operator==(const EvaluatorOutput&) const = default;
  };
  struct CssModulesComposesResolution {
    bool operator==(const CssModulesComposesResolution&) const = default;
  };
  struct SelectorIdentity {
    bool operator==(const SelectorIdentity&) const = default;
  };
  struct ClosedWorldBundle {
    bool operator==(const ClosedWorldBundle&) const = default;
  };
  std::variant<DesignTokenRoutes, ResolvedImportReplacements, ClosedStyleWorldBundle,
               EvaluatorOutput, CssModulesComposesResolution, SelectorIdentity, ClosedWorldBundle>
      shape{};
  bool operator==(const TransformPreconditionV0&) const = default;
};

struct TransformStrictPolicyRequiredAxisUnavailable {
  TransformWinnerEqualityAxisV0 axis = TransformWinnerEqualityAxisV0::CascadeLevel;
  bool operator==(const TransformStrictPolicyRequiredAxisUnavailable&) const = default;
};

/// Why the strict verification policy or closed-world admission refused.
struct TransformStrictPolicyReasonV0 {
  using RequiredAxisUnavailable = TransformStrictPolicyRequiredAxisUnavailable;
  struct UnknownPass {
    bool operator==(const UnknownPass&) const = default;
  };
  struct EvidenceUnavailable {
    bool operator==(const EvidenceUnavailable&) const = default;
  };
  struct WinnerChanged {
    std::vector<TransformWinnerEqualityAxisV0> axes{};
    bool operator==(const WinnerChanged&) const = default;
  };
  struct ObservationUnavailable {
    std::vector<TransformWinnerEqualityAbsenceV0> reasons{};
    bool operator==(const ObservationUnavailable&) const = default;
  };
  struct ClosedWorldEvidenceIncomplete {
    std::vector<std::string> missing{};
    bool operator==(const ClosedWorldEvidenceIncomplete&) const = default;
  };
  struct CascadeEnvironmentUnavailable {
    bool operator==(const CascadeEnvironmentUnavailable&) const = default;
  };
  struct ClosedWorldEvidenceUnavailable {
    bool operator==(const ClosedWorldEvidenceUnavailable&) const = default;
  };
  struct DecisionCoverageIncomplete {
    bool operator==(const DecisionCoverageIncomplete&) const = default;
  };
  struct OwnershipNotSeparable {
    std::string token{};
    std::vector<std::string> module_paths{};
    bool operator==(const OwnershipNotSeparable&) const = default;
  };
  struct LivenessNotClosed {
    std::string symbol{};
    ModuleInstanceKeyV0 from_module{};
    std::string via_edge{};  // a fixed text of the runtime
    bool operator==(const LivenessNotClosed&) const = default;
  };
  std::variant<RequiredAxisUnavailable, UnknownPass, EvidenceUnavailable, WinnerChanged,
               ObservationUnavailable, ClosedWorldEvidenceIncomplete, CascadeEnvironmentUnavailable,
               ClosedWorldEvidenceUnavailable, DecisionCoverageIncomplete, OwnershipNotSeparable,
               LivenessNotClosed>
      shape{};
  bool operator==(const TransformStrictPolicyReasonV0&) const = default;
};

struct TransformBlockedPrecisionBelowFloor {
  FactPrecision required = FactPrecision::Exact;
  FactPrecision observed = FactPrecision::Unknown;
  bool operator==(const TransformBlockedPrecisionBelowFloor&) const = default;
};

/// Why a pass did not run.
struct TransformBlockedReasonV0 {
  using PrecisionBelowFloor = TransformBlockedPrecisionBelowFloor;
  struct PassImplementation {
    bool operator==(const PassImplementation&) const = default;
  };
  struct MissingPrecondition {
    TransformPreconditionV0 precondition{};
    bool operator==(const MissingPrecondition&) const = default;
  };
  struct StrictVerification {
    std::vector<TransformStrictPolicyReasonV0> reasons{};
    bool operator==(const StrictVerification&) const = default;
  };
  /// Both absent when no ledger lookup was made.
  struct DischargeMissing {
    std::optional<DischargeLedgerLookupStatusV0> lookup_status{};
    std::optional<DischargeLedgerVerdictV0> verdict{};
    bool operator==(const DischargeMissing&) const = default;
  };
  struct ClosedWorldAdmission {
    std::vector<TransformStrictPolicyReasonV0> reasons{};
    bool operator==(const ClosedWorldAdmission&) const = default;
  };
  std::variant<PrecisionBelowFloor, PassImplementation, MissingPrecondition, StrictVerification,
               DischargeMissing, ClosedWorldAdmission>
      shape{};
  bool operator==(const TransformBlockedReasonV0&) const = default;
};

/// Why a pass left its input unchanged.
struct TransformNoChangeReasonV0 {
  struct NoMatchingSelectorRewrite {
    bool operator==(const NoMatchingSelectorRewrite&) const = default;
  };
  struct NoMutation {
    bool operator==(const NoMutation&) const = default;
  };
  struct ProfileNotApplicable {
    TransformEvaluatorProfileV0 profile = TransformEvaluatorProfileV0::Scss;
    bool operator==(const ProfileNotApplicable&) const = default;
  };
  struct DialectNotApplicable {
    bool operator==(const DialectNotApplicable&) const = default;
  };
  struct EmissionBoundary {
    bool operator==(const EmissionBoundary&) const = default;
  };
  std::variant<NoMatchingSelectorRewrite, NoMutation, ProfileNotApplicable, DialectNotApplicable,
               EmissionBoundary>
      shape{};
  bool operator==(const TransformNoChangeReasonV0&) const = default;
};

/// Why a pass's result was rejected.
struct TransformRejectionReasonV0 {
  struct SemanticPreservation {
    bool operator==(const SemanticPreservation&) const = default;
  };
  struct IrTransaction {
    TransformPassKind pass = TransformPassKind::WhitespaceStrip;
    bool operator==(const IrTransaction&) const = default;
  };
  struct StrictVerification {
    std::vector<TransformStrictPolicyReasonV0> reasons{};
    bool operator==(const StrictVerification&) const = default;
  };
  std::variant<SemanticPreservation, IrTransaction, StrictVerification> shape{};
  bool operator==(const TransformRejectionReasonV0&) const = default;
};

struct TransformGuaranteeWinnerEqualityObserved {
  std::vector<TransformWinnerEqualityAxisV0> axes{};
  bool operator==(const TransformGuaranteeWinnerEqualityObserved&) const = default;
};

/// What the runtime observed about an applied pass.
struct TransformSemanticGuaranteeTierV0 {
  using WinnerEqualityObserved = TransformGuaranteeWinnerEqualityObserved;
  struct L0Observed {
    bool operator==(const L0Observed&) const = default;
  };
  struct Absent {
    std::vector<TransformWinnerEqualityAbsenceV0> reasons{};
    bool operator==(const Absent&) const = default;
  };
  std::variant<WinnerEqualityObserved, L0Observed, Absent> shape{};
  bool operator==(const TransformSemanticGuaranteeTierV0&) const = default;
};

/// How a pass result is undone; written as {"kind": …}.
enum class RollbackScopeV0 : uint8_t { InversePatch, RejectPreservedInput, CommittedIrrecoverable };

constexpr std::array<std::string_view, 3> enum_texts(RollbackScopeV0) {
  return {"inversePatch", "rejectPreservedInput", "committedIrrecoverable"};
}

/// Content signatures are the 64 lowercase hexadecimal digits of the text's
/// BLAKE3 digest.
struct RollbackReceiptV0 {
  std::string pass_id{};
  std::optional<uint64_t> attempted_mutation_count{};
  std::string input_content_signature{};
  std::optional<std::string> output_preserved_content_signature{};
  RollbackScopeV0 restorable = RollbackScopeV0::InversePatch;
  bool operator==(const RollbackReceiptV0&) const = default;
};

struct TransformDecisionApplied {
  TransformPassExecutionOutcomeV0 outcome{};
  RollbackReceiptV0 rollback_receipt{};
  std::optional<TransformSemanticGuaranteeTierV0> semantic_guarantee_tier{};
  std::vector<TransformDischargeEvidenceV0> discharge_evidence{};
  bool operator==(const TransformDecisionApplied&) const = default;
};

/// What became of one pass of an execution.
struct TransformDecision {
  using Applied = TransformDecisionApplied;
  struct Blocked {
    TransformBlockedReasonV0 reason{};
    TransformPassExecutionOutcomeV0 outcome{};
    bool operator==(const Blocked&) const = default;
  };
  struct NoChange {
    TransformNoChangeReasonV0 reason{};
    TransformPassExecutionOutcomeV0 outcome{};
    bool operator==(const NoChange&) const = default;
  };
  struct Rejected {
    TransformRejectionReasonV0 reason{};
    TransformPassExecutionOutcomeV0 outcome{};
    RollbackReceiptV0 rollback_receipt{};
    bool operator==(const Rejected&) const = default;
  };
  std::variant<Applied, Blocked, NoChange, Rejected> shape{};
  bool operator==(const TransformDecision&) const = default;
};

struct TransformStrictPolicyEventV0 {
  std::string pass_id{};
  std::vector<TransformStrictPolicyReasonV0> reasons{};
  bool operator==(const TransformStrictPolicyEventV0&) const = default;
};

/// The strict policy's refusals and rollbacks over an execution, one event
/// per call in call order; "refusedCount" and "rolledBackCount" are written
/// from the lists.
struct TransformStrictPolicySummaryV0 {
  std::optional<std::string> profile_id{};
  std::vector<TransformStrictPolicyEventV0> refusal_reasons{};
  std::vector<TransformStrictPolicyEventV0> rollback_reasons{};

  void record_refusal(std::string_view pass_id, std::vector<TransformStrictPolicyReasonV0> reasons);
  void record_rollback(std::string_view pass_id,
                       std::vector<TransformStrictPolicyReasonV0> reasons);

  bool operator==(const TransformStrictPolicySummaryV0&) const = default;
};

struct TransformClosedWorldAdmissionEventV0 {
  std::string pass_id{};
  std::optional<ModuleInstanceKeyV0> module_instance{};
  std::vector<TransformStrictPolicyReasonV0> reasons{};
  bool operator==(const TransformClosedWorldAdmissionEventV0&) const = default;
};

/// Closed-world admission refusals over an execution; "refusedCount" is
/// written from the list.
struct TransformClosedWorldAdmissionSummaryV0 {
  std::optional<std::string> evidence_scope{};  // a fixed text of the runtime
  std::vector<TransformClosedWorldAdmissionEventV0> refusal_reasons{};

  void record_refusal(std::string_view pass_id, std::optional<ModuleInstanceKeyV0> module_instance,
                      std::vector<TransformStrictPolicyReasonV0> reasons);

  bool operator==(const TransformClosedWorldAdmissionSummaryV0&) const = default;
};

// -- Execution summary --------------------------------------------------------------

/// The output of one execution.
struct TransformExecutionSummaryV0 {
  uint64_t input_byte_len = 0;
  uint64_t output_byte_len = 0;
  std::vector<std::string> requested_pass_ids{};
  std::vector<std::string> ordered_pass_ids{};
  std::vector<std::string> executed_pass_ids{};
  std::vector<std::string> planned_only_pass_ids{};
  uint64_t mutation_count = 0;
  bool provenance_preserved = false;
  std::string output_css{};
  std::optional<TransformModuleEvaluationV0> css_module_evaluation{};
  std::vector<TransformImportInlineV0> css_import_inlines{};
  std::vector<TransformCssModuleComposesResolutionV0> css_module_composes_exports{};
  std::vector<TransformDesignTokenRouteV0> design_token_routes{};
  std::vector<TransformSemanticRemovalV0> semantic_removals{};
  std::optional<TransformModuleQualifiedShakeSummaryV0> module_qualified_shake{};
  TransformCascadeProofObligationReportV0 cascade_proof_obligations{};
  std::vector<TransformWinnerEqualityObligationV0> winner_equality_obligations{};
  TransformProvenanceDerivationForestV0 provenance_derivation_forest{};
  TransformStructuralIrTransactionTelemetryV0 structural_ir_transaction_telemetry{};
  TransformSemanticPreservationTelemetryV0 semantic_preservation_telemetry{};
  TransformDischargeLedgerTelemetryV0 discharge_ledger_telemetry{};
  TransformStrictPolicySummaryV0 strict_policy{};
  TransformClosedWorldAdmissionSummaryV0 closed_world_admission{};
  std::vector<TransformDecision> decisions{};
  std::vector<TransformPassExecutionOutcomeV0> outcomes{};
  TransformPassPlanV0 pass_plan{};
  bool operator==(const TransformExecutionSummaryV0&) const = default;
};

/// Sets what `summary` derives from its outcomes: the executed and
/// planned-only pass ids (in outcome order), the mutation count (their sum,
/// saturating), whether provenance was preserved (by every outcome; true
/// for none) and the provenance forest over `mutation_spans`.
void derive_summary_from_outcomes(
    TransformExecutionSummaryV0& summary,
    std::span<const std::vector<TransformProvenanceMutationSpanV0>> mutation_spans);

// -- JSON ---------------------------------------------------------------------------

void write_json(json_writer::JsonSink& sink, const TransformModuleEvaluationOracleV0& oracle);
void write_json(json_writer::JsonSink& sink,
                const TransformModuleEvaluationNativeReplacementV0& replacement);
void write_json(json_writer::JsonSink& sink, const TransformModuleEvaluationNativeEditV0& edit);
void write_json(json_writer::JsonSink& sink, const TransformModuleEvaluationV0& evaluation);
void write_json(json_writer::JsonSink& sink, const TransformImportInlineV0& inline_import);
void write_json(json_writer::JsonSink& sink, const TransformClassNameRewriteV0& rewrite);
void write_json(json_writer::JsonSink& sink, const TransformDesignTokenRouteV0& route);
void write_json(json_writer::JsonSink& sink, const TransformCssModuleValueResolutionV0& resolution);
void write_json(json_writer::JsonSink& sink,
                const TransformCssModuleComposesResolutionV0& resolution);
void write_json(json_writer::JsonSink& sink,
                const TransformCascadeEnvironmentDeclarationV0& declaration);
void write_json(json_writer::JsonSink& sink, const TransformCascadeEnvironmentV0& environment);
void write_json(json_writer::JsonSink& sink, const TransformExecutionContextV0& context);

void read_json(json_reader::JsonReader& reader, TransformModuleEvaluationOracleV0& oracle);
void read_json(json_reader::JsonReader& reader,
               TransformModuleEvaluationNativeReplacementV0& replacement);
void read_json(json_reader::JsonReader& reader, TransformModuleEvaluationNativeEditV0& edit);
void read_json(json_reader::JsonReader& reader, TransformModuleEvaluationV0& evaluation);
void read_json(json_reader::JsonReader& reader, TransformImportInlineV0& inline_import);
void read_json(json_reader::JsonReader& reader, TransformClassNameRewriteV0& rewrite);
void read_json(json_reader::JsonReader& reader, TransformDesignTokenRouteV0& route);
void read_json(json_reader::JsonReader& reader, TransformCssModuleValueResolutionV0& resolution);
void read_json(json_reader::JsonReader& reader, TransformCssModuleComposesResolutionV0& resolution);
void read_json(json_reader::JsonReader& reader,
               TransformCascadeEnvironmentDeclarationV0& declaration);
void read_json(json_reader::JsonReader& reader, TransformCascadeEnvironmentV0& environment);
void read_json(json_reader::JsonReader& reader, TransformExecutionContextV0& context);

void write_json(json_writer::JsonSink& sink, const TransformProvenanceMutationSpanV0& span);
void write_json(json_writer::JsonSink& sink, const TransformPassExecutionOutcomeV0& outcome);
void write_json(json_writer::JsonSink& sink, const TransformProvenanceDerivationNodeV0& node);
void write_json(json_writer::JsonSink& sink, const TransformProvenanceDerivationForestV0& forest);
void write_json(json_writer::JsonSink& sink, const TransformSemanticRemovalV0& removal);
void write_json(json_writer::JsonSink& sink, const TransformModuleQualifiedShakeSummaryV0& shake);
void write_json(json_writer::JsonSink& sink,
                const TransformStructuralIrTransactionTelemetryV0& telemetry);

void write_json(json_writer::JsonSink& sink, const TransformWinnerEqualityAffectedPairV0& pair);
void write_json(json_writer::JsonSink& sink, const TransformWinnerEqualityWitnessV0& witness);
void write_json(json_writer::JsonSink& sink, const TransformWinnerEqualityAbsenceReasonV0& reason);
void write_json(json_writer::JsonSink& sink, const TransformWinnerEqualityAbsenceV0& absence);
void write_json(json_writer::JsonSink& sink,
                const TransformWinnerEqualityObservationV0& observation);
void write_json(json_writer::JsonSink& sink, const TransformWinnerEqualityObligationV0& obligation);
void write_json(json_writer::JsonSink& sink, const TransformDischargeEvidenceV0& evidence);
void write_json(json_writer::JsonSink& sink, const TransformCascadeProofObligationV0& obligation);
void write_json(json_writer::JsonSink& sink, const TransformCascadeProofObligationReportV0& report);
void write_json(json_writer::JsonSink& sink, const TransformDischargeLedgerTelemetryV0& telemetry);
void write_json(json_writer::JsonSink& sink, const TransformSemanticObservationSurfaceV0& surface);
void write_json(json_writer::JsonSink& sink,
                const TransformSemanticPreservationTelemetryV0& telemetry);

void write_json(json_writer::JsonSink& sink, const TransformPreconditionV0& precondition);
void write_json(json_writer::JsonSink& sink, const TransformStrictPolicyReasonV0& reason);
void write_json(json_writer::JsonSink& sink, const TransformBlockedReasonV0& reason);
void write_json(json_writer::JsonSink& sink, const TransformNoChangeReasonV0& reason);
void write_json(json_writer::JsonSink& sink, const TransformRejectionReasonV0& reason);
void write_json(json_writer::JsonSink& sink, const TransformSemanticGuaranteeTierV0& tier);
void write_json(json_writer::JsonSink& sink, const RollbackReceiptV0& receipt);
void write_json(json_writer::JsonSink& sink, const TransformDecision& decision);
void write_json(json_writer::JsonSink& sink, const TransformStrictPolicyEventV0& event);
void write_json(json_writer::JsonSink& sink, const TransformStrictPolicySummaryV0& summary);
void write_json(json_writer::JsonSink& sink, const TransformClosedWorldAdmissionEventV0& event);
void write_json(json_writer::JsonSink& sink, const TransformClosedWorldAdmissionSummaryV0& summary);

void write_json(json_writer::JsonSink& sink, const TransformExecutionSummaryV0& summary);

}  // namespace zavel_transform_passes::model
