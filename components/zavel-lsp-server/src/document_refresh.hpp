// The follow-up work a document event owes to the documents around it:
// sources whose indexes read a changed style file, style files in installed
// packages that a module now reaches, external interface summaries fed by a
// style file's module dependencies, and everything that reads the workspace's
// resolution configuration.
//
// Idle for now: without a workspace index, a module resolver over the
// documents or external interface summaries there is nothing to follow up,
// so each operation below does what its comment says and no more.
//
// Threads: main loop only; each operation may change the shell state in place.
#pragma once

#include <optional>
#include <string>

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::document_refresh {

/// The external module dependencies of one style document at one moment,
/// taken before an event so that the refresh after it can tell what changed.
/// Holds nothing yet: no dependency is resolved outside the workspace.
struct StyleExternalDependencySnapshot {
  bool operator==(const StyleExternalDependencySnapshot&) const = default;
};

/// The external dependencies of the style document `uri` now: the empty
/// snapshot.
StyleExternalDependencySnapshot
style_external_dependency_snapshot(const shell_state::LspShellState& state, const std::string& uri);

/// Brings the external inputs of the style document `uri` up to date after
/// an open or a change, given its dependencies `before` the event (none:
/// unknown). Refreshes nothing: every snapshot is empty, so none differs.
void refresh_style_external_inputs_for_document_event(
    shell_state::LspShellState& state, const std::string& uri,
    const std::optional<StyleExternalDependencySnapshot>& before);

/// Drops what the removed style document `uri` fed into the external
/// interface summaries, given its dependencies `before` the removal.
/// Refreshes nothing: an empty snapshot fed nothing.
void refresh_style_external_inputs_after_document_removal(shell_state::LspShellState& state,
                                                          const std::string& uri,
                                                          StyleExternalDependencySnapshot before);

/// Re-indexes the sources that import the changed style document `uri`, or
/// that have an unresolved style import. Refreshes nothing: no source index
/// records its style imports yet.
void refresh_source_indexes_for_style_document_change(shell_state::LspShellState& state,
                                                      const std::string& uri);

/// Re-indexes the sources of the folder that owns the changed resolution
/// configuration file `uri`. Refreshes nothing: no file is recognised as
/// resolution configuration yet.
void refresh_source_indexes_for_resolution_config_change(shell_state::LspShellState& state,
                                                         const std::string& uri);

/// Loads the style documents in installed packages that the style document
/// `uri` reaches through its modules. Loads nothing: no module is resolved
/// into a package yet.
void admit_foreign_style_dependencies_for_style_uri(shell_state::LspShellState& state,
                                                    const std::string& uri);

/// Rereads the style document `uri` from disk when the workspace index holds
/// its file, and tells whether it did. False: there is no workspace index
/// yet, so nothing is reloaded.
bool reload_indexed_style_document_from_disk(shell_state::LspShellState& state,
                                             const std::string& uri);

/// Rereads the script or markup source `uri` from disk when the workspace
/// index holds its file, and tells whether it did. False: there is no
/// workspace index yet, so nothing is reloaded.
bool reload_indexed_source_document_from_disk(shell_state::LspShellState& state,
                                              const std::string& uri);

/// Whether a change of the file `uri` changes how style modules resolve.
/// False: no file is recognised as resolution configuration yet.
bool is_resolution_config_document_uri(const std::string& uri);

}  // namespace zavel_lsp_server::document_refresh
