#include "zavel-incremental/src/slot_graph.hpp"

#include "graph/src/graph.hpp"

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace zavel_incremental {
namespace {

// Computes labels of the slots of one graph in `scope`, reusing its buffers
// from node to node.
class AlphaLabeller {
public:
  AlphaLabeller(const SlotGraph& graph, std::span<const graph::NodeId> scope)
      : graph_(graph), external_parts_(graph.size()), digest_hashes_(graph.size()) {
    for (const graph::NodeId slot : scope) {
      digest_hashes_[slot].add("digest=");
      digest_hashes_[slot].add(graph.node(slot).digest);
      std::vector<std::string>& parts = external_parts_[slot];
      for (const std::string_view external : graph.externals(slot)) {
        parts.push_back("external:" + std::string(external));
      }
      std::ranges::sort(parts);
    }
  }

  uint64_t initial_label(std::size_t slot) const { return digest_hashes_[slot].state; }

  // The label of `slot` over the current labels of its dependencies.
  uint64_t relabel(std::size_t slot, std::span<const uint64_t> labels) {
    dependency_labels_.clear();
    for (const std::size_t dependency : graph_.dependencies(slot)) {
      dependency_labels_.push_back(labels[dependency]);
    }
    // Labels are fixed-width lowercase hexadecimal, so their numeric order is
    // their byte-wise order; only the merge with "external:" parts compares
    // texts.
    std::ranges::sort(dependency_labels_);
    const std::vector<std::string>& externals = external_parts_[slot];
    Fnv1a64 hash = digest_hashes_[slot];
    hash.add(";deps=");
    std::size_t next_label = 0;
    std::size_t next_external = 0;
    bool is_first = true;
    while (next_label < dependency_labels_.size() || next_external < externals.size()) {
      if (!is_first) hash.add(",");
      is_first = false;
      if (next_label < dependency_labels_.size()) {
        const std::array<char, 16> digits = base::hex16_digits(dependency_labels_[next_label]);
        const std::string_view text(digits.data(), digits.size());
        if (next_external == externals.size() || text <= externals[next_external]) {
          hash.add(text);
          ++next_label;
          continue;
        }
      }
      hash.add(externals[next_external++]);
    }
    return hash.state;
  }

private:
  const SlotGraph& graph_;
  std::vector<std::vector<std::string>> external_parts_;  // per slot, sorted
  // Per slot, the hash of "digest=" + digest, where every label of it starts.
  std::vector<Fnv1a64> digest_hashes_;
  std::vector<uint64_t> dependency_labels_;
};

// The slots along the edges from each slot to the slots that list it.
struct DependentEdges {
  const Dependents& dependents;
  std::size_t slot_count;
  std::size_t node_count() const { return slot_count; }
  std::span<const std::size_t> successors(graph::NodeId slot) const { return dependents.of(slot); }
};

// Labels component by component in dependency order, so that a component
// reads only final labels from outside. Within a component the passes run
// as defined (every member starts at its initial label; at most member count
// + 1 passes; the first pass that changes nothing ends them), each pass
// after the first relabelling just the members whose dependencies changed in
// the pass before. A node outside every cycle is a component of one and is
// labelled once from its dependencies' final labels, which is where the
// passes over an acyclic graph end. Labels around a cycle never settle, so
// passes over the whole graph would relabel everything downstream of a cycle
// on every pass; per component a node is relabelled at most as often as its
// component has members, plus one. Only the slots in `scope` are labelled; the
// others keep their entry in `labels`, which must be final.
void label_by_component(const SlotGraph& graph, const Dependents& dependents,
                        std::span<const graph::NodeId> scope, std::vector<uint64_t>& labels) {
  std::vector<bool> in_scope(graph.size(), false);
  for (const graph::NodeId slot : scope) in_scope[slot] = true;
  // Tarjan closes every component after the components it depends on. Edges
  // leaving the scope are not followed: the scope holds every slot that
  // depends on one of its members, so no walk could come back into it.
  const graph::Components components = graph::strongly_connected_components(
      DependencyEdges{graph}, scope, [&](graph::NodeId slot) { return in_scope[slot]; });
  AlphaLabeller labeller(graph, scope);
  std::vector<std::size_t> candidates;
  std::vector<std::pair<std::size_t, uint64_t>> changes;
  // The pass (numbered across all components) in which a slot last became a
  // candidate, so that it is taken once per pass.
  std::vector<std::size_t> candidate_in_pass(graph.size(), 0);
  std::size_t pass = 0;
  for (uint32_t component = 0; component < components.size(); ++component) {
    const std::span<const graph::NodeId> members = components.members_of(component);
    for (const graph::NodeId slot : members) {
      labels[slot] = labeller.initial_label(slot);
    }
    candidates.assign(members.begin(), members.end());
    for (std::size_t member_pass = 1; member_pass <= members.size() + 1; ++member_pass) {
      changes.clear();
      for (const std::size_t slot : candidates) {
        const uint64_t label = labeller.relabel(slot, labels);
        if (label != labels[slot]) changes.emplace_back(slot, label);
      }
      if (changes.empty()) break;
      ++pass;
      candidates.clear();
      for (const auto& [slot, label] : changes) {
        labels[slot] = label;
        for (const std::size_t dependent : dependents.of(slot)) {
          if (components.component_of[dependent] != component ||
              candidate_in_pass[dependent] == pass) {
            continue;
          }
          candidate_in_pass[dependent] = pass;
          candidates.push_back(dependent);
        }
      }
    }
  }
}

}  // namespace

SlotGraph::SlotGraph(std::span<const NodeView> nodes, std::span<const std::size_t> order_hint)
    : nodes_(nodes), slot_of_position_(nodes.size()) {
  // Strictly ascending (id, position) pairs over positions in range are
  // distinct positions, so a hint of the right size that passes is a
  // permutation, and the stable sort.
  const auto precedes = [&](std::size_t left, std::size_t right) {
    return nodes[left].id < nodes[right].id || (nodes[left].id == nodes[right].id && left < right);
  };
  bool hint_holds = order_hint.size() == nodes.size();
  for (std::size_t at = 0; hint_holds && at < order_hint.size(); ++at) {
    hint_holds =
        order_hint[at] < nodes.size() && (at == 0 || precedes(order_hint[at - 1], order_hint[at]));
  }
  if (hint_holds) {
    sorted_.assign(order_hint.begin(), order_hint.end());
  } else {
    sorted_.resize(nodes.size());
    std::iota(sorted_.begin(), sorted_.end(), std::size_t{0});
    std::ranges::stable_sort(sorted_, {}, [&](std::size_t at) { return nodes[at].id; });
  }
  for (std::size_t at = 0; at < sorted_.size(); ++at) {
    const std::size_t position = sorted_[at];
    if (at == 0 || nodes[sorted_[at - 1]].id != nodes[position].id) {
      ids_.push_back(nodes[position].id);
      holder_.push_back(position);
    }
    holder_.back() = position;
    slot_of_position_[position] = ids_.size() - 1;
  }
  std::size_t capacity = 4;
  while (capacity < 2 * ids_.size()) capacity *= 2;
  table_.assign(capacity, 0);
  for (std::size_t slot = 0; slot < ids_.size(); ++slot) {
    Fnv1a64 hash;
    hash.add(ids_[slot]);
    std::size_t at = hash.state & (capacity - 1);
    while (table_[at] != 0) at = (at + 1) & (capacity - 1);
    table_[at] = static_cast<uint32_t>(slot + 1);
  }
  dependency_begin_.reserve(nodes.size() + 1);
  external_begin_.reserve(nodes.size() + 1);
  for (const NodeView& node : nodes) {
    dependency_begin_.push_back(dependencies_.size());
    external_begin_.push_back(externals_.size());
    for (const std::string& dependency_id : node.dependency_ids) {
      if (const std::optional<std::size_t> slot = slot_of(dependency_id)) {
        dependencies_.push_back(*slot);
      } else {
        externals_.push_back(dependency_id);
      }
    }
  }
  dependency_begin_.push_back(dependencies_.size());
  external_begin_.push_back(externals_.size());
}

std::optional<std::size_t> SlotGraph::slot_of(std::string_view id) const {
  Fnv1a64 hash;
  hash.add(id);
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = hash.state & mask; table_[at] != 0; at = (at + 1) & mask) {
    if (ids_[table_[at] - 1] == id) return table_[at] - 1;
  }
  return std::nullopt;
}

