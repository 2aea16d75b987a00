// The field tables of the span and position records, for their JSON writer
// and for writers that format records holding them directly.
//
// Only `*_json.cpp` files and such writers include this: it pulls in the
// field-table library.
#pragma once

#include "json_record/src/record.hpp"
#include "zavel-parser/src/spans.hpp"

namespace zavel_parser::spans::fields {

inline constexpr auto BYTE_SPAN =
    json_record::table<ParserByteSpanV0>(json_record::field("start", &ParserByteSpanV0::start),
                                         json_record::field("end", &ParserByteSpanV0::end));

inline constexpr auto POSITION = json_record::table<ParserPositionV0>(
    json_record::field("line", &ParserPositionV0::line),
    json_record::field("character", &ParserPositionV0::character));

inline constexpr auto RANGE =
    json_record::table<ParserRangeV0>(json_record::field("start", &ParserRangeV0::start),
                                      json_record::field("end", &ParserRangeV0::end));

}  // namespace zavel_parser::spans::fields
