/*
 * Routes each message the main loop reads to a handler and collects what has to be written or run
 * afterwards. The entry at the end splits off requests meant for a query worker; the rest goes
 * through two constant tables, one for requests and one for notifications. A notification's params
 * are parsed once into a variant, which serves both the diagnostics event and the handler. The
 * order is fixed: read the event, apply the message, then run the diagnostics schedule on the
 * state it left. Handlers share the shell state, and a cancellation meets its request there
 * through a common request key.
 */
#include "zavel-lsp-server/src/dispatch.hpp"

#include "zavel-lsp-server/src/document_events.hpp"
#include "zavel-lsp-server/src/loop_trace.hpp"
#include "zavel-lsp-server/src/progress.hpp"
#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/responses.hpp"
#include "zavel-lsp-server/src/services/cache_operations.hpp"
#include "zavel-lsp-server/src/services/language_features.hpp"
#include "zavel-lsp-server/src/settings.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"
#include "zavel-lsp-server/src/workspace_folders.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace zavel_lsp_server::dispatch {

using diagnostics_schedule::DiagnosticsScheduleEvent;
using framing::LspIncomingMessage;
using framing::LspMessageId;
using framing::LspMessageText;
using json_writer::JsonSink;
using scheduled_output::ScheduledLspOutput;
using settings::LspFeatureSettings;
using shell_state::LspShellState;
namespace features = services::language_features;

