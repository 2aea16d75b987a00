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
// out without a trace; joined facts keep type-fact order.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/validation.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine_input_producers {

/// A type fact with what it joined to; the pointers are into the input the
/// join read, which must outlive this.
struct JoinedTypeFact {
  const TypeFactEntryV2Json* type_fact = nullptr;
  const ClassExpressionInputV2* expression = nullptr;  // the last with the fact's id
  const StyleAnalysisInputV2* style = nullptr;         // the last with the expression's module path
  std::optional<SelectorCertaintyFlowHedge> hedge{};   // none without a control-flow graph
};

/// Every type fact of `input` that joins, in input order.
std::vector<JoinedTypeFact> join_type_facts(const EngineInputV2& input);

/// One query per class expression of every source, in input order, repeated
/// ids included: the expression's id (twice), kind and module path.
template <class QueryFragment>
std::vector<QueryFragment> class_expression_query_fragments(const EngineInputV2& input) {
  std::vector<QueryFragment> fragments;
  for (const SourceAnalysisInputV2& source : input.sources) {
    for (const ClassExpressionInputV2& expression : source.document.class_expressions) {
      fragments.push_back({.query_id = expression.id,
                           .expression_id = expression.id,
                           .expression_kind = expression.kind,
                           .style_file_path = expression.scss_module_path});
    }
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
