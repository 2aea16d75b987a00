/*
 * Answers read-only LSP requests from a table that maps each method to its handler, feature switch
 * and timing event. A dispatch is resolved by its handler, then completed through its token, which
 * may replace or drop the reply, and what remains is written under the output lock. The hover
 * warm-up takes the same path, but with no id or token it yields no reply, even when its handler
 * throws.
 */
#include "zavel-lsp-server/src/query_lanes.hpp"

#include "zavel-lsp-server/src/framing.hpp"
#include "zavel-lsp-server/src/loop_trace.hpp"
#include "zavel-lsp-server/src/responses.hpp"
#include "zavel-query/src/style/language.hpp"

#include "json_writer/src/json_writer.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_lsp_server::query_lanes {

using framing::LspMessageText;
using json_writer::PlainKey;
using request_registry::LspCompletionOutcome;
using settings::LspFeatureSettings;

namespace {

constexpr std::string_view WARM_HOVER_METHOD = "zavel/internalWarmHoverSubstrate";

// A request answered on a query worker: its handler, the feature switch that
// turns it off (none: always on), and the trace event of its timing (empty:
// untimed).
struct QueryRoute {
  std::string_view method;
  // Pointers to members keep the table constant: the handler is picked from whichever
  // `LspQueryHandlers` the caller passes, and the switch is read from the dispatch's own settings.
  LspQueryHandler LspQueryHandlers::*handler;
  bool LspFeatureSettings::*feature_switch;
  std::string_view timing_event;
};

// The count must match the rows. Too small a count does not compile; too large a one adds a route
// with an empty method and a null handler.
constexpr std::array<QueryRoute, 6> QUERY_ROUTES = {{
    {"workspace/symbol", &LspQueryHandlers::workspace_symbols, nullptr, {}},
    {"textDocument/hover", &LspQueryHandlers::hover, &LspFeatureSettings::hover, {}},
    {"textDocument/codeLens", &LspQueryHandlers::code_lens, &LspFeatureSettings::references,
     "code-lens dispatched"},
    {"textDocument/definition", &LspQueryHandlers::definition, &LspFeatureSettings::definition, {}},
    {"textDocument/documentLink", &LspQueryHandlers::document_links, nullptr, {}},
    {"textDocument/documentColor", &LspQueryHandlers::document_color, nullptr,
     "document-color dispatched"},
}};

// The warm-up method is listed here but has no entry in `QUERY_ROUTES`, so it is heavy without
// being a dispatchable request. A method named here must be spelled exactly as in the routes,
// since the two tables are matched separately.
constexpr std::array<std::string_view, 2> HEAVY_METHODS = {
    "textDocument/codeLens",
    WARM_HOVER_METHOD,
};

const QueryRoute* query_route(const framing::LspIncomingMessage& message) {
  if (!message.method) return nullptr;
  // The match is exact and case-sensitive. The result points into the constant table, so it stays
  // valid after `message` is gone.
  const auto route = std::ranges::find(QUERY_ROUTES, *message.method, &QueryRoute::method);
  return route == QUERY_ROUTES.end() ? nullptr : &*route;
}

// Traces `event` with the whole milliseconds since `start`.
void trace_elapsed(std::string_view event, std::chrono::steady_clock::time_point start) {
  // Checked first so that no text is built when tracing is off.
  if (!loop_trace::loop_trace_enabled()) return;
  loop_trace::write_loop_trace(std::string(event) +
                               " took_ms=" + std::to_string(loop_trace::elapsed_ms(start)));
}

}  // namespace

const framing::LspMessageId*
dispatchable_query_request_id(const framing::LspIncomingMessage& message) {
  return query_route(message) && message.id ? &*message.id : nullptr;
}

bool dispatched_query_is_heavy(const framing::LspIncomingMessage& message) {
  return message.method && std::ranges::find(HEAVY_METHODS, *message.method) != HEAVY_METHODS.end();
}

bool dispatched_query_is_heavy(const LspQueryDispatchV0& dispatch) {
  return dispatched_query_is_heavy(dispatch.message);
}

LspMessageText cancelled_request_response(const framing::LspMessageId& id) {
  return responses::lsp_error_response(id.json, responses::REQUEST_CANCELLED);
}

bool take_cancelled_request(shell_state::LspShellState& state, const framing::LspMessageId& id) {
  return id.request_key && state.cancellation.take_cancelled_result(*id.request_key);
}