namespace {

// Has no row in the request table, because query workers answer it; the name is needed only for
// the shortcut that answers an empty array without a dispatch.
constexpr std::string_view DOCUMENT_COLOR_METHOD = "textDocument/documentColor";

ScheduledLspOutput immediate_output(LspMessageText message) {
  return ScheduledLspOutput{.message = std::move(message)};
}

// Milliseconds since the Unix epoch on the wall clock; 0 before it.
uint64_t current_time_millis() {
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // The count is signed, so a clock set before 1970 gives a negative number. Cast directly, -5
  // would become 18446744073709551611.
  return since_epoch.count() < 0 ? 0 : static_cast<uint64_t>(since_epoch.count());
}

// The result of a request that is the record `record`, which must outlive the
// writer.
template <class Record> responses::LspValueWriter record_result(const Record& record) {
  // The lambda holds a reference, not a copy. Callers therefore keep the record in a named local,
  // or inside one, until the response text has been built.
  return [&record](JsonSink& sink) { json_record::write_value(sink, record); };
}

// A null result still counts as a successful reply. It answers shutdown and any request whose
// feature is switched off.
void write_null(JsonSink& sink) { sink.null(); }

// The reply to a request answered on the main loop; `params` is the
// request's params as their text, empty when absent.
using RequestAnswer = LspMessageText (*)(LspShellState& state, const LspMessageId& id,
                                         std::string_view params);

// The handler is a template argument, so each instance is an ordinary function with the
// RequestAnswer signature and its address can stand in the constant route table without a wrapper
// per feature.
template <features::LspFeatureHandler* handler>
LspMessageText answer_with_feature(LspShellState& state, const LspMessageId& id,
                                   std::string_view params) {
  return responses::lsp_result_response(id.json,
                                        handler(state, features::read_feature_params(params)));
}

// "initialize" may come again: each time it registers the folders anew and
// gets the same answer.
LspMessageText answer_initialize(LspShellState& state, const LspMessageId& id,
                                 std::string_view params) {
  workspace_folders::initialize_workspace_folders(
      state, workspace_folders::read_initialize_params(params));
  // The result does not depend on the params or the state: the capabilities are the same whatever
  // folders were registered just before.
  const settings::ZavelLspInitializeResultV0 result{
      .capabilities = settings::current_node_lsp_capability_contract()};
  return responses::lsp_result_response(id.json, record_result(result));
}

LspMessageText answer_shutdown(LspShellState& state, const LspMessageId& id, std::string_view) {
  // Only records the request. Leaving is a separate step, since should_exit is set by the "exit"
  // notification and not here.
  state.shutdown_requested = true;
  return responses::lsp_result_response(id.json, write_null);
}

LspMessageText answer_color_presentation(LspShellState&, const LspMessageId& id,
                                         std::string_view params) {
  return responses::lsp_result_response(
      id.json, features::resolve_lsp_color_presentation(features::read_feature_params(params)));
}

LspMessageText answer_sdk_workflow(LspShellState& state, const LspMessageId& id,
                                   std::string_view params) {
  const auto outcome =
      features::resolve_lsp_sdk_workflow(state, features::read_feature_params(params));
  // Success and failure both produce a response to the same id. A failure becomes a JSON-RPC error
  // that carries the message as its text and the whole error record as its data, so a client can
  // read the details without parsing the text.
  if (outcome) return responses::lsp_result_response(id.json, *outcome);
  return responses::lsp_error_response_with_data(id.json, responses::SDK_WORKFLOW_FAILED_CODE,
                                                 outcome.error().error.message,
                                                 record_result(outcome.error()));
}

LspMessageText answer_clear_caches(LspShellState& state, const LspMessageId& id, std::string_view) {
  const services::cache_operations::LspCacheClearReportV0 report =
      services::cache_operations::clear_owned_cache_paths(state);
  return responses::lsp_result_response(id.json, record_result(report));
}

LspMessageText answer_state(LspShellState& state, const LspMessageId& id, std::string_view) {
  const shell_state::LspShellStateSnapshot snapshot = state.snapshot();
  return responses::lsp_result_response(id.json, record_result(snapshot));
}

LspMessageText answer_runtime_loop_probe(LspShellState&, const LspMessageId& id, std::string_view) {
  const uint64_t now = current_time_millis();
  // The time is sampled before the response is built and captured by value, so the writer does not
  // depend on when it runs or on a local still being alive.
  return responses::lsp_result_response(id.json, [now](JsonSink& sink) {
    sink.begin_object();
    sink.unsigned_integer_member(json_writer::PlainKey("now"), now);
    sink.end_object();
  });
}

LspMessageText answer_style_hover_candidates(LspShellState& state, const LspMessageId& id,
                                             std::string_view params) {
  const features::LspStyleHoverCandidatesResult result =
      features::resolve_style_hover_candidates(state, features::read_feature_params(params));
  return responses::lsp_result_response(id.json, record_result(result));
}

// A request answered on the main loop: its answer, and the feature switch
// that turns it off (null: always on).
struct RequestRoute {
  std::string_view method;
  // A pointer to a member rather than a value: the switch is looked up in the state's current
  // settings at each request, so a configuration change takes effect without touching the table.
  bool LspFeatureSettings::*feature_switch;
  RequestAnswer answer;
};

// Names are matched exactly and the first match wins, so a method must be listed once. A row whose
// switch is not null answers null while that switch is off; rename and prepareRename share one
// switch, so they go on and off together. Methods for the query workers stay out of this table.
constexpr std::array REQUEST_ROUTES = {
    RequestRoute{"initialize", nullptr, answer_initialize},
    RequestRoute{"shutdown", nullptr, answer_shutdown},
    RequestRoute{"textDocument/completion", &LspFeatureSettings::completion,
                 answer_with_feature<features::resolve_lsp_completion>},
    RequestRoute{"textDocument/references", &LspFeatureSettings::references,
                 answer_with_feature<features::resolve_lsp_references>},
    RequestRoute{"textDocument/rename", &LspFeatureSettings::rename,
                 answer_with_feature<features::resolve_lsp_rename>},
    RequestRoute{"textDocument/prepareRename", &LspFeatureSettings::rename,
                 answer_with_feature<features::resolve_lsp_prepare_rename>},
    RequestRoute{"textDocument/codeAction", nullptr,
                 answer_with_feature<features::resolve_lsp_code_actions>},
    RequestRoute{"textDocument/colorPresentation", nullptr, answer_color_presentation},
    RequestRoute{"zavel/explain", nullptr, answer_with_feature<features::resolve_lsp_explain>},
    RequestRoute{"zavel/explainHoverTrace", nullptr,
                 answer_with_feature<features::resolve_lsp_hover_trace>},
    RequestRoute{"zavel/sdkWorkflow", nullptr, answer_sdk_workflow},
    RequestRoute{"zavel/clearCaches", nullptr, answer_clear_caches},
    RequestRoute{"zavel/veskLspState", nullptr, answer_state},
    RequestRoute{"zavel/runtimeLoopProbe", nullptr, answer_runtime_loop_probe},
    RequestRoute{"zavel/veskStyleDiagnostics", nullptr,
                 answer_with_feature<features::resolve_style_diagnostics>},
    RequestRoute{"zavel/veskSourceDiagnostics", nullptr,
                 answer_with_feature<features::resolve_source_diagnostics>},
    RequestRoute{"zavel/veskCascadeAtPosition", nullptr,
                 answer_with_feature<features::resolve_cascade_at_position>},
    RequestRoute{"zavel/veskStyleContextIndex", nullptr,
                 answer_with_feature<features::resolve_style_context_index>},
    RequestRoute{"zavel/veskStyleHoverCandidates", nullptr, answer_style_hover_candidates},
};

LspMessageText answer_request(LspShellState& state, const RequestRoute& route,
                              const LspMessageId& id, std::string_view params) {
  // The null test has to come first, because reading a member through a null member pointer is
  // undefined. A feature that is off gives a null result and not an error: with rename off, a
  // rename request with id 4 gets a successful reply with nothing in it.
  if (route.feature_switch && !(state.features.*route.feature_switch)) {
    return responses::lsp_result_response(id.json, write_null);
  }
  // A handler that throws is the main loop's abnormal stop: it may have left
  // the shell state half changed, so the server must not answer on from it.
  return route.answer(state, id, params);
}

}  // namespace

