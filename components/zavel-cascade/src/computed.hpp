// The computed value of one property on one element: the cascade winner of
// the property's declarations, checked against the caller's syntax verdicts,
// its var() references substituted, and the CSS-wide keywords resolved through
// the parent's value and the property's inheritance and initial value (the
// property metadata table, or an @property registration).
//
// Invariants: every decision is recorded, in order, as a derivation step, and
// the result's flags and status agree with the last steps; what the
// derivation cannot decide (an inexact ranking, missing metadata, an
// indeterminate verdict or parent) is "indeterminate" with the reason why,
// never a guess. The result names the input's property and the winner's id whenever
// there is a winner. Pure apart from the ranking's report to the census; any
// thread.
#pragma once

#include "zavel-cascade/src/custom_property_least_fixed_point.hpp"
#include "zavel-cascade/src/model.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_cascade::computed {

/// Whether a declared value matches a syntax, as the caller determined it.
enum class CascadeStandardValueVerdictV0 : uint8_t {
  Matched = 0,
  Unmatched = 1,
  Indeterminate = 2
};

/// An @property registration. `syntax_verdicts` maps declaration ids to the
/// verdict of the registered syntax on their values; a missing id counts as
/// indeterminate.
struct CascadeRegisteredCustomPropertyV0 {
  std::string name{};
  model::CascadeValue initial_value{};
  std::map<std::string, CascadeStandardValueVerdictV0, std::less<>> syntax_verdicts{};
  bool inherits = false;
  bool operator==(const CascadeRegisteredCustomPropertyV0&) const = default;
};

/// Everything the computed value of one property depends on.
struct CascadeComputedValueInput {
  std::string property{};                                 // "--" starts a custom property
  std::vector<model::CascadeDeclaration> declarations{};  // of any property; ranking filters
  std::optional<CascadeRegisteredCustomPropertyV0>
      registration{};                           // ignored unless named `property`
  std::optional<model::CascadeValue> parent{};  // the parent element's computed value
  custom_property_least_fixed_point::CustomPropertyEnvironment environment{};
  /// Declaration id → whether its value matches the property's standard
  /// grammar; a missing id means no verdict is available.
  std::map<std::string, CascadeStandardValueVerdictV0, std::less<>> standard_verdicts{};
};

/// How the value was reached; written as its number.
enum class CascadeComputedValueStatus : uint8_t {
  Cascade = 0,
  Inherited = 1,
  Initial = 2,
  Indeterminate = 3,
  InvalidAtComputedValueTime = 4,
};

/// Why a value is indeterminate. Named by
/// `cascade_computed_value_indeterminate_reason_name`.
enum class CascadeComputedValueIndeterminateReason : uint8_t {
  CascadeOutcomeIndeterminate = 0,
  PropertyInheritanceMetadataUnavailable = 1,
  PropertyInitialValueMetadataUnavailable = 2,
  RegisteredPropertySyntaxIndeterminate = 3,
  StandardPropertySyntaxIndeterminate = 4,
  InheritedFromIndeterminateParent = 5,
};

/// "cascadeOutcomeIndeterminate" … "inheritedFromIndeterminateParent".
std::string_view
cascade_computed_value_indeterminate_reason_name(CascadeComputedValueIndeterminateReason reason);

