/*
 * Overwrites a text member with the string the reader returns.
 */
#include "json_reader/src/record_reader.hpp"

namespace json_reader {

void read_value(JsonReader& reader, std::string& value) { value = reader.read_string(); }

}  // namespace json_reader
