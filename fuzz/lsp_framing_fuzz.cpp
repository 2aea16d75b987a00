// Fuzz target for the language server's input side: the bytes are standard
// input, any bytes at all. Messages are read with `read_lsp_payload` until the
// input ends or a framing error ends it, as the reader thread does; each body
// is read into a message, and each message goes through the dispatcher on one
// shell state, as the main loop does, but on this
// thread: a request for a query lane is answered here, as its worker would.
// Besides crashes, sanitizer reports and leaks, a finding is:
//   - a body longer than the input left for it (a body is exactly its
//     declared bytes, so the bodies of one input never add up to more than
//     the input);
//   - a message read after "exit", which the main loop never reads;
//   - a held document whose text is not UTF-8 after a message: texts come
//     as JSON strings, which are UTF-8, so only an edit cut between the
//     bytes of one code point (a UTF-16 position inside a surrogate pair,
//     say) could make one.
// The run also sets -malloc_limit_mb (see the Makefile), so a declared length
// that the reader allocated up front instead of reading as the bytes come
// would fail it.
//
// Build and run: as lex_fuzz.cpp says, with the target lsp-framing-fuzz and
// the seeds in fuzz/seeds/lsp_framing (a recorded client session, and
// sessions that open, edit and close a document of each dialect).
#include "zavel-lsp-server/src/dispatch.hpp"
#include "zavel-lsp-server/src/framing.hpp"
#include "zavel-lsp-server/src/query_lanes.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <variant>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "lsp framing invariant broken: %s\n", what);
  std::abort();
}

void check_document_texts(const zavel_lsp_server::shell_state::LspShellState& state) {
  for (const auto& [id, document] : state.documents) {
    if (zavel_syntax::utf8::find_ill_formed(document->text)) fail("a document text is not UTF-8");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zavel_lsp_server;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  shell_state::LspShellState state;
  std::size_t body_bytes = 0;
  while (true) {
    auto payload = framing::read_lsp_payload(in);
    if (!payload || !*payload) break;
    body_bytes += (*payload)->size();
    if (body_bytes > size) fail("the bodies hold more bytes than the input");
    auto message = framing::read_lsp_message(**payload);
    if (!message) break;  // the server ends here, as on a framing error
    if (state.should_exit) fail("a message was read after exit");
    auto outcome =
        dispatch::handle_lsp_message_scheduled_outputs_or_dispatch(state, std::move(*message));
    if (auto* sent = std::get_if<std::unique_ptr<query_lanes::LspQueryDispatchV0>>(&outcome)) {
      const query_lanes::LspQueryDispatchV0& query = **sent;
      query_lanes::complete_dispatched_query_response(
          query, query_lanes::resolve_dispatched_query_response(query));
    }
    check_document_texts(state);
    if (state.should_exit) break;
  }
  return 0;
}
