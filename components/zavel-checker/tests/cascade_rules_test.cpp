/*
 * Runs the cascade rules on small in-memory inputs and compares the findings as ordered lists.
 * Builder functions make the declarations, custom properties and registrations, and summary cuts
 * evaluations down to the parts that the large table compares, so the table need not repeat
 * message texts. One separate test compares whole records instead. The remaining tests call the
 * helpers for value verdicts, leading tokens, active registrations and dependency walks directly.
 * The tests share no state.
 */
#include "zavel-checker/src/cascade_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cascade_rules_test {

using namespace zavel_checker::cascade_rules;
using zavel_checker::evaluations::ZavelCheckerCascadeEvaluationV0;
using zavel_checker::inputs::ZavelCheckerCascadeDeclarationInputV0;
using zavel_checker::inputs::ZavelCheckerCascadeInputV0;
using zavel_checker::inputs::ZavelCheckerCustomPropertyInputV0;
using zavel_checker::inputs::ZavelCheckerCustomPropertyRegistrationInputV0;
using zavel_checker::rule_metadata::ZavelCheckerRuleCodeV0;
using Code = ZavelCheckerRuleCodeV0;

// A declaration of `selector` in the layer of rank `layer_order` (named
// "l" and its rank), or unlayered.
ZavelCheckerCascadeDeclarationInputV0
declaration(std::string id, std::string selector, std::string property, std::string value,
            uint32_t source_order, std::optional<uint32_t> layer_order = {}, bool important = false,
            std::vector<std::string> var_references = {}) {
  // Tests whether a rank is present, not its value, so rank 0 would still be a layer and be named
  // "l0". Without a rank both the name and the order stay empty, which is how an unlayered
  // declaration is written.
  std::optional<std::string> layer_name;
  if (layer_order) layer_name = "l" + std::to_string(*layer_order);
  return {.declaration_id = std::move(id),
          .selector = std::move(selector),
          .property = std::move(property),
          .value = std::move(value),
          .source_order = source_order,
          .layer_name = std::move(layer_name),
          .layer_order = layer_order,
          .important = important,
          .var_references = std::move(var_references)};
}

// What a case checks of a finding: its rule, declarations and names.
struct Finding {
  Code code;
  // The order carries meaning. In an unreachable finding the loser comes first and the winner
  // second, so {"d2", "d1"} says that d2 loses to d1. A circular-variable finding has no
  // declarations and leaves the list empty.
  std::vector<std::string> declaration_ids;
  // The default lets a case leave the names out when no custom property or property name is
  // involved. The empty list is still compared, so an unexpected name fails the case.
  std::vector<std::string> custom_property_names{};
  bool operator==(const Finding&) const = default;
};

// GoogleTest uses this operator to print the lists when a comparison fails; without it a mismatch
// would show the raw bytes of the objects. The rule prints as its enum number, to be looked up in
// ZavelCheckerRuleCodeV0.
std::ostream& operator<<(std::ostream& out, const Finding& finding) {
  out << static_cast<int>(finding.code) << " [";
  for (const auto& id : finding.declaration_ids) out << id << ' ';
  out << "] [";
  for (const auto& name : finding.custom_property_names) out << name << ' ';
  return out << ']';
}

// Keeps the order of the evaluations, so a comparison checks the sequence of findings as well as
// their content. Fields that are not copied, such as the message, cannot fail a case that goes
// through this function.
std::vector<Finding> summary(const std::vector<ZavelCheckerCascadeEvaluationV0>& evaluations) {
  std::vector<Finding> findings;
  for (const auto& evaluation : evaluations) {
    findings.push_back(
        {evaluation.rule_code, evaluation.declaration_ids, evaluation.custom_property_names});
  }
  return findings;
}

// The guaranteed_invalid flag makes a name unfit to read even when it is declared and has no
// dependencies. In the table, --bad is reported for that reason alone, beside --self, which is in
// a cycle, and --z, which is undeclared, while --ok is not reported.
ZavelCheckerCustomPropertyInputV0 custom_property(std::string name,
                                                  std::vector<std::string> dependencies,
                                                  bool guaranteed_invalid = false) {
  return {.name = std::move(name),
          .dependencies = std::move(dependencies),
          .guaranteed_invalid = guaranteed_invalid};
}

