/*
 * Searches sets of edits to a cascade fragment for the cheapest one that changes which declaration
 * wins. The entry point at the end takes the variable order and the baseline winner, lists the
 * edits, refuses a list that is too long and builds the width model. A bit mask then stands for
 * one set: its edits go to copies of the keys and of the assignment, the width model may rule the
 * outcome out, and a new fragment is evaluated. Edits, candidates and variables are addressed by
 * index, so their sequence must not change during the search.
 */
#include "zavel-cascade/src/robustness_radius.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

namespace zavel_cascade::robustness_radius {
namespace {

using first_witness::FirstWitnessManagerV0;
using first_witness::GuardedCascadeCandidateV0;
using first_witness::GuardedCascadeFragmentV0;
using first_witness::VariableOrderRegistrationV0;
using model::CascadeKey;
using model::CascadeLevel;
using model::LayerRank;
using Error = GuardedCascadeRobustnessError;
using Kind = GuardedCascadePerturbationKindV0;

// An edit the search may choose, with what it applies to.
struct EnumeratedPerturbationV0 {
  // Set for a declaration edit and empty for a condition edit; `apply` tells the two apart by
  // which index is filled.
  std::optional<std::size_t> candidate{};  // index into the fragment's candidates
  std::optional<uint16_t> variable{};      // index into the variable order
  GuardedCascadePerturbationV0 perturbation{};
  uint32_t cost = 0;
};

// The "min-width" and "max-width" bounds of one condition.
struct WidthBoundsV0 {
  // Empty when the name has no such feature or its number cannot be read; the condition then takes
  // no part in comparisons on that side.
  std::optional<NumericBoundaryV0> min{};
  std::optional<NumericBoundaryV0> max{};
};

// The realisability model with its conditions as variable indices, the form
// the search tests each assignment in.
struct Realisability {
  GuardedCascadeRealisabilityModelV0 model{};
  // The same conditions as `model.unsatisfiable`, as indices, so that testing a probe needs no
  // search by name.
  std::vector<uint16_t> unsatisfiable{};
  std::vector<std::pair<uint16_t, uint16_t>> implications{};  // antecedent, consequent

