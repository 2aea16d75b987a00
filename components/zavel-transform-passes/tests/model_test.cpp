/*
 * Checks the records of the transform pass model through the JSON they write and, for the
 * execution context, the JSON they are read from. Most tests fill a record, write it through
 * compact or keys_of, and compare the exact text or key order, so that a renamed, moved, added or
 * lost key fails. Other tests call the functions that derive values from pass outcomes: the
 * summary's lists and counts, the provenance forest, and the check on native output. The tests
 * share no state, and tables of cases name the failing row with SCOPED_TRACE.
 */
#include "zavel-transform-passes/src/model.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/tree.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::model {
namespace model_test {
namespace {

using Ids = std::vector<std::string>;
using Status = TransformPassRuntimeStatus;

// The writer's text for a record on one line with no blanks, which lets the tests compare whole
// objects as strings. The call to write_json is resolved by the record's type, so a type used here
// needs its own overload.
template <class Record> std::string compact(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// The keys of the record's object, in written order, read from its value
// tree, which must say what its text says.
template <class Record> std::vector<std::string> keys_of(const Record& record) {
  // Both sides are ordered trees, and comparing those takes the order of keys into account. A tree
  // that held the right values in another order than the text would therefore fail here too, which
  // makes the returned key list valid for both forms.
  const nlohmann::ordered_json tree = json_writer::to_tree(record);
  EXPECT_EQ(tree, nlohmann::ordered_json::parse(compact(record)));
  std::vector<std::string> keys;
  for (const auto& item : tree.items()) keys.push_back(item.key());
  return keys;
}

// Reads a context that the test expects to be valid. A reader error is recorded as a failure with
// its message but does not stop the test: the caller then goes on with a default context, so its
// later comparisons may fail as well. The first failure reported is the one to look at.
TransformExecutionContextV0 read_context(std::string_view json) {
  const base::Result<TransformExecutionContextV0> context = read_transform_execution_context(json);
  EXPECT_TRUE(context) << context.error();
  return context.value_or(TransformExecutionContextV0{});
}

// -- Execution context --------------------------------------------------------------

TEST(ExecutionContext, ReadsTheEmptyContextAndWritesItsFourteenKeys) {
  // Each field of the context has a default, so an empty object is valid input and equals a
  // default-constructed context.
  const TransformExecutionContextV0 context = read_context("{}");
  EXPECT_EQ(context, TransformExecutionContextV0{});
  // Absent optionals such as vendorPrefixPolicy are written as null here, and empty lists as [].
  // The cascade environment is the exception: its key is left out while the context holds none,
  // which is why the count is fourteen and not fifteen.
  EXPECT_EQ(compact(context),
            R"j({"dropDarkModeMediaQueries":false,"supportsTargetCapability":null,)j"
            R"j("vendorPrefixPolicy":null,"reachableClassNames":[],"reachableKeyframeNames":[],)j"
            R"j("reachableValueNames":[],"reachableCustomPropertyNames":[],)j"
            R"j("scssModuleEvaluation":null,"lessModuleEvaluation":null,"importInlines":[],)j"
            R"j("classNameRewrites":[],"cssModuleComposesResolutions":[],)j"
            R"j("cssModuleValueResolutions":[],"designTokenRoutes":[]})j");
  EXPECT_EQ(keys_of(context).size(), 14u);
}

// Null and a missing key both read as no value, while an empty object reads as a held value with
// its defaults. The difference matters for cascadeEnvironment: null gives an empty optional, and
// {} gives an environment.
TEST(ExecutionContext, ReadsAbsentAndNullOptionalsAsNone) {
  struct Case {
    std::string_view json;
    TransformExecutionContextV0 context;
  };
  // The rows also fix two habits of the reader. Fields may come in any order, as "ms" before
  // "webkit" shows, and an unknown key such as "comment" is skipped whatever its value and even
  // when it occurs twice. A known key given twice is an error, as the next test shows.
  const Case cases[] = {
      {R"({"vendorPrefixPolicy":null,"cascadeEnvironment":null})", {}},
      {R"({"vendorPrefixPolicy":{"ms":true,"moz":false,"webkit":true}})",
       {.vendor_prefix_policy = TransformVendorPrefixPolicyV0{.webkit = true, .ms = true}}},
      {R"({"comment":1,"scssModuleEvaluation":{"evaluator":"e","evaluatedCss":"a{}"},"comment":[]})",
       {.scss_module_evaluation =
            TransformModuleEvaluationV0{.evaluator = "e", .evaluated_css = "a{}"}}},
      {R"({"cascadeEnvironment":{}})", {.cascade_environment = TransformCascadeEnvironmentV0{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_context(c.json), c.context);
  }
}

// Each row breaks one rule of the reader, and the message must name the field, or the value found
// and the type expected. The context, its module evaluations and its cascade declarations are each
// checked at their own level, so the struct named is the innermost one that could not be read.
TEST(ExecutionContext, FailsWithTheReadersMessage) {
  struct Case {
    std::string_view json;
    std::string_view message;
  };
  // The limits are exact. 4294967296 is one more than the largest 32-bit unsigned value, so it is
  // refused for layerRank, while the round trip further down takes 4294967295. Null is refused for
  // a list such as reachableClassNames although it is accepted for an optional: a list without
  // entries has to be [] or be left out.
  const Case cases[] = {
      {R"({"vendorPrefixPolicy":{"webkit":true,"moz":true}})", "missing field `ms`"},
      {R"({"lessModuleEvaluation":{"evaluator":"less"}})", "missing field `evaluatedCss`"},
      {R"({"importInlines":[],"importInlines":[]})", "duplicate field `importInlines`"},
      {R"("context")",
       R"(invalid type: string "context", expected struct TransformExecutionContextV0)"},
      {R"([false,null])", "invalid type: array, expected struct TransformExecutionContextV0"},
      {R"({"scssModuleEvaluation":7})",
       "invalid type: integer `7`, expected struct TransformModuleEvaluationV0"},
      {R"({"cascadeEnvironment":{"declarations":["a"]}})",
       R"(invalid type: string "a", expected struct TransformCascadeEnvironmentDeclarationV0)"},
      {R"({"cascadeEnvironment":{"declarations":[{"declarationId":"d","selector":".a",)"
       R"("property":"color","value":"red","origin":"author","important":false,)"
       R"("layerRank":4294967296,"sourceOrder":0}]}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"cascadeEnvironment":{"stylesheetSourceOrderBase":-1}})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"reachableClassNames":null})", "invalid type: null, expected a sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const base::Result<TransformExecutionContextV0> context =
        read_transform_execution_context(c.json);
    // This has to stop the test, because the error on the next line exists only when the read
    // failed. A row that reads without error therefore also keeps the rows after it from running.
    ASSERT_FALSE(context);
    // Only a part of the message is compared, so the reader may put more around it, such as a
    // position, without failing these rows.
    EXPECT_THAT(context.error(), testing::HasSubstr(c.message));
  }
}

// Inside the nested records an absent optional has no key at all, unlike the null that the context
// writes for its own. The evaluation has no product output source and the declaration no layer
// rank, and neither key may show up in the text below.
TEST(ExecutionContext, WritesBackWithoutAbsentOptionalKeys) {
  const TransformExecutionContextV0 context = read_context(
      R"({"scssModuleEvaluation":{"evaluator":"scss","evaluatedCss":"a{}","oracle":{}},
          "cascadeEnvironment":{"declarations":[{"declarationId":"d","selector":".a",
            "property":"color","value":"red","origin":"user","important":true,
            "sourceOrder":4}]}})");
  const TransformModuleEvaluationV0& evaluation = *context.scss_module_evaluation;
  // The input gives "oracle":{}, so the oracle is held, with each field at its default. It is then
  // written in full, with zeros, false and empty strings, and a reader of the output can tell an
  // oracle that counted nothing from no oracle.
  EXPECT_EQ(evaluation.oracle, TransformModuleEvaluationOracleV0{});
  EXPECT_EQ(compact(evaluation),
            R"j({"evaluator":"scss","evaluatedCss":"a{}","oracle":{"mode":"",)j"
            R"j("productOutputSource":"","legacyDeclarationValueCount":0,"abstractValueCount":0,)j"
            R"j("exactValueCount":0,"rawValueCount":0,"bottomValueCount":0,"topValueCount":0,)j"
            R"j("divergenceCount":0,"allLegacyDeclarationValuesPreserved":false,)j"
            R"j("nativeReplacementCount":0,"nativeReplacementLegacyReflectionCount":0,)j"
            R"j("nativeReplacementLegacyUnreflectedCount":0,"nativeValueReferenceCount":0,)j"
            R"j("nativeResolvedValueCount":0,"nativeRawValueCount":0,"nativeTopValueCount":0,)j"
            R"j("nativeCycleCount":0,"nativeFuelExhaustedCount":0,)j"
            R"j("nativeUnresolvedReferenceCount":0,"nativeUnsupportedDynamicCount":0}})j");
  // The base of the source order was not in the input and is written as its default 0. Being a
  // plain number and not an optional, it has no absent form.
  EXPECT_EQ(compact(*context.cascade_environment),
            R"j({"stylesheetSourceOrderBase":0,"declarations":[{"declarationId":"d",)j"
            R"j("selector":".a","property":"color","value":"red","origin":"user",)j"
            R"j("important":true,"sourceOrder":4}]})j");
}

// Everything a context can hold, written and read back.
TEST(ExecutionContext, ReadsWhatItWrites) {
  // One abstract value is shared by the replacement and the first edit below, so the nested
  // variant is read back from two different places. The second edit leaves it out, which covers
  // the absent form next to the held one in the same list.
  const AbstractCssValueV0 exact{.shape = AbstractCssValueV0::Exact{.value = "1px"}};
  // The numbers sit at the top of their ranges: 18446744073709551615 for a 64-bit count and
  // 4294967295 for a 32-bit rank. A detour through a signed or floating-point number on either
  // side would change the 64-bit count and break the comparison. The quotes inside the import
  // source also need escaping on the way out and unescaping on the way in. A new field of the
  // context should be given a value other than its default here, or losing it would go unnoticed.
  const TransformExecutionContextV0 context{
      .drop_dark_mode_media_queries = true,
      .supports_target_capability = SupportsTargetCapabilityV0{},
      .vendor_prefix_policy = TransformVendorPrefixPolicyV0{.moz = true},
      .reachable_class_names = {"a", "b"},
      .reachable_keyframe_names = {"spin"},
      .reachable_value_names = {"gap"},
      .reachable_custom_property_names = {"--x"},
      .scss_module_evaluation =
          TransformModuleEvaluationV0{
              .evaluator = "scss",
              .product_output_source = "nativeEditOutput",
              .evaluated_css = "a{b:1px}",
              .native_edit_output = "a{b:1px}",
              .native_replacements = {{.name = "$x",
                                       .start = 5,
                                       .end = 7,
                                       .text = "1px",
                                       .rendered_value = "1px",
                                       .abstract_value = exact,
                                       .abstract_value_kind = "exact"}},
              .native_edits = {{.start = 5,
                                .end = 7,
                                .replacement = "1px",
                                .edit_kind = "variable",
                                .abstract_value = exact,
                                .abstract_value_kind = "exact"},
                               {.start = 9, .end = 9, .replacement = "", .edit_kind = "drop"}},
              .oracle =
                  TransformModuleEvaluationOracleV0{.mode = "oracleOnly",
                                                    .divergence_count = 3,
                                                    .native_cycle_count = 18446744073709551615u}},
      .less_module_evaluation = TransformModuleEvaluationV0{.evaluator = "less"},
      .import_inlines = {{.import_source = "\"b.css\"", .replacement_css = "b{}"}},
      .class_name_rewrites = {{.original_name = "a", .rewritten_name = "x_a"}},
      .css_module_composes_resolutions = {{.local_class_name = "a",
                                           .exported_class_names = {"a", "b"}}},
      .css_module_value_resolutions = {{.local_name = "gap", .resolved_value = "4px"}},
      .design_token_routes = {{.token_name = "brand", .routed_value = "var(--brand)"}},
      .cascade_environment =
          TransformCascadeEnvironmentV0{.stylesheet_source_order_base = 10,
                                        .declarations = {{.declaration_id = "d1",
                                                          .selector = ".a",
                                                          .property = "color",
                                                          .value = "red",
                                                          .origin = CascadeOriginV0::Inline,
                                                          .layer_rank = 4294967295u,
                                                          .scope_proximity = 0,
                                                          .source_order = 3}}},
  };
  // This proves only that reader and writer agree with each other. A key spelled wrongly in the
  // same way on both sides would pass, so the spelling rests on the tests that compare literal
  // text.
  EXPECT_EQ(read_transform_execution_context(compact(context)), context);
}

// -- Execution summary --------------------------------------------------------------

TEST(ExecutionSummary, WritesItsKeysInOrderLeavingOutTheEmptyOptionalOnes) {
  // The default summary gives the shortest form of the object, with 26 keys. The lines after it
  // fill one optional record and one list, and each adds exactly one key, which makes 28.
  TransformExecutionSummaryV0 summary;
  const std::vector<std::string> without = keys_of(summary);
  EXPECT_EQ(without.size(), 26u);
  // Not each absent value loses its key: cssModuleEvaluation stays as null. Only the shake summary
  // and the winner-equality obligations are left out while empty, and a change that treated them
  // all alike would alter the object for its readers.
  EXPECT_THAT(compact(summary), testing::HasSubstr(R"j("cssModuleEvaluation":null,)j"));

  summary.module_qualified_shake = TransformModuleQualifiedShakeSummaryV0{};
  summary.winner_equality_obligations.emplace_back();
  const std::vector<std::string> with = keys_of(summary);
  ASSERT_EQ(with.size(), 28u);
  // The position of a key in the written order. A key that is missing gets 28, one past the last
  // position, so the comparisons below fail for it and nothing is read out of range.
  const auto at = [&](std::string_view key) {
    return std::find(with.begin(), with.end(), key) - with.begin();
  };
  // The two optional keys belong in the middle of the object, not at its end. The chain of four
  // comparisons fixes five neighbours in a row, from semanticRemovals to
  // provenanceDerivationForest.
  EXPECT_EQ(at("moduleQualifiedShake"), at("semanticRemovals") + 1);
  EXPECT_EQ(at("cascadeProofObligations"), at("moduleQualifiedShake") + 1);
  EXPECT_EQ(at("winnerEqualityObligations"), at("cascadeProofObligations") + 1);
  EXPECT_EQ(at("provenanceDerivationForest"), at("winnerEqualityObligations") + 1);
  EXPECT_EQ(with.front(), "schemaVersion");
  EXPECT_EQ(with.back(), "passPlan");
}

TEST(ExecutionSummary, DerivesItsPassListsAndCountsFromTheOutcomes) {
  // An outcome with only the parts that the derivation of the lists and totals depends on. The
  // byte lengths are the same in each row, so they cannot explain a difference between rows.
  const auto outcome = [](std::string_view id, Status status, uint64_t mutations,
                          bool preserved = true) {
    return TransformPassExecutionOutcomeV0{.pass_id = std::string(id),
                                           .status = status,
                                           .input_byte_len = 10,
                                           .output_byte_len = 8,
                                           .mutation_count = mutations,
                                           .provenance_preserved = preserved};
  };
  struct Case {
    std::vector<TransformPassExecutionOutcomeV0> outcomes;
    Ids executed;
    Ids planned_only;
    uint64_t mutation_count;
    bool provenance_preserved;
  };
  // A pass without a change still counts as executed; only a planned one goes to the other list.
  // In the first row a and c are executed, b is planned, and the mutations add up to 2 + 0 + 3 =
  // 5. A single outcome that lost its provenance makes the whole summary false. In the third row
  // the sum is held at the 64-bit maximum, where plain addition would wrap round to 0. Without
  // outcomes the total is 0 and provenance counts as preserved.
  const Case cases[] = {
      {{outcome("a", Status::Applied, 2), outcome("b", Status::PlannedOnly, 0),
        outcome("c", Status::NoChange, 3)},
       {"a", "c"},
       {"b"},
       5,
       true},
      {{outcome("a", Status::Applied, 1), outcome("b", Status::Applied, 1, false)},
       {"a", "b"},
       {},
       2,
       false},
      {{outcome("a", Status::Applied, 18446744073709551615u), outcome("b", Status::Applied, 1)},
       {"a", "b"},
       {},
       18446744073709551615u,
       true},
      {{}, {}, {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mutation_count);
    // The summary starts with an executed pass that is in no outcome. The derivation has to
    // replace the list, not append to it, or "stale" would remain and the comparison would fail.
    TransformExecutionSummaryV0 summary{.executed_pass_ids = {"stale"}, .outcomes = c.outcomes};
    derive_summary_from_outcomes(summary, {});
    EXPECT_EQ(summary.executed_pass_ids, c.executed);
    EXPECT_EQ(summary.planned_only_pass_ids, c.planned_only);
    EXPECT_EQ(summary.mutation_count, c.mutation_count);
    EXPECT_EQ(summary.provenance_preserved, c.provenance_preserved);
    // The spans passed above are empty, yet the forest still gets one node per outcome: the
    // outcomes decide the number of nodes, and spans only refine them.
    EXPECT_EQ(summary.provenance_derivation_forest.nodes.size(), c.outcomes.size());
  }
}

TEST(ExecutionSummary, EmbedsThePlanWhole) {
  const TransformExecutionSummaryV0 summary{
      .pass_plan = {.build_profile = {.profile_id = "descriptor-ordered-transform-plan"},
                    .all_requested_registered = true}};
  // The plan is the last key of the summary, so comparing the end of the text covers the whole
  // plan and the closing brace without repeating the keys before it.
  EXPECT_THAT(compact(summary),
              testing::EndsWith(
                  R"j("passPlan":{"schemaVersion":"0","product":"zavel-transform-passes.plan",)j"
                  R"j("buildProfile":{"schemaVersion":"0","product":)j"
                  R"j("zavel-transform-cst.build-profile","profileId":)j"
                  R"j("descriptor-ordered-transform-plan","passIds":[]},"requestedPassIds":[],)j"
                  R"j("orderedPassIds":[],"satisfiedDagEdgeCount":0,"violatedDagEdgeCount":0,)j"
                  R"j("allRequestedRegistered":true,"conflictingUnorderedPassPairs":[]}})j"));
}

// -- Decisions ----------------------------------------------------------------------

TransformPassExecutionOutcomeV0 outcome_of(std::string_view pass_id) {
  // Status, lengths and counts stay at their defaults, and OUTCOME in the next test spells those
  // defaults out. A changed default has to be changed there as well.
  return {.pass_id = std::string(pass_id), .detail = "d"};
}

TEST(Decisions, WriteTheirKindFirstAndOnlyTheFieldsTheyHold) {
  constexpr std::string_view OUTCOME =
      R"j({"passId":"p","status":"plannedOnly","inputByteLen":0,"outputByteLen":0,)j"
      R"j("mutationCount":0,"provenancePreserved":false,"detail":"d"})j";
  // A receipt with the least it can hold. Its two absent optionals are written differently: the
  // attempted mutation count as null, and the signature of the preserved output not at all. The
  // scope defaults to an inverse patch.
  const RollbackReceiptV0 receipt{.pass_id = "p", .input_content_signature = "00"};
  using Blocked = TransformBlockedReasonV0;
  struct Case {
    TransformDecision decision;
    std::string json;
  };
  // Each decision is a variant, and "kind" names the alternative held, before that alternative's
  // own fields. Nested reasons and preconditions follow the same scheme, so the second row has
  // three levels of "kind". Receipts appear only for applied and rejected decisions. A reason
  // without fields, like the one in the last row, is an object with nothing but its kind.
  const Case cases[] = {
      {{.shape =
            TransformDecision::Applied{.outcome = outcome_of("p"), .rollback_receipt = receipt}},
       R"j({"kind":"applied","outcome":)j" + std::string(OUTCOME) +
           R"j(,"rollbackReceipt":{"passId":"p","attemptedMutationCount":null,)j"
           R"j("inputContentSignature":"00","restorable":{"kind":"inversePatch"}}})j"},
      {{.shape =
            TransformDecision::Blocked{
                .reason = {.shape =
                               Blocked::MissingPrecondition{
                                   .precondition =
                                       {.shape =
                                            TransformPreconditionV0::EvaluatorOutput{
                                                .profile = TransformEvaluatorProfileV0::Less}}}},
                .outcome = outcome_of("p")}},
       R"j({"kind":"blocked","reason":{"kind":"missingPrecondition","precondition":)j"
       R"j({"kind":"evaluatorOutput","profile":"less"}},"outcome":)j" +
           std::string(OUTCOME) + "}"},
      {{.shape = TransformDecision::Blocked{.reason = {.shape = Blocked::DischargeMissing{}},
                                            .outcome = outcome_of("p")}},
       R"j({"kind":"blocked","reason":{"kind":"dischargeMissing","lookupStatus":null,)j"
       R"j("verdict":null},"outcome":)j" +
           std::string(OUTCOME) + "}"},
      {{.shape =
            TransformDecision::Rejected{
                .reason = {.shape =
                               TransformRejectionReasonV0::IrTransaction{
                                   .pass = TransformPassKind::HashCssModuleClassNames}},
                .outcome = outcome_of("p"),
                .rollback_receipt = {.pass_id = "p",
                                     .attempted_mutation_count = 2,
                                     .input_content_signature = "00",
                                     .output_preserved_content_signature = "11",
                                     .restorable = RollbackScopeV0::CommittedIrrecoverable}}},
       R"j({"kind":"rejected","reason":{"kind":"irTransaction","pass":"hashCssModuleClassNames"},)j"
       R"j("outcome":)j" +
           std::string(OUTCOME) +
           R"j(,"rollbackReceipt":{"passId":"p","attemptedMutationCount":2,)j"
           R"j("inputContentSignature":"00","outputPreservedContentSignature":"11",)j"
           R"j("restorable":{"kind":"committedIrrecoverable"}}})j"},
      {{.shape =
            TransformDecision::NoChange{
                .reason = {.shape = TransformNoChangeReasonV0::EmissionBoundary{}},
                .outcome = outcome_of("p")}},
       R"j({"kind":"noChange","reason":{"kind":"emissionBoundary"},"outcome":)j" +
           std::string(OUTCOME) + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(compact(c.decision), c.json);
  }
}

TEST(Decisions, WriteStrictPolicyReasonsWithTheirFields) {
  using Reason = TransformStrictPolicyReasonV0;
  struct Case {
    Reason reason;
    std::string_view json;
  };
  // The rows cover reasons with no field, with a single field and with nested records. An absent
  // driver level is written as null. A module key made without a configuration writes "with:none",
  // so the configuration is always a string in this object and never missing.
  const Case cases[] = {
      {{.shape = Reason::RequiredAxisUnavailable{.axis = TransformWinnerEqualityAxisV0::LayerRank}},
       R"j({"kind":"requiredAxisUnavailable","axis":"layerRank"})j"},
      {{.shape = Reason::UnknownPass{}}, R"j({"kind":"unknownPass"})j"},
      {{.shape =
            Reason::ObservationUnavailable{
                .reasons = {{.axis = TransformWinnerEqualityAxisV0::Specificity,
                             .reason = {.shape = TransformWinnerEqualityAbsenceReasonV0::
                                            DriverUnavailable{}}}}}},
       R"j({"kind":"observationUnavailable","reasons":[{"axis":"specificity",)j"
       R"j("reason":{"kind":"driverUnavailable","level":null}}]})j"},
      {{.shape = Reason::OwnershipNotSeparable{.token = "t", .module_paths = {"a.css"}}},
       R"j({"kind":"ownershipNotSeparable","token":"t","modulePaths":["a.css"]})j"},
      {{.shape = Reason::LivenessNotClosed{.symbol = "s",
                                           .from_module = ModuleInstanceKeyV0::unconfigured(
                                               {.value = "m.css"}),
                                           .via_edge = "composes"}},
       R"j({"kind":"livenessNotClosed","symbol":"s","fromModule":{"module":"m.css",)j"
       R"j("configuration":"with:none"},"viaEdge":"composes"})j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(compact(c.reason), c.json);
  }
  using Blocked = TransformBlockedReasonV0;
  // The two levels are written under separate names, the required one first, and as words, not
  // numbers, so the output does not depend on the order of the enumerators.
  EXPECT_EQ(
      compact(Blocked{.shape = Blocked::PrecisionBelowFloor{.required = FactPrecision::Exact,
                                                            .observed = FactPrecision::Heuristic}}),
      R"j({"kind":"precisionBelowFloor","required":"exact","observed":"heuristic"})j");
}

TEST(PolicySummaries, RecordEachEventOnceWithItsCount) {
  TransformStrictPolicySummaryV0 strict;
  EXPECT_EQ(compact(strict),
            R"j({"profileId":null,"refusedCount":0,"rolledBackCount":0,"refusalReasons":[],)j"
            R"j("rollbackReasons":[]})j");
  strict.profile_id = "strict-verification";
  // One call both raises the counter and appends an entry with the pass and its reasons. Refusals
  // and rollbacks have separate counters and lists, so the same pass may appear in both, and the
  // rollback below is recorded even though its list of reasons is empty.
  strict.record_refusal("layer-flatten",
                        {{.shape = TransformStrictPolicyReasonV0::EvidenceUnavailable{}}});
  strict.record_rollback("layer-flatten", {});
  EXPECT_EQ(compact(strict),
            R"j({"profileId":"strict-verification","refusedCount":1,"rolledBackCount":1,)j"
            R"j("refusalReasons":[{"passId":"layer-flatten","reasons":[{"kind":)j"
            R"j("evidenceUnavailable"}]}],"rollbackReasons":[{"passId":"layer-flatten",)j"
            R"j("reasons":[]}]})j");

  TransformClosedWorldAdmissionSummaryV0 admission;
  EXPECT_EQ(keys_of(admission), (Ids{"refusedCount", "refusalReasons"}));
  // Two calls with the same arguments are not merged: the count becomes 2 and the list holds two
  // equal entries. Count and list length therefore stay in step, and nobody should treat the list
  // as a set of passes.
  admission.record_refusal("tree-shake-class", std::nullopt, {});
  admission.record_refusal("tree-shake-class", std::nullopt, {});
  EXPECT_EQ(compact(admission),
            R"j({"refusedCount":2,"refusalReasons":[{"passId":"tree-shake-class",)j"
            R"j("moduleInstance":null,"reasons":[]},{"passId":"tree-shake-class",)j"
            R"j("moduleInstance":null,"reasons":[]}]})j");
}

TEST(ModuleEvaluation, TakesTheNativeOutputOnlyWhenTheOracleVouchesForIt) {
  // The oracle that meets each condition, with its divergence count left at 0. The rows below keep
  // this one or spoil a single property of it.
  const TransformModuleEvaluationOracleV0 clean{.mode = "oracleOnly",
                                                .all_legacy_declaration_values_preserved = true};
  struct Case {
    std::string_view name;
    std::optional<std::string> source;
    std::optional<TransformModuleEvaluationOracleV0> oracle;
    bool may_consume;
  };
  // Only the first row passes, and each other row differs from it in one point, so a failure shows
  // which condition was dropped. The names are compared exactly: a blank at the end of the source
  // or a lower-case letter in the mode is enough to refuse. An absent source or oracle is a
  // refusal, not an error.
  const Case cases[] = {
      {"vouched", "nativeEditOutput", clean, true},
      {"no oracle", "nativeEditOutput", std::nullopt, false},
      {"no source", std::nullopt, clean, false},
      {"other source", "evaluatedCss", clean, false},
      {"source with a blank", "nativeEditOutput ", clean, false},
      {"mode in lower case", "nativeEditOutput",
       TransformModuleEvaluationOracleV0{.mode = "oracleonly",
                                         .all_legacy_declaration_values_preserved = true},
       false},
      {"divergence", "nativeEditOutput",
       TransformModuleEvaluationOracleV0{.mode = "oracleOnly",
                                         .divergence_count = 1,
                                         .all_legacy_declaration_values_preserved = true},
       false},
      {"legacy value lost", "nativeEditOutput",
       TransformModuleEvaluationOracleV0{.mode = "oracleOnly"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TransformModuleEvaluationV0 evaluation{.product_output_source = c.source,
                                                 .oracle = c.oracle};
    EXPECT_EQ(evaluation.may_consume_native_product_output(), c.may_consume);
  }
}

// -- Verification -------------------------------------------------------------------

TEST(Verification, ObservationsWriteTheFieldsOfTheirKind) {
  using Observation = TransformWinnerEqualityObservationV0;
  const TransformWinnerEqualityWitnessV0 witness{};
  struct Case {
    Observation observation;
    Ids keys;
  };
  // The guarded kind has the fields of the plain one plus "authority", which is written although
  // the row does not set it. An absent observation has its reasons and no witnesses, so a reader
  // has to look at "kind" before it reaches for "input" or "output".
  const Case cases[] = {
      {{.shape = Observation::ObservedEqual{.axes = {TransformWinnerEqualityAxisV0::SourceOrder},
                                            .input = witness,
                                            .output = witness}},
       {"kind", "axes", "input", "output"}},
      {{.shape = Observation::ObservedGuardedEqual{.input = witness, .output = witness}},
       {"kind", "axes", "input", "output", "authority"}},
      {{.shape = Observation::Absent{}}, {"kind", "reasons"}},
  };
  for (const Case& c : cases) {
    // The numbers of keys are 4, 5 and 2, different for each row, so they are enough to tell which
    // row failed.
    SCOPED_TRACE(c.keys.size());
    EXPECT_EQ(keys_of(c.observation), c.keys);
  }
}

TEST(Verification, ObligationWritesItsAbsentSpansAsNullAndLeavesOutItsEvidence) {
  const TransformCascadeProofObligationV0 bare{.pass_id = "layer-flatten",
                                               .proof_product = "zavel-cascade.layer-flatten-proof",
                                               .cascade_safe_witness = "w"};
  // The absent span ends, blocked reason and payload keep their keys as null, while the discharge
  // evidence loses its key. That gives the ten keys counted below, and an eleventh once evidence
  // is held.
  EXPECT_EQ(compact(bare),
            R"j({"passId":"layer-flatten","proofProduct":"zavel-cascade.layer-flatten-proof",)j"
            R"j("accepted":false,"blockedReason":null,"provenancePreserved":false,)j"
            R"j("cascadeSafeWitness":"w","sourceSpanStart":null,"sourceSpanEnd":null,)j"
            R"j("checkedObligations":[],"proofPayload":null})j");
  EXPECT_EQ(keys_of(bare).size(), 10u);

  TransformCascadeProofObligationV0 full = bare;
  full.discharge_evidence = TransformDischargeEvidenceV0{
      .evidence_node_key = {.query_identity = "q", .input_identity = "i"},
      .ledger_cell_key = "cell",
      .boundedness_kind = "bounded"};
  // The payload is held as JSON text but written as a JSON value, not as a quoted string. Its keys
  // keep their order and its negative number, null and boolean keep their types, which the mixed
  // array is there to show.
  full.proof_payload_json = R"j({"product":"p","accepted":false,"n":[-1,2,"x",null,true]})j";
  EXPECT_THAT(
      compact(full),
      testing::EndsWith(R"j("checkedObligations":[],"dischargeEvidence":{"evidenceNodeKey":)j"
                        R"j({"queryIdentity":"q","inputIdentity":"i"},"guaranteeFamily":)j"
                        R"j("ledgerBackedObligationDischarge","ledgerCellKey":"cell",)j"
                        R"j("boundednessKind":"bounded"},"proofPayload":{"product":"p",)j"
                        R"j("accepted":false,"n":[-1,2,"x",null,true]}})j"));
  // A payload that could not be made into JSON is null.
  full.proof_payload_json = "{";
  EXPECT_THAT(compact(full), testing::EndsWith(R"j("proofPayload":null})j"));
}

// The counts and the list of passes are not stored in the report. They are worked out from the
// obligations when it is written, so they cannot disagree with the list that stands beside them.
TEST(Verification, ReportCountsItsObligationsAndTheirPasses) {
  const auto obligation = [](std::string_view pass_id, bool accepted) {
    return TransformCascadeProofObligationV0{.pass_id = std::string(pass_id), .accepted = accepted};
  };
  EXPECT_EQ(
      compact(TransformCascadeProofObligationReportV0{}),
      R"j({"schemaVersion":"0","product":"zavel-transform-passes.cascade-proof-obligations",)j"
      R"j("obligationCount":0,"acceptedCount":0,"blockedCount":0,"checkedPassIds":[],)j"
      R"j("obligations":[]})j");
  // Two of the three obligations are accepted, so one counts as blocked: blocked means not
  // accepted. The pass layer-flatten occurs twice and is listed once among the checked passes,
  // while the obligations keep all three entries in their given order.
  const TransformCascadeProofObligationReportV0 report{
      .obligations = {obligation("layer-flatten", true), obligation("scope-flatten", false),
                      obligation("layer-flatten", true)}};
  const nlohmann::ordered_json tree = json_writer::to_tree(report);
  EXPECT_EQ(tree["obligationCount"], 3);
  EXPECT_EQ(tree["acceptedCount"], 2);
  EXPECT_EQ(tree["blockedCount"], 1);
  EXPECT_EQ(tree["checkedPassIds"], nlohmann::ordered_json({"layer-flatten", "scope-flatten"}));
  EXPECT_EQ(tree["obligations"][2]["passId"], "layer-flatten");
}

TEST(Verification, ObservationSurfaceIsOneFixedObject) {
  // Only the three counts belong to a run. The surface below them is written in full from a
  // default record, so a change to what is observed shows up in this text.
  EXPECT_EQ(compact(TransformSemanticPreservationTelemetryV0{}),
            R"j({"observedPassCount":0,"preservedPassCount":0,"blockedPassCount":0,)j"
            R"j("observedSurface":{"keyAxes":["selector","property","context"],)j"
            R"j("valueAxes":["value","important"],"orderingRules":["sourceOrder",)j"
            R"j("importantPrecedence"],"unobservedAxes":["interSelectorSpecificityCompetition",)j"
            R"j("cascadeLayerOrder","origin","scopeProximity","domDependentMatching",)j"
            R"j("inheritance","customPropertyEnvironment","animationAndTransition"],)j"
            R"j("claimScope":"observedSurfaceOnly","vocabularyReview":)j"
            R"j("deferredUntilFullCascadeObservation"}})j");
}

// -- Provenance and removals --------------------------------------------------------

TEST(Provenance, ChainsOneNodePerOutcomeCoveringItsSpans) {
  // Without outcomes there is no root either: the root count is 0, not a fixed 1.
  EXPECT_EQ(compact(derive_provenance_derivation_forest({}, {})),
            R"j({"schemaVersion":"0","product":)j"
            R"j("zavel-transform-passes.provenance-derivation-forest","rootCount":0,)j"
            R"j("nodeCount":0,"nodes":[]})j");

  // Each input length equals the output length before it, 120 to 100 to 90 to 90, as when each
  // pass reads what the one before it wrote.
  const std::vector<TransformPassExecutionOutcomeV0> outcomes = {
      {.pass_id = "a", .status = Status::Applied, .input_byte_len = 120, .output_byte_len = 100},
      {.pass_id = "b", .status = Status::Applied, .input_byte_len = 100, .output_byte_len = 90},
      {.pass_id = "c", .status = Status::NoChange, .input_byte_len = 90, .output_byte_len = 90},
  };
  // Spans are matched to outcomes by index, and the list may be shorter than the outcomes: the
  // first entry is empty and the third outcome has none. The two spans of the second outcome are
  // given with the later one first, so taking the first start and the last end would give a wrong
  // range.
  const std::vector<std::vector<TransformProvenanceMutationSpanV0>> spans = {
      {},
      {{.source_span_start = 40,
        .source_span_end = 45,
        .generated_span_start = 30,
        .generated_span_end = 32,
        .node_key = "ir:4"},
       {.source_span_start = 10,
        .source_span_end = 20,
        .generated_span_start = 10,
        .generated_span_end = 40}},
  };
  const TransformProvenanceDerivationForestV0 forest =
      derive_provenance_derivation_forest(outcomes, spans);
  // The loop below uses the node's index for the outcomes and the expected rows too, so another
  // number of nodes has to end the test before it reads past them.
  ASSERT_EQ(forest.nodes.size(), 3u);
  struct Expected {
    std::optional<uint64_t> parent;
    uint64_t source_start, source_end, generated_start, generated_end;
    std::size_t span_count;
  };
  // The first and third nodes have no spans and cover their whole texts, 0 to 120 becoming 0 to
  // 100, and 0 to 90 unchanged. The second covers its spans from the least start to the greatest
  // end: 10 to 45 in the source and 10 to 40 in the output. Each parent is the node before, and
  // the first has none, which makes it the only root.
  const Expected expected[] = {
      {std::nullopt, 0, 120, 0, 100, 0},
      {0, 10, 45, 10, 40, 2},
      {1, 0, 90, 0, 90, 0},
  };
  for (std::size_t i = 0; i < forest.nodes.size(); ++i) {
    SCOPED_TRACE(i);
    const TransformProvenanceDerivationNodeV0& node = forest.nodes[i];
    EXPECT_EQ(node.node_index, i);
    EXPECT_EQ(node.pass_id, outcomes[i].pass_id);
    EXPECT_EQ(node.parent_index, expected[i].parent);
    EXPECT_EQ(node.source_span_start, expected[i].source_start);
    EXPECT_EQ(node.source_span_end, expected[i].source_end);
    EXPECT_EQ(node.generated_span_start, expected[i].generated_start);
    EXPECT_EQ(node.generated_span_end, expected[i].generated_end);
    EXPECT_EQ(node.mutation_spans.size(), expected[i].span_count);
  }
  const nlohmann::ordered_json tree = json_writer::to_tree(forest);
  EXPECT_EQ(tree["rootCount"], 1);
  EXPECT_EQ(tree["nodeCount"], 3);
  EXPECT_TRUE(tree["nodes"][0]["parentIndex"].is_null());
  // The first span has a node key and so five fields. The second has none, and its key is left out
  // instead of being written as null, which leaves four.
  EXPECT_EQ(tree["nodes"][1]["mutationSpans"][0].size(), 5u);
  EXPECT_EQ(tree["nodes"][1]["mutationSpans"][1].size(), 4u);
}

TEST(Removals, BecomePublicWithTheirFixedCertaintyAndSteps) {
  // Both candidates have the same kind and reason and differ in name and range, so the output
  // shows that these come from the candidate itself, while the pass comes from the argument.
  std::vector<TransformSemanticRemovalCandidate> candidates = {
      {.name = "a", .symbol_kind = "class", .reason = "unreachable", .start = 0, .end = 5},
      {.name = "b", .symbol_kind = "class", .reason = "unreachable", .start = 6, .end = 11},
  };
  std::vector<std::string> written;
  for (TransformSemanticRemovalCandidate& candidate : candidates) {
    // The conversion is called on the candidate as an rvalue and may take its strings, which is
    // why the loop variable is not const. A candidate must not be read again after this line.
    // Certainty and steps are in no candidate: the conversion adds the same ones to each.
    written.push_back(compact(std::move(candidate).into_public("tree-shake-class")));
  }
  EXPECT_EQ(written, (Ids{
                         R"j({"passId":"tree-shake-class","symbolKind":"class","name":"a",)j"
                         R"j("sourceSpanStart":0,"sourceSpanEnd":5,"reason":"unreachable",)j"
                         R"j("certainty":"high","derivationSteps":["closedStyleWorld",)j"
                         R"j("reachableRootSetComputed","symbolNotMarkedReachable",)j"
                         R"j("sourceRangeRemoved"]})j",
                         R"j({"passId":"tree-shake-class","symbolKind":"class","name":"b",)j"
                         R"j("sourceSpanStart":6,"sourceSpanEnd":11,"reason":"unreachable",)j"
                         R"j("certainty":"high","derivationSteps":["closedStyleWorld",)j"
                         R"j("reachableRootSetComputed","symbolNotMarkedReachable",)j"
                         R"j("sourceRangeRemoved"]})j",
                     }));
}

}  // namespace
}  // namespace model_test
}  // namespace zavel_transform_passes::model
