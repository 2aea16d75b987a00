/*
 * Splits a module graph into blocks under several hypotheses, scores each split, and turns the
 * best one into a detectability verdict, a cross-file report and JSON. A graph is first read into
 * an index of dense ids. Each label then becomes one block number per listed id, and two passes
 * over the module pairs give the edge probabilities and the log-likelihood under them. The index
 * and the one-block likelihood are computed once and shared by the labels of a run, which are then
 * ranked by BIC. The index holds views into the graph's strings, so the graph must stay alive and
 * unchanged while it is in use.
 */
#include "zavel-ensemble/src/sbm.hpp"

#include "zavel-ensemble/src/record_head.hpp"

#include "base/src/enum_text.hpp"
#include "base/src/saturating.hpp"
#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace zavel_ensemble::sbm {

CanonicalPair canonical_pair(std::string_view a, std::string_view b) {
  if (b < a) return {std::string(b), std::string(a)};
  return {std::string(a), std::string(b)};
}

std::string find(const ParentMap& parents, std::string_view name) {
  std::string_view root = name;
  // The step bound is what ends the walk on a cycle: with a -> b and b -> a it takes two steps and
  // returns the name it started from. A chain without a cycle uses each entry at most once, so the
  // bound never cuts it short.
  for (std::size_t step = 0; step < parents.size(); ++step) {
    const auto parent = parents.find(root);
    if (parent == parents.end() || parent->second == root) break;
    root = parent->second;
  }
  // `root` views either the caller's text or a string inside the map; the copy frees the result
  // from both.
  return std::string(root);
}

namespace {

// These bounds keep both ln p and ln(1 - p) finite. A graph without edges has density 0 and a
// fully linked block has probability 1, and either would otherwise bring in the logarithm of 0.
constexpr double MIN_PROBABILITY = 0.000001;
constexpr double MAX_PROBABILITY = 0.999999;

// The graph read once. Names get dense ids, the listed modules first in the
// order they first appear, then the names only edges give; a pair test is
// then an array read, never a text compare or a hash.
struct ModuleIndex {
  std::vector<std::string_view> names{};  // by id, views into the graph
  std::size_t listed_count = 0;           // ids below it are listed modules
  std::vector<uint32_t> listed_ids{};     // per entry of `modules`, repeats included
  /// The edge set: one pair of ids, the smaller first, per unordered pair of
  /// distinct names; ascending.
  std::vector<std::pair<uint32_t, uint32_t>> edge_pairs{};
  /// The listed neighbours of listed module u are
  /// `neighbours[neighbour_begin[u] .. neighbour_begin[u + 1])`.
  std::vector<uint32_t> neighbour_begin{};
  // An edge between two listed modules is stored twice, once under each end. Edges with an
  // unlisted end are left out.
  std::vector<uint32_t> neighbours{};

