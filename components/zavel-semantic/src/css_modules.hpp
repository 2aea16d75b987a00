// The CSS Modules view of one style file, read off the parser's facts: the
// class names it exports, the `composes` edges it declares by kind, the
// `@value` names it defines, references and imports, its ICSS `:export` and
// `:import` names, its keyframes and the animation names it references.
//
// Invariant: every list is a set of distinct names in byte order; every count
// is the sum or size its comment names, so a summary never disagrees with
// itself.
// Invariant: a pure function of its arguments; nothing fails. A path that is
// not a style file gives no summary; a text that does not parse gives the
// summary of the facts its recovered tree yields.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_parser::facts {
struct ParsedStyleFacts;
}  // namespace zavel_parser::facts

namespace zavel_semantic::css_modules {

/// What the summary is able to answer; every flag is true in every summary.
struct CssModulesSemanticCapabilitiesV0 {
  bool parser_fact_surface_ready = true;
  bool per_file_symbol_summary_ready = true;
  bool composes_edge_seed_ready = true;
  bool value_edge_seed_ready = true;
  bool icss_edge_seed_ready = true;
  bool animation_edge_seed_ready = true;
  bool cross_file_resolution_ready = true;
  bool composes_closure_ready = true;
  bool value_graph_resolution_ready = true;
  bool cycle_detection_ready = true;
  bool operator==(const CssModulesSemanticCapabilitiesV0&) const = default;
};

/// The product "zavel-semantic.css-modules-semantics" of one file.
struct CssModulesSemanticSummaryV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-semantic.css-modules-semantics";
  std::string_view status = "parserFactSeed";
  std::string_view resolution_scope = "perFileFactSummary";
  uint64_t class_export_count = 0;  // entries of `class_export_names`, not class facts
  std::vector<std::string> class_export_names{};  // classes not written as global
  uint64_t composes_edge_seed_count = 0;          // local + global + external
  uint64_t composes_local_edge_count = 0;
  uint64_t composes_global_edge_count = 0;
  uint64_t composes_external_edge_count = 0;
  std::vector<std::string> composes_target_names{};
  std::vector<std::string> composes_import_sources{};
  uint64_t value_edge_seed_count = 0;  // import + definition
  uint64_t value_import_edge_count = 0;
  uint64_t value_definition_edge_count = 0;
  std::vector<std::string> value_definition_names{};
  std::vector<std::string> value_reference_names{};
  std::vector<std::string> value_import_sources{};
  uint64_t icss_edge_seed_count = 0;  // import + export
  uint64_t icss_import_edge_count = 0;
  uint64_t icss_export_edge_count = 0;
  std::vector<std::string> icss_export_names{};
  std::vector<std::string> icss_import_local_names{};
  std::vector<std::string> icss_import_remote_names{};
  std::vector<std::string> icss_import_sources{};
  std::vector<std::string> keyframe_names{};
  std::vector<std::string> animation_reference_names{};
  CssModulesSemanticCapabilitiesV0 capabilities{};
  std::vector<std::string> next_priorities{};  // always empty
  bool operator==(const CssModulesSemanticSummaryV0&) const = default;
};

/// The summary of `source` read in the dialect of `path`, chosen by its
/// ending compared exactly (".css", ".scss", ".sass", ".less"; a ".module"
/// before it changes nothing); none for any other path, "a.CSS" included.
std::optional<CssModulesSemanticSummaryV0>
summarize_css_modules_semantics_from_source(std::string_view path, std::string_view source);

/// The summary of `source` parsed in `dialect`.
CssModulesSemanticSummaryV0
summarize_css_modules_semantics_for_source(std::string_view source,
                                           zavel_syntax::StyleDialect dialect);

/// The summary of a file's facts; each fact list is walked once.
CssModulesSemanticSummaryV0
summarize_css_modules_semantics_from_facts(const zavel_parser::facts::ParsedStyleFacts& facts);

void write_json(json_writer::JsonSink& sink, const CssModulesSemanticCapabilitiesV0& capabilities);
void write_json(json_writer::JsonSink& sink, const CssModulesSemanticSummaryV0& summary);

}  // namespace zavel_semantic::css_modules