Dependents::Dependents(const SlotGraph& graph, bool of_every_node) : begin_(graph.size() + 1, 0) {
  // Counted first, then placed: one buffer however many slots there are.
  const auto for_each_edge = [&](auto visit) {
    if (of_every_node) {
      for (std::size_t position = 0; position < graph.sorted_positions().size(); ++position) {
        for (const std::size_t dependency : graph.node_dependencies(position))
          visit(dependency, graph.slot_of_position(position));
      }
      return;
    }
    for (std::size_t slot = 0; slot < graph.size(); ++slot) {
      for (const std::size_t dependency : graph.dependencies(slot)) visit(dependency, slot);
    }
  };
  for_each_edge([&](std::size_t dependency, std::size_t) { ++begin_[dependency + 1]; });
  std::partial_sum(begin_.begin(), begin_.end(), begin_.begin());
  slots_.resize(begin_.back());
  std::vector<std::size_t> next(begin_.begin(), begin_.end() - 1);
  for_each_edge([&](std::size_t dependency, std::size_t dependent) {
    slots_[next[dependency]++] = dependent;
  });
}

std::vector<uint64_t> alpha_labels(const SlotGraph& graph) {
  std::vector<graph::NodeId> scope(graph.size());
  std::iota(scope.begin(), scope.end(), graph::NodeId{0});
  std::vector<uint64_t> labels(graph.size());
  label_by_component(graph, Dependents(graph, false), scope, labels);
  return labels;
}

