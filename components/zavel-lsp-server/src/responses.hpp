// The JSON-RPC messages of the server: replies, each a result or an error
// from the one catalogue of error codes and messages that every reply draws
// on, so a code never travels without its message; and notifications.
#pragma once

#include "zavel-lsp-server/src/framing.hpp"

#include <functional>
#include <string_view>

namespace json_writer {
class JsonSink;
}

namespace zavel_lsp_server::responses {

/// One JSON-RPC error: its code and the message sent with it.
struct LspResponseError {
  int code = 0;
  std::string_view message{};
  bool operator==(const LspResponseError&) const = default;
};

inline constexpr LspResponseError INVALID_REQUEST{-32600, "Invalid Request"};
inline constexpr LspResponseError METHOD_NOT_FOUND{-32601, "Method not found"};
inline constexpr LspResponseError REQUEST_CANCELLED{-32800, "Request cancelled"};
inline constexpr LspResponseError DISPATCHED_QUERY_FAILED{
    -32603, "internal error while resolving the dispatched query"};
/// The code of a failed SDK workflow; its message is the SDK error's own.
inline constexpr int SDK_WORKFLOW_FAILED_CODE = -32001;

/// Writes one JSON value into a sink: a reply's result, an error's data, a
/// notification's params. Called once, or twice for a text that is not UTF-8
/// (see `framing::LspMessageText::written`), so it only writes.
using LspValueWriter = std::function<void(json_writer::JsonSink&)>;

// Replies take the request's id as its JSON text (`framing::LspMessageId`'s),
// whatever its type, and write it back as it is.

/// {"jsonrpc": "2.0", "id": `id`, "result": what `write_result` writes}.
framing::LspMessageText lsp_result_response(std::string_view id,
                                            const LspValueWriter& write_result);

/// {"jsonrpc": "2.0", "id": `id`, "error": {"code", "message"}}.
framing::LspMessageText lsp_error_response(std::string_view id, LspResponseError error);

/// An error whose message is not from the catalogue, with "data" after the
/// message: {"jsonrpc": "2.0", "id", "error": {"code", "message", "data"}}.
framing::LspMessageText lsp_error_response_with_data(std::string_view id, int code,
                                                     std::string_view message,
                                                     const LspValueWriter& write_data);

/// {"jsonrpc": "2.0", "method": `method`, "params": what `write_params`
/// writes}.
framing::LspMessageText lsp_notification_text(std::string_view method,
                                              const LspValueWriter& write_params);

}  // namespace zavel_lsp_server::responses
