#include "zavel-lsp-server/src/workspace_folders.hpp"

#include "json_record/src/record.hpp"

namespace zavel_lsp_server::workspace_folders {

using json_record::field;

static constexpr auto FOLDER = json_record::table<LspWorkspaceFolderState>(
    field("uri", &LspWorkspaceFolderState::uri), field("name", &LspWorkspaceFolderState::name));

void write_json(json_writer::JsonSink& sink, const LspWorkspaceFolderState& folder) {
  json_record::write_object(sink, folder, FOLDER);
}

}  // namespace zavel_lsp_server::workspace_folders
