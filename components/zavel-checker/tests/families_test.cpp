/*
 * Feeds small hand-built inputs to four rule families of the checker, SMT, GRN, MDL and M-tier,
 * and compares the findings with expected codes, severities, texts and order. The tests share no
 * state. Where a test walks a table of cases, the row's name goes into SCOPED_TRACE so that a
 * failure names its row. Sizes are asserted before a finding is read, since taking an element of
 * an empty list is undefined. One SMT test runs the whole path from JSON text through reader,
 * rules and writer, while the others build the input records directly.
 */
#include "zavel-checker/src/grn_rules.hpp"
#include "zavel-checker/src/m_tier_rules.hpp"
#include "zavel-checker/src/mdl_rules.hpp"
#include "zavel-checker/src/smt_rules.hpp"

#include "zavel-abstract-value/src/types.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace families_test {

using namespace zavel_checker::inputs;
using zavel_abstract_value::AbstractClassValueV0;
using zavel_checker::evaluations::ZavelCheckerRuleCodeV0;
using zavel_checker::evaluations::ZavelCheckerSeverityV0;

// -- SMT ---------------------------------------------------------------------------------

struct SmtCase {
  // Printed through SCOPED_TRACE when a row fails; the rules do not receive it.
  const char* name;
  std::string primitive;
  std::vector<std::string> terms;
  // True when the row expects exactly one finding, false when it expects none.
  bool rejected;
};

// The rows fix three things together: a `require:` term ending in `=false` rejects, an `unknown:`
// term anywhere in the list cancels the rejection, and the primitive's name has no say in the
// result.
TEST(SmtRules, ObligationIsRejectedExactlyWhenAKnownRequirementIsFalse) {
  // In the first row `require:b=false` is enough for a finding although `require:a=true` holds;
  // the second row adds `unknown:x` to the same terms and expects none. The prefix alone decides:
  // `unknown:` with nothing after it still silences, and `require:=false` with an empty name still
  // rejects. A bare `a=false` has no prefix and counts for nothing.
  const std::vector<SmtCase> cases = {
      {"one false requirement",
       "scopeFlattenCandidate",
       {"require:a=true", "require:b=false"},
       true},
      {"an unknown term silences it",
       "scopeFlattenCandidate",
       {"require:a=true", "require:b=false", "unknown:x"},
       false},
      {"unknown term first", "scopeFlattenCandidate", {"unknown:", "require:b=false"}, false},
      {"only unprefixed terms", "scopeFlattenCandidate", {"a=false", "b=true", "false"}, false},
      {"capitalised word reads as absent",
       "scopeFlattenCandidate",
       {"require:a=False", "require:b=true"},
       false},
      {"primitive only labels the input",
       "layerFlattenCandidate",
       {"require:a=true", "require:b=false"},
       true},
      {"unlisted primitive still judged", "somethingElse", {"require:=false"}, true},
      {"no terms", "staticSupportsCondition", {}, false},
  };
  for (const SmtCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto findings = zavel_checker::smt_rules::evaluate_zavel_checker_smt_rules(
        {.obligations = {
             {.obligation_id = "o1", .l1_primitive = c.primitive, .canonical_terms = c.terms}}});
    // Must be an ASSERT: it leaves the test on a mismatch, so front() below is not reached with an
    // empty list. The cost is that later rows are then not run.
    ASSERT_EQ(findings.size(), c.rejected ? 1U : 0U);
    if (c.rejected) {
      const auto& finding = findings.front();
      EXPECT_EQ(finding.rule_code, ZavelCheckerRuleCodeV0::CascadeSmtViolation);
      EXPECT_EQ(finding.rule_code_name, "cascade.smt-violation");
      EXPECT_EQ(finding.severity, ZavelCheckerSeverityV0::Warning);
      EXPECT_EQ(finding.obligation_id, "o1");
      EXPECT_EQ(finding.backend_kind_name, "stub");
      // A rejected obligation is the one whose result reads "unsat", so this text and the presence
      // of a finding go together.
      EXPECT_EQ(finding.sat_result_name, "unsat");
      EXPECT_EQ(finding.message, "SMT backend rejected the cascade proof obligation.");
      // The vector is wrapped in parentheses because the preprocessor splits macro arguments at
      // commas inside braces. One-element vectors elsewhere in these tests contain no comma and
      // can do without.
      EXPECT_EQ(finding.mechanism_products,
                (std::vector<std::string>{"zavel-smt.backend-check", "zavel-smt.backend.stub"}));
    }
  }
}

