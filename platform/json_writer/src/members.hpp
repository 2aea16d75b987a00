// Helpers for the writers of fixed-shape records (their .cpp files only: this
// header pulls in the whole JSON library): one member of the object being
// written, for the value shapes records repeat (a text, a count, a flag, a
// list of names, an optional text or count), and the tree form of a record.
// Records and lists of records go through their own writers.
#pragma once

#include "json_writer/src/json_writer.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace json_writer {

inline void write_member(JsonSink& sink, std::string_view key, std::string_view text) {
  sink.key(key);
  sink.string(text);
}

inline void write_member(JsonSink& sink, std::string_view key, const std::string& text) {
  write_member(sink, key, std::string_view(text));
}

// Without this overload a string literal would convert to bool.
inline void write_member(JsonSink& sink, std::string_view key, const char* text) {
  write_member(sink, key, std::string_view(text));
}

inline void write_member(JsonSink& sink, std::string_view key, uint64_t count) {
  sink.key(key);
  sink.unsigned_integer(count);
}

inline void write_member(JsonSink& sink, std::string_view key, bool flag) {
  sink.key(key);
  sink.boolean(flag);
}

inline void write_member(JsonSink& sink, std::string_view key,
                         const std::vector<std::string>& names) {
  sink.key(key);
  sink.begin_array();
  for (const std::string& name : names) sink.string(name);
  sink.end_array();
}

/// Writes `key` whether or not `value` is present: the value, or null when
/// absent. For the text and count shapes above.
template <class Value>
void write_member_or_null(JsonSink& sink, std::string_view key, const std::optional<Value>& value) {
  if (value) {
    write_member(sink, key, *value);
    return;
  }
  sink.key(key);
  sink.null();
}

/// A member whose value is a record, written by the record's own
/// `write_json` (found by argument-dependent lookup).
template <class Record>
void write_record_member(JsonSink& sink, std::string_view key, const Record& record) {
  sink.key(key);
  write_json(sink, record);
}

/// A member whose value is a list of records, each by its own `write_json`.
template <class Record>
void write_record_member(JsonSink& sink, std::string_view key, const std::vector<Record>& records) {
  sink.key(key);
  sink.begin_array();
  for (const Record& record : records) write_json(sink, record);
  sink.end_array();
}

/// The in-memory value of `record`, as its `write_json` (found by
/// argument-dependent lookup) writes it into a `TreeWriter`.
template <class Record> nlohmann::ordered_json to_tree(const Record& record) {
  TreeWriter tree;
  write_json(tree, record);
  return tree.take();
}

}  // namespace json_writer
