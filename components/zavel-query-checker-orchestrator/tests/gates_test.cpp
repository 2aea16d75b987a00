/*
 * Runs the query gates on small hand-built inputs and compares their records: the fixed texts, the
 * emitted and clear code names, the counts and the verdict. Builder functions make the inputs and
 * tables of cases feed them to the gates. The findings a gate should carry come from the checker's
 * rule family, called directly on the same input, or are made by hand for the cascade gate's
 * finishing step, which is how unregistered names get into a gate. The three hint gates share one
 * checking template that takes the expected fixed texts as a row.
 */
#include "zavel-query-checker-orchestrator/src/gates.hpp"

#include "zavel-checker/src/cascade_rules.hpp"
#include "zavel-checker/src/hint_rules.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gates_test {

using namespace zavel_query_checker_orchestrator::gates;
using zavel_checker::evaluations::ZavelCheckerCascadeEvaluationV0;
using zavel_checker::inputs::ZavelCheckerCascadeDeclarationInputV0;
using zavel_checker::inputs::ZavelCheckerCascadeInputV0;
using zavel_checker::inputs::ZavelCheckerSmtInputV0;
using zavel_checker::inputs::ZavelCheckerSmtObligationInputV0;
using Texts = std::vector<std::string_view>;
using Names = std::vector<std::string>;

// The gates report the size of the whole catalogue, not of their own gated lists of one or eight
// names, and report it even when nothing was found. Adding or removing a catalogue rule changes
// this number, and with it the literal 32 in the M-tier gate's test.
constexpr uint64_t CATALOGUE_SIZE = 32;

// The order matters: `gated_rule_codes` is compared with this list as it stands, and the expected
// clear lists below are this list with the emitted names taken out, in the same order.
const Texts CASCADE_GATED = {"unreachable-declaration",
                             "dead-cascade-layer",
                             "iacvt-prone",
                             "circular-var",
                             "registered-property-type-mismatch",
                             "invalid-property-value",
                             "unspecified-cascade-tie",
                             "designer-intent-inconsistency"};

ZavelCheckerSmtObligationInputV0 obligation(std::string id, bool refuted) {
  // The two variants differ only in their single term, so a finding for one and none for the other
  // can come from that term alone.
  return {.obligation_id = std::move(id),
          .l1_primitive = "scopeFlattenCandidate",
          .canonical_terms = {refuted ? "require:a=false" : "require:a=true"}};
}

// `evaluation_count` is kept apart from `emitted` because one name can stand for several findings.
struct SmtGateCase {
  std::string_view name;
  ZavelCheckerSmtInputV0 input;
  Names emitted;
  uint64_t evaluation_count;
};

TEST(Gates, SmtGateCountsEveryFindingAndEachCodeOnce) {
  // The last case sets the two counts apart: o1, o3 and o4 are refuted and o2 is not, which makes
  // three findings but one emitted name.
  const std::vector<SmtGateCase> cases = {
      {"no obligations", {}, {}, 0},
      {"nothing refuted", {.obligations = {obligation("o1", false)}}, {}, 0},
      {"three refuted obligations, one code",
       {.obligations = {obligation("o1", true), obligation("o2", false), obligation("o3", true),
                        obligation("o4", true)}},
       {"cascade.smt-violation"},
       3},
  };
  for (const SmtGateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ZavelQueryCheckerSmtGateV0 gate = run_zavel_query_checker_smt_gate_v0(c.input);
    EXPECT_EQ(gate.emitted_rule_codes, c.emitted);
    EXPECT_EQ(gate.evaluation_count, c.evaluation_count);
    // A failed ASSERT leaves the whole test, so the indexing after the loop is reached only when
    // the third case gave its three findings.
    ASSERT_EQ(gate.evaluations.size(), c.evaluation_count);
    EXPECT_EQ(gate.unregistered_rule_code_count, 0U);
    EXPECT_TRUE(gate.gate_passed);
    EXPECT_EQ(gate.registered_rule_code_count, CATALOGUE_SIZE);
  }
  // The findings are the family's, in obligation order.
  const auto gate = run_zavel_query_checker_smt_gate_v0(cases[2].input);
  EXPECT_EQ(gate.evaluations[0].obligation_id, "o1");
  // The obligation that holds leaves no gap: o3 follows o1 directly.
  EXPECT_EQ(gate.evaluations[1].obligation_id, "o3");
  EXPECT_EQ(gate.evaluations[2].obligation_id, "o4");
}

