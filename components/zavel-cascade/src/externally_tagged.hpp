// Reading the externally tagged form of a variant whose alternative is named
// by the one key of an object ({"name": value}). The JSON record tables have
// no such shape, since the key is data, not a field; the cascade's readers of
// origins and @supports assumptions share this one reading of it.
#pragma once

#include "json_reader/src/json_reader.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zavel_cascade::externally_tagged {

/// Reads an object of exactly one key, handing the key to `read_value`, which
/// must read the key's value. Fails as `begin_object(expected)` for any other
/// value, and for an empty object or a second key.
template <class ReadValue>
void read_one_key_object(json_reader::JsonReader& reader, std::string_view expected,
                         ReadValue read_value) {
  reader.begin_object(expected);
  const std::optional<std::string_view> key = reader.next_key();
  if (!key) reader.fail("expected a one-key object, found an empty object");
  read_value(std::string(*key));
  if (reader.next_key()) reader.fail("expected a one-key object, found a second key");
}

}  // namespace zavel_cascade::externally_tagged