  // `module` must be a listed id: `neighbour_begin` has just `listed_count` + 1 entries, so the id
  // of a name that only edges give would read past its end.
  std::span<const uint32_t> neighbours_of(uint32_t module) const {
    return std::span(neighbours)
        .subspan(neighbour_begin[module], neighbour_begin[module + 1] - neighbour_begin[module]);
  }
};

// `graph` must outlive the index, which holds views of its names.
ModuleIndex index_module_graph(const ModuleGraphV0& graph) {
  ModuleIndex index;
  std::unordered_map<std::string_view, uint32_t> ids;
  // An upper bound: one name per module entry and two per edge, so the map does not rehash while
  // it fills.
  ids.reserve(graph.modules.size() + 2 * graph.edges.size());
  const auto intern = [&](std::string_view name) {
    // The candidate id is the current length of `names`, so pushing the name right after a
    // successful insert keeps `names[id]` equal to the name. A repeated name gets the id it
    // already has.
    const auto [entry, is_new] = ids.try_emplace(name, static_cast<uint32_t>(index.names.size()));
    if (is_new) index.names.push_back(name);
    return entry->second;
  };
  index.listed_ids.reserve(graph.modules.size());
  for (const std::string& module : graph.modules) index.listed_ids.push_back(intern(module));
  // Taken before any edge is interned. This is what makes `id < listed_count` a complete test for
  // a listed module.
  index.listed_count = index.names.size();

  index.edge_pairs.reserve(graph.edges.size());
  for (const ModuleGraphEdgeV0& edge : graph.edges) {
    // A self-edge is dropped before its name is interned, so an unlisted name that occurs only in
    // self-edges gets no id at all.
    if (edge.from_module == edge.to_module) continue;
    // `minmax` returns references to the two temporary ids, so the pair has to be copied within
    // this expression; keeping its result in an `auto` variable would leave dangling references.
    // Edges 3 -> 1 and 1 -> 3 both become (1, 3).
    index.edge_pairs.push_back(std::minmax(intern(edge.from_module), intern(edge.to_module)));
  }
  std::sort(index.edge_pairs.begin(), index.edge_pairs.end());
  // `unique` drops only adjacent repeats and so relies on the sort above. Edges that differ only
  // in direction or kind collapse into one pair here.
  index.edge_pairs.erase(std::unique(index.edge_pairs.begin(), index.edge_pairs.end()),
                         index.edge_pairs.end());

  const auto is_listed = [&](uint32_t id) { return id < index.listed_count; };
  // Counts go one slot to the right so that the running sum turns them into start offsets. Pairs
  // (0, 1) and (0, 2) over three modules count as {0, 2, 1, 1} and sum to {0, 2, 3, 4}: module 0
  // owns [0, 2), module 1 [2, 3), module 2 [3, 4). The extra entry also keeps `back()` and `end()
  // - 1` below valid when no module is listed.
  index.neighbour_begin.assign(index.listed_count + 1, 0);
  for (const auto& [a, b] : index.edge_pairs) {
    if (!is_listed(a) || !is_listed(b)) continue;
    ++index.neighbour_begin[a + 1];
    ++index.neighbour_begin[b + 1];
  }
  std::partial_sum(index.neighbour_begin.begin(), index.neighbour_begin.end(),
                   index.neighbour_begin.begin());
  index.neighbours.resize(index.neighbour_begin.back());
  // One write cursor per module, starting at its first slot. It is a copy because
  // `neighbour_begin` must keep the starts, and it leaves out the last entry, which is only an
  // end.
  std::vector<uint32_t> filled(index.neighbour_begin.begin(), index.neighbour_begin.end() - 1);
  for (const auto& [a, b] : index.edge_pairs) {
    if (!is_listed(a) || !is_listed(b)) continue;
    index.neighbours[filled[a]++] = b;
    index.neighbours[filled[b]++] = a;
  }
  return index;
}

// A listed module's block, or `ABSENT_BLOCK` for one an assignment lacks;
// absent modules share their block.
using Block = uint64_t;
// Assigned block numbers are 32 bits wide, so this 64-bit maximum can't equal one of them.
constexpr Block ABSENT_BLOCK = std::numeric_limits<Block>::max();

// Calls `visit(is_same_block, is_edge)` for every module pair in loop
// order: entry i of `modules` from first to last and every entry j after it.
// The neighbours of i are marked before its inner loop, so the edge test is
// one read; `blocks` holds the block of each listed id.
template <class Visit>
void for_each_module_pair(const ModuleIndex& index, std::span<const Block> blocks, Visit visit) {
  constexpr std::size_t UNMARKED = std::numeric_limits<std::size_t>::max();
  const std::vector<uint32_t>& modules = index.listed_ids;
  // Holds the outer position that last marked each id, not a flag, so marks from earlier rounds go
  // stale by themselves and nothing has to be cleared between rounds. `UNMARKED` can't equal a
  // position, as `i` stays below the list's size.
  std::vector<std::size_t> marked_by(index.listed_count, UNMARKED);
  for (std::size_t i = 0; i < modules.size(); ++i) {
    for (const uint32_t neighbour : index.neighbours_of(modules[i])) marked_by[neighbour] = i;
    const Block block = blocks[modules[i]];
    for (std::size_t j = i + 1; j < modules.size(); ++j) {
      // A module listed twice also forms a pair with itself: same block, and no edge, since
      // self-edges never enter the index.
      visit(blocks[modules[j]] == block, marked_by[modules[j]] == i);
    }
  }
}

// Starts from the listed ids, so names in the assignment that the graph does not list have no
// effect. The map's transparent comparator lets a view be looked up without building a string.
std::vector<Block> blocks_of_assignment(const ModuleIndex& index,
                                        const PartitionAssignment& assignment) {
  std::vector<Block> blocks(index.listed_count, ABSENT_BLOCK);
  for (std::size_t id = 0; id < index.listed_count; ++id) {
    const auto entry = assignment.find(index.names[id]);
    if (entry != assignment.end()) blocks[id] = entry->second;
  }
  return blocks;
}

EdgeProbabilities edge_probabilities_of_blocks(const ModuleIndex& index,
                                               std::span<const Block> blocks) {
  // [is_same_block]
  std::array<uint64_t, 2> pairs{};
  std::array<uint64_t, 2> edges{};
  for_each_module_pair(index, blocks, [&](bool is_same_block, bool is_edge) {
    // The flag serves as the index: false counts in slot 0, pairs across blocks, and true in slot
    // 1, pairs within one.
    ++pairs[is_same_block];
    edges[is_same_block] += is_edge;
  });
  const auto ratio = [&](std::size_t side) {
    // A single block has no pair across blocks and singleton blocks have none within, hence the
    // zero case. Four modules in blocks {0, 0, 1, 1} with edges 0-1 and 0-2 have 2 pairs within
    // and 4 between, giving 1/2 and 1/4.
    return pairs[side] == 0 ? 0.0 : static_cast<double>(edges[side]) / pairs[side];
  };
  return {.within = ratio(1), .between = ratio(0)};
}

double log_likelihood_of_blocks(const ModuleIndex& index, std::span<const Block> blocks,
                                double within, double between) {
  // The four terms a pair can add, [is_same_block][is_edge]: each is the
  // logarithm every pair of its kind would compute, and the sum still runs in
  // loop order.
  const auto terms_of = [](double probability) {
    // A probability of 1 becomes 0.999999, so an edge adds about -0.000001 and a non-edge about
    // -13.8 instead of minus infinity.
    const double p = std::clamp(probability, MIN_PROBABILITY, MAX_PROBABILITY);
    return std::array<double, 2>{std::log(1.0 - p), std::log(p)};
  };
  // The order has to match the index used below: `between` at 0 for different blocks, `within` at
  // 1 for the same block.
  const std::array<std::array<double, 2>, 2> terms = {terms_of(between), terms_of(within)};
  double sum = 0;
  for_each_module_pair(index, blocks, [&](bool is_same_block, bool is_edge) {
    // Adding pair by pair is deliberate, not a missed shortcut: multiplying the four terms by
    // their counts could round differently and change the last digits of the result.
    sum += terms[is_same_block][is_edge];
  });
  return sum;
}

// The first path segment, split at "/", that is neither empty nor "src";
// the whole path when none is.
std::string_view top_level_directory(std::string_view path) {
  // For "/src//app/x.ts" the loop passes an empty segment, "src" and another empty one, then
  // returns "app". Without a further slash `end` is the path's size, so `start` becomes size + 1
  // and ends the loop. A bare "main.ts" is its own segment, and so its own block.
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != "src") return segment;
    start = end + 1;
  }
  return path;
}

