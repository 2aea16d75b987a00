#include "zavel-lsp-server/src/services/persistent_caches.hpp"

#include "json_record/src/record.hpp"

namespace zavel_lsp_server::services::persistent_caches {

using json_record::field;

namespace {

std::optional<std::filesystem::path> storage_path(const std::optional<std::string>& path) {
  if (!path || path->empty()) return std::nullopt;
  return std::filesystem::path(*path);
}

}  // namespace

void LspCacheStorageConfigV0::apply_initialization_options(
    const workspace_folders::LspInitializationOptionsParams& options) {
  if (!options.storage) return;
  initialization_global_storage_path = storage_path(options.storage->global_storage_path);
  initialization_workspace_storage_path = storage_path(options.storage->workspace_storage_path);
  initialization_log_path = storage_path(options.storage->log_path);
}

using Telemetry = LspSourceTypeFactCacheTelemetryV0;
static constexpr auto TELEMETRY = json_record::table<Telemetry>(
    field("hitCount", &Telemetry::hit_count), field("missCount", &Telemetry::miss_count),
    field("sidecarHitCount", &Telemetry::sidecar_hit_count),
    field("sidecarRefusedByReason", &Telemetry::sidecar_refused_by_reason),
    field("closureIncompleteByReason", &Telemetry::closure_incomplete_by_reason));

void write_json(json_writer::JsonSink& sink, const LspSourceTypeFactCacheTelemetryV0& telemetry) {
  json_record::write_object(sink, telemetry, TELEMETRY);
}

}  // namespace zavel_lsp_server::services::persistent_caches
