#include "zavel-lsp-server/src/workspace_folders.hpp"

#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/shell_state.hpp"

#include "json_record/src/record.hpp"

#include <nlohmann/json.hpp>

namespace zavel_lsp_server::workspace_folders {

using json_record::field;
using nlohmann::ordered_json;

static constexpr auto FOLDER = json_record::table<LspWorkspaceFolderState>(
    field("uri", &LspWorkspaceFolderState::uri), field("name", &LspWorkspaceFolderState::name));

void write_json(json_writer::JsonSink& sink, const LspWorkspaceFolderState& folder) {
  json_record::write_object(sink, folder, FOLDER);
}

namespace {

// What a folder's fingerprint hashes; never stored.
struct ExternalSifCacheFreshness {
  std::string workspace_root{};
  std::vector<std::string> identities{};
};

}  // namespace

static constexpr auto FRESHNESS = json_record::table<ExternalSifCacheFreshness>(
    json_record::product_header("0", "zavel-lsp.external-sif-cache-freshness"),
    field("workspaceRoot", &ExternalSifCacheFreshness::workspace_root),
    field("identities", &ExternalSifCacheFreshness::identities));

std::string external_sif_cache_freshness_text(const std::string& workspace_root,
                                              const std::vector<std::string>& identities) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  json_record::write_object(
      writer, ExternalSifCacheFreshness{.workspace_root = workspace_root, .identities = identities},
      FRESHNESS);
  return writer.take_text();
}

void insert_workspace_folder(shell_state::LspShellState& state, const ordered_json& folder) {
  const ordered_json* uri = protocol::member(&folder, "uri");
  if (uri == nullptr || !uri->is_string()) return;
  const ordered_json* name = protocol::member(&folder, "name");
  const ordered_json& label = name != nullptr && name->is_string() ? *name : *uri;
  state.workspace_runtime_registry.insert(uri->get<std::string>(), label.get<std::string>());
}

void initialize_workspace_folders(shell_state::LspShellState& state, const ordered_json* params) {
  state.resolution.cache_storage.apply_initialization_options(params);
  state.workspace_runtime_registry.folders.clear();
  state.client_supports_work_done_progress = false;
  if (params != nullptr && params->is_object()) {
    const ordered_json::json_pointer work_done_progress("/capabilities/window/workDoneProgress");
    state.client_supports_work_done_progress =
        params->contains(work_done_progress) && params->at(work_done_progress) == true;
    const auto folders = params->find("workspaceFolders");
    const auto root_uri = params->find("rootUri");
    if (folders != params->end() && folders->is_array()) {
      for (const ordered_json& folder : *folders) insert_workspace_folder(state, folder);
    } else if (root_uri != params->end() && root_uri->is_string()) {
      state.workspace_runtime_registry.insert(root_uri->get<std::string>(),
                                              root_uri->get<std::string>());
    }
  }
  refresh_workspace_resolution_inputs(state);
  services::persistent_caches::refresh_external_sifs_for_state(state);
  services::persistent_caches::sweep_relocated_workspace_cache_roots(state);
}

}  // namespace zavel_lsp_server::workspace_folders
