/*
 * Reads engine output texts with `read_engine_output_json` and compares the typed result, or the
 * structured error, with an expected value. Small builders put query results, rewrite plans or a
 * checker report into an otherwise valid output, so that a case spells out just the part it is
 * about. One marked text holds a result of each query family and is read twice, once plain and
 * once with an unlisted member added to its records; both must give the same value. The other
 * tests cover the place of the tag, null against absent keys, integer limits, and the reason,
 * place and path of failures.
 */
#include "zavel-engine-input-producers/src/engine_output.hpp"

#include "json_reader/tests/caret_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace engine_output_test {

using namespace engine_input_producers::engine_contract_v2_idl_generated;
using json_reader::JsonReadError;
using json_reader::testing::split_caret;
using json_record::JsonText;

// The summary is null, not left out: its key is required, though its value may be JSON of another
// kind. The failing case without "summary" shows the difference.
constexpr std::string_view EMPTY_REPORT = R"({"version": "1", "findings": [], "summary": null})";

// A whole output around the given members, on one line so that a caret in a
// member stays where it was put.
std::string output_with(std::string_view query_results, std::string_view rewrite_plans = "[]",
                        std::string_view checker_report = EMPTY_REPORT) {
  // The members are pasted as they are, so they may be malformed or hold a caret. The report comes
  // last, which lets a fault in the query results or the plans be met before it.
  return std::string(R"({"version": "2", "queryResults": )") + std::string(query_results) +
         R"(, "rewritePlans": )" + std::string(rewrite_plans) + R"(, "checkerReport": )" +
         std::string(checker_report) + "}";
}

// One query result of the selector-usage family with `payload`.
std::string usage_result(std::string_view payload) {
  // "kind", "filePath" and "queryId" are complete and stand before the payload, so a fault in a
  // case built from this can come from the payload alone.
  return R"([{"kind": "selector-usage", "filePath": "a.css", "queryId": "q", "payload": )" +
         std::string(payload) + "}]";
}

// Split into adjacent literals and not into lines, because a raw string would keep its line breaks
// and the text would no longer be on one line.
constexpr std::string_view USAGE_PAYLOAD =
    R"({"canonicalName": "btn", "totalReferences": 1, "directReferenceCount": 1,)"
    R"( "editableDirectReferenceCount": 1, "exactReferenceCount": 1,)"
    R"( "inferredOrBetterReferenceCount": 1, "hasExpandedReferences": false,)"
    R"( "hasStyleDependencyReferences": false, "hasAnyReferences": true})";

// Uses `ADD_FAILURE` since the fatal ASSERT macros need a function that returns void. The test is
// marked as failed and goes on with an empty output, so callers must not index into the result
// before checking its size.
EngineOutputV2Json read_or_fail(std::string_view text) {
  const auto read = read_engine_output_json(text);
  if (!read) {
    ADD_FAILURE() << json_reader::describe(read.error());
    return {};
  }
  return *read;
}

// The one query result of `text`.
QueryResultV2Json read_one_result(std::string_view text) {
  const EngineOutputV2Json output = read_or_fail(text);
  // Guards the index below. When the read itself failed, the output is empty and this adds a
  // second failure that says 0 results were read; the first one holds the cause.
  if (output.query_results.size() != 1) {
    ADD_FAILURE() << "expected one query result, read " << output.query_results.size();
    return {};
  }
  return output.query_results[0];
}