// Numbers the listed ids by their key, the first new key 0, the next 1, ...
template <class Key, class KeyOf>
std::vector<uint32_t> number_by_first_key(const ModuleIndex& index, KeyOf key_of) {
  std::map<Key, uint32_t> numbers;
  std::vector<uint32_t> blocks;
  blocks.reserve(index.listed_count);
  for (uint32_t id = 0; id < index.listed_count; ++id) {
    // The map's size is read before the insert, so numbers run from 0 without gaps: keys x, y, x
    // give 0, 1, 0. A known key keeps its first number.
    const auto entry = numbers.try_emplace(key_of(id), static_cast<uint32_t>(numbers.size())).first;
    blocks.push_back(entry->second);
  }
  return blocks;
}

// Union-find over every name of the graph. The blocks depend only on which
// names end up joined, so halving paths changes no block; it keeps a hub
// that many edges reach from costing a walk per edge.
std::vector<uint32_t> connected_component_blocks(const ModuleIndex& index) {
  // Covers unlisted names too, so listed modules a and b that are linked only through an unlisted
  // x, by edges a-x and x-b, end up in one component.
  std::vector<uint32_t> parents(index.names.size());
  std::iota(parents.begin(), parents.end(), 0u);
  // Each visited id is pointed at its grandparent on the way up. With 4 -> 3 -> 2 -> 1, a lookup
  // of 4 sets 4 -> 2 and 2 -> 1 and returns 1. A lookup therefore writes to `parents`.
  const auto root_of = [&](uint32_t id) {
    while (parents[id] != id) id = parents[id] = parents[parents[id]];
    return id;
  };
  for (const auto& [a, b] : index.edge_pairs) {
    const uint32_t root_a = root_of(a);
    const uint32_t root_b = root_of(b);
    // Only a root is ever given a new parent, and that parent is another root, so no cycle can
    // form and `root_of` ends.
    if (root_a != root_b) parents[root_b] = root_a;
  }
  // Roots are arbitrary ids and may belong to unlisted names. Renumbering by the first listed
  // module of each component gives numbers that do not depend on how the unions went.
  return number_by_first_key<uint32_t>(index, root_of);
}

// The match is on bytes, so it is case-sensitive, and it may fall anywhere in the path:
// "src/branding.ts" contains "brand". An empty text puts every module in block 1 and leaves block
// 0 without members.
std::vector<uint32_t> containing_text_blocks(const ModuleIndex& index, std::string_view text) {
  std::vector<uint32_t> blocks(index.listed_count);
  for (std::size_t id = 0; id < index.listed_count; ++id) {
    blocks[id] = index.names[id].find(text) != std::string_view::npos ? 1 : 0;
  }
  return blocks;
}

// Block 1 for a degree above the lower median of the listed modules'
// degrees; a pair counts towards its listed ends only.
std::vector<uint32_t> degree_above_median_blocks(const ModuleIndex& index) {
  std::vector<uint64_t> degrees(index.listed_count, 0);
  for (const auto& [a, b] : index.edge_pairs) {
    if (a < index.listed_count) ++degrees[a];
    if (b < index.listed_count) ++degrees[b];
  }
  std::vector<uint64_t> sorted = degrees;
  std::sort(sorted.begin(), sorted.end());
  // Degrees 1, 1, 2, 4 take index (4 - 1) / 2 = 1, so the median is 1 and the modules of degree 2
  // and 4 go to block 1. As the test below is strict, equal degrees leave every module in block 0.
  // The empty case is separate because size - 1 would wrap around.
  const uint64_t median = sorted.empty() ? 0 : sorted[(sorted.size() - 1) / 2];
  std::vector<uint32_t> blocks(index.listed_count);
  for (std::size_t id = 0; id < index.listed_count; ++id) blocks[id] = degrees[id] > median ? 1 : 0;
  return blocks;
}

