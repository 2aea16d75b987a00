// The JSON-RPC messages of the server: replies, each a result or an error
// from the one catalogue of error codes and messages that every reply draws
// on, so a code never travels without its message; and notifications.
#pragma once

#include "zavel-lsp-server/src/framing.hpp"

#include <functional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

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

// Replies take the request's id as its JSON text (`framing::LspMessageId`'s),
// whatever its type.

/// {"jsonrpc": "2.0", "id": `id`, "result": `result`}.
nlohmann::ordered_json lsp_result_response(std::string_view id, nlohmann::ordered_json result);

/// {"jsonrpc": "2.0", "id": `id`, "error": {"code", "message"}}.
nlohmann::ordered_json lsp_error_response(std::string_view id, LspResponseError error);

/// An error whose message is not from the catalogue, with "data" after the
/// message: {"jsonrpc": "2.0", "id", "error": {"code", "message", "data"}}.
nlohmann::ordered_json lsp_error_response_with_data(std::string_view id, int code,
                                                    std::string_view message,
                                                    nlohmann::ordered_json data);

/// {"jsonrpc": "2.0", "method": `method`, "params": `params`}.
nlohmann::ordered_json lsp_notification(std::string_view method, nlohmann::ordered_json params);

/// The same notification written at once into its text, `write_params`
/// writing the params as one value.
framing::LspMessageText
lsp_notification_text(std::string_view method,
                      const std::function<void(json_writer::JsonSink&)>& write_params);

}  // namespace zavel_lsp_server::responses
