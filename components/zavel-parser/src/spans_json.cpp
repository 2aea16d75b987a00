#include "zavel-parser/src/spans.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

#include <string_view>

namespace zavel_parser::spans {
namespace {

// Both JSON flavours (key order kept or not) read the same way.
template <class Json>
base::Result<const Json*> find_member(const Json& object, const std::string& path,
                                      const char* key) {
  if (!object.is_object()) {
    return tl::make_unexpected(path + ": expected an object, got " + object.type_name());
  }
  const auto found = object.find(key);
  if (found == object.end()) {
    return tl::make_unexpected(path + ": missing field `" + key + "`");
  }
  return &*found;
}

template <class Json>
base::Result<uint64_t> read_unsigned_member(const Json& object, const std::string& path,
                                            const char* key) {
  const base::Result<const Json*> member = find_member(object, path, key);
  if (!member) return tl::make_unexpected(member.error());
  const Json& number = **member;
  if (number.is_number_unsigned() ||
      (number.is_number_integer() && number.template get<int64_t>() >= 0)) {
    return number.template get<uint64_t>();
  }
  // A number is shown as written, so that -1 and 1.5 say what is wrong.
  return tl::make_unexpected(path + "." + key + ": expected an unsigned integer, got " +
                             (number.is_number() ? number.dump() : number.type_name()));
}

template <class Json>
base::Result<ParserPositionV0> read_position_member(const Json& object, const std::string& path,
                                                    const char* key) {
  const base::Result<const Json*> member = find_member(object, path, key);
  if (!member) return tl::make_unexpected(member.error());
  const std::string member_path = path + "." + key;
  const base::Result<uint64_t> line = read_unsigned_member(**member, member_path, "line");
  if (!line) return tl::make_unexpected(line.error());
  const base::Result<uint64_t> character = read_unsigned_member(**member, member_path, "character");
  if (!character) return tl::make_unexpected(character.error());
  return ParserPositionV0{.line = *line, .character = *character};
}

template <class Json> base::Result<ParserRangeV0> read_range(const Json& value) {
  const std::string path = "range";
  const base::Result<ParserPositionV0> start = read_position_member(value, path, "start");
  if (!start) return tl::make_unexpected(start.error());
  const base::Result<ParserPositionV0> end = read_position_member(value, path, "end");
  if (!end) return tl::make_unexpected(end.error());
  return ParserRangeV0{.start = *start, .end = *end};
}

}  // namespace

void write_json(json_writer::JsonSink& sink, const ParserByteSpanV0& span) {
  sink.begin_object();
  sink.key("start");
  sink.unsigned_integer(span.start);
  sink.key("end");
  sink.unsigned_integer(span.end);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const ParserPositionV0& position) {
  sink.begin_object();
  sink.key("line");
  sink.unsigned_integer(position.line);
  sink.key("character");
  sink.unsigned_integer(position.character);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const ParserRangeV0& range) {
  sink.begin_object();
  sink.key("start");
  write_json(sink, range.start);
  sink.key("end");
  write_json(sink, range.end);
  sink.end_object();
}

nlohmann::ordered_json to_json(const ParserByteSpanV0& span) { return json_writer::to_tree(span); }
nlohmann::ordered_json to_json(const ParserPositionV0& position) {
  return json_writer::to_tree(position);
}
nlohmann::ordered_json to_json(const ParserRangeV0& range) { return json_writer::to_tree(range); }

base::Result<ParserRangeV0> range_from_json(const nlohmann::json& value) {
  return read_range(value);
}

base::Result<ParserRangeV0> range_from_json(const nlohmann::ordered_json& value) {
  return read_range(value);
}

}  // namespace zavel_parser::spans