// All three descriptors are optional texts, inherits included, so a case can leave one out or pass
// words such as " TRUE " or "maybe" and check how the rules read them.
ZavelCheckerCustomPropertyRegistrationInputV0
registration(std::string name, std::optional<std::string> syntax,
             std::optional<std::string> inherits, std::optional<std::string> initial_value) {
  return {.name = std::move(name),
          .syntax = std::move(syntax),
          .inherits = std::move(inherits),
          .initial_value = std::move(initial_value)};
}

struct FamilyCase {
  // A view is enough here because the names are string literals, which outlive the table.
  std::string_view name;
  ZavelCheckerCascadeInputV0 input;
  std::vector<Finding> expected;
};

// The expected lists also fix the order of findings. In the BEM case both unreachable findings
// come before the ties, and each tie is followed directly by its designer-intent finding. There d1
// and d2 share source order 1 and no finding pairs them, while both lose to d3 at source order 2.
// The same kind of tie on the plain selector .x brings no designer-intent finding.
TEST(CascadeRules, FindingsFollowTheCascade) {
  // In the case with two layers, rank outweighs source order. The normal d2 in layer 2 beats d1 in
  // layer 1 although d2 comes earlier, at source order 1 against 2. Importance reverses the ranks,
  // so d3 in layer 1 beats d4 in layer 2. Each layer thus keeps one winner, d3 in the first and d2
  // in the second, and no dead-layer finding is expected.
  const std::vector<FamilyCase> cases = {
      {"source order decides, the first loses and the pair ties",
       {.declarations = {declaration("d1", ".x", "color", "red", 1),
                         declaration("d2", ".x", "color", "blue", 2)}},
       {{Code::UnreachableDeclaration, {"d1", "d2"}}, {Code::UnspecifiedCascadeTie, {"d1", "d2"}}}},
      {"important wins over a later normal declaration and breaks the tie",
       {.declarations = {declaration("d1", ".x", "color", "red", 1, {}, true),
                         declaration("d2", ".x", "color", "blue", 2)}},
       {{Code::UnreachableDeclaration, {"d2", "d1"}}}},
      {"a layered normal declaration loses to an unlayered one, and its layer is dead",
       {.declarations = {declaration("d1", ".x", "color", "red", 1, 1),
                         declaration("d2", ".x", "color", "blue", 2)}},
       {{Code::UnreachableDeclaration, {"d1", "d2"}}, {Code::DeadCascadeLayer, {"d1"}}}},
      {"a layered important declaration wins over an unlayered important one",
       {.declarations = {declaration("d1", ".x", "color", "red", 1, 1, true),
                         declaration("d2", ".x", "color", "blue", 2, {}, true)}},
       {{Code::UnreachableDeclaration, {"d2", "d1"}}}},
      {"a later layer wins for normal declarations, an earlier one for important ones",
       {.declarations = {declaration("d1", ".x", "color", "red", 2, 1),
                         declaration("d2", ".x", "color", "blue", 1, 2),
                         declaration("d3", ".y", "color", "red", 2, 1, true),
                         declaration("d4", ".y", "color", "blue", 1, 2, true)}},
       {{Code::UnreachableDeclaration, {"d1", "d2"}},
        {Code::UnreachableDeclaration, {"d4", "d3"}}}},
      {"a vendor-prefixed value beside its fallback is progressive enhancement",
       {.declarations = {declaration("d1", ".x", "display", "-webkit-box", 1),
                         declaration("d2", ".x", "display", "flex", 2),
                         declaration("d3", ".y", "display", "-MOZ-box", 1),
                         declaration("d4", ".y", "display", "flex", 2)}},
       {}},
      {"equal values never tie and are never progressive enhancement",
       {.declarations = {declaration("d1", ".x", "display", "-webkit-box", 1),
                         declaration("d2", ".x", "display", "-webkit-box", 2)}},
       {{Code::UnreachableDeclaration, {"d1", "d2"}}}},
      {"declarations compete only within one selector, property and context",
       {.declarations =
            {declaration("d1", ".x", "color", "red", 1),
             declaration("d2", ".y", "color", "blue", 2), declaration("d3", ".x", "margin", "0", 3),
             [] {
               auto nested = declaration("d4", ".x", "color", "blue", 4);
               // The builder has no parameter for the context, so it is set on the result. Without
               // it d4 would compete with d1, being a later declaration of .x color with another
               // value, and the case would gain an unreachable finding and a tie.
               nested.condition_context = {"@media print"};
               return nested;
             }()}},
       {}},
      {"a layer with one declaration no other layer outranks is alive",
       {.declarations = {declaration("d1", ".x", "color", "red", 1, 1),
                         declaration("d2", ".y", "color", "blue", 2, 1),
                         declaration("d3", ".x", "color", "green", 3)}},
       {{Code::UnreachableDeclaration, {"d1", "d3"}}}},
      {"a declared, valid, acyclic custom property is safe to read",
       {.declarations = {declaration("d1", ".x", "color", "var(--a)", 1, {}, false, {"--a"})},
        .custom_properties = {custom_property("--a", {})}},
       {}},
      {"a cycle is reported once and taints every reader, but not what only reaches it",
       {.declarations = {declaration("d1", ".x", "color", "var(--a)", 1, {}, false, {"--a"}),
                         declaration("d2", ".y", "color", "var(--b)", 2, {}, false, {"--b"}),
                         declaration("d3", ".z", "color", "var(--p)", 3, {}, false, {"--p"})},
        .custom_properties = {custom_property("--a", {"--b"}), custom_property("--b", {"--a"}),
                              custom_property("--p", {"--a"})}},
       {{Code::IacvtProne, {"d1"}, {"--a"}},
        {Code::IacvtProne, {"d2"}, {"--b"}},
        {Code::CircularVar, {}, {"--a", "--b"}}}},
      {"undeclared, guaranteed-invalid and self-referencing names, sorted once",
       {.declarations = {declaration("d1", ".x", "color", "var(--z) var(--z)", 1, {}, false,
                                     {"--z", "--z", "--bad", "--self", "--ok"})},
        .custom_properties = {custom_property("--bad", {}, true),
                              custom_property("--self", {"--self"}), custom_property("--ok", {})}},
       {{Code::IacvtProne, {"d1"}, {"--bad", "--self", "--z"}},
        {Code::CircularVar, {}, {"--self"}}}},
      {"the last entry of a custom property decides its dependencies",
       {.custom_properties = {custom_property("--a", {"--a"}), custom_property("--a", {})}},
       {}},
      {"a cycle is reported without declarations",
       {.custom_properties = {custom_property("--a", {"--a"})}},
       {{Code::CircularVar, {}, {"--a"}}}},
      {"a value against an active registration with inherits around white space",
       {.declarations = {declaration("d1", ".x", "--n", "red", 1)},
        .custom_properties = {custom_property("--n", {})},
        .custom_property_registrations = {registration("--n", "<length>", " TRUE ", "0px")}},
       {{Code::RegisteredPropertyTypeMismatch, {"d1"}, {"--n"}}}},
      {"a registration whose inherits is not a boolean is not in force",
       {.declarations = {declaration("d1", ".x", "--n", "red", 1)},
        .custom_properties = {custom_property("--n", {})},
        .custom_property_registrations = {registration("--n", "<length>", "yes", "0px")}},
       {}},
      {"the later active registration of a name decides",
       {.declarations = {declaration("d1", ".x", "--n", "red", 1),
                         declaration("d2", ".x", "--m", "red", 1)},
        .custom_property_registrations = {registration("--n", "<color>", "false", "red"),
                                          registration("--n", "<length>", "false", "0px"),
                                          registration("--m", "<length>", "false", "0px"),
                                          registration("--m", "<color>", "false", "red"),
                                          registration("--m", "<length>", "maybe", "0px")}},
       {{Code::RegisteredPropertyTypeMismatch, {"d1"}, {"--n"}}}},
      {"an undecidable value gives no registration or grammar finding",
       {.declarations = {declaration("d1", ".x", "--n", "var(--q)", 1, {}, false, {"--q"}),
                         declaration("d2", ".x", "width", "var(--q)", 2, {}, false, {"--q"})},
        .custom_properties = {custom_property("--q", {})},
        .custom_property_registrations = {registration("--n", "<length>", "true", "0px")}},
       {}},
      {"a value the property grammar rejects",
       {.declarations = {declaration("d1", ".x", "width", "red", 1)}},
       {{Code::InvalidPropertyValue, {"d1"}, {"width"}}}},
      {"a tie on a BEM selector is also a designer-intent inconsistency",
       {.declarations = {declaration("d1", ".card__title", "color", "red", 1),
                         declaration("d2", ".card__title", "color", "blue", 1),
                         declaration("d3", ".card__title", "color", "green", 2)}},
       {{Code::UnreachableDeclaration, {"d1", "d3"}},
        {Code::UnreachableDeclaration, {"d2", "d3"}},
        {Code::UnspecifiedCascadeTie, {"d1", "d3"}},
        {Code::DesignerIntentInconsistency, {"d1", "d3"}},
        {Code::UnspecifiedCascadeTie, {"d2", "d3"}},
        {Code::DesignerIntentInconsistency, {"d2", "d3"}}}},
  };
  // Two cases are easy to misread. In the cycle case --a and --b depend on each other and --p
  // depends on --a, yet d3, which reads --p, is not reported, because --p is not itself part of
  // the cycle. In the case of repeated registrations, --n ends as a length, so red mismatches,
  // while the last entry for --m has the inherits text "maybe" and is passed over, which leaves
  // the color syntax, and red fits it.
  for (const auto& [name, input, expected] : cases) {
    // A mismatch does not stop the loop, so one run shows every failing case, each under its name.
    EXPECT_EQ(summary(evaluate_zavel_checker_cascade_rules(input)), expected) << name;
  }
}

