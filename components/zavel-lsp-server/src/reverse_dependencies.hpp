// The memo of the workspace's reverse dependencies, which narrows a
// republication to the documents that depend on a change.
#pragma once

#include "zavel-lsp-server/src/file_identity.hpp"

#include <cstdint>
#include <map>
#include <set>
#include <string>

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

}  // namespace zavel_lsp_server::reverse_dependencies
