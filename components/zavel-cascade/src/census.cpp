#include "zavel-cascade/src/census.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <utility>

namespace zavel_cascade::census {
namespace {

using model::CascadeDeclaration;
using model::CascadeOutcome;
using model::SpecificityExactness;

constexpr std::array<std::string_view, 6> SITE_LABELS{
    "computeCascadeComputedValue",         "transformWinnerEqualityFromCascadeOutcome",
    "queryCascadeMarginForEvaluation",     "collectQueryReplicaEnsembleSiteOutcomes",
    "queryRuntimeStateScenarioEvaluation", "unclassified"};

// Constant-initialised, so the hot path of an observation with capture off is
// one load, without the guard check of a function-local static.
constinit std::atomic<bool> CAPTURE_ACTIVE{false};
constinit std::atomic<uint64_t> MEASUREMENT_INVOCATION_COUNT{0};
constinit std::atomic<uint64_t> RANKED_SET_OUTCOME_COUNT{0};
constinit std::atomic<uint64_t> MULTI_CANDIDATE_INEXACT_RANKED_SET_COUNT{0};
constinit std::atomic<uint64_t> CAPTURE_STATE_RECOVERY_COUNT{0};

struct CapturedRows {
  std::mutex mutex;
  std::vector<CascadeRankedSetLossCensusRowV0> rows;  // GUARDED_BY(mutex)
  // GUARDED_BY(mutex): set while the list is being changed, so a change that
  // fails part-way leaves it marked and the next user starts from a clean list
  // rather than from whatever the failure left behind.
  bool poisoned = false;
};

// Created on first use and never freed: observations may still arrive from
// other threads while static destructors run at exit.
CapturedRows& captured_rows() {
  static CapturedRows* const ROWS = new CapturedRows();
  return *ROWS;
}

bool is_inexact(const CascadeDeclaration& declaration) {
  return declaration.specificity_exactness == SpecificityExactness::Inexact;
}

std::string location_text(const CascadeCallSite::Location& location) {
  return std::string(location.file) + ":" + std::to_string(location.line);
}

CascadeRankedSetLossCensusRowV0 build_row(uint8_t flag, const CascadeCallSite& caller,
                                          const std::vector<CascadeDeclaration>& candidates) {
  CascadeRankedSetLossCensusRowV0 row{.caller_location = location_text(caller.location),
                                      .property = candidates.front().property,
                                      .site_label =
                                          std::string(cascade_ranking_site_label(caller.site)),
                                      .candidate_count = candidates.size(),
                                      .flag = flag,
                                      .loss_class = classify_cascade_ranked_set_loss(candidates)};
  row.candidate_ids.reserve(candidates.size());
  row.candidates.reserve(candidates.size());
  for (const CascadeDeclaration& candidate : candidates) {
    row.candidate_ids.push_back(candidate.id);
    row.candidates.push_back({.declaration_id = candidate.id,
                              .level = candidate.key.level,
                              .layer_rank = candidate.key.layer_rank,
                              .scope_proximity = candidate.key.scope_proximity,
                              .specificity_exactness = candidate.specificity_exactness});
  }
  return row;
}

// Runs `change` on the row list under its lock; a list left poisoned by an
// earlier failed change is cleared first and the recovery counted.
template <class Change> auto with_captured_rows(Change change) {
  CapturedRows& captured = captured_rows();
  std::lock_guard lock(captured.mutex);
  if (captured.poisoned) {
    captured.rows.clear();
    captured.poisoned = false;
    CAPTURE_STATE_RECOVERY_COUNT.fetch_add(1);
  }
  captured.poisoned = true;
  auto result = change(captured.rows);
  captured.poisoned = false;
  return result;
}

}  // namespace

std::string_view cascade_ranking_site_label(CascadeRankingSite site) {
  return SITE_LABELS.at(static_cast<std::size_t>(site));
}

uint8_t observe_cascade_outcome(uint8_t flag, const CascadeCallSite& caller,
                                const CascadeOutcome& outcome) {
  if (!CAPTURE_ACTIVE.load(std::memory_order_acquire)) return flag;
  MEASUREMENT_INVOCATION_COUNT.fetch_add(1);
  const auto* ranked_set = std::get_if<CascadeOutcome::RankedSet>(&outcome.variant);
  if (ranked_set == nullptr) return flag;
  RANKED_SET_OUTCOME_COUNT.fetch_add(1);
  const std::vector<CascadeDeclaration>& candidates = ranked_set->candidates;
  if (std::none_of(candidates.begin(), candidates.end(), is_inexact)) return flag;
  if (candidates.size() > 1) MULTI_CANDIDATE_INEXACT_RANKED_SET_COUNT.fetch_add(1);
  CascadeRankedSetLossCensusRowV0 row = build_row(flag, caller, candidates);
  with_captured_rows([&](std::vector<CascadeRankedSetLossCensusRowV0>& rows) {
    rows.push_back(std::move(row));
    return true;
  });
  return flag;
}

CascadeRankedSetLossClassV0
classify_cascade_ranked_set_loss(std::span<const CascadeDeclaration> candidates) {
  if (std::none_of(candidates.begin(), candidates.end(), is_inexact)) {
    // A caller that classifies a set with a provable winner has lost track of
    // what it ranked; a class for it would be a lie in every row after.
    std::fputs("ranked-set loss classification requires an inexact declaration\n", stderr);
    std::abort();
  }
  if (candidates.size() == 1) return CascadeRankedSetLossClassV0::SingleCandidate;
  std::vector<std::reference_wrapper<const CascadeDeclaration>> ranked(candidates.begin(),
                                                                       candidates.end());
  std::stable_sort(
      ranked.begin(), ranked.end(),
      [](const CascadeDeclaration& a, const CascadeDeclaration& b) { return b.key < a.key; });
  const CascadeDeclaration& top = ranked[0];
  const CascadeDeclaration& runner_up = ranked[1];
  // Ranked greatest first, so the top differs from the runner-up on the
  // first of these two axes only by being greater.
  if (top.key.level == runner_up.key.level && top.key.layer_rank == runner_up.key.layer_rank) {
    return CascadeRankedSetLossClassV0::PrefixTie;
  }
  if (is_inexact(top)) return CascadeRankedSetLossClassV0::InexactTopCandidate;
  return top.key.level != runner_up.key.level ? CascadeRankedSetLossClassV0::DecidedByLevel
                                              : CascadeRankedSetLossClassV0::DecidedByLayerRank;
}

void set_cascade_census_capture(bool active) {
  CAPTURE_ACTIVE.store(active, std::memory_order_release);
}

CascadeCensusCountersV0 read_cascade_census_counters() {
  return {.measurement_invocation_count = MEASUREMENT_INVOCATION_COUNT.load(),
          .ranked_set_outcome_count = RANKED_SET_OUTCOME_COUNT.load(),
          .multi_candidate_inexact_ranked_set_count =
              MULTI_CANDIDATE_INEXACT_RANKED_SET_COUNT.load(),
          .capture_state_recovery_count = CAPTURE_STATE_RECOVERY_COUNT.load()};
}

std::vector<CascadeRankedSetLossCensusRowV0> take_cascade_census_rows() {
  return with_captured_rows(
      [](std::vector<CascadeRankedSetLossCensusRowV0>& rows) { return std::exchange(rows, {}); });
}

}  // namespace zavel_cascade::census
