// Fuzz target for the replica ensemble: the cross-file inconsistency report
// and the replica overlap hints. The input, any bytes, is taken apart byte by
// byte (a missing byte reads as 0) into what the callers hand over:
//   - a module graph of up to 64 modules, named by up to three path segments
//     from a small set ("src", "brand", an empty one, ...) so that repeats,
//     shared directories and paths without a directory come up, and up to
//     255 edges, whose ends are listed modules, unlisted names or the same
//     module;
//   - report options: a pair selection (mode, and a limit up to the largest
//     count), up to five hypotheses (custom texts included), a regime and
//     perhaps an exponent handle;
//   - up to eight snapshots of up to twelve sites, keys repeating, each
//     outcome a winner, a ranked set or no declarations; a projection policy
//     and an external low-overlap weight (absent, NaN, the infinities, -0.0,
//     a huge or an ordinary value);
//   - then, eight bytes each, the doubles the hints and the distribution get
//     as overlaps, with a replica count up to the largest count.
// Besides crashes, hangs and sanitizer reports, a finding is:
//   - a p-value that is absent or outside [0, 1], or a best hypothesis that
//     is not the first of the ranked list;
//   - histogram counts that do not add up to the number of values, or a
//     distribution without ten bins;
//   - a recommendation other than the one its phase and modality give, or
//     more than five top pairs;
//   - the same report written twice giving other bytes;
//   - a pair of the hints' selection that is not i < j, or more pairs than
//     the limit lets through.
//
// Build and run:
//   make fuzz-configure && ninja -C build-fuzz ensemble-fuzz
//   build-fuzz/fuzz/ensemble-fuzz build-fuzz/fuzz/ensemble-corpus fuzz/seeds/ensemble \
//     -max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "zavel-ensemble/src/overlap.hpp"
#include "zavel-ensemble/src/sbm.hpp"
#include "zavel-product-hints/src/replica_hints.hpp"

#include "json_writer/src/json_writer.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace overlap = zavel_ensemble::overlap;
namespace sbm = zavel_ensemble::sbm;
namespace hints = zavel_product_hints;
using zavel_cascade::model::CascadeDeclaration;
using zavel_cascade::model::CascadeOutcome;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "ensemble-fuzz: %s\n", what);
  std::abort();
}

// The input, a byte at a time; past its end every byte is 0.
class ByteReader {
public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint8_t next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }

  std::size_t remaining() const { return bytes_.size() - at_; }

  double next_double() {
    uint64_t bits = 0;
    for (int shift = 0; shift < 64; shift += 8) bits |= uint64_t{next()} << shift;
    return std::bit_cast<double>(bits);
  }

  // A count up to 255, or the largest count for 255 itself.
  uint64_t next_count() {
    const uint8_t byte = next();
    return byte == 255 ? std::numeric_limits<uint64_t>::max() : byte;
  }

private:
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
};

constexpr std::array<std::string_view, 8> SEGMENTS = {"src",  "brand", "",      "button",
                                                      "card", "a.css", "b.css", "src/brand"};

std::string module_name(ByteReader& reader) {
  const uint8_t shape = reader.next();
  std::string name;
  for (int segment = 0; segment <= shape % 3; ++segment) {
    if (segment != 0) name += '/';
    name += SEGMENTS[(shape >> (2 + segment)) % SEGMENTS.size()];
  }
  return name;
}

sbm::ModuleGraphV0 read_graph(ByteReader& reader) {
  sbm::ModuleGraphV0 graph{.workspace_root = "/ws", .modules = {}, .edges = {}};
  const std::size_t module_count = reader.next() % 65;
  for (std::size_t i = 0; i < module_count; ++i) graph.modules.push_back(module_name(reader));
  const std::size_t edge_count = reader.next();
  // An end past the listed modules is a name no module has.
  const auto end_name = [&](uint8_t byte) {
    return byte < graph.modules.size() ? graph.modules[byte] : "ghost-" + std::to_string(byte % 4);
  };
  for (std::size_t e = 0; e < edge_count; ++e) {
    const uint8_t from = reader.next();
    const uint8_t to = reader.next();
    graph.edges.push_back(
        {.from_module = end_name(from), .to_module = end_name(to), .edge_kind = "import"});
  }
  return graph;
}

