#include "zavel-lsp-server/src/services/workspace_configuration.hpp"

#include "blake3/src/blake3.hpp"

namespace zavel_lsp_server::services::workspace_configuration {

std::string compute_zavel_sif_leaf_hash_v1(std::string_view bytes) {
  return "blake3:" + blake3::to_hex(blake3::hash(bytes));
}

}  // namespace zavel_lsp_server::services::workspace_configuration
