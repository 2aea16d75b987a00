/*
 * Runs the server from one thread that holds the shell state: it takes messages from a reader
 * thread, passes them to the message handler, and writes the outputs or sends work over channels
 * to six workers. Each turn of `run` first calls `tick`, which collects finished background work
 * and starts more, then waits briefly for a message. Writers share one output lock, and
 * generations in the coalescer mark superseded diagnostics. `start`, `run` and `shut_down` must be
 * called once, in that order; after an error in one of them the remaining threads are detached
 * instead of joined.
 */
#include "zavel-lsp-server/src/main_loop.hpp"

#include "zavel-lsp-server/src/channel.hpp"
#include "zavel-lsp-server/src/framing.hpp"
#include "zavel-lsp-server/src/loop_trace.hpp"
#include "zavel-lsp-server/src/progress.hpp"
#include "zavel-lsp-server/src/services/cache_operations.hpp"
#include "zavel-lsp-server/src/worker_thread.hpp"

#include "base/src/saturating.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

namespace zavel_lsp_server::main_loop {
namespace {

namespace cache_operations = services::cache_operations;
namespace persistent_caches = services::persistent_caches;
using channel::make_channel;
using channel::Receiver;
using channel::Sender;
using channel::SendStatus;
using diagnostics_schedule::DeferredDiagnosticsCompletionV0;
using diagnostics_schedule::DeferredDiagnosticsWorkV0;
using tide::TideWorkspaceRepublishJobV0;
using tide::TideWorkspaceRepublishResultV0;
using worker_thread::LspWorkerThread;

// A query lane or the diagnostics work makes the main loop wait when its
// worker is this far behind.
constexpr std::size_t QUERY_LANE_CAPACITY = 256;
constexpr std::size_t DIAGNOSTICS_WORK_CAPACITY = 256;
// The editor counts as quiet, for republication, after this long without a
// message.
constexpr std::chrono::milliseconds QUIET_AFTER{300};
// The longest the main loop waits for a message, and its pause while it
// waits for background jobs before shutting down.
constexpr std::chrono::milliseconds TICK_WAIT{5};

using QueryDispatch = std::unique_ptr<query_lanes::LspQueryDispatchV0>;

// Carries the cache storage with the job. The main loop prepares it from the shell state when it
// sends the job, so the worker gets both as arguments and is not handed the state.
struct IndexJob {
  persistent_caches::LspWorkspaceIndexJobV0 job;
  persistent_caches::LspWorkspaceIndexCacheStorageV0 storage;
};

struct RefreshJob {
  persistent_caches::LspExternalSifRefreshJobV0 job;
  persistent_caches::LspExternalSifRefreshCacheStorageV0 storage;
};

// What the standard-input reader hands the main loop.
struct InputEnded {};
// Travels through the same channel as the messages, so the main loop sees it after the messages
// that were cut before the failure.
struct FramingError {
  std::string text;
};
using InputItem = std::variant<std::string, InputEnded, FramingError>;

base::Result<void> fail(std::string text) { return tl::make_unexpected(std::move(text)); }

// The index and the refresh worker: one result per job, until the jobs end.
template <class Job, class Result, class Collect>
base::Result<void> run_job_worker(Receiver<Job>& jobs, Sender<Result>& results,
                                  const Collect& collect, const char* receiver_dropped) {
  // `recv` gives nothing once the main loop has dropped its sender, which is how `shut_down` ends
  // this loop.
  while (std::optional<Job> item = jobs.recv()) {
    if (results.send(collect(item->job, item->storage)) == SendStatus::Closed) {
      return fail(receiver_dropped);
    }
  }
  return {};
}

// The republish worker: streams each batch's results back. The results
// sender is shared by the emits, which may come from several threads of one
// batch at once.
base::Result<void>
run_republish_worker(Receiver<TideWorkspaceRepublishJobV0>& jobs,
                     Sender<TideWorkspaceRepublishResultV0>& results,
                     const std::function<void(TideWorkspaceRepublishJobV0,
                                              const tide_republish::TideRepublishEmit&)>& collect) {
  // Guards `results` alone; the jobs are received by this thread and need no lock.
  std::mutex results_mutex;
  const tide_republish::TideRepublishEmit emit = [&](TideWorkspaceRepublishResultV0 result) {
    std::lock_guard lock(results_mutex);
    // False tells the batch that no one takes results any more.
    return results.send(std::move(result)) == SendStatus::Sent;
  };
  // `emit` refers to locals of this function, so `collect` must not leave a thread behind that
  // calls it after the worker has ended.
  while (std::optional<TideWorkspaceRepublishJobV0> job = jobs.recv())
    collect(std::move(*job), emit);
  return {};
}

// The diagnostics worker: publishes each work item still current when it
// comes up, and completes every item, published or skipped.
base::Result<void> run_diagnostics_worker(
    Receiver<DeferredDiagnosticsWorkV0>& work, Sender<DeferredDiagnosticsCompletionV0>& completions,
    const scheduled_output::ScheduledOutputCoalescer& coalescer, framing::LspOutputLock& output,
    const LspPublishDeferredDiagnostics& publish) {
  while (std::optional<DeferredDiagnosticsWorkV0> item = work.recv()) {
    // With generations 4 and 5 queued under one key, item 4 is no longer current when it comes up
    // and is skipped, while item 5 is published. Both still send a completion below.
    if (coalescer.is_current(item->dispatch.coalesce_key, item->generation)) {
      if (base::Result<void> published = publish(*item, output, coalescer); !published) {
        // A failed publication ends the worker. Its channel ends go with it, so a later send from
        // the main loop finds the work channel closed.
        return published;
      }
    }
    // The key is moved out here, so nothing after this may read it from `item`.
    if (completions.send({.coalesce_key = std::move(item->dispatch.coalesce_key),
                          .generation = item->generation}) == SendStatus::Closed) {
      return fail("diagnostics completion receiver dropped");
    }
  }
  return {};
}

// One standard-input reader: cuts messages until the input ends or fails, or
// no one listens any more.
void read_messages(std::istream& input, Sender<InputItem>& messages) {
  for (;;) {
    base::Result<std::optional<std::string>> payload = framing::read_lsp_payload(input);
    if (!payload) {
      // The result of this send does not matter, as the reader ends either way.
      messages.send(FramingError{std::move(payload.error())});
      return;
    }
    // A payload that is absent without an error means the input has ended; an empty string would
    // still be passed on as a message.
    if (!*payload) {
      messages.send(InputEnded{});
      return;
    }
    if (messages.send(std::move(**payload)) == SendStatus::Closed) return;
  }
}

// The main loop with its channel ends and threads. Threads are declared
// before the channel ends, so that on the way out the ends close first and
// the workers can finish before anything joins them.
class MainLoop {
public:
  // Keeps a reference to `handle_message`, not a copy, so the handler must outlive the loop.
  MainLoop(shell_state::LspShellState state, std::shared_ptr<std::ostream> output,
           const LspMessageHandler& handle_message)
      : state_(std::move(state)), handle_message_(handle_message),
        last_activity_(std::chrono::steady_clock::now()) {
    // The lock keeps the stream alive for every thread that holds the lock.
    framing::LspOutputLock* lock = new framing::LspOutputLock(*output);
    // The deleter holds the stream. It deletes the lock first and releases its share of the stream
    // afterwards, so the lock's reference to the stream stays valid for the lock's whole life.
    output_lock_ = std::shared_ptr<framing::LspOutputLock>(
        lock, [output = std::move(output)](framing::LspOutputLock* held) { delete held; });
  }

