/*
 * Reduces a style document's text to its BLAKE3 digest; the path is ignored, so equal texts under
 * different paths compare equal.
 */
#include "zavel-lsp-server/src/services/editor_features.hpp"

namespace zavel_lsp_server::services::editor_features {

ZavelQueryModuleInterfaceChangeProjectionV0
summarize_zavel_query_module_interface_change_projection(std::string_view /*path*/,
                                                         std::string_view text) {
  return {.text_digest = blake3::hash(text)};
}

}  // namespace zavel_lsp_server::services::editor_features
