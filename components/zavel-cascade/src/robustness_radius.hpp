// How fragile a guarded cascade winner is under one condition assignment:
// the cheapest set of small author edits (a class more or less, higher
// specificity, "!important" toggled, a later layer or source position, one
// condition flipped) that changes the winner while the flipped conditions
// stay realisable together. Its cost is the robustness radius.
//
// Invariants: the search is exhaustive over the subsets of at most
// `MAX_GUARDED_PERTURBATIONS` edits, in increasing bit-mask order, so the
// witness is the first cheapest set in that order and the same from run to
// run; set costs add up saturating, so no set looks cheaper than it is; an
// edit whose result ties two keys or is not realisable is skipped, never
// reported. Pure functions; any thread.
#pragma once

#include "zavel-cascade/src/first_witness.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_cascade::robustness_radius {

/// The kinds of edit; 0 to 5 edit a declaration, 6 a condition.
enum class GuardedCascadePerturbationKindV0 : uint8_t {
  AddClass = 0,
  RemoveClass = 1,
  ToggleImportant = 2,
  IncreaseSpecificity = 3,
  MoveLayer = 4,
  MoveSourceOrder = 5,
  ToggleCondition = 6,
};

constexpr std::array<std::string_view, 7> enum_texts(GuardedCascadePerturbationKindV0) {
  return {"addClass",  "removeClass",     "toggleImportant", "increaseSpecificity",
          "moveLayer", "moveSourceOrder", "toggleCondition"};
}

inline constexpr std::size_t PERTURBATION_KIND_COUNT =
    enum_texts(GuardedCascadePerturbationKindV0{}).size();

/// "addClass", "removeClass", "toggleImportant", "increaseSpecificity",
/// "moveLayer", "moveSourceOrder", "toggleCondition".
std::string_view guarded_cascade_perturbation_kind_name(GuardedCascadePerturbationKindV0 kind);

/// One edit. Written {"kind", "declarationId"} for a declaration edit and
/// {"kind": "toggleCondition", "atom"} for a condition.
struct GuardedCascadePerturbationV0 {
  GuardedCascadePerturbationKindV0 kind = GuardedCascadePerturbationKindV0::AddClass;
  uint32_t declaration_id = 0;  // kinds 0 to 5
  std::string atom{};           // kind 6: the condition key
  bool operator==(const GuardedCascadePerturbationV0&) const = default;
};

/// The price of each kind of edit, indexed by kind.
struct GuardedCascadePerturbationCostModel {
  std::string label{};
  std::array<uint32_t, PERTURBATION_KIND_COUNT> costs{};
  bool calibrated = false;
  bool operator==(const GuardedCascadePerturbationCostModel&) const = default;
};

/// The model the query layer uses: "schemaOnlyUncalibrated", every edit 1.
GuardedCascadePerturbationCostModel unit_perturbation_cost_model();

/// A number and its unit as a width condition states them.
struct NumericBoundaryV0 {
  uint32_t value = 0;
  std::string unit{};
  bool operator==(const NumericBoundaryV0&) const = default;
};

/// `antecedent` holding requires `consequent` to hold.
struct GuardedCascadeConditionImplicationV0 {
  std::string antecedent{};
  std::string consequent{};
  auto operator<=>(const GuardedCascadeConditionImplicationV0&) const = default;
};

/// Which condition assignments can occur: no unsatisfiable condition holds,
/// and no implication has a true antecedent and a false consequent.
struct GuardedCascadeRealisabilityModelV0 {
  std::vector<std::string> unsatisfiable{};                          // in variable order
  std::vector<GuardedCascadeConditionImplicationV0> implications{};  // sorted
  std::string rule = "sameUnitWidthBoundaryMonotonicity";
  bool operator==(const GuardedCascadeRealisabilityModelV0&) const = default;
};

/// The radius: a finite cost, or no winner-changing set within the limits.
struct GuardedCascadeRadiusV0 {
  struct Finite {
    uint32_t cost = 0;
    bool operator==(const Finite&) const = default;
  };
  struct Unbounded {
    bool operator==(const Unbounded&) const = default;
  };
  std::variant<Finite, Unbounded> variant{Unbounded{}};
  bool operator==(const GuardedCascadeRadiusV0&) const = default;
};

