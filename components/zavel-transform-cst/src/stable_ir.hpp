// The stable transform IR: a flat, keyed inventory of the semantic names of
// one style source (selectors, variables and custom properties, Sass symbols
// and module edges, keyframes and animation names, CSS Modules and ICSS
// names, at-rules). Each node carries its byte span, a semantic key (kind id
// ":" label), a node id by position ("ir:" i), an additive node key and a
// provenance anchor that repeats its identity.
//
// The additive key numbers a node among the earlier nodes with the same
// semantic key only, so inserting an unrelated name elsewhere in the source
// moves node ids but leaves the additive keys of other names alone: passes
// stamp their edits with these keys, and rewrite verification compares the
// IRs before and after a rewrite.
//
// Invariant: building never fails; a source with parse errors yields an IR
// flagged by its error count. A node's only mutable state is its seed and
// the text key cached from it.
#pragma once

#include "base/src/once_cell.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_parser::parse {
struct SyntaxTokenView;
}  // namespace zavel_parser::parse

namespace zavel_transform_cst::stable_ir {

/// What a node names. The value of an enumerator is also the node's third
/// sort key, after its span.
enum class StableTransformIrNodeKindV0 : uint8_t {
#define ZAVEL_STABLE_IR_NODE_KIND(Name, json, id) Name,
#include "zavel-transform-cst/src/stable_ir_node_kinds.def"
};

inline constexpr std::size_t STABLE_IR_NODE_KIND_COUNT = 0
#define ZAVEL_STABLE_IR_NODE_KIND(Name, json, id) +1
#include "zavel-transform-cst/src/stable_ir_node_kinds.def"
    ;

/// The JSON names of the kinds, camelCase.
constexpr std::array<std::string_view, STABLE_IR_NODE_KIND_COUNT>
enum_texts(StableTransformIrNodeKindV0) {
  return {
#define ZAVEL_STABLE_IR_NODE_KIND(Name, json, id) json,
#include "zavel-transform-cst/src/stable_ir_node_kinds.def"
  };
}

/// The kebab-case kind id that opens the semantic keys of the kind, for
/// example "class-selector". Static storage.
std::string_view stable_ir_node_kind_id(StableTransformIrNodeKindV0 kind);

/// Appends the semantic key of a node of `kind` named `label`: its kind id,
/// ":" and the label.
void append_semantic_key(std::string& out, StableTransformIrNodeKindV0 kind,
                         std::string_view label);

/// The length of that key.
std::size_t semantic_key_size(StableTransformIrNodeKindV0 kind, std::string_view label);

/// What a node's additive key is made from: its semantic key and the number
/// of earlier nodes of the same IR with that semantic key.
struct StableNodeKeySeedV0 {
  std::string semantic_key{};
  uint64_t occurrence = 0;

  /// The text key: semantic key, "#", occurrence in decimal
  /// ("class-selector:button#1").
  std::string materialize_text() const;

  /// The number key: 64-bit FNV-1a, started from 0xdf39e52a0a73260a instead
  /// of the offset basis, over the semantic key, 0xFF "#" 0xFF, the decimal
  /// digits of the occurrence and 0xFF. The separators are bytes no UTF-8
  /// text holds, so no two seeds feed the same bytes.
  uint64_t materialize_u64() const;

  bool operator==(const StableNodeKeySeedV0&) const = default;
};

/// Threading: the key accessors may be called from several threads at once;
/// `set_additive_node_key_seed` and every other mutation belong to the owner.
///
/// One name of the source. The builder numbers it (node id, anchor index)
/// and seeds it; a node fresh from `push_ir_node` has neither.
class StableTransformIrNodeV0 {
public:
  std::string node_id{};  // "ir:" and the position; empty until numbered
  std::string label{};
  std::string semantic_key{};  // kind id ":" label
  uint64_t source_span_start = 0;
  uint64_t source_span_end = 0;
  uint64_t provenance_anchor_index = 0;
  StableTransformIrNodeKindV0 kind = StableTransformIrNodeKindV0::ClassSelector;

  /// Seeds the additive key with (the semantic key, `occurrence`) and
  /// empties the text key's cache. The seed reads the semantic key as it stands,
  /// so a node whose semantic key changes is seeded again.
  void set_additive_node_key_seed(uint64_t occurrence);

