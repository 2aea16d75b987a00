/*
 * Checks the fixed table of enforcement evidence against the rule catalogue, and the summary that
 * compares the two. Most tests fetch a fresh table, and some edit it through entry_of before
 * summarising it, so that the effect of a known change on counts and name lists can be stated
 * exactly. The JSON tests turn records into text and compare bytes. The expected numbers, 32 rules
 * split into 10, 9 and 13, must be updated together when a rule is added or changes its kind.
 */
#include "zavel-checker/src/enforcement_coverage.hpp"

#include "zavel-checker/src/rule_metadata.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace enforcement_coverage_test {

using namespace zavel_checker::enforcement_coverage;
using zavel_checker::rule_metadata::ZavelCheckerRuleCodeV0;

using Evidence = std::vector<ZavelCheckerRuleEnforcementEvidenceV0>;

// The entry of `code` in `evidence`; the table has one per rule.
Evidence::iterator entry_of(Evidence& evidence, ZavelCheckerRuleCodeV0 code) {
  const auto entry = std::find_if(evidence.begin(), evidence.end(),
                                  [code](const auto& e) { return e.rule_code == code; });
  EXPECT_NE(entry, evidence.end());
  return entry;
}

// The unqualified write_json call is resolved by the record's type, so this helper serves both the
// whole summary and a single entry.
template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

TEST(EnforcementCoverage, FixedTableCoversEveryRegisteredRule) {
  const ZavelCheckerRuleEnforcementCoverageV0 coverage =
      summarize_zavel_checker_rule_enforcement_coverage_v0();
  EXPECT_EQ(coverage.registered_rule_count, 32U);
  EXPECT_EQ(coverage.mapped_rule_count, 32U);
  // The three kinds add up to the table: 10 + 9 + 13 = 32.
  EXPECT_EQ(coverage.direct_evaluator_rule_count, 10U);
  EXPECT_EQ(coverage.mechanism_evaluator_rule_count, 9U);
  EXPECT_EQ(coverage.product_diagnostic_gate_rule_count, 13U);
  EXPECT_TRUE(coverage.missing_rule_names.empty());
  EXPECT_TRUE(coverage.extra_rule_names.empty());
  EXPECT_TRUE(coverage.coverage_passed);
  EXPECT_EQ(coverage.evidence, list_zavel_checker_rule_enforcement_evidence_v0());
}

// Each entry's code name is its code's name in the catalogue, and the table
// names every code once; only mechanism evaluators name mechanisms.
TEST(EnforcementCoverage, TableNamesEachCatalogueRuleOnceByItsCodeName) {
  const Evidence evidence = list_zavel_checker_rule_enforcement_evidence_v0();
  std::set<std::string> table_names;
  std::set<ZavelCheckerRuleCodeV0> codes;
  for (const auto& entry : evidence) {
    SCOPED_TRACE(entry.rule_code_name);
    EXPECT_EQ(entry.rule_code_name, zavel_checker::rule_metadata::rule_code_name(entry.rule_code));
    // Works in both directions: a mechanism evaluator without mechanisms fails, and so does
    // another kind that names one.
    EXPECT_EQ(entry.mechanism_products.empty(), entry.evidence_kind != "mechanismEvaluator");
    table_names.insert(entry.rule_code_name);
    codes.insert(entry.rule_code);
  }
  std::set<std::string> catalogue_names;
  for (const auto name : zavel_checker::rule_metadata::list_zavel_checker_rule_code_names()) {
    catalogue_names.emplace(name);
  }
  EXPECT_EQ(table_names, catalogue_names);
  // The set comparison above cannot see repeats, since a set drops them. If two entries shared a
  // code, this set would be smaller than the table.
  EXPECT_EQ(codes.size(), evidence.size());
  EXPECT_TRUE(table_names.contains("cascade.smt-violation"));
  EXPECT_FALSE(table_names.contains("cascade-s-m-t-violation"));
}

