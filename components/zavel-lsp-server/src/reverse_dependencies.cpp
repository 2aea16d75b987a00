/*
 * Answers each question about which other documents a change reaches with an empty list. The
 * parameters are unnamed and unread, so the answer is the same for a known URI, an unknown one or
 * an empty string, and no lookup in the state takes place.
 */
#include "zavel-lsp-server/src/reverse_dependencies.hpp"

namespace zavel_lsp_server::reverse_dependencies {

std::vector<std::string>
scoped_source_republish_uris_for_style_change(const shell_state::LspShellState&,
                                              const std::string&) {
  return {};
}

std::vector<std::string> source_uris_for_style_change_projection(const shell_state::LspShellState&,
                                                                 const std::string&) {
  return {};
}

std::vector<std::string> peer_style_document_uris(const shell_state::LspShellState&,
                                                  const std::string&) {
  return {};
}

std::vector<std::string>
document_uris_for_resolution_config_change_diagnostics(const shell_state::LspShellState&,
                                                       const std::string&) {
  return {};
}

}  // namespace zavel_lsp_server::reverse_dependencies
