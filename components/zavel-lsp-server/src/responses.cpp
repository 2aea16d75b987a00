#include "zavel-lsp-server/src/responses.hpp"

#include "json_writer/src/json_writer.hpp"

namespace zavel_lsp_server::responses {

framing::LspMessageText
lsp_notification_text(std::string_view method,
                      const std::function<void(json_writer::JsonSink&)>& write_params) {
  return framing::LspMessageText::written([&](json_writer::JsonSink& sink) {
    sink.begin_object();
    sink.string_member(json_writer::PlainKey("jsonrpc"), "2.0");
    sink.string_member(json_writer::PlainKey("method"), method);
    sink.key(json_writer::PlainKey("params"));
    write_params(sink);
    sink.end_object();
  });
}

}  // namespace zavel_lsp_server::responses
