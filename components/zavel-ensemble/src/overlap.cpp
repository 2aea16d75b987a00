/*
 * Measures how far pairs of replica snapshots agree on their cascade outcomes. Each outcome is
 * projected to a text, or to a number standing for it, and a site counts for a pair when both
 * sides project it. `ReplicaOverlapIndex` numbers keys and projections across all snapshots once,
 * so a pair is compared by merging two sorted integer lists; `compute_replica_overlap` handles one
 * pair straight from the texts. The resulting ratios feed a histogram, a modality and a mixture
 * weight. The index reads the snapshots through a span, so they must outlive it.
 */
#include "zavel-ensemble/src/overlap.hpp"

#include "zavel-ensemble/src/record_head.hpp"

#include "base/src/fnv1a.hpp"
#include "json_record/src/record.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <compare>
#include <functional>
#include <limits>
#include <numeric>
#include <utility>
#include <variant>

namespace zavel_ensemble::overlap {

namespace {

using json_record::field;
using zavel_cascade::model::CascadeOutcome;

// These tables give the JSON keys of each record in writing order, after what `record_head` puts
// in front. The `write_json` overloads below pair each record with its table, so a new member
// stays out of the JSON until it is listed here.
constexpr auto CASCADE_SITE_KEY_TABLE = json_record::named_table<CascadeSiteKeyV0>(
    "struct CascadeSiteKeyV0", record_head(CASCADE_SITE_KEY_PRODUCT),
    field("selector", &CascadeSiteKeyV0::selector), field("property", &CascadeSiteKeyV0::property));

// `outcome` is not among the listed fields: the comparison reads it, while the JSON of a site
// shows the key and the detail.
constexpr auto REPLICA_SITE_OUTCOME_TABLE = json_record::named_table<ReplicaSiteOutcomeV0>(
    "struct ReplicaSiteOutcomeV0", record_head(REPLICA_SITE_OUTCOME_PRODUCT),
    field("key", &ReplicaSiteOutcomeV0::key), field("detail", &ReplicaSiteOutcomeV0::detail));

constexpr auto REPLICA_SNAPSHOT_TABLE = json_record::named_table<ReplicaSnapshotV0>(
    "struct ReplicaSnapshotV0", record_head(REPLICA_SNAPSHOT_PRODUCT),
    field("replicaId", &ReplicaSnapshotV0::replica_id),
    field("siteOutcomes", &ReplicaSnapshotV0::site_outcomes));

constexpr auto OVERLAP_ATTRIBUTION_TABLE = json_record::named_table<OverlapAttributionV0>(
    "struct OverlapAttributionV0", record_head(OVERLAP_ATTRIBUTION_PRODUCT),
    field("selector", &OverlapAttributionV0::selector),
    field("property", &OverlapAttributionV0::property),
    field("projectionA", &OverlapAttributionV0::projection_a),
    field("projectionB", &OverlapAttributionV0::projection_b),
    field("detailA", &OverlapAttributionV0::detail_a),
    field("detailB", &OverlapAttributionV0::detail_b));

// `unit` is a constant of the table, so no member of the record can change it.
constexpr auto REPLICA_OVERLAP_TABLE = json_record::named_table<ReplicaOverlapV0>(
    "struct ReplicaOverlapV0", record_head(REPLICA_OVERLAP_PRODUCT),
    field("replicaA", &ReplicaOverlapV0::replica_a),
    field("replicaB", &ReplicaOverlapV0::replica_b),
    field("attributions", &ReplicaOverlapV0::attributions),
    json_record::constant("unit", OVERLAP_UNIT),
    field("comparedSiteCount", &ReplicaOverlapV0::compared_site_count),
    field("agreeingSiteCount", &ReplicaOverlapV0::agreeing_site_count),
    field("overlap", &ReplicaOverlapV0::overlap),
    field("projectionPolicy", &ReplicaOverlapV0::projection_policy));

constexpr auto HISTOGRAM_BIN_TABLE = json_record::named_table<HistogramBinV0>(
    "struct HistogramBinV0", record_head(HISTOGRAM_BIN_PRODUCT),
    field("lower", &HistogramBinV0::lower), field("upper", &HistogramBinV0::upper),
    field("count", &HistogramBinV0::count), field("fraction", &HistogramBinV0::fraction));

constexpr auto REPLICA_OVERLAP_DISTRIBUTION_TABLE =
    json_record::named_table<ReplicaOverlapDistributionV0>(
        "struct ReplicaOverlapDistributionV0", record_head(REPLICA_OVERLAP_DISTRIBUTION_PRODUCT),
        field("lowOverlapWeight", &ReplicaOverlapDistributionV0::low_overlap_weight),
        field("workspaceRoot", &ReplicaOverlapDistributionV0::workspace_root),
        field("bins", &ReplicaOverlapDistributionV0::bins),
        field("extremes", &ReplicaOverlapDistributionV0::extremes),
        field("message", &ReplicaOverlapDistributionV0::message),
        field("replicaCount", &ReplicaOverlapDistributionV0::replica_count),
        field("overlapCount", &ReplicaOverlapDistributionV0::overlap_count),
        field("binCount", &ReplicaOverlapDistributionV0::bin_count),
        field("mean", &ReplicaOverlapDistributionV0::mean),
        field("variance", &ReplicaOverlapDistributionV0::variance),
        field("projectionPolicy", &ReplicaOverlapDistributionV0::projection_policy),
        field("weightSource", &ReplicaOverlapDistributionV0::weight_source),
        field("modality", &ReplicaOverlapDistributionV0::modality));

// The prefixes keep kinds of outcome apart: a winner `x` gives `definite:x` and a ranked set
// holding just `x` gives `ranked:x`, so the two disagree.
constexpr std::string_view DEFINITE_PREFIX = "definite:";
constexpr std::string_view RANKED_PREFIX = "ranked:";
// Used for an outcome that is neither a winner nor a ranked set. It starts with neither prefix, so
// it cannot equal the projection of one.
constexpr std::string_view NO_DECLARATIONS_PROJECTION = "top";

// The ranked projection of `candidates`: their ids sorted bytewise, joined.
std::string
ranked_projection(const std::vector<zavel_cascade::model::CascadeDeclaration>& candidates) {
  // Views into `candidates`, which outlives them. Sorting takes the rank out of the text:
  // candidates `b, a` and `a, b` both give `ranked:a|b`, and an empty set gives the bare prefix.
  std::vector<std::string_view> ids;
  ids.reserve(candidates.size());
  for (const auto& candidate : candidates) ids.push_back(candidate.id);
  std::sort(ids.begin(), ids.end());
  std::string text(RANKED_PREFIX);
  for (std::size_t at = 0; at < ids.size(); ++at) {
    if (at > 0) text += '|';
    text += ids[at];
  }
  return text;
}

// The positions of `sites` in ascending key order, a key listed twice kept
// at its later position only.
std::vector<uint32_t> positions_in_key_order(std::span<const ReplicaSiteOutcomeV0> sites) {
  std::vector<uint32_t> positions(sites.size());
  std::iota(positions.begin(), positions.end(), uint32_t{0});
  // The sort must be stable, so that listings of one key stay in list order and the last of a run
  // is the later one. Keys `b, a, b` sort to positions 1, 0, 2, of which 1 and 2 are kept.
  std::stable_sort(positions.begin(), positions.end(),
                   [&](uint32_t a, uint32_t b) { return sites[a].key < sites[b].key; });
  std::vector<uint32_t> kept;
  kept.reserve(positions.size());
  for (std::size_t at = 0; at < positions.size(); ++at) {
    const bool is_last_of_key =
        at + 1 == positions.size() || sites[positions[at]].key != sites[positions[at + 1]].key;
    if (is_last_of_key) kept.push_back(positions[at]);
  }
  return kept;
}

// Both sites must have the same key, as the selector and property are taken from `a` for the two
// of them.
OverlapAttributionV0 attribution_of(const ReplicaSiteOutcomeV0& a, const ReplicaSiteOutcomeV0& b,
                                    std::string projection_a, std::string projection_b) {
  return {.selector = a.key.selector,
          .property = a.key.property,
          .projection_a = std::move(projection_a),
          .projection_b = std::move(projection_b),
          .detail_a = a.detail,
          .detail_b = b.detail};
}

// A pair without a compared site gets 0, the same ratio as full disagreement; the compared count
// tells them apart.
double agreement_ratio(uint64_t agreeing, uint64_t compared) {
  return compared == 0 ? 0.0 : static_cast<double>(agreeing) / static_cast<double>(compared);
}

// The modes in which `pair_limit` applies. Under other modes it is ignored.
bool is_budgeted(PairSelectionMode mode) {
  return mode == PairSelectionMode::MostSitesFirst || mode == PairSelectionMode::HashOrder;
}

// The text a selected pair sorts by: both ids joined by "|", i first.
std::string pair_text(std::span<const ReplicaSnapshotV0> snapshots, IndexPair pair) {
  std::string text = snapshots[pair.first].replica_id;
  text += '|';
  text += snapshots[pair.second].replica_id;
  return text;
}

double clamp_unit(double value) { return std::clamp(value, 0.0, 1.0); }

// The weight of the component at the low overlap in a two-Gaussian mixture
// with one shared variance, fitted by 32 EM steps from the extremes; none
// when the extremes coincide.
std::optional<double> two_component_weight(std::span<const double> values, double variance) {
  // Needs at least one value, since `front` and `back` are read at once. Values that nearly
  // coincide come back as a single extreme, which makes both means equal and ends the fit below.
  const std::vector<double> extremes = extreme_values(values);
  double mu_low = clamp_unit(extremes.front());
  double mu_high = clamp_unit(extremes.back());
  if (std::abs(mu_high - mu_low) < 0.000001) return std::nullopt;
  const auto n = static_cast<double>(values.size());
  double w = 0.5;
  // The floor, applied again after every step, keeps the divisors `sigma` and `2 * v` away from
  // zero when the values sit tightly around the means.
  double v = std::max(variance, 0.0001);
  // `r[k]` is the share of value k that belongs to the low component; the high one gets `1 -
  // r[k]`.
  std::vector<double> r(values.size());
  const auto assign_responsibilities = [&](double sigma) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      const double x = values[k];
      // The constant factor of the Gaussian density is left out, being common to both components.
      const double a = w * std::exp(-(x - mu_low) * (x - mu_low) / (2 * v)) / sigma;
      const double b = (1 - w) * std::exp(-(x - mu_high) * (x - mu_high) / (2 * v)) / sigma;
      // Far from both means the two densities can underflow to 0. The floor on the divisor then
      // gives a share of 0 instead of 0 / 0, which would spread NaN into the means.
      r[k] = a / std::max(a + b, 0.000001);
    }
  };
  for (int step = 0; step < 32; ++step) {
    const double sigma = std::sqrt(v);
    assign_responsibilities(sigma);
    double low_total = 0;
    double high_total = 0;
    double low_moment = 0;
    double high_moment = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
      low_total += r[k];
      high_total += 1 - r[k];
      low_moment += r[k] * values[k];
      high_moment += (1 - r[k]) * values[k];
    }
    // A component that holds almost no share keeps its mean, as dividing by a total near zero
    // would give a meaningless one.
    if (low_total > 0.000001) mu_low = clamp_unit(low_moment / low_total);
    if (high_total > 0.000001) mu_high = clamp_unit(high_moment / high_total);
    // The clamp keeps both components alive: with a weight of exactly 0 a component would have
    // zero density in later steps and could not regain a share.
    w = std::clamp(low_total / n, 0.001, 0.999);
    // The shares are taken again with the new means and weight, still under the step's old
    // variance, so that the spread below matches the means just found.
    assign_responsibilities(sigma);
    double spread = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
      const double x = values[k];
      spread += (x - mu_low) * (x - mu_low) * r[k] + (x - mu_high) * (x - mu_high) * (1 - r[k]);
    }
    v = std::max(spread / n, 0.0001);
  }
  // The means may change sides during the fit. The result belongs to the lower one, so after such
  // a swap a `w` of 0.3 is reported as 0.7.
  const double weight = mu_low <= mu_high ? w : std::max(1 - w, 0.0);
  return std::min(weight, 1.0);
}

