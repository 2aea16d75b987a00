// The JSON forms of the source resolution runtime index, each written once
// through a sink.

#include "zavel-resolver/src/source_runtime.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_resolver::source_runtime {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;

void write_json(JsonSink& sink, const ZavelResolverSourceResolutionRuntimeEntryV0& entry) {
  sink.begin_object();
  write_member(sink, "queryId", entry.query_id);
  write_member(sink, "expressionId", entry.expression_id);
  write_member(sink, "expressionKind", entry.expression_kind);
  write_member(sink, "styleFilePath", entry.style_file_path);
  write_member(sink, "selectorNames", entry.selector_names);
  write_member_or_null(sink, "finiteValues", entry.finite_values);
  write_member(sink, "selectorCertainty", entry.selector_certainty);
  write_member_or_null(sink, "valueCertainty", entry.value_certainty);
  write_member(sink, "selectorCertaintyShapeKind", entry.selector_certainty_shape_kind);
  write_member(sink, "valueCertaintyShapeKind", entry.value_certainty_shape_kind);
  write_member(sink, "hasSelectorMatch", entry.has_selector_match);
  write_member(sink, "hasFiniteValues", entry.has_finite_values);
  write_member(sink, "canResolveSourceExpression", entry.can_resolve_source_expression);
  write_member(sink, "status", source_resolution_status_name(entry.status));
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelResolverSourceResolutionRuntimeIndexV0& index) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", SOURCE_RESOLUTION_RUNTIME_INDEX_PRODUCT);
  write_member(sink, "inputProduct", CANONICAL_PRODUCER_PRODUCT);
  write_member(sink, "inputVersion", index.input_version);
  write_member(sink, "expressionCount", index.expression_count);
  write_member(sink, "resolvedExpressionCount", index.resolved_expression_count);
  write_member(sink, "unresolvedExpressionCount", index.unresolved_expression_count);
  write_member(sink, "blockingGaps", index.blocking_gaps);
  json_writer::write_record_member(sink, "entries", index.entries);
  sink.end_object();
}

}  // namespace zavel_resolver::source_runtime
