// The keys that open every summary of the resolver: "schemaVersion" "0" and
// its product. The records do not hold them, so they are constant keys,
// written and never read. For the `*_json.cpp` files only: it pulls in the
// record tables.
#pragma once

#include "json_record/src/record.hpp"

#include <string_view>

namespace zavel_resolver::json_constants {

constexpr auto summary_header(std::string_view product) {
  return json_record::group(json_record::constant("schemaVersion", std::string_view("0")),
                            json_record::constant("product", product));
}

}  // namespace zavel_resolver::json_constants