// The source matters for two peaks alone. There the last text covers whatever is neither external
// nor local.
std::string_view modality_message(Modality modality, uint8_t weight_source) {
  switch (modality) {
  case Modality::Undefined:
    return "Fewer than 3 replica pairs available; modality undefined";
  case Modality::SinglePeak:
    return "Single peak in P(q) histogram; replica-symmetric descriptive shape";
  case Modality::TwoPeaks:
    if (weight_source == WEIGHT_SOURCE_EXTERNAL) {
      return "Two peaks in P(q) with M4-alpha spin-glass Parisi estimate attached";
    }
    if (weight_source == WEIGHT_SOURCE_LOCAL) {
      return "Two peaks in P(q) histogram; local two-component EM estimates the low-overlap "
             "mixture weight";
    }
    return "Two peaks in P(q) histogram; spin-glass source unavailable for Parisi estimate";
  case Modality::Smooth:
    return "Smooth P(q) histogram; peak detection fails the bimodal threshold";
  }
  // Reached by a value that matches no case. Where asserts are compiled out, the message is then
  // empty.
  assert(false && "a modality without a message");
  return {};
}

// A site key as views into a snapshot, for numbering keys across snapshots.
struct KeyView {
  std::string_view selector;
  std::string_view property;
  bool operator==(const KeyView&) const = default;
  // Compares the selector first and the property second. `number_sites` ranks the keys by this
  // order, so the order of the members matters.
  auto operator<=>(const KeyView&) const = default;
};

