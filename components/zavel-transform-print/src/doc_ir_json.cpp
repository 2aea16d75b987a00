/*
 * Turns a `PrettyFormatReportV0` into one JSON object through compile-time field tables, which
 * pair each key with the member it is read from; the coverage manifest is the exception, coming
 * from a constant here and not from the report.
 */
#include "zavel-transform-print/src/doc_ir.hpp"

#include "json_record/src/record.hpp"

#include <array>
#include <string_view>

namespace zavel_transform_print::doc_ir {

using json_record::field;
using json_writer::JsonSink;

// How the printer treats one kind of IR node: restructured, or copied as a
// leaf.
struct FormatIrCoverageEntryV0 {
  std::string_view node_kind{};
  std::string_view strategy{};
};

static void write_json(JsonSink& sink, const FormatIrCoverageEntryV0& entry) {
  static constexpr auto ENTRY = json_record::table<FormatIrCoverageEntryV0>(
      field("nodeKind", &FormatIrCoverageEntryV0::node_kind),
      field("strategy", &FormatIrCoverageEntryV0::strategy));
  json_record::write_object(sink, entry, ENTRY);
}

// The split mirrors the report's counters: the "structured" kinds are those of
// `structured_node_count`, the "verbatimLeaf" ones those of `verbatim_leaf_count`, so change both
// together. Keep the array size in step too: a seventh entry would not compile, but removing one
// without lowering the 6 would leave an entry with empty strings.
static constexpr std::array<FormatIrCoverageEntryV0, 6> COVERAGE_MANIFEST = {{
    {"style-rule", "structured"},
    {"at-rule", "structured"},
    {"declaration", "structured"},
    {"selector", "structured"},
    {"value", "verbatimLeaf"},
    {"url-value", "verbatimLeaf"},
}};

using Report = PrettyFormatReportV0;
// Renaming a member leaves the JSON unchanged, since the keys are separate literals.
static constexpr auto REPORT = json_record::table<Report>(
    json_record::product_header("0", "zavel-transform-print.pretty-format-report"),
    field("lineWidth", &Report::line_width), field("indentWidth", &Report::indent_width),
    field("coveredNodeCount", &Report::covered_node_count),
    field("structuredNodeCount", &Report::structured_node_count),
    field("verbatimLeafCount", &Report::verbatim_leaf_count),
    field("fallbackNodeCount", &Report::fallback_node_count),
    field("editCount", &Report::edit_count), field("fallbackReasons", &Report::fallback_reasons),
    json_record::constant("coverageManifest", COVERAGE_MANIFEST));

void write_json(JsonSink& sink, const PrettyFormatReportV0& report) {
  json_record::write_object(sink, report, REPORT);
}

}  // namespace zavel_transform_print::doc_ir
