/*
 * Pins down the JSON the checker reads as input and the JSON it writes for its findings. The input
 * half feeds texts to four readers and compares whole structs, then whole errors with reason,
 * line, column and path, and last writes a cascade input and reads it back. The evaluation half
 * calls the constructor functions, writes each record in compact layout and compares the exact
 * text, first one record at a time, then as lists under a product id. Expected texts must match to
 * the character, so renaming, adding or reordering a written key means editing them here.
 */
#include "zavel-checker/src/evaluations.hpp"
#include "zavel-checker/src/inputs.hpp"

#include "zavel-checker/tests/input_writers.hpp"

#include "json_reader/tests/caret_fixture.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace records_test {

using json_reader::JsonReadError;
using json_reader::testing::split_caret;
using zavel_cascade::origin::CascadeOriginV0;
using namespace zavel_checker::inputs;

// A declaration with every key, to which a case adds or from which it drops
// keys.
constexpr std::string_view DECLARATION_KEYS =
    R"("declarationId":"d1","selector":".a","property":"--x","value":"var(--y) 1px",)"
    R"("sourceOrder":4)";

// The caller's text lands straight after the sourceOrder key inside the same object, so it must be
// empty or begin with a comma, as in ,"important":false. The customPropertyRegistrations key is
// not written at all, which lets the reading test check that a missing list comes out empty.
std::string cascade_input(std::string_view declaration) {
  return R"({"declarations":[{)" + std::string(DECLARATION_KEYS) + std::string(declaration) +
         R"(}],"customProperties":[]})";
}

// The struct that DECLARATION_KEYS must read as, so the two have to change together. Fields not
// named here keep their member defaults, and tests rely on those defaults standing for keys that
// were left out.
ZavelCheckerCascadeDeclarationInputV0 declaration_d1() {
  return {.declaration_id = "d1",
          .selector = ".a",
          .property = "--x",
          .value = "var(--y) 1px",
          .source_order = 4};
}

