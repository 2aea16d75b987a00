/*
 * Writes the incremental flow analysis and its per-graph entries as JSON objects, each driven by a
 * constant table that pairs a key with a struct member.
 */
#include "zavel-query-core/src/flow_runtime.hpp"

#include "zavel-engine-input-producers/src/record_head_fields.hpp"

#include "json_record/src/record.hpp"

namespace zavel_query_core {

using json_record::field;
using Entry = ZavelQueryExpressionDomainIncrementalFlowAnalysisEntryV0;
using Analysis = ZavelQueryExpressionDomainIncrementalFlowAnalysisV0;

// The keys are part of the output format and are independent of the member names, so renaming a
// member leaves the JSON unchanged while editing a string here changes it for readers.
static constexpr auto ENTRY = json_record::table<Entry>(field("graphId", &Entry::graph_id),
                                                        field("filePath", &Entry::file_path),
                                                        field("analysis", &Entry::analysis));

// The product name is passed in as text because the analysis struct has no member for it, unlike
// the fragment bundle, which carries its product as data.
static constexpr auto ANALYSIS = json_record::table<Analysis>(
    engine_input_producers::fields::product_record_head<Analysis>(
        "zavel-query.expression-domain-incremental-flow-analysis"),
    field("revision", &Analysis::revision), field("graphCount", &Analysis::graph_count),
    field("dirtyGraphCount", &Analysis::dirty_graph_count),
    field("reusedGraphCount", &Analysis::reused_graph_count),
    field("analyses", &Analysis::analyses));

void write_json(json_writer::JsonSink& sink,
                const ZavelQueryExpressionDomainIncrementalFlowAnalysisEntryV0& entry) {
  json_record::write_object(sink, entry, ENTRY);
}
void write_json(json_writer::JsonSink& sink,
                const ZavelQueryExpressionDomainIncrementalFlowAnalysisV0& analysis) {
  json_record::write_object(sink, analysis, ANALYSIS);
}

}  // namespace zavel_query_core
