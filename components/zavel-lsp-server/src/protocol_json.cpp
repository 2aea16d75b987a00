/*
 * Looks up values in parsed LSP locations and reads positions and ranges from a JSON reader
 * through field tables. Lookups in a parsed tree pass a null pointer along, so a missing or
 * mistyped level ends as an empty key part instead of an exception.
 */
#include "zavel-lsp-server/src/protocol.hpp"

#include "json_record/src/record.hpp"

#include <nlohmann/json.hpp>

namespace zavel_lsp_server::protocol {

using nlohmann::ordered_json;

// The returned pointer refers into `object`, so it must not be kept after that value is changed or
// destroyed. Accepting null is what lets calls be nested without a check at each level.
const ordered_json* member(const ordered_json* object, const char* key) {
  if (object == nullptr || !object->is_object()) return nullptr;
  const auto found = object->find(key);
  return found == object->end() ? nullptr : &*found;
}

// A JSON number holds a non-negative integer as unsigned when it was read
// from text, but as signed when it was built in code.
std::optional<uint64_t> non_negative_integer(const ordered_json* value) {
  // A floating-point number is refused even when it is whole: 3.0 gives none, while 3 gives 3.
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  const auto number = value->get<int64_t>();
  // This test must come before the cast, which would turn -1 into 18446744073709551615.
  if (number < 0) return std::nullopt;
  return static_cast<uint64_t>(number);
}

namespace {

std::optional<uint64_t> range_number(const ordered_json& location, const char* end,
                                     const char* field) {
  return non_negative_integer(member(member(member(&location, "range"), end), field));
}

std::string string_or_empty(const ordered_json* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

// Leaves the end out, so two locations that start at 4:2 but end at 4:5 and 4:9 get equal sort
// keys; `location_identity_key` tells them apart.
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

}  // namespace zavel_lsp_server::protocol
