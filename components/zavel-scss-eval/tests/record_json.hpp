// Test support: a record's JSON as one compact line through its own
// `write_json`, checked to be the same document as the value tree the same
// record writes, keys in the same order.
#pragma once

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/tree.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zavel_scss_eval::testing {

template <class Record> std::string json_text(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  std::string text = writer.take_text();
  EXPECT_EQ(json_writer::to_tree(record).dump(), text);
  return text;
}

}  // namespace zavel_scss_eval::testing
