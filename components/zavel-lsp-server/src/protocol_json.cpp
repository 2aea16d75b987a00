#include "zavel-lsp-server/src/protocol.hpp"

#include "json_record/src/record.hpp"

#include <nlohmann/json.hpp>

#include <limits>

namespace zavel_lsp_server::protocol {

using nlohmann::ordered_json;
using zavel_parser::spans::ParserPositionV0;
using zavel_parser::spans::ParserRangeV0;

const ordered_json* member(const ordered_json* object, const char* key) {
  if (object == nullptr || !object->is_object()) return nullptr;
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &*found;
}

// A JSON number holds a non-negative integer as unsigned when it was read
// from text, but as signed when it was built in code.
std::optional<uint64_t> non_negative_integer(const ordered_json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  const auto number = value->get<int64_t>();
  if (number < 0) return std::nullopt;
  return static_cast<uint64_t>(number);
}

std::optional<int64_t> signed_integer(const ordered_json* value) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (!value->is_number_unsigned()) return value->get<int64_t>();
  const auto number = value->get<uint64_t>();
  if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
  return static_cast<int64_t>(number);
}

namespace {

std::optional<ParserPositionV0> position_from_value(const ordered_json* value) {
  const std::optional<uint64_t> line = non_negative_integer(member(value, "line"));
  const std::optional<uint64_t> character = non_negative_integer(member(value, "character"));
  if (!line || !character) return std::nullopt;
  return ParserPositionV0{.line = *line, .character = *character};
}

std::optional<uint64_t> range_number(const ordered_json& location, const char* end,
                                     const char* field) {
  return non_negative_integer(member(member(member(&location, "range"), end), field));
}

std::string string_or_empty(const ordered_json* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

std::string document_uri_from_params(const ordered_json* params) {
  return string_or_empty(member(member(params, "textDocument"), "uri"));
}

std::optional<ParserPositionV0> lsp_position_from_params(const ordered_json* params) {
  return position_from_value(member(params, "position"));
}

bool include_declaration_from_params(const ordered_json* params) {
  const ordered_json* include = member(member(params, "context"), "includeDeclaration");
  return include != nullptr && include->is_boolean() && include->get<bool>();
}

std::optional<ParserRangeV0> lsp_range_from_value(const ordered_json& value) {
  const std::optional<ParserPositionV0> start = position_from_value(member(&value, "start"));
  const std::optional<ParserPositionV0> end = position_from_value(member(&value, "end"));
  if (!start || !end) return std::nullopt;
  return ParserRangeV0{.start = *start, .end = *end};
}

LocationSortKey location_sort_key(const ordered_json& location) {
  return {.uri = string_or_empty(member(&location, "uri")),
          .start_line = range_number(location, "start", "line"),
          .start_character = range_number(location, "start", "character")};
}

LocationIdentityKey location_identity_key(const ordered_json& location) {
  return {.uri = string_or_empty(member(&location, "uri")),
          .start_line = range_number(location, "start", "line"),
          .start_character = range_number(location, "start", "character"),
          .end_line = range_number(location, "end", "line"),
          .end_character = range_number(location, "end", "character")};
}

namespace {

constexpr auto POSITION = json_record::table<LspPosition>(
    json_record::lenient_required("line", &LspPosition::line),
    json_record::lenient_required("character", &LspPosition::character));

constexpr auto RANGE =
    json_record::table<LspRange>(json_record::lenient_required("start", &LspRange::start),
                                 json_record::lenient_required("end", &LspRange::end));

}  // namespace

bool read_lenient_json(json_reader::JsonReader& reader, LspPosition& position) {
  return json_record::read_lenient_object(reader, position, POSITION);
}

bool read_lenient_json(json_reader::JsonReader& reader, LspRange& range) {
  return json_record::read_lenient_object(reader, range, RANGE);
}

zavel_parser::spans::ParserRangeV0 parser_range(const LspRange& range) {
  return {.start = {.line = range.start.line, .character = range.start.character},
          .end = {.line = range.end.line, .character = range.end.character}};
}

}  // namespace zavel_lsp_server::protocol
