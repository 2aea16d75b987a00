// A member that may hold any JSON value, kept as the text of that value
// instead of a parsed tree: a record reads it whole and checked, and the
// layer that knows what the value must be reads the text when it needs it,
// placing its failures where the value stood in the document it came from.
//
// Invariant: `text` is one well-formed JSON value without the white space
// around it, as the pull reader checked it.
#pragma once

#include "json_record/src/record.hpp"

#include <string>
#include <string_view>

namespace json_record {

struct JsonText {
  std::string text = "null";
  /// Where the value began in the document it was read from.
  json_reader::JsonTextPlace place{};
  /// Two values are equal when they are written alike; where they were read
  /// is no part of them.
  bool operator==(const JsonText& other) const { return text == other.text; }
};

inline void read_json(JsonReader& reader, JsonText& value) {
  const JsonReader::PlacedText placed = reader.read_placed_value_text();
  value.text = placed.text;
  value.place = placed.place;
}

/// Reads the text of `value` through `read_value`; a failure is reported as
/// the read of the whole document would report it, `path` naming the value
/// there.
template <class Read>
tl::expected<void, JsonReadError> read_json_text_within(const JsonText& value,
                                                        std::string_view path, const Read& read) {
  auto read_whole = json_reader::read_json_text(value.text, read);
  if (!read_whole) {
    return tl::make_unexpected(
        json_reader::error_within(std::move(read_whole.error()), path, value.place));
  }
  return {};
}

}  // namespace json_record
