// The editor's settings as the server keeps them: which navigation features
// answer, how diagnostics are reported, and what style-module resolution
// reads; how a configuration change reaches them; the capabilities the server
// announces; and the places the caches may be written.
//
// Invariant: settings start at the values a fresh editor session implies and
// change only through a configuration change; the announced capabilities
// never depend on them.
#pragma once

#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/services/query_database.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_lsp_server::shell_state {
class LspShellState;
}

namespace zavel_lsp_server::settings {

/// The five navigation features; a switched-off feature answers null.
struct LspFeatureSettings {
  bool definition = true;
  bool hover = true;
  bool completion = true;
  bool references = true;
  bool rename = true;
  bool operator==(const LspFeatureSettings&) const = default;
};

struct LspDiagnosticSettings {
  uint8_t severity = 2;  // the protocol's: 1 error, 2 warning, 3 information, 4 hint
  bool deep_analysis = false;
  bool operator==(const LspDiagnosticSettings&) const = default;
};

/// What style-module resolution reads, and where the caches live.
struct LspResolutionSettings {
  std::vector<std::string> package_manifest_paths{};  // normalised, one per manifest below
  std::vector<services::query_database::ZavelQueryStylePackageManifestV0> package_manifests{};
  services::persistent_caches::LspCacheStorageConfigV0 cache_storage{};
  // The resolution inputs of each registered workspace folder, by folder URI.
  std::map<std::string, services::query_database::ZavelQueryStyleResolutionInputsV0>
      workspace_resolution_inputs{};
  bool operator==(const LspResolutionSettings&) const = default;
};

void write_json(json_writer::JsonSink& sink, const LspFeatureSettings& features);
void write_json(json_writer::JsonSink& sink, const LspDiagnosticSettings& diagnostics);
/// Only the manifest paths: the rest is derived from them or local to the
/// machine.
void write_json(json_writer::JsonSink& sink, const LspResolutionSettings& resolution);

// The params of "workspace/didChangeConfiguration", read once from their
// text: each member is none when absent or not of its type, so a malformed
// member leaves its setting as it was.

/// "features": the five switches.
struct LspFeatureSettingsParams {
  std::optional<bool> definition{};
  std::optional<bool> hover{};
  std::optional<bool> completion{};
  std::optional<bool> references{};
  std::optional<bool> rename{};
  bool operator==(const LspFeatureSettingsParams&) const = default;
};

struct LspCacheSettingsParams {
  std::optional<std::string> location{};
  bool operator==(const LspCacheSettingsParams&) const = default;
};

struct LspDiagnosticSettingsParams {
  std::optional<std::string> severity{};
  std::optional<bool> deep_analysis{};
  bool operator==(const LspDiagnosticSettingsParams&) const = default;
};

struct LspResolutionSettingsParams {
  /// None when no array; its strings, in order, when one.
  std::optional<std::vector<std::string>> package_manifest_paths{};
  bool operator==(const LspResolutionSettingsParams&) const = default;
};

/// "settings"."zavel".
struct LspZavelSettingsParams {
  LspFeatureSettingsParams features{};
  LspCacheSettingsParams cache{};
  LspDiagnosticSettingsParams diagnostics{};
  LspResolutionSettingsParams resolution{};
  bool operator==(const LspZavelSettingsParams&) const = default;
};

struct LspSettingsParams {
  LspZavelSettingsParams zavel{};
  bool operator==(const LspSettingsParams&) const = default;
};

struct LspDidChangeConfigurationParams {
  LspSettingsParams settings{};
  bool operator==(const LspDidChangeConfigurationParams&) const = default;
};

/// The params from their JSON text (empty when absent): what is not an
/// object reads as the default record.
LspDidChangeConfigurationParams read_configuration_params(std::string_view text);

// Configuration changes. Each never fails: a text outside the listed ones
// leaves its setting as it was, and so does an absent member.

/// Applies each of the five feature booleans of `features` that is present.
void apply_feature_settings(shell_state::LspShellState& state,
                            const LspFeatureSettingsParams& features);

/// Applies "severity" ("error", "warning", "information" or "hint", exact
/// case) and "deepAnalysis" of `diagnostics`. Whether either changed value.
bool apply_diagnostic_settings(shell_state::LspShellState& state,
                               const LspDiagnosticSettingsParams& diagnostics);

/// Reads every package manifest that "packageManifestPaths" of `resolution`
/// lists (paths or "file://" URIs) whole; an element whose file is not a
/// readable regular UTF-8 file is skipped. Whether the manifests (paths or
/// texts) differ from the stored ones, which they then replace; without an
/// array, no change.
bool apply_resolution_settings(shell_state::LspShellState& state,
                               const LspResolutionSettingsParams& resolution);

/// The "workspace/didChangeConfiguration" notification with `params`: counts
/// it, then applies "settings"."zavel" in a fixed order: features, cache
/// location, diagnostics, resolution. A diagnostics change raises the tide
/// epoch, disowns the republish batch in flight and deposits a republish of
/// everything; a resolution change raises the epoch, disowns the batch and
/// reloads every folder's resolution inputs and every document's reusable
/// indexes.
void did_change_configuration(shell_state::LspShellState& state,
                              const LspDidChangeConfigurationParams& params);

// Server capabilities.

struct CompletionProviderCapabilityV0 {
  std::vector<std::string> trigger_characters = {"'", "\"", "`", ",", ".", "$", "@", "-"};
  bool resolve_provider = false;
  bool operator==(const CompletionProviderCapabilityV0&) const = default;
};

struct CodeActionProviderCapabilityV0 {
  std::vector<std::string> code_action_kinds = {"quickfix", "refactor.extract", "refactor.inline"};
  bool resolve_provider = false;
  bool operator==(const CodeActionProviderCapabilityV0&) const = default;
};

struct ResolveProviderCapabilityV0 {
  bool resolve_provider = false;
  bool operator==(const ResolveProviderCapabilityV0&) const = default;
};

struct RenameProviderCapabilityV0 {
  bool prepare_provider = true;
  bool operator==(const RenameProviderCapabilityV0&) const = default;
};

struct WorkspaceFoldersCapabilityV0 {
  bool supported = true;
  bool change_notifications = true;
  bool operator==(const WorkspaceFoldersCapabilityV0&) const = default;
};

struct WorkspaceCapabilityV0 {
  WorkspaceFoldersCapabilityV0 workspace_folders{};
  bool operator==(const WorkspaceCapabilityV0&) const = default;
};

/// The "capabilities" of the "initialize" answer. Every member starts at the
/// one value the server announces.
struct ZavelLspServerCapabilitiesV0 {
  uint8_t text_document_sync = 2;  // incremental
  bool definition_provider = true;
  bool hover_provider = true;
  bool color_provider = true;
  CompletionProviderCapabilityV0 completion_provider{};
  CodeActionProviderCapabilityV0 code_action_provider{};
  bool references_provider = true;
  ResolveProviderCapabilityV0 code_lens_provider{};
  ResolveProviderCapabilityV0 document_link_provider{};
  bool workspace_symbol_provider = true;
  RenameProviderCapabilityV0 rename_provider{};
  WorkspaceCapabilityV0 workspace{};
  bool operator==(const ZavelLspServerCapabilitiesV0&) const = default;
};

/// The capabilities, the same whatever the editor or the settings say.
ZavelLspServerCapabilitiesV0 current_node_lsp_capability_contract();

struct ZavelLspServerInfoV0 {
  std::string name = "zavel-css-vesk";
  bool operator==(const ZavelLspServerInfoV0&) const = default;
};

/// The "initialize" answer's result.
struct ZavelLspInitializeResultV0 {
  ZavelLspServerCapabilitiesV0 capabilities{};
  ZavelLspServerInfoV0 server_info{};
  bool operator==(const ZavelLspInitializeResultV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const CompletionProviderCapabilityV0& capability);
void write_json(json_writer::JsonSink& sink, const CodeActionProviderCapabilityV0& capability);
void write_json(json_writer::JsonSink& sink, const ResolveProviderCapabilityV0& capability);
void write_json(json_writer::JsonSink& sink, const RenameProviderCapabilityV0& capability);
void write_json(json_writer::JsonSink& sink, const WorkspaceFoldersCapabilityV0& capability);
void write_json(json_writer::JsonSink& sink, const WorkspaceCapabilityV0& capability);
void write_json(json_writer::JsonSink& sink, const ZavelLspServerCapabilitiesV0& capabilities);
void write_json(json_writer::JsonSink& sink, const ZavelLspServerInfoV0& server_info);
void write_json(json_writer::JsonSink& sink, const ZavelLspInitializeResultV0& result);

// Cache write surfaces.

/// Where a cache root was taken from.
enum class CacheStorageRungV0 : uint8_t {
  InitializationOptions,
  Environment,
  Platform,
  Workspace,
  Disabled,
};

constexpr std::array<std::string_view, 5> enum_texts(CacheStorageRungV0) {
  return {"initializationOptions", "environment", "platform", "workspace", "disabled"};
}

enum class CacheWriteSurfaceKindV0 : uint8_t {
  LspWorkspaceCache,
  BridgeExternalSifCache,
};

constexpr std::array<std::string_view, 2> enum_texts(CacheWriteSurfaceKindV0) {
  return {"lspWorkspaceCache", "bridgeExternalSifCache"};
}

/// One declared place where the server may write: the cache directories
/// below a root given by a path pattern, and the rung the root came from.
struct CacheWriteSurfaceV0 {
  CacheWriteSurfaceKindV0 kind = CacheWriteSurfaceKindV0::LspWorkspaceCache;
  std::vector<std::string> cache_directory_names{};
  std::string path_pattern{};
  CacheStorageRungV0 rung = CacheStorageRungV0::Disabled;
  bool operator==(const CacheWriteSurfaceV0&) const = default;
};

/// The places the caches may write, for the workspace cache rooted by
/// `lsp_workspace_cache_rung` and the external interface cache rooted by
/// `bridge_external_sif_cache_rung`: the workspace cache first; a disabled
/// rung declares no surface. Cache clearing removes only these.
std::vector<CacheWriteSurfaceV0>
declared_cache_write_surfaces_for_rungs(CacheStorageRungV0 lsp_workspace_cache_rung,
                                        CacheStorageRungV0 bridge_external_sif_cache_rung);

}  // namespace zavel_lsp_server::settings
