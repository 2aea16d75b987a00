/*
 * Plain linear scans and appends over string lists, comparing by bytes and keeping the input
 * order.
 */
#include "zavel-transform-passes/src/helpers/collections.hpp"

#include <algorithm>

namespace zavel_transform_passes::helpers::collections {

void push_unique_string(std::vector<std::string>& list, std::string value) {
  if (std::find(list.begin(), list.end(), value) != list.end()) return;
  list.push_back(std::move(value));
}

bool is_one_of(std::string_view text, std::span<const std::string_view> set) {
  return std::find(set.begin(), set.end(), text) != set.end();
}

std::string join_with(std::span<const std::string> parts, std::string_view separator) {
  std::string joined;
  for (const std::string& part : parts) {
    // Tests the text so far, not the position, so leading empty parts get no separator while later
    // ones do: "", "a", "", "b" with "," gives "a,,b".
    if (!joined.empty()) joined += separator;
    joined += part;
  }
  return joined;
}

std::string join_with_spaces(std::span<const std::string> parts) { return join_with(parts, " "); }

}  // namespace zavel_transform_passes::helpers::collections
