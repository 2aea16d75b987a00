#include "zavel-lsp-server/src/query_lanes.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_lsp_server::query_lanes {

using nlohmann::ordered_json;

namespace {

constexpr std::array<std::string_view, 6> DISPATCHABLE_METHODS = {
    "textDocument/hover",        "textDocument/definition",    "textDocument/codeLens",
    "textDocument/documentLink", "textDocument/documentColor", "workspace/symbol",
};

constexpr std::array<std::string_view, 2> HEAVY_METHODS = {
    "textDocument/codeLens",
    "zavel/internalWarmHoverSubstrate",
};

// The message's "method" when it is a string.
std::optional<std::string_view> message_method(const ordered_json& message) {
  if (!message.is_object()) return std::nullopt;
  const auto method = message.find("method");
  if (method == message.end() || !method->is_string()) return std::nullopt;
  return std::string_view(method->get_ref<const std::string&>());
}

bool method_is_one_of(const ordered_json& message, std::span<const std::string_view> methods) {
  const std::optional<std::string_view> method = message_method(message);
  return method && std::ranges::find(methods, *method) != methods.end();
}

ordered_json error_response(const ordered_json& id, int code, std::string_view text) {
  ordered_json error = ordered_json::object();
  error["code"] = code;
  error["message"] = text;
  ordered_json response = ordered_json::object();
  response["jsonrpc"] = "2.0";
  response["id"] = id;
  response["error"] = std::move(error);
  return response;
}

}  // namespace

std::optional<std::string> lsp_request_key(const ordered_json& id) {
  if (id.is_number()) return "n:" + id.dump();
  if (id.is_string()) return "s:" + id.get<std::string>();
  return std::nullopt;
}

const ordered_json* dispatchable_query_request_id(const ordered_json& message) {
  if (!method_is_one_of(message, DISPATCHABLE_METHODS)) return nullptr;
  const auto id = message.find("id");
  return id == message.end() ? nullptr : &*id;
}

bool dispatched_query_is_heavy(const ordered_json& message) {
  return method_is_one_of(message, HEAVY_METHODS);
}

ordered_json cancelled_request_response(const ordered_json& id) {
  return error_response(id, -32800, "Request cancelled");
}

}  // namespace zavel_lsp_server::query_lanes