TEST(SmtRules, FindingsFollowObligationOrder) {
  ZavelCheckerSmtInputV0 input;
  // The ids are deliberately not in alphabetical order, so a result sorted by id would give "a"
  // before "z" and fail. The middle obligation holds and must drop out without disturbing its
  // neighbours.
  for (const char* id : {"z", "kept-out", "a"}) {
    // The id is turned into a std::string before the comparison, as comparing it with the literal
    // directly would compare two pointers rather than their text.
    input.obligations.push_back(
        {.obligation_id = id,
         .l1_primitive = "boxShorthandCombination",
         .canonical_terms = {std::string(id) == "kept-out" ? "require:x=true"
                                                           : "require:x=false"}});
  }
  const auto findings = zavel_checker::smt_rules::evaluate_zavel_checker_smt_rules(input);
  ASSERT_EQ(findings.size(), 2U);
  EXPECT_EQ(findings[0].obligation_id, "z");
  EXPECT_EQ(findings[1].obligation_id, "a");
}

// The first item carries a term that would reject an ordinary obligation, and the second has no
// terms at all; neither yields a finding from this entry point.
TEST(SmtRules, LayerInversionInputIsAcceptedWithoutFindings) {
  EXPECT_TRUE(zavel_checker::smt_rules::evaluate_zavel_checker_smt_layer_inversion_rules(
                  {.items = {{.label = "l", .terms = {"require:a=false"}}, {.label = "m"}}})
                  .empty());
}

// From the JSON input to the JSON list: the reader, the family and the list
// writer together, with the finding's keys in their fixed order.
TEST(SmtRules, JsonInputGivesTheWrittenFindingList) {
  const auto input = read_zavel_checker_smt_input_v0(
      R"({"obligations":[{"obligationId":"o7","l1Primitive":"layerFlattenCandidate",)"
      R"("canonicalTerms":["require:a=true","require:b=false"]}]})");
  // The reader returns an optional, and the next step dereferences it, so a failed read has to end
  // the test here.
  ASSERT_TRUE(input.has_value());
  const auto findings = zavel_checker::smt_rules::evaluate_zavel_checker_smt_rules(*input);
  // The expected text below is compared character for character, so the layout has to be the one
  // without added whitespace.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  zavel_checker::evaluations::write_evaluations(
      writer, zavel_checker::evaluations::ZavelCheckerEvaluationProductV0::Smt,
      std::span(findings));
  // `ruleCode` and `ruleCodeName` spell the same rule differently, "cascade-s-m-t-violation" and
  // "cascade.smt-violation". Both spellings are part of the expected output, so neither can be
  // derived from the other by a reader of this JSON without care.
  EXPECT_EQ(writer.take_text(),
            R"({"schemaVersion":"0","product":"zavel-checker.smt-evaluations","evaluations":[)"
            R"({"ruleCode":"cascade-s-m-t-violation","ruleCodeName":"cascade.smt-violation",)"
            R"("severity":"warning","severityName":"warning","obligationId":"o7",)"
            R"("backendKindName":"stub","satResultName":"unsat",)"
            R"("message":"SMT backend rejected the cascade proof obligation.",)"
            R"("mechanismProducts":["zavel-smt.backend-check","zavel-smt.backend.stub"]}]})");
}

// -- GRN ---------------------------------------------------------------------------------

ZavelCheckerGrnVertexStateInputV0 vertex(std::string id, ZavelCheckerGrnVertexStateKindV0 state) {
  // Selector and property are the same for all vertices built here, which leaves the id and the
  // state as the only things the GRN cases vary.
  return {.vertex_id = std::move(id), .selector = ".s", .property = "color", .state = state};
}