struct KeyViewHash {
  std::size_t operator()(const KeyView& key) const {
    // The shifts and the added constant make the mix depend on which half is which. A plain xor of
    // the two hashes would give 0 for every key whose selector equals its property.
    const std::size_t selector = std::hash<std::string_view>{}(key.selector);
    return selector ^ (std::hash<std::string_view>{}(key.property) + 0x9e3779b97f4a7c15 +
                       (selector << 6) + (selector >> 2));
  }
};

// The id of the winning declaration, none for an outcome without a winner.
const std::string* winner_id(const CascadeOutcome& outcome) {
  // The pointer leads into `outcome` and is valid as long as that is.
  const auto* winner = std::get_if<CascadeOutcome::Winner>(&outcome.variant);
  return winner ? &winner->winner.id : nullptr;
}

// Numbers distinct values in first-seen order. Open addressing over a
// power-of-two table that keeps each value's hash beside its number, so a
// probe compares values only on equal hashes: this is the lookup of every
// site of every snapshot, where a node-based map spends its time chasing
// nodes.
template <class Value, class Hash> class FirstSeenNumbering {
public:
  uint32_t number(const Value& value) {
    // Growing ahead keeps the table at most half full, counting the value that may be added. The
    // probe loop relies on this, since an empty slot is what ends the search for a new value. It
    // also covers the first call, where 2 > 0 creates the 64 slots; once 32 values are stored, the
    // next call doubles them.
    if (2 * (values_.size() + 1) > slots_.size()) grow();
    const uint64_t hash = Hash{}(value);
    const std::size_t mask = slots_.size() - 1;
    // Linear probing that wraps at the end of the table. The mask can replace a modulo because the
    // size starts at 64 and doubles.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.number == EMPTY) {
        // The number is the count of values so far, read before the push, so it is also the
        // value's index in `values_`.
        slot = {hash, static_cast<uint32_t>(values_.size())};
        values_.push_back(value);
        return slot.number;
      }
      if (slot.hash == hash && values_[slot.number] == value) return slot.number;
    }
  }

  /// The values by number.
  const std::vector<Value>& values() const { return values_; }