// The fixed texts of the two SMT gates differ only in their lane and product.
TEST(Gates, SmtGatesCarryTheirRows) {
  struct Row {
    std::string_view name;
    ZavelQueryCheckerSmtGateV0 gate;
    std::string_view lane;
    std::string_view product;
  };
  // Both entry points return the same record type, so one table can hold their results. The layer
  // inversion item carries the term that refutes an obligation in the other gate, yet its record
  // is expected to hold no findings and to pass.
  const std::vector<Row> rows = {
      {"smt", run_zavel_query_checker_smt_gate_v0({}), "smtCascadeProofObligation",
       "zavel-query-checker-orchestrator.smt-gate"},
      {"layer inversion",
       run_zavel_query_checker_smt_layer_inversion_gate_v0(
           {.items = {{.label = "l", .terms = {"require:a=false"}}}}),
       "smtZ3LayerInversionProductLane",
       "zavel-query-checker-orchestrator.smt-layer-inversion-gate"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.gate.gated_rule_codes, Texts{"cascade.smt-violation"});
    // The parentheses are needed: braces do not shield commas from the preprocessor, which would
    // split the list into several macro arguments. The one-name list above has no comma and does
    // without.
    EXPECT_EQ(row.gate.product_lanes,
              (Texts{"checkerRuleRegistry", "activeSmtBackendScope", row.lane,
                     "registeredRuleDiagnosticGate", "queryDiagnosticHandoff"}));
    EXPECT_EQ(row.gate.schema_version, "0");
    EXPECT_EQ(row.gate.product, row.product);
    EXPECT_EQ(row.gate.gate_kind, "registered-rule-diagnostic-gate");
    EXPECT_EQ(row.gate.mechanism_scope, "stub");
    EXPECT_EQ(row.gate.product_surface, "defaultSolverFreeStubProductGate");
    EXPECT_FALSE(row.gate.default_product_decision_mechanism);
    EXPECT_TRUE(row.gate.evaluations.empty());
    EXPECT_TRUE(row.gate.gate_passed);
  }
}

// Nothing checks `code_name` against the catalogue here, so a test can hand the gate names that no
// rule family would produce.
ZavelCheckerCascadeEvaluationV0 finding_named(std::string code_name, std::string id) {
  return {.rule_code_name = std::move(code_name), .declaration_ids = {std::move(id)}};
}

// `emitted` is written in byte order and `clear` in gated order, whatever the order of
// `code_names`. `unregistered` also gives the expected verdict, since the gate passes exactly when
// it is 0.
struct CascadeFinishCase {
  std::string_view name;
  Names code_names;  // one finding each, in this order
  Names emitted;
  uint64_t unregistered;
  Texts clear;
};

