// Source locations as product records carry them: byte spans, and line and
// character positions counted as the editor protocol counts them (zero-based
// lines, characters in UTF-16 code units).
//
// Invariant: plain values with 64-bit fields; nothing here knows the source
// text. Converting byte offsets to positions is the line index's job.
#pragma once

#include "base/src/result.hpp"

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_parser::spans {

/// A half-open range of byte offsets into a source.
struct ParserByteSpanV0 {
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  auto operator<=>(const ParserByteSpanV0&) const = default;
};

/// A zero-based line and the UTF-16 code units before the position on it.
struct ParserPositionV0 {
  uint64_t line = 0;
  uint64_t character = 0;
  auto operator<=>(const ParserPositionV0&) const = default;
};

/// A range of positions. Orders by `start`, then `end`.
struct ParserRangeV0 {
  ParserPositionV0 start;
  ParserPositionV0 end;
  auto operator<=>(const ParserRangeV0&) const = default;
};

/// Writes the records as JSON objects, keys in field order: "start" and
/// "end"; "line" and "character"; numbers as JSON integers.
void write_json(json_writer::JsonSink& sink, const ParserByteSpanV0& span);
void write_json(json_writer::JsonSink& sink, const ParserPositionV0& position);
void write_json(json_writer::JsonSink& sink, const ParserRangeV0& range);
nlohmann::ordered_json to_json(const ParserByteSpanV0& span);
nlohmann::ordered_json to_json(const ParserPositionV0& position);
nlohmann::ordered_json to_json(const ParserRangeV0& range);

/// Reads a range from JSON text in the form `write_json` gives it: one object
/// with "start" and "end", each an object with "line" and "character" holding
/// integers from 0 to 2^64 - 1, in any key order; other members are ignored
/// and only whitespace may surround the object. Fails with a message naming
/// the path of the bad member, what is wrong with it and where, such as
/// "start.line: invalid type: string \"1\", expected u64 at line 1 column 20".
/// Never throws.
base::Result<ParserRangeV0> range_from_json(std::string_view text);

}  // namespace zavel_parser::spans
