#include "zavel-lsp-server/src/settings.hpp"

#include <cstddef>

namespace zavel_lsp_server::settings {

namespace {

// A surface's directories and its root pattern for each rung but "disabled",
// in rung order.
struct SurfaceDeclaration {
  CacheWriteSurfaceKindV0 kind;
  std::array<std::string_view, 4> directory_names;
  std::array<std::string_view, 4> patterns_by_rung;
};

constexpr SurfaceDeclaration LSP_WORKSPACE_CACHE = {
    .kind = CacheWriteSurfaceKindV0::LspWorkspaceCache,
    .directory_names = {"diagnostics-cache-v1", "source-document-index-v1",
                        "source-type-fact-cache-v1", "workspace-occurrence-shards-v2"},
    .patterns_by_rung = {"<initializationWorkspaceStorage>/zavel/workspaces/"
                         "<workspaceIdentityHash>/**",
                         "<environmentCacheDir>/zavel/workspaces/<workspaceIdentityHash>/**",
                         "<platformCacheHome>/zavel/workspaces/<workspaceIdentityHash>/**",
                         "<workspaceFolder>/.cache/zavel/**"},
};

constexpr SurfaceDeclaration BRIDGE_EXTERNAL_SIF_CACHE = {
    .kind = CacheWriteSurfaceKindV0::BridgeExternalSifCache,
    .directory_names = {"external-sif-v0"},
    .patterns_by_rung = {"<initializationGlobalStorage>/zavel/workspaces/"
                         "<bridgeWorkspaceIdentityHash>/**",
                         "<environmentCacheDir>/zavel/workspaces/<bridgeWorkspaceIdentityHash>/**",
                         "<platformCacheHome>/zavel/workspaces/<bridgeWorkspaceIdentityHash>/**",
                         "<bridgeWorkspaceRoot>/.cache/zavel/**"},
};

void push_surface(std::vector<CacheWriteSurfaceV0>& surfaces, const SurfaceDeclaration& declaration,
                  CacheStorageRungV0 rung) {
  if (rung == CacheStorageRungV0::Disabled) return;
  CacheWriteSurfaceV0 surface{
      .kind = declaration.kind,
      .path_pattern = std::string(declaration.patterns_by_rung[static_cast<std::size_t>(rung)]),
      .rung = rung};
  for (const std::string_view name : declaration.directory_names) {
    if (!name.empty()) surface.cache_directory_names.emplace_back(name);
  }
  surfaces.push_back(std::move(surface));
}

}  // namespace

ZavelLspServerCapabilitiesV0 current_node_lsp_capability_contract() { return {}; }

std::vector<CacheWriteSurfaceV0>
declared_cache_write_surfaces_for_rungs(CacheStorageRungV0 lsp_workspace_cache_rung,
                                        CacheStorageRungV0 bridge_external_sif_cache_rung) {
  std::vector<CacheWriteSurfaceV0> surfaces;
  push_surface(surfaces, LSP_WORKSPACE_CACHE, lsp_workspace_cache_rung);
  push_surface(surfaces, BRIDGE_EXTERNAL_SIF_CACHE, bridge_external_sif_cache_rung);
  return surfaces;
}

}  // namespace zavel_lsp_server::settings
