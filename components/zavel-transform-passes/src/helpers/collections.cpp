#include "zavel-transform-passes/src/helpers/collections.hpp"

#include <algorithm>

namespace zavel_transform_passes::helpers::collections {

void push_unique_string(std::vector<std::string>& list, std::string value) {
  if (std::find(list.begin(), list.end(), value) != list.end()) return;
  list.push_back(std::move(value));
}

}  // namespace zavel_transform_passes::helpers::collections
