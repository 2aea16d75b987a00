// The JSON forms of the Sass module-graph closure records, each written once
// through a sink.

#include "zavel-semantic/src/sass_module_graph_closure.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_semantic::sass_module_graph {

using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;

void write_json(json_writer::JsonSink& sink, const SassModuleGraphClosureEdgeV0& edge) {
  sink.begin_object();
  write_member(sink, "fromStylePath", edge.from_style_path);
  write_member(sink, "targetStylePath", edge.target_style_path);
  write_member(sink, "edgeKind", edge.kind);
  write_member(sink, "depth", edge.depth);
  write_member(sink, "path", edge.path);
  write_member(sink, "namespaceKind", edge.namespace_kind);
  write_member_or_null(sink, "namespace", edge.namespace_name);
  write_member_or_null(sink, "forwardPrefix", edge.forward_prefix);
  write_member_or_null(sink, "visibilityFilterKind", edge.visibility_filter_kind);
  write_member(sink, "visibilityFilterNames", edge.visibility_filter_names);
  write_member(sink, "configurationSignature", edge.configuration_signature);
  write_member(sink, "configurationVariableCount", edge.configuration_variable_count);
  write_member(sink, "invalidConfigurationVariableNames",
               edge.invalid_configuration_variable_names);
  write_member_or_null(sink, "moduleInstanceIdentityKey", edge.module_instance_identity_key);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const SassModuleCycleV0& cycle) {
  sink.begin_object();
  write_member(sink, "path", cycle.path);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const SassModuleGraphClosureSummaryV0& summary) {
  sink.begin_object();
  write_record_member(sink, "edges", summary.edges);
  write_record_member(sink, "cycles", summary.cycles);
  write_member(sink, "truncated", summary.truncated);
  write_member_or_null(sink, "truncatedAtRoot", summary.truncated_at_root);
  sink.end_object();
}

}  // namespace zavel_semantic::sass_module_graph
