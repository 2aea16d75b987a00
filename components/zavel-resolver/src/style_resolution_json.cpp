#include "zavel-resolver/src/style_resolution.hpp"

#include "json_reader/src/json_reader.hpp"
#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

namespace zavel_resolver::style_resolution {
namespace {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;
using Json = nlohmann::json;

using DiskIdentity = ZavelResolverStyleModuleDiskCandidateIdentityV0;

// A failed read of one record, said as the caller prints it.
struct ShapeFailure {
  std::string message;
};

std::string read_text_member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) throw ShapeFailure{"missing field `" + std::string(key) + "`"};
  if (!found->is_string()) {
    throw ShapeFailure{std::string(key) + ": invalid type: " + found->type_name() +
                       ", expected a string"};
  }
  return found->get<std::string>();
}

DiskIdentity read_disk_identity(const Json& value) {
  if (!value.is_object()) {
    throw ShapeFailure{std::string("invalid type: ") + value.type_name() +
                       ", expected struct ZavelResolverStyleModuleDiskCandidateIdentityV0"};
  }
  return {.style_path = read_text_member(value, "stylePath"),
          .metadata_identity = read_text_member(value, "metadataIdentity")};
}

// Parses `json_text` and reads it with `read`, turning malformed or too
// deeply nested text and every shape failure into the error.
template <class Read>
auto read_text(std::string_view json_text, Read read) -> base::Result<decltype(read(Json()))> {
  // Checked before parsing, so that no tree is built as deep as the input.
  if (!json_reader::check_json_document(json_text)) {
    return tl::make_unexpected(std::string("malformed JSON"));
  }
  const Json document = Json::parse(json_text, nullptr, false);
  if (document.is_discarded()) return tl::make_unexpected(std::string("malformed JSON"));
  try {
    return read(document);
  } catch (ShapeFailure& failure) {
    return tl::make_unexpected(std::move(failure.message));
  }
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
  return read_text(json_text, read_disk_identity);
}

base::Result<std::vector<DiskIdentity>>
read_zavel_resolver_style_module_disk_candidate_identities(std::string_view json_text) {
  return read_text(json_text, [](const Json& value) {
    if (!value.is_array()) {
      throw ShapeFailure{std::string("invalid type: ") + value.type_name() +
                         ", expected a sequence"};
    }
    std::vector<DiskIdentity> identities;
    identities.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
      try {
        identities.push_back(read_disk_identity(value[i]));
      } catch (ShapeFailure& failure) {
        failure.message = "[" + std::to_string(i) + "]: " + failure.message;
        throw;
      }
    }
    return identities;
  });
}

}  // namespace zavel_resolver::style_resolution