// Every "@" marks the start of a record's object, where `with_unlisted_keys`
// puts a member that no record lists.
constexpr std::string_view WHOLE_OUTPUT = R"({@"version": "2",
 "queryResults": [
  {@"kind": "expression-semantics", "filePath": "src/App.tsx", "queryId": "q1",
   "payload": {@"expressionId": "e1", "expressionKind": "conditional",
    "styleFilePath": "src/App.module.scss",
    "selectorNames": ["btn-primary", "btn-secondary"],
    "candidateNames": ["btn-primary", "btn-secondary"],
    "finiteValues": ["btn-primary", "btn-secondary"],
    "valueDomainKind": "finiteSet", "valueConstraintKind": "prefix", "valuePrefix": "btn-",
    "valueMinLen": 11, "valueMayIncludeOtherChars": false,
    "valueDomainDerivation": {@"schemaVersion": "0", "product": "value-domain-derivation",
     "inputFactKind": "finiteSet", "inputValueCount": 2, "reducedKind": "finiteSet",
     "steps": [{@"operation": "join", "inputKind": "exact", "resultKind": "finiteSet",
                "reason": "two branches"}]},
    "valueDomainProvenanceTree": {@"schemaVersion": "0", "product": "value-domain-provenance",
     "valueKind": "finiteSet", "value": {"values": ["btn-primary", "btn-secondary"]},
     "root": {@"operation": "join", "resultKind": "finiteSet", "reason": "conditional",
      "children": [{@"operation": "literal", "resultKind": "exact", "detail": "btn-primary",
                    "reason": "string literal", "children": []}]}},
    "selectorCertainty": "exact", "selectorCertaintyShapeKind": "boundedFinite",
    "valueCertaintyConstraintKind": "composite", "reason": "both branches known"}},
  {@"payload": {@"expressionId": "e2", "selectorNames": ["card"], "selectorCertainty": "inferred",
    "valueCertaintyShapeKind": "constrained", "valueSuffix": "-card", "valueMaxLen": 40,
    "valueCharMust": "-", "valueCertaintyReason": "suffix kept"},
   "filePath": "src/Card.tsx", "kind": "source-expression-resolution", "queryId": "q2"},
  {@"kind": "selector-usage", "filePath": "src/App.module.scss", "queryId": "q3",
   "payload": {@"canonicalName": "btn-primary", "totalReferences": 3, "directReferenceCount": 2,
    "editableDirectReferenceCount": 1, "exactReferenceCount": 1,
    "inferredOrBetterReferenceCount": 2, "hasExpandedReferences": true,
    "hasStyleDependencyReferences": true, "hasAnyReferences": true}}],
 "rewritePlans": [{@"target": {"kind": "rename", "name": "btn-primary"},
  "edits": [{@"uri": "file:///src/App.module.scss",
   "range": {@"start": {@"line": 4, "character": 1}, "end": {@"line": 4, "character": 12}},
   "newText": "button-primary"}]}],
 "checkerReport": {@"version": "1",
  "findings": [{"code": "unused-selector", "at": [1, 2]}, "note"], "summary": {"errors": 0}}})";

// Replaces each "@", even one inside a JSON string, so the marked text must not use that character
// for anything else. As a mark comes right after an opening brace and before the first key, a
// replacement has to be empty or a whole member ending in a comma: `{@"line": 4` becomes `{"line":
// 4` or `{"unlisted": {...}, "line": 4`.
std::string with_marks_replaced(std::string_view marked, std::string_view replacement) {
  std::string text;
  for (const char c : marked) {
    if (c == '@') {
      text += replacement;
    } else {
      text += c;
    }
  }
  return text;
}

// Gives the plain text. The marked one is not valid JSON, so it has to go through this function or
// the next before it is read.
std::string without_unlisted_keys(std::string_view marked) {
  return with_marks_replaced(marked, "");
}

// The member holds what a record could mistake for its own: a tag of no
// family and keys of the records around it.
std::string with_unlisted_keys(std::string_view marked) {
  // Values that are kept as JSON text, such as "target", "value", the findings and the summary,
  // carry no mark: a member added there would become part of the kept text and the comparison
  // would fail.
  return with_marks_replaced(marked, R"("unlisted": {"kind": "usage", "payload": [null, 1.5]}, )");
}