// The block of each listed id under `label`.
std::vector<uint32_t> partition_blocks(const ModuleIndex& index,
                                       const PartitionHypothesisLabel& label) {
  switch (label.kind) {
  case PartitionHypothesisKind::TopLevelDirectory:
    return number_by_first_key<std::string_view>(
        index, [&](uint32_t id) { return top_level_directory(index.names[id]); });
  case PartitionHypothesisKind::ConnectedComponents:
    return connected_component_blocks(index);
  case PartitionHypothesisKind::Brand:
    return containing_text_blocks(index, "brand");
  case PartitionHypothesisKind::DegreeAboveMedian:
    return degree_above_median_blocks(index);
  case PartitionHypothesisKind::Custom:
    return containing_text_blocks(index, label.custom_text);
  }
  assert(false && "a partition hypothesis kind without a partition");
  return {};
}

PartitionEstimateV0 estimate_of_blocks(const ModuleIndex& index, std::span<const uint32_t> blocks) {
  PartitionEstimateV0 estimate;
  std::vector<uint64_t> counts;
  for (std::size_t id = 0; id < index.listed_count; ++id) {
    estimate.assignment.emplace(std::string(index.names[id]), blocks[id]);
    // Adding a `size_t` one widens the sum first, so the largest 32-bit block number can't wrap to
    // 0.
    if (blocks[id] >= counts.size()) counts.resize(blocks[id] + std::size_t{1}, 0);
    ++counts[blocks[id]];
  }
  for (const uint64_t count : counts) {
    // Block numbers without members are skipped, so a position in `block_sizes` is not always a
    // block number: if all n modules are in block 1, the counts {0, n} become {n}.
    if (count != 0) estimate.block_sizes.push_back(count);
  }
  return estimate;
}

// The upper tail of the chi-square distribution with `degrees` degrees of
// freedom at `statistic`: the Wilson-Hilferty cube root turns it into a
// normal deviate, whose tail is the Abramowitz-Stegun polynomial 26.2.17.
double chi_square_upper_tail(double statistic, double degrees) {
  // `degrees` must be above 0; `evaluate` passes at least 1. Statistic 4 with one degree gives
  // spread 2/9, z about 1.72 and a tail of about 0.043.
  const double spread = 2.0 / (9.0 * degrees);
  const double z = (std::cbrt(statistic / degrees) - (1.0 - spread)) / std::sqrt(spread);
  // The polynomial holds for z from 0 up, so it is taken at |z|; the return mirrors the tail for a
  // negative z and clamps the small overshoot an approximation may have.
  const double t = 1.0 / (1.0 + 0.2316419 * std::abs(z));
  const double density = 0.3989422804014327 * std::exp(-z * z / 2.0);
  const double tail =
      density * t *
      (0.31938153 + t * (-0.356563782 + t * (1.781477937 + t * (-1.821255978 + t * 1.330274429))));
  return std::clamp(z >= 0 ? tail : 1.0 - tail, 0.0, 1.0);
}

// The index of a graph with what every hypothesis shares: the pair count and
// the log-likelihood of one block at the graph's density.
struct ScoredGraph {
  // `index` is filled by the initialiser list, before the body reads it to work out the
  // likelihood.
  explicit ScoredGraph(const ModuleGraphV0& graph) : index(index_module_graph(graph)) {
    const uint64_t module_count = index.listed_ids.size();
    const uint64_t pair_count =
        module_count == 0 ? 0 : base::saturating_multiply(module_count, module_count - 1) / 2;
    const double density =
        pair_count == 0 ? 0.0 : static_cast<double>(index.edge_pairs.size()) / pair_count;
    const double p = std::clamp(density, MIN_PROBABILITY, MAX_PROBABILITY);
    // With every module in block 0 each pair counts as being within a block, so only the first `p`
    // takes effect.
    null_log_likelihood =
        log_likelihood_of_blocks(index, std::vector<Block>(index.listed_count, 0), p, p);
  }

  ModuleIndex index;
  double null_log_likelihood = 0;
};

// Keeps the two probabilities beside the result, whose record has no room for them; the threshold
// reports those of the best hypothesis.
struct Evaluation {
  PartitionHypothesisResultV0 result{};
  EdgeProbabilities probabilities{};
};

