#include "zavel-lsp-server/src/services/query_database.hpp"

#include <utility>

namespace zavel_lsp_server::services::query_database {

ZavelQueryStyleResolutionInputsV0 load_zavel_query_workspace_style_resolution_inputs(
    const std::optional<std::string>& /*workspace_folder_uri*/,
    std::vector<ZavelQueryStylePackageManifestV0> package_manifests) {
  return {.package_manifests = std::move(package_manifests)};
}

}  // namespace zavel_lsp_server::services::query_database
