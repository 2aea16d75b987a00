// CSS Modules across a set of style files: every `composes ... from`,
// `@value ... from` and ICSS `:import` of one file is resolved to another
// file of the set and its requested names are matched against that file's
// exports; the three graphs (composes between classes, `@value` between
// values, ICSS between export and import names) are closed transitively and
// their cycles reported.
//
// Invariant: a class is identified by its canonical key (escape-decoded), so
// two spellings of one class are one node; `@value` and ICSS names compare
// byte for byte. A node's label is its style path, "#" and its name as first
// written.
// Invariant: every list is in a fixed order (resolutions by importer, kind,
// source; closure edges by start, depth, end; cycles by kind and labels), so
// the records are the same from run to run. An import that does not resolve,
// or a name the target does not export, adds no graph edge; nothing fails.
// Invariant: no walk recurses; the closure walks keep their own queues.
// Pure functions of their arguments; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_resolver::style_resolution::package_resolution {
struct ZavelResolverStylePackageManifestV0;
}  // namespace zavel_resolver::style_resolution::package_resolution

namespace zavel_semantic::sass_module_graph {
struct StyleImportReachabilityEdgeFactV0;
}  // namespace zavel_semantic::sass_module_graph

namespace zavel_semantic::css_modules_cross_file {

// -- Input: one record per style file ------------------------------------------

/// One `composes` declaration.
struct CssModulesComposesEdgeFactV0 {
  std::vector<std::string> owner_selector_names{};   // the classes of the composing rule
  std::vector<std::string> target_selector_names{};  // the classes composed
  std::optional<std::string> source{};               // the "from" file as written
  /// "global" for a composition from global, "external" for one from another
  /// file, anything else for a class of the same file. Static text.
  std::string_view kind{};
  bool operator==(const CssModulesComposesEdgeFactV0&) const = default;
};

/// One name bound by `@value ... from`.
struct CssModulesValueImportEdgeFactV0 {
  std::string imported_name{};  // requested from the other file
  std::string local_name{};     // bound in this file
  std::string source{};         // the other file as written
  bool operator==(const CssModulesValueImportEdgeFactV0&) const = default;
};

/// One name bound by an ICSS `:import` block.
struct CssModulesIcssImportEdgeFactV0 {
  std::string imported_name{};
  std::string local_name{};
  std::string source{};
  bool operator==(const CssModulesIcssImportEdgeFactV0&) const = default;
};

/// A defined `@value` and the value names its definition refers to.
struct CssModulesValueDefinitionEdgeFactV0 {
  std::string name{};
  std::vector<std::string> referenced_names{};
  bool operator==(const CssModulesValueDefinitionEdgeFactV0&) const = default;
};

/// An ICSS exported name and the names its value refers to.
struct CssModulesIcssExportEdgeFactV0 {
  std::string name{};
  std::vector<std::string> referenced_names{};
  bool operator==(const CssModulesIcssExportEdgeFactV0&) const = default;
};

/// The CSS Modules facts of one style file; `style_path` is its identity.
struct CssModulesCrossFileStyleFactsV0 {
  std::string style_path{};
  std::vector<std::string> class_export_names{};
  std::vector<std::string> value_export_names{};
  std::vector<CssModulesValueImportEdgeFactV0> value_import_edges{};
  std::vector<CssModulesValueDefinitionEdgeFactV0> value_definition_edges{};
  std::vector<CssModulesComposesEdgeFactV0> composes_edges{};
  std::vector<std::string> icss_export_names{};
  std::vector<CssModulesIcssImportEdgeFactV0> icss_import_edges{};
  std::vector<CssModulesIcssExportEdgeFactV0> icss_export_edges{};
  bool operator==(const CssModulesCrossFileStyleFactsV0&) const = default;
};

// -- Services the linking needs ----------------------------------------------

/// Where an imported file sits in the importer's import reachability.
struct ImportReachability {
  uint64_t import_graph_distance = 0;
  uint64_t import_graph_order = 0;
  bool operator==(const ImportReachability&) const = default;
};

/// Reachable style path to its place, for one importer.
using ImportReachabilityByPath = std::map<std::string, ImportReachability, std::less<>>;

/// The ordered set of every style path of the records.
using KnownStylePaths = std::set<std::string>;

/// How import sources are resolved and how far files are from their
/// importers: the seam to the style-module resolver and the import graph.
/// Implementations are immutable while a summary runs.
class CssModulesImportEnvironment {
public:
  virtual ~CssModulesImportEnvironment() = default;

  /// The style path `source`, as written in `importer`, names; none when it
  /// does not resolve. `known_paths` are the files of the records.
  virtual std::optional<std::string> resolve_source(std::string_view importer,
                                                    std::string_view source,
                                                    const KnownStylePaths& known_paths) const = 0;

