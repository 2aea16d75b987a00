// A text as a quoted literal, the way the programs print an error message:
// in double quotes, with a backslash before the double quote and the
// backslash, and line feed, carriage return and tab written as \n, \r and \t;
// every other byte is written as it is.
#pragma once

#include <string>
#include <string_view>

namespace base {

inline void append_quoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (const char c : text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      out.push_back(c);
    }
  }
  out.push_back('"');
}

inline std::string quoted(std::string_view text) {
  std::string out;
  append_quoted(out, text);
  return out;
}

}  // namespace base