private:
  // Marks a free slot, so it cannot serve as the number of a value.
  static constexpr uint32_t EMPTY = std::numeric_limits<uint32_t>::max();
  struct Slot {
    uint64_t hash = 0;
    uint32_t number = EMPTY;
  };

  // Moves the slots to a larger table. The numbers stay as they are, so numbers already handed out
  // remain valid, and the stored hashes save hashing the values again.
  void grow() {
    const std::vector<Slot> old =
        std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(64, 2 * slots_.size())));
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.number == EMPTY) continue;
      // No values are compared here: those in the old table are distinct, so the first free place
      // will do.
      std::size_t at = slot.hash & mask;
      while (slots_[at].number != EMPTY) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::vector<Value> values_;
};

// Numbers projections across snapshots without building the text of a
// winner: a winner's number comes from its declaration id (even numbers),
// any other projection's from its text (odd ones).
class ProjectionNumbering {
public:
  std::optional<uint32_t> number(const CascadeOutcome& outcome, OutcomeProjectionPolicy policy) {
    // The policy is not asked for a winner, because `project_outcome` gives a winner a text under
    // every policy; the two must stay in step. The third distinct winner id gets 4 and the first
    // other text gets 1, so a winner never shares a number with another outcome.
    if (const std::string* id = winner_id(outcome)) return 2 * definite_.number(*id);
    std::optional<std::string> text = project_outcome(outcome, policy);
    if (!text) return std::nullopt;
    return 2 * others_.number(*text) + 1;
  }

private:
  FirstSeenNumbering<std::string_view, std::hash<std::string_view>> definite_;  // into snapshots
  FirstSeenNumbering<std::string, std::hash<std::string>> others_;
};

constexpr uint32_t NO_PROJECTION = std::numeric_limits<uint32_t>::max();

// A site's key number, in key order across all snapshots, and its
// projection's number (`NO_PROJECTION` when it does not project).
struct NumberedSite {
  // First holds the number in first-seen order; the last step of `number_sites` replaces it with
  // the rank.
  uint32_t key = 0;
  uint32_t projection = NO_PROJECTION;
};

struct NumberedSites {
  // Lines up with `site_outcomes` place by place, so one index serves both.
  std::vector<std::vector<NumberedSite>> sites;  // per snapshot, in list order
  uint32_t key_count = 0;
};

