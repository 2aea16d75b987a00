// The read-only requests that are answered on a query worker instead of the
// main loop, the lane each goes to, and the keys and replies of their
// cancellation. Code lens (and the server's own hover warm-up) are slow
// enough to get a lane and a worker of their own, so that they never hold up
// hover, definition, links, colours or workspace symbols.
//
// Invariant: pure functions of the message they are given.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace zavel_lsp_server::query_lanes {

/// The text under which a request with `id` is registered in flight and
/// recorded as cancelled: "n:" and the JSON text of a number ("n:7"), "s:"
/// and a string ("s:7"), so the number 7 and the string "7" stay apart. None
/// for any other id: such a request can be neither registered nor cancelled.
std::optional<std::string> lsp_request_key(const nlohmann::ordered_json& id);

/// `message`'s "id", whatever its type, when its "method" is one of the
/// requests answered on a query worker ("textDocument/hover",
/// "textDocument/definition", "textDocument/codeLens",
/// "textDocument/documentLink", "textDocument/documentColor",
/// "workspace/symbol"); null otherwise, also for a notification of one of
/// them. The id lives in `message`.
const nlohmann::ordered_json* dispatchable_query_request_id(const nlohmann::ordered_json& message);

/// Whether `message` belongs on the heavy lane: its "method" is
/// "textDocument/codeLens" or "zavel/internalWarmHoverSubstrate". False for
/// every other method, and when the method is missing or not a string.
bool dispatched_query_is_heavy(const nlohmann::ordered_json& message);

/// The answer to a request cancelled before it was answered:
/// {"jsonrpc": "2.0", "id": `id`, "error": {"code": -32800, "message":
/// "Request cancelled"}}.
nlohmann::ordered_json cancelled_request_response(const nlohmann::ordered_json& id);

}  // namespace zavel_lsp_server::query_lanes
