/*
 * Stores e-nodes in flat arrays, finds equal ones through a hash table, and merges their classes
 * through a union-find. Each new e-node adds one entry to `nodes_`, `parent_`, `size_` and
 * `classes_` alike, which is why one number serves as both node id and class id. `add`
 * canonicalises the children, looks the content up in the table and creates an e-node only on a
 * miss. `union_classes` merges two classes at once but leaves the parents' stored children and
 * hashes stale, queued in `pending_`. `rebuild` drains that queue, re-keys those parents and
 * merges the classes of those that became equal, which can queue more.
 */
#include "egraph/src/egraph.hpp"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <utility>

namespace egraph {

namespace {

// Folds one value into a running hash; the result depends on order, so children {1, 2} and {2, 1}
// normally hash apart. Overflow wraps, as unsigned arithmetic defines.
uint64_t mix(uint64_t hash, uint64_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  return hash * 0xff51afd7ed558ccdULL;
}

uint64_t hash_content(Op op, uint32_t leaf, std::span<const ClassId> children) {
  uint64_t hash = mix(mix(0x243f6a8885a308d3ULL, op), leaf);
  for (const ClassId child : children) {
    hash = mix(hash, child);
  }
  // The table picks a slot from the low bits, so the high bits are folded down into them.
  return hash ^ (hash >> 29);
}

// Keeps the nodes of `list` that `keep` accepts, in order.
template <class Keep> void filter_in_place(std::vector<NodeId>& list, Keep keep) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](NodeId id) { return !keep(id); }),
             list.end());
}

}  // namespace

EGraph::EGraph() = default;
EGraph::~EGraph() = default;
// Moving a deque hands over its storage, so the views in `text_ids_` still point at live strings
// afterwards.
EGraph::EGraph(EGraph&&) noexcept = default;
EGraph& EGraph::operator=(EGraph&&) noexcept = default;

uint32_t EGraph::intern(std::string_view text) {
  if (const auto found = text_ids_.find(text); found != text_ids_.end()) {
    return found->second;
  }
  const auto id = static_cast<uint32_t>(texts_.size());
  texts_.emplace_back(text);
  // The key must view the stored copy, not the caller's text, which may die first. A deque keeps
  // its elements in place as it grows at the end, so earlier keys stay valid.
  text_ids_.emplace(texts_.back(), id);
  return id;
}

std::optional<uint32_t> EGraph::find_text(std::string_view text) const {
  if (const auto found = text_ids_.find(text); found != text_ids_.end()) {
    return found->second;
  }
  return std::nullopt;
}

std::span<const ClassId> EGraph::children_of(NodeId id) const {
  const Node& node = nodes_[id];
  return std::span<const ClassId>(child_ids_).subspan(node.first_child, node.child_count);
}

// Fills `scratch_children_`, overwriting the previous contents. Working on this copy also lets a
// caller pass the children of an existing e-node, whose span points into `child_ids_` and would
// dangle once `new_node` grows it.
void EGraph::canonicalise_children(std::span<const ClassId> children) {
  scratch_children_.clear();
  for (const ClassId child : children) {
    scratch_children_.push_back(find(child));
  }
}

std::optional<NodeId> EGraph::memo_find(Op op, uint32_t leaf, std::span<const ClassId> children,
                                        uint64_t hash) const {
  if (memo_slots_.empty()) {
    return std::nullopt;
  }
  const std::size_t mask = memo_slots_.size() - 1;
  // Ends at the first free slot, and one exists because the table is never more than half full.
  // The full comparison below is needed because different contents can share a hash.
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const NodeId candidate = memo_slots_[slot];
    if (candidate == EMPTY_SLOT) {
      return std::nullopt;
    }
    const Node& node = nodes_[candidate];
    if (node.hash == hash && node.op == op && node.leaf == leaf &&
        std::ranges::equal(children_of(candidate), children)) {
      return candidate;
    }
  }
}

void EGraph::memo_insert(NodeId id) {
  // Keep the table at most half full, so probes stay short.
  if ((live_node_count_ + 1) * 2 > memo_slots_.size()) {
    // The size starts at 16 and doubles, so it stays a power of two, as the masks require. With 16
    // slots, eight e-nodes fit; the ninth gives 9 * 2 = 18 > 16 and grows the table to 32. Entries
    // are placed again by their stored hash, without rehashing their content.
    std::vector<NodeId> old = std::exchange(
        memo_slots_,
        std::vector<NodeId>(std::max<std::size_t>(16, memo_slots_.size() * 2), EMPTY_SLOT));
    const std::size_t mask = memo_slots_.size() - 1;
    for (const NodeId moved : old) {
      if (moved == EMPTY_SLOT) {
        continue;
      }
      std::size_t slot = nodes_[moved].hash & mask;
      while (memo_slots_[slot] != EMPTY_SLOT) {
        slot = (slot + 1) & mask;
      }
      memo_slots_[slot] = moved;
    }
  }
  const std::size_t mask = memo_slots_.size() - 1;
  std::size_t slot = nodes_[id].hash & mask;
  while (memo_slots_[slot] != EMPTY_SLOT) {
    slot = (slot + 1) & mask;
  }
  memo_slots_[slot] = id;
  ++live_node_count_;
}

