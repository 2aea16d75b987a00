// The JSON forms of the semantic records, each written once through a sink.

#include "zavel-semantic/src/types.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_semantic::types {

using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;

void write_json(json_writer::JsonSink& sink, const StyleLayerStatementV0& statement) {
  sink.begin_object();
  write_member(sink, "name", statement.name);
  write_member(sink, "sourceOrder", statement.source_order);
  write_record_member(sink, "byteSpan", statement.byte_span);
  write_record_member(sink, "range", statement.range);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const StyleContextBlockV0& block) {
  sink.begin_object();
  write_member(sink, "id", block.id);
  write_member(sink, "kind", context_kind_name(block.kind));
  write_member_or_null(sink, "name", block.name);
  write_member(sink, "prelude", block.prelude);
  write_member(sink, "sourceOrder", block.source_order);
  write_record_member(sink, "byteSpan", block.byte_span);
  write_record_member(sink, "range", block.range);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const StyleContextSelectorMembershipV0& membership) {
  sink.begin_object();
  write_member(sink, "selectorName", membership.selector_name);
  write_member(sink, "contextId", membership.context_id);
  write_member(sink, "contextKind", context_kind_name(membership.context_kind));
  write_member(sink, "sourceOrder", membership.source_order);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const StyleLayerOrderNodeV0& node) {
  sink.begin_object();
  write_member(sink, "canonicalName", node.canonical_name);
  write_member(sink, "localName", node.local_name);
  write_member_or_null(sink, "parentName", node.parent_name);
  write_member(sink, "firstSourceOrder", node.first_source_order);
  write_member(sink, "nestingDepth", node.nesting_depth);
  write_member(sink, "cascadeRank", node.cascade_rank);
  write_member(sink, "implicitPrefix", node.implicit_prefix);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const StyleLayerBlockBindingV0& binding) {
  sink.begin_object();
  write_member(sink, "contextId", binding.context_id);
  write_member(sink, "canonicalName", binding.canonical_name);
  write_member(sink, "cascadeRank", binding.cascade_rank);
  write_member(sink, "nestingDepth", binding.nesting_depth);
  write_record_member(sink, "byteSpan", binding.byte_span);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const StyleLayerIndexV0& index) {
  sink.begin_object();
  write_record_member(sink, "statementLayers", index.statement_layers);
  write_record_member(sink, "blockLayers", index.block_layers);
  write_record_member(sink, "selectorMemberships", index.selector_memberships);
  write_record_member(sink, "orderNodes", index.order_nodes);
  write_record_member(sink, "blockBindings", index.block_bindings);
  write_member(sink, "namedLayerCount", index.named_layer_count);
  write_member(sink, "anonymousLayerBlockCount", index.anonymous_layer_block_count);
  write_member(sink, "unresolvedTopologyCount", index.unresolved_topology_count);
  write_member(sink, "topologyComplete", index.topology_complete);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const StyleContainerIndexV0& index) {
  sink.begin_object();
  write_record_member(sink, "containers", index.containers);
  write_record_member(sink, "selectorMemberships", index.selector_memberships);
  write_member(sink, "namedContainerCount", index.named_container_count);
  write_member(sink, "anonymousContainerCount", index.anonymous_container_count);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const StyleScopeRangeV0& range) {
  sink.begin_object();
  write_member(sink, "contextId", range.context_id);
  write_member_or_null(sink, "rootSelector", range.root_selector);
  write_member_or_null(sink, "limitSelector", range.limit_selector);
  write_member(sink, "staticallyDerivable", range.statically_derivable);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const StyleScopeIndexV0& index) {
  sink.begin_object();
  write_record_member(sink, "scopes", index.scopes);
  write_record_member(sink, "ranges", index.ranges);
  write_record_member(sink, "selectorMemberships", index.selector_memberships);
  write_member(sink, "scopedSelectorCount", index.scoped_selector_count);
  write_member(sink, "unresolvedRangeCount", index.unresolved_range_count);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const StyleContextIndexV0& index) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", STYLE_CONTEXT_INDEX_PRODUCT);
  write_record_member(sink, "layerIndex", index.layer_index);
  write_record_member(sink, "containerIndex", index.container_index);
  write_record_member(sink, "scopeIndex", index.scope_index);
  write_member(sink, "selectorContextCount", index.selector_context_count);
  sink.key("readySurfaces");
  sink.begin_array();
  for (const std::string_view surface :
       {"layerIndex", "containerIndex", "scopeIndex", "selectorContextMembership"}) {
    sink.string(surface);
  }
  sink.end_array();
  sink.end_object();
}

}  // namespace zavel_semantic::types
