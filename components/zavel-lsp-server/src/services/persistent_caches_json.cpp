#include "zavel-lsp-server/src/services/persistent_caches.hpp"

#include "json_record/src/record.hpp"

namespace zavel_lsp_server::services::persistent_caches {

using json_record::field;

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