// The e-node's stored hash must still be the one it was inserted under, since the probe starts
// from it.
void EGraph::memo_erase(NodeId id) {
  const std::size_t mask = memo_slots_.size() - 1;
  std::size_t hole = nodes_[id].hash & mask;
  while (memo_slots_[hole] != id) {
    assert(memo_slots_[hole] != EMPTY_SLOT && "a live e-node sits in the memo");
    hole = (hole + 1) & mask;
  }
  // Backward-shift deletion: pull later entries of the probe run into the
  // hole when their home slot allows, so no tombstones are needed.
  for (std::size_t next = (hole + 1) & mask; memo_slots_[next] != EMPTY_SLOT;
       next = (next + 1) & mask) {
    const std::size_t home = nodes_[memo_slots_[next]].hash & mask;
    // An entry whose home lies after the hole, up to its own slot, must stay, or a probe from its
    // home would miss it. The second form handles a run that wraps: with 16 slots, hole 14 and
    // next 1, an entry with home 15 stays, while one with home 14 moves into the hole.
    const bool home_between =
        hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
    if (!home_between) {
      memo_slots_[hole] = memo_slots_[next];
      hole = next;
    }
  }
  memo_slots_[hole] = EMPTY_SLOT;
  --live_node_count_;
}

// Expects canonical children and no equal e-node in the table; `add` ensures both. The new id is
// its own union-find root, so it can be returned as a canonical class.
NodeId EGraph::new_node(Op op, uint32_t leaf, std::span<const ClassId> children) {
  const auto id = static_cast<NodeId>(nodes_.size());
  nodes_.push_back(Node{.op = op,
                        .leaf = leaf,
                        .first_child = static_cast<uint32_t>(child_ids_.size()),
                        .child_count = static_cast<uint32_t>(children.size()),
                        .live = true,
                        .hash = hash_content(op, leaf, children)});
  child_ids_.insert(child_ids_.end(), children.begin(), children.end());
  parent_.push_back(id);
  size_.push_back(1);
  classes_.push_back(Class{.nodes = {id}, .parents = {}});
  for (std::size_t i = 0; i < children.size(); ++i) {
    // A child named twice registers this node as its parent once.
    if (std::find(children.begin(), children.begin() + i, children[i]) == children.begin() + i) {
      classes_[children[i]].parents.push_back(id);
    }
  }
  memo_insert(id);
  ++class_count_;
  ++change_count_;
  return id;
}

ClassId EGraph::add(Op op, std::string_view leaf, std::span<const ClassId> children) {
  for (const ClassId child : children) {
    assert(child < parent_.size() && "a child is an id this e-graph gave out");
  }
  canonicalise_children(children);
  const uint32_t leaf_id = intern(leaf);
  const uint64_t hash = hash_content(op, leaf_id, scratch_children_);
  if (const std::optional<NodeId> existing = memo_find(op, leaf_id, scratch_children_, hash)) {
    // An e-node id is also a class id, but its class may since have been absorbed, hence the
    // `find`.
    return find(*existing);
  }
  return new_node(op, leaf_id, scratch_children_);
}

ClassId EGraph::add_term(const Term& term) {
  assert(!term.empty() && "add_term needs a non-empty term");
  std::vector<ClassId> class_of(term.size());
  std::vector<ClassId> children;
  // One forward pass suffices only if every child has a lower index than its parent; a later child
  // would still read as class 0 here.
  for (Term::Index node = 0; node < term.size(); ++node) {
    children.clear();
    for (const Term::Index child : term.children(node)) {
      children.push_back(class_of[child]);
    }
    class_of[node] = add(term.op(node), term.leaf(node), children);
  }
  return find(class_of[term.root()]);
}

std::optional<ClassId> EGraph::lookup(Op op, std::string_view leaf,
                                      std::span<const ClassId> children) const {
  const std::optional<uint32_t> leaf_id = find_text(leaf);
  if (!leaf_id) {
    return std::nullopt;
  }
  // A local copy, since a const method can't use the shared scratch vector.
  std::vector<ClassId> canonical;
  canonical.reserve(children.size());
  for (const ClassId child : children) {
    if (child >= parent_.size()) {
      return std::nullopt;
    }
    canonical.push_back(find(child));
  }
  const std::optional<NodeId> node =
      memo_find(op, *leaf_id, canonical, hash_content(op, *leaf_id, canonical));
  if (!node) {
    return std::nullopt;
  }
  return find(*node);
}