struct GuardedCascadeRobustnessRadiusV0 {
  /// The first cheapest winner-changing set, in enumeration order; empty
  /// when unbounded.
  std::vector<GuardedCascadePerturbationV0> perturbations{};
  GuardedCascadeRealisabilityModelV0 realisability{};
  GuardedCascadeRadiusV0 radius{};
  std::string schema_version = "0";
  std::string product = "zavel-cascade.guarded-winner-robustness-radius";
  std::string cost_model_label{};
  std::string note =
      "the decision diagram lives in zavel-cascade while the reusable tropical semiring lives "
      "downstream in zavel-abstract-value, so this finite min-plus fold avoids a dependency cycle";
  uint64_t evaluated_count = 0;               // sets whose winner was computed
  uint64_t preserved_below_radius_count = 0;  // of those, kept the winner below the radius
  uint64_t unrealisable_count = 0;            // sets skipped as not realisable
  uint32_t baseline_winner = 0;
  bool calibrated = false;
  bool operator==(const GuardedCascadeRobustnessRadiusV0&) const = default;
};

/// Why no radius was computed.
struct GuardedCascadeRobustnessError {
  struct FirstWitness {
    first_witness::FirstWitnessErrorV0 error{};
    bool operator==(const FirstWitness&) const = default;
  };
  struct NoBaselineWinner {
    bool operator==(const NoBaselineWinner&) const = default;
  };
  struct AssignmentLengthMismatch {
    std::size_t variable_count = 0;
    std::size_t assignment_length = 0;
    bool operator==(const AssignmentLengthMismatch&) const = default;
  };
  struct TooManyPerturbations {
    std::size_t count = 0;
    std::size_t limit = 0;
    bool operator==(const TooManyPerturbations&) const = default;
  };
  struct ZeroPerturbationCost {
    GuardedCascadePerturbationKindV0 kind = GuardedCascadePerturbationKindV0::AddClass;
    bool operator==(const ZeroPerturbationCost&) const = default;
  };
  using Variant = std::variant<FirstWitness, NoBaselineWinner, AssignmentLengthMismatch,
                               TooManyPerturbations, ZeroPerturbationCost>;
  Variant variant{NoBaselineWinner{}};
  bool operator==(const GuardedCascadeRobustnessError&) const = default;
};

/// The most edits searched: 2^20 - 1 subsets at most.
inline constexpr std::size_t MAX_GUARDED_PERTURBATIONS = 20;

/// The radius of `fragment`'s winner under `assignment` (one byte per
/// variable of the fragment's nesting order; non-zero is true).
/// Errors, in the order they are checked: the variable order's
/// (`FirstWitness`), an assignment of another length, no winner under the
/// assignment, an edit kind priced 0 that the fragment offers, more than
/// `MAX_GUARDED_PERTURBATIONS` edits. Each declaration offers "addClass",
/// "increaseSpecificity" and "moveSourceOrder", and where they change its
/// key "removeClass", "toggleImportant" and "moveLayer"; each variable
/// offers "toggleCondition".
tl::expected<GuardedCascadeRobustnessRadiusV0, GuardedCascadeRobustnessError>
compute_guarded_cascade_robustness_radius_v0(
    const first_witness::GuardedCascadeFragmentV0& fragment, std::span<const uint8_t> assignment,
    const GuardedCascadePerturbationCostModel& cost_model);

/// The winner of `fragment` under `assignment`, built in a fresh manager
/// over `order` (computed table 4096, shortcuts on). Build and evaluation
/// errors come back as `FirstWitness`.
tl::expected<std::optional<uint32_t>, GuardedCascadeRobustnessError>
evaluate_fragment_winner(const first_witness::GuardedCascadeFragmentV0& fragment,
                         const first_witness::VariableOrderRegistrationV0& order,
                         std::span<const uint8_t> assignment);

/// The value and unit after the first `feature` in `text`: past any ":" and
/// " ", ASCII digits read as a 32-bit number, then ASCII letters and "%" as
/// the unit. None when the feature is absent, there is no digit, the number
/// overflows or the unit is empty ("48.5em" and a bare "0" give none).
std::optional<NumericBoundaryV0> numeric_boundary(std::string_view text, std::string_view feature);

void write_json(json_writer::JsonSink& sink, const GuardedCascadePerturbationV0& perturbation);

}  // namespace zavel_cascade::robustness_radius
