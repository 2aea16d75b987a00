// Inputs with their fault position marked by a caret, so that tests never
// count lines and columns by hand, and read errors printed readably when a
// test compares them.
#pragma once

#include "json_reader/src/json_reader.hpp"

#include <cassert>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace json_reader {

// Found by GoogleTest through the argument's namespace.
inline void PrintTo(const JsonReadError& error, std::ostream* out) {
  *out << "{\"" << error.reason << "\", line " << error.line << ", column " << error.column
       << ", path \"" << error.path << "\"}";
}

}  // namespace json_reader

namespace json_reader::testing {

struct CaretFixture {
  std::string text;  // the input without the caret
  uint64_t line = 0;
  uint64_t column = 0;
};

/// Removes the one "^" of `marked` and gives the line (from 1) and the column
/// (code points before the caret on its line) where it stood.
inline CaretFixture split_caret(std::string_view marked) {
  const std::size_t caret = marked.find('^');
  assert(caret != std::string_view::npos && "a fixture needs a caret");
  CaretFixture fixture{.text = std::string(marked.substr(0, caret)) +
                               std::string(marked.substr(caret + 1)),
                       .line = 1};
  for (const char c : marked.substr(0, caret)) {
    if (c == '\n') {
      ++fixture.line;
      fixture.column = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++fixture.column;
    }
  }
  return fixture;
}

}  // namespace json_reader::testing
