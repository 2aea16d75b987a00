#include "zavel-lsp-server/src/progress.hpp"

#include "zavel-lsp-server/src/responses.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/tree.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace zavel_lsp_server::progress {

using nlohmann::ordered_json;
using scheduled_output::ScheduledLspOutput;

namespace {

ordered_json progress_notification(const std::string& token, ordered_json value) {
  ordered_json params = ordered_json::object();
  params["token"] = token;
  params["value"] = std::move(value);
  return responses::lsp_notification("$/progress", std::move(params));
}

}  // namespace

std::vector<ScheduledLspOutput>
workspace_index_progress_begin_outputs(shell_state::LspShellState& state,
                                       services::persistent_caches::LspWorkspaceIndexJobV0& job) {
  if (!state.client_supports_work_done_progress) return {};
  auto [id, token] = state.allocate_work_done_progress_request();
  ordered_json create = ordered_json::object();
  create["jsonrpc"] = "2.0";
  create["id"] = id;
  create["method"] = "window/workDoneProgress/create";
  create["params"] = ordered_json::object();
  create["params"]["token"] = token;
  ordered_json begin = ordered_json::object();
  begin["kind"] = "begin";
  begin["title"] = "Zavel CSS workspace index";
  begin["message"] = "Scanning workspace files";
  std::vector<ScheduledLspOutput> outputs;
  outputs.push_back({.message = std::move(create)});
  outputs.push_back({.message = progress_notification(token, std::move(begin))});
  job.progress_token = std::move(token);
  return outputs;
}

std::optional<ScheduledLspOutput> workspace_index_progress_end_output(
    const services::persistent_caches::LspWorkspaceIndexResultV0& result) {
  if (!result.progress_token) return std::nullopt;
  ordered_json end = ordered_json::object();
  end["kind"] = "end";
  end["message"] = result.is_continuing && result.remaining_file_count != 0
                       ? "Workspace index updated; continuing with " +
                             std::to_string(result.remaining_file_count) +
                             " remaining files in the background"
                       : std::string("Workspace index updated");
  return ScheduledLspOutput{.message =
                                progress_notification(*result.progress_token, std::move(end))};
}

static constexpr auto STATUS = json_record::table<LspWorkspaceStatusV0>(
    json_record::field("pendingFiles", &LspWorkspaceStatusV0::pending_files),
    json_record::field("indexedDocuments", &LspWorkspaceStatusV0::indexed_documents),
    json_record::field("settled", &LspWorkspaceStatusV0::settled),
    json_record::field("externalTokenSources", &LspWorkspaceStatusV0::external_token_sources));

static void write_json(json_writer::JsonSink& sink, const LspWorkspaceStatusV0& status) {
  json_record::write_object(sink, status, STATUS);
}

ordered_json workspace_status_notification(const LspWorkspaceStatusV0& status) {
  return responses::lsp_notification("zavel/status", json_writer::to_tree(status));
}

}  // namespace zavel_lsp_server::progress