  /// The seed: (the semantic key, the occurrence given when seeding); none
  /// before seeding.
  std::optional<StableNodeKeySeedV0> seed() const;

  /// The text key of the seed, computed on first use and kept; none without
  /// a seed. The view is into the node and lives until it is reseeded.
  std::optional<std::string_view> additive_node_key() const&;
  std::optional<std::string_view> additive_node_key() const&& = delete;

  /// The number key of the seed, computed on each call; none without a
  /// seed.
  std::optional<uint64_t> additive_node_key_u64() const;

  bool operator==(const StableTransformIrNodeV0&) const = default;

private:
  static constexpr uint64_t NO_SEED = UINT64_MAX;

  // The occurrence alone: the seed's key is the node's own, and a copy of it
  // in every node of a sheet would be a heap block per name. A sheet holds
  // tens of thousands of nodes, and only the few that a pass's edits fall
  // on are ever asked for their text key, so the node keeps a shared pointer
  // for it (copied nodes share the text) rather than a string, and no number
  // key.
  uint64_t occurrence_ = NO_SEED;
  base::OnceCell<std::shared_ptr<const std::string>> node_key_{};
};
static_assert(sizeof(StableTransformIrNodeV0) <= 160,
              "a node holds its three texts, its span and a pointer to its text key");

/// Appends a node of `kind` named `label` over [start, end): semantic key
/// kind id ":" label, no node id, no seed, anchor index 0.
void push_ir_node(std::vector<StableTransformIrNodeV0>& nodes, StableTransformIrNodeKindV0 kind,
                  std::string label, uint64_t start, uint64_t end);

/// Where a node came from, repeated beside it so that provenance can be
/// checked against the node list.
struct TransformCstProvenanceAnchorV0 {
  std::string node_id{};
  std::string semantic_key{};
  uint64_t anchor_index = 0;
  uint64_t source_span_start = 0;
  uint64_t source_span_end = 0;
  bool operator==(const TransformCstProvenanceAnchorV0&) const = default;
};

/// Sorts `nodes` stably by (span start, span end, kind, label bytes, a
/// shorter label first), then gives node i the id "ir:" i, anchor index i and
/// the seed (semantic key, number of earlier nodes with that key), and
/// answers the anchors in node order: what the builder does with the nodes
/// of a fact set, for callers that push nodes of their own.
std::vector<TransformCstProvenanceAnchorV0>
number_stable_ir_nodes(std::vector<StableTransformIrNodeV0>& nodes);

/// The stable IR of one source (product "zavel-transform-cst.stable-ir",
/// schema "0"). A built IR is consistent: node i has node id "ir:" i and
/// anchor index i, anchor i repeats its node id, semantic key and span, and
/// `node_count` is the length of both lists.
struct StableTransformIrV0 {
  static constexpr std::string_view SCHEMA_VERSION = "0";
  static constexpr std::string_view PRODUCT = "zavel-transform-cst.stable-ir";

  std::string semantic_signature{};              // the caller's, an opaque label
  std::vector<StableTransformIrNodeV0> nodes{};  // sorted, see the builder
  std::vector<TransformCstProvenanceAnchorV0> provenance_anchors{};  // one per node, in node order
  uint64_t source_byte_len = 0;
  uint64_t node_count = 0;
  uint64_t parser_error_count = 0;  // lexer and parser diagnostics of the parse
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;

  /// Whether the parse recovered from errors, leaving recovery nodes.
  bool contains_bogus_or_trivia() const { return parser_error_count != 0; }
  /// Whether the names are those of a clean parse.
  bool is_stable_post_semantic_ir() const { return parser_error_count == 0; }

