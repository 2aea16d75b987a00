// A stochastic block model over a workspace's module graph: partitions of the
// modules are built from a few hypotheses (top-level directory, connected
// components, a text in the path, degree above the median), each is scored
// against the one-block model (log-likelihood, likelihood-ratio p-value, AIC,
// BIC, signal-to-noise ratio), and the best by BIC tells whether a block
// structure is detectable.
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

}  // namespace zavel_ensemble::sbm
