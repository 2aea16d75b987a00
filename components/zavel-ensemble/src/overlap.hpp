// How far replicas of one workspace agree on their cascade: each site's
// outcome is projected to a text, two replicas agree on a shared site when
// both project it to the same text, and the overlap of a pair is the share of
// their comparable shared sites on which they agree. Over many pairs the
// overlaps form a distribution, summarised by a histogram, its mean and
// variance, a modality with a fixed message and, for two peaks, the weight of
// the low-overlap component.
//
// Sites are keyed by selector then property, bytewise; a replica listing a
// key twice keeps the later outcome. Lists of numbers are sorted in the total
// order of doubles, sums run in list order, and every order has an explicit
// tie-break, so every function is deterministic.
//
// Invariant: every function is pure and may be called from any thread; no
// state outlives a call except a `ReplicaOverlapIndex` the caller holds.
#pragma once

#include "zavel-cascade/src/model.hpp"

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_ensemble::overlap {

inline constexpr std::string_view SCHEMA_VERSION = "0";
inline constexpr std::string_view LAYER_MARKER = "replica-ensemble";
inline constexpr std::string_view FEATURE_GATE = "replica-ensemble";

inline constexpr std::string_view REPLICA_SNAPSHOT_PRODUCT = "zavel-ensemble.replica-snapshot";
inline constexpr std::string_view REPLICA_SITE_OUTCOME_PRODUCT =
    "zavel-ensemble.replica-site-outcome";
inline constexpr std::string_view CASCADE_SITE_KEY_PRODUCT = "zavel-ensemble.cascade-site-key";
inline constexpr std::string_view REPLICA_OVERLAP_PRODUCT = "zavel-ensemble.replica-overlap";
inline constexpr std::string_view OVERLAP_ATTRIBUTION_PRODUCT =
    "zavel-ensemble.overlap-attribution";
inline constexpr std::string_view REPLICA_OVERLAP_DISTRIBUTION_PRODUCT =
    "zavel-ensemble.replica-overlap-distribution";
inline constexpr std::string_view HISTOGRAM_BIN_PRODUCT = "zavel-ensemble.histogram-bin";

/// The unit every overlap is written with.
inline constexpr std::string_view OVERLAP_UNIT = "unitless";

/// The bins of the distribution's histogram.
inline constexpr std::size_t DISTRIBUTION_BIN_COUNT = 10;

/// Which outcome kinds project to a text and so take part in a comparison.
enum class OutcomeProjectionPolicy : uint8_t {
  DefiniteOnly = 0,
  DefiniteAndRanked = 1,
  AllOutcomes = 2,
};

constexpr std::array<std::string_view, 3> enum_texts(OutcomeProjectionPolicy) {
  return {"definiteOnly", "definiteAndRanked", "allOutcomes"};
}

enum class PairSelectionMode : uint8_t {
  AllPairs = 0,
  MostSitesFirst = 1,
  HashOrder = 2,
  Exhaustive = 3,
};

constexpr std::array<std::string_view, 4> enum_texts(PairSelectionMode) {
  return {"allPairs", "mostSitesFirst", "hashOrder", "exhaustive"};
}

struct PairSelectionV0 {
  PairSelectionMode mode = PairSelectionMode::Exhaustive;
  uint64_t pair_limit = 0;  // read for MostSitesFirst and HashOrder only
  bool operator==(const PairSelectionV0&) const = default;
};

enum class Modality : uint8_t {
  Undefined = 0,
  SinglePeak = 1,
  TwoPeaks = 2,
  Smooth = 3,
};

constexpr std::array<std::string_view, 4> enum_texts(Modality) {
  return {"undefined", "singlePeak", "twoPeaks", "smooth"};
}

/// Where a low-overlap weight comes from: the caller, the local estimate, or
/// nowhere (no weight).
inline constexpr uint8_t WEIGHT_SOURCE_EXTERNAL = 0;
inline constexpr uint8_t WEIGHT_SOURCE_LOCAL = 1;
inline constexpr uint8_t WEIGHT_SOURCE_UNAVAILABLE = 2;

/// A cascade site; ordered by selector, then property, each bytewise.
struct CascadeSiteKeyV0 {
  std::string selector{};
  std::string property{};
  auto operator<=>(const CascadeSiteKeyV0&) const = default;
};

/// One site of a replica. The detail is carried into attributions and never
/// read; the outcome is not written.
struct ReplicaSiteOutcomeV0 {
  CascadeSiteKeyV0 key{};
  std::optional<std::string> detail{};
  zavel_cascade::model::CascadeOutcome outcome{};
  bool operator==(const ReplicaSiteOutcomeV0&) const = default;
};

/// One replica; its site count is the length of `site_outcomes`.
struct ReplicaSnapshotV0 {
  std::string replica_id{};
  std::vector<ReplicaSiteOutcomeV0> site_outcomes{};
  bool operator==(const ReplicaSnapshotV0&) const = default;
};

/// A shared site on which two replicas project to different texts.
struct OverlapAttributionV0 {
  std::string selector{};
  std::string property{};
  std::string projection_a{};
  std::string projection_b{};
  std::optional<std::string> detail_a{};
  std::optional<std::string> detail_b{};
  bool operator==(const OverlapAttributionV0&) const = default;
};

/// The comparison of one pair; written with "unit" `OVERLAP_UNIT`.
struct ReplicaOverlapV0 {
  std::string replica_a{};
  std::string replica_b{};
  std::vector<OverlapAttributionV0> attributions{};  // in key order
  uint64_t compared_site_count = 0;                  // shared, both projected
  uint64_t agreeing_site_count = 0;
  double overlap = 0;  // agreeing / compared, 0 when nothing was compared
  OutcomeProjectionPolicy projection_policy = OutcomeProjectionPolicy::DefiniteOnly;
  bool operator==(const ReplicaOverlapV0&) const = default;
};

/// Bin i of b covers [i / b, (i + 1) / b]; `fraction` is the share of all
/// values, 0 with none.
struct HistogramBinV0 {
  double lower = 0;
  double upper = 0;
  uint64_t count = 0;
  double fraction = 0;
  bool operator==(const HistogramBinV0&) const = default;
};

struct ReplicaOverlapDistributionV0 {
  std::optional<double> low_overlap_weight{};
  std::string workspace_root{};
  std::vector<HistogramBinV0> bins{};  // DISTRIBUTION_BIN_COUNT of them
  std::vector<double> extremes{};      // [], [min] or [min, max]
  std::string message{};               // fixed by modality and weight source
  uint64_t replica_count = 0;
  uint64_t overlap_count = 0;
  uint64_t bin_count = DISTRIBUTION_BIN_COUNT;
  double mean = 0;
  double variance = 0;  // population variance
  OutcomeProjectionPolicy projection_policy = OutcomeProjectionPolicy::DefiniteOnly;
  uint8_t weight_source = WEIGHT_SOURCE_UNAVAILABLE;
  Modality modality = Modality::Undefined;
  bool operator==(const ReplicaOverlapDistributionV0&) const = default;
};

/// Each record writes its head (schemaVersion, product, layerMarker,
/// featureGate) and then every key in declaration order, null for an absent
/// value and for a number that is not finite.
void write_json(json_writer::JsonSink& sink, const CascadeSiteKeyV0& key);
void write_json(json_writer::JsonSink& sink, const ReplicaSiteOutcomeV0& site);
void write_json(json_writer::JsonSink& sink, const ReplicaSnapshotV0& snapshot);
void write_json(json_writer::JsonSink& sink, const OverlapAttributionV0& attribution);
void write_json(json_writer::JsonSink& sink, const ReplicaOverlapV0& overlap);
void write_json(json_writer::JsonSink& sink, const HistogramBinV0& bin);
void write_json(json_writer::JsonSink& sink, const ReplicaOverlapDistributionV0& distribution);

/// The text `outcome` is compared by, none when `policy` leaves its kind out:
/// a winner is "definite:" and its declaration's id under every policy; a
/// ranked set, from DefiniteAndRanked on, "ranked:" and its candidates' ids
/// sorted bytewise and joined by "|"; no declarations, under AllOutcomes
/// only, "top".
std::optional<std::string> project_outcome(const zavel_cascade::model::CascadeOutcome& outcome,
                                           OutcomeProjectionPolicy policy);

/// The overlap of replicas `a` and `b`, walking `a`'s keys in order: a key in
/// both whose outcomes both project is compared, and a disagreeing one gives
/// an attribution.
ReplicaOverlapV0 compute_replica_overlap(std::string_view replica_a, std::string_view replica_b,
                                         std::span<const ReplicaSiteOutcomeV0> a,
                                         std::span<const ReplicaSiteOutcomeV0> b,
                                         OutcomeProjectionPolicy policy);

using IndexPair = std::pair<std::size_t, std::size_t>;

/// The pairs (i, j), i < j, the distribution compares. AllPairs and
/// Exhaustive: all of them by i, then j. MostSitesFirst: the largest sum of
/// the two site counts first, ties by "<id i>|<id j>" bytewise; HashOrder: by
/// the 64-bit FNV-1a of that text. Both keep at most `pair_limit` pairs.
std::vector<IndexPair> selected_pair_indices(std::span<const ReplicaSnapshotV0> snapshots,
                                             const PairSelectionV0& selection);

/// The overlaps of many pairs of one set of snapshots at the cost of a merge
/// of two integer arrays per pair: each snapshot's sites are deduplicated
/// (the later wins), projected and sorted by key once, with keys and
/// projections numbered across all snapshots, keys in key order. Sites that
/// do not project are left out, since they are never compared.
///
/// Important: lifetime. The index reads the snapshots it was built from when
/// a record is asked for (ids, keys, details), so they must outlive it and
/// stay unchanged.
///
/// Immutable after construction; may be read from any thread.
class ReplicaOverlapIndex {
public:
  ReplicaOverlapIndex(std::span<const ReplicaSnapshotV0> snapshots, OutcomeProjectionPolicy policy);
  // The index would outlive a temporary list.
  ReplicaOverlapIndex(std::vector<ReplicaSnapshotV0>&& snapshots,
                      OutcomeProjectionPolicy policy) = delete;

  /// `compute_replica_overlap(...).overlap` of snapshots `i` and `j`, i first.
  double overlap(std::size_t i, std::size_t j) const;

  /// `compute_replica_overlap` of snapshots `i` and `j`, i as replica A.
  ReplicaOverlapV0 overlap_record(std::size_t i, std::size_t j) const;

  /// The snapshots the index was built from.
  std::span<const ReplicaSnapshotV0> snapshots() const { return snapshots_; }

private:
  // A site that projects, as one word: its key's number above its
  // projection's, so that sites sort by key and agree when equal. Eight
  // bytes a site keep a pair's merge within the cache.
  using Site = uint64_t;
  static uint32_t key_of(Site site) { return static_cast<uint32_t>(site >> 32); }

  struct Counts {
    uint64_t compared = 0;
    uint64_t agreeing = 0;
  };

  Counts count_agreement(std::size_t i, std::size_t j) const;

  std::span<const ReplicaSnapshotV0> snapshots_;
  OutcomeProjectionPolicy policy_;
  std::vector<std::vector<Site>> sites_;  // per snapshot, ascending by key
  // Per snapshot, beside `sites_`: each site's place in the snapshot's list,
  // read only for the texts of a record.
  std::vector<std::vector<uint32_t>> positions_;
};

/// The five pairs that agree least, walking pairs (i, j), i < j, by i then j
/// and comparing at most `pair_limit` of them for MostSitesFirst and
/// HashOrder (every pair otherwise); sorted stably by overlap in the total
/// order of doubles, then replica A's id, then replica B's id.
std::vector<ReplicaOverlapV0> top_disagreement_pairs(std::span<const ReplicaSnapshotV0> snapshots,
                                                     OutcomeProjectionPolicy policy,
                                                     const PairSelectionV0& selection);

/// The same over the snapshots of `index`, under its policy, for a caller
/// that holds one already.
std::vector<ReplicaOverlapV0> top_disagreement_pairs(const ReplicaOverlapIndex& index,
                                                     const PairSelectionV0& selection);

/// The distribution of `overlaps` over `replica_count` snapshots. A present
/// `external_weight` is the low-overlap weight (source external) whatever
/// the modality; otherwise two peaks get the local two-component estimate and
/// every other modality no weight.
ReplicaOverlapDistributionV0 distribution_from_overlaps(std::string_view workspace_root,
                                                        uint64_t replica_count,
                                                        OutcomeProjectionPolicy policy,
                                                        std::span<const double> overlaps,
                                                        std::optional<double> external_weight);

/// The sum of `values` in list order over their number; 0 for none.
double mean(std::span<const double> values);

/// The population variance of `values` around `mean`; 0 for none.
double variance(std::span<const double> values, double mean);

/// `bins` bins over [0, 1]: a value is clamped to [0, 1] (NaN counts as 0)
/// and falls in bin floor(value * bins), 1 in the last. No bins for 0.
std::vector<HistogramBinV0> histogram(std::span<const double> values, std::size_t bins);

/// Undefined for fewer than 3 values, a single peak for a variance below
/// 0.01, two peaks when a populated bin ends at or below 0.5 and another
/// starts at or above 0.7, smooth otherwise.
Modality classify_modality(std::size_t value_count, std::span<const HistogramBinV0> bins,
                           double variance);

/// [] for no values, [min] when max - min is below the machine epsilon,
/// [min, max] otherwise, in the total order of doubles.
std::vector<double> extreme_values(std::span<const double> values);

}  // namespace zavel_ensemble::overlap