ClassId EGraph::find(ClassId id) const {
  assert(id < parent_.size() && "an id this e-graph gave out");
  while (parent_[id] != id) {
    id = parent_[id];
  }
  return id;
}

bool EGraph::union_classes(ClassId a, ClassId b) {
  a = find(a);
  b = find(b);
  if (a == b) {
    return false;
  }
  // The larger class absorbs the smaller, so chains stay logarithmic; on a
  // tie the older id stays canonical.
  if (size_[a] < size_[b] || (size_[a] == size_[b] && b < a)) {
    std::swap(a, b);
  }
  // For classes 7 and 3 of size 1 each, the swap keeps 3: 7 now points to 3, whose size becomes 2.
  parent_[b] = a;
  size_[a] += size_[b];
  Class absorbed = std::move(classes_[b]);
  classes_[b] = Class{};
  Class& kept = classes_[a];

  std::vector<NodeId> merged;
  merged.reserve(kept.nodes.size() + absorbed.nodes.size());
  std::merge(kept.nodes.begin(), kept.nodes.end(), absorbed.nodes.begin(), absorbed.nodes.end(),
             std::back_inserter(merged));
  kept.nodes = std::move(merged);

  // Only the absorbed class's parents name a class that is no longer
  // canonical; they are the e-nodes the next rebuild must look at again.
  filter_in_place(absorbed.parents, [&](NodeId id) { return nodes_[id].live; });
  pending_.insert(pending_.end(), absorbed.parents.begin(), absorbed.parents.end());
  kept.parents.insert(kept.parents.end(), absorbed.parents.begin(), absorbed.parents.end());

  --class_count_;
  ++change_count_;
  needs_rebuild_ = true;
  return true;
}

void EGraph::rebuild() {
  if (!needs_rebuild_) {
    return;
  }
  while (!pending_.empty()) {
    // The queue is taken out whole because `union_classes` below appends to `pending_` during the
    // loop. Each real merge lowers the class count, so the rounds come to an end.
    std::vector<NodeId> todo = std::exchange(pending_, {});
    for (const NodeId id : todo) {
      if (!nodes_[id].live) {
        continue;
      }
      // Must come before the children and hash change, while the old hash still leads to the slot.
      // It also means that a match found below is a different e-node.
      memo_erase(id);
      Node& node = nodes_[id];
      for (uint32_t i = 0; i < node.child_count; ++i) {
        child_ids_[node.first_child + i] = find(child_ids_[node.first_child + i]);
      }
      const std::span<const ClassId> children = children_of(id);
      node.hash = hash_content(node.op, node.leaf, children);
      const std::optional<NodeId> equal = memo_find(node.op, node.leaf, children, node.hash);
      if (!equal) {
        memo_insert(id);
        continue;
      }
      // Two e-nodes became one: the older stays, and their classes merge.
      if (id < *equal) {
        // Example: 0 and 1 are leaves and 2 is f(1). After 0 and 1 merge, adding f(1) looks for
        // f(0), misses the stale node 2 and creates node 3. Here node 2 becomes f(0) and matches
        // 3, so 3 leaves the table, 2 takes its place, and their classes merge.
        memo_erase(*equal);
        memo_insert(id);
        nodes_[*equal].live = false;
      } else {
        nodes_[id].live = false;
      }
      union_classes(id, *equal);
      // Recorded even if both were already in one class, because the dropped e-node still sits in
      // that class's list.
      dirty_.push_back(id);
    }
  }
  // Runs after all merges, so `find` leads to the class that finally holds the dropped e-node.
  for (const ClassId dirty : dirty_) {
    filter_in_place(classes_[find(dirty)].nodes, [&](NodeId id) { return nodes_[id].live; });
  }
  dirty_.clear();
  // Flatten the union-find, so that every find until the next union is one
  // step.
  for (ClassId id = 0; id < parent_.size(); ++id) {
    parent_[id] = find(id);
  }
  needs_rebuild_ = false;
}

std::span<const NodeId> EGraph::class_nodes(ClassId id) const { return classes_[find(id)].nodes; }

// A dropped id still gets an answer, since its record is kept, but its children are no longer
// updated and may lag later unions.
ENodeView EGraph::node(NodeId id) const {
  assert(id < nodes_.size() && "an e-node this e-graph gave out");
  const Node& node = nodes_[id];
  return ENodeView{.op = node.op, .leaf = texts_[node.leaf], .children = children_of(id)};
}

std::vector<ClassId> EGraph::classes() const {
  std::vector<ClassId> ids;
  ids.reserve(class_count_);
  // Roots are their own parents; scanning ids upwards gives the ascending order.
  for (ClassId id = 0; id < parent_.size(); ++id) {
    if (parent_[id] == id) {
      ids.push_back(id);
    }
  }
  return ids;
}

}  // namespace egraph