zavel_ensemble::types::ReportOptionsV0 read_options(ByteReader& reader) {
  zavel_ensemble::types::ReportOptionsV0 options;
  options.pair_selection = {.mode = static_cast<overlap::PairSelectionMode>(reader.next() % 4),
                            .pair_limit = reader.next_count()};
  const uint8_t hypotheses = reader.next();
  if (hypotheses % 7 != 6) {  // otherwise the defaults
    options.hypotheses.clear();
    for (int h = 0; h < hypotheses % 6; ++h) {
      const uint8_t kind = reader.next();
      options.hypotheses.push_back(
          {.kind = static_cast<sbm::PartitionHypothesisKind>(kind % 5),
           .custom_text = kind % 5 == 4 ? std::string(SEGMENTS[(kind >> 3) % SEGMENTS.size()])
                                        : std::string()});
    }
  }
  const uint8_t regime = reader.next();
  options.regime_override = static_cast<sbm::SampleRegime>(regime % 3);
  if (regime & 0x80) {
    options.rg_exponent = sbm::RgExponentHandleV0{
        .exponents = {"nu"}, .universality_class = "ising", .source = std::nullopt};
  }
  return options;
}

CascadeOutcome read_outcome(ByteReader& reader) {
  const uint8_t byte = reader.next();
  const auto declaration = [](int id) {
    return CascadeDeclaration{.id = "d" + std::to_string(id)};
  };
  switch (byte % 3) {
  case 0:
    return {CascadeOutcome::Winner{.winner = declaration((byte >> 2) % 4)}};
  case 1: {
    CascadeOutcome::RankedSet set;
    for (int c = 0; c < (byte >> 2) % 4; ++c)
      set.candidates.push_back(declaration((byte >> (4 + c)) % 3));
    return {std::move(set)};
  }
  default:
    return {CascadeOutcome::NoDeclarations{}};
  }
}

std::vector<overlap::ReplicaSnapshotV0> read_snapshots(ByteReader& reader) {
  std::vector<overlap::ReplicaSnapshotV0> snapshots;
  const std::size_t count = reader.next() % 9;
  for (std::size_t r = 0; r < count; ++r) {
    overlap::ReplicaSnapshotV0 replica{.replica_id = "r" + std::to_string(reader.next() % 6),
                                       .site_outcomes = {}};
    const std::size_t sites = reader.next() % 13;
    for (std::size_t s = 0; s < sites; ++s) {
      const uint8_t key = reader.next();
      replica.site_outcomes.push_back(
          {.key = {.selector = ".item-" + std::to_string(key % 6),
                   .property = key & 0x80 ? "color" : "margin"},
           .detail = key & 0x40 ? std::optional<std::string>("detail") : std::nullopt,
           .outcome = read_outcome(reader)});
    }
    snapshots.push_back(std::move(replica));
  }
  return snapshots;
}

std::optional<double> read_weight(ByteReader& reader) {
  constexpr double INFINITE = std::numeric_limits<double>::infinity();
  switch (reader.next() % 8) {
  case 0:
    return std::nullopt;
  case 1:
    return std::numeric_limits<double>::quiet_NaN();
  case 2:
    return INFINITE;
  case 3:
    return -INFINITE;
  case 4:
    return -0.0;
  case 5:
    return std::numeric_limits<double>::max();
  case 6:
    return 0.25;
  default:
    return reader.next_double();
  }
}

std::string report_text(const sbm::CrossFileInconsistencyReportV0& report) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, report);
  return writer.take_text();
}

