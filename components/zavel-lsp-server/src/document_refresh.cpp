/*
 * Answers the refresh calls of the notification handlers without reading an argument or touching
 * the state. The snapshot is a default record, and both reloads and the configuration test return
 * false.
 */
#include "zavel-lsp-server/src/document_refresh.hpp"

namespace zavel_lsp_server::document_refresh {

StyleExternalDependencySnapshot
style_external_dependency_snapshot(const shell_state::LspShellState&, const std::string&) {
  return {};
}

void refresh_style_external_inputs_for_document_event(
    shell_state::LspShellState&, const std::string&,
    const std::optional<StyleExternalDependencySnapshot>&) {}

void refresh_style_external_inputs_after_document_removal(shell_state::LspShellState&,
                                                          const std::string&,
                                                          StyleExternalDependencySnapshot) {}

void refresh_source_indexes_for_style_document_change(shell_state::LspShellState&,
                                                      const std::string&) {}

void refresh_source_indexes_for_resolution_config_change(shell_state::LspShellState&,
                                                         const std::string&) {}

void admit_foreign_style_dependencies_for_style_uri(shell_state::LspShellState&,
                                                    const std::string&) {}

// On this false, `did_close_text_document` goes on to remove the style document, and a watched
// change of a closed one ends without further refreshes.
bool reload_indexed_style_document_from_disk(shell_state::LspShellState&, const std::string&) {
  return false;
}

bool reload_indexed_source_document_from_disk(shell_state::LspShellState&, const std::string&) {
  return false;
}

// A watched file that is no style module is therefore handled as a plain source: skipped while
// open, removed on deletion.
bool is_resolution_config_document_uri(const std::string&) { return false; }

}  // namespace zavel_lsp_server::document_refresh
