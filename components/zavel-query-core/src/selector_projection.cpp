#include "zavel-query-core/src/selector_projection.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace zavel_query_core {

namespace {

namespace expression_domain = engine_input_producers::expression_domain;
namespace flow = zavel_abstract_value::flow;
using zavel_abstract_value::selector_projection::project_abstract_value_selectors;

void sort_unique(std::vector<std::string>& texts) {
  std::ranges::sort(texts);
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
}

/// The candidate names of one node. Most nodes aim at one style, whose list
/// is used as it stands, and nodes aiming at none share the list of every
/// style, built once; only a node aiming at several styles builds a union.
class CandidateNames {
public:
  explicit CandidateNames(const SelectorUniverseByPath& universe)
      : universe_(universe), all_styles_(selector_universe_for_targets({}, universe)) {}

  std::span<const std::string> for_targets(const std::vector<std::string>& paths) {
    if (paths.empty()) return all_styles_;
    if (paths.size() == 1) {
      const auto found = universe_.find(paths.front());
      if (found == universe_.end()) return {};
      return found->second;
    }
    several_ = selector_universe_for_targets(paths, universe_);
    return several_;
  }

private:
  const SelectorUniverseByPath& universe_;
  std::vector<std::string> all_styles_;
  std::vector<std::string> several_;
};

}  // namespace

ExpressionTargetPaths expression_target_style_paths(const EngineInputV2& input) {
  ExpressionTargetPaths targets;
  for (const engine_input_producers::SourceAnalysisInputV2& source : input.sources) {
    for (const engine_input_producers::ClassExpressionInputV2& expression :
         source.document.class_expressions) {
      targets.insert_or_assign(expression.id, expression.scss_module_path);
    }
  }
  return targets;
}

SelectorUniverseByPath style_selector_universe_by_path(const EngineInputV2& input) {
  SelectorUniverseByPath universe;
  for (const engine_input_producers::StyleAnalysisInputV2& style : input.styles) {
    std::vector<std::string> names;
    names.reserve(style.document.selectors.size());
    for (const engine_input_producers::StyleSelectorV2& selector : style.document.selectors) {
      names.push_back(selector.canonical_name.value_or(selector.name));
    }
    sort_unique(names);
    universe.insert_or_assign(style.file_path, std::move(names));
  }
  return universe;
}

std::vector<std::string> selector_universe_for_targets(std::span<const std::string> paths,
                                                       const SelectorUniverseByPath& universe) {
  std::vector<std::string> names;
  const auto add = [&names](const std::vector<std::string>& list) {
    names.insert(names.end(), list.begin(), list.end());
  };
  if (paths.empty()) {
    for (const auto& [path, list] : universe) add(list);
  } else {
    for (const std::string& path : paths) {
      if (const auto found = universe.find(path); found != universe.end()) add(found->second);
    }
  }
  sort_unique(names);
  return names;
}

std::vector<std::string> target_style_paths_for_flow_node(std::string_view node_id,
                                                          std::span<const std::string> further_ids,
                                                          const ExpressionTargetPaths& targets) {
  std::vector<std::string> paths;
  const auto add = [&](std::string_view id) {
    if (const auto found = targets.find(id); found != targets.end()) paths.push_back(found->second);
  };
  add(node_id);
  for (const std::string& id : further_ids) add(id);
  sort_unique(paths);
  return paths;
}

SelectorProjectionCertaintyV0
hedge_selector_projection_certainty(SelectorProjectionCertaintyV0 certainty,
                                    const std::optional<SelectorCertaintyFlowHedge>& hedge) {
  if (!hedge || (hedge->converged && !hedge->iteration_limit_reached)) return certainty;
  return SelectorProjectionCertaintyV0::Possible;
}

SelectorCertaintyFlowHedgeMap expression_domain_selector_certainty_flow_hedges(
    const EngineInputV2& input) {
  return expression_domain::collect_expression_domain_selector_certainty_flow_hedges(input);
}

ZavelQueryExpressionDomainSelectorProjectionV0
summarize_zavel_query_expression_domain_selector_projection_with_precision(
    const EngineInputV2& input) {
  const SelectorCertaintyFlowHedgeMap hedges =
      expression_domain_selector_certainty_flow_hedges(input);
  const SelectorUniverseByPath universe = style_selector_universe_by_path(input);
  const ExpressionTargetPaths targets = expression_target_style_paths(input);
  expression_domain::ExpressionDomainFlowAnalysisV0 analysis =
      expression_domain::summarize_expression_domain_flow_analysis_input(input);

  CandidateNames candidates(universe);
  ZavelQueryExpressionDomainSelectorProjectionV0 projection{.input_version = input.version};
  for (expression_domain::ExpressionDomainFlowAnalysisEntryV0& entry : analysis.analyses) {
    for (flow::ClassValueFlowNodeResultV0& node : entry.analysis.nodes) {
      std::vector<std::string> paths =
          target_style_paths_for_flow_node(node.id, node.predecessor_ids, targets);
      auto [names, certainty] =
          project_abstract_value_selectors(node.value, candidates.for_targets(paths));
      const auto hedge = hedges.find({entry.file_path, node.id});
      projection.projections.push_back(
          {.graph_id = entry.graph_id,
           .file_path = entry.file_path,
           .node_id = std::move(node.id),
           .target_style_paths = std::move(paths),
           .value_kind = zavel_abstract_value::class_value_kind(node.value),
           .reduced_product =
               zavel_abstract_value::reduced_product::summarize_reduced_class_value_product(
                   node.value),
           .selector_names = std::move(names),
           .certainty = hedge_selector_projection_certainty(
               certainty, hedge == hedges.end() ? std::nullopt : std::optional(hedge->second))});
    }
  }
  return projection;
}

}  // namespace zavel_query_core