  base::Result<void> start(std::unique_ptr<std::istream> input, LspWorkerServices services);
  base::Result<void> run();
  base::Result<void> shut_down();

  // Leaves every thread running unowned: after an error the server ends
  // without waiting for any of them.
  void abandon_threads() {
    // Skips the empty slots: workers that `start` never reached, and those `shut_down` has already
    // joined and reset.
    for (std::optional<LspWorkerThread>* thread : workers_in_shutdown_order()) {
      if (*thread) (*thread)->detach();
    }
  }

private:
  // The order also decides which error `shut_down` reports: if several workers failed, the first
  // one in this list is returned.
  std::array<std::optional<LspWorkerThread>*, 6> workers_in_shutdown_order() {
    return {&index_worker_, &refresh_worker_,     &republish_worker_,
            &query_worker_, &heavy_query_worker_, &diagnostics_worker_};
  }
  base::Result<void> tick();
  bool is_background_work_done();
  base::Result<void> drain_workspace_index_results();
  void drain_external_sif_refresh_results();
  base::Result<void> dispatch_external_sif_refresh_if_needed();
  void drain_republish_results();
  base::Result<void> dispatch_republish_job_if_needed();
  base::Result<void>
  dispatch_deferred_diagnostics(diagnostics_schedule::LspDeferredDiagnosticsDispatchV0 dispatch);
  void drain_deferred_diagnostics_completions();
  base::Result<void> send_index_job(persistent_caches::LspWorkspaceIndexJobV0 job,
                                    const char* worker_gone);
  base::Result<void> write_status_if_changed();
  base::Result<void> handle_body(const std::string& body);
  base::Result<void> write_output(scheduled_output::ScheduledLspOutput output);
  base::Result<void> write_outputs(dispatch::LspScheduledOutputs outputs);
  base::Result<void> apply(dispatch::LspScheduledOutputsOrDispatch outcome);