TEST(Gates, CascadeGateJudgesCodeNamesAndClearsTheRest) {
  // In the case of repeats, three findings carry two distinct names, so `evaluation_count` is 3,
  // two names are emitted and 8 - 2 = 6 stay clear. With one unknown and one gated name, only the
  // gated one leaves the clear list, so 7 stay. In the last case the capital C sorts before the
  // small one, and the trailing space alone is enough to make a name unknown.
  const std::vector<CascadeFinishCase> cases = {
      {"nothing emitted clears every gated code", {}, {}, 0, CASCADE_GATED},
      {"repeats count once and keep the gated order of the rest",
       {"unspecified-cascade-tie", "unreachable-declaration", "unspecified-cascade-tie"},
       {"unreachable-declaration", "unspecified-cascade-tie"},
       0,
       {"dead-cascade-layer", "iacvt-prone", "circular-var", "registered-property-type-mismatch",
        "invalid-property-value", "designer-intent-inconsistency"}},
      {"a registered code outside the gated ones passes and clears nothing",
       {"cascade.smt-violation"},
       {"cascade.smt-violation"},
       0,
       CASCADE_GATED},
      {"an unknown code fails the gate",
       {"no-such-rule", "circular-var"},
       {"circular-var", "no-such-rule"},
       1,
       {"unreachable-declaration", "dead-cascade-layer", "iacvt-prone",
        "registered-property-type-mismatch", "invalid-property-value", "unspecified-cascade-tie",
        "designer-intent-inconsistency"}},
      {"a JSON form is not a code name",
       {"cascade-s-m-t-violation"},
       {"cascade-s-m-t-violation"},
       1,
       CASCADE_GATED},
      {"names are compared byte for byte",
       {"Circular-Var", "circular-var "},
       {"Circular-Var", "circular-var "},
       2,
       CASCADE_GATED},
  };
  for (const CascadeFinishCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZavelCheckerCascadeEvaluationV0> findings;
    // The index gives each finding its own id (d0, d1, d2), so two findings with the same code
    // name still differ, and the comparison of `evaluations` below notices a dropped or swapped
    // one.
    for (std::size_t i = 0; i < c.code_names.size(); ++i)
      findings.push_back(finding_named(c.code_names[i], "d" + std::to_string(i)));
    const ZavelQueryCheckerCascadeGateV0 gate = finish_zavel_query_checker_cascade_gate(findings);
    EXPECT_EQ(gate.emitted_rule_codes, c.emitted);
    EXPECT_EQ(gate.unregistered_rule_code_count, c.unregistered);
    EXPECT_EQ(gate.gate_passed, c.unregistered == 0);
    EXPECT_EQ(gate.clear_rule_codes, c.clear);
    EXPECT_EQ(gate.evaluations, findings);  // kept, unknown codes included
    EXPECT_EQ(gate.evaluation_count, findings.size());
    EXPECT_EQ(gate.registered_rule_code_count, CATALOGUE_SIZE);
    EXPECT_EQ(gate.gated_rule_codes, CASCADE_GATED);
    EXPECT_EQ(gate.product_lanes,
              (Texts{"checkerRuleRegistry", "checkerCascadeEvaluation",
                     "registeredRuleDiagnosticGate", "queryDiagnosticHandoff"}));
    EXPECT_EQ(gate.product, "zavel-query-checker-orchestrator.cascade-gate");
    EXPECT_EQ(gate.gate_kind, "registered-rule-diagnostic-gate");
    EXPECT_EQ(gate.schema_version, "0");
  }
}

ZavelCheckerCascadeDeclarationInputV0 declaration(std::string id, std::string value,
                                                  uint32_t source_order) {
  // Selector and property are the same for all declarations, so they compete for one property of
  // one selector. What a test varies is the id, the value and the source order.
  return {.declaration_id = std::move(id),
          .selector = ".x",
          .property = "color",
          .value = std::move(value),
          .source_order = source_order};
}

// Through the family: two declarations tied by source order are one
// unreachable declaration and one tie.
TEST(Gates, CascadeGateRunsTheFamilyWithTheGivenVerdicts) {
  const ZavelCheckerCascadeInputV0 input = {
      .declarations = {declaration("d1", "red", 1), declaration("d2", "blue", 2)}};
  // The verdicts are computed once from the input's own declarations and given to both the gate
  // and the family. With different verdicts the two lists of findings could differ for reasons
  // that have nothing to do with the gate.
  const auto verdicts =
      zavel_checker::cascade_rules::standard_property_value_verdicts_v0(input.declarations);
  const ZavelQueryCheckerCascadeGateV0 gate =
      run_zavel_query_checker_cascade_gate_with_standard_property_value_verdicts_v0(input,
                                                                                    verdicts);
  // This shows that the gate passes the findings on unchanged. The literal names below it pin what
  // the family found, which comparing two computed lists would not do.
  EXPECT_EQ(gate.evaluations,
            zavel_checker::cascade_rules::
                evaluate_zavel_checker_cascade_rules_with_standard_property_value_verdicts(
                    input, verdicts));
  EXPECT_EQ(gate.emitted_rule_codes, (Names{"unreachable-declaration", "unspecified-cascade-tie"}));
  // The two emitted names and these six make up the eight gated ones.
  EXPECT_EQ(gate.clear_rule_codes,
            (Texts{"dead-cascade-layer", "iacvt-prone", "circular-var",
                   "registered-property-type-mismatch", "invalid-property-value",
                   "designer-intent-inconsistency"}));
  EXPECT_TRUE(gate.gate_passed);
}

