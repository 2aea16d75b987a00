/*
 * Ties the two mapping types to their JSON form through one field table each, which the writer and
 * the reader share. A key renamed in a table therefore changes both the text produced and the text
 * accepted. The public readers take a whole JSON text and turn a reader error into its described
 * form before returning it.
 */
#include "zavel-resolver/src/path_mappings.hpp"

#include "json_record/src/record.hpp"

namespace zavel_resolver::style_resolution::path_mappings {

using json_record::field;
using json_record::JsonSink;

using Alias = ZavelResolverBundlerPathAliasMappingV0;
static constexpr auto ALIAS = json_record::named_table<Alias>(
    "struct ZavelResolverBundlerPathAliasMappingV0", field("pattern", &Alias::pattern),
    field("targetPath", &Alias::target_path));

using Tsconfig = ZavelResolverTsconfigPathMappingV0;
// "targetPatterns" is the one list among these keys; the order of its elements matters, since it
// becomes the order of the base paths a mapping yields.
static constexpr auto TSCONFIG = json_record::named_table<Tsconfig>(
    "struct ZavelResolverTsconfigPathMappingV0", field("basePath", &Tsconfig::base_path),
    field("pattern", &Tsconfig::pattern), field("targetPatterns", &Tsconfig::target_patterns));

void write_json(JsonSink& sink, const ZavelResolverBundlerPathAliasMappingV0& mapping) {
  json_record::write_object(sink, mapping, ALIAS);
}

void write_json(JsonSink& sink, const ZavelResolverTsconfigPathMappingV0& mapping) {
  json_record::write_object(sink, mapping, TSCONFIG);
}

// Local to this file, like its Tsconfig counterpart; other code reads a mapping through the
// functions below that take a text.
static void read_json(json_record::JsonReader& reader, Alias& mapping) {
  json_record::read_object(reader, mapping, ALIAS);
}

static void read_json(json_record::JsonReader& reader, Tsconfig& mapping) {
  json_record::read_object(reader, mapping, TSCONFIG);
}

base::Result<ZavelResolverBundlerPathAliasMappingV0>
read_bundler_path_alias_mapping_json(std::string_view json_text) {
  return json_record::read_record<Alias>(json_text).map_error(json_reader::describe);
}

base::Result<ZavelResolverTsconfigPathMappingV0>
read_tsconfig_path_mapping_json(std::string_view json_text) {
  return json_record::read_record<Tsconfig>(json_text).map_error(json_reader::describe);
}

}  // namespace zavel_resolver::style_resolution::path_mappings