// Numbers every site of every snapshot, a repeated key's earlier sites too.
// Sites are read in list order, their memory order.
NumberedSites number_sites(std::span<const ReplicaSnapshotV0> snapshots,
                           OutcomeProjectionPolicy policy) {
  // Its keys are views into the snapshots, which spares copying the selector and property texts.
  FirstSeenNumbering<KeyView, KeyViewHash> key_numbers;
  ProjectionNumbering projections;
  NumberedSites numbered{.sites = std::vector<std::vector<NumberedSite>>(snapshots.size())};
  for (std::size_t s = 0; s < snapshots.size(); ++s) {
    const std::vector<ReplicaSiteOutcomeV0>& sites = snapshots[s].site_outcomes;
    // Replicas of one workspace mostly list the same sites in the same order
    // with the same winners: a site like its twin in the previous snapshot
    // takes the twin's numbers, read in memory order rather than through a
    // hash probe. The twin is looked for where a cursor walking the previous
    // list alongside stands, or one site further (a site only the previous
    // snapshot lists); a site only this snapshot lists leaves the cursor.
    const std::span<const ReplicaSiteOutcomeV0> previous =
        s > 0 ? std::span(snapshots[s - 1].site_outcomes) : std::span<const ReplicaSiteOutcomeV0>();
    std::size_t cursor = 0;
    std::vector<NumberedSite>& out = numbered.sites[s];
    out.reserve(sites.size());
    for (const ReplicaSiteOutcomeV0& site : sites) {
      std::optional<std::size_t> twin;
      // With a previous list `a, b, c` and a current one `a, c`, the cursor stands at 1 after `a`;
      // `b` does not match, `c` at 2 does, and the cursor moves on to 3. A twin missed by this
      // short search costs a hash probe but does not change the numbers.
      for (std::size_t at = cursor; at < previous.size() && at < cursor + 2; ++at) {
        if (previous[at].key == site.key) {
          twin = at;
          break;
        }
      }
      NumberedSite numbers;
      if (twin) {
        cursor = *twin + 1;
        numbers.key = numbered.sites[s - 1][*twin].key;
      } else {
        // No twin does not mean a new key: it may be in an older snapshot or elsewhere in the
        // previous one, and then gets its earlier number back.
        numbers.key = key_numbers.number({site.key.selector, site.key.property});
      }
      const std::string* id = winner_id(site.outcome);
      const std::string* twin_id = twin ? winner_id(previous[*twin].outcome) : nullptr;
      // An equal key says nothing about the outcome, so the projection is copied just when both
      // sites have a winner with the same id. Other outcomes are projected afresh.
      if (id && twin_id && *id == *twin_id) {
        numbers.projection = numbered.sites[s - 1][*twin].projection;
      } else {
        numbers.projection = projections.number(site.outcome, policy).value_or(NO_PROJECTION);
      }
      out.push_back(numbers);
    }
  }
  // Renumber the keys, numbered as first seen, in key order.
  const std::vector<KeyView>& keys = key_numbers.values();
  // `by_key` leads from rank to number, and `rank` is its inverse. Keys first seen as `c, a, b`
  // give `by_key` 1, 2, 0 and `rank` 2, 0, 1.
  std::vector<uint32_t> by_key(keys.size());
  std::iota(by_key.begin(), by_key.end(), uint32_t{0});
  std::sort(by_key.begin(), by_key.end(),
            [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  std::vector<uint32_t> rank(keys.size());
  for (std::size_t at = 0; at < by_key.size(); ++at) rank[by_key[at]] = static_cast<uint32_t>(at);
  // This has to wait until every snapshot is read: twins copy the first-seen numbers, and a late
  // key can shift the ranks of the others.
  for (std::vector<NumberedSite>& sites : numbered.sites) {
    for (NumberedSite& site : sites) site.key = rank[site.key];
  }
  numbered.key_count = static_cast<uint32_t>(keys.size());
  return numbered;
}

}  // namespace

void write_json(json_writer::JsonSink& sink, const CascadeSiteKeyV0& key) {
  json_record::write_object(sink, key, CASCADE_SITE_KEY_TABLE);
}

void write_json(json_writer::JsonSink& sink, const ReplicaSiteOutcomeV0& site) {
  json_record::write_object(sink, site, REPLICA_SITE_OUTCOME_TABLE);
}

void write_json(json_writer::JsonSink& sink, const ReplicaSnapshotV0& snapshot) {
  json_record::write_object(sink, snapshot, REPLICA_SNAPSHOT_TABLE);
}

void write_json(json_writer::JsonSink& sink, const OverlapAttributionV0& attribution) {
  json_record::write_object(sink, attribution, OVERLAP_ATTRIBUTION_TABLE);
}

void write_json(json_writer::JsonSink& sink, const ReplicaOverlapV0& overlap) {
  json_record::write_object(sink, overlap, REPLICA_OVERLAP_TABLE);
}

void write_json(json_writer::JsonSink& sink, const HistogramBinV0& bin) {
  json_record::write_object(sink, bin, HISTOGRAM_BIN_TABLE);
}

void write_json(json_writer::JsonSink& sink, const ReplicaOverlapDistributionV0& distribution) {
  json_record::write_object(sink, distribution, REPLICA_OVERLAP_DISTRIBUTION_TABLE);
}

// The policies widen step by step: a winner projects under each of them, a ranked set unless the
// policy is `DefiniteOnly`, and the remaining outcomes under `AllOutcomes` alone. An empty result
// takes the site out of the comparison, which differs from disagreeing: the compared count does
// not grow.
std::optional<std::string> project_outcome(const CascadeOutcome& outcome,
                                           OutcomeProjectionPolicy policy) {
  if (const auto* winner = std::get_if<CascadeOutcome::Winner>(&outcome.variant)) {
    return std::string(DEFINITE_PREFIX) + winner->winner.id;
  }
  if (const auto* ranked = std::get_if<CascadeOutcome::RankedSet>(&outcome.variant)) {
    if (policy == OutcomeProjectionPolicy::DefiniteOnly) return std::nullopt;
    return ranked_projection(ranked->candidates);
  }
  if (policy != OutcomeProjectionPolicy::AllOutcomes) return std::nullopt;
  return std::string(NO_DECLARATIONS_PROJECTION);
}

ReplicaOverlapV0 compute_replica_overlap(std::string_view replica_a, std::string_view replica_b,
                                         std::span<const ReplicaSiteOutcomeV0> a,
                                         std::span<const ReplicaSiteOutcomeV0> b,
                                         OutcomeProjectionPolicy policy) {
  ReplicaOverlapV0 result{.replica_a = std::string(replica_a),
                          .replica_b = std::string(replica_b),
                          .projection_policy = policy};
  const std::vector<uint32_t> order_a = positions_in_key_order(a);
  const std::vector<uint32_t> order_b = positions_in_key_order(b);
  // Moves forward only. Both orders ascend and hold a key once, so a single pass over each list
  // finds the shared keys.
  std::size_t at_b = 0;
  for (const uint32_t position_a : order_a) {
    const ReplicaSiteOutcomeV0& site_a = a[position_a];
    while (at_b < order_b.size() && b[order_b[at_b]].key < site_a.key) ++at_b;
    if (at_b == order_b.size()) break;
    const ReplicaSiteOutcomeV0& site_b = b[order_b[at_b]];
    // A key that `b` does not list is passed over and counts neither as compared nor as a
    // disagreement.
    if (site_b.key != site_a.key) continue;
    std::optional<std::string> projection_a = project_outcome(site_a.outcome, policy);
    if (!projection_a) continue;
    std::optional<std::string> projection_b = project_outcome(site_b.outcome, policy);
    if (!projection_b) continue;
    // Counted after both projections are known, so that a site which projects on one side alone
    // leaves the ratio untouched.
    ++result.compared_site_count;
    if (*projection_a == *projection_b) {
      ++result.agreeing_site_count;
    } else {
      result.attributions.push_back(
          attribution_of(site_a, site_b, std::move(*projection_a), std::move(*projection_b)));
    }
  }
  result.overlap = agreement_ratio(result.agreeing_site_count, result.compared_site_count);
  return result;
}

std::vector<IndexPair> selected_pair_indices(std::span<const ReplicaSnapshotV0> snapshots,
                                             const PairSelectionV0& selection) {
  // Pairs with i < j, so no snapshot meets itself and no pair comes twice: three snapshots give
  // (0,1), (0,2), (1,2).
  std::vector<IndexPair> pairs;
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    for (std::size_t j = i + 1; j < snapshots.size(); ++j) pairs.emplace_back(i, j);
  }
  if (!is_budgeted(selection.mode)) return pairs;

  // Each pair with what it sorts by, computed once.
  struct Ranked {
    IndexPair pair;
    uint64_t site_count = 0;
    std::string text;
    uint64_t hash = 0;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(pairs.size());
  for (const IndexPair& pair : pairs) {
    // The count is of listed sites, with a key that is listed twice counted twice.
    Ranked entry{.pair = pair,
                 .site_count = snapshots[pair.first].site_outcomes.size() +
                               snapshots[pair.second].site_outcomes.size(),
                 .text = pair_text(snapshots, pair)};
    base::Fnv1a64 hash;
    hash.add(entry.text);
    entry.hash = hash.state;
    ranked.push_back(std::move(entry));
  }
  if (selection.mode == PairSelectionMode::MostSitesFirst) {
    // Ties in the site count go to the smaller text, and pairs equal in both keep their index
    // order because the sort is stable.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
      if (a.site_count != b.site_count) return a.site_count > b.site_count;
      return a.text < b.text;
    });
  } else {
    // The hash comes from the ids alone, so site counts have no influence on which pairs survive
    // the limit. Equal hashes keep index order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.hash < b.hash; });
  }
  // The minimum is taken in 64 bits and narrowed afterwards, when it is no larger than the number
  // of pairs. A limit of 0 selects none.
  const std::size_t kept = static_cast<std::size_t>(
      std::min<uint64_t>(selection.pair_limit, static_cast<uint64_t>(ranked.size())));
  pairs.clear();
  for (std::size_t at = 0; at < kept; ++at) pairs.push_back(ranked[at].pair);
  return pairs;
}

