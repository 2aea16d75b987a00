// The head every producer record opens with, for the tables of the records
// that hold an `input_version`: "schemaVersion", always "0", then (for the
// records that name their product) "product", then "inputVersion", the
// engine input's version. A record nested in another
// writes its own head with the same values.
//
// Only `*_json.cpp` files include this: it pulls in the field-table library.
#pragma once

#include "json_record/src/record.hpp"

#include <string_view>

namespace engine_input_producers::fields {

template <class Record>
inline constexpr auto RECORD_HEAD_FIELDS =
    json_record::group(json_record::constant("schemaVersion", std::string_view("0")),
                       json_record::field("inputVersion", &Record::input_version));

/// The head of a record that names its product: "schemaVersion", then
/// "product", then "inputVersion".
template <class Record> constexpr auto product_record_head(std::string_view product) {
  return json_record::group(json_record::constant("schemaVersion", std::string_view("0")),
                            json_record::constant("product", product),
                            json_record::field("inputVersion", &Record::input_version));
}

}  // namespace engine_input_producers::fields