// "$/cancelRequest": the id it names, whatever its type.
struct CancelParams {
  // Empty when the params name no id, in which case the cancellation is ignored.
  std::optional<LspMessageId> id{};
};

constexpr auto CANCEL_PARAMS =
    json_record::table<CancelParams>(json_record::lenient("id", &CancelParams::id));

// Sits in the same namespace as CancelParams, outside the unnamed one, so that argument-dependent
// lookup from the json_record templates can find it.
static bool read_lenient_json(json_reader::JsonReader& reader, CancelParams& params) {
  return json_record::read_lenient_object(reader, params, CANCEL_PARAMS);
}

namespace {

CancelParams read_cancel_params(std::string_view text) {
  return json_record::read_lenient_record<CancelParams>(text);
}

// The params of a notification whose handler takes a record, read once for
// the handler and for the diagnostics event; none for the others.
using NotificationParams =
    std::variant<std::monostate, CancelParams, document_events::LspTextDocumentParams,
                 document_events::LspDidChangeParams,
                 document_events::LspDidChangeWatchedFilesParams,
                 settings::LspDidChangeConfigurationParams,
                 std::optional<workspace_folders::LspDidChangeWorkspaceFoldersParams>>;

// Turns a reader with its own return type into the common signature of the route table. The return
// type alone decides which alternative the variant holds, so it must be one of the variant's
// types.
template <auto read> NotificationParams read_params(std::string_view text) { return read(text); }

// For notifications that carry nothing to read: the empty braces select the first alternative,
// monostate.
NotificationParams no_record(std::string_view) { return {}; }

// Params must be the type that the same row's reader returns. With any other type std::get throws
// std::bad_variant_access at run time, since the compiler cannot check that the two columns of a
// row agree.
template <class Params, void (*handler)(LspShellState&, const Params&)>
void apply_record(LspShellState& state, const LspIncomingMessage&,
                  const NotificationParams& params) {
  handler(state, std::get<Params>(params));
}

// A cancellation names a request by number or string; one whose request is
// not in flight yet is kept for the request when it comes.
void cancel_request(LspShellState& state, const CancelParams& params) {
  // An id that is neither a number nor a string has no key, so no request could be found by it and
  // the cancellation is dropped.
  if (!params.id || !params.id->request_key) return;
  std::string key = *params.id->request_key;
  // Tries the running requests first. If the cancellation of id 7 arrives before request 7,
  // nothing is in flight and the key is stored; when request 7 comes, take_cancelled_request finds
  // it and the request is answered as cancelled without being run. The key is moved only after the
  // first lookup has finished with it.
  if (!state.in_flight_requests.cancel(key)) state.cancellation.cancel(std::move(key));
}

void exit_server(LspShellState& state, const LspIncomingMessage&, const NotificationParams&) {
  state.should_exit = true;
}

// A notification applied on the main loop: how its params are read, and what
// applies it.
struct NotificationRoute {
  std::string_view method;
  // The reader and the function that applies its result form a pair: apply takes out of the
  // variant exactly the alternative that read put in.
  NotificationParams (*read)(std::string_view params);
  void (*apply)(LspShellState& state, const LspIncomingMessage& message,
                const NotificationParams& params);
};

using WorkspaceFoldersParams = std::optional<workspace_folders::LspDidChangeWorkspaceFoldersParams>;

// Called outside the main loop's deferring path, a folder change indexes an
// added folder on the spot.
void change_workspace_folders_and_index(LspShellState& state,
                                        const WorkspaceFoldersParams& params) {
  document_events::did_change_workspace_folders(state, params, true);
}

// Shared by the route table and document_event, which tells an open from a close by comparing
// names. Both parse to the same record type, so the name is the only thing that separates them.
constexpr std::string_view DID_OPEN_METHOD = "textDocument/didOpen";
constexpr std::string_view DID_CLOSE_METHOD = "textDocument/didClose";

using document_events::LspDidChangeParams;
using document_events::LspDidChangeWatchedFilesParams;
using document_events::LspTextDocumentParams;

// A method without a row is ignored, because a notification has no reply in which to report an
// error. "initialized" has no row either: its work, the first background index, is started by the
// scheduling function below.
constexpr std::array NOTIFICATION_ROUTES = {
    NotificationRoute{"$/cancelRequest", read_params<read_cancel_params>,
                      apply_record<CancelParams, cancel_request>},
    NotificationRoute{"exit", no_record, exit_server},
    NotificationRoute{DID_OPEN_METHOD, read_params<document_events::read_text_document_params>,
                      apply_record<LspTextDocumentParams, document_events::did_open_text_document>},
    NotificationRoute{"textDocument/didChange",
                      read_params<document_events::read_did_change_params>,
                      apply_record<LspDidChangeParams, document_events::did_change_text_document>},
    NotificationRoute{
        DID_CLOSE_METHOD, read_params<document_events::read_text_document_params>,
        apply_record<LspTextDocumentParams, document_events::did_close_text_document>},
    NotificationRoute{
        "workspace/didChangeWatchedFiles",
        read_params<document_events::read_did_change_watched_files_params>,
        apply_record<LspDidChangeWatchedFilesParams, document_events::did_change_watched_files>},
    NotificationRoute{"workspace/didChangeConfiguration",
                      read_params<settings::read_configuration_params>,
                      apply_record<settings::LspDidChangeConfigurationParams,
                                   settings::did_change_configuration>},
    NotificationRoute{"workspace/didChangeWorkspaceFolders",
                      read_params<workspace_folders::read_did_change_workspace_folders_params>,
                      apply_record<WorkspaceFoldersParams, change_workspace_folders_and_index>},
};

const NotificationRoute* notification_route(const LspIncomingMessage& message) {
  if (!message.method) return nullptr;
  const auto route =
      std::ranges::find(NOTIFICATION_ROUTES, *message.method, &NotificationRoute::method);
  // The pointer refers to an element of a constant with static storage, so it stays valid for as
  // long as the program runs.
  return route == NOTIFICATION_ROUTES.end() ? nullptr : &*route;
}

// The params of `message` as its notification route reads them.
NotificationParams notification_params(const LspIncomingMessage& message) {
  const NotificationRoute* route = notification_route(message);
  return route ? route->read(message.params) : NotificationParams{};
}

// A message with an "id": a request, or a response, the editor's answer to a
// request of the server's.
std::optional<LspMessageText> answer_message_with_id(LspShellState& state,
                                                     const LspIncomingMessage& message,
                                                     const LspMessageId& id) {
  // Without a method this is normally the editor's answer to the server. A string id has a key
  // with the prefix "s:", and pending progress requests are stored without it, so the key "s:abc"
  // erases "abc". What has no method, no result and no error, and matches no pending request,
  // falls through to the checks below and is refused as invalid.
  if (!message.has_method) {
    // Only progress creation is ever asked, and its answer is not looked at.
    if (id.request_key && id.request_key->starts_with("s:") &&
        state.pending_work_done_progress_requests.erase(id.request_key->substr(2)) > 0) {
      return std::nullopt;
    }
    // JSON-RPC never answers a response, not even one to no request of the
    // server's: the editor would log each such answer as an error.
    if (message.has_result || message.has_error) {
      loop_trace::write_loop_trace("response-dropped id=" + id.json);
      return std::nullopt;
    }
  }
  // Comes before the method is looked at, so a request cancelled ahead of its arrival gets the
  // cancelled reply even if its method is unknown or missing.
  if (query_lanes::take_cancelled_request(state, id)) {
    return query_lanes::cancelled_request_response(id);
  }
  // Reached also when a method is present but is not a string, as in "method": 3; the lookup below
  // needs an actual name.
  if (!message.method) return responses::lsp_error_response(id.json, responses::INVALID_REQUEST);
  const auto route = std::ranges::find(REQUEST_ROUTES, *message.method, &RequestRoute::method);
  if (route == REQUEST_ROUTES.end()) {
    return responses::lsp_error_response(id.json, responses::METHOD_NOT_FOUND);
  }
  return answer_request(state, *route, id, message.params);
}

// The diagnostics event of a document notification, none without a string
// params.textDocument.uri.
std::optional<DiagnosticsScheduleEvent>
document_event(const LspShellState& state, std::string_view method,
               const document_events::LspTextDocumentItem& text_document) {
  if (!text_document.uri) return std::nullopt;
  // A change leaves both flags at their defaults, not closed and text changed, and a close sets
  // only the first.
  diagnostics_schedule::DiagnosticsDocumentEvent event{.uri = *text_document.uri,
                                                       .closed = method == DID_CLOSE_METHOD};
  if (method == DID_OPEN_METHOD) {
    // Reopening with the text already held republishes nothing new.
    const document_state::LspTextDocumentState* held = state.document(event.uri);
    // False only when a document is held, the open brings a text and the two are equal. With "a{}"
    // held, opening with "a{}" gives false; opening with "b{}", without a text, or with no
    // document held gives true.
    event.text_changed = !(held && text_document.text && *text_document.text == held->text);
  }
  return event;
}

// The diagnostics event `message` causes, from its params as read for it.
std::optional<DiagnosticsScheduleEvent> diagnostics_event(const LspShellState& state,
                                                          const LspIncomingMessage& message,
                                                          const NotificationParams& params) {
  if (!message.method) return std::nullopt;
  const std::string& method = *message.method;
  // Has to be recognised by name, since it has no route and its params are therefore the empty
  // alternative, the same as for an unknown method.
  if (method == "initialized") return diagnostics_schedule::DiagnosticsInitializedEvent{};
  if (method == "workspace/didChangeConfiguration") {
    return diagnostics_schedule::DiagnosticsConfigurationChangedEvent{};
  }
  // From here on the kind of parsed record selects the event. Cancellations, folder changes and
  // unknown methods match none of these cases and cause no event.
  if (const auto* document = std::get_if<LspTextDocumentParams>(&params)) {
    return document_event(state, method, document->text_document);
  }
  if (const auto* change = std::get_if<LspDidChangeParams>(&params)) {
    return document_event(state, method, change->text_document);
  }
  if (const auto* watched = std::get_if<LspDidChangeWatchedFilesParams>(&params)) {
    // A missing list of changes still yields an event, with no URIs. Repeated files are kept as
    // they came, in message order.
    diagnostics_schedule::DiagnosticsWatchedFilesEvent event;
    if (watched->changes) {
      for (const document_events::LspFileEventParams& change : *watched->changes) {
        event.uris.push_back(change.uri);
      }
    }
    return event;
  }
  return std::nullopt;
}

// `handle_lsp_message` with the notification's params already read.
std::optional<LspMessageText> answer_message(LspShellState& state,
                                             const LspIncomingMessage& message,
                                             const NotificationParams& params) {
  // The id decides before the method does: "exit" sent with an id is looked up among the requests,
  // gets "Method not found" and does not stop the server.
  if (message.id) return answer_message_with_id(state, message, *message.id);
  if (const NotificationRoute* route = notification_route(message)) {
    route->apply(state, message, params);
  }
  return std::nullopt;
}

}  // namespace

