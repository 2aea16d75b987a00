/*
 * Turns the cross-file CSS Modules results into JSON objects. Constant tables pair a JSON key with
 * a pointer to the member that holds its value, and the write_json overloads at the end hand a
 * struct and its table to json_record. Two of the tables are put together from shared groups of
 * fields, because a resolution summary takes in the counts and lists of its closure summary
 * without nesting an object. The tables are constants, so the overloads share no changing state
 * but the sink they write to.
 */
#include "zavel-semantic/src/css_modules_cross_file.hpp"

#include "json_record/src/record.hpp"

#include <string>
#include <string_view>

namespace zavel_semantic::css_modules_cross_file {

using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace {

using ImportEdge = CssModulesImportEdgeResolutionV0;
// The key strings are the output's contract and are independent of the C++ names: renaming a
// member changes its pointer here, while the text in quotes stays.
constexpr auto IMPORT_EDGE = table<ImportEdge>(
    field("fromStylePath", &ImportEdge::from_style_path),
    field("importKind", &ImportEdge::import_kind), field("source", &ImportEdge::source),
    field("resolvedStylePath", &ImportEdge::resolved_style_path),
    field("status", &ImportEdge::status),
    field("importGraphDistance", &ImportEdge::import_graph_distance),
    field("importGraphOrder", &ImportEdge::import_graph_order),
    field("importedNames", &ImportEdge::imported_names),
    field("exportedNames", &ImportEdge::exported_names),
    field("matchedNames", &ImportEdge::matched_names));

// The three closure edges share one field order and differ only in the keys
// of the two names.
template <class Edge>
constexpr auto closure_edge(std::string_view name_key, std::string Edge::*name,
                            std::string_view target_name_key, std::string Edge::*target_name) {
  // Four of the six fields are fixed; the other two get their key and member from the caller. Both
  // name members are plain std::string pointers, so passing them in swapped order compiles and
  // writes each name under the other's key.
  return table<Edge>(field("fromStylePath", &Edge::from_style_path), field(name_key, name),
                     field("targetStylePath", &Edge::target_style_path),
                     field(target_name_key, target_name), field("depth", &Edge::depth),
                     field("path", &Edge::path));
}

using ComposesEdge = CssModulesComposesClosureEdgeV0;
constexpr auto COMPOSES_CLOSURE_EDGE =
    closure_edge<ComposesEdge>("ownerSelectorName", &ComposesEdge::owner_selector_name,
                               "targetSelectorName", &ComposesEdge::target_selector_name);

using ValueEdge = CssModulesValueClosureEdgeV0;
constexpr auto VALUE_CLOSURE_EDGE = closure_edge<ValueEdge>(
    "valueName", &ValueEdge::value_name, "targetValueName", &ValueEdge::target_value_name);

using IcssEdge = CssModulesIcssClosureEdgeV0;
constexpr auto ICSS_CLOSURE_EDGE =
    closure_edge<IcssEdge>("name", &IcssEdge::name, "targetName", &IcssEdge::target_name);

constexpr auto CYCLE = table<CssModulesCycleV0>(field("kind", &CssModulesCycleV0::kind),
                                                field("path", &CssModulesCycleV0::path));

using ClosureCapabilities = CssModulesCrossFileClosureCapabilitiesV0;
// These five keys also occur in RESOLUTION_CAPABILITIES, but there they point into a different
// struct. A new closure flag that a resolution is to report as well needs a field in both tables.
constexpr auto CLOSURE_CAPABILITIES = table<ClosureCapabilities>(
    field("composesClosureReady", &ClosureCapabilities::composes_closure_ready),
    field("valueClosureReady", &ClosureCapabilities::value_closure_ready),
    field("icssClosureReady", &ClosureCapabilities::icss_closure_ready),
    field("canonicalClassKeyMatchingReady",
          &ClosureCapabilities::canonical_class_key_matching_ready),
    field("cycleDetectionReady", &ClosureCapabilities::cycle_detection_ready));

using Closure = CssModulesCrossFileClosureSummaryV0;

// Grouped apart from the counts because the two tables below place them differently: CLOSURE opens
// with the lists and puts the counts after styleCount, while CLOSURE_WITHIN_RESOLUTION writes the
// counts first.
constexpr auto CLOSURE_LISTS = json_record::group(
    field("composesClosureEdges", &Closure::composes_closure_edges),
    field("valueClosureEdges", &Closure::value_closure_edges),
    field("icssClosureEdges", &Closure::icss_closure_edges), field("cycles", &Closure::cycles));

// The counts are read from their own members, not taken from the length of a list, so the code
// that fills the summary has to keep both in step. Cycles have one list but three counts, one per
// kind of closure.
constexpr auto CLOSURE_COUNTS =
    json_record::group(field("composesClosureEdgeCount", &Closure::composes_closure_edge_count),
                       field("valueClosureEdgeCount", &Closure::value_closure_edge_count),
                       field("icssClosureEdgeCount", &Closure::icss_closure_edge_count),
                       field("composesCycleCount", &Closure::composes_cycle_count),
                       field("valueCycleCount", &Closure::value_cycle_count),
                       field("icssCycleCount", &Closure::icss_cycle_count));

// The fields named outside the two groups are absent from CLOSURE_WITHIN_RESOLUTION, since a
// resolution writes members of its own under the same keys and its object would otherwise carry
// them twice.
constexpr auto CLOSURE =
    table<Closure>(CLOSURE_LISTS, field("schemaVersion", &Closure::schema_version),
                   field("product", &Closure::product), field("status", &Closure::status),
                   field("styleCount", &Closure::style_count), CLOSURE_COUNTS,
                   field("capabilities", &Closure::capabilities));

// A resolution writes its closure's counts and lists among its own keys, not
// as a member object.
constexpr auto CLOSURE_WITHIN_RESOLUTION = table<Closure>(CLOSURE_COUNTS, CLOSURE_LISTS);

using ResolutionCapabilities = CssModulesCrossFileResolutionCapabilitiesV0;
constexpr auto RESOLUTION_CAPABILITIES = table<ResolutionCapabilities>(
    field("composesImportResolutionReady",
          &ResolutionCapabilities::composes_import_resolution_ready),
    field("valueImportResolutionReady", &ResolutionCapabilities::value_import_resolution_ready),
    field("icssImportResolutionReady", &ResolutionCapabilities::icss_import_resolution_ready),
    field("importReachabilityReady", &ResolutionCapabilities::import_reachability_ready),
    field("canonicalClassKeyMatchingReady",
          &ResolutionCapabilities::canonical_class_key_matching_ready),
    field("composesClosureReady", &ResolutionCapabilities::composes_closure_ready),
    field("valueClosureReady", &ResolutionCapabilities::value_closure_ready),
    field("icssClosureReady", &ResolutionCapabilities::icss_closure_ready),
    field("cycleDetectionReady", &ResolutionCapabilities::cycle_detection_ready));

using Resolution = CssModulesCrossFileResolutionSummaryV0;
// Split into a head and a tail because the closure's fields belong between them and a table covers
// the members of a single struct. A field added here comes out before composesClosureEdgeCount.
constexpr auto RESOLUTION_HEAD = table<Resolution>(
    field("schemaVersion", &Resolution::schema_version), field("product", &Resolution::product),
    field("status", &Resolution::status), field("resolutionScope", &Resolution::resolution_scope),
    field("styleCount", &Resolution::style_count),
    field("importEdgeCount", &Resolution::import_edge_count),
    field("resolvedImportEdgeCount", &Resolution::resolved_import_edge_count),
    field("unresolvedImportEdgeCount", &Resolution::unresolved_import_edge_count),
    field("matchedNameCount", &Resolution::matched_name_count), field("edges", &Resolution::edges));

constexpr auto RESOLUTION_TAIL =
    table<Resolution>(field("capabilities", &Resolution::capabilities),
                      field("nextPriorities", &Resolution::next_priorities));

}  // namespace

// Stands outside the unnamed namespace, unlike its table, so other source files can link to it;
// the same holds for the overloads that follow.
void write_json(JsonSink& sink, const CssModulesImportEdgeResolutionV0& edge) {
  json_record::write_object(sink, edge, IMPORT_EDGE);
}

void write_json(JsonSink& sink, const CssModulesComposesClosureEdgeV0& edge) {
  json_record::write_object(sink, edge, COMPOSES_CLOSURE_EDGE);
}

void write_json(JsonSink& sink, const CssModulesValueClosureEdgeV0& edge) {
  json_record::write_object(sink, edge, VALUE_CLOSURE_EDGE);
}

void write_json(JsonSink& sink, const CssModulesIcssClosureEdgeV0& edge) {
  json_record::write_object(sink, edge, ICSS_CLOSURE_EDGE);
}

void write_json(JsonSink& sink, const CssModulesCycleV0& cycle) {
  json_record::write_object(sink, cycle, CYCLE);
}

void write_json(JsonSink& sink, const CssModulesCrossFileClosureCapabilitiesV0& capabilities) {
  json_record::write_object(sink, capabilities, CLOSURE_CAPABILITIES);
}

void write_json(JsonSink& sink, const CssModulesCrossFileClosureSummaryV0& summary) {
  json_record::write_object(sink, summary, CLOSURE);
}

void write_json(JsonSink& sink, const CssModulesCrossFileResolutionCapabilitiesV0& capabilities) {
  json_record::write_object(sink, capabilities, RESOLUTION_CAPABILITIES);
}

void write_json(JsonSink& sink, const CssModulesCrossFileResolutionSummaryV0& summary) {
  // The object is opened and closed by hand because its members come from two structs.
  // write_members adds to the object already open, whereas writing the closure with write_object
  // would make it an object of its own.
  sink.begin_object();
  json_record::write_members(sink, summary, RESOLUTION_HEAD);
  // Moving this call changes the key order, and dropping it loses the closure's counts, edge lists
  // and cycles.
  json_record::write_members(sink, summary.closure, CLOSURE_WITHIN_RESOLUTION);
  json_record::write_members(sink, summary, RESOLUTION_TAIL);
  sink.end_object();
}

}  // namespace zavel_semantic::css_modules_cross_file