// The value that `WHOLE_OUTPUT` stands for, one result per family in the order of the text.
// Optional fields that the text lacks are not set, and the empty "children" of the literal node
// equals a node without children. The fields that hold `.text` must repeat the source to the byte,
// including the space after each colon and the quotes around "note". An edit to the marked text
// needs the same edit here.
EngineOutputV2Json whole_output() {
  return {
      .version = "2",
      .query_results =
          {
              ExpressionSemanticsResultV2Json{
                  .file_path = "src/App.tsx",
                  .query_id = "q1",
                  .payload =
                      {.expression_id = "e1",
                       .expression_kind = "conditional",
                       .style_file_path = "src/App.module.scss",
                       .selector_names = {"btn-primary", "btn-secondary"},
                       .candidate_names = {"btn-primary", "btn-secondary"},
                       .finite_values = std::vector<std::string>{"btn-primary", "btn-secondary"},
                       .value_domain_kind = ValueDomainKindV2Json::FiniteSet,
                       .value_constraint_kind = StringConstraintKindV2Json::Prefix,
                       .value_prefix = "btn-",
                       .value_min_len = 11,
                       .value_may_include_other_chars = false,
                       .value_domain_derivation =
                           ValueDomainDerivationV2Json{.schema_version = "0",
                                                       .product = "value-domain-derivation",
                                                       .input_fact_kind = "finiteSet",
                                                       .input_value_count = 2,
                                                       .reduced_kind = "finiteSet",
                                                       .steps = {{.operation = "join",
                                                                  .input_kind = "exact",
                                                                  .result_kind = "finiteSet",
                                                                  .reason = "two branches"}}},
                       .value_domain_provenance_tree =
                           ValueDomainProvenanceTreeV2Json{
                               .schema_version = "0",
                               .product = "value-domain-provenance",
                               .value_kind = "finiteSet",
                               .value = {.text = R"({"values": ["btn-primary", "btn-secondary"]})"},
                               .root = {.operation = "join",
                                        .result_kind = "finiteSet",
                                        .reason = "conditional",
                                        .children = {{.operation = "literal",
                                                      .result_kind = "exact",
                                                      .detail = "btn-primary",
                                                      .reason = "string literal"}}}},
                       .selector_certainty = "exact",
                       .selector_certainty_shape_kind = CertaintyShapeKindV2Json::BoundedFinite,
                       .value_certainty_constraint_kind = StringConstraintKindV2Json::Composite,
                       .reason = "both branches known"}},
              SourceExpressionResolutionResultV2Json{
                  .file_path = "src/Card.tsx",
                  .query_id = "q2",
                  .payload = {.expression_id = "e2",
                              .selector_names = {"card"},
                              .selector_certainty = "inferred",
                              .value_certainty_shape_kind = CertaintyShapeKindV2Json::Constrained,
                              .value_suffix = "-card",
                              .value_max_len = 40,
                              .value_char_must = "-",
                              .value_certainty_reason = "suffix kept"}},
              SelectorUsageResultV2Json{.file_path = "src/App.module.scss",
                                        .query_id = "q3",
                                        .payload = {.canonical_name = "btn-primary",
                                                    .total_references = 3,
                                                    .direct_reference_count = 2,
                                                    .editable_direct_reference_count = 1,
                                                    .exact_reference_count = 1,
                                                    .inferred_or_better_reference_count = 2,
                                                    .has_expanded_references = true,
                                                    .has_style_dependency_references = true,
                                                    .has_any_references = true}}},
      .rewrite_plans = {{.target = {.text = R"({"kind": "rename", "name": "btn-primary"})"},
                         .edits = {{.uri = "file:///src/App.module.scss",
                                    .range = {.start = {.line = 4, .character = 1},
                                              .end = {.line = 4, .character = 12}},
                                    .new_text = "button-primary"}}}},
      .checker_report = {.version = "1",
                         .findings = {{.text = R"({"code": "unused-selector", "at": [1, 2]})"},
                                      {.text = R"("note")"}},
                         .summary = {.text = R"({"errors": 0})"}},
  };
}

// The second result has its payload ahead of its "kind", so this also reads a family that becomes
// known after its data.
TEST(EngineOutput, ReadsAWholeOutputOfEveryFamily) {
  EXPECT_EQ(read_or_fail(without_unlisted_keys(WHOLE_OUTPUT)), whole_output());
}