TEST(CascadeRules, RecordsCarryTheirRuleTexts) {
  // Two values in the same layer on a BEM selector give three findings: the unreachable
  // declaration, the tie and the designer-intent inconsistency. Rank 3 makes the builder name the
  // layer "l3", which the records below must carry.
  const auto findings = evaluate_zavel_checker_cascade_rules(
      {.declarations = {declaration("d1", ".card__title", "color", "red", 1, 3),
                        declaration("d2", ".card__title", "color", "blue", 2, 3)}});
  // Stops the test here on a wrong count, since the lines below index into the list.
  ASSERT_EQ(findings.size(), 3U);
  // Compares the whole record, including the message and the layer name that summary drops.
  EXPECT_EQ(findings[0],
            zavel_checker::evaluations::cascade_evaluation_with_mechanism_products(
                Code::UnreachableDeclaration, true, {"d1", "d2"}, "l3", {},
                "Declaration is always outranked by another declaration with the same selector "
                "and property.",
                {}));
  // Index 2 is the designer-intent finding, as index 1 holds the tie. Unlike the unreachable
  // finding, it names a mechanism product.
  EXPECT_EQ(findings[2],
            zavel_checker::evaluations::cascade_evaluation_with_mechanism_products(
                Code::DesignerIntentInconsistency, true, {"d1", "d2"}, "l3", {},
                "Variational designer-intent posterior classifies this selector as BEM, but the "
                "declarations rely on source order as the final tie-breaker.",
                {"zavel-variational.designer-intent-posterior"}));
}