// Each case appends different optional keys to the same five fixed ones and compares the whole
// struct, so a value that ends up in the wrong field shows as well as one that is lost.
TEST(CheckerInputs, ReadsACascadeDeclarationWithItsOptionalKeysLeftOutOrGiven) {
  struct Case {
    std::string_view keys;
    ZavelCheckerCascadeDeclarationInputV0 declaration;
  };
  // Starts from the plain declaration and changes each field that has an optional key, plus the
  // two required ones, important and varReferences, so that none of them can pass by still holding
  // its default.
  ZavelCheckerCascadeDeclarationInputV0 layered = declaration_d1();
  layered.condition_context = {"@media print", "@container card"};
  layered.layer_name = "base";
  // This is the largest value 32 bits can hold. The fault test below gives 4294967296, one more,
  // and expects a refusal, so the two cases together fix the upper bound.
  layered.layer_order = 4294967295u;
  layered.origin = CascadeOriginV0::UserAgent;
  layered.important = true;
  layered.var_references = {"--y"};
  // The first two cases expect the same struct: a layerName or layerOrder of null means the same
  // as no key. The third also ends with a key the struct does not have, whose value is an object
  // holding an array, so the reader must step over a nested value and not just a single token.
  const Case cases[] = {
      // Unlayered, in no condition, of the author origin.
      {R"(,"important":false,"varReferences":[])", declaration_d1()},
      {R"(,"layerName":null,"layerOrder":null,"important":false,"varReferences":[])",
       declaration_d1()},
      {R"(,"conditionContext":["@media print","@container card"],)"
       R"("layerName":"base","layerOrder":4294967295,"origin":"userAgent","important":true,)"
       R"("varReferences":["--y"],"unknown":{"skipped":[1]})",
       layered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const auto input = read_zavel_checker_cascade_input_v0(cascade_input(c.keys));
    // The assertion leaves the test when reading failed, which keeps the lines below from reaching
    // into a result that holds no value. The described error is printed in that case.
    ASSERT_TRUE(input.has_value()) << json_reader::describe(input.error());
    EXPECT_EQ(input->declarations, std::vector{c.declaration});
    EXPECT_TRUE(input->custom_property_registrations.empty());
  }
}

// Covers one successful read for each of the four inputs, with nested lists of records where the
// input has them. A failed ASSERT ends the whole test, so a fault in an earlier input hides the
// results of the later ones.
TEST(CheckerInputs, ReadsEachInputWithItsNestedRecords) {
  // In a registration, inherits is text and not a boolean, hence "false" in quotes, while
  // guaranteedInvalid is a real boolean. The second registration gives syntax as null and leaves
  // inherits and initialValue out, and the expected struct names only its name, so null and absent
  // must both leave the field at its default.
  const auto cascade = read_zavel_checker_cascade_input_v0(R"({
    "declarations": [],
    "customProperties": [{"name": "--a", "dependencies": ["--b", "--c"], "guaranteedInvalid": true}],
    "customPropertyRegistrations": [
      {"name": "--a", "syntax": "<length>", "inherits": "false", "initialValue": "0px"},
      {"name": "--b", "syntax": null}
    ]})");
  ASSERT_TRUE(cascade.has_value()) << json_reader::describe(cascade.error());
  EXPECT_EQ(cascade->custom_properties,
            (std::vector<ZavelCheckerCustomPropertyInputV0>{
                {.name = "--a", .dependencies = {"--b", "--c"}, .guaranteed_invalid = true}}));
  EXPECT_EQ(cascade->custom_property_registrations,
            (std::vector<ZavelCheckerCustomPropertyRegistrationInputV0>{
                {.name = "--a", .syntax = "<length>", .inherits = "false", .initial_value = "0px"},
                {.name = "--b"}}));

  // The keys stand in a different order from the struct's fields, with canonicalTerms first and
  // obligationId last, so fields have to be matched by key and not by position.
  const auto smt = read_zavel_checker_smt_input_v0(
      R"({"obligations":[{"canonicalTerms":["require:a=true","unknown:b"],"l1Primitive":"layer-order","obligationId":"o1"}]})");
  ASSERT_TRUE(smt.has_value()) << json_reader::describe(smt.error());
  EXPECT_EQ(smt->obligations, (std::vector<ZavelCheckerSmtObligationInputV0>{
                                  {.obligation_id = "o1",
                                   .l1_primitive = "layer-order",
                                   .canonical_terms = {"require:a=true", "unknown:b"}}}));

  // The four vertices carry the four state texts that the reader accepts, in the same order as the
  // states array below, so vertex i must come out with states[i].
  const auto grn = read_zavel_checker_grn_input_v0(R"({"vertices":[
    {"vertexId":"v0","selector":".a","property":"color","state":"applied"},
    {"vertexId":"v1","selector":".b","property":"color","state":"losingButEligible"},
    {"vertexId":"v2","selector":".c","property":"color","state":"inactive"},
    {"vertexId":"v3","selector":".d","property":"color","state":"top"}]})");
  ASSERT_TRUE(grn.has_value()) << json_reader::describe(grn.error());
  // Has to be an ASSERT, because the loop and the check after it index the vertices directly.
  ASSERT_EQ(grn->vertices.size(), 4u);
  const ZavelCheckerGrnVertexStateKindV0 states[] = {
      ZavelCheckerGrnVertexStateKindV0::Applied,
      ZavelCheckerGrnVertexStateKindV0::LosingButEligible,
      ZavelCheckerGrnVertexStateKindV0::Inactive, ZavelCheckerGrnVertexStateKindV0::Top};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(grn->vertices[i].state, states[i]);
  // One vertex is compared as a whole, since the loop looks at the states only. Its expected state
  // is states[1], which is LosingButEligible.
  EXPECT_EQ(grn->vertices[1],
            (ZavelCheckerGrnVertexStateInputV0{
                .vertex_id = "v1", .selector = ".b", .property = "color", .state = states[1]}));

  // The value of kEnv is the largest unsigned 64-bit number. A reader that went through a double
  // would lose its last digits, since a double holds integers exactly only up to 2 to the power
  // 53. The other three numbers all differ, so a mix-up between fields is seen too.
  const auto space = read_zavel_checker_multiscale_complexity_heuristic_coupling_space_input_v0(
      R"({"kDirty":4,"kCycle":3,"kDecl":2,"kEnv":18446744073709551615})");
  ASSERT_TRUE(space.has_value()) << json_reader::describe(space.error());
  EXPECT_EQ(*space, (ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0{
                        .k_env = 18446744073709551615u, .k_decl = 2, .k_cycle = 3, .k_dirty = 4}));
}

