/*
 * Carries span and position records to and from JSON through one field table per record, so the
 * keys written and the keys read cannot drift apart. Byte spans are only written here, while
 * positions and ranges can also be read.
 */
#include "zavel-parser/src/spans.hpp"

#include "json_reader/src/json_reader.hpp"
#include "json_record/src/record.hpp"
#include "json_writer/src/tree.hpp"
#include "zavel-parser/src/spans_fields.hpp"

#include <nlohmann/json.hpp>

namespace zavel_parser::spans {

using fields::BYTE_SPAN;
using fields::POSITION;
using fields::RANGE;
using json_reader::JsonReader;
using json_writer::JsonSink;

void write_json(JsonSink& sink, const ParserByteSpanV0& span) {
  json_record::write_object(sink, span, BYTE_SPAN);
}

void write_json(JsonSink& sink, const ParserPositionV0& position) {
  json_record::write_object(sink, position, POSITION);
}

void write_json(JsonSink& sink, const ParserRangeV0& range) {
  json_record::write_object(sink, range, RANGE);
}

static void read_json(JsonReader& reader, ParserPositionV0& position) {
  json_record::read_object(reader, position, POSITION);
}

// Both fields of a range are positions, so its JSON nests one object per end.
static void read_json(JsonReader& reader, ParserRangeV0& range) {
  json_record::read_object(reader, range, RANGE);
}

nlohmann::ordered_json to_json(const ParserByteSpanV0& span) { return json_writer::to_tree(span); }
nlohmann::ordered_json to_json(const ParserPositionV0& position) {
  return json_writer::to_tree(position);
}
nlohmann::ordered_json to_json(const ParserRangeV0& range) { return json_writer::to_tree(range); }

// The reader's structured error becomes message text here, so callers get a result with a readable
// failure.
base::Result<ParserRangeV0> range_from_json(std::string_view text) {
  return json_record::read_record<ParserRangeV0>(text).map_error(json_reader::describe);
}

}  // namespace zavel_parser::spans
