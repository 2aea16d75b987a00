// What the language server uses of the query database: the style resolution
// inputs of a workspace and the memo host of the incremental database.
//
// For now the memo host is its revision counter alone, the one thing the
// shell state reads of it, and the resolution-input loader fills only the
// package manifests; both grow into the query layer's own types.
#pragma once

#include "zavel-resolver/src/path_mappings.hpp"
#include "zavel-resolver/src/style_resolution.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zavel_lsp_server::services::query_database {

/// One package manifest: its path and its text, unparsed.
struct ZavelQueryStylePackageManifestV0 {
  std::string package_json_path{};
  std::string package_json_source{};
  bool operator==(const ZavelQueryStylePackageManifestV0&) const = default;
};

/// Everything a style-module resolution of one workspace reads besides the
/// style sources themselves.
struct ZavelQueryStyleResolutionInputsV0 {
  std::vector<ZavelQueryStylePackageManifestV0> package_manifests{};
  std::vector<zavel_resolver::style_resolution::ZavelResolverTsconfigPathMappingV0>
      tsconfig_path_mappings{};
  std::vector<zavel_resolver::style_resolution::ZavelResolverBundlerPathAliasMappingV0>
      bundler_path_mappings{};
  std::vector<zavel_resolver::style_resolution::ZavelResolverStyleModuleDiskCandidateIdentityV0>
      disk_style_path_identities{};
  std::optional<std::string> external_sif_cache_fingerprint{};  // "blake3:" and 64 hex digits
  bool operator==(const ZavelQueryStyleResolutionInputsV0&) const = default;
};

/// The memo host of the incremental database. Main loop or one worker only.
struct ZavelQueryStyleMemoHostV0 {
  uint64_t current_revision = 0;  // advanced by every committed revision
};

/// The resolution inputs of the workspace folder `workspace_folder_uri` (none:
/// no folder) over `package_manifests`. Reads no configuration below the
/// folder yet: only the manifests are filled, and there is no fingerprint.
ZavelQueryStyleResolutionInputsV0 load_zavel_query_workspace_style_resolution_inputs(
    const std::optional<std::string>& workspace_folder_uri,
    std::vector<ZavelQueryStylePackageManifestV0> package_manifests);

}  // namespace zavel_lsp_server::services::query_database
