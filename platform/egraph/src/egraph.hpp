// The e-graph: hash-consed e-nodes grouped into e-classes by a union-find,
// with congruence closure restored by `rebuild`.
//
// An e-node is an operator, a leaf text and a list of child e-classes. Adding
// an e-node that is already present (after canonicalising its children)
// returns its class instead of a new one. Each added e-node gets an id, and a
// new e-node starts a class whose id is that same number, so node ids and
// class ids share one space and a class is named by any id that ever joined
// it; `find` gives the canonical one.
//
// Node order inside a class: ascending node id, which is the order in which
// the nodes first entered the e-graph. When a union or a rebuild makes two
// nodes equal, the older one stays and the younger is dropped. Callers may
// rely on this order ("the first number node of a class" is the oldest).
//
// Invariants: no analysis data; knows no language; nothing recurses; every
// order (classes, nodes, matches) follows from ids, never from hashing or
// addresses. One thread at a time; move-only, since a copy is costly and
// never needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "egraph/src/term.hpp"

namespace egraph {

/// The id of an e-class (canonical or not) and of the e-node that started it.
using ClassId = uint32_t;
/// The id of an e-node.
using NodeId = uint32_t;

/// One e-node as stored. `leaf` is owned by the e-graph and lives as long as
/// it; `children` is owned by the e-graph and valid until its next change.
/// Children are canonical after `rebuild` (before it they may lag a union).
struct ENodeView {
  Op op = 0;
  std::string_view leaf;
  std::span<const ClassId> children;
};

class EGraph {
public:
  EGraph();
  ~EGraph();
  EGraph(EGraph&&) noexcept;
  EGraph& operator=(EGraph&&) noexcept;
  EGraph(const EGraph&) = delete;
  EGraph& operator=(const EGraph&) = delete;

  /// Adds an e-node (children may be any ids; they are canonicalised) and
  /// returns its canonical class: the existing one when an equal e-node is
  /// present, else a fresh class holding only it.
  ClassId add(Op op, std::string_view leaf, std::span<const ClassId> children = {});
  /// As above, with the children listed in place: `add(op, "", {left, right})`.
  ClassId add(Op op, std::string_view leaf, std::initializer_list<ClassId> children) {
    return add(op, leaf, std::span<const ClassId>(children.begin(), children.size()));
  }

  /// Adds every node of a non-empty term bottom-up and returns the canonical
  /// class of its root. An empty term is asserted against.
  ClassId add_term(const Term& term);

  /// The class of an equal e-node, without adding one; absent when there is
  /// none. Exact only after `rebuild` if unions happened since.
  [[nodiscard]] std::optional<ClassId> lookup(Op op, std::string_view leaf,
                                              std::span<const ClassId> children = {}) const;

  /// The canonical id of the class holding `id`; `id` must be an id this
  /// e-graph gave out (asserted).
  [[nodiscard]] ClassId find(ClassId id) const;

  /// Merges the classes of `a` and `b`. Returns whether they were distinct.
  /// Congruence (equal operators over merged children) is restored only by
  /// the next `rebuild`, which searching and extraction need.
  bool union_classes(ClassId a, ClassId b);

  /// Restores the invariants after unions: every e-node has canonical
  /// children, equal e-nodes are one e-node, and classes whose e-nodes became
  /// equal are merged, repeatedly until nothing changes. Cheap when nothing
  /// happened since the last call.
  void rebuild();

  /// The e-nodes of the class holding `id`, in node order (ascending node id,
  /// see the header). Valid until the next change of the e-graph; complete
  /// after `rebuild`.
  [[nodiscard]] std::span<const NodeId> class_nodes(ClassId id) const;

  /// One e-node by id.
  [[nodiscard]] ENodeView node(NodeId id) const;

  /// The canonical class ids, ascending.
  [[nodiscard]] std::vector<ClassId> classes() const;

  /// Number of classes (canonical ids).
  [[nodiscard]] std::size_t class_count() const { return class_count_; }
  /// Number of distinct e-nodes; after `rebuild`, no two of them are equal.
  [[nodiscard]] std::size_t node_count() const { return live_node_count_; }

  /// Grows by one with every new e-node and every union that merged two
  /// classes, so a caller sees whether anything happened between two reads.
  [[nodiscard]] uint64_t change_count() const { return change_count_; }

  /// The interned id of a leaf text, absent when no e-node ever used it.
  /// Patterns resolve their constant leaves through it.
  [[nodiscard]] std::optional<uint32_t> find_text(std::string_view text) const;

private:
  struct Node {
    Op op = 0;
    uint32_t leaf = 0;  // interned text id
    uint32_t first_child = 0;
    uint32_t child_count = 0;
    bool live = true;   // false once an older equal e-node took its place
    uint64_t hash = 0;  // of the content as it sits in the memo
  };
  struct Class {
    std::vector<NodeId> nodes;    // ascending
    std::vector<NodeId> parents;  // e-nodes with this class as a child; may hold stale ids
  };
  uint32_t intern(std::string_view text);
  std::span<const ClassId> children_of(NodeId id) const;
  std::optional<NodeId> memo_find(Op op, uint32_t leaf, std::span<const ClassId> children,
                                  uint64_t hash) const;
  void memo_insert(NodeId id);
  void memo_erase(NodeId id);
  void canonicalise_children(std::span<const ClassId> children);
  NodeId new_node(Op op, uint32_t leaf, std::span<const ClassId> children);

  std::vector<Node> nodes_;
  std::vector<ClassId> child_ids_;
  std::vector<ClassId> parent_;  // union-find, indexed by class id
  std::vector<uint32_t> size_;   // class sizes for union by size
  std::vector<Class> classes_;   // meaningful at canonical ids only
  std::vector<NodeId> pending_;  // parents of absorbed classes, to re-canonicalise
  std::vector<ClassId> dirty_;   // classes whose node lists may hold dropped e-nodes
  std::vector<ClassId> scratch_children_;
  bool needs_rebuild_ = false;
  std::deque<std::string> texts_;
  std::unordered_map<std::string_view, uint32_t> text_ids_;  // views into texts_
  // The hash-consing table: open addressing with linear probing over live
  // e-node ids, keyed by their content; EMPTY_SLOT marks a free slot.
  std::vector<NodeId> memo_slots_;
  static constexpr NodeId EMPTY_SLOT = UINT32_MAX;
  std::size_t class_count_ = 0;
  std::size_t live_node_count_ = 0;
  uint64_t change_count_ = 0;
};

}  // namespace egraph
