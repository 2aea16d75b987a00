// The resolver's module graph index of one engine input: class expressions,
// selectors and type facts grouped by the style module they concern, with
// the flags that say which kinds of input reached each module.
//
// Invariant: modules are ordered by style path and every name list is a set
// sorted by bytes; the edge counts keep duplicates.
// Invariant: a pure function of the engine input; nothing fails. A type fact
// that no class expression explains is data (an unresolved id), not an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_resolver::engine_input {
struct EngineInputV2;
}  // namespace zavel_resolver::engine_input

namespace zavel_resolver::module_graph {

inline constexpr std::string_view MODULE_GRAPH_INDEX_PRODUCT = "zavel-resolver.module-graph-index";

/// What the input says about one style module.
struct ZavelResolverModuleGraphModuleV0 {
  std::string style_file_path{};
  std::vector<std::string> source_expression_ids{};
  std::vector<std::string> source_expression_kinds{};
  std::vector<std::string> type_fact_expression_ids{};
  std::vector<std::string> selector_names{};
  std::vector<std::string> canonical_selector_names{};
  bool has_source_input = false;
  bool has_style_input = false;
  bool has_type_fact_input = false;
  bool operator==(const ZavelResolverModuleGraphModuleV0&) const = default;
};

/// The index. Its schema version and product are owned texts, so a record
/// read back from JSON keeps whatever it carried; the counts likewise need
/// not agree with the lists after a read.
struct ZavelResolverModuleGraphSummaryV0 {
  std::string schema_version = "0";
  std::string product = std::string(MODULE_GRAPH_INDEX_PRODUCT);
  std::string input_version{};
  uint64_t module_count = 0;
  uint64_t source_expression_edge_count = 0;  // every class expression, duplicates included
  uint64_t type_fact_edge_count = 0;          // type facts tied to a module
  uint64_t selector_count = 0;                // every selector of every style
  uint64_t unresolved_type_fact_count = 0;
  std::vector<ZavelResolverModuleGraphModuleV0> modules{};  // by style path
  std::vector<std::string> unresolved_type_fact_expression_ids{};
  bool operator==(const ZavelResolverModuleGraphSummaryV0&) const = default;
};

/// Groups the input by style path: each class expression under its
/// "scssModulePath" (a later expression with the same id moves the id's
/// type facts to its path), each style's selectors under its path, each type
/// fact under the path of its expression id. Pure; never fails; thread-safe.
ZavelResolverModuleGraphSummaryV0
summarize_zavel_resolver_module_graph_index(const engine_input::EngineInputV2& input);

/// Writers of the JSON forms, keys in field order.
void write_json(json_writer::JsonSink& sink, const ZavelResolverModuleGraphModuleV0& module);
void write_json(json_writer::JsonSink& sink, const ZavelResolverModuleGraphSummaryV0& summary);

/// Read the records back from JSON with the writers' keys; other keys are
/// ignored. Every failure reads "path: reason at line L column C"; a value of
/// the wrong shape where a record stands is expected as
/// "struct ZavelResolverModuleGraphModuleV0" or
/// "struct ZavelResolverModuleGraphSummaryV0", and text that is not JSON, or
/// nests too deep, fails where reading stopped. Never throws.
tl::expected<ZavelResolverModuleGraphModuleV0, std::string>
read_zavel_resolver_module_graph_module(std::string_view json_text);
tl::expected<ZavelResolverModuleGraphSummaryV0, std::string>
read_zavel_resolver_module_graph_summary(std::string_view json_text);

}  // namespace zavel_resolver::module_graph