// -- The gates of the hint families ---------------------------------------------------

using zavel_checker::inputs::ZavelCheckerCategoricalInputV0;
using zavel_checker::inputs::ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0;
using zavel_checker::inputs::ZavelCheckerReplicaEnsembleInputV0;
using zavel_checker::inputs::ZavelCheckerReplicaEnsembleReportDigestV0;
using zavel_checker::inputs::ZavelCheckerRgFlowInputV0;
using CouplingItems = std::vector<ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0>;

// Only the environment coupling changes: the spectral radius is the relative
// change, so 2x reports and an unchanged space does not.
ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0 coupling(std::string path, uint64_t before,
                                                                 uint64_t after) {
  // The items the RG-flow test calls relevant grow at least threefold (1 to 3, 5 to 20, 2 to 9),
  // while 10 to 10 is the settled one.
  return {
      .workspace_path = std::move(path), .before = {.k_env = before}, .after = {.k_env = after}};
}

// Builds one mapping per entry of `pair_counts`, with that many pairs. {0, 1, 3, 2} gives m1
// without pairs, m2 with one, m3 with three and m4 with two.
ZavelCheckerCategoricalInputV0 mappings_with_pairs(std::vector<std::size_t> pair_counts) {
  ZavelCheckerCategoricalInputV0 input;
  for (std::size_t count : pair_counts) {
    auto& mapping = input.mappings.emplace_back();
    // The mapping is already in the vector when its size is read, so ids start at m1. The
    // reference stays valid because `mappings` does not grow again until the next round.
    mapping.mapping_id = "m" + std::to_string(input.mappings.size());
    for (std::size_t i = 0; i < count; ++i)
      mapping.pairs.push_back(
          {.primitive_name = "p" + std::to_string(i), .categorical_role = "r" + std::to_string(i)});
  }
  return input;
}

ZavelCheckerReplicaEnsembleReportDigestV0 digest(double mean_q, uint64_t pairs) {
  // The recommendation is the same in every digest, including those that are reported, so the
  // findings of the replica test follow from the two numbers and not from this text.
  return {.workspace_root = "/w",
          .recommendation = "noActionNeeded",
          .mechanism_scope = "s",
          .product_surface = "p",
          .mean_q = mean_q,
          .top_disagreement_pair_count = pairs};
}

// The fixed texts of a gate's row.
struct GateRowExpectation {
  Texts gated;
  Texts lanes;
  std::string_view product;
  // Empty for a gate whose record has no mechanism fields; `expect_gate` checks that the row and
  // the record type agree on this.
  std::optional<std::pair<std::string_view, std::string_view>> mechanism;  // scope, surface
};

const GateRowExpectation RG_FLOW_ROW = {
    {"rg-flow-relevant-operator"},
    {"checkerRuleRegistry", "rgFlowCouplingSpectrum", "rgFlowOptInDeepAnalysisHintScope",
     "registeredRuleDiagnosticGate", "queryDiagnosticHandoff"},
    "zavel-query-checker-orchestrator.rg-flow-gate",
    {{"optInDeepAnalysisJacobianSpectrumHintSubstrate", "deepAnalysisCascadeSensitivityHint"}}};
// This is the one row of the three without a mechanism, because the categorical gate's record has
// no such fields.
const GateRowExpectation CATEGORICAL_ROW = {{"categorical-cascade-evidence-inconsistency"},
                                            {"checkerRuleRegistry", "categoricalCascadeRoleFunctor",
                                             "registeredRuleDiagnosticGate",
                                             "queryDiagnosticHandoff"},
                                            "zavel-query-checker-orchestrator.categorical-gate",
                                            std::nullopt};
