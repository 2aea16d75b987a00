#include "zavel-abstract-value/src/provenance.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_abstract_value::provenance {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_record_member;

namespace {

void write_optional_provenance(JsonSink& sink, std::string_view key,
                               const std::optional<AbstractClassValueProvenanceV0>& tag) {
  if (tag) write_member(sink, key, provenance_name(*tag));
}

}  // namespace

// Recursive over children, which is safe: a tree built here is two levels
// deep whatever the value.
void write_json(JsonSink& sink, const AbstractClassValueProvenanceNodeV0& node) {
  sink.begin_object();
  write_member(sink, "operation", node.operation);
  write_member(sink, "resultKind", node.result_kind);
  write_optional_provenance(sink, "resultProvenance", node.result_provenance);
  if (node.detail) write_member(sink, "detail", *node.detail);
  write_member(sink, "reason", node.reason);
  write_record_member(sink, "children", node.children);
  sink.end_object();
}

void write_json(JsonSink& sink, const AbstractClassValueProvenanceTreeV0& tree) {
  sink.begin_object();
  write_member(sink, "schemaVersion", tree.schema_version);
  write_member(sink, "product", tree.product);
  write_member(sink, "valueKind", class_value_kind_label(tree.value_kind));
  write_record_member(sink, "value", tree.value);
  write_optional_provenance(sink, "valueProvenance", tree.value_provenance);
  write_record_member(sink, "root", tree.root);
  sink.end_object();
}

}  // namespace zavel_abstract_value::provenance
