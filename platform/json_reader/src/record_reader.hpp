// Declarative decoding of input records from the JSON pull reader. A record
// type is made readable by one table that names each field's key and member;
// the object walk, unknown keys, duplicates and missing keys are handled here
// once for every record.
//
// Invariant: every failure is a read failure of the document, positioned where
// the fault was found: a duplicate key just after that key, a missing key just
// after the object's closing brace, a value of the wrong type just after it.
#pragma once

#include "json_reader/src/json_reader.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <tl/expected.hpp>

namespace json_reader {

/// Reads a text value.
void read_value(JsonReader& reader, std::string& value);

/// One key of a record and how its value is read into the record.
template <class Record> struct Field {
  std::string_view key;
  void (*read)(JsonReader&, Record&) = nullptr;
};

/// Specialise with `static constexpr std::array FIELDS` (built with `field`)
/// to make `Record` readable. Every field listed is required; keys not listed
/// are skipped after their values were checked as JSON.
template <class Record> struct RecordFields;

/// Reads an object into a record described by its `RecordFields` table.
template <class Record>
requires requires { RecordFields<Record>::FIELDS; }
void read_value(JsonReader& reader, Record& record);

// The record type of a pointer to a data member.
template <class Member> struct MemberPointer;
template <class Record, class Value> struct MemberPointer<Value Record::*> {
  using RecordType = Record;
};

/// The table entry that reads the value of `key` into `Member`, by the
/// `read_value` overload of the member's type.
template <auto Member>
constexpr Field<typename MemberPointer<decltype(Member)>::RecordType> field(std::string_view key) {
  using Record = typename MemberPointer<decltype(Member)>::RecordType;
  return {key, [](JsonReader& reader, Record& record) { read_value(reader, record.*Member); }};
}

template <class Record>
requires requires { RecordFields<Record>::FIELDS; }
void read_value(JsonReader& reader, Record& record) {
  constexpr const auto& fields = RecordFields<Record>::FIELDS;
  std::array<bool, fields.size()> is_seen{};
  reader.begin_object();
  while (std::optional<std::string> key = reader.next_key()) {
    const auto found = std::ranges::find(fields, *key, &Field<Record>::key);
    if (found == fields.end()) {
      reader.skip_value();
      continue;
    }
    bool& was_seen = is_seen[static_cast<std::size_t>(found - fields.begin())];
    if (was_seen) reader.fail("duplicate field `" + *key + "`");
    was_seen = true;
    found->read(reader, record);
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!is_seen[i]) reader.fail("missing field `" + std::string(fields[i].key) + "`");
  }
}

/// Reads `text` as exactly one `Record`.
template <class Record> tl::expected<Record, JsonReadError> read_record(std::string_view text) {
  Record record;
  auto read = read_json_text(text, [&record](JsonReader& reader) { read_value(reader, record); });
  if (!read) return tl::make_unexpected(std::move(read.error()));
  return record;
}

}  // namespace json_reader
