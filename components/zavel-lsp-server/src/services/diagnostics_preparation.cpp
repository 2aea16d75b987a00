/*
 * Declines every document: both functions ignore the state, the URI and the plan and return an
 * empty optional, so callers must be ready to go on without immediate diagnostics or a dispatch.
 */
#include "zavel-lsp-server/src/services/diagnostics_preparation.hpp"

namespace zavel_lsp_server::services::diagnostics_preparation {

std::optional<LspPreparedDeferredDiagnosticsV0> prepare_deferred_style_diagnostics_for_uri(
    const shell_state::LspShellState&, const std::string&,
    const diagnostics_schedule::DiagnosticsPipelineTierPlan&) {
  return std::nullopt;
}

std::optional<LspPreparedDeferredDiagnosticsV0> prepare_deferred_source_diagnostics_for_uri(
    const shell_state::LspShellState&, const std::string&,
    const diagnostics_schedule::DiagnosticsPipelineTierPlan&) {
  return std::nullopt;
}

}  // namespace zavel_lsp_server::services::diagnostics_preparation
