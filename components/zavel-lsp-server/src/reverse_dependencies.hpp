// The memo of the workspace's reverse dependencies, which narrows a
// republication to the documents that depend on a change, and the choice of
// those documents.
//
// The choice is not scoped yet: until the memo is refreshed from committed
// cross-file summaries, a change is taken to reach no other document, so a
// republication covers only the changed document itself.
#pragma once

#include "zavel-lsp-server/src/file_identity.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::reverse_dependencies {

/// The reverse-dependency index of the last committed cross-file summary, in
/// file ids. Main loop only.
struct LspReverseDependencyIndexMemo {
  std::string summary_hash{};  // of the summary it was built from
  uint64_t snapshot_id = 0;    // the committed workspace snapshot of that summary
  uint64_t ledger_epoch = 0;   // the largest republish ledger epoch reported with a refresh
  // For each file, the files whose edges point at it; only files with at
  // least one dependent.
  std::map<file_identity::LspFileId, std::set<file_identity::LspFileId>> file_id_index{};
  bool operator==(const LspReverseDependencyIndexMemo&) const = default;
};

/// The open source documents in the workspace folder of the style document
/// `style_uri` whose diagnostics a change of it may change, in the order of
/// the open documents. None for now. Main loop only.
std::vector<std::string>
scoped_source_republish_uris_for_style_change(const shell_state::LspShellState& state,
                                              const std::string& style_uri);

/// The source documents that use the style document `style_uri`, directly or
/// through other style modules. None for now. Main loop only.
std::vector<std::string>
source_uris_for_style_change_projection(const shell_state::LspShellState& state,
                                        const std::string& style_uri);

/// The style documents whose module graph reaches the style document
/// `style_uri`. None for now. Main loop only.
std::vector<std::string> peer_style_document_uris(const shell_state::LspShellState& state,
                                                  const std::string& style_uri);

/// The documents whose diagnostics a change of the resolution configuration
/// file `uri` may change. None for now. Main loop only.
std::vector<std::string>
document_uris_for_resolution_config_change_diagnostics(const shell_state::LspShellState& state,
                                                       const std::string& uri);

}  // namespace zavel_lsp_server::reverse_dependencies
