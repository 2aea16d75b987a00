/*
 * Builds the messages as JSON trees instead of streaming them: one helper makes the head with
 * version and id, another the error object, and the remaining functions attach their payload. The
 * tree type keeps members in insertion order, so the order of the assignments is the order of the
 * output.
 */
#include "zavel-lsp-server/src/responses.hpp"

#include <nlohmann/json.hpp>

#include <utility>

namespace zavel_lsp_server::responses {

using nlohmann::ordered_json;

static ordered_json response_head(std::string_view id) {
  ordered_json response = ordered_json::object();
  response["jsonrpc"] = "2.0";
  // Parsing keeps the id's type, so 7 becomes a number and "7" a string; text that is not valid
  // JSON makes this throw.
  response["id"] = ordered_json::parse(id);
  return response;
}

static ordered_json error_object(int code, std::string_view message) {
  ordered_json error = ordered_json::object();
  error["code"] = code;
  error["message"] = message;
  return error;
}

ordered_json lsp_result_response(std::string_view id, ordered_json result) {
  ordered_json response = response_head(id);
  response["result"] = std::move(result);
  return response;
}

ordered_json lsp_error_response(std::string_view id, LspResponseError error) {
  ordered_json response = response_head(id);
  response["error"] = error_object(error.code, error.message);
  return response;
}

ordered_json lsp_error_response_with_data(std::string_view id, int code, std::string_view message,
                                          ordered_json data) {
  ordered_json error = error_object(code, message);
  // Added last, so that it follows the code and message.
  error["data"] = std::move(data);
  ordered_json response = response_head(id);
  response["error"] = std::move(error);
  return response;
}

ordered_json lsp_notification(std::string_view method, ordered_json params) {
  ordered_json notification = ordered_json::object();
  notification["jsonrpc"] = "2.0";
  notification["method"] = method;
  // The member is present even when the params are null.
  notification["params"] = std::move(params);
  return notification;
}

}  // namespace zavel_lsp_server::responses