// The error of reading `text` with `Reader`, none when it reads.
template <auto Reader> std::optional<JsonReadError> error_of(std::string_view text) {
  // Reader is a template argument and not a parameter, so each instantiation is a plain function
  // with the same signature whatever struct its reader returns. The struct is dropped and only the
  // error is kept.
  const auto read = Reader(text);
  // An empty optional never equals a JsonReadError, so a text that was expected to fail but reads
  // well shows up as a failed comparison in the test below.
  if (read) return std::nullopt;
  return read.error();
}

using ErrorOf = std::optional<JsonReadError> (*)(std::string_view);
// Function pointers of one type, one for each reader, so that the fault table can mix all four
// inputs in a single array.
constexpr ErrorOf CASCADE = error_of<read_zavel_checker_cascade_input_v0>;
constexpr ErrorOf SMT = error_of<read_zavel_checker_smt_input_v0>;
constexpr ErrorOf GRN = error_of<read_zavel_checker_grn_input_v0>;
constexpr ErrorOf COUPLING_SPACE =
    error_of<read_zavel_checker_multiscale_complexity_heuristic_coupling_space_input_v0>;

// Compares the complete error, so reason, line, column and path must all be right at once. The
// caret in a case's text marks the place where the error is expected.
TEST(CheckerInputs, FailsAtTheFirstFaultWithItsPathAndPlace) {
  struct Case {
    ErrorOf error_of;
    // Owns its text because several cases are joined together at run time. The reason and path
    // below can be views, as they point at string literals that live for the whole program.
    std::string marked;
    std::string_view reason;
    std::string_view path;
  };
  // Opens the object but does not close it; each case that uses it adds its own keys and the
  // closing brace.
  const std::string declaration = "{" + std::string(DECLARATION_KEYS);
  // A missing field is known only once its object closes, so its caret follows the closing brace
  // and its path names the object, as in declarations[0]. A bad value is reported at the value,
  // and the path goes on to the key or index, as in obligations[0].canonicalTerms[0]. The case
  // with origin "Author" lacks important and varReferences too, yet expects the variant error,
  // because that fault comes first in the text. A null is refused for conditionContext, although
  // the key may be left out, while layerName accepts it.
  const Case cases[] = {
      {CASCADE, R"({"declarations":[)" + declaration + R"(,"important":true}^]})",
       "missing field `varReferences`", "declarations[0]"},
      {CASCADE, R"({"declarations":[)" + declaration + R"(,"varReferences":[]}^]})",
       "missing field `important`", "declarations[0]"},
      {CASCADE, R"({"declarations":[)" + declaration + R"(,"origin":"Author"^}]})",
       "unknown variant `Author`, expected one of `userAgent`, `user`, `author`, `inline`",
       "declarations[0].origin"},
      {CASCADE, R"({"declarations":[)" + declaration + R"(,"layerOrder":4294967296^}]})",
       "invalid value: integer `4294967296`, expected u32", "declarations[0].layerOrder"},
      {CASCADE, R"({"declarations":[)" + declaration + R"(,"conditionContext":null^}]})",
       "invalid type: null, expected a sequence", "declarations[0].conditionContext"},
      {CASCADE, R"({"declarations":[]}^)", "missing field `customProperties`", ""},
      {CASCADE, R"({"declarations":[],"customProperties":[{"name":"--a","dependencies":[]}^]})",
       "missing field `guaranteedInvalid`", "customProperties[0]"},
      {CASCADE,
       R"({"declarations":[],"customProperties":[],"customPropertyRegistrations":[{"syntax":"*"}^]})",
       "missing field `name`", "customPropertyRegistrations[0]"},
      {CASCADE, R"([]^)", "invalid type: array, expected struct ZavelCheckerCascadeInputV0", ""},
      {SMT, R"({"obligations":[{"obligationId":"o","l1Primitive":"p"}^]})",
       "missing field `canonicalTerms`", "obligations[0]"},
      {SMT, R"({"obligations":[{"obligationId":"o","l1Primitive":"p","canonicalTerms":[1^]}]})",
       "invalid type: integer `1`, expected a string", "obligations[0].canonicalTerms[0]"},
      {GRN,
       R"({"vertices":[{"vertexId":"v","selector":".a","property":"color","state":"losing-but-eligible"^}]})",
       "unknown variant `losing-but-eligible`, expected one of `applied`, `losingButEligible`, "
       "`inactive`, `top`",
       "vertices[0].state"},
      {GRN, R"({}^)", "missing field `vertices`", ""},
      {COUPLING_SPACE, R"({"kEnv":1,"kDecl":2,"kCycle":-3^,"kDirty":4})",
       "invalid value: integer `-3`, expected u64", "kCycle"},
      {COUPLING_SPACE, R"({"kEnv":1,"kDecl":2,"kCycle":3}^)", "missing field `kDirty`", ""},
      {COUPLING_SPACE, R"({"kEnv":1,"kEnv"^:1})", "duplicate field `kEnv`", "kEnv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    // Yields the text handed to the reader together with the line and column the error must
    // report, so no case has to count columns by hand.
    const auto fixture = split_caret(c.marked);
    EXPECT_EQ(c.error_of(fixture.text), (JsonReadError{std::string(c.reason), fixture.line,
                                                       fixture.column, std::string(c.path)}));
  }
}

// Writes a cascade input, checks the exact text, and then reads that text back into an equal
// struct. The text check is needed as well, because a key misspelt in the same way for writing and
// reading would still survive the round trip.
TEST(CheckerInputs, ReadsBackWhatItsTablesWrite) {
  ZavelCheckerCascadeDeclarationInputV0 layered = declaration_d1();
  // An empty layer name and a layer order of 0 are real values and must not turn into absent ones.
  // They are expected as "" and 0, while the plain declaration beside them has null in both
  // places. The repeated --y further down must also stay twice in the list.
  layered.layer_name = "";
  layered.layer_order = 0;
  layered.origin = CascadeOriginV0::Inline;
  layered.var_references = {"--y", "--y"};
  // The unnamed fields show what defaults look like when written: guaranteedInvalid becomes false,
  // and the registration's syntax and initialValue become null.
  const ZavelCheckerCascadeInputV0 input{
      .declarations = {declaration_d1(), layered},
      .custom_properties = {{.name = "--y", .dependencies = {"--x"}}},
      .custom_property_registrations = {{.name = "--y", .inherits = "true"}}};
  const std::string text = compact_input_json(input);
  // Every key is written, an absent text or number as null.
  EXPECT_EQ(
      text,
      R"({"declarations":[{"declarationId":"d1","selector":".a","property":"--x","value":"var(--y) 1px",)"
      R"("sourceOrder":4,"conditionContext":[],"layerName":null,"layerOrder":null,"origin":"author",)"
      R"("important":false,"varReferences":[]},{"declarationId":"d1","selector":".a","property":"--x",)"
      R"("value":"var(--y) 1px","sourceOrder":4,"conditionContext":[],"layerName":"","layerOrder":0,)"
      R"("origin":"inline","important":false,"varReferences":["--y","--y"]}],)"
      R"("customProperties":[{"name":"--y","dependencies":["--x"],"guaranteedInvalid":false}],)"
      R"("customPropertyRegistrations":[{"name":"--y","syntax":null,"inherits":"true",)"
      R"("initialValue":null}]})");
  EXPECT_EQ(read_zavel_checker_cascade_input_v0(text), input);
}

// -- Evaluation records ------------------------------------------------------------------

using namespace zavel_checker::evaluations;
using zavel_checker::rule_metadata::ZavelCheckerRuleCodeV0;

// The call to write_json is resolved by the type of the record, so this one helper serves the
// record types of every family below. The compact layout matters, as the expected texts contain no
// white space between tokens.
template <class Evaluation> std::string compact(const Evaluation& evaluation) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, evaluation);
  return writer.take_text();
}