// The steps depend on each other: the label gives the blocks, the blocks give the observed edge
// probabilities, and these are the fitted parameters for the likelihood. Everything after that is
// derived from the likelihood, the probabilities and the block sizes.
Evaluation evaluate(const ScoredGraph& graph, const PartitionHypothesisLabel& label) {
  const ModuleIndex& index = graph.index;
  const std::vector<uint32_t> numbers = partition_blocks(index, label);
  PartitionEstimateV0 estimate = estimate_of_blocks(index, numbers);
  const std::vector<Block> blocks(numbers.begin(), numbers.end());
  const EdgeProbabilities p = edge_probabilities_of_blocks(index, blocks);
  const double fitted = log_likelihood_of_blocks(index, blocks, p.within, p.between);

  // Counts only blocks that have members. It is 0 just when no module is listed, and the floors
  // below keep the later divisions and logarithms defined in that case.
  const uint64_t k = estimate.block_sizes.size();
  const uint64_t block_count = std::max<uint64_t>(k, 1);
  const uint64_t assigned = estimate.assignment.size();
  const double mean_block_size =
      k == 0 ? 1.0 : std::max(static_cast<double>(assigned) / static_cast<double>(k), 1.0);

  // A partition can score below the one-block model; it then counts as no improvement, which sets
  // the statistic to exactly 0.
  const double statistic = std::max(2.0 * (fitted - graph.null_log_likelihood), 0.0);
  const double degrees = static_cast<double>(std::max<uint64_t>(block_count - 1, 1));
  // The approximation is not exact at 0: with one degree it would give about 0.95, so a statistic
  // of 0 is mapped to 1 directly.
  const double p_value = statistic == 0 ? 1.0 : chi_square_upper_tail(statistic, degrees);

  // Blocks with more edges between them than inside get a spread of 0, hence a ratio of 0 and an
  // undetectable phase.
  const double spread = std::max(p.within - p.between, 0.0);
  const double other_blocks = k == 0 ? 0.0 : static_cast<double>(k - 1);
  // Two blocks of mean size 10 with probabilities 0.5 and 0.1 give 0.4 * 0.4 * 10 / (0.5 + 0.1),
  // about 2.67, well above the threshold 1. The floor on the divisor prevents 0 / 0 for a graph
  // without edges.
  const double signal_to_noise =
      spread * spread * mean_block_size / std::max(p.within + other_blocks * p.between, 0.000001);

  // The BIC's sample size is the number of listed entries, repeats included, not the number of
  // pairs. The floor of 1 makes its logarithm 0 for an empty graph.
  const double module_count =
      static_cast<double>(std::max<std::size_t>(index.listed_ids.size(), 1));
  // Two blocks count as 3 parameters: the AIC penalty is then 6, and for 8 modules the BIC penalty
  // is 3 ln 8, about 6.24. Lower values are better in both.
  const double parameters = static_cast<double>(block_count + 1);
  return {.result = {.label = label,
                     .estimate = std::move(estimate),
                     .p_value = p_value,
                     .signal_to_noise_ratio = signal_to_noise,
                     .log_likelihood = fitted,
                     .aic = 2.0 * parameters - 2.0 * fitted,
                     .bic = std::log(module_count) * parameters - 2.0 * fitted,
                     .block_count = block_count},
          .probabilities = p};
}

}  // namespace

EdgeProbabilities edge_probabilities(const ModuleGraphV0& graph,
                                     const PartitionAssignment& assignment) {
  // The index is built anew on every call. To score several partitions of one graph, sharing an
  // index as `ScoredGraph` does saves the repeated reading.
  const ModuleIndex index = index_module_graph(graph);
  return edge_probabilities_of_blocks(index, blocks_of_assignment(index, assignment));
}

double log_likelihood(const ModuleGraphV0& graph, const PartitionAssignment& assignment,
                      double within, double between) {
  const ModuleIndex index = index_module_graph(graph);
  return log_likelihood_of_blocks(index, blocks_of_assignment(index, assignment), within, between);
}

PartitionHypothesisResultV0 evaluate_partition_hypothesis(const PartitionHypothesisLabel& label,
                                                          const ModuleGraphV0& graph) {
  return evaluate(ScoredGraph(graph), label).result;
}

DetectabilityPhase detectability_phase(double ratio) {
  if (ratio >= 1.1) return DetectabilityPhase::Detectable;
  if (ratio >= 0.9) return DetectabilityPhase::NearThreshold;
  return DetectabilityPhase::Undetectable;
}

CriticalExponentAnnotationV0 annotate_critical_exponent(RgExponentHandleV0 handle, double ratio) {
  // The limits 1.1 and 0.9 repeat those of `detectability_phase` and have to change together with
  // them, or a report's phase and band would disagree. A ratio of 0.95 is within the band, 0.05
  // from criticality and on the side `Below`.
  const CriticalityClass band = ratio >= 1.1   ? CriticalityClass::AboveBand
                                : ratio >= 0.9 ? CriticalityClass::WithinBand
                                               : CriticalityClass::BelowBand;
  return {.handle = std::move(handle),
          .distance_to_criticality = std::abs(ratio - 1.0),
          .threshold_side = ratio >= 1.0 ? ThresholdSide::AtOrAbove : ThresholdSide::Below,
          .criticality_class = band};
}