TEST(CascadeRules, VerdictsComeFromTheCallerWhenGiven) {
  ZavelCheckerCascadeInputV0 input{.declarations = {declaration("d1", ".x", "width", "red", 1),
                                                    declaration("d2", ".x", "--w", "red", 2)}};
  const auto verdicts = standard_property_value_verdicts_v0(input.declarations);
  // Only d1 gets a verdict: width is a standard property, while --w is a custom property and has
  // no entry even though its value is the same.
  EXPECT_EQ(verdicts.size(), 1U);
  EXPECT_TRUE(verdicts.contains("d1"));
  // With no verdicts passed in, width: red goes unreported, although the entry point without that
  // argument reports the same declaration in the table above. This shows that the evaluator relies
  // on the verdicts it is handed and does not work out missing ones. The two declarations differ
  // in property, so they do not compete either.
  EXPECT_EQ(summary(evaluate_zavel_checker_cascade_rules_with_standard_property_value_verdicts(
                input, {})),
            std::vector<Finding>{});
}

TEST(CascadeRules, LeadingTokensAndVendorPrefixes) {
  struct Case {
    std::string_view value;
    std::string_view token;
    // Judges the leading token, not the whole value: "flex -webkit-box" is false because its
    // prefixed word comes second.
    bool prefixed;
  };
  // Leading white space is skipped, including the non-ASCII U+00A0 and U+3000, and the token ends
  // at white space, a comma or an opening parenthesis. So "-ms-grid,x" gives "-ms-grid", and the
  // gradient value gives its function name with its letter case kept. A bare "-webkit" has no
  // prefix, since no second hyphen and name follow, and an empty value gives an empty token.
  const std::vector<Case> cases = {
      {"-webkit-box", "-webkit-box", true},
      {"\u00A0\u3000-Moz-linear-gradient(red, blue)", "-Moz-linear-gradient", true},
      {"-ms-grid,x", "-ms-grid", true},
      {"-O-thing\u2003rest", "-O-thing", true},
      {"flex -webkit-box", "flex", false},
      {"-webkit", "-webkit", false},
      {"", "", false},
  };
  for (const auto& [value, token, prefixed] : cases) {
    EXPECT_EQ(leading_value_token(value), token) << value;
    // Works on the token just extracted, not on the expected one, so a wrong token can make both
    // checks fail.
    EXPECT_EQ(value_token_has_vendor_prefix(leading_value_token(value)), prefixed) << value;
  }
}