// Parses the params itself and changes nothing, so it must be called before the message is
// applied; afterwards an open would be compared with its own text.
std::optional<DiagnosticsScheduleEvent>
diagnostics_schedule_event_for_message(const LspShellState& state,
                                       const LspIncomingMessage& message) {
  return diagnostics_event(state, message, notification_params(message));
}

// Applies the message and nothing more: no diagnostics are scheduled, "initialized" has no effect,
// and an added folder is indexed within the call.
std::optional<LspMessageText> handle_lsp_message(LspShellState& state,
                                                 const LspIncomingMessage& message) {
  return answer_message(state, message, notification_params(message));
}

LspScheduledEffectsV0
handle_lsp_message_scheduled_effects_with_deferral(LspShellState& state,
                                                   const LspIncomingMessage& message) {
  const NotificationParams params = notification_params(message);
  // Read before the message is applied: an open compares against the text
  // held before it.
  const std::optional<DiagnosticsScheduleEvent> event = diagnostics_event(state, message, params);
  LspScheduledEffectsV0 effects;
  // The workspace is indexed in the background, its progress shown when the
  // editor can show it.
  const auto index_in_background = [&state, &effects] {
    // The progress outputs are made from the job, so they come before the job is moved into the
    // effects.
    services::persistent_caches::LspWorkspaceIndexJobV0 job =
        services::cache_operations::prepare_background_workspace_index_job(state);
    std::ranges::move(progress::workspace_index_progress_begin_outputs(state, job),
                      std::back_inserter(effects.outputs));
    effects.workspace_index_jobs.push_back(std::move(job));
  };
  const bool is_notification = !message.id;
  if (is_notification && message.method == "initialized") {
    index_in_background();
  } else if (is_notification && message.method == "workspace/didChangeWorkspaceFolders") {
    // Passing false keeps the handler from indexing on the spot; a true result asks for the
    // background job instead. This path bypasses the route's own apply function, which would pass
    // true. The std::get cannot fail, because this method's route reads into that alternative.
    if (document_events::did_change_workspace_folders(
            state, std::get<WorkspaceFoldersParams>(params), false)) {
      index_in_background();
    }
  } else if (std::optional<LspMessageText> response = answer_message(state, message, params)) {
    effects.outputs.push_back(immediate_output(std::move(*response)));
  }
  if (event) {
    // After the message, so that the schedule sees the state it left.
    diagnostics_schedule::DiagnosticsScheduleEffectsV0 scheduled =
        diagnostics_schedule::run_diagnostics_schedule_effects_with_deferral(state, *event, true);
    // Appended behind the answer or the progress outputs already in the list, which keeps the
    // reply ahead of the diagnostics that the same message causes.
    std::ranges::move(scheduled.outputs, std::back_inserter(effects.outputs));
    std::ranges::move(scheduled.deferred_diagnostics,
                      std::back_inserter(effects.deferred_diagnostics));
  }
  return effects;
}

