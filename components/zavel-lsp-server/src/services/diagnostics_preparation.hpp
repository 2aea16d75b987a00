// What the server uses of the language features to defer a document's
// complete diagnostics to the diagnostics worker: the cheap first answer,
// published at once, and everything the worker needs to compute the rest.
//
// The preparation declines every document for now, so the schedule computes
// each document's diagnostics at once and the worker stays idle.
#pragma once

#include "zavel-lsp-server/src/diagnostics_schedule.hpp"
#include "zavel-lsp-server/src/lsp_diagnostic.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::services::diagnostics_preparation {

/// A document prepared for deferral.
struct LspPreparedDeferredDiagnosticsV0 {
  std::vector<lsp_diagnostic::LspDiagnosticV0> immediate_diagnostics{};  // to publish at once
  // Every field filled but the coalescing key and the tier plan, which the
  // schedule sets.
  diagnostics_schedule::LspDeferredDiagnosticsDispatchV0 dispatch;
};

/// The style document `uri` prepared for deferral with `plan`; none when it
/// cannot be deferred, which for now is always. Main loop only.
std::optional<LspPreparedDeferredDiagnosticsV0> prepare_deferred_style_diagnostics_for_uri(
    const shell_state::LspShellState& state, const std::string& uri,
    const diagnostics_schedule::DiagnosticsPipelineTierPlan& plan);

/// The source document `uri` prepared for deferral with `plan`; none when its
/// inputs cannot be gathered, which for now is always. Main loop only.
std::optional<LspPreparedDeferredDiagnosticsV0> prepare_deferred_source_diagnostics_for_uri(
    const shell_state::LspShellState& state, const std::string& uri,
    const diagnostics_schedule::DiagnosticsPipelineTierPlan& plan);

}  // namespace zavel_lsp_server::services::diagnostics_preparation
