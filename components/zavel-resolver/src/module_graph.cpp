/*
 * Builds the module graph index in three passes over the engine input, then flattens it. Class
 * expressions go first because they record which style path each expression id belongs to, and the
 * type fact pass looks ids up there. All passes add to one map keyed by style path, whose order
 * becomes the order of the modules in the result.
 */
#include "zavel-resolver/src/module_graph.hpp"

#include "zavel-resolver/src/engine_input.hpp"

#include <map>
#include <set>

namespace zavel_resolver::module_graph {
namespace {

// The per-module state while indexing.
struct ModuleGraphAccumulator {
  std::set<std::string> source_expression_ids;
  std::set<std::string> source_expression_kinds;
  std::set<std::string> type_fact_expression_ids;
  std::set<std::string> selector_names;
  std::set<std::string> canonical_selector_names;
  bool has_source_input = false;
  bool has_style_input = false;
  bool has_type_fact_input = false;
};

// A set already iterates in ascending order without duplicates, so copying it is enough.
std::vector<std::string> sorted(const std::set<std::string>& names) {
  return {names.begin(), names.end()};
}

}  // namespace

ZavelResolverModuleGraphSummaryV0
summarize_zavel_resolver_module_graph_index(const engine_input::EngineInputV2& input) {
  std::map<std::string, ModuleGraphAccumulator> modules;
  // The views point into `input`, which outlives this local map.
  std::map<std::string_view, std::string_view> style_path_of_expression;
  ZavelResolverModuleGraphSummaryV0 summary{.input_version = input.version};
  for (const auto& source : input.sources) {
    for (const auto& expression : source.class_expressions) {
      // The last expression with an id wins. If "e1" appears under "a.scss" and then "b.scss",
      // both modules list it and the edge count is 2, but a type fact for "e1" goes to "b.scss"
      // alone.
      style_path_of_expression[expression.id] = expression.scss_module_path;
      // Paths are matched as exact text: "./a.scss" and "a.scss" become two modules.
      ModuleGraphAccumulator& module = modules[expression.scss_module_path];
      module.has_source_input = true;
      module.source_expression_ids.insert(expression.id);
      module.source_expression_kinds.insert(expression.kind);
      ++summary.source_expression_edge_count;
    }
  }
  for (const auto& style : input.styles) {
    // Creates the module even when no expression refers to the style or the style has no
    // selectors.
    ModuleGraphAccumulator& module = modules[style.file_path];
    module.has_style_input = true;
    for (const auto& selector : style.selectors) {
      module.selector_names.insert(selector.name);
      if (selector.canonical_name) module.canonical_selector_names.insert(*selector.canonical_name);
      ++summary.selector_count;
    }
  }
  std::set<std::string> unresolved;
  for (const auto& type_fact : input.type_facts) {
    const auto found = style_path_of_expression.find(type_fact.expression_id);
    if (found == style_path_of_expression.end()) {
      // Repeated unknown ids collapse here, so type fact edges plus unresolved ids can be fewer
      // than the type facts of the input.
      unresolved.insert(type_fact.expression_id);
      continue;
    }
    // Finds an existing module, since the expression pass created one for each path it recorded.
    ModuleGraphAccumulator& module = modules[std::string(found->second)];
    module.has_type_fact_input = true;
    module.type_fact_expression_ids.insert(type_fact.expression_id);
    ++summary.type_fact_edge_count;
  }
  summary.modules.reserve(modules.size());
  for (const auto& [path, module] : modules) {
    summary.modules.push_back({
        .style_file_path = path,
        .source_expression_ids = sorted(module.source_expression_ids),
        .source_expression_kinds = sorted(module.source_expression_kinds),
        .type_fact_expression_ids = sorted(module.type_fact_expression_ids),
        .selector_names = sorted(module.selector_names),
        .canonical_selector_names = sorted(module.canonical_selector_names),
        .has_source_input = module.has_source_input,
        .has_style_input = module.has_style_input,
        .has_type_fact_input = module.has_type_fact_input,
    });
  }
  // Taken from the finished lists, so these two counts match them.
  summary.module_count = summary.modules.size();
  summary.unresolved_type_fact_expression_ids = sorted(unresolved);
  summary.unresolved_type_fact_count = summary.unresolved_type_fact_expression_ids.size();
  return summary;
}

}  // namespace zavel_resolver::module_graph
