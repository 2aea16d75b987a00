// Cascade winner ranking: which declaration of one property wins, by how far
// it leads the best loser, and how candidates from different modules that tie
// on their keys are ordered.
//
// Invariants: ranking is stable (equal keys keep their input order, so the
// declaration given first wins a tie) and proves a winner only when every
// candidate's specificity is exact; otherwise it hands back the whole ranked
// set. It filters and sorts the caller's list in place and moves the winner
// out of it. A margin's distance is never negative. Every function is pure
// and may be called from any thread, except that `zavel_cascade::
// cascade_property` also reports to the process-wide census.
#pragma once

#include "zavel-cascade/src/census.hpp"
#include "zavel-cascade/src/model.hpp"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_cascade::ranking {

/// Ranks the declarations of `property` (compared byte for byte) among
/// `declarations`: `NoDeclarations` when none matches; `RankedSet` of all
/// matching ones, greatest key first, when any is inexact; otherwise `Winner`
/// with the rest as shadowed in rank order and the winner's proof. Does not
/// report to the census: a caller of this entry observes the outcome itself.
model::CascadeOutcome cascade_property(std::vector<model::CascadeDeclaration> declarations,
                                       std::string_view property);

/// How far a winner leads its challenger (the first shadowed declaration).
struct CascadeMarginV0 {
  std::string winner_declaration_id{};
  std::optional<std::string> challenger_declaration_id{};
  std::string schema_version = "0";
  std::string product = "zavel-cascade.margin";
  std::string margin_kind = "lexicographicCascadeKeyDelta";
  std::string dominant_axis{};  // an axis name, or "uncontested"
  std::string calibration_stage = "schemaOnlyUncalibrated";
  int64_t signed_distance = 0;  // the winner's lead on the dominant axis
  model::CascadeKey winner_key{};
  std::optional<model::CascadeKey> challenger_key{};
  bool operator==(const CascadeMarginV0&) const = default;
};

/// The margin of a `Winner` outcome; none for any other. The dominant axis is
/// the first on which winner and challenger differ ("sourceOrder" with
/// distance 0 when they differ on none); the distance is the winner's value
/// minus the challenger's, reversed for "scopeProximity" so that a closer
/// winner leads by a positive amount. Reads only the winner and the first
/// shadowed declaration.
std::optional<CascadeMarginV0> cascade_margin_for_outcome(const model::CascadeOutcome& outcome);

/// What every margin means, for readers that present margins.
struct CascadeMarginSchemaV0 {
  std::vector<std::string> axis_names{};  // in comparison order
  std::string schema_version = "0";
  std::string product = "zavel-cascade.margin-schema";
  std::string margin_kind = "lexicographicCascadeKeyDelta";
  std::string calibration_stage = "schemaOnlyUncalibrated";
  bool operator==(const CascadeMarginSchemaV0&) const = default;
};

/// The margin schema (constant content): the seven axis names from "level"
/// to "sourceOrder".
CascadeMarginSchemaV0 summarize_cascade_margin_schema_v0();

/// A key that competes across modules: ties on the key fall to the module
/// ranks, larger first.
struct OpenWorldCascadeKey {
  model::CascadeKey key{};
  model::ModuleRank module_rank{};
  bool operator==(const OpenWorldCascadeKey&) const = default;
};

/// `less` when `a` ranks before `b`: the greater key first, then the larger
/// distance, import-order and file-order priorities.
std::strong_ordering compare_open_world_cascade_keys(const OpenWorldCascadeKey& a,
                                                     const OpenWorldCascadeKey& b);

/// Which of the two candidate sequences a selected candidate came from.
enum class OpenWorldCandidateSource : uint8_t { First = 0, Second = 1 };

/// A candidate of an open-world selection, tagged with its source. Points
/// into the caller's candidates.
template <class Candidate> struct OpenWorldRankedCandidate {
  const Candidate* candidate = nullptr;
  OpenWorldCandidateSource source = OpenWorldCandidateSource::First;
  bool operator==(const OpenWorldRankedCandidate&) const = default;
};

/// The best candidate and the rest in rank order.
template <class Candidate> struct OpenWorldSelection {
  OpenWorldRankedCandidate<Candidate> winner{};
  std::vector<OpenWorldRankedCandidate<Candidate>> rest{};
  bool operator==(const OpenWorldSelection&) const = default;
};

/// Ranks the candidates of `first` followed by those of `second` stably by
/// `compare_open_world_cascade_keys` of `key_of(candidate)`, which carries the
/// key function's context and is called on every comparison. None when both
/// are empty. Equal keys keep collection order, so a first-source candidate
/// beats an equal second-source one. The result points into the candidates.
template <class Candidate, class KeyFunction>
std::optional<OpenWorldSelection<Candidate>>
select_open_world_cascade_winner(std::span<const Candidate* const> first,
                                 std::span<const Candidate* const> second,
                                 const KeyFunction& key_of) {
  using Ranked = OpenWorldRankedCandidate<Candidate>;
  std::vector<Ranked> ranked;
  ranked.reserve(first.size() + second.size());
  for (const Candidate* candidate : first) {
    ranked.push_back({candidate, OpenWorldCandidateSource::First});
  }
  for (const Candidate* candidate : second) {
    ranked.push_back({candidate, OpenWorldCandidateSource::Second});
  }
  if (ranked.empty()) return std::nullopt;
  std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
    return compare_open_world_cascade_keys(key_of(*a.candidate), key_of(*b.candidate)) < 0;
  });
  OpenWorldSelection<Candidate> selection{.winner = ranked.front()};
  selection.rest.assign(ranked.begin() + 1, ranked.end());
  return selection;
}

}  // namespace zavel_cascade::ranking

namespace zavel_cascade {

/// Ranks exactly as `ranking::cascade_property`, reports the outcome to the
/// census as seen from `caller` (flag 0), and returns it unchanged. The
/// entry for the computed-value function and the cascade confidence query.
model::CascadeOutcome cascade_property(std::vector<model::CascadeDeclaration> declarations,
                                       std::string_view property,
                                       const census::CascadeCallSite& caller);

}  // namespace zavel_cascade