  bool operator==(const StableTransformIrV0&) const = default;
};

/// The stable IR of `source` read in `dialect`: one node per name fact of
/// its fact set, sorted stably by (span start, span end, kind, label bytes),
/// numbered, seeded and anchored in that order. Keys are left to be
/// computed on first use. With `parsed_tokens`, it also receives the tokens
/// of the parse, as `collect_stable_ir_nodes` hands them out. Never fails.
StableTransformIrV0 build_stable_transform_ir_from_source(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::string_view semantic_signature,
    std::vector<zavel_parser::parse::SyntaxTokenView>* parsed_tokens = nullptr);

/// One node of a stable IR as the build hands it on, in node order, before
/// it is made into a `StableTransformIrNodeV0`.
struct StableIrNodeEntry {
  std::string label{};
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t occurrence = 0;  // earlier nodes with the same semantic key
  // The position of the first node with the same semantic key: the node's
  // own position when `occurrence` is 0.
  std::size_t first_with_key = 0;
  StableTransformIrNodeKindV0 kind = StableTransformIrNodeKindV0::ClassSelector;
};

/// What a build is about to hand on, for a sink to size its storage, and
/// the IR's `parser_error_count`.
struct StableIrNodeTotals {
  std::size_t node_count = 0;
  std::size_t distinct_key_count = 0;  // distinct semantic keys
  std::size_t distinct_key_bytes = 0;  // their bytes, each counted once
  uint64_t parser_error_count = 0;
};

/// Threading: one build calls it, on the build's thread.
///
/// Takes a stable IR's nodes one at a time, for a caller that keeps less
/// than the nodes themselves: an execution keeps only their ranges and key
/// seeds, a fraction of the list and its anchors.
class StableIrNodeSink {
public:
  virtual ~StableIrNodeSink() = default;
  /// Called once, before the first node.
  virtual void begin(const StableIrNodeTotals& totals) = 0;
  /// Node i of the IR, on the i-th call; the sink may take the label.
  virtual void add(StableIrNodeEntry&& node) = 0;
};

/// Hands the nodes of `build_stable_transform_ir_from_source` of `source` to
/// `sink`, in node order, without making the IR. With `parsed_tokens`, it
/// also receives the tokens of the whole-sheet parse the nodes were read
/// from, trivia included: those `parse::tokenize` gives for `source`, for a
/// caller that would lex it next. Never fails.
void collect_stable_ir_nodes(
    std::string_view source, zavel_syntax::StyleDialect dialect, StableIrNodeSink& sink,
    std::vector<zavel_parser::parse::SyntaxTokenView>* parsed_tokens = nullptr);

/// `lower_transform_ir_from_source` of `source` labelled `label`, and the
/// nodes of its stable IR handed to `sink` as `collect_stable_ir_nodes`
/// does, both from one parse. Never fails. Thread-safe for distinct sinks.
transform_ir::TransformIrV0
lower_transform_ir_collecting_stable_ir_nodes(std::string_view source,
                                              zavel_syntax::StyleDialect dialect,
                                              std::string_view label, StableIrNodeSink& sink);

/// The stable IR of a source and its transform IR, both from one parse.
struct StableAndLoweredTransformIrV0 {
  StableTransformIrV0 stable{};
  transform_ir::TransformIrV0 lowered{};
};

/// `build_stable_transform_ir_from_source` of `source` and
/// `lower_transform_ir_from_source` of it labelled `label`, byte-identical
/// to the two calls, from one parse. Never fails. Thread-safe.
StableAndLoweredTransformIrV0 build_stable_and_lowered_transform_ir_from_source(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::string_view semantic_signature, std::string_view label);

/// Whether `ir` holds the invariant of a built IR (see `StableTransformIrV0`);
/// an IR without nodes and anchors holds it.
bool stable_ir_has_consistent_provenance(const StableTransformIrV0& ir);

/// Writes the node as a JSON object with the keys "nodeId", "nodeKey" and
/// "nodeKeyU64" (both only when seeded, computing and keeping the keys),
/// "kind", "kindId", "label", "semanticKey", "sourceSpanStart",
/// "sourceSpanEnd" and "provenanceAnchorIndex".
void write_json(json_writer::JsonSink& sink, const StableTransformIrNodeV0& node);

/// Writes the anchor as a JSON object with the keys "anchorIndex", "nodeId",
/// "semanticKey", "sourceSpanStart" and "sourceSpanEnd".
void write_json(json_writer::JsonSink& sink, const TransformCstProvenanceAnchorV0& anchor);

/// Writes the IR as a JSON object with the keys "schemaVersion", "product",
/// "dialect", "sourceByteLen", "semanticSignature", "nodeCount",
/// "parserErrorCount", "containsBogusOrTrivia", "stablePostSemanticIr",
/// "nodes" and "provenanceAnchors".
void write_json(json_writer::JsonSink& sink, const StableTransformIrV0& ir);

}  // namespace zavel_transform_cst::stable_ir