  // The thread bodies in `start` do not capture the state; what a worker needs from it travels in
  // its jobs, and results are applied back on the loop's own thread.
  shell_state::LspShellState state_;
  const LspMessageHandler& handle_message_;
  std::shared_ptr<framing::LspOutputLock> output_lock_;
  // Shared with the diagnostics worker, which asks it about generations while the main loop
  // advances them.
  std::shared_ptr<scheduled_output::ScheduledOutputCoalescer> coalescer_ =
      std::make_shared<scheduled_output::ScheduledOutputCoalescer>();
  scheduled_output::DelayedLspWriters delayed_writers_;

  std::optional<LspWorkerThread> index_worker_;
  std::optional<LspWorkerThread> refresh_worker_;
  std::optional<LspWorkerThread> republish_worker_;
  std::optional<LspWorkerThread> query_worker_;
  std::optional<LspWorkerThread> heavy_query_worker_;
  std::optional<LspWorkerThread> diagnostics_worker_;

  // The senders are optional so that `shut_down` can drop them one by one, which is the signal for
  // the workers to end. From `start` until then they are set, and the other methods dereference
  // them without a check.
  std::optional<Sender<DeferredDiagnosticsWorkV0>> diagnostics_work_;
  std::optional<Receiver<DeferredDiagnosticsCompletionV0>> diagnostics_completions_;
  std::optional<Sender<QueryDispatch>> query_lane_;
  std::optional<Sender<QueryDispatch>> heavy_query_lane_;
  std::optional<Sender<IndexJob>> index_jobs_;
  std::optional<Receiver<persistent_caches::LspWorkspaceIndexResultV0>> index_results_;
  std::optional<Sender<RefreshJob>> refresh_jobs_;
  std::optional<Receiver<persistent_caches::LspExternalSifRefreshResultV0>> refresh_results_;
  std::optional<Sender<TideWorkspaceRepublishJobV0>> republish_jobs_;
  std::optional<Receiver<TideWorkspaceRepublishResultV0>> republish_results_;
  std::optional<Receiver<InputItem>> messages_;
  std::function<std::optional<TideWorkspaceRepublishJobV0>(shell_state::LspShellState&, bool)>
      prepare_republish_job_;

