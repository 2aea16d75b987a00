// What the language server uses of the workspace configuration and the
// external interface files: the leaf hash that names a cache's content.
#pragma once

#include <string>
#include <string_view>

namespace zavel_lsp_server::services::workspace_configuration {

/// "blake3:" and the 64 lowercase hexadecimal digits of the plain BLAKE3
/// hash of exactly `bytes`.
std::string compute_zavel_sif_leaf_hash_v1(std::string_view bytes);

}  // namespace zavel_lsp_server::services::workspace_configuration