const GateRowExpectation REPLICA_ROW = {
    {"replica-ensemble-inconsistency"},
    {"checkerRuleRegistry", "crossFileReplicaOverlap", "crossFileReplicaEnsembleHintScope",
     "registeredRuleDiagnosticGate", "queryDiagnosticHandoff"},
    "zavel-query-checker-orchestrator.replica-ensemble-gate",
    {{"productWiredCrossFileConsistencyHintSubstrate", "defaultCrossFileConsistencyHint"}}};

// Checks a gate record against its row, the family's findings and what it
// should have emitted.
template <class Gate, class Evaluation>
void expect_gate(const Gate& gate, const GateRowExpectation& row,
                 const std::vector<Evaluation>& family_findings, const Names& emitted) {
  // The template is instantiated once for each hint gate's record type, so it relies on the
  // records sharing field names, not on a common base.
  EXPECT_EQ(gate.gated_rule_codes, row.gated);
  EXPECT_EQ(gate.product_lanes, row.lanes);
  EXPECT_EQ(gate.product, row.product);
  EXPECT_EQ(gate.schema_version, "0");
  EXPECT_EQ(gate.gate_kind, "registered-rule-diagnostic-gate");
  // The test is made at compile time, and the branch not taken is discarded. An ordinary `if`
  // would not compile for a record without these fields.
  if constexpr (requires { gate.mechanism_scope; }) {
    // Guards the dereferences below. ASSERT returns from this helper only, so the calling test
    // goes on with its next case.
    ASSERT_TRUE(row.mechanism.has_value());
    EXPECT_EQ(gate.mechanism_scope, row.mechanism->first);
    EXPECT_EQ(gate.product_surface, row.mechanism->second);
    EXPECT_FALSE(gate.default_product_decision_mechanism);
  } else {
    // Catches the opposite mismatch, a row that expects mechanism texts from a record that cannot
    // carry them.
    EXPECT_FALSE(row.mechanism.has_value());
  }
  // `family_findings` comes from calling the rule family directly, so this compares the gate with
  // the family and says nothing about whether the findings themselves are right.
  EXPECT_EQ(gate.evaluations, family_findings);
  EXPECT_EQ(gate.evaluation_count, family_findings.size());
  EXPECT_EQ(gate.emitted_rule_codes, emitted);
  EXPECT_EQ(gate.registered_rule_code_count, CATALOGUE_SIZE);
  EXPECT_EQ(gate.unregistered_rule_code_count, 0U);
  EXPECT_TRUE(gate.gate_passed);
}

TEST(Gates, RgFlowGateOverItsFamily) {
  const std::vector<std::pair<std::string_view, CouplingItems>> cases = {
      {"no items", {}},
      {"a settled item", {coupling("a", 10, 10)}},
      {"three relevant items and a settled one",
       {coupling("a", 1, 3), coupling("b", 10, 10), coupling("c", 5, 20), coupling("d", 2, 9)}},
  };
  for (const auto& [name, items] : cases) {
    SCOPED_TRACE(name);
    // The expected names depend on whether the family found anything, so the loop checks agreement
    // between gate and family. The fixed count after the loop ties the last case to a number.
    const auto findings = zavel_checker::hint_rules::evaluate_zavel_checker_rg_flow_rules({items});
    expect_gate(run_zavel_query_checker_rg_flow_gate_v0({items}), RG_FLOW_ROW, findings,
                findings.empty() ? Names{} : Names{"rg-flow-relevant-operator"});
    // The multiscale entry is the RG-flow gate, product id and all.
    EXPECT_EQ(run_zavel_query_checker_multiscale_complexity_heuristic_compatibility_gate_v0(items),
              run_zavel_query_checker_rg_flow_gate_v0({items}));
  }
  // Four items go in and three are reported: b, unchanged at 10, gives no finding.
  EXPECT_EQ(run_zavel_query_checker_rg_flow_gate_v0({cases[2].second}).evaluation_count, 3U);
}

