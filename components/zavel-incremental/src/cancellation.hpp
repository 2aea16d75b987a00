// Cancellations that arrived before the work they cancel. A request key is
// recorded when nothing in flight answered to it, and taken out again when
// the request with that key arrives, which is then answered as cancelled
// without running.
//
// Invariant: the set never holds more than `max_entries` keys (one, when
// `max_entries` is 0). It is bounded by emptying it whole when full, not by
// ageing keys one by one: a cancellation that is never matched is cheap to
// forget, and forgetting all at once keeps recording a constant-time step.
//
// Threads: owned by one thread (the language server's main loop).
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace zavel_incremental {

struct IncrementalCancellationRegistryV0 {
  std::size_t max_entries = 128;
  std::set<std::string, std::less<>> cancelled{};

  /// Records `key`. When `max_entries` keys or more are recorded already,
  /// every one of them is forgotten first, so the new key is then the only
  /// one.
  void cancel(std::string key);

  /// Takes `key` out; whether it was recorded.
  [[nodiscard]] bool take_cancelled_result(std::string_view key);

  bool operator==(const IncrementalCancellationRegistryV0&) const = default;
};

}  // namespace zavel_incremental