ReplicaOverlapIndex::ReplicaOverlapIndex(std::span<const ReplicaSnapshotV0> snapshots,
                                         OutcomeProjectionPolicy policy)
    : snapshots_(snapshots), policy_(policy), sites_(snapshots.size()),
      positions_(snapshots.size()) {
  const NumberedSites numbered = number_sites(snapshots, policy);
  // A counting sort of every site by key, snapshot by snapshot and in list
  // order within one key: each snapshot's sites come out in key order, a
  // repeated key's later site last, without a sort per snapshot.
  std::vector<uint32_t> key_starts(numbered.key_count + 1, 0);
  for (const std::vector<NumberedSite>& sites : numbered.sites) {
    // Each count goes one place up, so that the running sum below turns entry k into the start of
    // key k and the last entry into the number of all sites. Counts 2, 1, 3 become 0, 2, 3, 6.
    for (const NumberedSite& site : sites) ++key_starts[site.key + 1];
  }
  std::partial_sum(key_starts.begin(), key_starts.end(), key_starts.begin());
  struct Placed {
    uint32_t snapshot = 0;
    uint32_t position = 0;
  };
  std::vector<Placed> by_key(key_starts.back());
  // The next free place of each key. The last entry of `key_starts` is the total and belongs to no
  // key, so it is left out.
  std::vector<uint32_t> next(key_starts.begin(), key_starts.end() - 1);
  for (std::size_t s = 0; s < snapshots.size(); ++s) {
    const std::vector<NumberedSite>& sites = numbered.sites[s];
    for (std::size_t position = 0; position < sites.size(); ++position) {
      by_key[next[sites[position].key]++] = {static_cast<uint32_t>(s),
                                             static_cast<uint32_t>(position)};
    }
    sites_[s].reserve(sites.size());
    positions_[s].reserve(sites.size());
  }
  for (uint32_t key = 0; key < numbered.key_count; ++key) {
    const uint32_t end = key_starts[key + 1];
    for (uint32_t at = key_starts[key]; at < end; ++at) {
      const Placed placed = by_key[at];
      // Listings of one key by one snapshot are neighbours here. The check has to stand before the
      // projection test: if the later listing does not project, the key drops out for this
      // snapshot instead of falling back to the earlier one, which is also what
      // `compute_replica_overlap` does.
      if (at + 1 < end && by_key[at + 1].snapshot == placed.snapshot) continue;  // later wins
      const uint32_t projection = numbered.sites[placed.snapshot][placed.position].projection;
      if (projection == NO_PROJECTION) continue;
      // The key fills the high 32 bits and the projection the low ones: key 3 with projection 4 is
      // 0x300000004. Equal words thus mean an equal key and an equal projection, and appending by
      // ascending key leaves each list sorted without another sort.
      sites_[placed.snapshot].push_back(uint64_t{key} << 32 | projection);
      // Kept parallel to `sites_`, to lead from a packed site back to its full record.
      positions_[placed.snapshot].push_back(placed.position);
    }
  }
}

