// What the server tells the editor about its background work: the work-done
// progress of a workspace index job (a create request, a begin and an end
// notification, never a report) and the "zavel/status" notification of the
// workspace's readiness.
//
// Invariant: every output built here is written at once and in order: no
// delay, no coalescing key, no publish receipt.
#pragma once

#include "zavel-lsp-server/src/scheduled_output.hpp"
#include "zavel-lsp-server/src/services/persistent_caches.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::progress {

/// The create request and the begin notification of a progress for `job`,
/// whose token (a fresh one from the state) the job then carries; none, and
/// `job` unchanged, when the editor did not declare work-done progress
/// support at "initialize". Main loop only.
std::vector<scheduled_output::ScheduledLspOutput>
workspace_index_progress_begin_outputs(shell_state::LspShellState& state,
                                       services::persistent_caches::LspWorkspaceIndexJobV0& job);

/// The end notification of the progress that `result` carries; none when it
/// carries no token. Its message counts the files left when indexing
/// continues with some.
std::optional<scheduled_output::ScheduledLspOutput> workspace_index_progress_end_output(
    const services::persistent_caches::LspWorkspaceIndexResultV0& result);

/// How ready the workspace is.
struct LspWorkspaceStatusV0 {
  uint64_t pending_files = 0;  // workspace files still waiting for the index
  uint64_t indexed_documents = 0;
  bool settled = false;  // nothing pending, no external interface refresh running or wanted
  uint64_t external_token_sources = 0;  // external interface summaries loaded
  bool operator==(const LspWorkspaceStatusV0&) const = default;
};

/// The status of `state`: its count of files waiting for the index, its
/// document count, settled when nothing waits and no external interface
/// refresh is in flight or wanted, and no external interface summary loaded
/// (none is kept yet). Main loop only.
LspWorkspaceStatusV0 workspace_status(const shell_state::LspShellState& state);

/// The "zavel/status" notification of `status`.
framing::LspMessageText workspace_status_notification(const LspWorkspaceStatusV0& status);

}  // namespace zavel_lsp_server::progress
