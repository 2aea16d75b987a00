/*
 * Tracks bracket depth in one pass, with two flags that keep string contents out of the count.
 */
#include "zavel-resolver/src/json_nesting.hpp"

namespace zavel_resolver::json_nesting {

bool json_nesting_exceeds(std::string_view text, std::size_t max_depth) {
  std::size_t depth = 0;
  bool in_string = false;
  bool after_backslash = false;
  for (const char c : text) {
    if (in_string) {
      if (after_backslash) {
        after_backslash = false;
      } else if (c == '\\') {
        after_backslash = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a `max_depth` of 2, "[[]]" passes, while "[[[" returns true at its third bracket
      // without reading further.
      if (++depth > max_depth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Stray closers are ignored at depth 0, where the unsigned counter would wrap.
      --depth;
    }
  }
  return false;
}

}  // namespace zavel_resolver::json_nesting
