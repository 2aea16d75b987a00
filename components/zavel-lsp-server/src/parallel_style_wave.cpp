/*
 * The empty map holds no index, so callers find no target answered; view, targets and memo host
 * stay untouched.
 */
#include "zavel-lsp-server/src/parallel_style_wave.hpp"

namespace zavel_lsp_server::parallel_style_wave {

ResolvedParallelStyleWaveV0 resolved_parallel_style_wave_targets_with_host(
    const query_view::LspQueryReadView&, const std::vector<std::string>&,
    services::query_database::ZavelQueryStyleMemoHostV0&) {
  return {};
}

}  // namespace zavel_lsp_server::parallel_style_wave
