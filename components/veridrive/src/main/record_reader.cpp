/*
 * Decodes one JSON string into a std::string, replacing what it held.
 */
#include "veridrive/src/main/record_reader.hpp"

namespace veridrive::main::record_reader {

void read_value(json_reader::JsonReader& reader, std::string& value) {
  value = reader.read_string();
}

}  // namespace veridrive::main::record_reader