SBMDetectabilityThresholdV0
compute_sbm_detectability(std::string_view workspace_root, const ModuleGraphV0& graph,
                          SampleRegime regime_override,
                          std::span<const PartitionHypothesisLabel> labels,
                          std::optional<RgExponentHandleV0> exponent_handle) {
  // Static because the span only points at the label and is read after this statement. The
  // fallback also guarantees at least one evaluation, which `front()` below needs.
  static const PartitionHypothesisLabel DEFAULT_LABEL{PartitionHypothesisKind::DegreeAboveMedian};
  if (labels.empty()) labels = std::span(&DEFAULT_LABEL, 1);

  const ScoredGraph scored(graph);
  std::vector<Evaluation> evaluations;
  evaluations.reserve(labels.size());
  for (const PartitionHypothesisLabel& label : labels) {
    evaluations.push_back(evaluate(scored, label));
  }
  std::stable_sort(
      evaluations.begin(), evaluations.end(), [](const Evaluation& a, const Evaluation& b) {
        // The plain `<` on doubles is no valid sort order once a NaN appears; `strong_order` is
        // total. Entries equal in both BIC and label keep the caller's order.
        const std::strong_ordering by_bic = std::strong_order(a.result.bic, b.result.bic);
        return by_bic != 0 ? by_bic < 0 : a.result.label < b.result.label;
      });

  const Evaluation& best = evaluations.front();
  const double ratio = best.result.signal_to_noise_ratio;
  // The best estimate and label are copied, not moved, because the same evaluation must still go
  // into `hypotheses` intact.
  SBMDetectabilityThresholdV0 threshold{.workspace_root = std::string(workspace_root),
                                        .estimate = best.result.estimate,
                                        .best_hypothesis = best.result.label,
                                        .hypotheses = {},
                                        .critical_exponent = std::nullopt,
                                        .module_count = graph.modules.size(),
                                        .edge_count = scored.index.edge_pairs.size(),
                                        .within_block_probability = best.probabilities.within,
                                        .between_block_probability = best.probabilities.between,
                                        .signal_to_noise_ratio = ratio,
                                        .block_count = best.result.block_count,
                                        .detectability_ratio = ratio,
                                        .phase = detectability_phase(ratio),
                                        .regime =
                                            regime_override != SampleRegime::Auto ? regime_override
                                            : graph.modules.size() < 4 ? SampleRegime::SmallGraph
                                                                       : SampleRegime::Standard};
  if (exponent_handle) {
    threshold.critical_exponent = annotate_critical_exponent(std::move(*exponent_handle), ratio);
  }
  threshold.hypotheses.reserve(evaluations.size());
  for (Evaluation& evaluation : evaluations) {
    // Leaves `best` referring to a moved-from result, so nothing may read it from here on; `ratio`
    // was copied earlier for this reason.
    threshold.hypotheses.push_back(std::move(evaluation.result));
  }
  return threshold;
}

OutcomeProjectionPolicyV0 projection_policy_flags(overlap::OutcomeProjectionPolicy policy) {
  using overlap::OutcomeProjectionPolicy;
  // `projects_ranked` is set for anything but `DefiniteOnly`, so a policy added to the enum would
  // turn it on without a change here, while the other two flags would stay off.
  return {.reserved = false,
          .projects_inherited = policy == OutcomeProjectionPolicy::AllOutcomes,
          .projects_ranked = policy != OutcomeProjectionPolicy::DefiniteOnly,
          .projects_other_kinds = policy == OutcomeProjectionPolicy::AllOutcomes};
}

InconsistencyRecommendation recommend_for(DetectabilityPhase phase, overlap::Modality modality) {
  // Tested first, so an undetectable graph gets this answer even when the overlaps have two peaks.
  if (phase == DetectabilityPhase::Undetectable)
    return InconsistencyRecommendation::UndetectablePhase;
  if (phase == DetectabilityPhase::Detectable && modality == overlap::Modality::TwoPeaks) {
    return InconsistencyRecommendation::InvestigateRsbBroken;
  }
  return InconsistencyRecommendation::NoActionNeeded;
}

CrossFileInconsistencyReportV0 build_cross_file_inconsistency_report(
    std::string_view workspace_root, std::span<const overlap::ReplicaSnapshotV0> snapshots,
    const ModuleGraphV0& graph, overlap::OutcomeProjectionPolicy policy,
    const types::ReportOptionsV0& options, std::optional<double> external_weight) {
  const std::vector<overlap::IndexPair> pairs =
      overlap::selected_pair_indices(snapshots, options.pair_selection);
  const overlap::ReplicaOverlapIndex index(snapshots, policy);
  std::vector<double> overlaps;
  overlaps.reserve(pairs.size());
  // Follows the order of `pairs`, so the distribution receives the overlaps in the order the
  // selection gives.
  for (const auto& [i, j] : pairs) overlaps.push_back(index.overlap(i, j));

  // Members not named here, such as `reference_hypothesis` and `mechanism_scope`, keep the
  // defaults of the struct. The options are only read, so the exponent handle is copied and the
  // caller's options stay usable.
  CrossFileInconsistencyReportV0 report{
      .distribution = overlap::distribution_from_overlaps(workspace_root, snapshots.size(), policy,
                                                          overlaps, external_weight),
      .workspace_root = std::string(workspace_root),
      .detectability = compute_sbm_detectability(workspace_root, graph, options.regime_override,
                                                 options.hypotheses, options.rg_exponent),
      .top_disagreement_pairs = top_disagreement_pairs(index, options.pair_selection),
      .projection_policy = projection_policy_flags(policy),
  };
  // Set last because it needs the phase and the modality already stored in the report.
  report.recommendation = recommend_for(report.detectability.phase, report.distribution.modality);
  return report;
}

