#include "zavel-resolver/src/style_identity.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_resolver::style_resolution {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_record_member;

void write_json(JsonSink& sink, const ZavelResolverSymlinkChainLinkV0& link) {
  sink.begin_object();
  write_member(sink, "linkPath", link.link_path);
  write_member(sink, "targetPath", link.target_path);
  write_member(sink, "targetWasAbsolute", link.target_was_absolute);
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelResolverSymlinkChainInspectionV0& inspection) {
  sink.begin_object();
  write_member(sink, "schemaVersion", inspection.schema_version);
  write_member(sink, "product", inspection.product);
  write_member(sink, "requestedPath", inspection.requested_path);
  write_member(sink, "inspectedComponentCount", inspection.inspected_component_count);
  write_member(sink, "linkCount", inspection.link_count);
  write_record_member(sink, "links", inspection.links);
  sink.end_object();
}

}  // namespace zavel_resolver::style_resolution
