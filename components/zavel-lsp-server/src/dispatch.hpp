// The server's method table: for every message the main loop reads, what the
// server does with it. Requests are answered here on the main loop, or packed
// with a snapshot for a query worker; notifications change the shell state;
// and each message may cause a diagnostics schedule, index jobs for the
// background index and the outputs of both.
//
// Invariants: every function here runs on the main loop, which alone changes
// the shell state; a request is answered at most once, its answer coming
// before any diagnostics output that the same message causes; nothing
// outside input can make a handler here fail the server: a malformed message
// gets a JSON-RPC error or is ignored, and a request handler that throws is
// answered with an internal error.
#pragma once

#include "zavel-lsp-server/src/diagnostics_schedule.hpp"
#include "zavel-lsp-server/src/framing.hpp"
#include "zavel-lsp-server/src/query_lanes.hpp"
#include "zavel-lsp-server/src/scheduled_output.hpp"
#include "zavel-lsp-server/src/services/persistent_caches.hpp"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::dispatch {

/// Everything one message produced besides a query dispatch, each list in the
/// order the main loop carries it out.
struct LspScheduledEffectsV0 {
  std::vector<scheduled_output::ScheduledLspOutput> outputs{};  // written in order
  std::vector<diagnostics_schedule::LspDeferredDiagnosticsDispatchV0> deferred_diagnostics{};
  std::vector<services::persistent_caches::LspWorkspaceIndexJobV0> workspace_index_jobs{};
};

/// Outputs alone: what most messages produce.
using LspScheduledOutputs = std::vector<scheduled_output::ScheduledLspOutput>;

/// What the main loop does with one message: write outputs, carry out
/// effects, or send a request to a query lane (the heavy one when
/// `query_lanes::dispatched_query_is_heavy`). Boxed, because a dispatch
/// holds a whole snapshot and travels through a channel.
using LspScheduledOutputsOrDispatch =
    std::variant<LspScheduledOutputs, LspScheduledEffectsV0,
                 std::unique_ptr<query_lanes::LspQueryDispatchV0>>;

/// The main loop's one entry for a message it read. A request answered on a
/// query worker comes back as a dispatch holding a snapshot, the request's
/// in-flight token and `message`, unless it is answered at once: as
/// cancelled when its cancellation came first, with -32600 "Invalid Request"
/// when its id is neither a number nor a string (no token could reach it),
/// and, for the colours of a document that cannot have any, with an empty
/// array. Everything else is handled by
/// `handle_lsp_message_scheduled_effects_with_deferral`, and comes back as
/// outputs when it produced no deferred work and no index job.
LspScheduledOutputsOrDispatch
handle_lsp_message_scheduled_outputs_or_dispatch(shell_state::LspShellState& state,
                                                 framing::LspIncomingMessage message);

/// A message not sent to a query worker: its answer (through
/// `handle_lsp_message`), or for the "initialized" notification a background
/// index job and the begin outputs of its progress; then what the
/// diagnostics schedule makes of the state the message left, deferral
/// allowed.
LspScheduledEffectsV0
handle_lsp_message_scheduled_effects_with_deferral(shell_state::LspShellState& state,
                                                   const framing::LspIncomingMessage& message);

/// The method table: applies a notification or answers a request; returns
/// the response to write, if any. A message that is no object, a notification
/// the server does not know and a response (an "id" with a "result" or an
/// "error" and no "method": the editor's answer to a request of the
/// server's) are never answered; a response to no pending request is traced.
/// A request without a "method" string gets -32600 "Invalid Request".
/// The query workers' requests are not in the table (the entry sends them
/// to a worker): here they are answered "Method not found".
std::optional<framing::LspMessageText>
handle_lsp_message(shell_state::LspShellState& state, const framing::LspIncomingMessage& message);

/// The diagnostics event `message` causes, read before it is applied; none
/// for most methods, and for a document method without a string
/// params.textDocument.uri. An open changes the text unless the URI's file
/// already holds a document with exactly params.textDocument.text.
std::optional<diagnostics_schedule::DiagnosticsScheduleEvent>
diagnostics_schedule_event_for_message(const shell_state::LspShellState& state,
                                       const framing::LspIncomingMessage& message);

}  // namespace zavel_lsp_server::dispatch
