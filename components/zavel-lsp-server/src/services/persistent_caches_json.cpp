#include "zavel-lsp-server/src/services/persistent_caches.hpp"

#include "zavel-lsp-server/src/protocol.hpp"

#include "json_record/src/record.hpp"

#include <nlohmann/json.hpp>

namespace zavel_lsp_server::services::persistent_caches {

using json_record::field;
using nlohmann::ordered_json;
using protocol::member;

namespace {

std::optional<std::filesystem::path> storage_path(const ordered_json& storage, const char* key) {
  const ordered_json* path = member(&storage, key);
  if (path == nullptr || !path->is_string() || path->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return std::filesystem::path(path->get<std::string>());
}

}  // namespace

void LspCacheStorageConfigV0::apply_initialization_options(const ordered_json* params) {
  const ordered_json* storage = member(member(params, "initializationOptions"), "storage");
  if (storage == nullptr || !storage->is_object()) return;
  initialization_global_storage_path = storage_path(*storage, "globalStoragePath");
  initialization_workspace_storage_path = storage_path(*storage, "workspaceStoragePath");
  initialization_log_path = storage_path(*storage, "logPath");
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
