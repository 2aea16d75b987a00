#include "zavel-resolver/src/path_mappings.hpp"

#include "json_reader/src/json_reader.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

namespace zavel_resolver::style_resolution::path_mappings {
namespace {

using json_writer::JsonSink;
using json_writer::write_member;
using nlohmann::json;

constexpr std::string_view ALIAS_EXPECTATION = "struct ZavelResolverBundlerPathAliasMappingV0";
constexpr std::string_view TSCONFIG_EXPECTATION = "struct ZavelResolverTsconfigPathMappingV0";

std::string invalid_type(const json& value, std::string_view expectation) {
  return "invalid type: " + std::string(value.type_name()) + ", expected " +
         std::string(expectation);
}

// The member `key` of `object`, which the caller has checked is an object.
base::Result<const json*> required_member(const json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) {
    return tl::make_unexpected("missing field `" + std::string(key) + "`");
  }
  return &*found;
}

base::Result<std::string> read_text_member(const json& object, std::string_view key) {
  return required_member(object, key).and_then([](const json* value) -> base::Result<std::string> {
    if (!value->is_string()) return tl::make_unexpected(invalid_type(*value, "a string"));
    return value->get<std::string>();
  });
}

base::Result<std::vector<std::string>> read_text_list_member(const json& object,
                                                             std::string_view key) {
  auto member = required_member(object, key);
  if (!member) return tl::make_unexpected(std::move(member.error()));
  const json& list = **member;
  if (!list.is_array()) return tl::make_unexpected(invalid_type(list, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(list.size());
  for (const json& item : list) {
    if (!item.is_string()) return tl::make_unexpected(invalid_type(item, "a string"));
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

template <class Record>
base::Result<Record> read_text(std::string_view json_text,
                               base::Result<Record> (*read)(const json&)) {
  // Checked first, so that no tree is built as deep as the input.
  if (!json_reader::check_json_document(json_text)) {
    return tl::make_unexpected(std::string("malformed JSON"));
  }
  // Parsed in the library's non-throwing mode, so no exception can leave.
  const json document = json::parse(json_text, nullptr, false);
  if (document.is_discarded()) return tl::make_unexpected(std::string("malformed JSON"));
  return read(document);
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
read_bundler_path_alias_mapping(const json& value) {
  if (!value.is_object()) return tl::make_unexpected(invalid_type(value, ALIAS_EXPECTATION));
  auto pattern = read_text_member(value, "pattern");
  if (!pattern) return tl::make_unexpected(std::move(pattern.error()));
  auto target_path = read_text_member(value, "targetPath");
  if (!target_path) return tl::make_unexpected(std::move(target_path.error()));
  return ZavelResolverBundlerPathAliasMappingV0{.pattern = std::move(*pattern),
                                                .target_path = std::move(*target_path)};
}

base::Result<ZavelResolverTsconfigPathMappingV0> read_tsconfig_path_mapping(const json& value) {
  if (!value.is_object()) return tl::make_unexpected(invalid_type(value, TSCONFIG_EXPECTATION));
  auto base_path = read_text_member(value, "basePath");
  if (!base_path) return tl::make_unexpected(std::move(base_path.error()));
  auto pattern = read_text_member(value, "pattern");
  if (!pattern) return tl::make_unexpected(std::move(pattern.error()));
  auto target_patterns = read_text_list_member(value, "targetPatterns");
  if (!target_patterns) return tl::make_unexpected(std::move(target_patterns.error()));
  return ZavelResolverTsconfigPathMappingV0{.base_path = std::move(*base_path),
                                            .pattern = std::move(*pattern),
                                            .target_patterns = std::move(*target_patterns)};
}

base::Result<ZavelResolverBundlerPathAliasMappingV0>
read_bundler_path_alias_mapping_json(std::string_view json_text) {
  return read_text(json_text, &read_bundler_path_alias_mapping);
}

base::Result<ZavelResolverTsconfigPathMappingV0>
read_tsconfig_path_mapping_json(std::string_view json_text) {
  return read_text(json_text, &read_tsconfig_path_mapping);
}

}  // namespace zavel_resolver::style_resolution::path_mappings
