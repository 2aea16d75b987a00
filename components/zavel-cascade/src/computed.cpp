/*
 * Works out the computed value of one property on one element and records the path that led to it.
 * The declarations are ranked first, then the winner's syntax verdicts are checked, its custom
 * property references substituted, and a CSS-wide keyword that comes out is resolved. The
 * fallbacks chain in one direction, from unset to inherit to initial, so they cannot loop. The
 * step list is handed from stage to stage, each appending before it passes the list on, so the
 * final result holds the steps in the order they were taken. What cannot be known ends as an
 * indeterminate value with a reason, not as a guess.
 */
#include "zavel-cascade/src/computed.hpp"

#include "zavel-cascade/src/census.hpp"
#include "zavel-cascade/src/properties.hpp"
#include "zavel-cascade/src/ranking.hpp"

#include <array>
#include <utility>

namespace zavel_cascade::computed {
namespace {

using model::CascadeValue;
using Reason = CascadeComputedValueIndeterminateReason;
using Registration = CascadeRegisteredCustomPropertyV0;
using Result = CascadeComputedValueResultV0;
using Status = CascadeComputedValueStatus;
using Step = CascadeDerivationStep;

// Indexed by the numeric value of the reason, so the names must stand in the order of the
// enumerators.
constexpr std::array<std::string_view, 6> REASON_NAMES{
    "cascadeOutcomeIndeterminate",
    "propertyInheritanceMetadataUnavailable",
    "propertyInitialValueMetadataUnavailable",
    "registeredPropertySyntaxIndeterminate",
    "standardPropertySyntaxIndeterminate",
    "inheritedFromIndeterminateParent",
};
// Ties the table's length to the enumerator named here. It catches a missing or surplus name but
// not two swapped ones, and an enumerator added after this one must be named here instead.
static_assert(REASON_NAMES.size() ==
              static_cast<std::size_t>(Reason::InheritedFromIndeterminateParent) + 1);

// Indexed by the numeric value of the step, under the same ordering rule as the reason names.
constexpr std::array<std::string_view, 27> STEP_NAMES{
    "cascadeOutcomeIndeterminate",
    "noCascadeWinner",
    "propertyInheritanceMetadataUnavailable",
    "inheritanceOrInitialSelected",
    "cascadeWinnerSelected",
    "computedValueResolutionStarted",
    "registeredPropertySyntaxUnmatched",
    "registeredPropertySyntaxIndeterminate",
    "standardPropertySyntaxMatched",
    "standardPropertySyntaxUnmatched",
    "standardPropertySyntaxIndeterminate",
    "standardPropertySyntaxDeferredByVarReference",
    "standardPropertySyntaxVerdictUnavailable",
    "invalidAtComputedValueTimeFallsBackAsUnset",
    "substitutionProducedGuaranteedInvalid",
    "initialKeywordResolved",
    "inheritKeywordResolved",
    "unsetKeywordResolved",
    "computedValueResolved",
    "unsetForInheritedPropertyUsesInheritance",
    "unsetForNonInheritedPropertyUsesInitial",
    "missingParentFallsBackToInitial",
    "inheritedFromIndeterminateParent",
    "parentComputedValueUsed",
    "registeredPropertyInitialValueUsed",
    "initialValueTableConsulted",
    "propertyInitialValueMetadataUnavailable",
};
static_assert(STEP_NAMES.size() ==
              static_cast<std::size_t>(Step::PropertyInitialValueMetadataUnavailable) + 1);

bool is_custom_property(std::string_view property) { return property.starts_with("--"); }

/// Whether the property inherits: the registration decides, then custom
/// properties inherit, then the metadata table; none when nothing knows.
std::optional<bool> property_inherits(std::string_view property, const Registration* registration) {
  // This comes before the prefix test because a registration may switch inheritance off: a
  // registered "--x" whose inherits is false does not inherit, while an unregistered "--x" does.
  if (registration != nullptr) return registration->inherits;
  if (is_custom_property(property)) return true;
  const properties::CssPropertyMetadata* row =
      properties::css_property_metadata_for_property(property);
  // A property without a row is unknown rather than non-inherited; callers turn the empty answer
  // into an indeterminate result.
  if (row == nullptr) return std::nullopt;
  switch (row->inheritance) {
  case properties::PropertyInheritance::NotInherited:
    return false;
  case properties::PropertyInheritance::Inherited:
    return true;
  case properties::PropertyInheritance::Unknown:
    return std::nullopt;
  }
  return std::nullopt;
}

// Builds the result that every path ends in. The inherited and initial flags are derived from the
// status given here, so they tell where the value came from even when computed_value_from_unset
// later replaces the status.
Result resolved(std::string_view property, std::optional<std::string> winner_id,
                std::vector<Step> steps, CascadeValue value, Status status) {
  return {.property = std::string(property),
          .winner_declaration_id = std::move(winner_id),
          .value = std::move(value),
          .derivation_steps = std::move(steps),
          .inherited = status == Status::Inherited,
          .initial = status == Status::Initial,
          .status = status};
}

// Sets the indeterminate value, the matching status and the reason together, so that no caller can
// leave one of them out.
Result indeterminate(std::string_view property, std::optional<std::string> winner_id,
                     std::vector<Step> steps, Reason reason) {
  Result result = resolved(property, std::move(winner_id), std::move(steps),
                           {CascadeValue::Indeterminate{}}, Status::Indeterminate);
  result.indeterminate_reason = reason;
  return result;
}

/// Whether the value is a var() or a composite holding one at any depth.
/// Walks with its own stack: composites nest as deep as the input does.
bool holds_var_reference(const CascadeValue& value) {
  // Holds pointers into the caller's value, which does not change during the walk, so they stay
  // valid while this vector grows.
  std::vector<const CascadeValue*> pending{&value};
  while (!pending.empty()) {
    const CascadeValue* next = pending.back();
    pending.pop_back();
    if (std::holds_alternative<CascadeValue::Var>(next->variant)) return true;
    if (const auto* composite = std::get_if<CascadeValue::Composite>(&next->variant)) {
      for (const CascadeValue& piece : composite->pieces) pending.push_back(&piece);
    }
  }
  return false;
}

/// Substitutes the declared value's references and resolves what comes out.
Result resolve_declared_value(
    std::string_view property, std::optional<std::string> winner_id, std::vector<Step> steps,
    const Registration* registration, const std::optional<CascadeValue>& parent,
    const custom_property_least_fixed_point::CustomPropertyEnvironment& environment,
    const CascadeValue& declared) {
  // Substitution comes before the keyword tests, so a reference that yields a keyword is treated
  // like that keyword written directly.
  CascadeValue value =
      custom_property_least_fixed_point::substitute_custom_properties(declared, environment);
  if (std::holds_alternative<CascadeValue::GuaranteedInvalid>(value.variant)) {
    steps.push_back(Step::SubstitutionProducedGuaranteedInvalid);
    steps.push_back(Step::InvalidAtComputedValueTimeFallsBackAsUnset);
    // The last argument marks the result as invalid at computed-value time. The explicit unset
    // keyword below takes the same route with false, because there the declaration itself is
    // valid.
    return computed_value_from_unset(property, std::move(winner_id), std::move(steps), registration,
                                     parent, true);
  }
  if (std::holds_alternative<CascadeValue::Initial>(value.variant)) {
    steps.push_back(Step::InitialKeywordResolved);
    return computed_value_from_initial(property, std::move(winner_id), std::move(steps),
                                       registration);
  }
  if (std::holds_alternative<CascadeValue::Inherit>(value.variant)) {
    steps.push_back(Step::InheritKeywordResolved);
    return computed_value_from_inherit(property, std::move(winner_id), std::move(steps),
                                       registration, parent);
  }
  if (std::holds_alternative<CascadeValue::Unset>(value.variant)) {
    steps.push_back(Step::UnsetKeywordResolved);
    return computed_value_from_unset(property, std::move(winner_id), std::move(steps), registration,
                                     parent, false);
  }
  // No keyword and not invalid: the substituted value is itself the answer.
  steps.push_back(Step::ComputedValueResolved);
  return resolved(property, std::move(winner_id), std::move(steps), std::move(value),
                  Status::Cascade);
}

}  // namespace

std::string_view
cascade_computed_value_indeterminate_reason_name(CascadeComputedValueIndeterminateReason reason) {
  // A value outside the table makes at() throw std::out_of_range instead of reading past the end.
  return REASON_NAMES.at(static_cast<std::size_t>(reason));
}

std::string_view cascade_derivation_step_name(CascadeDerivationStep step) {
  return STEP_NAMES.at(static_cast<std::size_t>(step));
}

// Takes the input by value because ranking consumes the declarations. The other members stay in
// place, and the registration pointer and property view below refer to them until the call
// returns.
CascadeComputedValueResultV0 compute_cascade_computed_value(CascadeComputedValueInput input) {
  // A registration for another name is ignored, and the property is then handled as unregistered
  // throughout.
  const Registration* registration =
      input.registration && input.registration->name == input.property ? &*input.registration
                                                                       : nullptr;
  const std::string_view property = input.property;
  const bool is_custom = is_custom_property(property);
  model::CascadeOutcome outcome =
      cascade_property(std::move(input.declarations), input.property,
                       census::CascadeRankingSite::ComputeCascadeComputedValue);
  std::vector<Step> steps;

  // Several candidates remain and none is proved to win, so no winner id is given. Picking one, or
  // falling back as if nothing were declared, would claim more than the ranking established.
  if (std::holds_alternative<model::CascadeOutcome::RankedSet>(outcome.variant)) {
    steps.push_back(Step::CascadeOutcomeIndeterminate);
    return indeterminate(property, std::nullopt, std::move(steps),
                         Reason::CascadeOutcomeIndeterminate);
  }

  // With nothing declared the property behaves as if inherit or initial had been written,
  // depending on whether it inherits. The keyword is made up here and sent through the path of a
  // declared value, without a winner id.
  if (std::holds_alternative<model::CascadeOutcome::NoDeclarations>(outcome.variant)) {
    steps.push_back(Step::NoCascadeWinner);
    const std::optional<bool> inherits = property_inherits(property, registration);
    if (!inherits) {
      steps.push_back(Step::PropertyInheritanceMetadataUnavailable);
      return indeterminate(property, std::nullopt, std::move(steps),
                           Reason::PropertyInheritanceMetadataUnavailable);
    }
    steps.push_back(Step::InheritanceOrInitialSelected);
    // Standard verdicts are looked up by winner id, and here there is no winner to look up. Custom
    // properties have no such verdict, so the step is left out for them.
    if (!is_custom) steps.push_back(Step::StandardPropertySyntaxVerdictUnavailable);
    const CascadeValue keyword =
        *inherits ? CascadeValue{CascadeValue::Inherit{}} : CascadeValue{CascadeValue::Initial{}};
    return resolve_declared_value(property, std::nullopt, std::move(steps), registration,
                                  input.parent, input.environment, keyword);
  }

  // The other two outcomes have returned above; std::get throws if the outcome holds anything but
  // a winner here.
  auto& winner = std::get<model::CascadeOutcome::Winner>(outcome.variant).winner;
  // A copy, because the id is moved into the result while winner.id is still needed for the
  // verdict lookups below.
  std::optional<std::string> winner_id = winner.id;
  steps.push_back(Step::CascadeWinnerSelected);
  steps.push_back(Step::ComputedValueResolutionStarted);

  // Only a Matched verdict lets a registered property go on. A missing verdict counts as
  // indeterminate here, whereas for a standard property below it is merely noted as a step.
  if (registration != nullptr) {
    const auto verdict = registration->syntax_verdicts.find(winner.id);
    const bool matched = verdict != registration->syntax_verdicts.end() &&
                         verdict->second == CascadeStandardValueVerdictV0::Matched;
    const bool unmatched = verdict != registration->syntax_verdicts.end() &&
                           verdict->second == CascadeStandardValueVerdictV0::Unmatched;
    if (unmatched) {
      steps.push_back(Step::RegisteredPropertySyntaxUnmatched);
      steps.push_back(Step::InvalidAtComputedValueTimeFallsBackAsUnset);
      // The winner keeps its id although its value is discarded, so the result still names the
      // declaration that was found invalid.
      return computed_value_from_unset(property, std::move(winner_id), std::move(steps),
                                       registration, input.parent, true);
    }
    if (!matched) {  // indeterminate, or no verdict for the winner
      steps.push_back(Step::RegisteredPropertySyntaxIndeterminate);
      return indeterminate(property, std::move(winner_id), std::move(steps),
                           Reason::RegisteredPropertySyntaxIndeterminate);
    }
  }

  if (!is_custom) {
    const auto verdict = input.standard_verdicts.find(winner.id);
    if (verdict == input.standard_verdicts.end()) {
      // Resolution goes on with the declared value; the step is the only sign that its syntax was
      // not judged.
      steps.push_back(Step::StandardPropertySyntaxVerdictUnavailable);
    } else {
      switch (verdict->second) {
      case CascadeStandardValueVerdictV0::Unmatched:
        steps.push_back(Step::StandardPropertySyntaxUnmatched);
        steps.push_back(Step::InvalidAtComputedValueTimeFallsBackAsUnset);
        return computed_value_from_unset(property, std::move(winner_id), std::move(steps),
                                         registration, input.parent, true);
      case CascadeStandardValueVerdictV0::Matched:
        steps.push_back(Step::StandardPropertySyntaxMatched);
        break;
      case CascadeStandardValueVerdictV0::Indeterminate:
        // Without a reference, substitution could not settle the question, so the result ends
        // here. With one, even deep inside a composite, the verdict on the unsubstituted text is
        // not final.
        if (!holds_var_reference(winner.value)) {
          steps.push_back(Step::StandardPropertySyntaxIndeterminate);
          return indeterminate(property, std::move(winner_id), std::move(steps),
                               Reason::StandardPropertySyntaxIndeterminate);
        }
        // The value's grammar is judged once its references are substituted.
        steps.push_back(Step::StandardPropertySyntaxDeferredByVarReference);
        break;
      }
    }
  }

  return resolve_declared_value(property, std::move(winner_id), std::move(steps), registration,
                                input.parent, input.environment, winner.value);
}

// Picks inheritance or the initial value by whether the property inherits. For an inherited
// standard property without a parent, the steps added are
// UnsetForInheritedPropertyUsesInheritance, MissingParentFallsBackToInitial and
// InitialValueTableConsulted. With the fallback flag set, the value found this way is kept but the
// result is marked invalid.
CascadeComputedValueResultV0
computed_value_from_unset(std::string_view property, std::optional<std::string> winner_id,
                          std::vector<CascadeDerivationStep> steps,
                          const CascadeRegisteredCustomPropertyV0* registration,
                          const std::optional<model::CascadeValue>& parent,
                          bool invalid_at_computed_value_time_fallback) {
  Result result;
  const std::optional<bool> inherits = property_inherits(property, registration);
  if (!inherits) {
    steps.push_back(Step::PropertyInheritanceMetadataUnavailable);
    result = indeterminate(property, std::move(winner_id), std::move(steps),
                           Reason::PropertyInheritanceMetadataUnavailable);
  } else if (*inherits) {
    steps.push_back(Step::UnsetForInheritedPropertyUsesInheritance);
    result = computed_value_from_inherit(property, std::move(winner_id), std::move(steps),
                                         registration, parent);
  } else {
    steps.push_back(Step::UnsetForNonInheritedPropertyUsesInitial);
    result =
        computed_value_from_initial(property, std::move(winner_id), std::move(steps), registration);
  }
  if (!invalid_at_computed_value_time_fallback) return result;
  result.invalid_at_computed_value_time = true;
  // Replaces only the status. A fallback that took the parent's value still has inherited set, and
  // one that took the initial value still has initial set.
  result.status = Status::InvalidAtComputedValueTime;
  // A declaration invalid at computed-value time whose fallback cannot be
  // known is still known to be invalid: the engine reports that, and keeps
  // why the fallback was unknown.
  if (std::holds_alternative<CascadeValue::Indeterminate>(result.value.variant)) {
    result.value = {CascadeValue::GuaranteedInvalid{}};
    // The exchange empties the first field as it fills the second, so the reason stands in only
    // one of them and the result no longer reads as indeterminate.
    result.fallback_indeterminate_reason = std::exchange(result.indeterminate_reason, std::nullopt);
  }
  return result;
}

CascadeComputedValueResultV0
computed_value_from_inherit(std::string_view property, std::optional<std::string> winner_id,
                            std::vector<CascadeDerivationStep> steps,
                            const CascadeRegisteredCustomPropertyV0* registration,
                            const std::optional<model::CascadeValue>& parent) {
  // An absent parent differs from a parent whose value is indeterminate: the first falls back to
  // the initial value, the second makes this result indeterminate too.
  if (!parent) {
    steps.push_back(Step::MissingParentFallsBackToInitial);
    return computed_value_from_initial(property, std::move(winner_id), std::move(steps),
                                       registration);
  }
  if (std::holds_alternative<CascadeValue::Indeterminate>(parent->variant)) {
    steps.push_back(Step::InheritedFromIndeterminateParent);
    // The reason says that the uncertainty came from the parent; the parent's own reason is not
    // available here, since only its value is passed in.
    return indeterminate(property, std::move(winner_id), std::move(steps),
                         Reason::InheritedFromIndeterminateParent);
  }
  steps.push_back(Step::ParentComputedValueUsed);
  return resolved(property, std::move(winner_id), std::move(steps), *parent, Status::Inherited);
}

// The end of the fallback chain: it calls no other fallback. The sources are tried in order, first
// the registration, then the rule for custom properties, then the metadata table.
CascadeComputedValueResultV0
computed_value_from_initial(std::string_view property, std::optional<std::string> winner_id,
                            std::vector<CascadeDerivationStep> steps,
                            const CascadeRegisteredCustomPropertyV0* registration) {
  if (registration != nullptr) {
    steps.push_back(Step::RegisteredPropertyInitialValueUsed);
    return resolved(property, std::move(winner_id), std::move(steps), registration->initial_value,
                    Status::Initial);
  }
  steps.push_back(Step::InitialValueTableConsulted);
  if (is_custom_property(property)) {
    // An unregistered custom property starts out as guaranteed-invalid. That is its regular
    // initial value, so the status is Initial and the result is not marked invalid by this
    // function.
    return resolved(property, std::move(winner_id), std::move(steps),
                    {CascadeValue::GuaranteedInvalid{}}, Status::Initial);
  }
  const properties::CssPropertyMetadata* row =
      properties::css_property_metadata_for_property(property);
  // A property without a row and a row without an initial value are treated alike: both give an
  // indeterminate result, not an empty literal.
  if (row == nullptr || !row->initial_value) {
    steps.push_back(Step::PropertyInitialValueMetadataUnavailable);
    return indeterminate(property, std::move(winner_id), std::move(steps),
                         Reason::PropertyInitialValueMetadataUnavailable);
  }
  return resolved(property, std::move(winner_id), std::move(steps),
                  CascadeValue::literal(std::string(*row->initial_value)), Status::Initial);
}

}  // namespace zavel_cascade::computed