TEST(EnforcementCoverage, ReportsTheNamesOnWhichTableAndCatalogueDiffer) {
  struct Case {
    const char* name;
    std::function<void(Evidence&)> change;  // applied to the fixed table
    // Counts distinct names, whether or not the catalogue knows them, so it can exceed the 32
    // registered rules.
    uint64_t mapped;
    // Expected counts in the order direct evaluator, mechanism evaluator, product diagnostic gate.
    // They count entries, not distinct names.
    std::vector<uint64_t> direct_mechanism_gate;
    std::vector<std::string> missing;
    std::vector<std::string> extra;
  };
  using enum ZavelCheckerRuleCodeV0;
  const std::vector<Case> cases = {
      {"one rule left out",
       [](Evidence& e) { e.erase(entry_of(e, CascadeSmtViolation)); },
       31,
       {10, 8, 13},
       {"cascade.smt-violation"},
       {}},
      {"two rules left out, named in ascending order",
       [](Evidence& e) {
         e.erase(entry_of(e, UnusedSelector));
         // Looks its entry up after the first erase, because erasing from a vector invalidates
         // iterators at and behind the erased position.
         e.erase(entry_of(e, CircularVar));
       },
       30,
       {9, 9, 12},
       {"circular-var", "unused-selector"},
       {}},
      {"a name outside the catalogue",
       [](Evidence& e) {
         // The copied front entry is a direct evaluator, which raises that count from 10 to 11,
         // and its new name raises the mapped count from 32 to 33. A vector accepts one of its own
         // elements as the argument of push_back, even when it has to grow.
         e.push_back(e.front());
         e.back().rule_code_name = "no-such-rule";
       },
       33,
       {11, 9, 13},
       {},
       {"no-such-rule"}},
      // The JSON form of a code is not its code name.
      {"a JSON form for a code name",
       [](Evidence& e) {
         // Changes the name and leaves the kind, so the counts stay as they were. The real name
         // becomes missing and the new one extra, and 32 distinct names remain.
         entry_of(e, CascadeSmtViolation)->rule_code_name = "cascade-s-m-t-violation";
       },
       32,
       {10, 9, 13},
       {"cascade.smt-violation"},
       {"cascade-s-m-t-violation"}},
      // Kinds are compared as whole texts; the names still cover the catalogue.
      {"a differently cased kind",
       [](Evidence& e) { entry_of(e, NoUnknownDynamicClass)->evidence_kind = "DirectEvaluator"; },
       32,
       {9, 9, 13},
       {},
       {}},
      {"a rule given twice counts twice but maps once",
       [](Evidence& e) { e.push_back(*entry_of(e, MissingModule)); },
       32,
       {10, 9, 14},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fetched anew for each case, so that one case's edit does not carry over into the next.
    Evidence evidence = list_zavel_checker_rule_enforcement_evidence_v0();
    c.change(evidence);
    const auto coverage = summarize_zavel_checker_rule_enforcement_coverage_v0(evidence);
    // Stays at 32 whatever the edit, because it counts the catalogue and not the table passed in.
    EXPECT_EQ(coverage.registered_rule_count, 32U);
    EXPECT_EQ(coverage.mapped_rule_count, c.mapped);
    EXPECT_EQ((std::vector<uint64_t>{coverage.direct_evaluator_rule_count,
                                     coverage.mechanism_evaluator_rule_count,
                                     coverage.product_diagnostic_gate_rule_count}),
              c.direct_mechanism_gate);
    EXPECT_EQ(coverage.missing_rule_names, c.missing);
    EXPECT_EQ(coverage.extra_rule_names, c.extra);
    // Passing depends on the name lists alone. The miscased kind passes although its counts add up
    // to 31, and so does the repeated rule, whose counts add up to 33.
    EXPECT_EQ(coverage.coverage_passed, c.missing.empty() && c.extra.empty());
    EXPECT_EQ(coverage.evidence, evidence);
  }
}

TEST(EnforcementCoverage, EmptyTableMissesEveryRuleInByteOrder) {
  // An empty table is not the same as no argument, which summarises the fixed table.
  const auto coverage = summarize_zavel_checker_rule_enforcement_coverage_v0({});
  EXPECT_EQ(coverage.mapped_rule_count, 0U);
  EXPECT_FALSE(coverage.coverage_passed);
  // Must hold before the first five names are taken below, as a shorter list would put that range
  // out of bounds.
  ASSERT_EQ(coverage.missing_rule_names.size(), 32U);
  EXPECT_TRUE(
      std::is_sorted(coverage.missing_rule_names.begin(), coverage.missing_rule_names.end()));
  EXPECT_EQ(std::vector<std::string>(coverage.missing_rule_names.begin(),
                                     coverage.missing_rule_names.begin() + 5),
            (std::vector<std::string>{
                "cascade.deep-conflict", "cascade.smt-violation", "cascade.unreachable-rule",
                "categorical-cascade-evidence-inconsistency", "circular-var"}));
  EXPECT_EQ(coverage.missing_rule_names.back(), "unused-selector");
}

// The record is written with every key in table order, the rule code as its
// JSON form beside its code name, and the same bytes on every run.
TEST(EnforcementCoverage, WritesTheSameBytesEveryTime) {
  const std::string text = compact_json(summarize_zavel_checker_rule_enforcement_coverage_v0());
  EXPECT_EQ(compact_json(summarize_zavel_checker_rule_enforcement_coverage_v0()), text);
  // The adjacent raw strings join into one text, so key order and the absence of white space are
  // both part of the comparison.
  const std::string head =
      R"({"schemaVersion":"0","product":"zavel-checker.rule-enforcement-coverage",)"
      R"("registeredRuleCount":32,"mappedRuleCount":32,"directEvaluatorRuleCount":10,)"
      R"("mechanismEvaluatorRuleCount":9,"productDiagnosticGateRuleCount":13,)"
      R"("missingRuleNames":[],"extraRuleNames":[],"coveragePassed":true,"evidence":[)"
      R"({"ruleCode":"no-unknown-dynamic-class","ruleCodeName":"no-unknown-dynamic-class",)"
      R"("evidenceKind":"directEvaluator",)"
      R"("productPath":"veridrive.zavel-checker-m-tier-evaluations",)"
      R"("emitFixture":"evaluates_m_tier_unknown_and_impossible_dynamic_classes",)"
      R"("clearFixture":"evaluates_finite_dynamic_class_domains","mechanismProducts":[]},)";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // Closes, in order, the last entry's mechanism list, that entry, the evidence list and the whole
  // record. Together with the head this checks both ends without spelling out all the entries.
  EXPECT_TRUE(text.ends_with("]}]}"));

  Evidence evidence = list_zavel_checker_rule_enforcement_evidence_v0();
  // Covers what the head cannot show: an entry whose code and code name differ, and a mechanism
  // list that is not empty.
  EXPECT_EQ(
      compact_json(*entry_of(evidence, ZavelCheckerRuleCodeV0::CascadeSmtViolation)),
      R"({"ruleCode":"cascade-s-m-t-violation","ruleCodeName":"cascade.smt-violation",)"
      R"("evidenceKind":"mechanismEvaluator",)"
      R"("productPath":"zavel-query-checker-orchestrator.smt-gate",)"
      R"("emitFixture":"smt_gate_emits_violation_for_unsatisfiable_cascade_obligation",)"
      R"("clearFixture":"smt_gate_records_clear_suppression_for_satisfiable_cascade_obligation",)"
      R"("mechanismProducts":["zavel-smt.backend-check"]})");
}

}  // namespace enforcement_coverage_test