/// One decision of the derivation. Named by `cascade_derivation_step_name`.
enum class CascadeDerivationStep : uint8_t {
  CascadeOutcomeIndeterminate,
  NoCascadeWinner,
  PropertyInheritanceMetadataUnavailable,
  InheritanceOrInitialSelected,
  CascadeWinnerSelected,
  ComputedValueResolutionStarted,
  RegisteredPropertySyntaxUnmatched,
  RegisteredPropertySyntaxIndeterminate,
  StandardPropertySyntaxMatched,
  StandardPropertySyntaxUnmatched,
  StandardPropertySyntaxIndeterminate,
  StandardPropertySyntaxDeferredByVarReference,
  StandardPropertySyntaxVerdictUnavailable,
  InvalidAtComputedValueTimeFallsBackAsUnset,
  SubstitutionProducedGuaranteedInvalid,
  InitialKeywordResolved,
  InheritKeywordResolved,
  UnsetKeywordResolved,
  ComputedValueResolved,
  UnsetForInheritedPropertyUsesInheritance,
  UnsetForNonInheritedPropertyUsesInitial,
  MissingParentFallsBackToInitial,
  InheritedFromIndeterminateParent,
  ParentComputedValueUsed,
  RegisteredPropertyInitialValueUsed,
  InitialValueTableConsulted,
  PropertyInitialValueMetadataUnavailable,
};

/// The step's name: "cascadeOutcomeIndeterminate" … "propertyInitialValueMetadataUnavailable".
std::string_view cascade_derivation_step_name(CascadeDerivationStep step);

/// The computed value with its trace. Equality is field-wise.
struct CascadeComputedValueResultV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-cascade.computed-value";
  std::string property{};
  std::optional<std::string> winner_declaration_id{};
  model::CascadeValue value{};
  std::vector<CascadeDerivationStep> derivation_steps{};
  bool inherited = false;                       // taken from the parent
  bool initial = false;                         // the initial value
  bool invalid_at_computed_value_time = false;  // the winner fell back as "unset"
  CascadeComputedValueStatus status = CascadeComputedValueStatus::Cascade;
  std::optional<CascadeComputedValueIndeterminateReason> indeterminate_reason{};
  /// Set only when an invalid-at-computed-value-time fallback ended
  /// indeterminate: the value is then "guaranteedInvalid" and this says why.
  std::optional<CascadeComputedValueIndeterminateReason> fallback_indeterminate_reason{};
  bool operator==(const CascadeComputedValueResultV0&) const = default;
};

/// Ranks the declarations of `input.property` (reporting to the census as the
/// computed-value site) and derives the winner's computed value. Never fails:
/// what cannot be known (an inexact ranking, missing metadata, an
/// indeterminate verdict or parent) gives "indeterminate" with its reason.
CascadeComputedValueResultV0 compute_cascade_computed_value(CascadeComputedValueInput input);

/// Resolves "unset": inherits when the registration says so, for a custom
/// property, or when the metadata table says the property is inherited;
/// otherwise the initial value; indeterminate when the table does not know.
/// With `invalid_at_computed_value_time_fallback`, the result is marked
/// invalid at computed-value time and an indeterminate outcome becomes
/// "guaranteedInvalid" with its reason moved to the fallback reason.
/// `registration` is null when none applies to `property`.
CascadeComputedValueResultV0 computed_value_from_unset(
    std::string_view property, std::optional<std::string> winner_id,
    std::vector<CascadeDerivationStep> steps, const CascadeRegisteredCustomPropertyV0* registration,
    const std::optional<model::CascadeValue>& parent, bool invalid_at_computed_value_time_fallback);

/// Resolves "inherit": the parent's value; the initial value without a
/// parent; indeterminate for an indeterminate parent.
CascadeComputedValueResultV0
computed_value_from_inherit(std::string_view property, std::optional<std::string> winner_id,
                            std::vector<CascadeDerivationStep> steps,
                            const CascadeRegisteredCustomPropertyV0* registration,
                            const std::optional<model::CascadeValue>& parent);

/// Resolves "initial": the registration's initial value; "guaranteedInvalid"
/// for an unregistered custom property; the metadata table's initial value as
/// a literal; indeterminate for a property the table has no initial value for.
CascadeComputedValueResultV0
computed_value_from_initial(std::string_view property, std::optional<std::string> winner_id,
                            std::vector<CascadeDerivationStep> steps,
                            const CascadeRegisteredCustomPropertyV0* registration);

}  // namespace zavel_cascade::computed