// Shared by two cases below, so that the plain record and the relabelled one start from equal data
// and differ only in their rule code and its name. The third eigenvalue is not a number, which
// JSON cannot express, and is expected as null in the list and not dropped from it.
ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0 multiscale() {
  return multiscale_complexity_heuristic_evaluation(
      true, "/w", 1.5, {1.5, -0.25, std::numeric_limits<double>::quiet_NaN()}, "workspace",
      "checker", "relevant operator", {"zavel-product-hints.coupling-jacobian-spectrum"});
}

// Checks key order, spelling and the values that the constructor functions fill in by themselves.
// Severity is one of these: where a constructor takes a leading or second boolean, false is
// written as warning and true as hint in the cases here.
TEST(CheckerEvaluations, WritesEveryKeyInOrderWithTheNamesTheConstructorsDerive) {
  struct Case {
    // Builds the record and writes it in one step. The records have different types, so the table
    // holds functions returning text and not the records themselves.
    std::function<std::string()> write;
    std::string_view json;
  };
  // The cases also settle how numbers are written. In the budget case 0.1 + 0.2 is not exactly 0.3
  // as a double and needs all the digits of 0.30000000000000004 to be read back as the same value,
  // while 2.0 is written as a bare 2.
  const Case cases[] = {
      {[] {
         // The ids are given as d2, d1 and expected in that order, so the record must not sort
         // them. The absent layer name is still written, as null.
         return compact(cascade_evaluation_with_mechanism_products(
             ZavelCheckerRuleCodeV0::UnreachableDeclaration, false, {"d2", "d1"}, std::nullopt, {},
             "always outranked", {}));
       },
       R"({"ruleCode":"unreachable-declaration","ruleCodeName":"unreachable-declaration",)"
       R"("severity":"warning","severityName":"warning","declarationIds":["d2","d1"],)"
       R"("layerName":null,"customPropertyNames":[],"message":"always outranked",)"
       R"("mechanismProducts":[]})"},
      {[] {
         // The counterpart of the case before, with the optional parts filled: true for the
         // severity, a layer name, a property name and a mechanism product.
         return compact(cascade_evaluation_with_mechanism_products(
             ZavelCheckerRuleCodeV0::RegisteredPropertyTypeMismatch, true, {"d1"}, "base", {"--x"},
             "mismatch", {"zavel-product-hints.designer-intent-posterior"}));
       },
       R"({"ruleCode":"registered-property-type-mismatch",)"
       R"("ruleCodeName":"registered-property-type-mismatch","severity":"hint",)"
       R"("severityName":"hint","declarationIds":["d1"],"layerName":"base",)"
       R"("customPropertyNames":["--x"],"message":"mismatch",)"
       R"("mechanismProducts":["zavel-product-hints.designer-intent-posterior"]})"},
      // A value that is not finite has no finite members, and so none missing.
      {[] {
         return compact(m_tier_evaluation(ZavelCheckerRuleCodeV0::NoImpreciseValue, true,
                                          {"a", "b"}, "possible", std::nullopt, {}, "imprecise"));
       },
       R"({"ruleCode":"no-imprecise-value","ruleCodeName":"no-imprecise-value",)"
       R"("severity":"hint","severityName":"hint","selectorNames":["a","b"],)"
       R"("selectorCertainty":"possible","finiteValues":null,"missingValues":[],)"
       R"("message":"imprecise"})"},
      {[] {
         // Here the finite values are present and are written as an array, where the case before
         // has null. The empty selector list stays an empty array and does not become null.
         return compact(m_tier_evaluation(ZavelCheckerRuleCodeV0::NoImpossibleSelector, false, {},
                                          "exact", std::vector<std::string>{"x", "y"}, {"y"},
                                          "cannot match"));
       },
       R"({"ruleCode":"no-impossible-selector","ruleCodeName":"no-impossible-selector",)"
       R"("severity":"warning","severityName":"warning","selectorNames":[],)"
       R"("selectorCertainty":"exact","finiteValues":["x","y"],"missingValues":["y"],)"
       R"("message":"cannot match"})"},
      // Three codes write a JSON form that is not their code name.
      {[] {
         // No mechanism product is passed in, yet the record carries one, so it comes from the
         // constructor. The vertex ids again keep the order they were given in.
         return compact(grn_evaluation(ZavelCheckerRuleCodeV0::CascadeDeepConflict, false,
                                       {"v1", "v0"}, "deep conflict"));
       },
       R"({"ruleCode":"cascade-deep-conflict","ruleCodeName":"cascade.deep-conflict",)"
       R"("severity":"warning","severityName":"warning","vertexIds":["v1","v0"],)"
       R"("message":"deep conflict","mechanismProducts":["zavel-cascade.grn-outcome-projection"]})"},
      {[] {
         return compact(grn_evaluation(ZavelCheckerRuleCodeV0::CascadeUnreachableRule, true, {},
                                       "unreachable"));
       },
       R"({"ruleCode":"cascade-unreachable-rule","ruleCodeName":"cascade.unreachable-rule",)"
       R"("severity":"hint","severityName":"hint","vertexIds":[],"message":"unreachable",)"
       R"("mechanismProducts":["zavel-cascade.grn-outcome-projection"]})"},
      {[] { return compact(smt_evaluation(false, "o1", "rejected", {"zavel-cascade-proof.smt"})); },
       R"({"ruleCode":"cascade-s-m-t-violation","ruleCodeName":"cascade.smt-violation",)"
       R"("severity":"warning","severityName":"warning","obligationId":"o1",)"
       R"("backendKindName":"stub","satResultName":"unsat","message":"rejected",)"
       R"("mechanismProducts":["zavel-cascade-proof.smt"]})"},
      {[] { return compact(mdl_evaluation("file:///a.css", "over budget", 0.1 + 0.2, 2.0)); },
       R"({"ruleCode":"design-system-mdl-budget","ruleCodeName":"design-system-mdl-budget",)"
       R"("severity":"hint","severityName":"hint","sourceUri":"file:///a.css",)"
       R"("totalBits":0.30000000000000004,"budgetBits":2,"message":"over budget",)"
       R"("mechanismProducts":["zavel-query.design-system-minimum-description"]})"},
      // The multiscale record carries a canonical code, named by its
      // canonical name; relabelled, it is the RG-flow rule's.
      {[] { return compact(multiscale()); },
       R"({"ruleCode":"multiscale-complexity-heuristic-relevant-operator",)"
       R"("ruleCodeName":"multiscale-complexity-heuristic-relevant-operator","severity":"hint",)"
       R"("severityName":"hint","workspacePath":"/w","spectralRadius":1.5,)"
       R"("eigenvalues":[1.5,-0.25,null],"mechanismScope":"workspace","productSurface":"checker",)"
       R"("defaultProductDecisionMechanism":false,"message":"relevant operator",)"
       R"("mechanismProducts":["zavel-product-hints.coupling-jacobian-spectrum"]})"},
      {[] { return compact(into_rg_flow_evaluation_v0(multiscale())); },
       R"({"ruleCode":"rg-flow-relevant-operator","ruleCodeName":"rg-flow-relevant-operator",)"
       R"("severity":"hint","severityName":"hint","workspacePath":"/w","spectralRadius":1.5,)"
       R"("eigenvalues":[1.5,-0.25,null],"mechanismScope":"workspace","productSurface":"checker",)"
       R"("defaultProductDecisionMechanism":false,"message":"relevant operator",)"
       R"("mechanismProducts":["zavel-product-hints.coupling-jacobian-spectrum"]})"},
      {[] {
         // There is no argument for functorAccepted. With identity preserved but composition not,
         // the record is expected to hold false. The two counts, 3 and 2, differ so that swapping
         // them would be noticed.
         return compact(categorical_evaluation(true, "m1", 3, 2, true, false, "not a functor",
                                               {"zavel-categorical.cascade-primitive-role"}));
       },
       R"({"ruleCode":"categorical-cascade-evidence-inconsistency",)"
       R"("ruleCodeName":"categorical-cascade-evidence-inconsistency","severity":"hint",)"
       R"("severityName":"hint","mappingId":"m1","objectMappingCount":3,)"
       R"("morphismMappingCount":2,"identityPreserved":true,"compositionPreserved":false,)"
       R"("functorAccepted":false,"message":"not a functor",)"
       R"("mechanismProducts":["zavel-categorical.cascade-primitive-role"]})"},
      {[] {
         // The inputs arrive as a struct with named fields, and the written order is not the order
         // of that struct: meanQ comes before mechanismScope. The variance of 1e-300 must keep its
         // exponent form and not be rounded to zero.
         return compact(replica_ensemble_evaluation({.workspace_root = "/w",
                                                     .recommendation = "investigate",
                                                     .mechanism_scope = "workspace",
                                                     .product_surface = "checker",
                                                     .mean_q = 0.5,
                                                     .variance_q = 1e-300,
                                                     .top_disagreement_pair_count = 7,
                                                     .default_product_decision_mechanism = true},
                                                    "inconsistent"));
       },
       R"({"ruleCode":"replica-ensemble-inconsistency",)"
       R"("ruleCodeName":"replica-ensemble-inconsistency","severity":"hint",)"
       R"("severityName":"hint","workspaceRoot":"/w","recommendation":"investigate",)"
       R"("meanQ":0.5,"varianceQ":1e-300,"topDisagreementPairCount":7,)"
       R"("mechanismScope":"workspace","productSurface":"checker",)"
       R"("defaultProductDecisionMechanism":true,"message":"inconsistent",)"
       R"("mechanismProducts":["zavel-ensemble.cross-file-inconsistency-report"]})"},
      {[] {
         // The three flags are neighbours of the same type and easy to swap. Only the middle one
         // is true here, and only the last one in the list test below, so between them the two
         // tests notice any exchange.
         return compact(demand_sliced_monotone_fact_propagation_evaluation("r1", false, true, false,
                                                                           "parity"));
       },
       R"({"ruleCode":"demand-sliced-monotone-fact-propagation-precision-parity",)"
       R"("ruleCodeName":"demand-sliced-monotone-fact-propagation-precision-parity",)"
       R"("severity":"hint","severityName":"hint","reportId":"r1",)"
       R"("incrementalPrecisionParityWithBatch":false,"reachabilityFallbackApplied":true,)"
       R"("factFallbackApplied":false,"message":"parity",)"
       R"("mechanismProducts":["zavel-streaming-ifds.analysis-report"]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.write(), c.json);
  }
}

// Checks the envelope around a list: schema version, product id and the array of records. Both
// empty and filled lists are covered.
TEST(CheckerEvaluations, WritesAFamilysListUnderItsProductId) {
  struct Case {
    std::function<void(json_writer::JsonSink&)> write;
    std::string_view json;
  };
  // These vectors must outlive the table, as the cases capture them by reference and the spans
  // passed on do not own their elements.
  const std::vector<ZavelCheckerGrnEvaluationV0> grn = {
      grn_evaluation(ZavelCheckerRuleCodeV0::CascadeDeepConflict, false, {"v0"}, "a"),
      grn_evaluation(ZavelCheckerRuleCodeV0::CascadeUnreachableRule, true, {"v1"}, "b")};
  const std::vector<ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0> sliced = {
      demand_sliced_monotone_fact_propagation_evaluation("r", false, false, true, "m")};
  const Case cases[] = {
      {[](json_writer::JsonSink& sink) {
         // An empty list still writes the whole envelope with an empty array. The element type has
         // to be spelled out in the span, since there is no record from which it could be told.
         write_evaluations(sink, ZavelCheckerEvaluationProductV0::Cascade,
                           std::span<const ZavelCheckerCascadeEvaluationV0>{});
       },
       R"({"schemaVersion":"0","product":"zavel-checker.cascade-evaluations","evaluations":[]})"},
      {[](json_writer::JsonSink& sink) {
         write_evaluations(sink, ZavelCheckerEvaluationProductV0::KLimitedFlowMTier,
                           std::span<const ZavelCheckerMTierEvaluationV0>{});
       },
       R"({"schemaVersion":"0","product":"zavel-checker.k-limited-flow-m-tier-evaluations",)"
       R"("evaluations":[]})"},
      {[&](json_writer::JsonSink& sink) {
         // Two records show that elements are separated by a comma and keep the order of the
         // vector.
         write_evaluations(sink, ZavelCheckerEvaluationProductV0::Grn,
                           std::span<const ZavelCheckerGrnEvaluationV0>(grn));
       },
       R"({"schemaVersion":"0","product":"zavel-checker.grn-evaluations","evaluations":[)"
       R"({"ruleCode":"cascade-deep-conflict","ruleCodeName":"cascade.deep-conflict",)"
       R"("severity":"warning","severityName":"warning","vertexIds":["v0"],"message":"a",)"
       R"("mechanismProducts":["zavel-cascade.grn-outcome-projection"]},)"
       R"({"ruleCode":"cascade-unreachable-rule","ruleCodeName":"cascade.unreachable-rule",)"
       R"("severity":"hint","severityName":"hint","vertexIds":["v1"],"message":"b",)"
       R"("mechanismProducts":["zavel-cascade.grn-outcome-projection"]}]})"},
      {[&](json_writer::JsonSink& sink) {
         // The product id speaks of streaming-ifds while the records inside carry the
         // demand-sliced rule name. The id follows from the enum value passed in, not from the
         // records.
         write_evaluations(
             sink, ZavelCheckerEvaluationProductV0::StreamingIfds,
             std::span<const ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0>(sliced));
       },
       R"({"schemaVersion":"0","product":"zavel-checker.streaming-ifds-evaluations",)"
       R"("evaluations":[{"ruleCode":"demand-sliced-monotone-fact-propagation-precision-parity",)"
       R"("ruleCodeName":"demand-sliced-monotone-fact-propagation-precision-parity",)"
       R"("severity":"hint","severityName":"hint","reportId":"r",)"
       R"("incrementalPrecisionParityWithBatch":false,"reachabilityFallbackApplied":false,)"
       R"("factFallbackApplied":true,"message":"m",)"
       R"("mechanismProducts":["zavel-streaming-ifds.analysis-report"]}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // A new writer for each case, so that nothing from the previous text can carry over.
    json_writer::TextWriter writer(json_writer::Layout::Compact);
    c.write(writer);
    EXPECT_EQ(writer.take_text(), c.json);
  }
}

}  // namespace records_test
