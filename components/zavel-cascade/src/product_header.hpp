// The keys a versioned product record of the cascade opens with: its schema
// version, "0" for every such record so far, and its product id, neither of
// which the record holds. For the field tables of `*_json.cpp` files.
#pragma once

#include "json_record/src/record.hpp"

#include <string_view>

namespace zavel_cascade::product_header {

/// "schemaVersion": "0" and "product": `product`, as the first keys of the
/// table of `Record`; write-only.
template <class Record> constexpr auto fields(std::string_view product) {
  return json_record::group(
      json_record::computed("schemaVersion", [](const Record&) { return std::string_view("0"); }),
      json_record::computed("product", [product](const Record&) { return product; }));
}

}  // namespace zavel_cascade::product_header
