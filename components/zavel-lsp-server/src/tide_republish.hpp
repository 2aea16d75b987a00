// The republish lane's side of the republish worker: the batch the main loop
// hands out and the collection that streams its results back.
//
// Idle for now: no demand is deposited yet, so no batch is handed out, and a
// batch that arrives anyway is not resolved (the parallel wave comes later);
// its targets come back as leftovers, which take the ordinary diagnostics
// path.
#pragma once

#include "zavel-lsp-server/src/tide.hpp"

#include <functional>
#include <optional>

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::tide_republish {

/// Sends one result to the main loop; false when no one listens any more.
using TideRepublishEmit = std::function<bool(tide::TideWorkspaceRepublishResultV0)>;

/// The next batch for the republish worker, if the lane flushes one; `quiet`
/// when the editor has sent nothing for a while. Main loop only.
std::optional<tide::TideWorkspaceRepublishJobV0>
prepare_tide_workspace_republish_job(shell_state::LspShellState& state, bool quiet);

/// Resolves `job`'s targets and emits their results, ending with exactly one
/// final result. Runs on the republish worker.
void collect_tide_workspace_republish_streaming(tide::TideWorkspaceRepublishJobV0 job,
                                                const TideRepublishEmit& emit);

}  // namespace zavel_lsp_server::tide_republish