ReplicaOverlapIndex::Counts ReplicaOverlapIndex::count_agreement(std::size_t i,
                                                                 std::size_t j) const {
  const std::vector<Site>& a = sites_[i];
  const std::vector<Site>& b = sites_[j];
  Counts counts;
  std::size_t at_a = 0;
  std::size_t at_b = 0;
  // A merge of two lists that ascend by key and hold each key once. Once either list ends, no
  // shared key can follow, so the rest of the other is not read.
  while (at_a < a.size() && at_b < b.size()) {
    const uint32_t key_a = key_of(a[at_a]);
    const uint32_t key_b = key_of(b[at_b]);
    if (key_a == key_b) {
      ++counts.compared;
      // The keys are equal here, so comparing the whole words compares the projections.
      counts.agreeing += a[at_a] == b[at_b] ? 1 : 0;
      ++at_a;
      ++at_b;
    } else if (key_a < key_b) {
      ++at_a;
    } else {
      ++at_b;
    }
  }
  return counts;
}

double ReplicaOverlapIndex::overlap(std::size_t i, std::size_t j) const {
  const Counts counts = count_agreement(i, j);
  return agreement_ratio(counts.agreeing, counts.compared);
}

ReplicaOverlapV0 ReplicaOverlapIndex::overlap_record(std::size_t i, std::size_t j) const {
  const ReplicaSnapshotV0& snapshot_a = snapshots_[i];
  const ReplicaSnapshotV0& snapshot_b = snapshots_[j];
  const Counts counts = count_agreement(i, j);
  ReplicaOverlapV0 result{.replica_a = snapshot_a.replica_id,
                          .replica_b = snapshot_b.replica_id,
                          .compared_site_count = counts.compared,
                          .agreeing_site_count = counts.agreeing,
                          .overlap = agreement_ratio(counts.agreeing, counts.compared),
                          .projection_policy = policy_};
  // With every compared site agreeing, or none compared at all, there is nothing to attribute, and
  // the second walk is skipped.
  if (counts.agreeing == counts.compared) return result;
  const std::vector<Site>& a = sites_[i];
  const std::vector<Site>& b = sites_[j];
  std::size_t at_b = 0;
  for (std::size_t at_a = 0; at_a < a.size(); ++at_a) {
    const uint32_t key = key_of(a[at_a]);
    while (at_b < b.size() && key_of(b[at_b]) < key) ++at_b;
    if (at_b == b.size()) break;
    // Passes over a key that `b` lacks and a site where both agree. `at_b` may stay where it is,
    // as the next, larger key moves it on.
    if (key_of(b[at_b]) != key || b[at_b] == a[at_a]) continue;
    const ReplicaSiteOutcomeV0& site_a = snapshot_a.site_outcomes[positions_[i][at_a]];
    const ReplicaSiteOutcomeV0& site_b = snapshot_b.site_outcomes[positions_[j][at_b]];
    // Both projections have a value, because the index keeps just the sites that project under
    // this same policy. Their texts are built here, for disagreeing sites alone.
    result.attributions.push_back(attribution_of(site_a, site_b,
                                                 *project_outcome(site_a.outcome, policy_),
                                                 *project_outcome(site_b.outcome, policy_)));
  }
  return result;
}

std::vector<ReplicaOverlapV0> top_disagreement_pairs(std::span<const ReplicaSnapshotV0> snapshots,
                                                     OutcomeProjectionPolicy policy,
                                                     const PairSelectionV0& selection) {
  // The index is built for this one call. A caller that asks more than once about the same
  // snapshots can keep an index and use the overload below.
  return top_disagreement_pairs(ReplicaOverlapIndex(snapshots, policy), selection);
}

std::vector<ReplicaOverlapV0> top_disagreement_pairs(const ReplicaOverlapIndex& index,
                                                     const PairSelectionV0& selection) {
  constexpr std::size_t TOP_PAIR_COUNT = 5;
  // Without a budgeted mode the largest integer stands in for no limit, so both loops can test one
  // condition. With three snapshots and a limit of 2, the walk covers (0,1) and (0,2).
  const uint64_t budget =
      is_budgeted(selection.mode) ? selection.pair_limit : std::numeric_limits<uint64_t>::max();
  const std::span<const ReplicaSnapshotV0> snapshots = index.snapshots();
  struct Walked {
    double overlap = 0;
    IndexPair pair;
  };
  std::vector<Walked> walked;
  for (std::size_t i = 0; i < snapshots.size() && walked.size() < budget; ++i) {
    for (std::size_t j = i + 1; j < snapshots.size() && walked.size() < budget; ++j) {
      walked.push_back({index.overlap(i, j), {i, j}});
    }
  }
  // Lowest overlap first, so a pair without compared sites, whose ratio is 0, ranks with those in
  // full disagreement. Ties go by the first replica id and then the second, which keeps the result
  // from depending on the snapshot order while the ids differ.
  std::stable_sort(walked.begin(), walked.end(), [&](const Walked& a, const Walked& b) {
    if (const auto order = std::strong_order(a.overlap, b.overlap); order != 0) return order < 0;
    const std::string& a_first = snapshots[a.pair.first].replica_id;
    const std::string& b_first = snapshots[b.pair.first].replica_id;
    if (a_first != b_first) return a_first < b_first;
    return snapshots[a.pair.second].replica_id < snapshots[b.pair.second].replica_id;
  });
  std::vector<ReplicaOverlapV0> top;
  // The full records, with their attributions and texts, are built just for the pairs that are
  // returned; the walk above needed the ratios alone.
  for (std::size_t at = 0; at < walked.size() && at < TOP_PAIR_COUNT; ++at) {
    top.push_back(index.overlap_record(walked[at].pair.first, walked[at].pair.second));
  }
  return top;
}