void check_bins(std::span<const overlap::HistogramBinV0> bins, uint64_t value_count) {
  uint64_t total = 0;
  for (const overlap::HistogramBinV0& bin : bins) total += bin.count;
  if (total != value_count) fail("histogram counts that do not add up to the values");
}

void check_report(const sbm::CrossFileInconsistencyReportV0& report) {
  const sbm::SBMDetectabilityThresholdV0& detectability = report.detectability;
  if (detectability.hypotheses.empty()) fail("a detectability without hypotheses");
  if (detectability.best_hypothesis != detectability.hypotheses.front().label) {
    fail("a best hypothesis that is not ranked first");
  }
  for (const sbm::PartitionHypothesisResultV0& result : detectability.hypotheses) {
    if (!result.p_value || !(*result.p_value >= 0 && *result.p_value <= 1)) {
      fail("a p-value outside [0, 1]");
    }
  }
  if (report.distribution.bins.size() != overlap::DISTRIBUTION_BIN_COUNT) {
    fail("a distribution without ten bins");
  }
  check_bins(report.distribution.bins, report.distribution.overlap_count);
  if (report.top_disagreement_pairs.size() > 5) fail("more than five top pairs");
  if (report.recommendation !=
      sbm::recommend_for(detectability.phase, report.distribution.modality)) {
    fail("a recommendation its phase and modality do not give");
  }
}

void check_hints(std::span<const overlap::ReplicaSnapshotV0> snapshots,
                 const overlap::PairSelectionV0& selection, std::span<const double> values,
                 std::optional<double> weight) {
  const std::vector<overlap::IndexPair> pairs =
      hints::selected_pair_indices(snapshots, selection.mode, selection.pair_limit);
  for (const auto& [i, j] : pairs) {
    if (!(i < j && j < snapshots.size()))
      fail("a selected pair that is not i < j of the snapshots");
  }
  const bool is_limited = selection.mode == overlap::PairSelectionMode::MostSitesFirst ||
                          selection.mode == overlap::PairSelectionMode::HashOrder;
  if (is_limited && pairs.size() > selection.pair_limit) fail("more pairs than the limit");

  const double mean = hints::mean(values);
  const double variance = hints::variance(values, mean);
  const std::vector<overlap::HistogramBinV0> bins = hints::histogram(values, 10);
  check_bins(bins, values.size());
  const overlap::Modality modality = hints::classify_modality(values.size(), bins, variance);
  const hints::ParisiEstimateV0 estimate = hints::parisi_estimate(modality, weight, values);
  if (estimate.weight_source > overlap::WEIGHT_SOURCE_UNAVAILABLE) fail("an unknown weight source");
  if (hints::peak_q_values(values).size() > 2) fail("more than two extreme values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  ByteReader reader({data, size});
  const sbm::ModuleGraphV0 graph = read_graph(reader);
  const zavel_ensemble::types::ReportOptionsV0 options = read_options(reader);
  const std::vector<overlap::ReplicaSnapshotV0> snapshots = read_snapshots(reader);
  const auto policy = static_cast<overlap::OutcomeProjectionPolicy>(reader.next() % 3);
  const std::optional<double> weight = read_weight(reader);

  const sbm::CrossFileInconsistencyReportV0 report = sbm::build_cross_file_inconsistency_report(
      graph.workspace_root, snapshots, graph, policy, options, weight);
  check_report(report);
  if (report_text(sbm::build_cross_file_inconsistency_report(graph.workspace_root, snapshots, graph,
                                                             policy, options, weight)) !=
      report_text(report)) {
    fail("the same report written otherwise the second time");
  }

  const uint64_t replica_count = reader.next_count();
  std::vector<double> values;
  while (reader.remaining() >= 8 && values.size() < 512) values.push_back(reader.next_double());
  const overlap::ReplicaOverlapDistributionV0 distribution =
      overlap::distribution_from_overlaps("/ws", replica_count, policy, values, weight);
  check_bins(distribution.bins, values.size());
  check_hints(snapshots, options.pair_selection, values, weight);
  return 0;
}
