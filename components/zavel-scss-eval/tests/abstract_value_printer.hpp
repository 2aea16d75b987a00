// Test support: abstract values printed as their JSON form in failure
// messages, instead of as bytes.
#pragma once

#include "json_writer/src/json_writer.hpp"
#include "zavel-abstract-value/src/types.hpp"

#include <ostream>

namespace zavel_abstract_value {

inline void PrintTo(const AbstractCssValueV0& value, std::ostream* out) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, value);
  *out << writer.take_text();
}

}  // namespace zavel_abstract_value
