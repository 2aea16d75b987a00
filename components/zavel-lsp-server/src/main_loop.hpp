// The server's runtime: the threads, the channels between them and the main
// loop, which alone owns the shell state. A standard-input reader cuts
// messages and hands them over; the main loop handles each, writes what it
// answers, sends read-only requests to two query workers (one lane for heavy
// requests), background jobs to an index worker and an external interface
// refresh worker, batches of documents to the republish worker and deferred
// diagnostics to the diagnostics worker, and drains their results on every
// tick of at most 5 ms.
//
// Invariants: only the main loop touches the shell state; every other thread
// owns what it works on (moved jobs, copies, snapshots, its channel ends and
// shared handles to the output lock), so a thread left running when the
// server ends early uses nothing the server dropped.
#pragma once

#include "zavel-lsp-server/src/diagnostics_schedule.hpp"
#include "zavel-lsp-server/src/dispatch.hpp"
#include "zavel-lsp-server/src/query_lanes.hpp"
#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"
#include "zavel-lsp-server/src/tide_republish.hpp"

#include "base/src/result.hpp"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>

namespace zavel_lsp_server::framing {
class LspOutputLock;
}

namespace zavel_lsp_server::main_loop {

/// Handles one message on the main loop: the server's dispatch, or a test's.
/// An exception leaving it stops the server ("main loop panicked").
using LspMessageHandler = std::function<dispatch::LspScheduledOutputsOrDispatch(
    shell_state::LspShellState&, framing::LspIncomingMessage)>;

/// The server's own dispatch (`handle_lsp_message_scheduled_outputs_or_dispatch`)
/// as a message handler. Made where the message is a complete type, which
/// wrapping the dispatch needs, so that this header does without.
LspMessageHandler server_message_handler();

/// What the diagnostics worker does with a work item still current when it
/// comes up: compute the document's complete diagnostics and publish them
/// under `output`. An error ends the worker.
using LspPublishDeferredDiagnostics = std::function<base::Result<void>(
    const diagnostics_schedule::DeferredDiagnosticsWorkV0&, framing::LspOutputLock& output,
    const scheduled_output::ScheduledOutputCoalescer&)>;

/// What the workers call: the language features on the query workers, the
/// workspace index, the external interface refresh, the republication and
/// the deferred diagnostics on theirs, and what the main loop asks for the
/// next republication. Defaults are the server's own; tests put doubles in.
/// Each may throw, which stops its worker (or the main loop) abnormally.
struct LspWorkerServices {
  query_lanes::LspQueryHandlers query_handlers{};
  std::function<services::persistent_caches::LspWorkspaceIndexResultV0(
      const services::persistent_caches::LspWorkspaceIndexJobV0&,
      const services::persistent_caches::LspWorkspaceIndexCacheStorageV0&)>
      collect_workspace_index =
          services::persistent_caches::collect_background_workspace_index_with_cache_storage;
  std::function<services::persistent_caches::LspExternalSifRefreshResultV0(
      const services::persistent_caches::LspExternalSifRefreshJobV0&,
      const services::persistent_caches::LspExternalSifRefreshCacheStorageV0&)>
      collect_external_sif_refresh =
          services::persistent_caches::collect_deferred_external_sif_refresh_with_cache_storage;
  std::function<std::optional<tide::TideWorkspaceRepublishJobV0>(shell_state::LspShellState&,
                                                                 bool quiet)>
      prepare_tide_workspace_republish_job = tide_republish::prepare_tide_workspace_republish_job;
  std::function<void(tide::TideWorkspaceRepublishJobV0, const tide_republish::TideRepublishEmit&)>
      collect_tide_workspace_republish = tide_republish::collect_tide_workspace_republish_streaming;
  // Deferred diagnostics are not computed yet: a current item ends as a
  // stale one does, with its completion alone.
  LspPublishDeferredDiagnostics publish_deferred_diagnostics =
      [](const diagnostics_schedule::DeferredDiagnosticsWorkV0&, framing::LspOutputLock&,
         const scheduled_output::ScheduledOutputCoalescer&) -> base::Result<void> { return {}; };
};

/// Whether the value of "ZAVEL_LSP_REACTIVE_SHADOW" (null when unset) turns
/// the reactive shadow observer on: only the one character "1" does.
bool reactive_shadow_requested(const char* value);

/// Runs the server over `input` and `output` with `state` until the editor
/// sends "exit" or the input ends, and every worker has finished what was
/// queued for it. Enables the deferred external interface refresh first, and
/// the reactive shadow observer when the environment asks for it.
///
/// Fails with the first error: a framing error, a body that is not JSON or is
/// nested too deep, a failed write, a worker that exited early or ended badly
/// ("query worker panicked", "diagnostics worker failed: …"), or an
/// exception out of `handle_message` ("main loop panicked"). On an error the
/// threads that still run are left running, unjoined (the reader may be
/// blocked in a read, a worker in a write): the caller ends the process
/// without returning through its own destructors. On success every thread
/// but the reader has been joined.
base::Result<void> run_stdio_server_with_state(std::unique_ptr<std::istream> input,
                                               std::shared_ptr<std::ostream> output,
                                               shell_state::LspShellState state,
                                               const LspMessageHandler& handle_message,
                                               LspWorkerServices services = {});

}  // namespace zavel_lsp_server::main_loop
