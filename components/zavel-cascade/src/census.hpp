// The ranked-set loss census: a process-wide record of every ranking that
// ended without a proved winner because some candidate's specificity was
// inexact, with the reason the proof was lost. Every ranking site of the
// system reports its outcome here; the census records only while its capture
// switch is on, and no operation of the engine or its tools turns it on. It is
// there for a measurement harness that switches capture on, ranks, and takes
// the rows.
//
// Invariants: with capture off an observation is one atomic load and changes
// nothing; rows are built only for recorded outcomes. Counters only grow; the
// row list lives behind one mutex and is never freed. Thread-safe: any thread
// may observe, switch capture and read out.
#pragma once

#include "zavel-cascade/src/model.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_cascade::census {

/// The module that made a ranking call; its label names the row's site.
enum class CascadeRankingSite : uint8_t {
  ComputeCascadeComputedValue = 0,
  TransformWinnerEqualityFromCascadeOutcome = 1,
  QueryCascadeMarginForEvaluation = 2,
  CollectQueryReplicaEnsembleSiteOutcomes = 3,
  QueryRuntimeStateScenarioEvaluation = 4,
  Unclassified = 5,
};

/// "computeCascadeComputedValue" … "queryRuntimeStateScenarioEvaluation",
/// "unclassified".
std::string_view cascade_ranking_site_label(CascadeRankingSite site);

/// Who ranked: the calling module, named explicitly, and the place of the
/// call. Built implicitly from a site, so that the location is the caller's
/// expression: `cascade_property(declarations, "color",
/// CascadeRankingSite::ComputeCascadeComputedValue)`.
struct CascadeCallSite {
  /// Where the call was written: file and line, filled by the compiler's
  /// location builtins, which every compiler the project builds with offers
  /// (the fuzzing compiler's library has no std::source_location).
  struct Location {
    const char* file = "";
    uint32_t line = 0;
  };
  CascadeRankingSite site = CascadeRankingSite::Unclassified;
  Location location{};

  // Not explicit: the conversion at the caller's expression is what captures its location.
  CascadeCallSite(CascadeRankingSite site, const char* file = __builtin_FILE(),
                  uint32_t line = __builtin_LINE())
      : site(site), location{file, line} {}
};

/// Why a ranked set holds no proved winner. One byte; 2 is never produced.
enum class CascadeRankedSetLossClassV0 : uint8_t {
  DecidedByLevel = 0,       // exact top candidate beats the runner-up on level
  DecidedByLayerRank = 1,   // exact top candidate, equal level, beats it on layer rank
  InexactTopCandidate = 3,  // the top candidate itself is inexact
  PrefixTie = 4,            // top two equal on level and layer rank: a later axis decides
  SingleCandidate = 5,      // one candidate, necessarily inexact
};

/// One candidate of a recorded ranked set, copied from its declaration.
struct CascadeRankedSetLossCandidateV0 {
  std::string declaration_id{};
  model::CascadeLevel level = model::CascadeLevel::AuthorNormal;
  model::LayerRank layer_rank = 0;
  uint32_t scope_proximity = 0;
  model::SpecificityExactness specificity_exactness = model::SpecificityExactness::Exact;
  bool operator==(const CascadeRankedSetLossCandidateV0&) const = default;
};

/// One recorded ranked set.
struct CascadeRankedSetLossCensusRowV0 {
  std::string caller_location{};             // "file:line:column" of the ranking call
  std::string property{};                    // the first candidate's property
  std::vector<std::string> candidate_ids{};  // rank order
  std::vector<CascadeRankedSetLossCandidateV0> candidates{};  // rank order
  std::string site_label{};
  uint64_t candidate_count = 0;
  uint8_t flag = 0;
  CascadeRankedSetLossClassV0 loss_class = CascadeRankedSetLossClassV0::SingleCandidate;
  bool operator==(const CascadeRankedSetLossCensusRowV0&) const = default;
};

/// Reports one ranking's outcome. With capture off nothing happens beyond
/// one load of the switch. With it on, every observation is counted, and a
/// `RankedSet` holding an inexact candidate becomes a row. Returns `flag`
/// unchanged (every caller passes 0). Thread-safe.
uint8_t observe_cascade_outcome(uint8_t flag, const CascadeCallSite& caller,
                                const model::CascadeOutcome& outcome);

/// The loss class of a ranked set's candidates (any order: they are ranked
/// here again, stably). Precondition: at least one candidate is inexact; a
/// violation stops the program with "ranked-set loss classification requires
/// an inexact declaration".
CascadeRankedSetLossClassV0
classify_cascade_ranked_set_loss(std::span<const model::CascadeDeclaration> candidates);

/// The census counters at one moment (each read on its own).
struct CascadeCensusCountersV0 {
  uint64_t measurement_invocation_count = 0;              // observations while capture was on
  uint64_t ranked_set_outcome_count = 0;                  // of those, `RankedSet` outcomes
  uint64_t multi_candidate_inexact_ranked_set_count = 0;  // recorded with > 1 candidate
  uint64_t capture_state_recovery_count = 0;              // poisoned row lists cleared
  bool operator==(const CascadeCensusCountersV0&) const = default;
};

/// Measurement harness only: switches capture on or off (release order).
/// Nothing in the engine calls it.
void set_cascade_census_capture(bool active);

/// Measurement harness only: the counters now.
CascadeCensusCountersV0 read_cascade_census_counters();

/// Measurement harness only: moves the recorded rows out, leaving the list
/// empty, in the order they were appended.
std::vector<CascadeRankedSetLossCensusRowV0> take_cascade_census_rows();

}  // namespace zavel_cascade::census
