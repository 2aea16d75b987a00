// Where the current text of an execution came from: the span coordinate map
// tracks, across a chain of passes, which pieces of the current text are
// untouched copies of the initial source, and stamping ties each mutation
// span of a pass to the initial stable IR node it touches.
//
// Invariant: a segment only ever covers untouched bytes: its current range is
// exactly as long as the initial piece it names, and segments stay ordered
// and disjoint. Pure functions; nothing fails.
#pragma once

#include "zavel-transform-cst/src/stable_ir.hpp"
#include "zavel-transform-passes/src/pass/mutation_span.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zavel_transform_passes::runtime::coordinate_map {

using model::TransformProvenanceMutationSpanV0;
using zavel_transform_cst::stable_ir::StableTransformIrNodeV0;

/// The current bytes [current_start, current_end) are a copy of the initial
/// source from `initial_start` on.
struct TransformSpanCoordinateSegmentV0 {
  uint64_t current_start = 0;
  uint64_t current_end = 0;
  uint64_t initial_start = 0;
  bool operator==(const TransformSpanCoordinateSegmentV0&) const = default;
};

/// The untouched pieces of the current text, in order. An execution starts
/// it with the one segment (0, source length, 0).
struct TransformSpanCoordinateMapV0 {
  std::vector<TransformSpanCoordinateSegmentV0> segments{};

  /// Carries the map through one pass whose changes are `spans` (source
  /// offsets into the pass input, generated ones into its output): pieces
  /// outside every span move with the length changes before them, bytes
  /// inside a span leave the map. A piece that begins where an insertion
  /// (an empty source range) sits begins after the inserted bytes. No span
  /// leaves the map as it is.
  void apply_mutation_spans(std::span<const TransformProvenanceMutationSpanV0> spans);

  bool operator==(const TransformSpanCoordinateMapV0&) const = default;
};

/// Where `position` of a pass input lands in the pass output whose changes
/// are `sorted_spans` (ordered by source range): before every span it stays,
/// after a span it moves by that span's length change, on a span's source
/// start or end it lands on its generated start or end, strictly inside a
/// span it lands nowhere (none), as it does when the result leaves the
/// offset range. At an insertion a position that begins a piece
/// (`piece_start`) lands after the inserted bytes, one that ends a piece
/// before them.
std::optional<uint64_t>
map_position_through_mutation_spans(std::span<const TransformProvenanceMutationSpanV0> sorted_spans,
                                    uint64_t position, bool piece_start);

/// The source ranges of a list of initial nodes, ordered by start for the
/// searches of `stamp_mutation_span_node_keys`, with the seed of each node's
/// key. An execution builds it once for the nodes of its input instead of
/// once per pass, and keeps it instead of the nodes, which are large: it
/// holds only what stamping reads, in 32-bit offsets (a text the lexer reads
/// is shorter than 4 GiB, its tokens' offsets are 32-bit too), so that the
/// whole run carries 24 bytes per node, and each distinct key's bytes and
/// its 4-byte end (the repeats of a build share one; a list of nodes given
/// whole keeps every seeded node's key).
class InitialNodeRanges {
public:
  /// The ranges of `nodes`, whose occurrences are below 2^32 as a list's
  /// numbering gives them.
  explicit InitialNodeRanges(std::span<const StableTransformIrNodeV0> nodes);

  struct Range {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t running_end = 0;  // the largest end of this range and those before it
    uint32_t node = 0;         // its index in the node list
  };

  std::span<const Range> by_start() const { return by_start_; }

  /// The additive key of node `node` of the list; none for a node without
  /// a seed.
  std::optional<std::string> node_key(std::size_t node) const;

private:
  friend class InitialNodeRangeSink;
  InitialNodeRanges() = default;

  static constexpr uint32_t NO_KEY = UINT32_MAX;

  // A node's seed: its semantic key is key `key` of `keys_`, which ends at
  // `key_ends_[key]` and begins where the key before it ends; NO_KEY for a
  // node without a seed. Nodes with equal keys from a build share one.
  struct Seed {
    uint32_t key = NO_KEY;
    uint32_t occurrence = 0;
  };

  // Ends a key at the end of `keys_`, which its bytes were just appended
  // to, and answers its index.
  uint32_t end_key();
  // Orders `by_start_` and sets the running ends, once every node is in.
  void order_by_start();

  std::vector<Range> by_start_;
  std::vector<Seed> seeds_;         // by node index
  std::vector<uint32_t> key_ends_;  // by key
  std::string keys_;                // every key once, one after another
};

/// Threading: as the build it is handed to.
///
/// Collects the `InitialNodeRanges` of the nodes a stable IR build hands it,
/// without the node list: what an execution keeps of its input's stable IR.
class InitialNodeRangeSink final : public zavel_transform_cst::stable_ir::StableIrNodeSink {
public:
  void begin(const zavel_transform_cst::stable_ir::StableIrNodeTotals& totals) override;
  void add(zavel_transform_cst::stable_ir::StableIrNodeEntry&& node) override;

  /// The ranges of the nodes handed on; call once, after the build.
  InitialNodeRanges finish() &&;

private:
  InitialNodeRanges ranges_;
};

/// Sets the node key of each span that lies inside one of `segments` (the
/// map as it was before the pass) to the additive key of the initial node
/// that best covers it: a node covering the span's initial range before one
/// that only overlaps it, then the shorter one, then the earlier one; absent
/// when no node overlaps. A span inside no segment (in text a pass inserted)
/// keeps its key. Nothing changes without spans or segments.
void stamp_mutation_span_node_keys(std::span<TransformProvenanceMutationSpanV0> spans,
                                   std::span<const TransformSpanCoordinateSegmentV0> segments,
                                   const InitialNodeRanges& nodes);

/// As above, with the ranges of `nodes` ordered for this call alone.
void stamp_mutation_span_node_keys(std::span<TransformProvenanceMutationSpanV0> spans,
                                   std::span<const TransformSpanCoordinateSegmentV0> segments,
                                   std::span<const StableTransformIrNodeV0> nodes);

}  // namespace zavel_transform_passes::runtime::coordinate_map