using json_record::field;

void write_json(json_writer::JsonSink& sink, const PartitionHypothesisLabel& label) {
  // A `custom_text` set on any other kind is not written, so two labels that compare unequal can
  // have the same JSON.
  if (label.kind != PartitionHypothesisKind::Custom) {
    sink.string(base::enum_text(label.kind));
    return;
  }
  sink.begin_object();
  sink.string_member(base::enum_text(label.kind), label.custom_text);
  sink.end_object();
}

using Edge = ModuleGraphEdgeV0;
// In this and the following tables the JSON keys are spelt out apart from the members, so renaming
// a member leaves the output as it is, while editing a key changes what readers of the record see.
constexpr auto MODULE_GRAPH_EDGE_TABLE = json_record::named_table<Edge>(
    "struct ModuleGraphEdgeV0", record_head(MODULE_GRAPH_EDGE_PRODUCT),
    field("fromModule", &Edge::from_module), field("toModule", &Edge::to_module),
    field("edgeKind", &Edge::edge_kind));

using Graph = ModuleGraphV0;
constexpr auto MODULE_GRAPH_TABLE = json_record::named_table<Graph>(
    "struct ModuleGraphV0", record_head(MODULE_GRAPH_PRODUCT),
    field("workspaceRoot", &Graph::workspace_root), field("modules", &Graph::modules),
    field("edges", &Graph::edges));

using Estimate = PartitionEstimateV0;
// `assignment` is an ordered map, so it iterates by name, bytewise, whatever the order of the
// graph's module list.
constexpr auto PARTITION_ESTIMATE_TABLE = json_record::named_table<Estimate>(
    "struct PartitionEstimateV0", record_head(PARTITION_ESTIMATE_PRODUCT),
    field("assignment", &Estimate::assignment), field("blockSizes", &Estimate::block_sizes));

using Result = PartitionHypothesisResultV0;
constexpr auto PARTITION_HYPOTHESIS_RESULT_TABLE = json_record::named_table<Result>(
    "struct PartitionHypothesisResultV0", record_head(PARTITION_HYPOTHESIS_RESULT_PRODUCT),
    field("label", &Result::label), field("estimate", &Result::estimate),
    field("pValue", &Result::p_value), field("signalToNoiseRatio", &Result::signal_to_noise_ratio),
    field("logLikelihood", &Result::log_likelihood), field("aic", &Result::aic),
    field("bic", &Result::bic), field("blockCount", &Result::block_count));

using Handle = RgExponentHandleV0;
constexpr auto RG_EXPONENT_HANDLE_TABLE = json_record::named_table<Handle>(
    "struct RgExponentHandleV0", record_head(RG_EXPONENT_HANDLE_PRODUCT),
    field("exponents", &Handle::exponents), field("universalityClass", &Handle::universality_class),
    field("source", &Handle::source));

using Annotation = CriticalExponentAnnotationV0;
constexpr auto CRITICAL_EXPONENT_ANNOTATION_TABLE = json_record::named_table<Annotation>(
    "struct CriticalExponentAnnotationV0", record_head(CRITICAL_EXPONENT_ANNOTATION_PRODUCT),
    field("handle", &Annotation::handle),
    field("distanceToCriticality", &Annotation::distance_to_criticality),
    field("thresholdSide", &Annotation::threshold_side),
    field("criticalityClass", &Annotation::criticality_class));

using Threshold = SBMDetectabilityThresholdV0;
constexpr auto SBM_DETECTABILITY_THRESHOLD_TABLE = json_record::named_table<Threshold>(
    "struct SBMDetectabilityThresholdV0", record_head(SBM_DETECTABILITY_THRESHOLD_PRODUCT),
    field("workspaceRoot", &Threshold::workspace_root), field("estimate", &Threshold::estimate),
    field("bestHypothesis", &Threshold::best_hypothesis),
    field("hypotheses", &Threshold::hypotheses),
    field("criticalExponent", &Threshold::critical_exponent),
    field("moduleCount", &Threshold::module_count), field("edgeCount", &Threshold::edge_count),
    field("withinBlockProbability", &Threshold::within_block_probability),
    field("betweenBlockProbability", &Threshold::between_block_probability),
    field("signalToNoiseRatio", &Threshold::signal_to_noise_ratio),
    field("blockCount", &Threshold::block_count),
    field("detectabilityRatio", &Threshold::detectability_ratio), field("phase", &Threshold::phase),
    field("regime", &Threshold::regime));

using Policy = OutcomeProjectionPolicyV0;
constexpr auto OUTCOME_PROJECTION_POLICY_TABLE = json_record::named_table<Policy>(
    "struct OutcomeProjectionPolicyV0", record_head(OUTCOME_PROJECTION_POLICY_PRODUCT),
    field("reserved", &Policy::reserved), field("projectsInherited", &Policy::projects_inherited),
    field("projectsRanked", &Policy::projects_ranked),
    field("projectsOtherKinds", &Policy::projects_other_kinds));