// Each of the two rules gives at most one finding, which gathers the ids of all matching vertices
// in input order. The vertices l1 and l2, listed between and after inactive ones, therefore come
// back as one deep conflict placed ahead of the finding for i1 and i2.
TEST(GrnRules, ReportsDeepConflictsThenUnreachableRules) {
  using enum ZavelCheckerGrnVertexStateKindV0;
  struct Case {
    const char* name;
    std::vector<ZavelCheckerGrnVertexStateInputV0> vertices;
    // Needs exactly two entries, index 0 for the deep conflict and index 1 for the unreachable
    // rule, because the loop below reads both without checking the size.
    std::vector<std::vector<std::string>> deep_then_unreachable;  // empty list: no finding
  };
  const std::vector<Case> cases = {
      {"one of each", {vertex("v1", LosingButEligible), vertex("v2", Inactive)}, {{"v1"}, {"v2"}}},
      {"inactive listed first still reported second",
       {vertex("i1", Inactive), vertex("l1", LosingButEligible), vertex("i2", Inactive),
        vertex("l2", LosingButEligible)},
       {{"l1", "l2"}, {"i1", "i2"}}},
      {"applied and top never reported", {vertex("a", Applied), vertex("t", Top)}, {{}, {}}},
      {"only inactive", {vertex("a", Applied), vertex("i", Inactive)}, {{}, {"i"}}},
      {"empty", {}, {{}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto findings = zavel_checker::grn_rules::evaluate_zavel_checker_grn_rules({c.vertices});
    // Position of the next unread finding. It moves only when a rule is expected to report: in the
    // "only inactive" row rule 0 is skipped, rule 1 reads findings[0], and `next` ends at 1.
    std::size_t next = 0;
    for (std::size_t rule = 0; rule < 2; ++rule) {
      if (c.deep_then_unreachable[rule].empty()) {
        continue;
      }
      ASSERT_LT(next, findings.size());
      const auto& finding = findings[next++];
      EXPECT_EQ(finding.vertex_ids, c.deep_then_unreachable[rule]);
      EXPECT_EQ(finding.mechanism_products,
                std::vector<std::string>{"zavel-cascade.grn-outcome-projection"});
      if (rule == 0) {
        EXPECT_EQ(finding.rule_code, ZavelCheckerRuleCodeV0::CascadeDeepConflict);
        EXPECT_EQ(finding.severity, ZavelCheckerSeverityV0::Warning);
        EXPECT_EQ(finding.message, "GRN cascade projection found losing-but-eligible vertices in "
                                   "a stable conflict basin.");
      } else {
        EXPECT_EQ(finding.rule_code, ZavelCheckerRuleCodeV0::CascadeUnreachableRule);
        EXPECT_EQ(finding.severity, ZavelCheckerSeverityV0::Hint);
        EXPECT_EQ(finding.message, "GRN cascade projection found inactive vertices that remain "
                                   "unreachable in the current basin.");
      }
    }
    // Catches surplus findings, which the loop would not look at. For the rows that expect
    // nothing, `next` is still 0 here, so this is their whole check.
    EXPECT_EQ(findings.size(), next);
  }
}

// -- MDL ---------------------------------------------------------------------------------

TEST(MdlRules, ReportsOnlyTotalsStrictlyAboveTheBudget) {
  // Ordered comparisons with NaN are false, so a NaN on either side must count as not above the
  // budget. Rewriting the rule as "not less than or equal" would turn both NaN rows into findings.
  constexpr double NAN_BITS = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double total;
    double budget;
    bool reported;
  };
  // The boundary belongs to the unreported side: 100 against 100 is silent, while 100.25 against
  // 100 is reported, so totals must not be rounded to whole bits before the comparison.
  const std::vector<Case> cases = {
      {"equal", 100, 100, false},        {"one bit above", 101, 100, true},
      {"below", 99.5, 100, false},       {"fraction above", 100.25, 100, true},
      {"NaN total", NAN_BITS, 1, false}, {"NaN budget", 1, NAN_BITS, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto findings = zavel_checker::mdl_rules::evaluate_zavel_checker_mdl_rules(
        {{.source_uri = "file:///ds.css", .total_bits = c.total, .budget_bits = c.budget}});
    ASSERT_EQ(findings.size(), c.reported ? 1U : 0U);
    if (c.reported) {
      const auto& finding = findings.front();
      EXPECT_EQ(finding.rule_code, ZavelCheckerRuleCodeV0::DesignSystemMdlBudget);
      EXPECT_EQ(finding.severity, ZavelCheckerSeverityV0::Hint);
      EXPECT_EQ(finding.source_uri, "file:///ds.css");
      // Exact equality fits here because the finding should carry the input numbers unchanged. The
      // NaN rows could not pass such a check, as NaN differs from itself, but they expect no
      // finding and do not get this far.
      EXPECT_EQ(finding.total_bits, c.total);
      EXPECT_EQ(finding.budget_bits, c.budget);
      EXPECT_EQ(finding.message,
                "Design-system minimum-description length exceeds the configured budget.");
      EXPECT_EQ(finding.mechanism_products,
                std::vector<std::string>{"zavel-query.design-system-minimum-description"});
    }
  }
}

// The middle candidate sits exactly on its budget and drops out. The remaining two keep input
// order, "b" before "a", although sorting by uri or by excess would swap them.
TEST(MdlRules, FindingsFollowCandidateOrder) {
  const auto findings = zavel_checker::mdl_rules::evaluate_zavel_checker_mdl_rules(
      {{.source_uri = "b", .total_bits = 2, .budget_bits = 1},
       {.source_uri = "c", .total_bits = 1, .budget_bits = 1},
       {.source_uri = "a", .total_bits = 3, .budget_bits = 1}});
  ASSERT_EQ(findings.size(), 2U);
  EXPECT_EQ(findings[0].source_uri, "b");
  EXPECT_EQ(findings[1].source_uri, "a");
}

// -- M-tier ------------------------------------------------------------------------------

AbstractClassValueV0 exact(std::string value) {
  return {.shape = AbstractClassValueV0::Exact{std::move(value)}};
}

AbstractClassValueV0 finite_set(std::vector<std::string> values) {
  return {.shape = AbstractClassValueV0::FiniteSet{std::move(values)}};
}

AbstractClassValueV0 prefix(std::string text) {
  return {.shape = AbstractClassValueV0::Prefix{.prefix = std::move(text)}};
}

// Keeps the order and any repeats of the findings, so comparing the result also checks the order
// in which the rules report.
std::vector<ZavelCheckerRuleCodeV0> codes_of(const auto& findings) {
  std::vector<ZavelCheckerRuleCodeV0> codes;
  for (const auto& finding : findings) {
    codes.push_back(finding.rule_code);
  }
  return codes;
}

TEST(MTierRules, RulesFollowProjectionAndMissingMembers) {
  using enum ZavelCheckerRuleCodeV0;
  struct Case {
    const char* name;
    AbstractClassValueV0 value;
    std::vector<std::string> universe;
    std::vector<ZavelCheckerRuleCodeV0> codes;
    // Members of the value that the universe lacks: for the set {a, b} against {a} this is {b}. A
    // prefix value lists no members, so nothing is named as missing even though no selector
    // matches it.
    std::vector<std::string> missing;
  };
  const std::vector<Case> cases = {
      {"exact value outside the universe",
       exact("nope"),
       {"btn"},
       {NoUnknownDynamicClass, NoImpossibleSelector},
       {"nope"}},
      {"not finite, projecting to nothing",
       prefix("zzz-"),
       {"btn"},
       {NoUnknownDynamicClass, NoImpreciseValue},
       {}},
      {"finite set with one member missing",
       finite_set({"a", "b"}),
       {"a"},
       {NoUnknownDynamicClass, NoImpossibleSelector},
       {"b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto findings = zavel_checker::m_tier_rules::evaluate_zavel_checker_m_tier_rules(
        {.value = c.value, .selector_universe = c.universe});
    // Rule 1 follows the projection's certainty, which is not the point of
    // every row; the other two rules must match exactly.
    std::vector<ZavelCheckerRuleCodeV0> codes = codes_of(findings);
    // A row that does not list NoImpreciseValue tolerates it: the code is removed before the
    // comparison. Only the prefix row, which lists it, requires it to be present and in second
    // place.
    if (std::find(c.codes.begin(), c.codes.end(), NoImpreciseValue) == c.codes.end()) {
      std::erase(codes, NoImpreciseValue);
    }
    EXPECT_EQ(codes, c.codes);
    // Runs over all findings, including one whose code was just removed from `codes`, so the
    // missing members have to be the same on each of them.
    for (const auto& finding : findings) {
      EXPECT_EQ(finding.missing_values, c.missing);
    }
  }
}

// No code is filtered out here, so this also shows that an exact value found in the universe is
// not called imprecise. The match is the second selector, not the first.
TEST(MTierRules, ExactFiniteValueInsideTheUniverseHasNoFinding) {
  EXPECT_TRUE(zavel_checker::m_tier_rules::evaluate_zavel_checker_m_tier_rules(
                  {.value = exact("btn"), .selector_universe = {"card", "btn"}})
                  .empty());
}

TEST(MTierRules, FindingsCarryProjectionAndMembersWithFixedTexts) {
  const auto findings = zavel_checker::m_tier_rules::evaluate_zavel_checker_m_tier_rules(
      {.value = exact("nope"), .selector_universe = {"btn"}});
  // Guards front() and back() below, and keeps the loop from passing merely because it had nothing
  // to visit.
  ASSERT_FALSE(findings.empty());
  for (const auto& finding : findings) {
    EXPECT_EQ(finding.finite_values, std::optional<std::vector<std::string>>({"nope"}));
    EXPECT_EQ(finding.missing_values, std::vector<std::string>{"nope"});
  }
  EXPECT_EQ(findings.front().rule_code_name, "no-unknown-dynamic-class");
  EXPECT_EQ(findings.front().severity, ZavelCheckerSeverityV0::Warning);
  EXPECT_EQ(findings.front().message,
            "Dynamic class expression cannot be proven against known CSS Module selectors.");
  // Reading the last finding fixes the order too: the impossible selector comes after the unknown
  // class.
  EXPECT_EQ(findings.back().rule_code, ZavelCheckerRuleCodeV0::NoImpossibleSelector);
  EXPECT_EQ(findings.back().message,
            "Finite dynamic class values include selectors that cannot match the target CSS "
            "Module.");

  const auto imprecise = zavel_checker::m_tier_rules::evaluate_zavel_checker_m_tier_rules(
      {.value = prefix("zzz-"), .selector_universe = {"btn"}});
  // Besides the codes this settles the size at two, which the reads of imprecise[1] depend on.
  ASSERT_EQ(codes_of(imprecise), (std::vector{ZavelCheckerRuleCodeV0::NoUnknownDynamicClass,
                                              ZavelCheckerRuleCodeV0::NoImpreciseValue}));
  EXPECT_EQ(imprecise[1].severity, ZavelCheckerSeverityV0::Hint);
  // Only rules out "exact"; the precise certainty word for a prefix without matches is left open.
  EXPECT_NE(imprecise[1].selector_certainty, "exact");
  // An absent list differs from an empty one: a prefix stands for an open set of values, so there
  // is no finite list to carry.
  EXPECT_EQ(imprecise[1].finite_values, std::nullopt);
  EXPECT_EQ(imprecise[1].message, "Class value domain is not exact; downstream rename/refactor "
                                  "should treat it as imprecise.");
}

// Compares whole findings, not just codes. The values cover a match, a miss, a set lying fully
// inside the universe and a prefix that matches "btn", so both silent and reporting inputs are run
// against a universe that is reordered and holds each name twice.
TEST(MTierRules, UniverseDuplicatesAndOrderDoNotMatter) {
  for (const AbstractClassValueV0& value :
       {exact("btn"), exact("x"), finite_set({"a", "btn"}), prefix("b")}) {
    const auto plain = zavel_checker::m_tier_rules::evaluate_zavel_checker_m_tier_rules(
        {.value = value, .selector_universe = {"a", "btn", "card"}});
    const auto repeated = zavel_checker::m_tier_rules::evaluate_zavel_checker_m_tier_rules(
        {.value = value, .selector_universe = {"card", "btn", "a", "btn", "card", "a"}});
    EXPECT_EQ(plain, repeated);
  }
}

}  // namespace families_test
