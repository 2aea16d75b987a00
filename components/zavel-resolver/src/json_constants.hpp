// Keys that the resolver's summaries write with the same value for every
// record: their schema version and product, and fixed lists of names. The
// records do not hold these, so they are computed keys, written and never
// read. For the `*_json.cpp` files only: it pulls in the record tables.
#pragma once

#include "json_record/src/record.hpp"

#include <string_view>

namespace zavel_resolver::json_constants {

/// A key of `Record` whose value is always `value`, a text or a list of texts.
template <class Record, class Value> constexpr auto constant(std::string_view key, Value value) {
  return json_record::computed(key, [value](const Record&) -> const Value& { return value; });
}

/// "schemaVersion" "0" and "product" `product`, the first keys of a summary.
template <class Record> constexpr auto summary_header(std::string_view product) {
  return json_record::group(constant<Record>("schemaVersion", std::string_view("0")),
                            constant<Record>("product", product));
}

}  // namespace zavel_resolver::json_constants
