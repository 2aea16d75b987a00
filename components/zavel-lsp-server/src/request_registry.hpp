// The requests that a query worker is answering, so that a cancellation can
// reach them. Each dispatched request gets one atomic state cell, shared by
// the registry and the request's token: the main loop may move it from
// pending to cancelled, the worker moves it to completed when its handler
// returns, and whichever of the two comes first decides what is written.
//
// Invariants: a state only ever moves pending → cancelled, pending →
// completed or cancelled → completed, by compare-and-swap; so for each
// request exactly one of the worker's completion and the cancellation wins,
// and a cancelled result is counted once. An entry leaves the registry only
// through the completion of its own token, or when a later registration of
// the same key replaces it; a completion never removes the entry of a later
// request that reused its key. Handlers are never interrupted: a
// cancellation only decides the reply.
//
// Lock order: the registry's mutex is held only for one map update, never
// together with another lock and never while a handler runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace zavel_lsp_server::request_registry {

enum class LspRequestState : uint8_t { Pending = 0, Cancelled = 1, Completed = 2 };

/// What a worker does with its handler's result once the token completed.
enum class LspCompletionOutcome : uint8_t {
  Deliver = 0,           // the request was still pending: write the result
  Cancelled = 1,         // cancelled while it ran: write the cancellation error instead
  AlreadyCompleted = 2,  // completed before: write nothing
};

using LspRequestStateCell = std::shared_ptr<std::atomic<LspRequestState>>;

struct LspInFlightRequestEntry {
  LspRequestStateCell state;
  uint64_t generation = 0;
};

/// The map of in-flight requests, shared by the registry and every token it
/// handed out. Thread-safe through `mutex`.
struct LspInFlightRequestRegistryInner {
  std::mutex mutex;
  uint64_t last_generation = 0;                                        /* GUARDED_BY(mutex) */
  std::map<std::string, LspInFlightRequestEntry, std::less<>> entries; /* GUARDED_BY(mutex) */
};

/// One dispatched request's handle, carried to the query worker with its
/// dispatch. Copies share the request's state. Thread-safe.
class LspDispatchedRequestToken {
public:
  const std::string& key() const { return key_; }
  uint64_t generation() const { return generation_; }

  /// Ends the request: `Deliver` when it was pending, `Cancelled` (and one
  /// more suppressed result counted) when a cancellation came first,
  /// `AlreadyCompleted` when it had been completed before. Removes the
  /// request's entry unless a later request under the same key replaced it.
  /// Query workers.
  LspCompletionOutcome complete() const;

private:
  friend class LspInFlightRequestRegistry;
  LspDispatchedRequestToken(std::string key, LspRequestStateCell state,
                            std::shared_ptr<LspInFlightRequestRegistryInner> registry,
                            std::shared_ptr<std::atomic<uint64_t>> suppressed_result_count,
                            uint64_t generation);

  std::string key_;
  LspRequestStateCell state_;
  std::shared_ptr<LspInFlightRequestRegistryInner> registry_;
  std::shared_ptr<std::atomic<uint64_t>> suppressed_result_count_;
  uint64_t generation_;
};

/// The registry of dispatched requests that have not completed yet, and the
/// count of results replaced by a cancellation answer. Main loop only; the
/// tokens it hands out may complete on any thread. Not copyable: a copy would
/// share its entries with the original.
class LspInFlightRequestRegistry {
public:
  LspInFlightRequestRegistry();
  LspInFlightRequestRegistry(const LspInFlightRequestRegistry&) = delete;
  LspInFlightRequestRegistry& operator=(const LspInFlightRequestRegistry&) = delete;
  LspInFlightRequestRegistry(LspInFlightRequestRegistry&&) = default;
  LspInFlightRequestRegistry& operator=(LspInFlightRequestRegistry&&) = default;

  /// Enters a pending request under `key` with the next generation (one more
  /// than the last, stopping at the largest value). An entry already under
  /// `key` is replaced; its token keeps a state that nothing can cancel any
  /// more.
  LspDispatchedRequestToken register_request(std::string key);

  /// Whether a request under `key` is in flight; when it is still pending it
  /// becomes cancelled, otherwise nothing changes.
  bool cancel(std::string_view key);

  /// How many dispatched results were replaced by a cancellation answer.
  uint64_t suppressed_result_count() const;

private:
  std::shared_ptr<LspInFlightRequestRegistryInner> inner_;
  std::shared_ptr<std::atomic<uint64_t>> suppressed_result_count_;
};

}  // namespace zavel_lsp_server::request_registry
