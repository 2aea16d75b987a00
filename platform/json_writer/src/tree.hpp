// The in-memory value tree of a record, for the `*_json.cpp` files and tests
// that hand a record to code working on JSON values (this header pulls in the
// whole JSON library).
#pragma once

#include "json_writer/src/json_writer.hpp"

#include <nlohmann/json.hpp>

namespace json_writer {

/// The in-memory value of `record`, as its `write_json` (found by
/// argument-dependent lookup) writes it into a `TreeWriter`.
template <class Record> nlohmann::ordered_json to_tree(const Record& record) {
  TreeWriter tree;
  write_json(tree, record);
  return tree.take();
}

}  // namespace json_writer
