// Stand-alone terms and patterns of a caller's term language, and the
// language descriptor through which the library reads and prints them.
//
// A term is a flat list of nodes in post-order: a node's children are indices
// of earlier nodes, and the root is the last node. Every walk over a term is a
// forward or backward loop over that list, or keeps an explicit stack, so a
// term nested a hundred thousand levels deep costs memory, never native stack.
//
// Invariants: knows no language of its own; operators are numbers the
// language gives meaning to. Terms and patterns are plain values, safe to read
// from any thread while nobody writes them.
#pragma once

#include "base/src/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace egraph {

/// An operator of the caller's language: a node kind such as "sum" or "number".
/// The library only compares operators; their meaning, arity and text belong
/// to the `Language`.
using Op = uint32_t;

/// What reading one node gives: its operator and, for a leaf, its leaf text in
/// the language's canonical spelling (so that "+5" and "5" become one node of a
/// number language). Inner nodes leave `leaf` empty.
struct NodeHead {
  Op op = 0;
  std::string leaf;
  bool operator==(const NodeHead&) const = default;
};

/// The term language, as the reader and the printer see it. Immutable after
/// construction; called from the thread that reads or prints.
class Language {
public:
  virtual ~Language() = default;

  /// Reads one node from its text and its number of children: a bare leaf
  /// arrives with `child_count` 0, the list "(op a b)" as "op" with 2 (the
  /// reader refuses a list without children). The message of an error names the text and
  /// the child count; it becomes the reader's error.
  [[nodiscard]] virtual base::Result<NodeHead> read_node(std::string_view text,
                                                         std::size_t child_count) const = 0;

  /// The text a node prints as: the operator text of an inner node, the leaf
  /// text (as `read_node` produced it) of a leaf. The view is owned by the
  /// language or by `leaf`.
  [[nodiscard]] virtual std::string_view node_text(Op op, std::string_view leaf) const = 0;
};

/// A term as a flat post-order list of nodes. Copyable value. Shared subterms
/// are allowed (a child index may appear under several parents, as extraction
/// produces them); every walk treats the term as the tree it denotes.
class Term {
public:
  using Index = uint32_t;

  /// Appends a node and returns its index. Every child must be an index below
  /// `size()` (asserted), which keeps the list in post-order.
  Index add(Op op, std::string_view leaf, std::span<const Index> children = {});

  [[nodiscard]] std::size_t size() const { return nodes_.size(); }
  [[nodiscard]] bool empty() const { return nodes_.empty(); }
  /// The last node added. The term must not be empty (asserted).
  [[nodiscard]] Index root() const;

  [[nodiscard]] Op op(Index node) const { return nodes_[node].op; }
  /// The leaf text of a node; empty for inner nodes. The view is owned by
  /// `*this` and valid until the next `add`.
  [[nodiscard]] std::string_view leaf(Index node) const;
  /// The view is owned by `*this` and valid until the next `add`.
  [[nodiscard]] std::span<const Index> children(Index node) const;

private:
  struct Node {
    Op op = 0;
    uint32_t leaf_offset = 0;
    uint32_t leaf_size = 0;
    uint32_t first_child = 0;
    uint32_t child_count = 0;
  };
  std::vector<Node> nodes_;
  std::vector<Index> child_indices_;
  std::string leaf_texts_;
};

/// Whether the trees below the roots of two non-empty terms are the same:
/// equal operators, leaf texts and children, in order. Shared and unshared
/// spellings of one tree are equal. Walks with an explicit stack.
[[nodiscard]] bool terms_equal(const Term& a, const Term& b);

/// A term some of whose leaves are variables ("?x" in text). A variable stands
/// for one e-class wherever it appears, so a repeated variable matches only
/// when both places hold the same class. Copyable value.
class Pattern {
public:
  using Index = Term::Index;

  /// Appends a variable leaf named `name` (the text after "?" included, as
  /// "?x"); a name seen before refers to the same variable.
  Index add_variable(std::string_view name);
  /// Appends an ordinary node, as `Term::add`.
  Index add(Op op, std::string_view leaf, std::span<const Index> children = {});

  /// The nodes; a variable node has operator 0 and its name as leaf text, so
  /// tell variables apart with `variable_at`.
  [[nodiscard]] const Term& term() const { return term_; }
  /// The variable a node stands for, as an index into `variables()`; absent
  /// for ordinary nodes.
  [[nodiscard]] std::optional<uint32_t> variable_at(Index node) const;
  /// Variable names in order of first appearance (left to right in the text).
  [[nodiscard]] std::span<const std::string> variables() const { return variables_; }
  /// The index of a variable by its name ("?x"); absent when the pattern has
  /// no such variable.
  [[nodiscard]] std::optional<uint32_t> variable_index(std::string_view name) const;

private:
  static constexpr uint32_t NOT_A_VARIABLE = UINT32_MAX;
  Term term_;
  std::vector<uint32_t> variable_of_node_;  // NOT_A_VARIABLE or an index into variables_
  std::vector<std::string> variables_;
};

}  // namespace egraph