TEST(CascadeRules, ActiveRegistrations) {
  // Two entries are accepted: --a, whose inherits text is trimmed and read without regard to case,
  // and --b, whose universal syntax needs no initial value. The others break one condition each:
  // --c lacks a syntax, --d lacks inherits, --e has a typed syntax but no initial value, the
  // initial value of --f is not a length, and the inherits text of --g is not a boolean.
  const auto active = active_zavel_checker_custom_property_registrations_v0(
      std::vector{registration("--a", "<length>", "\u00A0FaLsE\u2003", "1px"),
                  registration("--b", "*", "true", std::nullopt),
                  registration("--c", std::nullopt, "true", "1px"),
                  registration("--d", "<length>", std::nullopt, "1px"),
                  registration("--e", "<length>", "true", std::nullopt),
                  registration("--f", "<length>", "true", "red"),
                  registration("--g", "<length>", "truee", "1px")});
  ASSERT_EQ(active.size(), 2U);
  // The active record holds inherits as a bool, no longer as text. The outer parentheses keep the
  // macro from splitting the braced initialiser at its commas.
  EXPECT_EQ(active.at("--a"),
            (zavel_checker::inputs::ZavelCheckerActiveCustomPropertyRegistrationV0{
                .name = "--a", .syntax = "<length>", .initial_value = "1px", .inherits = false}));
  EXPECT_TRUE(active.at("--b").inherits);
}

// A chain of custom properties far longer than any call stack could walk
// one frame per name.
TEST(CascadeRules, LongDependencyChainsNeedNoCallDepth) {
  constexpr int LENGTH = 100'000;
  const auto name = [](int at) { return "--p" + std::to_string(at); };
  ZavelCheckerCascadeInputV0 input;
  CustomPropertyDependencyGraph graph;
  for (int at = 0; at < LENGTH; ++at) {
    // The modulo closes the ring: the last name, --p99999, depends on --p0, so the input forms a
    // single cycle through all the names.
    input.custom_properties.push_back(custom_property(name(at), {name((at + 1) % LENGTH)}));
    // The graph leaves out that closing edge and is an open chain from --p0 to --p99999, so the
    // walks below have a definite end.
    if (at + 1 < LENGTH) graph[name(at)] = {name(at + 1)};
  }
  std::set<std::string, std::less<>> visited;
  // The name to be reached comes first and the starting name second: this walks from --p0 along
  // the whole chain to its last name.
  EXPECT_TRUE(custom_property_reaches_name(name(LENGTH - 1), name(0), graph, visited));
  // Names left from the first walk could make the next call return false because they count as
  // visited, not because no path exists.
  visited.clear();
  // A name does not reach itself merely by being the start; that takes a path back to it, which
  // the open chain lacks.
  EXPECT_FALSE(custom_property_reaches_name(name(0), name(0), graph, visited));

  const auto findings = evaluate_zavel_checker_cascade_rules(std::move(input));
  ASSERT_EQ(findings.size(), 1U);
  EXPECT_EQ(findings[0].rule_code, Code::CircularVar);
  // The cycle is one finding that lists all 100,000 names, not one finding per name. With no
  // declarations in the input, there are no readers to report beside it.
  EXPECT_EQ(findings[0].custom_property_names.size(), static_cast<std::size_t>(LENGTH));
}

}  // namespace cascade_rules_test