  /// The files reachable from `importer` through the workspace's imports.
  virtual ImportReachabilityByPath import_reachability(std::string_view importer) const = 0;
};

// -- Output ----------------------------------------------------------------------

/// One resolved import.
struct CssModulesImportEdgeResolutionV0 {
  std::string from_style_path{};
  std::string_view import_kind{};  // "composes", "value" or "icss"; static
  std::string source{};            // as written
  std::optional<std::string> resolved_style_path{};
  /// "unresolvedSource", "resolvedSource" (no names requested), "resolved"
  /// (some name matched) or "resolvedSourceNoNameMatch". Static.
  std::string_view status{};
  std::optional<uint64_t> import_graph_distance{};  // absent when not reachable from the importer
  std::optional<uint64_t> import_graph_order{};
  std::vector<std::string> imported_names{};  // distinct, byte order
  std::vector<std::string> exported_names{};  // as the resolved file lists them
  std::vector<std::string> matched_names{};   // requested names that match, distinct, byte order
  bool operator==(const CssModulesImportEdgeResolutionV0&) const = default;
};

/// One transitive pair of the composes graph; `path` holds the node labels
/// from start to end and `depth` its number of edges.
struct CssModulesComposesClosureEdgeV0 {
  std::string from_style_path{};
  std::string owner_selector_name{};
  std::string target_style_path{};
  std::string target_selector_name{};
  uint64_t depth = 0;
  std::vector<std::string> path{};
  bool operator==(const CssModulesComposesClosureEdgeV0&) const = default;
};

/// One transitive pair of the `@value` graph.
struct CssModulesValueClosureEdgeV0 {
  std::string from_style_path{};
  std::string value_name{};
  std::string target_style_path{};
  std::string target_value_name{};
  uint64_t depth = 0;
  std::vector<std::string> path{};
  bool operator==(const CssModulesValueClosureEdgeV0&) const = default;
};

/// One transitive pair of the ICSS graph.
struct CssModulesIcssClosureEdgeV0 {
  std::string from_style_path{};
  std::string name{};
  std::string target_style_path{};
  std::string target_name{};
  uint64_t depth = 0;
  std::vector<std::string> path{};
  bool operator==(const CssModulesIcssClosureEdgeV0&) const = default;
};

/// One cycle of one graph, as node labels.
struct CssModulesCycleV0 {
  std::string_view kind{};  // "composes", "value" or "icss"; static
  std::vector<std::string> path{};
  bool operator==(const CssModulesCycleV0&) const = default;
};

struct CssModulesCrossFileClosureCapabilitiesV0 {
  bool composes_closure_ready = true;
  bool value_closure_ready = true;
  bool icss_closure_ready = true;
  bool canonical_class_key_matching_ready = true;
  bool cycle_detection_ready = true;
  bool operator==(const CssModulesCrossFileClosureCapabilitiesV0&) const = default;
};

/// The product "zavel-semantic.css-modules-cross-file-closure".
struct CssModulesCrossFileClosureSummaryV0 {
  std::vector<CssModulesComposesClosureEdgeV0> composes_closure_edges{};
  std::vector<CssModulesValueClosureEdgeV0> value_closure_edges{};
  std::vector<CssModulesIcssClosureEdgeV0> icss_closure_edges{};
  std::vector<CssModulesCycleV0> cycles{};  // by kind, then labels
  std::string_view schema_version = "0";
  std::string_view product = "zavel-semantic.css-modules-cross-file-closure";
  std::string_view status = "semanticLayerOwnedClosure";
  uint64_t style_count = 0;  // input records, repeats included
  uint64_t composes_closure_edge_count = 0;
  uint64_t value_closure_edge_count = 0;
  uint64_t icss_closure_edge_count = 0;
  uint64_t composes_cycle_count = 0;
  uint64_t value_cycle_count = 0;
  uint64_t icss_cycle_count = 0;
  CssModulesCrossFileClosureCapabilitiesV0 capabilities{};
  bool operator==(const CssModulesCrossFileClosureSummaryV0&) const = default;
};

struct CssModulesCrossFileResolutionCapabilitiesV0 {
  bool composes_import_resolution_ready = true;
  bool value_import_resolution_ready = true;
  bool icss_import_resolution_ready = true;
  bool import_reachability_ready = true;
  bool canonical_class_key_matching_ready = true;
  bool composes_closure_ready = true;
  bool value_closure_ready = true;
  bool icss_closure_ready = true;
  bool cycle_detection_ready = true;
  bool operator==(const CssModulesCrossFileResolutionCapabilitiesV0&) const = default;
};

/// The product "zavel-semantic.css-modules-cross-file-resolution": the
/// resolved imports and the closure of the same records.
struct CssModulesCrossFileResolutionSummaryV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-semantic.css-modules-cross-file-resolution";
  std::string_view status = "semanticLayerOwnedResolution";
  std::string_view resolution_scope = "batchImportGraph";
  uint64_t style_count = 0;
  uint64_t import_edge_count = 0;  // entries of `edges`
  uint64_t resolved_import_edge_count = 0;
  uint64_t unresolved_import_edge_count = 0;
  uint64_t matched_name_count = 0;                        // all matched names of all edges
  std::vector<CssModulesImportEdgeResolutionV0> edges{};  // by importer, kind, source
  CssModulesCrossFileClosureSummaryV0 closure{};
  CssModulesCrossFileResolutionCapabilitiesV0 capabilities{};
  std::vector<std::string> next_priorities{};  // always empty
  bool operator==(const CssModulesCrossFileResolutionSummaryV0&) const = default;
};

