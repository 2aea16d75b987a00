// Test support: a record's JSON as one compact line, through the record's
// own `write_json`, for goldens of the component's records.
#pragma once

#include "json_writer/src/json_writer.hpp"

#include <string>

namespace zavel_transform_cst::testing {

template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

}  // namespace zavel_transform_cst::testing