TEST(Gates, CategoricalGateOverItsFamily) {
  // An empty list means no mapping at all, while {0} is a list of one count and so means one
  // mapping without pairs.
  const std::vector<std::pair<std::string_view, std::vector<std::size_t>>> cases = {
      {"no mappings", {}},
      {"a mapping with no pairs", {0}},
      {"three mappings the functor refuses and one it accepts", {0, 1, 3, 2}},
  };
  for (const auto& [name, pair_counts] : cases) {
    SCOPED_TRACE(name);
    const ZavelCheckerCategoricalInputV0 input = mappings_with_pairs(pair_counts);
    const auto findings =
        zavel_checker::hint_rules::evaluate_zavel_checker_categorical_rules(input);
    expect_gate(run_zavel_query_checker_categorical_gate_v0(input), CATEGORICAL_ROW, findings,
                findings.empty() ? Names{} : Names{"categorical-cascade-evidence-inconsistency"});
  }
  // Three of the four mappings give a finding. The literal 3 would notice a family that stopped
  // reporting, which the loop above would accept as long as the gate agreed.
  EXPECT_EQ(run_zavel_query_checker_categorical_gate_v0(mappings_with_pairs({0, 1, 3, 2}))
                .evaluation_count,
            3U);
}

TEST(Gates, ReplicaEnsembleGateOverItsFamily) {
  // In the last case the first digest is reported for its mean of 0.99 and the third for its one
  // disagreement pair, although its mean is 1.0. The middle one has neither and stays silent.
  const std::vector<std::pair<std::string_view, ZavelCheckerReplicaEnsembleInputV0>> cases = {
      {"no reports", {}},
      {"a settled report", {.reports = {digest(1.0, 0)}}},
      {"a low mean and a disagreement pair",
       {.reports = {digest(0.99, 0), digest(1.0, 0), digest(1.0, 1)}}},
  };
  for (const auto& [name, input] : cases) {
    SCOPED_TRACE(name);
    const auto findings =
        zavel_checker::hint_rules::evaluate_zavel_checker_replica_ensemble_rules(input);
    expect_gate(run_zavel_query_checker_replica_ensemble_gate_v0(input), REPLICA_ROW, findings,
                findings.empty() ? Names{} : Names{"replica-ensemble-inconsistency"});
  }
  // Two findings from three reports, yet still one emitted name.
  EXPECT_EQ(run_zavel_query_checker_replica_ensemble_gate_v0(cases[2].second).evaluation_count, 2U);
}

// Comparing whole records means that anything carried over from one run to the next would show in
// whichever field it touched.
TEST(Gates, TwoRunsGiveEqualRecords) {
  const ZavelCheckerSmtInputV0 smt = {
      .obligations = {obligation("o1", true), obligation("o2", true), obligation("o3", false)}};
  EXPECT_EQ(run_zavel_query_checker_smt_gate_v0(smt), run_zavel_query_checker_smt_gate_v0(smt));
  const zavel_checker::inputs::ZavelCheckerSmtLayerInversionInputV0 inversion = {
      .items = {{.label = "l", .terms = {"t"}}}};
  EXPECT_EQ(run_zavel_query_checker_smt_layer_inversion_gate_v0(inversion),
            run_zavel_query_checker_smt_layer_inversion_gate_v0(inversion));
  // The third value is deliberately malformed CSS, which brings a value that does not parse into
  // the comparison. What it is reported as is not checked here.
  const ZavelCheckerCascadeInputV0 cascade = {.declarations = {declaration("d1", "red", 1),
                                                               declaration("d2", "blue", 2),
                                                               declaration("d3", "nonsense(", 3)}};
  // Both runs share these verdicts, so only the gate itself is repeated.
  const auto verdicts =
      zavel_checker::cascade_rules::standard_property_value_verdicts_v0(cascade.declarations);
  EXPECT_EQ(run_zavel_query_checker_cascade_gate_with_standard_property_value_verdicts_v0(cascade,
                                                                                          verdicts),
            run_zavel_query_checker_cascade_gate_with_standard_property_value_verdicts_v0(
                cascade, verdicts));
}

}  // namespace gates_test
