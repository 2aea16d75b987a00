/*
 * Settles for each dispatched request whether its result or a cancellation is reported, by
 * compare-and-swap on a state cell that the map entry and the token share. Registering creates the
 * cell and enters it; cancelling reaches it through the map, completing through the token, which
 * then removes the entry. The mutex guards the map and the generation counter, while the outcome
 * rests on the atomic cell alone.
 */
#include "zavel-lsp-server/src/request_registry.hpp"

#include "base/src/saturating.hpp"

#include <utility>

namespace zavel_lsp_server::request_registry {

LspDispatchedRequestToken::LspDispatchedRequestToken(
    std::string key, LspRequestStateCell state,
    std::shared_ptr<LspInFlightRequestRegistryInner> registry,
    std::shared_ptr<std::atomic<uint64_t>> suppressed_result_count, uint64_t generation)
    : key_(std::move(key)), state_(std::move(state)), registry_(std::move(registry)),
      suppressed_result_count_(std::move(suppressed_result_count)), generation_(generation) {}

LspCompletionOutcome LspDispatchedRequestToken::complete() const {
  LspCompletionOutcome outcome = LspCompletionOutcome::AlreadyCompleted;
  LspRequestState expected = LspRequestState::Pending;
  // A failed exchange stores the state it found in `expected`, which the second branch tests and
  // then uses as its own expected value. After a cancellation, the first call goes from Cancelled
  // to Completed and a second call finds Completed, so it keeps the initial AlreadyCompleted.
  if (state_->compare_exchange_strong(expected, LspRequestState::Completed,
                                      std::memory_order_acq_rel)) {
    outcome = LspCompletionOutcome::Deliver;
  } else if (expected == LspRequestState::Cancelled &&
             state_->compare_exchange_strong(expected, LspRequestState::Completed,
                                             std::memory_order_acq_rel)) {
    // Only the caller whose exchange replaced Cancelled gets here, so copies of one token cannot
    // count the same request twice.
    suppressed_result_count_->fetch_add(1, std::memory_order_acq_rel);
    outcome = LspCompletionOutcome::Cancelled;
  }

  // The state is settled before the entry goes. A cancel in between still finds the entry and
  // returns true, but its exchange fails on Completed.
  const std::lock_guard lock(registry_->mutex);
  const auto found = registry_->entries.find(key_);
  // A later request under the same key owns the entry now; it stays.
  if (found != registry_->entries.end() && found->second.state == state_ &&
      found->second.generation == generation_) {
    registry_->entries.erase(found);
  }
  return outcome;
}

LspInFlightRequestRegistry::LspInFlightRequestRegistry()
    : inner_(std::make_shared<LspInFlightRequestRegistryInner>()),
      suppressed_result_count_(std::make_shared<std::atomic<uint64_t>>(0)) {}

LspDispatchedRequestToken LspInFlightRequestRegistry::register_request(std::string key) {
  auto state = std::make_shared<std::atomic<LspRequestState>>(LspRequestState::Pending);
  uint64_t generation = 0;
  {
    const std::lock_guard lock(inner_->mutex);
    // Once the counter stops at its largest value, generations repeat; the comparison of state
    // cells in `complete` still tells two requests apart.
    inner_->last_generation = base::saturating_increment(inner_->last_generation);
    generation = inner_->last_generation;
    // The key is copied here because the token takes the original by move below.
    inner_->entries.insert_or_assign(key, LspInFlightRequestEntry{state, generation});
  }
  return LspDispatchedRequestToken(std::move(key), std::move(state), inner_,
                                   suppressed_result_count_, generation);
}

bool LspInFlightRequestRegistry::cancel(std::string_view key) {
  const std::lock_guard lock(inner_->mutex);
  const auto found = inner_->entries.find(key);
  if (found == inner_->entries.end()) return false;
  LspRequestState expected = LspRequestState::Pending;
  // The result is ignored on purpose of the return value: a request already cancelled or completed
  // keeps its state, and true only means that the entry was found.
  found->second.state->compare_exchange_strong(expected, LspRequestState::Cancelled,
                                               std::memory_order_acq_rel);
  return true;
}

uint64_t LspInFlightRequestRegistry::suppressed_result_count() const {
  return suppressed_result_count_->load(std::memory_order_acquire);
}

}  // namespace zavel_lsp_server::request_registry
