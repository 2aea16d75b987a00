// The small line-based subset of TOML in which the embedded threshold table
// and pass-feature bindings are written: root assignments, then rows, each
// opened by a fixed header line ("[[threshold]]") and filled by assignments.
// Values are quoted strings without escapes, arrays of them, and unsigned
// decimal integers. A file's shape (its row header, root keys and row keys)
// is a constant table; `parse_toml_subset` reads any text against it.
//
// Invariant: reading never throws and stops at the first error, whose text
// names the bad line, key or value; everything from the first "#" of a line
// on is a comment, even inside a quoted value.
#pragma once

#include "base/src/result.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_target::toml_subset {

/// A quoted value: the text between its double quotes, verbatim. Fails with
/// "expected quoted string, got `v`" (the trimmed value) when the value is
/// shorter than two characters or does not start and end with a quote.
base::Result<std::string> parse_toml_string(std::string_view value);

/// "[…]" holding quoted values separated by commas; "[]" (spaces allowed
/// inside) is the empty list. Fails with "expected string array, got `v`"
/// without the brackets, and otherwise with the first item's string error, so
/// a trailing comma fails on its empty last item.
base::Result<std::vector<std::string>> parse_toml_string_array(std::string_view value);

/// Decimal digits with an optional leading "+", at most 65535. Fails with
/// "invalid u16 `v`: reason", the reason saying the value was empty, held an
/// invalid digit or was too large.
base::Result<uint16_t> parse_toml_u16(std::string_view value);

/// As `parse_toml_u16` for a machine word, failing with "invalid usize `v`:
/// reason".
base::Result<uint64_t> parse_toml_usize(std::string_view value);

/// One key of a file's shape: its exact name, and how its value text is
/// read into a record (the value's error, if it fails).
template <class Record> struct TomlKey {
  std::string_view name;
  base::Result<void> (*assign)(Record& record, std::string_view value);
};

namespace detail {

template <class> struct MemberOf;
template <class Record, class Member> struct MemberOf<Member Record::*> { using record = Record; };

}  // namespace detail

/// The `TomlKey::assign` that reads a value with `Parse` into `Member`.
template <auto Member, auto Parse>
base::Result<void> assign_value(typename detail::MemberOf<decltype(Member)>::record& record,
                                std::string_view value) {
  auto parsed = Parse(value);
  if (!parsed) return tl::make_unexpected(std::move(parsed.error()));
  record.*Member = std::move(*parsed);
  return {};
}

/// The shape of one file: its root record, whose `rows` member collects the
/// rows, and the texts its errors begin with.
template <class Root, class Row> struct TomlSubsetShape {
  std::string_view row_header;        // "[[threshold]]"
  std::string_view unknown_root_key;  // "unknown browser threshold root key"
  std::string_view unknown_row_key;   // "unknown browser threshold key"
  std::span<const TomlKey<Root>> root_keys;
  std::span<const TomlKey<Row>> row_keys;
  std::vector<Row> Root::*rows;
};

/// A line of the file with its comment cut off and white space trimmed, and
/// the rest of the text after its line feed. A carriage return before the
/// line feed goes with the trimming.
struct TomlLine {
  std::string_view content;
  std::string_view rest;
};
TomlLine next_toml_line(std::string_view text);

/// `text` without leading and trailing ASCII white space (a view into it).
std::string_view trim_toml(std::string_view text);

/// Reads `text` against `shape`: before the first row header every
/// assignment sets a root key, after it a key of the open row; a row closes
/// at the next header or the end of the text. A key given twice keeps the
/// last value; keys the data leaves out keep their value-initialised values.
/// Fails with "invalid assignment `line`" for a line that is neither the
/// header nor holds "=", with "<unknown_root_key> `k`" or
/// "<unknown_row_key> `k`" for a key the place does not take, and with a
/// value's own error.
template <class Root, class Row>
base::Result<Root> parse_toml_subset(std::string_view text,
                                     const TomlSubsetShape<Root, Row>& shape) {
  Root root{};
  std::vector<Row>& rows = root.*shape.rows;
  bool is_row_open = false;
  const auto assign = [](auto& record, const auto& keys, std::string_view key,
                         std::string_view value, std::string_view unknown) -> base::Result<void> {
    for (const auto& known : keys) {
      if (known.name == key) return known.assign(record, value);
    }
    return tl::make_unexpected(std::string(unknown) + " `" + std::string(key) + "`");
  };
  while (!text.empty()) {
    const TomlLine line = next_toml_line(text);
    text = line.rest;
    if (line.content.empty()) continue;
    if (line.content == shape.row_header) {
      rows.emplace_back();
      is_row_open = true;
      continue;
    }
    const std::size_t equals = line.content.find('=');
    if (equals == std::string_view::npos) {
      return tl::make_unexpected("invalid assignment `" + std::string(line.content) + "`");
    }
    const std::string_view key = trim_toml(line.content.substr(0, equals));
    const std::string_view value = trim_toml(line.content.substr(equals + 1));
    const base::Result<void> assigned =
        is_row_open ? assign(rows.back(), shape.row_keys, key, value, shape.unknown_row_key)
                    : assign(root, shape.root_keys, key, value, shape.unknown_root_key);
    if (!assigned) return tl::make_unexpected(assigned.error());
  }
  return root;
}

}  // namespace zavel_transform_target::toml_subset
