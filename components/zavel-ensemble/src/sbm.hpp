// A stochastic block model over a workspace's module graph: partitions of the
// modules are built from a few hypotheses (top-level directory, connected
// components, a text in the path, degree above the median), each is scored
// against the one-block model (log-likelihood, likelihood-ratio p-value, AIC,
// BIC, signal-to-noise ratio), and the best by BIC tells whether a block
// structure is detectable. The cross-file inconsistency report joins that
// verdict with the overlap distribution of the workspace's replicas and the
// pairs that disagree most, and recommends what to do.
//
// Every pairwise loop visits the listed modules in list order, i from first
// to last and j after i, so sums come out in one fixed order. The loops are
// quadratic in the module count by design; the graph is read once into dense
// ids (a name listed twice is one id) so that each pair costs two array reads
// and no text.
//
// Invariants: nothing here fails; every function is pure, keeps nothing
// between calls and may be called from any thread. Numbers are doubles and
// the order on them is the total order (`std::strong_order`).
#pragma once

#include "zavel-ensemble/src/overlap.hpp"

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_ensemble::sbm {

/// Products of the records of the block model and the report.
inline constexpr std::string_view MODULE_GRAPH_PRODUCT = "zavel-ensemble.module-graph";
inline constexpr std::string_view MODULE_GRAPH_EDGE_PRODUCT = "zavel-ensemble.module-graph-edge";
inline constexpr std::string_view PARTITION_ESTIMATE_PRODUCT = "zavel-ensemble.partition-estimate";
inline constexpr std::string_view PARTITION_HYPOTHESIS_RESULT_PRODUCT =
    "zavel-ensemble.partition-hypothesis-result";
inline constexpr std::string_view SBM_DETECTABILITY_THRESHOLD_PRODUCT =
    "zavel-ensemble.sbm-detectability-threshold";
inline constexpr std::string_view CRITICAL_EXPONENT_ANNOTATION_PRODUCT =
    "zavel-ensemble.critical-exponent-annotation";
inline constexpr std::string_view RG_EXPONENT_HANDLE_PRODUCT = "zavel-ensemble.rg-exponent-handle";
inline constexpr std::string_view OUTCOME_PROJECTION_POLICY_PRODUCT =
    "zavel-ensemble.outcome-projection-policy";
inline constexpr std::string_view REPORT_OPTIONS_PRODUCT = "zavel-ensemble.report-options";
inline constexpr std::string_view CROSS_FILE_INCONSISTENCY_REPORT_PRODUCT =
    "zavel-ensemble.cross-file-inconsistency-report";

/// The fixed texts of every report, which the replica-ensemble rule family
/// reads back.
inline constexpr std::string_view REPORT_MECHANISM_SCOPE =
    "productWiredCrossFileConsistencyHintSubstrate";
inline constexpr std::string_view REPORT_PRODUCT_SURFACE = "defaultCrossFileConsistencyHint";

/// One dependency between two modules, as the caller read it.
struct ModuleGraphEdgeV0 {
  std::string from_module{};
  std::string to_module{};
  std::string edge_kind{};  // carried along, never read
  bool operator==(const ModuleGraphEdgeV0&) const = default;
};

/// A workspace's modules and the edges between them. An edge may name a
/// module that `modules` does not list: it counts in the edge count, in the
/// degree of its listed end and in the connected components, but it is never
/// one of the module pairs the model scores.
struct ModuleGraphV0 {
  std::string workspace_root{};
  std::vector<std::string> modules{};  // module paths, in the order of every pairwise loop
  std::vector<ModuleGraphEdgeV0> edges{};
  bool operator==(const ModuleGraphV0&) const = default;
};

/// An unordered module pair as owned names, the smaller first.
using CanonicalPair = std::pair<std::string, std::string>;

/// (a, b) or (b, a), whichever puts the bytewise smaller name first (a proper
/// prefix is smaller); equal names give (a, a).
CanonicalPair canonical_pair(std::string_view a, std::string_view b);

/// Union-find parents by name; a name missing from the map is its own root.
using ParentMap = std::map<std::string, std::string, std::less<>>;

/// The root of `name`: follow parents until a name that is its own parent or
/// has none. Nothing is compressed. A map with a cycle, which no union of
/// roots builds, stops after as many steps as it has entries.
std::string find(const ParentMap& parents, std::string_view name);

/// The hypotheses a partition is built from, numbered as they are ordered.
enum class PartitionHypothesisKind : uint8_t {
  TopLevelDirectory = 0,    // a block per first path segment other than "src"
  ConnectedComponents = 1,  // a block per connected component of the edges
  Brand = 2,                // the path contains "brand" or not
  DegreeAboveMedian = 3,    // the degree is above the lower median or not
  Custom = 4,               // the path contains the label's text or not
};

constexpr std::array<std::string_view, 5> enum_texts(PartitionHypothesisKind) {
  return {"topLevelDirectory", "connectedComponents", "brand", "degreeAboveMedian", "custom"};
}

/// A hypothesis: its kind and, for `Custom`, the text a path is tested for.
/// Ordered by kind and then by text, bytewise.
struct PartitionHypothesisLabel {
  PartitionHypothesisKind kind = PartitionHypothesisKind::TopLevelDirectory;
  std::string custom_text{};  // empty unless `kind` is `Custom`; empty is in every path
  auto operator<=>(const PartitionHypothesisLabel&) const = default;
};

/// Block numbers by module name.
using PartitionAssignment = std::map<std::string, uint32_t, std::less<>>;

/// A partition of the listed modules.
struct PartitionEstimateV0 {
  PartitionAssignment assignment{};
  /// Per block number present, ascending, the modules carrying it.
  std::vector<uint64_t> block_sizes{};
  bool operator==(const PartitionEstimateV0&) const = default;
};

/// The score of one hypothesis against the one-block model.
struct PartitionHypothesisResultV0 {
  PartitionHypothesisLabel label{};
  PartitionEstimateV0 estimate{};
  std::optional<double> p_value{};  // always present, in [0, 1]
  double signal_to_noise_ratio = 0;
  double log_likelihood = 0;
  double aic = 0;
  double bic = 0;
  uint64_t block_count = 1;  // at least 1, even with no modules
  bool operator==(const PartitionHypothesisResultV0&) const = default;
};

enum class DetectabilityPhase : uint8_t { Detectable = 0, NearThreshold = 1, Undetectable = 2 };

constexpr std::array<std::string_view, 3> enum_texts(DetectabilityPhase) {
  return {"detectable", "nearThreshold", "undetectable"};
}

/// `Auto` picks by module count; only options carry it.
enum class SampleRegime : uint8_t { Auto = 0, Standard = 1, SmallGraph = 2 };

constexpr std::array<std::string_view, 3> enum_texts(SampleRegime) {
  return {"auto", "standard", "smallGraph"};
}

/// Which side of the threshold ratio 1 a ratio lies on. `OnThreshold` keeps
/// its number free and is never produced: a ratio of exactly 1 is at or above.
enum class ThresholdSide : uint8_t { AtOrAbove = 0, OnThreshold = 1, Below = 2 };

constexpr std::array<std::string_view, 3> enum_texts(ThresholdSide) {
  return {"atOrAbove", "onThreshold", "below"};
}

/// The band around the threshold a ratio lies in. Numbered differently from
/// `DetectabilityPhase`, which splits at the same two ratios.
enum class CriticalityClass : uint8_t { BelowBand = 0, AboveBand = 1, WithinBand = 2 };

constexpr std::array<std::string_view, 3> enum_texts(CriticalityClass) {
  return {"belowBand", "aboveBand", "withinBand"};
}

/// A handle on renormalisation-group exponents that the caller attaches to a
/// report. Nothing here reads its fields; they are copied unchanged.
struct RgExponentHandleV0 {
  std::vector<std::string> exponents{};
  std::string universality_class{};
  std::optional<std::string> source{};
  bool operator==(const RgExponentHandleV0&) const = default;
};

/// How far a detectability ratio lies from the threshold 1.
struct CriticalExponentAnnotationV0 {
  RgExponentHandleV0 handle{};
  double distance_to_criticality = 0;  // |ratio - 1|
  ThresholdSide threshold_side = ThresholdSide::AtOrAbove;
  CriticalityClass criticality_class = CriticalityClass::BelowBand;
  bool operator==(const CriticalExponentAnnotationV0&) const = default;
};

/// Whether the best hypothesis finds a block structure.
struct SBMDetectabilityThresholdV0 {
  std::string workspace_root{};
  PartitionEstimateV0 estimate{};  // of the best hypothesis
  PartitionHypothesisLabel best_hypothesis{};
  std::vector<PartitionHypothesisResultV0> hypotheses{};            // best first
  std::optional<CriticalExponentAnnotationV0> critical_exponent{};  // only with a handle
  uint64_t module_count = 0;  // entries of `modules`, repeats included
  uint64_t edge_count = 0;    // distinct unordered pairs of distinct names
  double within_block_probability = 0;
  double between_block_probability = 0;
  double signal_to_noise_ratio = 0;
  uint64_t block_count = 1;
  double detectability_ratio = 0;  // the signal-to-noise ratio; the threshold is 1
  DetectabilityPhase phase = DetectabilityPhase::Undetectable;
  SampleRegime regime = SampleRegime::SmallGraph;  // never `Auto`
  bool operator==(const SBMDetectabilityThresholdV0&) const = default;
};

/// Edge probabilities of a partition, each 0 when it has no pair.
struct EdgeProbabilities {
  double within = 0;   // edges among the module pairs in one block, per such pair
  double between = 0;  // the same for pairs in different blocks
  bool operator==(const EdgeProbabilities&) const = default;
};

/// Counts, over the module pairs, those in one block and in different blocks
/// and the edges among each. A module the assignment lacks is in the block
/// "absent", shared by every such module; an empty assignment puts every
/// pair within one block.
EdgeProbabilities edge_probabilities(const ModuleGraphV0& graph,
                                     const PartitionAssignment& assignment);

/// The sum, over the module pairs in loop order, of ln p for an edge and
/// ln(1 - p) for a non-edge, p being `within` for a pair in one block and
/// `between` otherwise, clamped to [1e-6, 1 - 1e-6]. 0 for fewer than two
/// modules.
double log_likelihood(const ModuleGraphV0& graph, const PartitionAssignment& assignment,
                      double within, double between);

/// Builds the partition of `label` and scores it against one block of
/// density edge count / module pairs. The p-value is 1 when the partition
/// fits no better than one block.
PartitionHypothesisResultV0 evaluate_partition_hypothesis(const PartitionHypothesisLabel& label,
                                                          const ModuleGraphV0& graph);

/// `Detectable` from 1.1 up, `NearThreshold` from 0.9 up, else (NaN too)
/// `Undetectable`.
DetectabilityPhase detectability_phase(double ratio);

/// `handle` with the distance of `ratio` from 1 and its side and band.
CriticalExponentAnnotationV0 annotate_critical_exponent(RgExponentHandleV0 handle, double ratio);

/// Scores every hypothesis of `labels` (just `DegreeAboveMedian` when there
/// is none) and ranks them by BIC, ascending in the total order, ties by
/// label; the first decides. The regime is `regime_override` unless that is
/// `Auto`, then `SmallGraph` below four listed modules and `Standard` from
/// four. The annotation is there only with a handle.
SBMDetectabilityThresholdV0
compute_sbm_detectability(std::string_view workspace_root, const ModuleGraphV0& graph,
                          SampleRegime regime_override,
                          std::span<const PartitionHypothesisLabel> labels,
                          std::optional<RgExponentHandleV0> exponent_handle);

/// The kinds of outcome a projection policy compares, as flags.
struct OutcomeProjectionPolicyV0 {
  bool reserved = false;  // no policy sets it
  bool projects_inherited = false;
  bool projects_ranked = false;
  bool projects_other_kinds = false;
  bool operator==(const OutcomeProjectionPolicyV0&) const = default;
};

/// The flags of `policy`: ranked outcomes from `DefiniteAndRanked` on,
/// inherited and other kinds under `AllOutcomes` only.
OutcomeProjectionPolicyV0 projection_policy_flags(overlap::OutcomeProjectionPolicy policy);

enum class InconsistencyRecommendation : uint8_t {
  NoActionNeeded = 0,
  InvestigateRsbBroken = 1,
  UndetectablePhase = 2,
};

constexpr std::array<std::string_view, 3> enum_texts(InconsistencyRecommendation) {
  return {"noActionNeeded", "investigateRsbBroken", "undetectablePhase"};
}

/// `UndetectablePhase` when no block structure is detectable;
/// `InvestigateRsbBroken` when one is and the replicas' overlaps have two
/// peaks; `NoActionNeeded` otherwise, near the threshold too.
InconsistencyRecommendation recommend_for(DetectabilityPhase phase, overlap::Modality modality);

}  // namespace zavel_ensemble::sbm

