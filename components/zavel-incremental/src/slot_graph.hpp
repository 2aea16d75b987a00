// The node index one planning step shares between everything it computes: a
// graph's distinct ids interned once to dense indices ("slots") in byte-wise
// id order, every supplied node's dependency list resolved once to slots, and
// the alpha-equivalence labels over it as numbers. Labelling, the shadow
// oracle and the per-node plan loop read one index instead of each sorting
// the ids and looking them up again by text.
//
// Invariants: an index holds views into the nodes it was built from, which
// must outlive it, and never changes after construction. A label is the
// FNV-1a state of its text; `base::hex16` writes it as the 16 hexadecimal
// digits `hex16` gives, so numeric order is byte-wise order. Internal to this
// component: the public functions of `lib` and the store are built on it.
#pragma once

#include "base/src/fnv1a.hpp"

#include "zavel-incremental/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_incremental {

using base::Fnv1a64;

/// A node of either record kind, viewed without copying its texts.
struct NodeView {
  std::string_view id;
  std::string_view digest;
  std::span<const std::string> dependency_ids;
};

template <class Node> std::vector<NodeView> views_of(std::span<const Node> nodes) {
  std::vector<NodeView> views;
  views.reserve(nodes.size());
  for (const Node& node : nodes) views.push_back({node.id, node.digest, node.dependency_ids});
  return views;
}

/// Marks an absent position or slot.
inline constexpr std::size_t NO_INDEX = std::numeric_limits<std::size_t>::max();

/// The distinct ids of a list of nodes as slots, each slot held by the last
/// node of its id in a stable sort by id, and every supplied node's
/// dependency list resolved to slots or to ids that name no node.
class SlotGraph {
public:
  /// `order_hint` is taken as the stable sort of `nodes` by id when it is
  /// one (as the sorted positions of an earlier graph with the same ids at
  /// the same positions are), which costs one comparison per node instead
  /// of a sort; anything else is ignored.
  explicit SlotGraph(std::span<const NodeView> nodes, std::span<const std::size_t> order_hint = {});

  /// The number of slots (distinct ids).
  std::size_t size() const { return ids_.size(); }
  std::string_view id(std::size_t slot) const { return ids_[slot]; }
  /// The position of the node holding `slot`, and that node.
  std::size_t holder(std::size_t slot) const { return holder_[slot]; }
  const NodeView& node(std::size_t slot) const { return nodes_[holder_[slot]]; }

  /// The holder's dependencies that name a node, as supplied (repeats kept).
  std::span<const std::size_t> dependencies(std::size_t slot) const {
    return node_dependencies(holder_[slot]);
  }
  /// The holder's dependency ids that name no node, as supplied.
  std::span<const std::string_view> externals(std::size_t slot) const {
    return node_externals(holder_[slot]);
  }

  /// The supplied positions in a stable sort by id.
  std::span<const std::size_t> sorted_positions() const { return sorted_; }
  std::size_t slot_of_position(std::size_t position) const { return slot_of_position_[position]; }
  /// The dependencies of the node at `position` that name a node, as slots.
  std::span<const std::size_t> node_dependencies(std::size_t position) const {
    return std::span(dependencies_)
        .subspan(dependency_begin_[position],
                 dependency_begin_[position + 1] - dependency_begin_[position]);
  }
  /// The dependency ids of the node at `position` that name no node.
  std::span<const std::string_view> node_externals(std::size_t position) const {
    return std::span(externals_)
        .subspan(external_begin_[position],
                 external_begin_[position + 1] - external_begin_[position]);
  }

  /// The slot of `id`, or none.
  std::optional<std::size_t> slot_of(std::string_view id) const;

private:
  std::span<const NodeView> nodes_;
  std::vector<std::size_t> sorted_;
  std::vector<std::size_t> slot_of_position_;
  std::vector<std::string_view> ids_;  // sorted, distinct
  // Open addressing over the slots by a hash of the id: entries are slot + 1,
  // 0 is free; at least twice as many entries as slots, a power of two.
  std::vector<uint32_t> table_;
  std::vector<std::size_t> holder_;  // by slot, a position
  std::vector<std::size_t> dependencies_;
  std::vector<std::size_t> dependency_begin_;  // by position, one past the last at the end
  std::vector<std::string_view> externals_;
  std::vector<std::size_t> external_begin_;  // by position, one past the last at the end
};

/// The slots of a graph along their holders' dependency edges (repeats kept),
/// as the walks of `platform/graph` read a graph.
struct DependencyEdges {
  const SlotGraph& slots;
  std::size_t node_count() const { return slots.size(); }
  std::span<const std::size_t> successors(uint32_t slot) const { return slots.dependencies(slot); }
};

/// For each slot, the slots that list it, once per listing: along the
/// holders' edges, or along the edges of every supplied node (every node of a
/// repeated id lending the id its edges). One buffer for all slots.
class Dependents {
public:
  Dependents(const SlotGraph& graph, bool of_every_node);

  std::span<const std::size_t> of(std::size_t slot) const {
    return std::span(slots_).subspan(begin_[slot], begin_[slot + 1] - begin_[slot]);
  }

private:
  std::vector<std::size_t> begin_;  // by slot, one past the last at the end
  std::vector<std::size_t> slots_;
};

/// The alpha-equivalence label of every slot, as
/// `alpha_equivalence_hashes_by_node` defines them.
std::vector<uint64_t> alpha_labels(const SlotGraph& graph);

/// Brings `labels` (by slot) to those `alpha_labels` gives, relabelling only
/// the slots `changed` marks and everything that depends on them, directly
/// or not: a label depends only on its node's digest, its external ids and
/// the labels of what it depends on, so every other entry of `labels` must
/// already be the label `alpha_labels` gives.
void relabel_downstream(const SlotGraph& graph, std::vector<uint64_t>& labels,
                        std::vector<bool> changed);

/// The number of distinct dependency ids of the node at `position`.
std::size_t distinct_dependency_count(const SlotGraph& graph, std::size_t position);

/// The shadow oracle over an index of the graph's nodes: `seeds` by slot, the
/// dirty set every node that depends on a seed along the edges of every
/// supplied node, directly or not, and the seeds.
IncrementalShadowDeltaOracleV0
shadow_delta_oracle_over_slots(const SlotGraph& graph, std::vector<bool> seeds,
                               const std::set<std::string>& dirty_ids);

/// The whole-graph hash from the label texts of its slots, sorted, and its
/// edge count.
IncrementalAlphaEquivalenceHashV0 alpha_graph_hash(std::span<const std::string_view> sorted_labels,
                                                   uint64_t edge_count);

}  // namespace zavel_incremental
