// The JSON forms of the source resolution runtime index, each written once
// through a sink.

#include "zavel-resolver/src/source_runtime.hpp"

#include "json_record/src/record.hpp"

namespace zavel_resolver::source_runtime {

using json_record::field;
using json_record::JsonSink;

using Entry = ZavelResolverSourceResolutionRuntimeEntryV0;
// Pairs each JSON key with a pointer to the member that supplies its value. The keys are plain
// strings, independent of the C++ names: renaming a member means changing only its pointer here,
// while editing a string changes the JSON that readers see. A new member of the struct stays out
// of the output until it gets a row.
static constexpr auto ENTRY = json_record::table<Entry>(
    field("queryId", &Entry::query_id), field("expressionId", &Entry::expression_id),
    field("expressionKind", &Entry::expression_kind),
    field("styleFilePath", &Entry::style_file_path), field("selectorNames", &Entry::selector_names),
    field("finiteValues", &Entry::finite_values),
    field("selectorCertainty", &Entry::selector_certainty),
    field("valueCertainty", &Entry::value_certainty),
    field("selectorCertaintyShapeKind", &Entry::selector_certainty_shape_kind),
    field("valueCertaintyShapeKind", &Entry::value_certainty_shape_kind),
    field("hasSelectorMatch", &Entry::has_selector_match),
    field("hasFiniteValues", &Entry::has_finite_values),
    field("canResolveSourceExpression", &Entry::can_resolve_source_expression),
    field("status", &Entry::status));

using Index = ZavelResolverSourceResolutionRuntimeIndexV0;
// The product header and inputProduct come from constants, so they are the same for every index,
// while inputVersion is read from the index being written. The three expression counts are members
// too: they are written as stored, not derived from entries, so whoever fills the index must keep
// them in step.
static constexpr auto INDEX = json_record::table<Index>(
    json_record::product_header("0", SOURCE_RESOLUTION_RUNTIME_INDEX_PRODUCT),
    json_record::constant("inputProduct", CANONICAL_PRODUCER_PRODUCT),
    field("inputVersion", &Index::input_version),
    field("expressionCount", &Index::expression_count),
    field("resolvedExpressionCount", &Index::resolved_expression_count),
    field("unresolvedExpressionCount", &Index::unresolved_expression_count),
    field("blockingGaps", &Index::blocking_gaps), field("entries", &Index::entries));

// ENTRY is local to this source file, so code elsewhere reaches the entry layout through this
// overload.
void write_json(JsonSink& sink, const ZavelResolverSourceResolutionRuntimeEntryV0& entry) {
  json_record::write_object(sink, entry, ENTRY);
}

void write_json(JsonSink& sink, const ZavelResolverSourceResolutionRuntimeIndexV0& index) {
  json_record::write_object(sink, index, INDEX);
}

}  // namespace zavel_resolver::source_runtime
