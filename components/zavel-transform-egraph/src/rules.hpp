// The rewrite rules of each e-graph pass over the CSS rewrite language: box
// shorthands, :is()/:where() selector lists, calc() arithmetic and stale
// vendor prefixes, and the two appliers written as code: folding of integer
// constants and subtraction of a class from itself.
//
// Invariants: rules are built afresh for every call and owned by the caller.
// Folding is checked 64-bit arithmetic: a sum or difference that leaves 64
// bits changes nothing, so no e-graph ever holds a wrapped number. Pure; any
// thread.
#pragma once

#include "egraph/src/rewrite.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_egraph::rules {

/// Folds the numbers of two classes into one: the first `Num` node (in class
/// order) of the first operand's class plus (or, with `subtract`, minus) that
/// of the second, as a `Num`, under the unit class of `unit` when given
/// ("(unit N U)"), merged with the matched class. Changes nothing when
/// either class holds no `Num` or the result leaves 64 bits.
class ConstFoldSameUnitApplier final : public egraph::Applier {
public:
  ConstFoldSameUnitApplier(std::string first_operand, std::string second_operand,
                           std::optional<std::string> unit, bool subtract);

  /// The first operand, the second, then the unit variable when there is one.
  [[nodiscard]] std::vector<std::string> variables() const override;
  std::vector<egraph::ClassId> apply_one(egraph::EGraph& graph, egraph::ClassId matched,
                                         std::span<const egraph::ClassId> bound) const override;

private:
  std::string first_operand_;
  std::string second_operand_;
  std::optional<std::string> unit_;
  bool subtract_ = false;
};

/// One folding rule named `name` over the variables "?a" and "?b" (and
/// `unit_variable`, when given); none when `searcher` does not read or does
/// not bind the variables.
std::optional<egraph::Rule> calc_const_fold_rule(std::string name, std::string_view searcher,
                                                 bool subtract,
                                                 std::optional<std::string> unit_variable);

/// The rules of `pass_id` in their fixed order: three for
/// "shorthand-combining", four for "selector-is-where-compression", fourteen
/// for "calc-reduction", one for "stale-prefix-removal"; none for any other
/// id. A value minus itself is zero of the operand's unit ("(unit 0 px)" for
/// a length), a plain 0 only for a class that holds no unit.
std::optional<std::vector<egraph::Rule>> rewrite_rules_for_pass(std::string_view pass_id);

}  // namespace zavel_transform_egraph::rules
