#include "zavel-resolver/src/path_mappings.hpp"

#include "json_reader/src/document_reading.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_resolver::style_resolution::path_mappings {
namespace {

using json_reader::document::Json;
using json_reader::document::RecordReader;
using json_writer::JsonSink;
using json_writer::write_member;

ZavelResolverBundlerPathAliasMappingV0 read_alias_mapping(const Json& value) {
  const RecordReader record(value, "", "struct ZavelResolverBundlerPathAliasMappingV0");
  return {.pattern = record.text("pattern"), .target_path = record.text("targetPath")};
}

ZavelResolverTsconfigPathMappingV0 read_tsconfig_mapping(const Json& value) {
  const RecordReader record(value, "", "struct ZavelResolverTsconfigPathMappingV0");
  return {.base_path = record.text("basePath"),
          .pattern = record.text("pattern"),
          .target_patterns = record.names("targetPatterns")};
}

}  // namespace

void write_json(JsonSink& sink, const ZavelResolverBundlerPathAliasMappingV0& mapping) {
  sink.begin_object();
  write_member(sink, "pattern", mapping.pattern);
  write_member(sink, "targetPath", mapping.target_path);
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelResolverTsconfigPathMappingV0& mapping) {
  sink.begin_object();
  write_member(sink, "basePath", mapping.base_path);
  write_member(sink, "pattern", mapping.pattern);
  write_member(sink, "targetPatterns", mapping.target_patterns);
  sink.end_object();
}

base::Result<ZavelResolverBundlerPathAliasMappingV0>
read_bundler_path_alias_mapping_json(std::string_view json_text) {
  return json_reader::document::read_checked_document(json_text, read_alias_mapping);
}

base::Result<ZavelResolverTsconfigPathMappingV0>
read_tsconfig_path_mapping_json(std::string_view json_text) {
  return json_reader::document::read_checked_document(json_text, read_tsconfig_mapping);
}

}  // namespace zavel_resolver::style_resolution::path_mappings