using Report = CrossFileInconsistencyReportV0;
constexpr auto CROSS_FILE_INCONSISTENCY_REPORT_TABLE = json_record::named_table<Report>(
    "struct CrossFileInconsistencyReportV0", record_head(CROSS_FILE_INCONSISTENCY_REPORT_PRODUCT),
    field("distribution", &Report::distribution), field("workspaceRoot", &Report::workspace_root),
    field("detectability", &Report::detectability),
    field("topDisagreementPairs", &Report::top_disagreement_pairs),
    field("referenceHypothesis", &Report::reference_hypothesis),
    field("projectionPolicy", &Report::projection_policy),
    field("mechanismScope", &Report::mechanism_scope),
    field("productSurface", &Report::product_surface),
    field("defaultProductDecisionMechanism", &Report::default_product_decision_mechanism),
    field("recommendation", &Report::recommendation));

void write_json(json_writer::JsonSink& sink, const ModuleGraphEdgeV0& edge) {
  json_record::write_object(sink, edge, MODULE_GRAPH_EDGE_TABLE);
}

void write_json(json_writer::JsonSink& sink, const ModuleGraphV0& graph) {
  json_record::write_object(sink, graph, MODULE_GRAPH_TABLE);
}

void write_json(json_writer::JsonSink& sink, const PartitionEstimateV0& estimate) {
  json_record::write_object(sink, estimate, PARTITION_ESTIMATE_TABLE);
}

void write_json(json_writer::JsonSink& sink, const PartitionHypothesisResultV0& result) {
  json_record::write_object(sink, result, PARTITION_HYPOTHESIS_RESULT_TABLE);
}

void write_json(json_writer::JsonSink& sink, const RgExponentHandleV0& handle) {
  json_record::write_object(sink, handle, RG_EXPONENT_HANDLE_TABLE);
}

void write_json(json_writer::JsonSink& sink, const CriticalExponentAnnotationV0& annotation) {
  json_record::write_object(sink, annotation, CRITICAL_EXPONENT_ANNOTATION_TABLE);
}

void write_json(json_writer::JsonSink& sink, const SBMDetectabilityThresholdV0& threshold) {
  json_record::write_object(sink, threshold, SBM_DETECTABILITY_THRESHOLD_TABLE);
}

void write_json(json_writer::JsonSink& sink, const OutcomeProjectionPolicyV0& policy) {
  json_record::write_object(sink, policy, OUTCOME_PROJECTION_POLICY_TABLE);
}

void write_json(json_writer::JsonSink& sink, const CrossFileInconsistencyReportV0& report) {
  json_record::write_object(sink, report, CROSS_FILE_INCONSISTENCY_REPORT_TABLE);
}

}  // namespace zavel_ensemble::sbm

namespace zavel_ensemble::types {

std::vector<sbm::PartitionHypothesisLabel> default_report_hypotheses() {
  using sbm::PartitionHypothesisKind;
  // The order does not decide the winner: ranking is by BIC and then by label. If the directories
  // and the components give the same single block, their BICs are equal and `TopLevelDirectory`
  // comes first because its kind has the lower number.
  return {{PartitionHypothesisKind::DegreeAboveMedian},
          {PartitionHypothesisKind::ConnectedComponents},
          {PartitionHypothesisKind::TopLevelDirectory}};
}

namespace {

// A selection as its mode's text, or as the mode keyed to its limit for the
// modes that read one.
struct PairSelectionCodec {
  static void write(json_writer::JsonSink& sink, const overlap::PairSelectionV0& selection) {
    using overlap::PairSelectionMode;
    const std::string_view mode = base::enum_text(selection.mode);
    // A new mode that reads `pair_limit` has to be added to this test, or it would be written as
    // bare text and its limit lost.
    if (selection.mode != PairSelectionMode::MostSitesFirst &&
        selection.mode != PairSelectionMode::HashOrder) {
      sink.string(mode);
      return;
    }
    sink.begin_object();
    sink.unsigned_integer_member(mode, selection.pair_limit);
    sink.end_object();
  }
};

}  // namespace

using Options = ReportOptionsV0;
// Only the pair selection names a codec, because its JSON shape depends on the mode and is not a
// fixed list of keys.
constexpr auto REPORT_OPTIONS_TABLE = json_record::named_table<Options>(
    "struct ReportOptionsV0", record_head(sbm::REPORT_OPTIONS_PRODUCT),
    json_record::field("pairSelection", &Options::pair_selection, PairSelectionCodec{}),
    json_record::field("hypotheses", &Options::hypotheses),
    json_record::field("rgExponent", &Options::rg_exponent),
    json_record::field("regimeOverride", &Options::regime_override));

void write_json(json_writer::JsonSink& sink, const ReportOptionsV0& options) {
  json_record::write_object(sink, options, REPORT_OPTIONS_TABLE);
}

}  // namespace zavel_ensemble::types