namespace zavel_ensemble::types {

/// The hypotheses a report scores unless told otherwise, in this order.
std::vector<sbm::PartitionHypothesisLabel> default_report_hypotheses();

/// What a cross-file inconsistency report compares and scores. Every
/// default is the batch runner's.
struct ReportOptionsV0 {
  overlap::PairSelectionV0 pair_selection{};  // every pair
  /// Degree above the median, connected components, top-level directory.
  std::vector<sbm::PartitionHypothesisLabel> hypotheses = default_report_hypotheses();
  std::optional<sbm::RgExponentHandleV0> rg_exponent{};  // no annotation
  sbm::SampleRegime regime_override = sbm::SampleRegime::Auto;
  bool operator==(const ReportOptionsV0&) const = default;
};

}  // namespace zavel_ensemble::types

namespace zavel_ensemble::sbm {

/// The five replica pairs that agree least; one implementation with the
/// overlap module's.
using overlap::top_disagreement_pairs;

/// Where the replicas of a workspace disagree and whether its module graph
/// explains it.
struct CrossFileInconsistencyReportV0 {
  overlap::ReplicaOverlapDistributionV0 distribution{};  // of the selected pairs
  std::string workspace_root{};
  SBMDetectabilityThresholdV0 detectability{};
  std::vector<overlap::ReplicaOverlapV0> top_disagreement_pairs{};  // at most 5
  PartitionHypothesisLabel reference_hypothesis{PartitionHypothesisKind::TopLevelDirectory};
  OutcomeProjectionPolicyV0 projection_policy{};
  std::string mechanism_scope{REPORT_MECHANISM_SCOPE};
  std::string product_surface{REPORT_PRODUCT_SURFACE};
  bool default_product_decision_mechanism = false;
  InconsistencyRecommendation recommendation = InconsistencyRecommendation::NoActionNeeded;
  bool operator==(const CrossFileInconsistencyReportV0&) const = default;
};

/// The report of `snapshots` and `graph`: the distribution of the overlaps
/// of the pairs the options select, in their order; the detectability under
/// the options' hypotheses, regime and handle; the five pairs that agree
/// least (the first pairs by index, within the options' limit); and the
/// recommendation of `recommend_for`. A present `external_weight` is the
/// distribution's low-overlap weight.
CrossFileInconsistencyReportV0 build_cross_file_inconsistency_report(
    std::string_view workspace_root, std::span<const overlap::ReplicaSnapshotV0> snapshots,
    const ModuleGraphV0& graph, overlap::OutcomeProjectionPolicy policy,
    const types::ReportOptionsV0& options, std::optional<double> external_weight);

/// Each record writes its head (schemaVersion, product, layerMarker,
/// featureGate) and then every key in declaration order, null for an absent
/// value and for a number that is not finite. A label is its kind's text,
/// or {"custom": text}.
void write_json(json_writer::JsonSink& sink, const PartitionHypothesisLabel& label);
void write_json(json_writer::JsonSink& sink, const ModuleGraphEdgeV0& edge);
void write_json(json_writer::JsonSink& sink, const ModuleGraphV0& graph);
void write_json(json_writer::JsonSink& sink, const PartitionEstimateV0& estimate);
void write_json(json_writer::JsonSink& sink, const PartitionHypothesisResultV0& result);
void write_json(json_writer::JsonSink& sink, const RgExponentHandleV0& handle);
void write_json(json_writer::JsonSink& sink, const CriticalExponentAnnotationV0& annotation);
void write_json(json_writer::JsonSink& sink, const SBMDetectabilityThresholdV0& threshold);
void write_json(json_writer::JsonSink& sink, const OutcomeProjectionPolicyV0& policy);
void write_json(json_writer::JsonSink& sink, const CrossFileInconsistencyReportV0& report);

}  // namespace zavel_ensemble::sbm

namespace zavel_ensemble::types {

/// A pair selection is its mode's text, or {"mostSitesFirst": limit} and
/// {"hashOrder": limit} for the modes that carry a limit.
void write_json(json_writer::JsonSink& sink, const ReportOptionsV0& options);

}  // namespace zavel_ensemble::types