  // Counts jobs sent whose results have not been drained yet. It is changed on the loop's thread
  // alone, so it needs no atomic.
  uint64_t outstanding_index_jobs_ = 0;
  uint64_t outstanding_refresh_jobs_ = 0;  // 0 or 1
  // Set when a batch is sent and cleared by its final result, so at most one batch is in flight.
  bool is_republish_in_flight_ = false;
  std::chrono::steady_clock::time_point last_activity_;  // when the last message arrived
  bool is_initialize_seen_ = false;
  bool is_stopping_ = false;
  // Empty until the first status is written, and an empty one equals no status, so the first
  // status after "initialize" goes out.
  std::optional<progress::LspWorkspaceStatusV0> last_status_{};
};

base::Result<void> MainLoop::start(std::unique_ptr<std::istream> input,
                                   LspWorkerServices services) {
  auto [diagnostics_work, diagnostics_work_end] =
      make_channel<DeferredDiagnosticsWorkV0>(DIAGNOSTICS_WORK_CAPACITY);
  // Unbounded, so that the worker never waits for the main loop: the main loop
  // may itself be waiting for room in the diagnostics work, or joining the
  // worker at shutdown before it drains the last completions.
  auto [diagnostics_completions_end, diagnostics_completions] =
      make_channel<DeferredDiagnosticsCompletionV0>(std::nullopt);
  auto [query_lane, query_lane_end] = make_channel<QueryDispatch>(QUERY_LANE_CAPACITY);
  auto [heavy_query_lane, heavy_query_lane_end] = make_channel<QueryDispatch>(QUERY_LANE_CAPACITY);
  // Index jobs are unbounded, so the main loop can queue a whole list of them from one message
  // without waiting for the worker.
  auto [index_jobs, index_jobs_end] = make_channel<IndexJob>(std::nullopt);
  auto [index_results_end, index_results] =
      make_channel<persistent_caches::LspWorkspaceIndexResultV0>(std::nullopt);
  auto [refresh_jobs, refresh_jobs_end] = make_channel<RefreshJob>(std::nullopt);
  auto [refresh_results_end, refresh_results] =
      make_channel<persistent_caches::LspExternalSifRefreshResultV0>(std::nullopt);
  diagnostics_work_.emplace(std::move(diagnostics_work));
  diagnostics_completions_.emplace(std::move(diagnostics_completions));
  query_lane_.emplace(std::move(query_lane));
  heavy_query_lane_.emplace(std::move(heavy_query_lane));
  index_jobs_.emplace(std::move(index_jobs));
  index_results_.emplace(std::move(index_results));
  refresh_jobs_.emplace(std::move(refresh_jobs));
  refresh_results_.emplace(std::move(refresh_results));

  // The worker owns its ends of both channels. When its body ends they close, which is what later
  // sends and `is_background_work_done` notice.
  auto started = LspWorkerThread::start(
      "workspace index worker",
      [jobs = std::move(index_jobs_end), results = std::move(index_results_end),
       collect = std::move(services.collect_workspace_index)]() mutable {
        return run_job_worker(jobs, results, collect, "workspace index result receiver dropped");
      });
  // Threads started before the failure keep running; `run_stdio_server_with_state` detaches them
  // when it gets this error.
  if (!started) return fail(started.error());
  index_worker_.emplace(std::move(*started));

  started = LspWorkerThread::start(
      "external SIF refresh worker",
      [jobs = std::move(refresh_jobs_end), results = std::move(refresh_results_end),
       collect = std::move(services.collect_external_sif_refresh)]() mutable {
        return run_job_worker(jobs, results, collect,
                              "external SIF refresh result receiver dropped");
      });
  if (!started) return fail(started.error());
  refresh_worker_.emplace(std::move(*started));

  auto [republish_jobs, republish_jobs_end] =
      make_channel<TideWorkspaceRepublishJobV0>(std::nullopt);
  auto [republish_results_end, republish_results] =
      make_channel<TideWorkspaceRepublishResultV0>(std::nullopt);
  republish_jobs_.emplace(std::move(republish_jobs));
  republish_results_.emplace(std::move(republish_results));
  // This service stays with the main loop because it reads the shell state; the collecting one
  // moves into the worker below.
  prepare_republish_job_ = std::move(services.prepare_tide_workspace_republish_job);
  started = LspWorkerThread::start(
      "tide republish worker",
      [jobs = std::move(republish_jobs_end), results = std::move(republish_results_end),
       collect = std::move(services.collect_tide_workspace_republish)]() mutable {
        return run_republish_worker(jobs, results, collect);
      });
  if (!started) return fail(started.error());
  republish_worker_.emplace(std::move(*started));

  auto [messages, messages_end] = make_channel<InputItem>(std::nullopt);
  messages_.emplace(std::move(messages_end));
  // Never joined: it may be blocked in a read when the server ends.
  started = LspWorkerThread::start(
      "standard-input reader",
      [input = std::move(input), messages = std::move(messages)]() mutable -> base::Result<void> {
        // The thread owns the stream and the sender, so it depends on nothing inside the loop
        // object and may outlive it.
        read_messages(*input, messages);
        return {};
      });
  if (!started) return fail(started.error());
  started->detach();

  // Called once per lane, so the handlers are copied from `services` and must not be moved out:
  // the second lane would find them empty.
  const auto start_query_worker =
      [&](const char* name, Receiver<QueryDispatch> lane,
          std::optional<LspWorkerThread>& worker) -> base::Result<void> {
    base::Result<LspWorkerThread> thread = LspWorkerThread::start(
        name,
        [lane = std::move(lane), output = output_lock_,
         handlers = services.query_handlers]() mutable -> base::Result<void> {
          while (std::optional<QueryDispatch> dispatch = lane.recv()) {
            // A query that cannot be answered ends its lane, and the error becomes the worker's
            // outcome. An error meant for the editor therefore has to be written as an answer, not
            // returned here.
            base::Result<void> answered =
                query_lanes::answer_query_dispatch(std::move(**dispatch), *output, handlers);
            if (!answered) return answered;
          }
          return {};
        });
    if (!thread) return fail(thread.error());
    worker.emplace(std::move(*thread));
    return {};
  };
  if (base::Result<void> started_query =
          start_query_worker("query worker", std::move(query_lane_end), query_worker_);
      !started_query) {
    return started_query;
  }
  if (base::Result<void> started_query = start_query_worker(
          "heavy query worker", std::move(heavy_query_lane_end), heavy_query_worker_);
      !started_query) {
    return started_query;
  }

  started = LspWorkerThread::start(
      "diagnostics worker",
      [work = std::move(diagnostics_work_end), completions = std::move(diagnostics_completions_end),
       coalescer = coalescer_, output = output_lock_,
       publish = std::move(services.publish_deferred_diagnostics)]() mutable {
        return run_diagnostics_worker(work, completions, *coalescer, *output, publish);
      });
  if (!started) return fail(started.error());
  diagnostics_worker_.emplace(std::move(*started));
  // Set again because starting the threads takes time: the quiet spell counts from here, not from
  // the construction.
  last_activity_ = std::chrono::steady_clock::now();
  return {};
}

base::Result<void> MainLoop::run() {
  for (;;) {
    // Runs before each wait, so background results are collected about every 5 ms even when the
    // editor sends nothing.
    if (base::Result<void> ticked = tick(); !ticked) return ticked;
    if (is_stopping_) {
      // While stopping, no message is received, but each turn still passes through `tick`. Without
      // that the results would not be drained and the counters would never reach zero.
      if (is_background_work_done()) return {};
      std::this_thread::sleep_for(TICK_WAIT);
      continue;
    }
    channel::Received<InputItem> received = messages_->recv_for(TICK_WAIT);
    if (received.is_closed) {
      // The reader is gone without having sent its last item; this is handled like the end of the
      // input.
      is_stopping_ = true;
      continue;
    }
    // The wait ran out without a message; go round again for the next tick.
    if (!received.item) continue;
    // A broken frame ends the server with an error, since `fail` leaves the loop without the
    // orderly shutdown.
    if (const auto* error = std::get_if<FramingError>(&*received.item)) return fail(error->text);
    if (std::holds_alternative<InputEnded>(*received.item)) {
      is_stopping_ = true;
      continue;
    }
    // Taken before the message is handled, so handling time counts as quiet: after a handler that
    // ran 400 ms the next tick already sees more than the 300 ms of `QUIET_AFTER`.
    last_activity_ = std::chrono::steady_clock::now();
    if (base::Result<void> handled = handle_body(std::get<std::string>(*received.item)); !handled) {
      return handled;
    }
    // Messages queued behind the one that set `should_exit` are not handled.
    is_stopping_ = state_.should_exit;
  }
}

// No index or refresh job is outstanding, or its worker ended without
// answering: waiting for it would never end, and joining it at shutdown tells
// why it ended.
bool MainLoop::is_background_work_done() {
  // Republish batches, queries and diagnostics are not waited for here; the joins in `shut_down`
  // let their workers finish.
  return (outstanding_index_jobs_ == 0 || index_results_->is_closed()) &&
         (outstanding_refresh_jobs_ == 0 || refresh_results_->is_closed());
}

base::Result<void> MainLoop::tick() {
  // Stays at its maximum instead of wrapping to zero.
  state_.tide_tick = base::saturating_increment(state_.tide_tick);
  if (base::Result<void> drained = drain_workspace_index_results(); !drained) return drained;
  // Drained before the dispatch below, so that a finished refresh frees its slot and the next one
  // can start in the same tick. The republish pair further down is ordered for the same reason.
  drain_external_sif_refresh_results();
  if (base::Result<void> dispatched = dispatch_external_sif_refresh_if_needed(); !dispatched) {
    return dispatched;
  }
  drain_republish_results();
  if (base::Result<void> dispatched = dispatch_republish_job_if_needed(); !dispatched) {
    return dispatched;
  }
  drain_deferred_diagnostics_completions();
  return write_status_if_changed();
}

base::Result<void> MainLoop::drain_workspace_index_results() {
  while (std::optional<persistent_caches::LspWorkspaceIndexResultV0> result =
             index_results_->try_recv().item) {
    // The end output and the two copies below must be taken before `result` is moved into the
    // shell state.
    std::optional<scheduled_output::ScheduledLspOutput> end_output =
        progress::workspace_index_progress_end_output(*result);
    std::vector<std::string> remaining_paths = result->remaining_paths;
    const bool is_continuing = result->is_continuing;
    const bool is_accepted =
        cache_operations::apply_background_workspace_index_result(state_, std::move(*result));
    // The guard keeps the unsigned count from wrapping. A continuation sent below raises it again,
    // from 1 to 0 and back to 1, on this one thread, so `is_background_work_done` cannot see the
    // zero in between.
    if (outstanding_index_jobs_ > 0) --outstanding_index_jobs_;
    // Written even when the result was not accepted, so a progress that was begun is also ended.
    if (end_output) {
      if (base::Result<void> written = write_output(std::move(*end_output)); !written) {
        return written;
      }
    }
    // After "exit" the server only finishes what it started.
    if (!is_continuing || !is_accepted || remaining_paths.empty() || state_.should_exit) continue;
    // The continuation holds just the paths the last job left over, so a large workspace is
    // indexed in several jobs with the loop running between them.
    base::Result<void> sent =
        send_index_job(cache_operations::prepare_background_workspace_index_continuation_job(
                           state_, std::move(remaining_paths)),
                       "workspace index worker exited before continuation");
    if (!sent) return sent;
  }
  return {};
}

void MainLoop::drain_external_sif_refresh_results() {
  while (std::optional<persistent_caches::LspExternalSifRefreshResultV0> result =
             refresh_results_->try_recv().item) {
    if (outstanding_refresh_jobs_ > 0) --outstanding_refresh_jobs_;
    cache_operations::apply_deferred_external_sif_refresh_result(state_, *result);
  }
}

base::Result<void> MainLoop::dispatch_external_sif_refresh_if_needed() {
  // Keeps a single refresh in flight. This is called from `tick` and from `apply`, and a request
  // that finds the slot taken is picked up by a tick after the result has been drained.
  if (outstanding_refresh_jobs_ != 0) return {};
  std::optional<persistent_caches::LspExternalSifRefreshJobV0> job =
      cache_operations::prepare_deferred_external_sif_refresh_job(state_);
  if (!job) return {};
  RefreshJob item{
      .job = std::move(*job),
      .storage = cache_operations::prepare_deferred_external_sif_refresh_cache_storage(state_)};
  if (refresh_jobs_->send(std::move(item)) == SendStatus::Closed) {
    return fail("external SIF refresh worker exited before shutdown");
  }
  // Set after the send has succeeded; a job that was never queued must not count as outstanding.
  outstanding_refresh_jobs_ = 1;
  return {};
}

// A batch's results only end its flight for now: applying the items of a
// current batch and completing it come with the republish lane, which hands
// out no batch yet.
void MainLoop::drain_republish_results() {
  while (std::optional<TideWorkspaceRepublishResultV0> result =
             republish_results_->try_recv().item) {
    // Results before the final one leave the flag set, so a new batch cannot start while the old
    // one still streams.
    if (result->is_final) is_republish_in_flight_ = false;
  }
}

base::Result<void> MainLoop::dispatch_republish_job_if_needed() {
  if (is_republish_in_flight_) return {};
  // Quiet does not gate the dispatch here; it is passed on, and the prepare function decides
  // whether there is a job.
  const bool is_quiet = std::chrono::steady_clock::now() - last_activity_ >= QUIET_AFTER;
  std::optional<TideWorkspaceRepublishJobV0> job = prepare_republish_job_(state_, is_quiet);
  if (!job) return {};
  if (republish_jobs_->send(std::move(*job)) == SendStatus::Closed) {
    return fail("tide republish worker exited before shutdown");
  }
  is_republish_in_flight_ = true;
  return {};
}

// Every dispatch makes the earlier ones under its key stale, so the worker
// publishes only the latest diagnostics of a document.
base::Result<void> MainLoop::dispatch_deferred_diagnostics(
    diagnostics_schedule::LspDeferredDiagnosticsDispatchV0 dispatch) {
  // The generation has to be advanced before the send, and while the key can still be read:
  // `dispatch` is moved into the work item below.
  const uint64_t generation = coalescer_->advance(dispatch.coalesce_key);
  // Asked here as well as in `write_loop_trace`, so that the text is not put together when the
  // trace is off.
  if (loop_trace::loop_trace_enabled()) {
    loop_trace::write_loop_trace("diag-dispatch key=" + dispatch.coalesce_key +
                                 " rev=" + std::to_string(generation));
  }
  // May block while 256 items wait. The worker can still make progress then, because its
  // completions go to an unbounded channel.
  if (diagnostics_work_->send({.dispatch = std::move(dispatch), .generation = generation}) ==
      SendStatus::Closed) {
    return fail("diagnostics worker exited before shutdown");
  }
  return {};
}

// The completions carry nothing the main loop uses yet: the reverse-dependency
// refresh they will bring comes with the deferred computation.
void MainLoop::drain_deferred_diagnostics_completions() {
  // Emptied on every tick all the same: the channel has no bound and would otherwise grow for as
  // long as the server runs.
  while (diagnostics_completions_->try_recv().item) {
  }
}

base::Result<void> MainLoop::send_index_job(persistent_caches::LspWorkspaceIndexJobV0 job,
                                            const char* worker_gone) {
  IndexJob item{.job = std::move(job),
                .storage =
                    cache_operations::prepare_background_workspace_index_cache_storage(state_)};
  if (index_jobs_->send(std::move(item)) == SendStatus::Closed) return fail(worker_gone);
  // Counting after the send is early enough even if the worker answers at once, because results
  // are drained on this same thread.
  outstanding_index_jobs_ = base::saturating_increment(outstanding_index_jobs_);
  return {};
}

base::Result<void> MainLoop::write_status_if_changed() {
  if (!is_initialize_seen_) return {};
  const progress::LspWorkspaceStatusV0 status = progress::workspace_status(state_);
  // Most ticks end here, so the lock is taken just for a status that differs from the last one
  // written.
  if (last_status_ == status) return {};
  // The guard lives until the function returns, so no worker can write into the middle of this
  // message.
  base::Result<framing::LspOutputLock::Guard> held = output_lock_->lock();
  if (!held) return fail(held.error());
  if (base::Result<void> written = framing::write_lsp_message(
          held->stream(), progress::workspace_status_notification(status));
      !written) {
    return written;
  }
  // Remembered after the write has succeeded, so the record holds what was really written.
  last_status_ = status;
  return {};
}

base::Result<void> MainLoop::handle_body(const std::string& body) {
  // A body that cannot be read as a message ends the server with an error; it is not skipped.
  base::Result<framing::LspIncomingMessage> message = framing::read_lsp_message(body);
  if (!message) return fail(message.error());
  // Set before the handler runs, but the status waits for the next `tick`, after `apply` has dealt
  // with the handler's outcome.
  if (message->method == "initialize") is_initialize_seen_ = true;
  return apply(handle_message_(state_, std::move(*message)));
}

// Every scheduled output goes through here with the same lock, coalescer and delayed writers, the
// last of which `shut_down` joins at the end.
base::Result<void> MainLoop::write_output(scheduled_output::ScheduledLspOutput output) {
  return scheduled_output::write_scheduled_lsp_output(output_lock_, coalescer_, std::move(output),
                                                      delayed_writers_);
}

base::Result<void> MainLoop::write_outputs(dispatch::LspScheduledOutputs outputs) {
  for (scheduled_output::ScheduledLspOutput& output : outputs) {
    // The first failure stops the rest; the outputs before it have already been handed on.
    if (base::Result<void> written = write_output(std::move(output)); !written) return written;
  }
  return {};
}

// An outcome is one of three: a query for a worker lane, plain outputs, or effects that combine
// outputs with background jobs.
base::Result<void> MainLoop::apply(dispatch::LspScheduledOutputsOrDispatch outcome) {
  if (auto* dispatch = std::get_if<QueryDispatch>(&outcome)) {
    const bool is_heavy = query_lanes::dispatched_query_is_heavy(**dispatch);
    // Each lane has its own thread, so a long heavy query does not hold up light ones. Answers
    // from the two lanes may therefore reach the editor in another order than the requests.
    Sender<QueryDispatch>& lane = is_heavy ? *heavy_query_lane_ : *query_lane_;
    if (lane.send(std::move(*dispatch)) == SendStatus::Closed) {
      return fail(is_heavy ? "heavy query worker exited before shutdown"
                           : "query worker exited before shutdown");
    }
    return {};
  }
  if (auto* outputs = std::get_if<dispatch::LspScheduledOutputs>(&outcome)) {
    return write_outputs(std::move(*outputs));
  }
  // Takes whatever is left after the two cases above. Another alternative in the variant would
  // make `std::get` throw, which ends the server as a panic.
  dispatch::LspScheduledEffectsV0& effects = std::get<dispatch::LspScheduledEffectsV0>(outcome);
  // The outputs are handed on before any job is sent, so work started below cannot get ahead of
  // them in this step.
  if (base::Result<void> written = write_outputs(std::move(effects.outputs)); !written) {
    return written;
  }
  for (persistent_caches::LspWorkspaceIndexJobV0& job : effects.workspace_index_jobs) {
    base::Result<void> sent =
        send_index_job(std::move(job), "workspace index worker exited before shutdown");
    if (!sent) return sent;
  }
  // Starts a refresh the message may have asked for right away instead of at the next tick.
  if (base::Result<void> dispatched = dispatch_external_sif_refresh_if_needed(); !dispatched) {
    return dispatched;
  }
  for (diagnostics_schedule::LspDeferredDiagnosticsDispatchV0& dispatch :
       effects.deferred_diagnostics) {
    base::Result<void> dispatched = dispatch_deferred_diagnostics(std::move(dispatch));
    if (!dispatched) return dispatched;
  }
  return {};
}

// Requires a `start` that succeeded: the senders, receivers and all six workers are used without a
// check.
base::Result<void> MainLoop::shut_down() {
  // Must come before the senders are dropped, because draining may send a continuation through
  // `index_jobs_`.
  if (base::Result<void> drained = drain_workspace_index_results(); !drained) return drained;
  drain_external_sif_refresh_results();
  // Dropping the six senders lets each worker's `recv` loop end. A sender still held here would
  // make the join of its worker wait forever.
  query_lane_.reset();
  heavy_query_lane_.reset();
  index_jobs_.reset();
  refresh_jobs_.reset();
  republish_jobs_.reset();
  diagnostics_work_.reset();
  for (std::optional<LspWorkerThread>* thread : workers_in_shutdown_order()) {
    base::Result<void> joined = (*thread)->join();
    // Reset before the outcome is looked at, so that after a failed join `abandon_threads` skips
    // this worker and detaches the later ones.
    thread->reset();
    if (!joined) return joined;
  }
  // The diagnostics worker has been joined, so no further completion can arrive after this.
  drain_deferred_diagnostics_completions();
  return delayed_writers_.join_all();
}

}  // namespace

bool reactive_shadow_requested(const char* value) {
  // Exactly "1" turns it on; "true", "01", an empty value and an unset variable leave it off.
  return value != nullptr && std::string_view(value) == "1";
}

LspMessageHandler server_message_handler() {
  return dispatch::handle_lsp_message_scheduled_outputs_or_dispatch;
}

base::Result<void> run_stdio_server_with_state(std::unique_ptr<std::istream> input,
                                               std::shared_ptr<std::ostream> output,
                                               shell_state::LspShellState state,
                                               const LspMessageHandler& handle_message,
                                               LspWorkerServices services) {
  // This and the observer below change the state before it is moved into the loop; afterwards
  // `state` is moved-from.
  cache_operations::enable_deferred_external_sif_refresh(state);
  if (reactive_shadow_requested(std::getenv("ZAVEL_LSP_REACTIVE_SHADOW"))) {
    state.publish_digests.observer.emplace();
  }
  // Declared outside the `try`, so that it still exists when the threads have to be detached after
  // an exception.
  MainLoop loop(std::move(state), std::move(output), handle_message);
  base::Result<void> outcome;
  try {
    outcome = loop.start(std::move(input), std::move(services));
    if (outcome) outcome = loop.run();
    if (outcome) outcome = loop.shut_down();
  } catch (...) {
    // Turns an exception from a handler or service called on this thread into an ordinary error,
    // so it reaches the detaching below like any other.
    outcome = fail("main loop panicked");
  }
  // Must happen before `loop` is destroyed on return, while the worker slots can still be reached.
  if (!outcome) loop.abandon_threads();
  return outcome;
}

}  // namespace zavel_lsp_server::main_loop