// The added member has a "kind" of "usage" inside it, which belongs to no family. If a result took
// that nested key for its own tag, the read would fail with an unknown variant; if a record kept
// the member, the values would differ.
TEST(EngineOutput, PassesOverUnlistedKeysAtEveryLevel) {
  EXPECT_EQ(read_or_fail(with_unlisted_keys(WHOLE_OUTPUT)), whole_output());
}

TEST(EngineOutput, FindsTheKindWhereverItStands) {
  // `has_expanded_references` and `has_style_dependency_references` are false in the payload and
  // are left at their defaults here.
  const QueryResultV2Json expected =
      SelectorUsageResultV2Json{.file_path = "a.css",
                                .query_id = "q",
                                .payload = {.canonical_name = "btn",
                                            .total_references = 1,
                                            .direct_reference_count = 1,
                                            .editable_direct_reference_count = 1,
                                            .exact_reference_count = 1,
                                            .inferred_or_better_reference_count = 1,
                                            .has_any_references = true}};
  const std::string payload(USAGE_PAYLOAD);
  // The tag stands first, last, and between the payload and the query id. In the latter two the
  // payload is met before its family is known, so the reader cannot count on choosing the
  // payload's type by the time it gets there.
  const std::string results[] = {
      R"([{"kind": "selector-usage", "filePath": "a.css", "queryId": "q", "payload": )" + payload +
          "}]",
      R"([{"filePath": "a.css", "queryId": "q", "payload": )" + payload +
          R"(, "kind": "selector-usage"}])",
      R"([{"filePath": "a.css", "payload": )" + payload +
          R"(, "kind": "selector-usage", "queryId": "q"}])",
  };
  for (const std::string& result : results) {
    SCOPED_TRACE(result);
    EXPECT_EQ(read_one_result(output_with(result)), expected);
  }
}

TEST(EngineOutput, ReadsAnExpressionPayloadWithOnlyItsRequiredKeys) {
  // "candidateNames" is required but may be empty, so it is in the text and not in this value.
  const QueryResultV2Json expected =
      ExpressionSemanticsResultV2Json{.file_path = "a.tsx",
                                      .query_id = "q",
                                      .payload = {.expression_id = "e",
                                                  .expression_kind = "literal",
                                                  .selector_names = {"a"},
                                                  .value_domain_kind = ValueDomainKindV2Json::Top,
                                                  .selector_certainty = "possible"}};
  // Has no braces, so that the nulls can be joined to it; the next text starts with a comma for
  // the same reason.
  const std::string_view required =
      R"("expressionId": "e", "expressionKind": "literal", "selectorNames": ["a"],)"
      R"( "candidateNames": [], "valueDomainKind": "top", "selectorCertainty": "possible")";
  // Null must read as absent for each of these keys, whatever type its value would have: a string,
  // a number, a list, an enum or a nested record. A new optional key of this payload belongs in
  // this list too.
  const std::string_view every_optional_null =
      R"(, "styleFilePath": null, "finiteValues": null, "valueConstraintKind": null,)"
      R"( "valuePrefix": null, "valueSuffix": null, "valueMinLen": null, "valueMaxLen": null,)"
      R"( "valueCharMust": null, "valueCharMay": null, "valueMayIncludeOtherChars": null,)"
      R"( "valueDomainReason": null, "valueDomainDerivation": null,)"
      R"( "valueDomainProvenanceTree": null, "selectorCertaintyShapeKind": null,)"
      R"( "selectorConstraintKind": null, "selectorCertaintyShapeLabel": null,)"
      R"( "selectorCertaintyReason": null, "valueCertainty": null,)"
      R"( "valueCertaintyShapeKind": null, "valueCertaintyConstraintKind": null,)"
      R"( "valueCertaintyShapeLabel": null, "valueCertaintyReason": null, "reason": null)";
  const std::string payloads[] = {
      "{" + std::string(required) + "}",
      "{" + std::string(required) + std::string(every_optional_null) + "}",
  };
  for (const std::string& payload : payloads) {
    SCOPED_TRACE(payload);
    const std::string result =
        R"([{"kind": "expression-semantics", "filePath": "a.tsx", "queryId": "q", "payload": )" +
        payload + "}]";
    // Both payloads are held against one expected value, which is what makes null and absent
    // equal, and not merely both accepted.
    EXPECT_EQ(read_one_result(output_with(result)), expected);
  }
}

