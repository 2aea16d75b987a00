/*
 * Maps the resolution records to JSON and reads disk candidate identities back. Each record type
 * has a constant table pairing a JSON key with a member, and the functions below hand a record and
 * its table to json_record, which does the walking. Writing goes straight to the caller's sink,
 * while reading returns a Result whose error has been turned into text by `json_reader::describe`.
 */
#include "zavel-resolver/src/style_resolution.hpp"

#include "json_record/src/record.hpp"

namespace zavel_resolver::style_resolution {

using json_record::field;
using json_record::JsonSink;

using Resolution = ZavelResolverStyleModuleResolutionV0;
// The key strings are the output format: renaming a member leaves the JSON as it is, changing a
// string here alters it for consumers.
static constexpr auto RESOLUTION = json_record::table<Resolution>(
    field("schemaVersion", &Resolution::schema_version), field("product", &Resolution::product),
    field("fromStylePath", &Resolution::from_style_path), field("source", &Resolution::source),
    field("resolvedStylePath", &Resolution::resolved_style_path),
    field("candidateCount", &Resolution::candidate_count),
    field("candidates", &Resolution::candidates),
    field("resolutionKind", &Resolution::resolution_kind),
    field("symlinkChain", &Resolution::symlink_chain));

using Entry = ZavelResolverSpecifierResolutionRuntimeEntryV0;
// An entry carries the candidate count but not the candidate list, which only the
// single-resolution table above writes.
static constexpr auto ENTRY = json_record::table<Entry>(
    field("source", &Entry::source), field("resolvedStylePath", &Entry::resolved_style_path),
    field("candidateCount", &Entry::candidate_count),
    field("resolutionKind", &Entry::resolution_kind), field("status", &Entry::status));

using Runtime = ZavelResolverSpecifierResolutionRuntimeV0;
static constexpr auto RUNTIME = json_record::table<Runtime>(
    field("schemaVersion", &Runtime::schema_version), field("product", &Runtime::product),
    field("fromStylePath", &Runtime::from_style_path),
    field("specifierCount", &Runtime::specifier_count),
    field("resolvedSpecifierCount", &Runtime::resolved_specifier_count),
    field("externalSpecifierCount", &Runtime::external_specifier_count),
    field("unresolvedSpecifierCount", &Runtime::unresolved_specifier_count),
    field("entries", &Runtime::entries), field("readySurfaces", &Runtime::ready_surfaces));

using DiskIdentity = ZavelResolverStyleModuleDiskCandidateIdentityV0;
// A named table, unlike the others, because this type is read: the name is what an error gives as
// the expected type when the value is no object.
static constexpr auto DISK_IDENTITY = json_record::named_table<DiskIdentity>(
    "struct ZavelResolverStyleModuleDiskCandidateIdentityV0",
    field("stylePath", &DiskIdentity::style_path),
    field("metadataIdentity", &DiskIdentity::metadata_identity));

void write_json(JsonSink& sink, const ZavelResolverStyleModuleResolutionV0& resolution) {
  json_record::write_object(sink, resolution, RESOLUTION);
}

void write_json(JsonSink& sink, const ZavelResolverSpecifierResolutionRuntimeEntryV0& entry) {
  json_record::write_object(sink, entry, ENTRY);
}

void write_json(JsonSink& sink, const ZavelResolverSpecifierResolutionRuntimeV0& runtime) {
  json_record::write_object(sink, runtime, RUNTIME);
}

// The link from the type to its table: both readers below name only the type or a vector of it,
// never DISK_IDENTITY.
static void read_json(json_record::JsonReader& reader, DiskIdentity& identity) {
  json_record::read_object(reader, identity, DISK_IDENTITY);
}

base::Result<DiskIdentity>
read_zavel_resolver_style_module_disk_candidate_identity(std::string_view json_text) {
  return json_record::read_record<DiskIdentity>(json_text).map_error(json_reader::describe);
}

base::Result<std::vector<DiskIdentity>>
read_zavel_resolver_style_module_disk_candidate_identities(std::string_view json_text) {
  // Filled by reference inside the callback and moved out once reading has succeeded; items read
  // before a failure are dropped with this local.
  std::vector<DiskIdentity> identities;
  return json_reader::read_json_text(json_text,
                                     [&identities](json_record::JsonReader& reader) {
                                       json_record::read_value(reader, identities);
                                     })
      .map([&identities] { return std::move(identities); })
      .map_error(json_reader::describe);
}

}  // namespace zavel_resolver::style_resolution
