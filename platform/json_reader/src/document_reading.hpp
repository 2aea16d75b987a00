// Helpers for the readers of fixed-shape records from a parsed JSON document
// (their `*_json.cpp` files only: this header pulls in the whole JSON
// library). A reader walks the document with these, each failure naming
// where it was found ("levels[2].name: expected a string, found number"),
// and `read_document` turns the first failure into the document's error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json_reader/src/json_reader.hpp"

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace json_reader::document {

using Json = nlohmann::json;

/// Thrown by the readers below and caught only by `read_document`.
struct ReadFailure {
  std::string message;
};

/// Fails the read at `path` ("the document" when empty).
[[noreturn]] inline void fail(const std::string& path, const std::string& message) {
  throw ReadFailure{(path.empty() ? std::string("the document") : path) + ": " + message};
}

inline std::string child_path(const std::string& path, std::string_view key) {
  return path.empty() ? std::string(key) : path + "." + std::string(key);
}

inline std::string item_path(const std::string& path, std::size_t index) {
  return path + "[" + std::to_string(index) + "]";
}

inline const Json& expect_object(const Json& value, const std::string& path) {
  if (!value.is_object()) fail(path, std::string("expected an object, found ") + value.type_name());
  return value;
}

inline const Json& expect_array(const Json& value, const std::string& path) {
  if (!value.is_array()) fail(path, std::string("expected an array, found ") + value.type_name());
  return value;
}

/// The value of `key` in the object at `path`; a missing key fails.
inline const Json& member(const Json& object, const std::string& path, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) fail(path, "missing field `" + std::string(key) + "`");
  return *found;
}

/// The value of `key`, or null when the key is absent or its value is null.
inline const Json* optional_member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

inline std::string read_text(const Json& value, const std::string& path) {
  if (!value.is_string()) fail(path, std::string("expected a string, found ") + value.type_name());
  return value.get<std::string>();
}

/// Each item of the array at `path`, read with `read_item(item, item_path)`.
template <class ReadItem>
auto read_list(const Json& value, const std::string& path, ReadItem read_item) {
  const Json& items = expect_array(value, path);
  std::vector<decltype(read_item(items, path))> list;
  list.reserve(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    list.push_back(read_item(items[i], item_path(path, i)));
  }
  return list;
}

/// Reads the members of one record object, every failure naming where it was
/// found and ending in the record's expectation ("struct …"), so that a
/// caller can tell which record was refused. Unknown members are ignored.
class RecordReader {
public:
  RecordReader(const Json& value, std::string path, std::string_view expectation)
      : object_(value), path_(std::move(path)), expectation_(expectation) {
    if (!value.is_object()) refuse(path_, value, "");
  }

  std::string text(std::string_view key) const {
    const Json& value = member(key);
    if (!value.is_string()) refuse(child_path(path_, key), value, "a string in ");
    return value.get<std::string>();
  }

  uint64_t count(std::string_view key) const {
    const Json& value = member(key);
    if (!value.is_number_unsigned()) refuse(child_path(path_, key), value, "u64 in ");
    return value.get<uint64_t>();
  }

  bool flag(std::string_view key) const {
    const Json& value = member(key);
    if (!value.is_boolean()) refuse(child_path(path_, key), value, "a boolean in ");
    return value.get<bool>();
  }

  std::vector<std::string> names(std::string_view key) const {
    const std::string path = child_path(path_, key);
    const Json& items = list(key, path);
    std::vector<std::string> names;
    names.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i].is_string()) refuse(item_path(path, i), items[i], "a string in ");
      names.push_back(items[i].get<std::string>());
    }
    return names;
  }

  // Each item of the list at `key`, read by `read(item, item_path)`.
  template <class Read> auto records(std::string_view key, Read read) const {
    const std::string path = child_path(path_, key);
    const Json& items = list(key, path);
    std::vector<decltype(read(items, path))> records;
    records.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      records.push_back(read(items[i], item_path(path, i)));
    }
    return records;
  }

private:
  const Json& member(std::string_view key) const {
    const auto found = object_.find(key);
    if (found == object_.end()) {
      fail(path_,
           "missing field `" + std::string(key) + "`, expected " + std::string(expectation_));
    }
    return *found;
  }

  const Json& list(std::string_view key, const std::string& path) const {
    const Json& value = member(key);
    if (!value.is_array()) refuse(path, value, "a sequence in ");
    return value;
  }

  [[noreturn]] void refuse(const std::string& path, const Json& found,
                           std::string_view expected) const {
    fail(path, "invalid type: " + std::string(found.type_name()) + ", expected " +
                   std::string(expected) + std::string(expectation_));
  }

  const Json& object_;
  std::string path_;
  std::string_view expectation_;
};

/// Parses `json` and reads it with `read`; malformed JSON fails with
/// "malformed JSON", and a reader's failure becomes the error.
template <class Read>
auto read_document(std::string_view json, Read read)
    -> tl::expected<decltype(read(Json())), std::string> {
  // Parsed in the library's non-throwing mode; only the readers throw.
  const Json document = Json::parse(json, nullptr, false);
  if (document.is_discarded()) return tl::make_unexpected(std::string("malformed JSON"));
  try {
    return read(document);
  } catch (ReadFailure& failure) {
    return tl::make_unexpected(std::move(failure.message));
  }
}

/// As `read_document` for text from outside: the text is first checked by the
/// pull reader, so that malformed text fails with its place ("line L column
/// C: …") and no tree is built deeper than its nesting cap.
template <class Read>
auto read_checked_document(std::string_view json, Read read)
    -> tl::expected<decltype(read(Json())), std::string> {
  if (auto checked = check_json_document(json); !checked) {
    return tl::make_unexpected(std::move(checked.error()));
  }
  return read_document(json, read);
}

}  // namespace json_reader::document
