#include "zavel-query-core/src/selector_projection.hpp"

#include "zavel-engine-input-producers/src/record_head_fields.hpp"

#include "json_record/src/record.hpp"

#include <cstdint>

namespace zavel_query_core {

using json_record::computed;
using json_record::field;
using json_record::omit_absent;
using Entry = ZavelQueryExpressionDomainSelectorProjectionEntryV0;
using Projection = ZavelQueryExpressionDomainSelectorProjectionV0;
using Precision = ZavelQueryAnalysisPrecisionV0;

static constexpr auto ENTRY = json_record::table<Entry>(
    field("graphId", &Entry::graph_id), field("filePath", &Entry::file_path),
    field("nodeId", &Entry::node_id), field("targetStylePaths", &Entry::target_style_paths),
    field("valueKind", &Entry::value_kind), omit_absent("reducedProduct", &Entry::reduced_product),
    field("selectorNames", &Entry::selector_names),
    computed("certainty", [](const Entry& entry) {
      return zavel_abstract_value::selector_projection::selector_projection_certainty_name(
          entry.certainty);
    }));

static constexpr auto PROJECTION = json_record::table<Projection>(
    engine_input_producers::fields::product_record_head<Projection>(
        "zavel-query.expression-domain-selector-projection"),
    computed("projectionCount",
             [](const Projection& projection) {
               return static_cast<uint64_t>(projection.projections.size());
             }),
    field("projections", &Projection::projections));

static constexpr auto PRECISION = json_record::table<Precision>(
    field("product", &Precision::product), field("valueDomain", &Precision::value_domain),
    field("flowSensitivity", &Precision::flow_sensitivity),
    field("contextSensitivity", &Precision::context_sensitivity),
    field("revisionAxis", &Precision::revision_axis));

void write_json(json_writer::JsonSink& sink, const Entry& entry) {
  json_record::write_object(sink, entry, ENTRY);
}
void write_json(json_writer::JsonSink& sink, const Projection& projection) {
  json_record::write_object(sink, projection, PROJECTION);
}
void write_json(json_writer::JsonSink& sink, const Precision& precision) {
  json_record::write_object(sink, precision, PRECISION);
}

}  // namespace zavel_query_core