ReplicaOverlapDistributionV0 distribution_from_overlaps(std::string_view workspace_root,
                                                        uint64_t replica_count,
                                                        OutcomeProjectionPolicy policy,
                                                        std::span<const double> overlaps,
                                                        std::optional<double> external_weight) {
  ReplicaOverlapDistributionV0 distribution{
      .workspace_root = std::string(workspace_root),
      .bins = histogram(overlaps, DISTRIBUTION_BIN_COUNT),
      .extremes = extreme_values(overlaps),
      .replica_count = replica_count,
      .overlap_count = overlaps.size(),
      .mean = mean(overlaps),
      .projection_policy = policy,
  };
  // The order of these steps matters: the variance needs the mean filled in above, and the
  // modality needs the bins and this variance.
  distribution.variance = variance(overlaps, distribution.mean);
  distribution.modality =
      classify_modality(overlaps.size(), distribution.bins, distribution.variance);
  // A weight passed in wins whatever the modality. The local fit runs for two peaks alone, which
  // takes at least three values, so it never sees an empty list.
  if (external_weight) {
    distribution.low_overlap_weight = external_weight;
    distribution.weight_source = WEIGHT_SOURCE_EXTERNAL;
  } else if (distribution.modality == Modality::TwoPeaks) {
    distribution.low_overlap_weight = two_component_weight(overlaps, distribution.variance);
    distribution.weight_source = WEIGHT_SOURCE_LOCAL;
  } else {
    distribution.weight_source = WEIGHT_SOURCE_UNAVAILABLE;
  }
  // Comes last because the text depends on both the modality and the source chosen above.
  distribution.message =
      std::string(modality_message(distribution.modality, distribution.weight_source));
  return distribution;
}

double mean(std::span<const double> values) {
  if (values.empty()) return 0;
  double sum = 0;
  for (const double value : values) sum += value;
  return sum / static_cast<double>(values.size());
}

// Divides by the number of values, not by one less: 0 and 1 around a mean of 0.5 give 0.25. `mean`
// must be the mean of the same values, as it is not computed again here.
double variance(std::span<const double> values, double mean) {
  if (values.empty()) return 0;
  double sum = 0;
  for (const double value : values) sum += (value - mean) * (value - mean);
  return sum / static_cast<double>(values.size());
}

std::vector<HistogramBinV0> histogram(std::span<const double> values, std::size_t bins) {
  std::vector<HistogramBinV0> result(bins);
  if (bins == 0) return result;
  const auto width = static_cast<double>(bins);
  for (std::size_t at = 0; at < bins; ++at) {
    // Both edges come from a division rather than from adding up widths, so rounding does not
    // build up and the upper edge of one bin is exactly the lower edge of the next.
    result[at].lower = static_cast<double>(at) / width;
    result[at].upper = static_cast<double>(at + 1) / width;
  }
  for (const double value : values) {
    // NaN fails the first test and counts as 0.
    const double clamped = value >= 0 ? std::min(value, 1.0) : 0.0;
    // A bin takes in its lower edge. With 10 bins 0.25 lands in bin 2, while 1.0 gives index 10,
    // which the minimum brings back to the last bin, 9.
    const auto at = std::min(static_cast<std::size_t>(std::floor(clamped * width)), bins - 1);
    ++result[at].count;
  }
  // Skipped without values, where the division would be 0 / 0.
  if (!values.empty()) {
    const auto total = static_cast<double>(values.size());
    for (HistogramBinV0& bin : result) bin.fraction = static_cast<double>(bin.count) / total;
  }
  return result;
}

Modality classify_modality(std::size_t value_count, std::span<const HistogramBinV0> bins,
                           double variance) {
  // Tested before the variance, so that one or two values are undefined even when they coincide
  // and would otherwise pass for a single peak.
  if (value_count < 3) return Modality::Undefined;
  if (variance < 0.01) return Modality::SinglePeak;
  bool has_low = false;
  bool has_high = false;
  for (const HistogramBinV0& bin : bins) {
    // What counts is whether a bin is occupied, not how full it is, so a single value on each side
    // is enough for two peaks. A bin is low if it ends by 0.5 and high if it starts at 0.7 or
    // above; with ten bins, those from 0.5 to 0.7 are neither.
    if (bin.count == 0) continue;
    has_low = has_low || bin.upper <= 0.5;
    has_high = has_high || bin.lower >= 0.7;
  }
  return has_low && has_high ? Modality::TwoPeaks : Modality::Smooth;
}

std::vector<double> extreme_values(std::span<const double> values) {
  if (values.empty()) return {};
  std::vector<double> sorted(values.begin(), values.end());
  // `std::sort` needs a consistent order, which `<` on doubles does not give once a NaN is
  // present; `strong_order` ranks NaN as well.
  std::sort(sorted.begin(), sorted.end(),
            [](double a, double b) { return std::strong_order(a, b) < 0; });
  const double smallest = sorted.front();
  const double largest = sorted.back();
  // The result thus has zero, one or two entries. `two_component_weight` reads the front and the
  // back, which for a single entry are the same value.
  if (largest - smallest < std::numeric_limits<double>::epsilon()) return {smallest};
  return {smallest, largest};
}

}  // namespace zavel_ensemble::overlap
