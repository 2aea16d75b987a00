#include "zavel-lsp-server/src/diagnostics_schedule.hpp"

namespace zavel_lsp_server::diagnostics_schedule {

DiagnosticsScheduleEffectsV0
run_diagnostics_schedule_effects_with_deferral(shell_state::LspShellState&,
                                               const DiagnosticsScheduleEvent&, bool) {
  return {};
}

}  // namespace zavel_lsp_server::diagnostics_schedule
