// Guarded cascade winners: one property's winner over 1,000 declarations
// guarded by up to two of 64 @media / @supports conditions (admission, the
// variable order, the diagram build and the totality test), with the
// diagram's node count as a counter; and the robustness radius of a small
// fragment whose search can prune nothing (2^16 - 1 edit sets).
#include "zavel-cascade/src/first_witness.hpp"
#include "zavel-cascade/src/robustness_radius.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace fw = zavel_cascade::first_witness;
namespace rr = zavel_cascade::robustness_radius;

constexpr uint32_t CONDITIONS = 64;
constexpr uint32_t CANDIDATES = 1000;

// Condition i: a width breakpoint or a feature query, half of them nested
// inside the @media of their pair.
std::string condition_text(uint32_t i) {
  if (i % 2 == 0) return "@media (min-width: " + std::to_string(20 + i) + "em)";
  return "@supports (--feature-" + std::to_string(i) + ": 1)";
}

std::vector<uint32_t> condition_path(uint32_t i) {
  if (i % 2 == 0) return {i / 2};
  return {i / 2, 0};
}

// Deterministic pseudo-random candidates: a few unguarded, most under one
// or two conditions, every key distinct.
std::vector<fw::GuardedCascadeCandidateV0> generated_candidates() {
  uint64_t state = 0x2545F4914F6CDD1Dull;
  const auto next = [&state](uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state % bound);
  };
  std::vector<fw::GuardedCascadeCandidateV0> candidates;
  for (uint32_t id = 0; id < CANDIDATES; ++id) {
    fw::GuardedCascadeCandidateV0 candidate{
        .element_signature = "div.card",
        .property = "color",
        .key = {.specificity = {0, next(4), 1}, .source_order = id},
        .declaration_id = id};
    const uint32_t guards = next(10) == 0 ? 0 : 1 + next(2);
    for (uint32_t g = 0; g < guards; ++g) {
      const uint32_t condition = next(CONDITIONS);
      candidate.atoms.push_back(fw::guarded_cascade_condition_atom_v0(condition_text(condition),
                                                                      condition_path(condition)));
    }
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

std::vector<std::string> alphabet() {
  std::vector<std::string> names;
  for (uint32_t i = 0; i < CONDITIONS; ++i) names.push_back(condition_text(i));
  return names;
}

void BM_GuardedWinner_Build(benchmark::State& state) {
  const std::vector<fw::GuardedCascadeCandidateV0> candidates = generated_candidates();
  const std::vector<std::string> conditions = alphabet();
  std::size_t nodes = 0;
  for (auto _ : state) {
    auto fragment = fw::GuardedCascadeFragmentV0::admit(conditions, candidates);
    auto order = fw::at_rule_nesting_order_for_fragment_v0(*fragment);
    fw::FirstWitnessManagerV0 manager(std::move(*order), {});
    const auto root = fw::build_guarded_cascade_winner_v0(manager, fragment->candidates);
    benchmark::DoNotOptimize(fw::guarded_cascade_winner_is_total_v0(manager, *root));
    nodes = manager.nodes().size();
  }
  state.counters["nodes"] = static_cast<double>(nodes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * CANDIDATES));
}
BENCHMARK(BM_GuardedWinner_Build)->Unit(benchmark::kMillisecond);

// The search's worst case: an unguarded winner and two rivals under a
// condition that can never hold. No set of the 16 edits unseats the winner,
// so nothing is pruned: the 32,768 sets that turn the condition on are
// refused as unrealisable and every other one builds a fresh diagram.
void BM_GuardedWinner_RobustnessRadius(benchmark::State& state) {
  const std::string never = "@media (min-width: 50em) and (max-width: 30em)";
  const auto candidate = [&](uint32_t id, uint32_t source_order, bool guarded) {
    fw::GuardedCascadeCandidateV0 result{.element_signature = "a",
                                         .property = "color",
                                         .key = {.source_order = source_order},
                                         .declaration_id = id};
    if (guarded) result.atoms.push_back(fw::guarded_cascade_condition_atom_v0(never, {0}));
    return result;
  };
  const auto fragment = fw::GuardedCascadeFragmentV0::admit(
      {never}, {candidate(1, 1, false), candidate(2, 3, true), candidate(3, 2, true)});
  const std::vector<uint8_t> assignment = {0};
  uint64_t evaluated = 0;
  for (auto _ : state) {
    const auto radius = rr::compute_guarded_cascade_robustness_radius_v0(
        *fragment, assignment, rr::unit_perturbation_cost_model());
    evaluated = radius->evaluated_count;
    benchmark::DoNotOptimize(radius);
  }
  state.counters["evaluated"] = static_cast<double>(evaluated);
}
BENCHMARK(BM_GuardedWinner_RobustnessRadius)->Unit(benchmark::kMillisecond);

}  // namespace