TEST(EngineOutput, ReadsTheEdgesOfEachIntegerRangeAndAnyReportSummary) {
  // Positions in edits are signed 32-bit numbers, so a line may be negative. The values are the
  // two ends of the range; the failing cases further down use the numbers one step outside it. The
  // target is an empty JSON array and the new text an empty string, and both are kept as given.
  EngineOutputV2Json expected{
      .version = "2",
      .rewrite_plans = {{.target = {.text = "[]"},
                         .edits = {{.uri = "u",
                                    .range = {.start = {.line = std::numeric_limits<int32_t>::min(),
                                                        .character = 0},
                                              .end = {.line = std::numeric_limits<int32_t>::max(),
                                                      .character =
                                                          std::numeric_limits<int32_t>::max()}},
                                    .new_text = ""}}}},
      .checker_report = {.version = "1", .summary = {.text = "null"}},
  };
  // "newText" comes before "range" here and after it in `WHOLE_OUTPUT`: the order of keys in an
  // edit does not matter.
  const std::string_view plans =
      R"([{"target": [], "edits": [{"uri": "u", "newText": "", "range": {)"
      R"("start": {"line": -2147483648, "character": 0},)"
      R"( "end": {"line": 2147483647, "character": 2147483647}}}]}])";
  EXPECT_EQ(read_or_fail(output_with("[]", plans)), expected);

  // 18446744073709551615 is 2^64 - 1, the largest u64. It has to arrive exactly, which a detour
  // through a double would not allow: the nearest double is 2^64.
  const QueryResultV2Json usage = read_one_result(output_with(usage_result(
      R"({"canonicalName": "a", "totalReferences": 18446744073709551615,)"
      R"( "directReferenceCount": 0, "editableDirectReferenceCount": 0, "exactReferenceCount": 0,)"
      R"( "inferredOrBetterReferenceCount": 0, "hasExpandedReferences": false,)"
      R"( "hasStyleDependencyReferences": false, "hasAnyReferences": true})")));
  // Has to stop the test on a mismatch, since `std::get` throws when the variant holds another
  // family. `read_one_result` also returns a default result after a failure, and that one need not
  // be a usage result.
  ASSERT_TRUE(std::holds_alternative<SelectorUsageResultV2Json>(usage));
  EXPECT_EQ(std::get<SelectorUsageResultV2Json>(usage).payload.total_references,
            std::numeric_limits<uint64_t>::max());
}