std::optional<LspQueryDispatchV0>
hover_substrate_warmup_dispatch(const shell_state::LspShellState& state) {
  for (const file_identity::LspFileId id : state.open_document_uris) {
    const document_state::LspTextDocumentState* document = state.document_for_file_id(id);
    // The emptiness test also guards the `front()` call below, which needs at least one candidate.
    // A document that fails any of these conditions is passed over and the search goes on.
    if (!document || !zavel_query::style::language::from_module_path(document->uri) ||
        !document->style_summary || document->hover_candidates.empty()) {
      continue;
    }
    const zavel_parser::spans::ParserPositionV0 start =
        document->hover_candidates.front().range.start;
    // Builds the parameters in the form of a hover request, such as
    // {"textDocument":{"uri":"..."},"position":{"line":3,"character":7}}, because the worker reads
    // them with the same `read_feature_params` as a real request.
    json_writer::TextWriter params(json_writer::Layout::Compact);
    params.begin_object();
    params.key(PlainKey("textDocument"));
    params.begin_object();
    params.string_member(PlainKey("uri"), document->uri);
    params.end_object();
    params.key(PlainKey("position"));
    const json_writer::UnsignedIntegerMember position[] = {
        {PlainKey("line"), start.line}, {PlainKey("character"), start.character}};
    params.unsigned_integer_object(position);
    params.end_object();
    return LspQueryDispatchV0{.snapshot = state.query_snapshot(),
                              .token = std::nullopt,
                              .message = {.has_method = true,
                                          .method = std::string(WARM_HOVER_METHOD),
                                          .params = params.take_text()}};
  }
  return std::nullopt;
}

std::optional<LspMessageText> resolve_dispatched_query_response(const LspQueryDispatchV0& dispatch,
                                                                const LspQueryHandlers& handlers) {
  const query_view::LspQueryReadView& view = dispatch.snapshot;
  const services::language_features::LspFeatureParams params =
      services::language_features::read_feature_params(dispatch.message.params);
  // This has to precede the id check: the warm-up is built without an id, and would otherwise
  // return before its hover ran.
  if (dispatch.message.method == WARM_HOVER_METHOD) {
    const auto start = std::chrono::steady_clock::now();
    handlers.hover(view, params);
    trace_elapsed("hover-warmup done", start);
    return std::nullopt;
  }
  const framing::LspMessageId* id = dispatchable_query_request_id(dispatch.message);
  if (!id) return std::nullopt;
  // A non-null id implies that the method matched a route, so this second lookup cannot give null.
  const QueryRoute& route = *query_route(dispatch.message);
  // A switched-off feature answers null.
  services::language_features::LspFeatureResult result = [](json_writer::JsonSink& sink) {
    sink.null();
  };
  // A null switch ends the test before the member pointer is used. A switched-off feature skips
  // both the handler and its timing trace, but the request still gets a reply.
  if (!route.feature_switch || view.query_features().*route.feature_switch) {
    const auto start = std::chrono::steady_clock::now();
    // An empty handler throws `std::bad_function_call` here, which `answer_query_dispatch` turns
    // into the internal-error reply like any other exception.
    result = (handlers.*route.handler)(view, params);
    if (!route.timing_event.empty()) trace_elapsed(route.timing_event, start);
  }
  return responses::lsp_result_response(id->json, result);
}

std::optional<LspMessageText>
complete_dispatched_query_response(const LspQueryDispatchV0& dispatch,
                                   std::optional<LspMessageText> reply) {
  if (!dispatch.token) return reply;
  // The token's outcome outranks the reply, errors included: if a handler throws for a request
  // that was cancelled meanwhile, the client gets -32800 and not -32603.
  switch (dispatch.token->complete()) {
  case LspCompletionOutcome::Deliver:
    return reply;
  case LspCompletionOutcome::Cancelled: {
    const framing::LspMessageId* id = dispatchable_query_request_id(dispatch.message);
    if (!id) return std::nullopt;
    return cancelled_request_response(*id);
  }
  case LspCompletionOutcome::AlreadyCompleted:
    return std::nullopt;
  }
  // Reached only by an outcome without a case above. With `NDEBUG` the assertion is gone and the
  // reply is dropped.
  assert(false && "unhandled LspCompletionOutcome");
  return std::nullopt;
}

std::optional<LspMessageText>
dispatched_query_internal_error_response(const LspQueryDispatchV0& dispatch) {
  const framing::LspMessageId* id = dispatchable_query_request_id(dispatch.message);
  if (!id) return std::nullopt;
  return responses::lsp_error_response(id->json, responses::DISPATCHED_QUERY_FAILED);
}

// Takes the dispatch by value, so its snapshot and token stay alive until the write has ended.
base::Result<void> answer_query_dispatch(LspQueryDispatchV0 dispatch,
                                         framing::LspOutputLock& output,
                                         const LspQueryHandlers& handlers) {
  std::optional<LspMessageText> reply;
  try {
    reply = resolve_dispatched_query_response(dispatch, handlers);
  } catch (...) {
    // A handler's own fault costs its request an error reply, never the
    // worker: the lane's later requests are still answered.
    reply = dispatched_query_internal_error_response(dispatch);
  }
  // Runs after the catch so that the token is completed whether the handler returned or threw. The
  // reply is settled before the output lock is requested, so a cancellation that arrives while
  // this worker waits for the lock no longer changes it.
  reply = complete_dispatched_query_response(dispatch, std::move(reply));
  // Having nothing to write counts as success and leaves the output lock untouched.
  if (!reply) return {};
  base::Result<framing::LspOutputLock::Guard> held = output.lock();
  if (!held) return tl::make_unexpected(std::move(held.error()));
  // `held` lives until the return, so the lock covers the whole message.
  return framing::write_lsp_message(held->stream(), *reply);
}

}  // namespace zavel_lsp_server::query_lanes
