// Which style files the class-name value of every flow node of an engine
// input is aimed at, which selectors of those files it can name, and how
// sure that is once the control-flow analysis of its expression is taken
// into account. The transform orchestration derives its transform context
// from the same helpers.
//
// Invariants: pure functions of one validated input that never fail: an
// unknown path, an id without a target or an empty universe gives an empty
// list; every list of texts is ascending in byte order without repeats; an
// "exact" or "inferred" certainty survives a flow hedge only when its
// analysis converged without reaching the iteration limit.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/expression_domain.hpp"

#include "zavel-abstract-value/src/reduced_product.hpp"
#include "zavel-abstract-value/src/selector_projection.hpp"
#include "zavel-abstract-value/src/types.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_query_core {

using engine_input_producers::EngineInputV2;
using engine_input_producers::SelectorCertaintyFlowHedge;
using engine_input_producers::expression_domain::SelectorCertaintyFlowHedgeMap;
using zavel_abstract_value::selector_projection::SelectorProjectionCertaintyV0;

/// Per class-expression id, the style module path the expression names;
/// looked up by view.
using ExpressionTargetPaths = std::map<std::string, std::string, std::less<>>;

/// Per style file path, the names its selectors contribute (a selector's
/// canonical name when it has one, else its name), ascending, each once.
using SelectorUniverseByPath = std::map<std::string, std::vector<std::string>>;

/// One flow node projected onto the selectors of its target styles.
struct ZavelQueryExpressionDomainSelectorProjectionEntryV0 {
  std::string graph_id{};
  std::string file_path{};  // the flow graph entry's
  std::string node_id{};
  std::vector<std::string> target_style_paths{};
  zavel_abstract_value::AbstractClassValueKind value_kind{};
  std::optional<zavel_abstract_value::reduced_product::ReducedClassValueProductV0>
      reduced_product{};
  std::vector<std::string> selector_names{};
  SelectorProjectionCertaintyV0 certainty = SelectorProjectionCertaintyV0::Possible;
  bool operator==(const ZavelQueryExpressionDomainSelectorProjectionEntryV0&) const = default;
};

/// "zavel-query.expression-domain-selector-projection": one entry per flow
/// node, graphs in order, nodes in order; "projectionCount" is written from
/// the entries.
struct ZavelQueryExpressionDomainSelectorProjectionV0 {
  std::string input_version{};
  std::vector<ZavelQueryExpressionDomainSelectorProjectionEntryV0> projections{};
  bool operator==(const ZavelQueryExpressionDomainSelectorProjectionV0&) const = default;
};

/// How precise the query layer's analysis is; the query layer fills it and
/// this component fixes its JSON form.
struct ZavelQueryAnalysisPrecisionV0 {
  std::string product{};
  std::string value_domain{};
  std::string flow_sensitivity{};
  std::string context_sensitivity{};
  std::string revision_axis{};
  bool operator==(const ZavelQueryAnalysisPrecisionV0&) const = default;
};

/// Every class expression's target path; of repeated ids the last in input
/// order wins.
ExpressionTargetPaths expression_target_style_paths(const EngineInputV2& input);

/// Every style's selector names; of styles sharing a path the later wins.
SelectorUniverseByPath style_selector_universe_by_path(const EngineInputV2& input);

/// The names of the styles at `paths` (a path without an entry adds none),
/// or of every style when `paths` is empty; ascending, each once.
std::vector<std::string> selector_universe_for_targets(std::span<const std::string> paths,
                                                       const SelectorUniverseByPath& universe);

/// The target paths of `node_id` and of each of `further_ids` that has one;
/// ascending, each once.
std::vector<std::string> target_style_paths_for_flow_node(std::string_view node_id,
                                                          std::span<const std::string> further_ids,
                                                          const ExpressionTargetPaths& targets);

/// `certainty` as a flow hedge leaves it: unchanged without a hedge or with
/// a clean one, "possible" after an analysis that did not converge or
/// reached its iteration limit.
SelectorProjectionCertaintyV0
hedge_selector_projection_certainty(SelectorProjectionCertaintyV0 certainty,
                                    const std::optional<SelectorCertaintyFlowHedge>& hedge);

/// The hedge of every type fact with a control-flow graph, by (file path,
/// expression id): the producers' own, so that projection and producers
/// lower the same certainties.
SelectorCertaintyFlowHedgeMap expression_domain_selector_certainty_flow_hedges(
    const EngineInputV2& input);

ZavelQueryExpressionDomainSelectorProjectionV0
summarize_zavel_query_expression_domain_selector_projection_with_precision(
    const EngineInputV2& input);

void write_json(json_writer::JsonSink& sink,
                const ZavelQueryExpressionDomainSelectorProjectionEntryV0& entry);
void write_json(json_writer::JsonSink& sink,
                const ZavelQueryExpressionDomainSelectorProjectionV0& projection);
void write_json(json_writer::JsonSink& sink, const ZavelQueryAnalysisPrecisionV0& precision);

}  // namespace zavel_query_core
