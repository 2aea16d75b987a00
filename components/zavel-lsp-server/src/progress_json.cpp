/*
 * Builds the JSON text of the progress and status messages from small records, each paired with a
 * static table that fixes its member names and order. Writers nest: a request's table writes its
 * params, and a notification's params write their value. The begin step leaves its token in the
 * job, and the end step takes the token from the result, so the editor can match the two.
 */
#include "zavel-lsp-server/src/progress.hpp"

#include "zavel-lsp-server/src/responses.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "json_record/src/record.hpp"

#include <string>
#include <utility>

namespace zavel_lsp_server::progress {

using json_record::constant;
using json_record::field;
using scheduled_output::ScheduledLspOutput;

// The records of the messages written here, local to this file (their
// writers are static, so that the field tables' writers find them).

// The value of a "$/progress" notification: a begin carries a title, an end
// does not.
struct WorkDoneProgressValue {
  // A view, not a copy: it is only ever set to the literals "begin" and "end" here, which outlive
  // any write.
  std::string_view kind{};
  std::optional<std::string_view> title{};
  std::string message{};
};

struct WorkDoneProgressParams {
  std::string token{};
  WorkDoneProgressValue value{};
};

struct WorkDoneProgressCreateParams {
  std::string token{};
};

struct WorkDoneProgressCreateRequest {
  std::string id{};
  WorkDoneProgressCreateParams params{};
};

// An absent title leaves the member out altogether, so an end notification has only "kind" and
// "message".
static constexpr auto PROGRESS_VALUE = json_record::table<WorkDoneProgressValue>(
    field("kind", &WorkDoneProgressValue::kind),
    json_record::omit_absent("title", &WorkDoneProgressValue::title),
    field("message", &WorkDoneProgressValue::message));

static constexpr auto PROGRESS_PARAMS = json_record::table<WorkDoneProgressParams>(
    field("token", &WorkDoneProgressParams::token), field("value", &WorkDoneProgressParams::value));

static constexpr auto CREATE_PARAMS = json_record::table<WorkDoneProgressCreateParams>(
    field("token", &WorkDoneProgressCreateParams::token));

// The protocol version and method name are constants of the table, so the record holds just what
// differs between requests: the id and the token.
static constexpr auto CREATE_REQUEST = json_record::table<WorkDoneProgressCreateRequest>(
    constant("jsonrpc", std::string_view("2.0")), field("id", &WorkDoneProgressCreateRequest::id),
    constant("method", std::string_view("window/workDoneProgress/create")),
    field("params", &WorkDoneProgressCreateRequest::params));

static void write_json(json_writer::JsonSink& sink, const WorkDoneProgressValue& value) {
  json_record::write_object(sink, value, PROGRESS_VALUE);
}

static void write_json(json_writer::JsonSink& sink, const WorkDoneProgressParams& params) {
  json_record::write_object(sink, params, PROGRESS_PARAMS);
}

static void write_json(json_writer::JsonSink& sink, const WorkDoneProgressCreateParams& params) {
  json_record::write_object(sink, params, CREATE_PARAMS);
}

static void write_json(json_writer::JsonSink& sink, const WorkDoneProgressCreateRequest& request) {
  json_record::write_object(sink, request, CREATE_REQUEST);
}

namespace {

// Sets the message alone; the other members keep their defaults, which must go on meaning an
// output without delay or key.
ScheduledLspOutput progress_notification(const WorkDoneProgressParams& params) {
  return {.message = responses::lsp_notification_text(
              "$/progress", [&](json_writer::JsonSink& sink) { write_json(sink, params); })};
}

}  // namespace

std::vector<ScheduledLspOutput>
workspace_index_progress_begin_outputs(shell_state::LspShellState& state,
                                       services::persistent_caches::LspWorkspaceIndexJobV0& job) {
  // Returns before a token is allocated, so the state is left as it was and the job's result later
  // yields no end notification from this step.
  if (!state.client_supports_work_done_progress) return {};
  auto [id, token] = state.allocate_work_done_progress_request();
  // The id is needed once and moves; the token is copied, since the begin notification and the job
  // need it too.
  const WorkDoneProgressCreateRequest create{.id = std::move(id), .params = {.token = token}};
  std::vector<ScheduledLspOutput> outputs;
  // The create request has to come first: the protocol lets a server use a token of its own in
  // "$/progress" only after announcing it this way.
  outputs.push_back({.message = framing::LspMessageText::written(
                         [&](json_writer::JsonSink& sink) { write_json(sink, create); })});
  outputs.push_back(progress_notification({.token = token,
                                           .value = {.kind = "begin",
                                                     .title = "Zavel CSS workspace index",
                                                     .message = "Scanning workspace files"}}));
  // Moved last, once both messages have their own copy.
  job.progress_token = std::move(token);
  return outputs;
}

std::optional<ScheduledLspOutput> workspace_index_progress_end_output(
    const services::persistent_caches::LspWorkspaceIndexResultV0& result) {
  if (!result.progress_token) return std::nullopt;
  // The count appears only when both conditions hold: continuing with 12 files left gives
  // "continuing with 12 remaining files", while continuing with 0, or stopping with 12 left, gives
  // the plain text.
  return progress_notification(
      {.token = *result.progress_token,
       .value = {.kind = "end",
                 .message = result.is_continuing && result.remaining_file_count != 0
                                ? "Workspace index updated; continuing with " +
                                      std::to_string(result.remaining_file_count) +
                                      " remaining files in the background"
                                : std::string("Workspace index updated")}});
}

// The editor reads these camel-case names, so renaming a struct field must leave the strings
// alone.
static constexpr auto STATUS = json_record::table<LspWorkspaceStatusV0>(
    field("pendingFiles", &LspWorkspaceStatusV0::pending_files),
    field("indexedDocuments", &LspWorkspaceStatusV0::indexed_documents),
    field("settled", &LspWorkspaceStatusV0::settled),
    field("externalTokenSources", &LspWorkspaceStatusV0::external_token_sources));

static void write_json(json_writer::JsonSink& sink, const LspWorkspaceStatusV0& status) {
  json_record::write_object(sink, status, STATUS);
}

framing::LspMessageText workspace_status_notification(const LspWorkspaceStatusV0& status) {
  return responses::lsp_notification_text(
      "zavel/status", [&](json_writer::JsonSink& sink) { write_json(sink, status); });
}

}  // namespace zavel_lsp_server::progress
