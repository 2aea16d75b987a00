// The JSON forms of the semantic records, each written through its field
// table.

#include "zavel-semantic/src/types.hpp"

#include "json_record/src/record.hpp"

#include <array>
#include <string_view>

namespace zavel_semantic::types {

using json_record::constant;
using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace {

using LayerStatement = StyleLayerStatementV0;
// The string is the JSON key and the member pointer picks the value, and this pairing is the one
// place that ties them together. The compiler checks the pointer but not the text: renaming
// source_order stops the build until the pointer follows, while a changed "sourceOrder" still
// builds and gives readers of the JSON a different key. The tables are constexpr, so they are
// built at compile time and hold no state of a record.
constexpr auto LAYER_STATEMENT = table<LayerStatement>(
    field("name", &LayerStatement::name), field("sourceOrder", &LayerStatement::source_order),
    field("byteSpan", &LayerStatement::byte_span), field("range", &LayerStatement::range));

using ContextBlock = StyleContextBlockV0;
// A block gives its identifier under "id", while memberships, layer bindings and scope ranges use
// "contextId". A reader of the JSON has to look for both spellings.
constexpr auto CONTEXT_BLOCK = table<ContextBlock>(
    field("id", &ContextBlock::id), field("kind", &ContextBlock::kind),
    field("name", &ContextBlock::name), field("prelude", &ContextBlock::prelude),
    field("sourceOrder", &ContextBlock::source_order), field("byteSpan", &ContextBlock::byte_span),
    field("range", &ContextBlock::range));

using Membership = StyleContextSelectorMembershipV0;
// The kind is stored in the membership beside the id, so it is read from here and not looked up in
// a block.
constexpr auto MEMBERSHIP = table<Membership>(field("selectorName", &Membership::selector_name),
                                              field("contextId", &Membership::context_id),
                                              field("contextKind", &Membership::context_kind),
                                              field("sourceOrder", &Membership::source_order));

using LayerOrderNode = StyleLayerOrderNodeV0;
// The canonical, local and parent names are three separate members. Nothing here derives one from
// another, so the code that fills a node has to keep them consistent.
constexpr auto LAYER_ORDER_NODE =
    table<LayerOrderNode>(field("canonicalName", &LayerOrderNode::canonical_name),
                          field("localName", &LayerOrderNode::local_name),
                          field("parentName", &LayerOrderNode::parent_name),
                          field("firstSourceOrder", &LayerOrderNode::first_source_order),
                          field("nestingDepth", &LayerOrderNode::nesting_depth),
                          field("cascadeRank", &LayerOrderNode::cascade_rank),
                          field("implicitPrefix", &LayerOrderNode::implicit_prefix));

using LayerBlockBinding = StyleLayerBlockBindingV0;
// cascadeRank and nestingDepth are also keys of LAYER_ORDER_NODE, but here they come from the
// binding's own members. Changing a node does not change what its binding writes.
constexpr auto LAYER_BLOCK_BINDING =
    table<LayerBlockBinding>(field("contextId", &LayerBlockBinding::context_id),
                             field("canonicalName", &LayerBlockBinding::canonical_name),
                             field("cascadeRank", &LayerBlockBinding::cascade_rank),
                             field("nestingDepth", &LayerBlockBinding::nesting_depth),
                             field("byteSpan", &LayerBlockBinding::byte_span));

using LayerIndex = StyleLayerIndexV0;
// The three counts and topologyComplete are stored members, not values worked out from the lists
// at this point. Whoever adds to a list has to update them as well, or the JSON will disagree with
// itself.
constexpr auto LAYER_INDEX =
    table<LayerIndex>(field("statementLayers", &LayerIndex::statement_layers),
                      field("blockLayers", &LayerIndex::block_layers),
                      field("selectorMemberships", &LayerIndex::selector_memberships),
                      field("orderNodes", &LayerIndex::order_nodes),
                      field("blockBindings", &LayerIndex::block_bindings),
                      field("namedLayerCount", &LayerIndex::named_layer_count),
                      field("anonymousLayerBlockCount", &LayerIndex::anonymous_layer_block_count),
                      field("unresolvedTopologyCount", &LayerIndex::unresolved_topology_count),
                      field("topologyComplete", &LayerIndex::topology_complete));

using ContainerIndex = StyleContainerIndexV0;
// Both counts are read as stored, like those of the layer index.
constexpr auto CONTAINER_INDEX = table<ContainerIndex>(
    field("containers", &ContainerIndex::containers),
    field("selectorMemberships", &ContainerIndex::selector_memberships),
    field("namedContainerCount", &ContainerIndex::named_container_count),
    field("anonymousContainerCount", &ContainerIndex::anonymous_container_count));

using ScopeRange = StyleScopeRangeV0;
constexpr auto SCOPE_RANGE = table<ScopeRange>(
    field("contextId", &ScopeRange::context_id), field("rootSelector", &ScopeRange::root_selector),
    field("limitSelector", &ScopeRange::limit_selector),
    field("staticallyDerivable", &ScopeRange::statically_derivable));

using ScopeIndex = StyleScopeIndexV0;
// scopedSelectorCount and unresolvedRangeCount are stored beside the lists they sit with, and the
// table does not compare them.
constexpr auto SCOPE_INDEX =
    table<ScopeIndex>(field("scopes", &ScopeIndex::scopes), field("ranges", &ScopeIndex::ranges),
                      field("selectorMemberships", &ScopeIndex::selector_memberships),
                      field("scopedSelectorCount", &ScopeIndex::scoped_selector_count),
                      field("unresolvedRangeCount", &ScopeIndex::unresolved_range_count));

// Every index offers the same surfaces.
constexpr std::array<std::string_view, 4> READY_SURFACES = {
    "layerIndex", "containerIndex", "scopeIndex", "selectorContextMembership"};

using ContextIndex = StyleContextIndexV0;
// readySurfaces has no member behind it, so its value does not depend on the index being written,
// even when the index is empty. Three of its names are also keys of this table;
// "selectorContextMembership" is not. The array type fixes the size at 4: a fifth name needs a new
// size to compile, while a smaller list under the same size would leave an empty string in the
// array.
constexpr auto CONTEXT_INDEX =
    table<ContextIndex>(json_record::product_header("0", STYLE_CONTEXT_INDEX_PRODUCT),
                        field("layerIndex", &ContextIndex::layer_index),
                        field("containerIndex", &ContextIndex::container_index),
                        field("scopeIndex", &ContextIndex::scope_index),
                        field("selectorContextCount", &ContextIndex::selector_context_count),
                        constant("readySurfaces", READY_SURFACES));

}  // namespace

// Overload resolution on the record type selects the function, and the function selects the table.
// The tables have internal linkage, so other source files reach them through these functions. A
// new record type therefore needs a table above and an overload here.
void write_json(JsonSink& sink, const StyleLayerStatementV0& statement) {
  json_record::write_object(sink, statement, LAYER_STATEMENT);
}

void write_json(JsonSink& sink, const StyleContextBlockV0& block) {
  json_record::write_object(sink, block, CONTEXT_BLOCK);
}

void write_json(JsonSink& sink, const StyleContextSelectorMembershipV0& membership) {
  json_record::write_object(sink, membership, MEMBERSHIP);
}

void write_json(JsonSink& sink, const StyleLayerOrderNodeV0& node) {
  json_record::write_object(sink, node, LAYER_ORDER_NODE);
}

void write_json(JsonSink& sink, const StyleLayerBlockBindingV0& binding) {
  json_record::write_object(sink, binding, LAYER_BLOCK_BINDING);
}

void write_json(JsonSink& sink, const StyleLayerIndexV0& index) {
  json_record::write_object(sink, index, LAYER_INDEX);
}

void write_json(JsonSink& sink, const StyleContainerIndexV0& index) {
  json_record::write_object(sink, index, CONTAINER_INDEX);
}

void write_json(JsonSink& sink, const StyleScopeRangeV0& range) {
  json_record::write_object(sink, range, SCOPE_RANGE);
}

void write_json(JsonSink& sink, const StyleScopeIndexV0& index) {
  json_record::write_object(sink, index, SCOPE_INDEX);
}

// The sink is borrowed from the caller, here as in the other overloads, so whoever creates it also
// decides when the text is complete.
void write_json(JsonSink& sink, const StyleContextIndexV0& index) {
  json_record::write_object(sink, index, CONTEXT_INDEX);
}

}  // namespace zavel_semantic::types