// -- Operations --------------------------------------------------------------------

/// The identity of a class name as written: its escape-decoded text, or the
/// text itself when it has no escapes.
std::string canonical_class_key(std::string_view class_name);

/// Style path to its record; a later record with the same path replaces an
/// earlier one. Points into the records, which must outlive it.
using CssModulesStyleRecordsByPath =
    std::map<std::string, const CssModulesCrossFileStyleFactsV0*, std::less<>>;

/// The export list of one import kind.
using CssModulesExportList = std::vector<std::string> CssModulesCrossFileStyleFactsV0::*;

/// Resolves one import of `importer`: the source through `environment`,
/// the resolved file's place in `reachability` and its `exports` list from
/// `records` (empty for a file outside them). A "composes" kind (ASCII case
/// folded) matches requested names to exports by canonical class key, any
/// other kind byte for byte. The record keeps `import_kind` as a view, so it
/// must be static text.
CssModulesImportEdgeResolutionV0 resolve_css_modules_import_edge(
    std::string_view importer, std::string_view import_kind, std::string_view source,
    const std::vector<std::string>& requested_names, const KnownStylePaths& known_paths,
    const CssModulesStyleRecordsByPath& records, const ImportReachabilityByPath& reachability,
    const CssModulesImportEnvironment& environment, CssModulesExportList exports);

using StylePackageManifest =
    zavel_resolver::style_resolution::package_resolution::ZavelResolverStylePackageManifestV0;
using StyleImportEdgeFact = sass_module_graph::StyleImportReachabilityEdgeFactV0;

/// The three graphs of `records` closed, with their cycles; sources are
/// resolved by the style-module resolver over the records' paths and
/// `manifests`.
CssModulesCrossFileClosureSummaryV0 summarize_css_modules_cross_file_closure(
    const std::vector<CssModulesCrossFileStyleFactsV0>& records,
    std::span<const StylePackageManifest> manifests);

/// The imports of `records` resolved as below, by the style-module resolver
/// over the records' paths and `manifests`, each placed in its importer's
/// reachability through the workspace's `import_edges`.
CssModulesCrossFileResolutionSummaryV0 summarize_css_modules_cross_file_resolution(
    const std::vector<CssModulesCrossFileStyleFactsV0>& records,
    std::span<const StyleImportEdgeFact> import_edges,
    std::span<const StylePackageManifest> manifests);

/// The three graphs of `records` closed, with their cycles.
CssModulesCrossFileClosureSummaryV0 summarize_css_modules_cross_file_closure(
    const std::vector<CssModulesCrossFileStyleFactsV0>& records,
    const CssModulesImportEnvironment& environment);

/// Every import of `records` resolved (composes with a source and not from
/// global, then `@value` imports, then ICSS imports, of each record in input
/// order), sorted, and the closure of the same records.
CssModulesCrossFileResolutionSummaryV0 summarize_css_modules_cross_file_resolution(
    const std::vector<CssModulesCrossFileStyleFactsV0>& records,
    const CssModulesImportEnvironment& environment);

void write_json(json_writer::JsonSink& sink, const CssModulesImportEdgeResolutionV0& edge);
void write_json(json_writer::JsonSink& sink, const CssModulesComposesClosureEdgeV0& edge);
void write_json(json_writer::JsonSink& sink, const CssModulesValueClosureEdgeV0& edge);
void write_json(json_writer::JsonSink& sink, const CssModulesIcssClosureEdgeV0& edge);
void write_json(json_writer::JsonSink& sink, const CssModulesCycleV0& cycle);
void write_json(json_writer::JsonSink& sink,
                const CssModulesCrossFileClosureCapabilitiesV0& capabilities);
void write_json(json_writer::JsonSink& sink, const CssModulesCrossFileClosureSummaryV0& summary);
void write_json(json_writer::JsonSink& sink,
                const CssModulesCrossFileResolutionCapabilitiesV0& capabilities);
void write_json(json_writer::JsonSink& sink, const CssModulesCrossFileResolutionSummaryV0& summary);

}  // namespace zavel_semantic::css_modules_cross_file
