/*
 * Writes each message either on the calling thread or on a thread that sleeps for the output's
 * delay first. write_scheduled_lsp_output gives a keyed output a new generation, then picks one of
 * the two paths, and both end in deliver_lsp_output with the output lock held. A delayed thread
 * shares the coalescer with its scheduler and compares its own generation with the latest one to
 * learn whether it was replaced. A delayed write's error reaches nobody at scheduling time; it
 * comes out when the writers are joined.
 */
#include "zavel-lsp-server/src/scheduled_output.hpp"

#include "base/src/saturating.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <limits>
#include <system_error>
#include <utility>

namespace zavel_lsp_server::scheduled_output {

namespace {

// A keyed output's place among the outputs scheduled under its key.
struct KeyGeneration {
  std::string key;
  uint64_t generation = 0;
};

// An output without a key cannot be replaced, so it always counts as current.
bool is_current(const ScheduledOutputCoalescer& coalescer,
                const std::optional<KeyGeneration>& scheduled) {
  return !scheduled || coalescer.is_current(scheduled->key, scheduled->generation);
}

base::Result<void> write_now(framing::LspOutputLock& output_lock,
                             const ScheduledLspOutput& output) {
  // The guard lives until the delivery has returned, so no other holder of this lock can write
  // into the middle of the message.
  base::Result<framing::LspOutputLock::Guard> guard = output_lock.lock();
  if (!guard) return tl::make_unexpected(std::move(guard.error()));
  return deliver_lsp_output(guard->stream(), output.message, output.publish_receipt.get());
}

// A replaced output ends in success with nothing written, so its writer is reaped like one that
// wrote and join_all does not report it.
base::Result<void> run_delayed_writer(framing::LspOutputLock& output_lock,
                                      const ScheduledOutputCoalescer& coalescer,
                                      const std::optional<KeyGeneration>& scheduled,
                                      const ScheduledLspOutput& output) {
  // Milliseconds are counted in a signed 64-bit number; no real delay comes
  // near its end.
  const auto delay = std::min<uint64_t>(*output.delay_ms, std::numeric_limits<int64_t>::max());
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(delay)));
  // The first check spares the output lock to a writer that was replaced
  // while it slept; the second, under the lock, closes the window between the
  // check and the write.
  if (!is_current(coalescer, scheduled)) return {};
  // Taken only after the sleep; holding it earlier would block the other writers for the whole
  // delay.
  base::Result<framing::LspOutputLock::Guard> guard = output_lock.lock();
  if (!guard) return tl::make_unexpected(std::move(guard.error()));
  if (!is_current(coalescer, scheduled)) return {};
  return deliver_lsp_output(guard->stream(), output.message, output.publish_receipt.get());
}

}  // namespace

uint64_t ScheduledOutputCoalescer::advance(const std::string& key) {
  const std::lock_guard<std::mutex> held(mutex_);
  // A new key starts from the zero that operator[] inserts, so its first output gets 1. Lookup and
  // increment share one lock, so two callers cannot both raise the same old value.
  uint64_t& generation = generations_[key];
  generation = base::saturating_increment(generation);
  return generation;
}

bool ScheduledOutputCoalescer::is_current(const std::string& key, uint64_t generation) const {
  const std::lock_guard<std::mutex> held(mutex_);
  // A lookup with find adds no entry, and a key that was never advanced has no current generation.
  const auto found = generations_.find(key);
  return found != generations_.end() && found->second == generation;
}

base::Result<void> DelayedLspWriters::start(std::function<base::Result<void>()> body) {
  reap_successes();
  base::Result<worker_thread::LspWorkerThread> writer =
      worker_thread::LspWorkerThread::start("delayed LSP writer", std::move(body));
  if (!writer) return tl::make_unexpected(std::move(writer.error()));
  // Appended only once the thread exists, so a failed start leaves the list with just the earlier
  // writers.
  writers_.push_back(std::move(*writer));
  return {};
}

void DelayedLspWriters::reap_successes() {
  // A failure stays, in its place in start order, until `join_all`.
  std::erase_if(writers_, [](worker_thread::LspWorkerThread& writer) {
    // The finished test comes first so that join does not make the caller wait for a sleeping
    // writer. A failed writer is joined here and again in join_all, so join has to repeat its
    // outcome when called more than once.
    return writer.is_finished() && writer.join().has_value();
  });
}

base::Result<void> DelayedLspWriters::join_all() {
  base::Result<void> first_failure;
  for (worker_thread::LspWorkerThread& writer : writers_) {
    base::Result<void> outcome = writer.join();
    // Only the first failure is kept, but the loop goes on so that the later threads are joined
    // too. If the second and third writers fail, the second one's error is returned.
    if (first_failure && !outcome) first_failure = std::move(outcome);
  }
  writers_.clear();
  return first_failure;
}

// The receipt check, the write and the record form one step only while the caller holds the output
// lock. Without it, two writers sharing a receipt could both pass the check and write twice.
base::Result<void> deliver_lsp_output(std::ostream& out, const LspMessageText& message,
                                      LspPublishReceipt* receipt) {
  if (receipt != nullptr && !receipt->should_deliver()) return {};
  base::Result<void> written = framing::write_lsp_message(out, message);
  if (written && receipt != nullptr) receipt->record_delivered();
  return written;
}

base::Result<void>
write_scheduled_lsp_output(const std::shared_ptr<framing::LspOutputLock>& output_lock,
                           const std::shared_ptr<ScheduledOutputCoalescer>& coalescer,
                           ScheduledLspOutput output, DelayedLspWriters& delayed_writers) {
  std::optional<KeyGeneration> scheduled;
  if (output.coalesce_key) {
    // The generation is taken here, not in the thread, so it follows the order of scheduling. If a
    // delayed output got 4 and an immediate one with its key then takes 5, the sleeper finds 5 on
    // waking and drops its message.
    scheduled = KeyGeneration{.key = *output.coalesce_key,
                              .generation = coalescer->advance(*output.coalesce_key)};
  }
  if (!output.delay_ms) return write_now(*output_lock, output);
  return delayed_writers.start(
      [output_lock, coalescer, scheduled = std::move(scheduled), output = std::move(output)] {
        return run_delayed_writer(*output_lock, *coalescer, scheduled, output);
      });
}

}  // namespace zavel_lsp_server::scheduled_output
