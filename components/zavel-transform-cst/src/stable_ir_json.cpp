/*
 * Lays down the JSON form of a node, an anchor and a whole IR as constant tables that pair each
 * key with a member or a small function computing its value. Every `write_json` overload hands its
 * object and the matching table to `json_record::write_object`, so a key is added or renamed in
 * the table alone. The object is read through a const reference, yet asking a seeded node for its
 * text key fills that node's cache.
 */
#include "zavel-transform-cst/src/stable_ir.hpp"

#include "json_record/src/record.hpp"

namespace zavel_transform_cst::stable_ir {

using json_record::computed;
using json_record::field;
using json_record::when;
using json_writer::JsonSink;

using Node = StableTransformIrNodeV0;
// The value functions of both keys dereference an optional that is empty on an unseeded node, so
// each needs its `when` guard. A node "class-selector:button" seeded with occurrence 1 gets the
// nodeKey "class-selector:button#1".
static constexpr auto NODE = json_record::table<Node>(
    field("nodeId", &Node::node_id),
    // Asking for the keys tells whether the node is seeded without a copy of
    // its seed, and keeps the keys the fields then write.
    when([](const Node& node) { return node.additive_node_key().has_value(); },
         computed("nodeKey", [](const Node& node) { return *node.additive_node_key(); })),
    when([](const Node& node) { return node.additive_node_key_u64().has_value(); },
         computed("nodeKeyU64", [](const Node& node) { return *node.additive_node_key_u64(); })),
    field("kind", &Node::kind),
    computed("kindId", [](const Node& node) { return stable_ir_node_kind_id(node.kind); }),
    field("label", &Node::label), field("semanticKey", &Node::semantic_key),
    field("sourceSpanStart", &Node::source_span_start),
    field("sourceSpanEnd", &Node::source_span_end),
    field("provenanceAnchorIndex", &Node::provenance_anchor_index));

void write_json(JsonSink& sink, const StableTransformIrNodeV0& node) {
  json_record::write_object(sink, node, NODE);
}

using Anchor = TransformCstProvenanceAnchorV0;
static constexpr auto ANCHOR = json_record::table<Anchor>(
    field("anchorIndex", &Anchor::anchor_index), field("nodeId", &Anchor::node_id),
    field("semanticKey", &Anchor::semantic_key),
    field("sourceSpanStart", &Anchor::source_span_start),
    field("sourceSpanEnd", &Anchor::source_span_end));

void write_json(JsonSink& sink, const TransformCstProvenanceAnchorV0& anchor) {
  json_record::write_object(sink, anchor, ANCHOR);
}

using Ir = StableTransformIrV0;
// Both flags derive from `parser_error_count` and are always opposite: 0 gives false and true, 3
// gives true and false. `nodeCount` is the stored member, not the length of `nodes`.
static constexpr auto STABLE_IR = json_record::table<Ir>(
    json_record::product_header(Ir::SCHEMA_VERSION, Ir::PRODUCT),
    computed("dialect", [](const Ir& ir) { return zavel_syntax::dialect_name(ir.dialect); }),
    field("sourceByteLen", &Ir::source_byte_len),
    field("semanticSignature", &Ir::semantic_signature), field("nodeCount", &Ir::node_count),
    field("parserErrorCount", &Ir::parser_error_count),
    computed("containsBogusOrTrivia", [](const Ir& ir) { return ir.contains_bogus_or_trivia(); }),
    computed("stablePostSemanticIr", [](const Ir& ir) { return ir.is_stable_post_semantic_ir(); }),
    field("nodes", &Ir::nodes), field("provenanceAnchors", &Ir::provenance_anchors));

void write_json(JsonSink& sink, const StableTransformIrV0& ir) {
  json_record::write_object(sink, ir, STABLE_IR);
}

}  // namespace zavel_transform_cst::stable_ir
