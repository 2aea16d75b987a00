// The editor's settings as the server keeps them: which navigation features
// answer, how diagnostics are reported, and what style-module resolution
// reads. All start at the values a fresh editor session implies.
#pragma once

#include "zavel-lsp-server/src/services/persistent_caches.hpp"
#include "zavel-lsp-server/src/services/query_database.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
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

}  // namespace zavel_lsp_server::settings
