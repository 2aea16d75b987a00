/*
 * Describes the cache clear report's JSON form in one constant table and writes reports through
 * it.
 */
#include "zavel-lsp-server/src/services/cache_operations.hpp"

#include "json_record/src/record.hpp"

namespace zavel_lsp_server::services::cache_operations {

using json_record::computed;
using json_record::field;

using Report = LspCacheClearReportV0;
// The target count is computed from the list at write time, so the two cannot disagree: three
// targets give a count of 3.
static constexpr auto REPORT = json_record::table<Report>(
    json_record::product_header("0", "zavel-lsp-server.cache-clear-report"),
    computed("targetCount", [](const Report& report) { return uint64_t{report.targets.size()}; }),
    field("removedPathCount", &Report::removed_path_count), field("targets", &Report::targets),
    field("failures", &Report::failures));

void write_json(json_writer::JsonSink& sink, const LspCacheClearReportV0& report) {
  json_record::write_object(sink, report, REPORT);
}

}  // namespace zavel_lsp_server::services::cache_operations
