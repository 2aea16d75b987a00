// Ordered sets kept as sorted vectors: the cheapest shape for lists that are
// filled once, then searched and written in order.
#pragma once

#include <algorithm>
#include <vector>

namespace base {

/// Sorts `values` and drops repeats, keeping one of each.
template <class Value> void sort_unique(std::vector<Value>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace base