void relabel_downstream(const SlotGraph& graph, std::vector<uint64_t>& labels,
                        std::vector<bool> changed) {
  std::vector<graph::NodeId> edited;
  for (graph::NodeId slot = 0; slot < graph.size(); ++slot) {
    if (changed[slot]) edited.push_back(slot);
  }
  if (edited.empty()) return;
  const Dependents dependents(graph, false);
  const std::vector<graph::NodeId> scope =
      graph::reachable_nodes(DependentEdges{dependents, graph.size()}, edited);
  label_by_component(graph, dependents, scope, labels);
}

std::size_t distinct_dependency_count(const SlotGraph& graph, std::size_t position) {
  const std::span<const std::size_t> slots = graph.node_dependencies(position);
  const std::span<const std::string_view> externals = graph.node_externals(position);
  const auto distinct = [](auto items) {
    std::ranges::sort(items);
    return static_cast<std::size_t>(std::unique(items.begin(), items.end()) - items.begin());
  };
  // Lists of one or two are the common case and need no copy.
  const std::size_t slot_count =
      slots.size() < 2 || (slots.size() == 2 && slots[0] != slots[1])
          ? slots.size()
          : distinct(std::vector<std::size_t>(slots.begin(), slots.end()));
  const std::size_t external_count =
      externals.size() < 2
          ? externals.size()
          : distinct(std::vector<std::string_view>(externals.begin(), externals.end()));
  return slot_count + external_count;
}

IncrementalShadowDeltaOracleV0
shadow_delta_oracle_over_slots(const SlotGraph& graph, std::vector<bool> seeds,
                               const std::set<std::string>& dirty_ids) {
  // Everything that depends on a seed, found against the edges: each node
  // joins once, so the closure costs one look at every edge. Every node of a
  // repeated id lends the id its edges.
  std::vector<graph::NodeId> roots;
  for (graph::NodeId slot = 0; slot < graph.size(); ++slot) {
    if (seeds[slot]) roots.push_back(slot);
  }
  const Dependents dependents(graph, true);
  std::vector<bool>& is_dirty = seeds;
  for (const graph::NodeId slot :
       graph::reachable_nodes(DependentEdges{dependents, graph.size()}, roots)) {
    is_dirty[slot] = true;
  }
  IncrementalShadowDeltaOracleV0 oracle;
  oracle.incremental_dirty_ids.assign(dirty_ids.begin(), dirty_ids.end());
  for (std::size_t slot = 0; slot < graph.size(); ++slot) {
    if (is_dirty[slot]) oracle.from_scratch_dirty_ids.emplace_back(graph.id(slot));
  }
  const bool matches = oracle.incremental_dirty_ids == oracle.from_scratch_dirty_ids;
  oracle.incremental_matches_from_scratch_delta = matches;
  oracle.sampled_shadow_witness_ready = matches;
  return oracle;
}

IncrementalAlphaEquivalenceHashV0 alpha_graph_hash(std::span<const std::string_view> sorted_labels,
                                                   uint64_t edge_count) {
  Fnv1a64 hash;
  hash.add("nodes=" + std::to_string(sorted_labels.size()) +
           ";edges=" + std::to_string(edge_count) + ";labels=");
  for (std::size_t at = 0; at < sorted_labels.size(); ++at) {
    if (at > 0) hash.add("|");
    hash.add(sorted_labels[at]);
  }
  return {.hash = base::hex16(hash.state),
          .normalized_node_count = sorted_labels.size(),
          .normalized_edge_count = edge_count};
}

}  // namespace zavel_incremental
