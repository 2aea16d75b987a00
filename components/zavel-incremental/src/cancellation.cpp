/*
 * Records early cancellations and consumes them once; the size check precedes the insert, so
 * recording a present key again in a full set still drops the others.
 */
#include "zavel-incremental/src/cancellation.hpp"

#include <utility>

namespace zavel_incremental {

void IncrementalCancellationRegistryV0::cancel(std::string key) {
  if (cancelled.size() >= max_entries) cancelled.clear();
  cancelled.insert(std::move(key));
}

bool IncrementalCancellationRegistryV0::take_cancelled_result(std::string_view key) {
  const auto found = cancelled.find(key);
  if (found == cancelled.end()) return false;
  cancelled.erase(found);
  return true;
}

}  // namespace zavel_incremental
