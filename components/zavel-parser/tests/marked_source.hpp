// Test support: sources written with `^` at the byte offsets a test names,
// so that expected spans read off the fixture instead of being counted by
// hand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::testing {

/// The text without its markers, and the offset of each marker in it.
struct Marked {
  std::string text;
  std::vector<uint64_t> marks;
};

inline Marked marked(std::string_view written) {
  Marked result;
  for (char c : written) {
    if (c == '^') {
      result.marks.push_back(result.text.size());
    } else {
      result.text.push_back(c);
    }
  }
  return result;
}

}  // namespace zavel_parser::testing
