// The join both expression families make before they say anything of a type
// fact: the class expression its "expressionId" names and the style that
// expression's module path names, with the flow hedge of its control-flow
// graph; and what both families then say of a joined fact's certainties.
// Each family builds its own rows from the joined facts, so the rules of the
// join (which expression and style win, which facts drop out) hold for both
// alike.
//
// Invariants: look-ups go through hash indexes and compare whole strings
// byte for byte, no path normalised; the last class expression with an id
// and the last style with a path win; a type fact that does not join drops
// out without a trace; joined facts keep type-fact order, query fragments
// come in the order of their rows.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/row_order.hpp"
#include "zavel-engine-input-producers/src/validation.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine_input_producers {

/// A type fact with what it joined to; the pointers are into the input the
/// join read, and into the join's own selector indexes.
struct JoinedTypeFact {
  const TypeFactEntryV2Json* type_fact = nullptr;
  const ClassExpressionInputV2* expression = nullptr;  // the last with the fact's id
  const StyleAnalysisInputV2* style = nullptr;         // the last with the expression's module path
  const StyleSelectorIndex* selectors = nullptr;  // the style's, indexed once for all its facts
  std::optional<SelectorCertaintyFlowHedge> hedge{};   // none without a control-flow graph
};

/// The joined type facts of an input with the selector indexes they point
/// at. Movable, not copyable: moving keeps the indexes where they are.
struct TypeFactJoin {
  std::unordered_map<const StyleAnalysisInputV2*, StyleSelectorIndex> selector_indexes{};
  std::vector<JoinedTypeFact> facts{};  // type-fact order
};

/// Every type fact of `input` that joins.
TypeFactJoin join_type_facts(const EngineInputV2& input);

/// `facts` in the order of the rows the expression families build from them:
/// by expression id (their query id), ties in type-fact order. Sorting the
/// joined facts once spares moving every built row through a sort.
void sort_by_expression_id(std::vector<JoinedTypeFact>& facts);

/// One query per class expression of every source, repeated ids included:
/// the expression's id (twice), kind and module path; by id, ties in input
/// order, the order of the rows built from them.
template <class QueryFragment>
std::vector<QueryFragment> class_expression_query_fragments(const EngineInputV2& input) {
  std::vector<const ClassExpressionInputV2*> expressions;
  for (const SourceAnalysisInputV2& source : input.sources) {
    for (const ClassExpressionInputV2& expression : source.document.class_expressions)
      expressions.push_back(&expression);
  }
  sort_rows_by_key(expressions, [](const ClassExpressionInputV2* expression) -> const std::string& {
    return expression->id;
  });
  std::vector<QueryFragment> fragments;
  fragments.reserve(expressions.size());
  for (const ClassExpressionInputV2* expression : expressions) {
    fragments.push_back({.query_id = expression->id,
                         .expression_id = expression->id,
                         .expression_kind = expression->kind,
                         .style_file_path = expression->scss_module_path});
  }
  return fragments;
}

/// How sure both expression families are of a joined fact's selectors and
/// value. Rows hold it as a base, so that their tables lay its keys out in
/// place (`type_fact_join_fields.hpp`).
struct JoinedCertaintiesV0 {
  std::string selector_certainty{};  // "exact", "inferred" or "possible"
  std::optional<std::string> value_certainty{};
  std::string selector_certainty_shape_kind{};
  std::string selector_certainty_shape_label{};
  std::string value_certainty_shape_kind{};
  std::string value_certainty_shape_label{};
  // The facts' constraint kind, twice: both present or both absent.
  std::optional<std::string> selector_constraint_kind{};
  std::optional<std::string> value_certainty_constraint_kind{};
  bool operator==(const JoinedCertaintiesV0&) const = default;
};

/// The certainties of `joined`, whose facts resolved `selector_count`
/// selector names; its hedge lowers the selector certainty.
JoinedCertaintiesV0 joined_certainties_of(const JoinedTypeFact& joined, uint64_t selector_count);

}  // namespace engine_input_producers
