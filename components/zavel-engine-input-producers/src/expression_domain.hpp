// The expression-domain family: the value domain of every string expression
// the engine input has a type fact for, with no join against expressions or
// styles. From each type fact come its rows (what kind of value it is and
// which constraints bound it), a one-node flow graph of its facts and, when
// the type checker reported one, its control-flow graph as the value-flow
// analyses read it. The analysis of that control-flow graph is also what the
// selector-certainty projections of the other families hedge on.
//
// Invariants: every function is a pure function of one validated input and
// keeps no state; lists follow type-fact order unless said otherwise.
// Validation has refused two control-flow graphs under one (file path,
// expression id) and a graph that gives one block id twice, so the hedges
// have unique keys and every graph built here has unique node ids.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/validation.hpp"

#include "zavel-abstract-value/src/flow.hpp"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine_input_producers::expression_domain {

namespace flow = zavel_abstract_value::flow;
using engine_contract_v2_idl_generated::TypeFactControlFlowBlockV2Json;

// -- Flow graphs --------------------------------------------------------------------

/// The one-node flow graph of a type fact: its node, named by the expression
/// id, assigns the fact's facts and has no predecessors. `graph_id` is
/// "<file path>:<expression id>:expression-domain-flow".
struct ExpressionDomainFlowGraphEntryV0 {
  std::string graph_id{};
  std::string file_path{};
  flow::ClassValueFlowGraphV0 graph{};
  bool operator==(const ExpressionDomainFlowGraphEntryV0&) const = default;
};

/// A type fact's control-flow graph: one block per input block, in input
/// order, each holding one node named "<expression id>:<block id>".
/// `graph_id` is "<file path>:<expression id>:expression-domain-control-flow".
struct ExpressionDomainControlFlowGraphEntryV0 {
  std::string graph_id{};
  std::string file_path{};
  std::string expression_id{};
  flow::ClassValueControlFlowGraphV0 graph{};
  bool operator==(const ExpressionDomainControlFlowGraphEntryV0&) const = default;
};

/// Per (file path, expression id) of a type fact with a control-flow graph.
using SelectorCertaintyFlowHedgeMap =
    std::map<std::pair<std::string, std::string>, SelectorCertaintyFlowHedge>;

/// One flow graph per type fact, none filtered out.
std::vector<ExpressionDomainFlowGraphEntryV0>
collect_expression_domain_flow_graphs(const EngineInputV2& input);

/// One control-flow graph per type fact that has one. A node's predecessors
/// are the nodes of the blocks naming its block as successor, in block order
/// and once per naming; successor ids that name no block are kept on the
/// block and lead nowhere. Boundary effects other than "concatAtTokenBoundary"
/// and "concatInsideToken" read as unknownBoundary.
std::vector<ExpressionDomainControlFlowGraphEntryV0>
collect_expression_domain_control_flow_graphs(const EngineInputV2& input);

/// The transfer of one block whose type fact has `type_fact_facts`: an
/// assignment of the block's own facts when it has any and its kind is
/// "assignFacts" or "concatFacts"; else an assignment or concatenation of the
/// type fact's facts by that kind; none for any other kind.
std::optional<flow::ClassValueFlowTransferV0>
type_fact_control_flow_transfer(const TypeFactControlFlowBlockV2Json& block,
                                const StringTypeFactsV2Json& type_fact_facts);

/// Per control-flow graph, whether its flow analysis converged and whether
/// some node's value was widened at the iteration limit.
SelectorCertaintyFlowHedgeMap
collect_expression_domain_selector_certainty_flow_hedges(const EngineInputV2& input);

}  // namespace engine_input_producers::expression_domain
