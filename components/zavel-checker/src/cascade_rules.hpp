// The cascade family: the declarations of one style sheet checked against
// each other and against the sheet's custom properties and @property
// registrations. It reports declarations that always lose, layers that
// always lose, var() references that may turn invalid at computed-value
// time, dependency cycles, ties broken only by source order (and, when the
// selector reads as BEM, the inconsistency that shows), values that break a
// registration's syntax and values that break the property grammar.
//
// Declarations compete only with those of the same selector, property and
// condition context, compared as exact texts: the family groups them by that
// key first, so its pairwise work grows with the pairs inside a group, not
// with the square of the sheet.
//
// Invariants: every function is pure; every set and map that findings are
// read from is ordered by byte-wise text order (the grouping by key and the
// verdicts are hashed, and are only asked which declarations compete or were
// rejected), and findings follow input order or that text order, so one
// input always gives the same list.
#pragma once

#include "zavel-checker/src/evaluations.hpp"
#include "zavel-checker/src/inputs.hpp"

#include "zavel-abstract-value/src/value_grammar.hpp"

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zavel_checker::cascade_rules {

using CustomPropertyDependencyGraph = std::map<std::string, std::vector<std::string>, std::less<>>;
// Hashed: the family only looks verdicts up, once per declaration, so a
// sheet of any size costs one look each rather than a walk down a tree of ids.
struct DeclarationIdHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>{}(id); }
};
using StandardPropertyValueVerdicts =
    std::unordered_map<std::string, zavel_abstract_value::value_grammar::CssValueGrammarVerdictV0,
                       DeclarationIdHash, std::equal_to<>>;
using ActiveCustomPropertyRegistrations =
    std::map<std::string, inputs::ZavelCheckerActiveCustomPropertyRegistrationV0, std::less<>>;

/// The family over `input` with the grammar's verdicts on its declarations.
std::vector<evaluations::ZavelCheckerCascadeEvaluationV0>
evaluate_zavel_checker_cascade_rules(const inputs::ZavelCheckerCascadeInputV0& input);

/// The family over `input`, reading the standard-property verdicts from
/// `verdicts` (by declaration id); a declaration missing from it gives no
/// invalid-value finding.
std::vector<evaluations::ZavelCheckerCascadeEvaluationV0>
evaluate_zavel_checker_cascade_rules_with_standard_property_value_verdicts(
    const inputs::ZavelCheckerCascadeInputV0& input, const StandardPropertyValueVerdicts& verdicts);

/// The grammar's verdict on every declaration that is not a custom property;
/// a repeated id keeps its last verdict.
StandardPropertyValueVerdicts standard_property_value_verdicts_v0(
    std::span<const inputs::ZavelCheckerCascadeDeclarationInputV0> declarations);

zavel_abstract_value::value_grammar::CssValueGrammarVerdictV0
standard_property_value_verdict_v0(std::string_view property, std::string_view value);

/// The registrations in force, by name: those with a syntax, an `inherits`
/// text of "true" or "false" (White_Space around it and ASCII case ignored)
/// and, when the syntax needs one, an initial value the syntax accepts. A
/// later one of a name replaces an earlier one.
ActiveCustomPropertyRegistrations active_zavel_checker_custom_property_registrations_v0(
    std::span<const inputs::ZavelCheckerCustomPropertyRegistrationInputV0> registrations);

/// `value` from its first non-White_Space code point up to the next
/// White_Space code point, "(" or "," (a view into it).
std::string_view leading_value_token(std::string_view value);

/// Whether `token` starts with "-webkit-", "-moz-", "-ms-" or "-o-", in any
/// ASCII case.
bool value_token_has_vendor_prefix(std::string_view token);

/// Whether `a` and `b` are a vendor-prefixed value beside its fallback: the
/// same property, different values, one of whose leading tokens carries a
/// vendor prefix. Such pairs are meant to coexist and are never reported.
bool is_progressive_enhancement_pair(const inputs::ZavelCheckerCascadeDeclarationInputV0& a,
                                     const inputs::ZavelCheckerCascadeDeclarationInputV0& b);

/// Whether `target` is reachable from `current` through one or more edges of
/// `graph` (a name missing from it has no edges). `visited` holds the names
/// already walked and gains those this walk meets. The walk keeps its own
/// stack, so a chain of any length costs no call depth.
bool custom_property_reaches_name(std::string_view target, std::string_view current,
                                  const CustomPropertyDependencyGraph& graph,
                                  std::set<std::string, std::less<>>& visited);

}  // namespace zavel_checker::cascade_rules
