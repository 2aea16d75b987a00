// The cascade-layer topology of one style sheet, read from its syntax tree:
// which layer names exist and how they nest, the cascade rank of every layer,
// which `@layer` block carries which layer, and whether every block and name
// could be resolved.
//
// Invariant: layer names are exact byte strings (Base and base are two
// layers), and every name comes from the tree's own text. What cannot be
// resolved (anonymous or multi-name blocks, invalid names, anything under an
// unresolved block) only raises the unresolved count; nothing fails.
// Invariant: no walk here recurses with the input: the tree is walked by a
// cursor and the layer tree, whose depth the input sets, with an explicit
// stack.
#pragma once

#include "green_tree/src/red.hpp"
#include "zavel-semantic/src/types.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace zavel_semantic::layer_tree {

using types::ParserByteSpanV0;
using types::StyleLayerBlockBindingV0;
using types::StyleLayerIndexV0;
using types::StyleLayerOrderNodeV0;

/// An `@layer` block while its name is resolved.
struct LayerBlockDraftV0 {
  std::string context_id{};                     // "layer:" and the block's context ordinal
  std::optional<std::string> declared_name{};   // only when the prelude has exactly one name
  std::optional<std::string> canonical_name{};  // once resolved
  ParserByteSpanV0 span{};                      // of the rule node
  bool operator==(const LayerBlockDraftV0&) const = default;
};

/// A node of the layer tree while it is built.
struct LayerNodeDraftV0 {
  std::string canonical_name{};
  std::string local_name{};
  std::optional<std::string> parent_name{};
  uint64_t first_source_order = 0;
  bool implicit_prefix = false;
  bool operator==(const LayerNodeDraftV0&) const = default;
};

/// The drafts by canonical name, in byte order.
using LayerNodeDrafts = std::map<std::string, LayerNodeDraftV0>;
/// Child canonical names by parent name; none is the root.
using LayerChildren = std::map<std::optional<std::string>, std::vector<std::string>>;

/// What the layer order adds to a `StyleLayerIndexV0`.
struct LayerOrderSummary {
  std::vector<StyleLayerOrderNodeV0> order_nodes{};        // by cascade rank
  std::vector<StyleLayerBlockBindingV0> block_bindings{};  // by span start, then end
  uint64_t unresolved_topology_count = 0;                  // saturating
  bool topology_complete = true;                           // exactly when the count is 0
  bool operator==(const LayerOrderSummary&) const = default;
};

/// The prelude of an `@layer` rule whose text (or a prefix of it through
/// its first line feed, ";" or "{") is `rule_text`: after leading white
/// space and "@layer" (ASCII case-insensitive), up to that first stop byte,
/// trimmed. Empty when the text does not start with "@layer".
std::string_view layer_prelude(std::string_view rule_text);

/// The names of a prelude: split at ",", each piece trimmed, empty pieces
/// and pieces that are exactly "{" dropped, the rest in order.
std::vector<std::string> layer_name_list(std::string_view prelude);

/// The prelude of the `@layer` rule node `rule`; reads the rule's tokens
/// only up to the end of its prelude.
std::string layer_rule_prelude(const green_tree::SyntaxNode& rule);

/// The layer names of the `@layer` rule node `rule`: `@layer a, b;` gives a
/// and b, `@layer a.b {` gives a.b, `@layer {` and `@layer ;` none.
std::vector<std::string> layer_names(const green_tree::SyntaxNode& rule);

/// Whether `name`, trimmed, is a dotted layer name whose every segment is
/// non-empty and made of ASCII letters, digits, "_" and "-".
bool is_valid_layer_name(std::string_view name);

/// Appends to `order`, in post-order, the layers below `parent` (none: the
/// root) that `visited` does not hold yet, children in the order of their
/// lists, each after all of its sub-layers, and adds them to `visited`.
/// Keeps its own stack, so a name of any depth is fine.
void append_postorder(const std::optional<std::string>& parent, const LayerChildren& children,
                      std::vector<std::string>& order, std::set<std::string>& visited);

/// The cascade rank of every drafted layer: siblings by first mention (then
/// name), every layer after its sub-layers, ranks from 0.
std::map<std::string, uint64_t> cascade_ranks(const LayerNodeDrafts& nodes);

/// The layer order of the tree below `root`. `source` is not read: every
/// name comes from the tree.
LayerOrderSummary summarize_layer_order_from_cst(std::string_view source,
                                                 const green_tree::SyntaxNode& root);

/// The refusal of a layer query on a topology that is not complete.
struct UnresolvedLayerTopology {
  uint64_t unresolved_topology_count = 0;
  bool operator==(const UnresolvedLayerTopology&) const = default;
};

/// The largest ordinal a layer gets: one below the largest signed 32-bit
/// value, which callers keep for unlayered declarations.
inline constexpr int32_t MAX_LAYER_ORDINAL = 2147483646;

/// The cascade rank, clamped to `MAX_LAYER_ORDINAL`, of the deepest resolved
/// layer block of `index` that holds the span [start, end) (the later
/// binding on equal depth); none when no block holds it. Refused when the
/// index's topology is not complete, since any span might then lie in an
/// unknown layer. Builds a `LayerOrdinalLocator` for the one span: a caller
/// with many spans keeps one instead.
tl::expected<std::optional<int32_t>, UnresolvedLayerTopology>
layer_ordinal_for_byte_span(const StyleLayerIndexV0& index, uint64_t start, uint64_t end);

/// `layer_ordinal_for_byte_span` of one index for many spans: built in
/// O(n log n) for n bindings, each answer in O(log n), so that the spans of
/// every declaration of a sheet with thousands of `@layer` blocks cost
/// n log n and not n². Exact for any bindings, nested, disjoint or
/// crossing. Immutable after construction; it keeps its own copy of what
/// it reads, so the index need not outlive it.
class LayerOrdinalLocator {
public:
  explicit LayerOrdinalLocator(const StyleLayerIndexV0& index);

  tl::expected<std::optional<int32_t>, UnresolvedLayerTopology>
  ordinal_for_byte_span(uint64_t start, uint64_t end) const;

private:
  // A node of a persistent segment tree over the distinct binding ends:
  // the version of the first p bindings by start holds those bindings, and
  // a node the best of the bindings under it. Node 0 is the empty tree, its
  // own children; `best` is a binding number, 1-based, 0 for none.
  struct Node {
    uint32_t left = 0;
    uint32_t right = 0;
    uint32_t best = 0;
  };

  // The better of two binding numbers: the deeper, then the later.
  uint32_t better(uint32_t a, uint32_t b) const;
  // The root of `root` with binding number `binding` added at leaf `leaf`.
  uint32_t insert(uint32_t root, uint32_t leaf, uint32_t binding);

  std::optional<UnresolvedLayerTopology> unresolved_{};
  std::vector<uint64_t> depths_{};    // by binding, in index order
  std::vector<int32_t> ordinals_{};   // by binding, clamped
  std::vector<uint64_t> starts_{};    // of the bindings in order of start
  std::vector<uint64_t> ends_{};      // distinct, ascending: the tree's leaves
  std::vector<uint32_t> versions_{};  // the root holding the first p bindings by start
  std::vector<Node> nodes_{};
};

}  // namespace zavel_semantic::layer_tree
