#include "zavel-lsp-server/src/tide_republish.hpp"

#include <utility>

namespace zavel_lsp_server::tide_republish {

std::optional<tide::TideWorkspaceRepublishJobV0>
prepare_tide_workspace_republish_job(shell_state::LspShellState& /*state*/, bool /*quiet*/) {
  return std::nullopt;
}

void collect_tide_workspace_republish_streaming(tide::TideWorkspaceRepublishJobV0 job,
                                                const TideRepublishEmit& emit) {
  // Nothing is resolved yet: every target is left over. Whether the emit
  // reached anyone does not matter, as there is nothing more to send.
  emit({.leftover_uris = std::move(job.target_uris),
        .generation = job.generation,
        .is_final = true});
}

}  // namespace zavel_lsp_server::tide_republish
