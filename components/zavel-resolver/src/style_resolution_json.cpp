#include "zavel-resolver/src/style_resolution.hpp"

#include "json_reader/src/document_reading.hpp"
#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_resolver::style_resolution {
namespace {

using json_reader::document::Json;
using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;

using DiskIdentity = ZavelResolverStyleModuleDiskCandidateIdentityV0;

DiskIdentity read_disk_identity(const Json& value, const std::string& path) {
  const json_reader::document::RecordReader record(
      value, path, "struct ZavelResolverStyleModuleDiskCandidateIdentityV0");
  return {.style_path = record.text("stylePath"),
          .metadata_identity = record.text("metadataIdentity")};
}

}  // namespace

void write_json(JsonSink& sink, const ZavelResolverStyleModuleResolutionV0& resolution) {
  sink.begin_object();
  write_member(sink, "schemaVersion", resolution.schema_version);
  write_member(sink, "product", resolution.product);
  write_member(sink, "fromStylePath", resolution.from_style_path);
  write_member(sink, "source", resolution.source);
  write_member_or_null(sink, "resolvedStylePath", resolution.resolved_style_path);
  write_member(sink, "candidateCount", resolution.candidate_count);
  write_member(sink, "candidates", resolution.candidates);
  write_member(sink, "resolutionKind", resolution_kind_name(resolution.resolution_kind));
  write_record_member(sink, "symlinkChain", resolution.symlink_chain);
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelResolverSpecifierResolutionRuntimeEntryV0& entry) {
  sink.begin_object();
  write_member(sink, "source", entry.source);
  write_member_or_null(sink, "resolvedStylePath", entry.resolved_style_path);
  write_member(sink, "candidateCount", entry.candidate_count);
  write_member(sink, "resolutionKind", resolution_kind_name(entry.resolution_kind));
  write_member(sink, "status", specifier_resolution_status_name(entry.status));
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelResolverSpecifierResolutionRuntimeV0& runtime) {
  sink.begin_object();
  write_member(sink, "schemaVersion", runtime.schema_version);
  write_member(sink, "product", runtime.product);
  write_member(sink, "fromStylePath", runtime.from_style_path);
  write_member(sink, "specifierCount", runtime.specifier_count);
  write_member(sink, "resolvedSpecifierCount", runtime.resolved_specifier_count);
  write_member(sink, "externalSpecifierCount", runtime.external_specifier_count);
  write_member(sink, "unresolvedSpecifierCount", runtime.unresolved_specifier_count);
  write_record_member(sink, "entries", runtime.entries);
  write_member(sink, "readySurfaces", runtime.ready_surfaces);
  sink.end_object();
}

base::Result<DiskIdentity>
read_zavel_resolver_style_module_disk_candidate_identity(std::string_view json_text) {
  return json_reader::document::read_checked_document(
      json_text, [](const Json& value) { return read_disk_identity(value, ""); });
}

base::Result<std::vector<DiskIdentity>>
read_zavel_resolver_style_module_disk_candidate_identities(std::string_view json_text) {
  return json_reader::document::read_checked_document(json_text, [](const Json& value) {
    return json_reader::document::read_list(value, "", read_disk_identity);
  });
}

}  // namespace zavel_resolver::style_resolution