LspScheduledOutputsOrDispatch
handle_lsp_message_scheduled_outputs_or_dispatch(LspShellState& state, LspIncomingMessage message) {
  const LspMessageId* id = query_lanes::dispatchable_query_request_id(message);
  // Null means the message is not a request for a query worker, so it is handled to the end on the
  // main loop.
  if (id == nullptr) {
    LspScheduledEffectsV0 effects =
        handle_lsp_message_scheduled_effects_with_deferral(state, message);
    // Reduces the result to the plain list when there is nothing to hand to a worker, which lets
    // the caller treat the frequent case as mere writing.
    if (effects.deferred_diagnostics.empty() && effects.workspace_index_jobs.empty()) {
      return std::move(effects.outputs);
    }
    return effects;
  }
  // Requests for the workers do not pass through answer_message_with_id, so a cancellation that
  // arrived early has to be looked up here as well.
  if (query_lanes::take_cancelled_request(state, *id)) {
    return LspScheduledOutputs{immediate_output(query_lanes::cancelled_request_response(*id))};
  }
  // Checked before the colour shortcut, so that an id no cancellation can
  // name is refused whatever the document holds.
  if (!id->request_key) {
    return LspScheduledOutputs{
        immediate_output(responses::lsp_error_response(id->json, responses::INVALID_REQUEST))};
  }
  // Saves the snapshot, the token and the trip to a worker when the document cannot contain a
  // colour. The reply is an empty array, a valid result meaning no colours.
  if (message.method == DOCUMENT_COLOR_METHOD &&
      !features::document_has_color_reference_candidates(
          state, features::read_feature_params(message.params))) {
    return LspScheduledOutputs{
        immediate_output(responses::lsp_result_response(id->json, [](JsonSink& sink) {
          sink.begin_array();
          sink.end_array();
        }))};
  }
  // The id was obtained from the message, so its key is copied out before the message is moved
  // into the dispatch and the pointer is not used after that.
  std::string key = *id->request_key;
  // Registration is left until every immediate reply has been ruled out, so a request answered
  // above leaves no token behind. From here a cancellation with the same key reaches the token
  // through in_flight_requests. Braced initialisers run in order: snapshot, token, then the move
  // of the message.
  return std::make_unique<query_lanes::LspQueryDispatchV0>(query_lanes::LspQueryDispatchV0{
      .snapshot = state.query_snapshot(),
      .token = state.in_flight_requests.register_request(std::move(key)),
      .message = std::move(message)});
}

}  // namespace zavel_lsp_server::dispatch
