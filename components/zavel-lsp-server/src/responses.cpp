/*
 * Streams each message member by member into a sink, so the order of the calls is the order of the
 * text. Replies share one envelope helper that writes the version and id, lets a callback add the
 * result or error, and closes the object. Nothing is kept between runs, so a repeated run writes
 * the same envelope again.
 */
#include "zavel-lsp-server/src/responses.hpp"

#include "json_writer/src/json_writer.hpp"

namespace zavel_lsp_server::responses {

using json_writer::JsonSink;
using json_writer::PlainKey;

namespace {

// Writes {"jsonrpc": "2.0", "id": `id`, then the members `write_members` writes}.
framing::LspMessageText response(std::string_view id,
                                 const std::function<void(JsonSink&)>& write_members) {
  // The callback captures by reference, so it must not outlive this call.
  return framing::LspMessageText::written([&](JsonSink& sink) {
    sink.begin_object();
    sink.string_member(PlainKey("jsonrpc"), "2.0");
    sink.key(PlainKey("id"));
    // The id is already JSON text and goes in unquoted: 7 stays a number and "7" stays a string.
    sink.raw_value(id);
    write_members(sink);
    sink.end_object();
  });
}

// The "error" member's code and message, before any further member.
void begin_error(JsonSink& sink, int code, std::string_view message) {
  // The error object is left open on return, so each caller must end it, after adding any further
  // member.
  sink.key(PlainKey("error"));
  sink.begin_object();
  sink.key(PlainKey("code"));
  sink.signed_integer(code);
  sink.string_member(PlainKey("message"), message);
}

}  // namespace

framing::LspMessageText lsp_result_response(std::string_view id,
                                            const LspValueWriter& write_result) {
  return response(id, [&](JsonSink& sink) {
    sink.key(PlainKey("result"));
    // The key is already written, so the writer must produce exactly one value, an explicit null
    // included.
    write_result(sink);
  });
}

framing::LspMessageText lsp_error_response(std::string_view id, LspResponseError error) {
  return response(id, [&](JsonSink& sink) {
    begin_error(sink, error.code, error.message);
    // Closes the error object only; `response` closes the message around it.
    sink.end_object();
  });
}

framing::LspMessageText lsp_error_response_with_data(std::string_view id, int code,
                                                     std::string_view message,
                                                     const LspValueWriter& write_data) {
  return response(id, [&](JsonSink& sink) {
    begin_error(sink, code, message);
    sink.key(PlainKey("data"));
    write_data(sink);
    sink.end_object();
  });
}

framing::LspMessageText lsp_notification_text(std::string_view method,
                                              const LspValueWriter& write_params) {
  return framing::LspMessageText::written([&](JsonSink& sink) {
    // A notification carries no id, so it cannot go through `response`.
    sink.begin_object();
    sink.string_member(PlainKey("jsonrpc"), "2.0");
    sink.string_member(PlainKey("method"), method);
    sink.key(PlainKey("params"));
    write_params(sink);
    sink.end_object();
  });
}

}  // namespace zavel_lsp_server::responses
