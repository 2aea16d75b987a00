// The read-only requests that are answered on a query worker instead of the
// main loop: the lane each goes to, the dispatch that carries one to its
// worker, the worker's reply, and the keys and replies of their
// cancellation. Code lens (and the server's own hover warm-up) are slow
// enough to get a lane and a worker of their own, so that they never hold up
// hover, definition, links, colours or workspace symbols.
//
// Invariants: a worker reads the server's state only through its dispatch's
// snapshot; the request's token is the only thing it changes that the main
// loop sees; a reply is written whole, under the output lock.
#pragma once

#include "zavel-lsp-server/src/framing.hpp"
#include "zavel-lsp-server/src/query_snapshot.hpp"
#include "zavel-lsp-server/src/request_registry.hpp"
#include "zavel-lsp-server/src/services/language_features.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "base/src/result.hpp"

#include <functional>
#include <optional>
#include <string>

namespace zavel_lsp_server::query_lanes {

/// `message`'s "id", whatever its type, when its "method" is one of the
/// requests answered on a query worker ("textDocument/hover",
/// "textDocument/definition", "textDocument/codeLens",
/// "textDocument/documentLink", "textDocument/documentColor",
/// "workspace/symbol"); null otherwise, also for a notification of one of
/// them. The id lives in `message`.
const framing::LspMessageId*
dispatchable_query_request_id(const framing::LspIncomingMessage& message);

/// Whether `message` belongs on the heavy lane: its "method" is
/// "textDocument/codeLens" or "zavel/internalWarmHoverSubstrate". False for
/// every other method, and when the method is missing or not a string.
bool dispatched_query_is_heavy(const framing::LspIncomingMessage& message);

/// The answer to a request cancelled before it was answered:
/// {"jsonrpc": "2.0", "id": `id`, "error": {"code": -32800, "message":
/// "Request cancelled"}}.
framing::LspMessageText cancelled_request_response(const framing::LspMessageId& id);

/// Takes the cancellation recorded for `id` out of `state`'s cancellation
/// registry: whether there was one, and so the request must be answered as
/// cancelled without running. False for an id without a request key. Main
/// loop only.
bool take_cancelled_request(shell_state::LspShellState& state, const framing::LspMessageId& id);

/// One request on its way to a query worker, with the state it may read. A
/// value that moves to the worker and is dropped there.
struct LspQueryDispatchV0 {
  query_snapshot::LspQuerySnapshotV0 snapshot;  // taken when the request was dispatched
  std::optional<request_registry::LspDispatchedRequestToken> token{};  // none for the warm-up
  framing::LspIncomingMessage message{};                               // as received
};

/// `dispatched_query_is_heavy` of the dispatch's message.
bool dispatched_query_is_heavy(const LspQueryDispatchV0& dispatch);

/// A feature handler (see `LspFeatureHandler`). May throw; the worker
/// answers an internal error then.
using LspQueryHandler = std::function<services::language_features::LspFeatureHandler>;

/// The handlers a query worker calls, one per request it answers; the
/// language features' by default. Tests put their own in.
struct LspQueryHandlers {
  LspQueryHandler workspace_symbols = services::language_features::resolve_lsp_workspace_symbols;
  LspQueryHandler hover = services::language_features::resolve_lsp_hover;
  LspQueryHandler code_lens = services::language_features::resolve_lsp_code_lens;
  LspQueryHandler definition = services::language_features::resolve_lsp_definition;
  LspQueryHandler document_links = services::language_features::resolve_lsp_document_links;
  LspQueryHandler document_color = services::language_features::resolve_lsp_document_color;
};

/// The hover warm-up for `state`, or none: a dispatch without token of the
/// notification "zavel/internalWarmHoverSubstrate" at the start of the first
/// hover candidate of the open style document with the smallest file id that
/// has a style summary and a candidate. Answering it only fills the memo
/// caches that the snapshot shares with `state`. Main loop only.
std::optional<LspQueryDispatchV0>
hover_substrate_warmup_dispatch(const shell_state::LspShellState& state);

/// The reply to `dispatch` from its handler, on the dispatch's snapshot and
/// with the feature switches as they were when it was dispatched: {"jsonrpc":
/// "2.0", "id", "result"}; a switched-off feature's result is null. None for
/// the warm-up (whose hover result is dropped; the hover switch does not stop
/// it) and for a message that is no dispatchable request. Exceptions of a
/// handler pass through. Query workers.
std::optional<framing::LspMessageText>
resolve_dispatched_query_response(const LspQueryDispatchV0& dispatch,
                                  const LspQueryHandlers& handlers = {});

/// What is written for `dispatch` once its handler gave `reply`: the reply
/// when the request has no token or its token still delivers; the
/// cancellation answer (whatever the reply) when it was cancelled while the
/// handler ran; none when it was completed before. Completes the token.
/// Query workers.
std::optional<framing::LspMessageText>
complete_dispatched_query_response(const LspQueryDispatchV0& dispatch,
                                   std::optional<framing::LspMessageText> reply);

/// The reply when `dispatch`'s handler failed: {"jsonrpc": "2.0", "id",
/// "error": {"code": -32603, "message": "internal error while resolving the
/// dispatched query"}}; none when the message has no dispatchable id.
std::optional<framing::LspMessageText>
dispatched_query_internal_error_response(const LspQueryDispatchV0& dispatch);

/// Answers `dispatch` as a query worker does, and releases it: resolves it
/// (a handler that throws gets the internal-error reply, so the worker lives
/// on), completes it, and writes what remains under `output`. Fails, and the
/// worker must end, with "stdout lock poisoned" or the write's error. Query
/// workers; each call holds the output lock only for its one write.
base::Result<void> answer_query_dispatch(LspQueryDispatchV0 dispatch,
                                         framing::LspOutputLock& output,
                                         const LspQueryHandlers& handlers = {});

}  // namespace zavel_lsp_server::query_lanes