TEST(EngineOutput, FailsNamingTheFaultAndItsPlace) {
  struct Case {
    std::string marked;
    std::string_view reason;
    std::string_view path;
  };
  // Stops inside an edit, after "uri" and "newText" and a comma. A case goes on with a "range", or
  // with a second "uri" to get a duplicate key, and then closes the edit, the list of edits, the
  // plan and the list of plans.
  const std::string plan_at = R"([{"target": null, "edits": [{"uri": "u", "newText": "", )";
  // The caret marks the end of what has been read when the fault is found. Missing fields are
  // noticed at the closing brace, so a payload such as `{"totalReferences": -1^}` reports the bad
  // number and not the fields it lacks. In `tru]^` the caret comes after the bracket, the
  // character that breaks the literal. The path leads to the faulty key, or to the enclosing
  // record when a field is missing. 2147483648 and -2147483649 lie one step outside the i32 range.
  const Case cases[] = {
      {output_with(R"([{"kind": "usage"^, "filePath": "a", "queryId": "q", "payload": {}}])"),
       "unknown variant `usage`, expected one of `expression-semantics`, "
       "`source-expression-resolution`, `selector-usage`",
       "queryResults[0].kind"},
      {output_with(R"([{"filePath": "a", "queryId": "q", "payload": {}}^])"),
       "missing field `kind`", "queryResults[0]"},
      {output_with(R"([{"kind": "selector-usage", "kind"^: "selector-usage"}])"),
       "duplicate field `kind`", "queryResults[0].kind"},
      {output_with("[1^]"),
       "invalid type: integer `1`, expected internally tagged enum QueryResultV2Json",
       "queryResults[0]"},
      {output_with(usage_result(R"({"canonicalName": "btn", "totalReferences": 0,)"
                                R"( "directReferenceCount": 0, "editableDirectReferenceCount": 0,)"
                                R"( "exactReferenceCount": 0, "inferredOrBetterReferenceCount": 0,)"
                                R"( "hasExpandedReferences": false,)"
                                R"( "hasStyleDependencyReferences": false}^)")),
       "missing field `hasAnyReferences`", "queryResults[0].payload"},
      {output_with(usage_result(R"(["btn"]^)")),
       "invalid type: array, expected struct SelectorUsagePayloadV2Json",
       "queryResults[0].payload"},
      {output_with(usage_result(R"({"totalReferences": -1^})")),
       "invalid value: integer `-1`, expected u64", "queryResults[0].payload.totalReferences"},
      {output_with(R"([{"kind": "expression-semantics", "filePath": "a", "queryId": "q",)"
                   R"( "payload": {"valueDomainKind": "finite"^}}])"),
       "unknown variant `finite`, expected one of `none`, `exact`, `finiteSet`, `constrained`, "
       "`top`",
       "queryResults[0].payload.valueDomainKind"},
      {output_with(R"([{"kind": "source-expression-resolution", "filePath": "a", "queryId": "q",)"
                   R"( "payload": {"selectorCertaintyShapeKind": "finite"^}}])"),
       "unknown variant `finite`, expected one of `exact`, `boundedFinite`, `constrained`, "
       "`unknown`",
       "queryResults[0].payload.selectorCertaintyShapeKind"},
      {output_with(R"([{"kind": "expression-semantics", "filePath": "a", "queryId": "q",)"
                   R"( "payload": {"valueConstraintKind": "infix"^}}])"),
       "unknown variant `infix`, expected one of `prefix`, `suffix`, `prefixSuffix`, "
       "`charInclusion`, `composite`",
       "queryResults[0].payload.valueConstraintKind"},
      {output_with("[]", plan_at + R"("range": {"start": {"line": 2147483648^}}}]}])"),
       "invalid value: integer `2147483648`, expected i32",
       "rewritePlans[0].edits[0].range.start.line"},
      {output_with("[]", plan_at + R"("range": {"end": {"character": -2147483649^}}}]}])"),
       "invalid value: integer `-2147483649`, expected i32",
       "rewritePlans[0].edits[0].range.end.character"},
      {output_with("[]", "[]", R"({"version": "1", "findings": []}^)"), "missing field `summary`",
       "checkerReport"},
      {output_with("[]", "[]", R"({"version": "1", "findings": [1, tru]^})"), "invalid literal",
       "checkerReport.findings[1]"},
      {R"({"version": "2", "version"^: "2"})", "duplicate field `version`", "version"},
      {output_with(usage_result(R"({"canonicalName": "a", "canonicalName"^: "b"})")),
       "duplicate field `canonicalName`", "queryResults[0].payload.canonicalName"},
      {output_with("[]", plan_at + R"("uri"^: "v"}]}])"), "duplicate field `uri`",
       "rewritePlans[0].edits[0].uri"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    // Takes the caret out of the text and gives its position as line and column. The position is
    // that in the whole output, with the text that `output_with` puts before the member counted
    // in.
    const auto fixture = split_caret(c.marked);
    const auto read = read_engine_output_json(fixture.text);
    // Ends the test at the first text that is read without an error, because `error()` may not be
    // called on a result that holds a value. Later cases then do not run.
    ASSERT_FALSE(read.has_value());
    // This reader returns the error as a record, so its four parts are compared directly, without
    // `describe`. The case holds views, hence the copies into strings.
    EXPECT_EQ(read.error(), (JsonReadError{std::string(c.reason), fixture.line, fixture.column,
                                           std::string(c.path)}));
  }
}

}  // namespace engine_output_test
