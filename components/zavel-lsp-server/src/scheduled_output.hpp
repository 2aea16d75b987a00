// Outputs with a schedule: every reply and notification is written through
// here, either at once or by a short-lived delayed writer thread, which drops
// its output when a later output with the same coalescing key replaced it.
//
// Lock order: the output lock may be held while the coalescer is taken, never
// the reverse. Each is held for one message or one map update, nothing more.
#pragma once

#include "base/src/result.hpp"
#include "zavel-lsp-server/src/framing.hpp"
#include "zavel-lsp-server/src/publish_receipt.hpp"
#include "zavel-lsp-server/src/worker_thread.hpp"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zavel_lsp_server::scheduled_output {

using framing::LspMessageText;
using publish_receipt::LspPublishReceipt;

/// One message to write, with its schedule. Built by the producers of
/// outputs; consumed by `write_scheduled_lsp_output`.
struct ScheduledLspOutput {
  std::optional<uint64_t> delay_ms{};                    // none: write now
  std::optional<std::string> coalesce_key{};             // outputs with one key replace each other
  std::shared_ptr<LspPublishReceipt> publish_receipt{};  // null unless a publication
  LspMessageText message{};
  bool operator==(const ScheduledLspOutput&) const = default;
};

/// The generation of the latest output scheduled under each coalescing key,
/// shared by the main loop, the delayed writers and the diagnostics worker
/// (whose dispatches count as scheduled outputs). Keys are never removed.
/// Thread-safe.
class ScheduledOutputCoalescer {
public:
  /// Records one more output under `key` and returns its generation: 1 for a
  /// new key, else one more than the last, stopping at the largest value.
  uint64_t advance(const std::string& key);

  /// Whether `generation` is still the latest one under `key`.
  bool is_current(const std::string& key, uint64_t generation) const;

private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, uint64_t> generations_; /* GUARDED_BY(mutex_) */
};

/// The delayed writers started so far, in start order. Writers that ended
/// successfully are joined and dropped whenever another starts; those that
/// failed stay, with their outcome, for `join_all`. Main loop only.
class DelayedLspWriters {
public:
  DelayedLspWriters() = default;
  DelayedLspWriters(const DelayedLspWriters&) = delete;
  DelayedLspWriters& operator=(const DelayedLspWriters&) = delete;
  // Dropping the list joins the writers still held; their outcomes are lost.

  /// Runs `body` on a thread of its own. Fails with "failed to spawn thread"
  /// when the system refuses one.
  base::Result<void> start(std::function<base::Result<void>()> body);

  /// Joins every writer in start order and empties the list. Fails with the
  /// first writer, in start order, that ended badly: "delayed LSP writer
  /// failed: " and its error, or "delayed LSP writer panicked" for one left by
  /// an exception.
  base::Result<void> join_all();

private:
  void reap_successes();

  std::vector<worker_thread::LspWorkerThread> writers_;
};

/// Writes `message` to `out`, the stream of the held output lock, unless
/// `receipt` says the publication was delivered already (then nothing is
/// written, successfully); tells `receipt` after a successful write. A null
/// receipt always writes.
base::Result<void> deliver_lsp_output(std::ostream& out, const LspMessageText& message,
                                      LspPublishReceipt* receipt);

/// Writes `output` now, under the output lock, or starts a delayed writer for
/// it on `delayed_writers`. An output with a key first advances the key's
/// generation, so an immediate output makes every delayed one still pending
/// under its key stale. A delayed writer sleeps for the delay, then writes
/// unless the key's generation moved on (checked before taking the output
/// lock and again while holding it); so a keyed delayed output is written only
/// if no output with its key was scheduled after it, and never before its
/// delay. Fails with "stdout lock poisoned", the write's error, or "failed to
/// spawn thread". Main loop only.
base::Result<void>
write_scheduled_lsp_output(const std::shared_ptr<framing::LspOutputLock>& output_lock,
                           const std::shared_ptr<ScheduledOutputCoalescer>& coalescer,
                           ScheduledLspOutput output, DelayedLspWriters& delayed_writers);

}  // namespace zavel_lsp_server::scheduled_output
