// The parallel wave that resolves the style diagnostics of several documents
// at once, sharing one commit of the workspace, on a pool that lives for the
// wave. A target the wave leaves out is resolved by its caller one by one.
//
// The wave answers no target yet, as it does when switched off: every caller
// takes its sequential path.
#pragma once

#include "zavel-lsp-server/src/lsp_diagnostic.hpp"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace zavel_lsp_server::query_view {
class LspQueryReadView;
}

namespace zavel_lsp_server::services::query_database {
struct ZavelQueryStyleMemoHostV0;
}

namespace zavel_lsp_server::parallel_style_wave {

/// The diagnostics of each answered target, by its index in the caller's
/// list.
using ResolvedParallelStyleWaveV0 =
    std::map<std::size_t, std::vector<lsp_diagnostic::LspDiagnosticV0>>;

/// Resolves the style documents `target_uris` over `view`, committing into
/// `memo_host`, which belongs to the calling thread. None answered for now.
ResolvedParallelStyleWaveV0 resolved_parallel_style_wave_targets_with_host(
    const query_view::LspQueryReadView& view, const std::vector<std::string>& target_uris,
    services::query_database::ZavelQueryStyleMemoHostV0& memo_host);

}  // namespace zavel_lsp_server::parallel_style_wave