  // Expects one byte per variable of the order the indices came from. With an implication from
  // 900px to 600px, the flags 1, 0 are refused, while 1, 1 and 0, 1 and 0, 0 pass.
  bool admits(std::span<const uint8_t> assignment) const {
    const auto holds = [&](uint16_t variable) { return assignment[variable] != 0; };
    if (std::any_of(unsatisfiable.begin(), unsatisfiable.end(), holds)) return false;
    return std::none_of(implications.begin(), implications.end(), [&](const auto& implication) {
      return holds(implication.first) && !holds(implication.second);
    });
  }
};

tl::unexpected<Error> fail(Error::Variant variant) {
  return tl::make_unexpected(Error{std::move(variant)});
}

// Depends on the enumerators from `AuthorImportant` to `UserAgentImportant` standing together; a
// normal level placed between them would count as important.
bool is_important(CascadeLevel level) {
  return level >= CascadeLevel::AuthorImportant && level <= CascadeLevel::UserAgentImportant;
}

// The same origin's level of the other importance; none for animations and
// transitions, which have no importance.
std::optional<CascadeLevel> importance_twin(CascadeLevel level) {
  // The pairs are symmetric, so toggling twice restores the level. There is no default label,
  // which lets a compiler warn about a level that is not listed.
  switch (level) {
  case CascadeLevel::UserAgentNormal:
    return CascadeLevel::UserAgentImportant;
  case CascadeLevel::UserNormal:
    return CascadeLevel::UserImportant;
  case CascadeLevel::AuthorNormal:
    return CascadeLevel::AuthorImportant;
  case CascadeLevel::InlineNormal:
    return CascadeLevel::InlineImportant;
  case CascadeLevel::AuthorImportant:
    return CascadeLevel::AuthorNormal;
  case CascadeLevel::InlineImportant:
    return CascadeLevel::InlineNormal;
  case CascadeLevel::UserImportant:
    return CascadeLevel::UserNormal;
  case CascadeLevel::UserAgentImportant:
    return CascadeLevel::UserAgentNormal;
  case CascadeLevel::Animation:
  case CascadeLevel::Transition:
    return std::nullopt;
  }
  assert(false && "every cascade level is handled above");
  return std::nullopt;
}

// The layer rank after moving the declaration to the next layer, or none
// when the move leaves the ranks it may take. Important declarations rank
// later layers lower, so their rank goes down; the bound is checked on the
// magnitude before the sign is applied.
std::optional<LayerRank> moved_layer_rank(CascadeLevel level, LayerRank rank) {
  // Normal rank 2147483645 can still move to 2147483646, but 2147483646 has no further move.
  constexpr int64_t HIGHEST = 2147483646;
  const bool important = is_important(level);
  // Normal rank 3 becomes 4. Important rank -3 gives the magnitude 1 + 3 = 4 and becomes -4.
  int64_t magnitude = 0;
  if (important) {
    // The extreme rank has no next step in its direction and restarts at 0, here and in the normal
    // case below.
    magnitude = rank == std::numeric_limits<LayerRank>::min() ? 0 : 1 - int64_t{rank};
  } else {
    magnitude = rank == std::numeric_limits<LayerRank>::max() ? 0 : int64_t{rank} + 1;
  }
  // The magnitude is negative when the sign of the rank does not fit the level: normal rank -5
  // gives -4 and gets no move.
  if (magnitude < 0 || magnitude > HIGHEST) return std::nullopt;
  return static_cast<LayerRank>(important ? -magnitude : magnitude);
}

uint32_t saturating_add(uint32_t a, uint32_t b) {
  // The 64-bit sum cannot wrap, so 4294967295 + 1 is cut back to 4294967295 instead of turning
  // into 0.
  const uint64_t sum = uint64_t{a} + b;
  return static_cast<uint32_t>(std::min<uint64_t>(sum, std::numeric_limits<uint32_t>::max()));
}

// Every edit the fragment offers, in search order, or the first edit kind
// priced 0.
tl::expected<std::vector<EnumeratedPerturbationV0>, Error>
enumerate_perturbations(const GuardedCascadeFragmentV0& fragment,
                        const VariableOrderRegistrationV0& order,
                        const GuardedCascadePerturbationCostModel& cost_model) {
  // The position in this list becomes the edit's bit in the search mask, so the sequence of the
  // calls below decides which of several equally cheap sets is reported.
  std::vector<EnumeratedPerturbationV0> enumerated;
  std::optional<Kind> zero_cost;
  const auto offer = [&](Kind kind, std::optional<std::size_t> candidate,
                         std::optional<uint16_t> variable, uint32_t declaration_id,
                         std::string atom) {
    const uint32_t cost = cost_model.costs[static_cast<std::size_t>(kind)];
    if (cost == 0 && !zero_cost) zero_cost = kind;
    enumerated.push_back({.candidate = candidate,
                          .variable = variable,
                          .perturbation = {kind, declaration_id, std::move(atom)},
                          .cost = cost});
  };
  for (std::size_t i = 0; i < fragment.candidates.size(); ++i) {
    const GuardedCascadeCandidateV0& candidate = fragment.candidates[i];
    const auto offer_edit = [&](Kind kind) {
      offer(kind, i, std::nullopt, candidate.declaration_id, {});
    };
    // These three are offered whatever the key holds. `AddClass` and `IncreaseSpecificity` change
    // a key alike, so at equal cost a single edit is reported as `AddClass`, which has the lower
    // bit.
    offer_edit(Kind::AddClass);
    offer_edit(Kind::IncreaseSpecificity);
    offer_edit(Kind::MoveSourceOrder);
    if (candidate.key.specificity.classes > 0) offer_edit(Kind::RemoveClass);
    if (importance_twin(candidate.key.level)) offer_edit(Kind::ToggleImportant);
    if (moved_layer_rank(candidate.key.level, candidate.key.layer_rank)) {
      offer_edit(Kind::MoveLayer);
    }
    // Tested after each candidate, so a price of 0 ends the listing before the number of edits is
    // compared with the limit.
    if (zero_cost) return fail(Error::ZeroPerturbationCost{*zero_cost});
  }
  for (std::size_t v = 0; v < order.names.size(); ++v) {
    // A condition belongs to no declaration, so the id is 0 and the atom carries the name.
    offer(Kind::ToggleCondition, std::nullopt, static_cast<uint16_t>(v), 0, order.names[v]);
    if (zero_cost) return fail(Error::ZeroPerturbationCost{*zero_cost});
  }
  return enumerated;
}

// Width conditions bound one another: a true larger min-width makes every
// smaller one of the same unit true, and a min-width above the max-width of
// the same condition never holds. Other conditions are unconstrained.
Realisability realisability_model(const VariableOrderRegistrationV0& order) {
  std::vector<WidthBoundsV0> bounds;
  bounds.reserve(order.names.size());
  for (const std::string& name : order.names) {
    // `numeric_boundary` compares exact bytes, so the name is lowered first and "MIN-WIDTH: 600PX"
    // gives 600 and "px". The model keeps the order's own spelling.
    const zavel_syntax::keyword::AsciiLowerCased lower(name);
    bounds.push_back(
        {numeric_boundary(lower.view(), "min-width"), numeric_boundary(lower.view(), "max-width")});
  }
  Realisability realisability;
  std::vector<std::pair<GuardedCascadeConditionImplicationV0, std::pair<uint16_t, uint16_t>>>
      implications;
  for (std::size_t a = 0; a < bounds.size(); ++a) {
    const WidthBoundsV0& own = bounds[a];
    // Equal bounds can hold at one width. A minimum of 900px with a maximum of 600px is
    // unsatisfiable, 600px with 600px is not.
    if (own.min && own.max && own.min->unit == own.max->unit && own.max->value < own.min->value) {
      realisability.unsatisfiable.push_back(static_cast<uint16_t>(a));
      realisability.model.unsatisfiable.push_back(order.names[a]);
    }
    for (std::size_t b = 0; b < bounds.size(); ++b) {
      const auto& larger = bounds[a].min;
      const auto& smaller = bounds[b].min;
      // Units are compared as text and not converted, so 40em and 600px stay unrelated.
      if (a == b || !larger || !smaller || larger->unit != smaller->unit) continue;
      // Equal values pass in both directions, so two spellings of the same minimum imply each
      // other and have to be flipped together.
      if (larger->value < smaller->value) continue;
      implications.push_back(
          {{order.names[a], order.names[b]}, {static_cast<uint16_t>(a), static_cast<uint16_t>(b)}});
    }
  }
  // Names and indices are sorted as one record, which keeps the two lists filled below in step.
  std::sort(implications.begin(), implications.end());
  for (auto& [implication, variables] : implications) {
    realisability.model.implications.push_back(std::move(implication));
    realisability.implications.push_back(variables);
  }
  return realisability;
}

// Applies one edit to the keys and the assignment of a probe.
void apply(const EnumeratedPerturbationV0& edit, std::vector<CascadeKey>& keys,
           std::vector<uint8_t>& assignment) {
  if (edit.variable) {
    // Any non-zero byte is true, so 7 turns into 0 and 0 turns into 1.
    uint8_t& value = assignment[*edit.variable];
    value = value != 0 ? 0 : 1;
    return;
  }
  // Edits of one set that share a candidate work on the same key in turn, so a later one sees what
  // an earlier one left.
  CascadeKey& key = keys[*edit.candidate];
  uint32_t& classes = key.specificity.classes;
  switch (edit.perturbation.kind) {
  case Kind::AddClass:
  case Kind::IncreaseSpecificity:
    // With both edits in a set the count rises by two. At the 32-bit maximum it stays, since
    // wrapping to 0 would weaken the declaration.
    if (classes < std::numeric_limits<uint32_t>::max()) ++classes;
    return;
  case Kind::RemoveClass:
    if (classes > 0) --classes;
    return;
  case Kind::ToggleImportant:
    key.level = importance_twin(key.level).value_or(key.level);
    return;
  case Kind::MoveLayer:
    key.layer_rank = moved_layer_rank(key.level, key.layer_rank).value_or(key.layer_rank);
    return;
  case Kind::MoveSourceOrder:
    // The largest position puts the declaration last; one already there goes to 0, so the edit
    // still changes the key. Two candidates moved in one set share a position, which can tie their
    // keys.
    key.source_order = key.source_order == std::numeric_limits<uint32_t>::max()
                           ? 0
                           : std::numeric_limits<uint32_t>::max();
    return;
  case Kind::ToggleCondition:
    break;
  }
  assert(false && "a condition edit carries its variable");
}

}  // namespace

std::string_view guarded_cascade_perturbation_kind_name(GuardedCascadePerturbationKindV0 kind) {
  return base::enum_text(kind);
}

GuardedCascadePerturbationCostModel unit_perturbation_cost_model() {
  GuardedCascadePerturbationCostModel model{.label = "schemaOnlyUncalibrated"};
  // A price of 0 would be refused by the search. With 1 everywhere, the cost of a set is its
  // number of edits.
  model.costs.fill(1);
  return model;
}

std::optional<NumericBoundaryV0> numeric_boundary(std::string_view text, std::string_view feature) {
  const std::size_t found = text.find(feature);
  if (found == std::string_view::npos) return std::nullopt;
  // For "min-width: 640px" this stands at the colon, the loop below stops at the 6, the value
  // becomes 640 and the rest is the unit "px".
  std::size_t at = found + feature.size();
  while (at < text.size() && (text[at] == ':' || text[at] == ' ')) ++at;
  uint64_t value = 0;
  const std::size_t digits = at;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    // Tested after each digit, so the value is below 2^32 before the next multiplication and 64
    // bits hold it however long the run of digits is.
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  if (at == digits) return std::nullopt;
  const std::size_t unit = at;
  while (at < text.size() &&
         (zavel_syntax::keyword::is_ascii_letter(text[at]) || text[at] == '%')) {
    ++at;
  }
  if (at == unit) return std::nullopt;
  return NumericBoundaryV0{.value = static_cast<uint32_t>(value),
                           .unit = std::string(text.substr(unit, at - unit))};
}

tl::expected<std::optional<uint32_t>, GuardedCascadeRobustnessError>
evaluate_fragment_winner(const GuardedCascadeFragmentV0& fragment,
                         const VariableOrderRegistrationV0& order,
                         std::span<const uint8_t> assignment) {
  // The manager belongs to this call, so one probe leaves nothing behind for the next.
  // `assignment` must be indexed by the same `order`.
  FirstWitnessManagerV0 manager(order, {.cache_capacity = 4096, .shortcuts = true});
  const auto root = first_witness::build_guarded_cascade_winner_v0(manager, fragment.candidates);
  if (!root) return fail(Error::FirstWitness{root.error()});
  auto winner = first_witness::evaluate_guarded_cascade_winner_v0(manager, *root, assignment);
  if (!winner) return fail(Error::FirstWitness{winner.error()});
  // An empty optional is a valid answer, meaning that no declaration wins, and is kept apart from
  // the errors above.
  return *winner;
}

tl::expected<GuardedCascadeRobustnessRadiusV0, GuardedCascadeRobustnessError>
compute_guarded_cascade_robustness_radius_v0(
    const GuardedCascadeFragmentV0& fragment, std::span<const uint8_t> assignment,
    const GuardedCascadePerturbationCostModel& cost_model) {
  // This one order serves the baseline and the probes; the edits leave the condition names alone,
  // so its indices stay valid.
  const auto order = first_witness::at_rule_nesting_order_for_fragment_v0(fragment);
  if (!order) return fail(Error::FirstWitness{order.error()});
  if (assignment.size() != order->names.size()) {
    return fail(Error::AssignmentLengthMismatch{order->names.size(), assignment.size()});
  }
  const auto baseline = evaluate_fragment_winner(fragment, *order, assignment);
  if (!baseline) return tl::make_unexpected(baseline.error());
  if (!*baseline) return fail(Error::NoBaselineWinner{});

  const auto enumerated = enumerate_perturbations(fragment, *order, cost_model);
  if (!enumerated) return tl::make_unexpected(enumerated.error());
  // Three candidates with six edits each and two conditions make 20 and are searched; a third
  // condition makes 21 and is refused. The limit also keeps the 32-bit shifts below in range.
  if (enumerated->size() > MAX_GUARDED_PERTURBATIONS) {
    return fail(Error::TooManyPerturbations{enumerated->size(), MAX_GUARDED_PERTURBATIONS});
  }
  // Built only once the edits are known to be few: the model compares every
  // pair of conditions, which a fragment with thousands of them must not
  // pay for just to be refused.
  const Realisability realisability = realisability_model(*order);

  GuardedCascadeRobustnessRadiusV0 result{.realisability = realisability.model,
                                          .cost_model_label = cost_model.label,
                                          .baseline_winner = **baseline,
                                          .calibrated = cost_model.calibrated};
  std::optional<uint32_t> best_cost;
  uint32_t best_mask = 0;
  // Masks do not come in order of cost: with unit prices mask 3 costs 2 and the later mask 4 costs
  // 1. The radius is final only after the loop, so the costs are collected and compared then.
  std::vector<uint32_t> preserved_costs;
  std::vector<CascadeKey> keys;
  std::vector<uint8_t> probe_assignment;
  const uint32_t subsets = uint32_t{1} << enumerated->size();
  // Bit i selects edit i, so mask 5 applies edits 0 and 2. Mask 0 is left out because it would
  // only repeat the baseline.
  for (uint32_t mask = 1; mask < subsets; ++mask) {
    uint32_t cost = 0;
    for (std::size_t i = 0; i < enumerated->size(); ++i) {
      if (mask & (uint32_t{1} << i)) cost = saturating_add(cost, (*enumerated)[i].cost);
    }
    // Costlier sets are dropped before the expensive build and enter no counter. A set of equal
    // cost is still evaluated and counted, but cannot replace the earlier one because the
    // comparison below is strict.
    if (best_cost && cost > *best_cost) continue;

    // Refilled from the unedited input for each mask, so the edits of one set do not leak into the
    // next.
    keys.clear();
    for (const GuardedCascadeCandidateV0& candidate : fragment.candidates) {
      keys.push_back(candidate.key);
    }
    probe_assignment.assign(assignment.begin(), assignment.end());
    for (std::size_t i = 0; i < enumerated->size(); ++i) {
      if (mask & (uint32_t{1} << i)) apply((*enumerated)[i], keys, probe_assignment);
    }
    // Judged after the whole set is applied. If 900px implies 600px and both are false, flipping
    // 900px alone is refused, while flipping both is admitted.
    if (!realisability.admits(probe_assignment)) {
      ++result.unrealisable_count;
      continue;
    }

    std::vector<GuardedCascadeCandidateV0> candidates = fragment.candidates;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      candidates[i].key = keys[i];
      candidates[i].blocked = false;
    }
    // A probe whose edits tie two keys has no cascade winner to compare.
    const auto probe =
        GuardedCascadeFragmentV0::admit(fragment.condition_alphabet, std::move(candidates));
    // Such a set raises neither of the two counters.
    if (!probe) continue;
    const auto winner = evaluate_fragment_winner(*probe, *order, probe_assignment);
    if (!winner) return tl::make_unexpected(winner.error());
    ++result.evaluated_count;
    // Both sides are optionals, so a probe left without a winner counts as a change, for instance
    // when a flipped condition switches off the one declaration that applied.
    if (*winner == *baseline) {
      preserved_costs.push_back(cost);
    } else if (!best_cost || cost < *best_cost) {
      best_cost = cost;
      best_mask = mask;
    }
  }

  if (best_cost) {
    result.radius = {GuardedCascadeRadiusV0::Finite{*best_cost}};
    // Reads the mask back into edits, lowest bit first, which is their order in the list.
    for (std::size_t i = 0; i < enumerated->size(); ++i) {
      if (best_mask & (uint32_t{1} << i)) {
        result.perturbations.push_back((*enumerated)[i].perturbation);
      }
    }
  }
  // With kept costs 1, 2 and 2 and a radius of 2 the count is 1; without a radius it is 3.
  result.preserved_below_radius_count = static_cast<uint64_t>(
      std::count_if(preserved_costs.begin(), preserved_costs.end(),
                    [&](uint32_t cost) { return !best_cost || cost < *best_cost; }));
  return result;
}

}  // namespace zavel_cascade::robustness_radius
