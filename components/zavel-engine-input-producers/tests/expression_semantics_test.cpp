/*
 * Checks how expressions, styles and type facts are joined into expression-semantics rows, and how
 * the records around these rows are written as JSON. The row tests call the collector on small
 * inputs and look at which rows come out, in what order and with what keys. The record tests then
 * wrap the rows: one writes evaluator candidates as an engine output and reads them back, the
 * others compare the summarizers with the collected rows. Derivations and provenance trees are
 * computed with the library from the same facts, so their place is checked here and not their
 * reasoning.
 */
#include "zavel-engine-input-producers/src/expression_semantics.hpp"

#include "zavel-engine-input-producers/src/engine_output.hpp"
#include "zavel-engine-input-producers/src/validation.hpp"
#include "zavel-engine-input-producers/tests/producer_inputs.hpp"

#include "json_reader/src/json_reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace expression_semantics_test {

using namespace engine_input_producers;
using namespace engine_input_producers::expression_semantics;
using namespace producer_inputs;
using Texts = std::vector<std::string>;

// The four type-fact lists, each row by its query id and the file of its
// type fact where the row holds it.
struct TypeFactLists {
  Texts fragments;
  Texts match_fragments;
  Texts candidates;
  // Written as query id, "@" and file path, since two facts of one expression in different files
  // share their query id.
  Texts evaluator_candidates;
  bool operator==(const TypeFactLists&) const = default;
};

// The order of the rows is kept, so comparing two of these structs checks the sorting as well as
// the contents.
TypeFactLists type_fact_lists(const ExpressionSemanticsInputRows& rows) {
  TypeFactLists lists;
  for (const auto& row : rows.fragments) lists.fragments.push_back(row.query_id);
  for (const auto& row : rows.match_fragments) lists.match_fragments.push_back(row.query_id);
  for (const auto& row : rows.candidates) lists.candidates.push_back(row.query_id);
  for (const auto& row : rows.evaluator_candidates)
    lists.evaluator_candidates.push_back(row.query_id + "@" + row.file_path);
  return lists;
}

// A type fact gives rows only if an expression has its id and a style has exactly that
// expression's module path; otherwise it is dropped from the four lists without an error. The
// query fragments come from the expressions alone and need neither a fact nor a style.
TEST(ExpressionSemanticsRows, JoinEachFactToTheLastExpressionAndStyleOfItsKey) {
  // Takes the input by value and replaces its styles and type facts, so each case owns a complete
  // input that no other case can change.
  const auto with = [](EngineInputV2 input, std::vector<StyleAnalysisInputV2> styles,
                       std::vector<TypeFactEntryV2Json> facts) {
    input.styles = std::move(styles);
    input.type_facts = std::move(facts);
    return input;
  };
  struct Case {
    std::string_view name;
    EngineInputV2 input;
    Texts query_fragments;  // query id and expression kind
    TypeFactLists lists;
    Texts style_file_paths;  // of the match fragments
  };
  // In the case with one id in two sources, both expressions stay as query fragments, but the fact
  // joins only the later one, as the style path b.module.css shows. In the last case the two facts
  // of e1 give two rows each, with src/b.tsx before src/a.tsx: rows with equal ids keep the input
  // order and are not sorted by file.
  const Case cases[] = {
      {"no type facts",
       with(input_of({{expression("e2", "styleAccess", "a.module.css"),
                       expression("e1", "literal", "b.module.css")},
                      {expression("e2", "symbolRef", "c.module.css")}}),
            {style("a.module.css", {"x"})}, {}),
       {"e1 literal", "e2 styleAccess", "e2 symbolRef"},
       {},
       {}},
      {"an expression id no expression has",
       with(input_of({{expression("e1", "literal", "a.module.css")}}),
            {style("a.module.css", {"x"})}, {type_fact("src/a.tsx", "e9", exact("x"))}),
       {"e1 literal"},
       {},
       {}},
      {"a module path that names a style only up to its spelling",
       with(input_of({{expression("e1", "literal", "./a.module.css")}}),
            {style("a.module.css", {"x"})}, {type_fact("src/a.tsx", "e1", exact("x"))}),
       {"e1 literal"},
       {},
       {}},
      {"one id in two sources, two styles with one path",
       with(input_of({{expression("e1", "literal", "a.module.css")},
                      {expression("e1", "styleAccess", "b.module.css")}}),
            {style("a.module.css", {"x"}), style("b.module.css", {"x"}),
             style("b.module.css", {"y"})},
            {type_fact("src/a.tsx", "e1", exact("x"))}),
       {"e1 literal", "e1 styleAccess"},
       {{"e1"}, {"e1"}, {"e1"}, {"e1@src/a.tsx"}},
       {"b.module.css"}},
      {"two facts of one expression in two files",
       with(input_of({{expression("e1", "literal", "a.module.css"),
                       expression("e0", "literal", "a.module.css")}}),
            {style("a.module.css", {"x"})},
            {type_fact("src/b.tsx", "e1", exact("x")), type_fact("src/a.tsx", "e1", exact("y")),
             type_fact("src/a.tsx", "e0", exact("x"))}),
       {"e0 literal", "e1 literal"},
       {{"e0", "e1", "e1"},
        {"e0", "e1", "e1"},
        {"e0", "e1", "e1"},
        {"e0@src/a.tsx", "e1@src/b.tsx", "e1@src/a.tsx"}},
       {"a.module.css", "a.module.css", "a.module.css"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExpressionSemanticsInputRows rows = collect_expression_semantics_input_rows(c.input);
    Texts query_fragments;
    for (const auto& row : rows.query_fragments)
      query_fragments.push_back(row.query_id + " " + row.expression_kind);
    EXPECT_EQ(query_fragments, c.query_fragments);
    EXPECT_EQ(type_fact_lists(rows), c.lists);
    Texts style_file_paths;
    for (const auto& row : rows.match_fragments) style_file_paths.push_back(row.style_file_path);
    EXPECT_EQ(style_file_paths, c.style_file_paths);
  }
}

// Byte order puts "B" before the small letters and "a" before "ab". The ids are given in another
// order, so a list that was left unsorted would fail. The query fragments are sorted like the four
// type-fact lists.
TEST(ExpressionSemanticsRows, SortEveryListByQueryIdBytes) {
  EngineInputV2 input = input_of(
      {{expression("b", "literal", "s.module.css"), expression("a", "literal", "s.module.css"),
        expression("ab", "literal", "s.module.css"), expression("B", "literal", "s.module.css")}});
  // The one style has the module path of all four expressions; without it the type facts would
  // join nothing and their lists would be empty.
  input.styles = {style("s.module.css", {"x"})};
  for (const std::string id : {"b", "a", "ab", "B"})
    input.type_facts.push_back(type_fact("src/a.tsx", id, exact("x")));
  const ExpressionSemanticsInputRows rows = collect_expression_semantics_input_rows(input);
  const Texts sorted{"B", "a", "ab", "b"};
  Texts query_fragments;
  for (const auto& row : rows.query_fragments) query_fragments.push_back(row.query_id);
  EXPECT_EQ(query_fragments, sorted);
  EXPECT_EQ(
      type_fact_lists(rows),
      (TypeFactLists{
          sorted, sorted, sorted, {"B@src/a.tsx", "a@src/a.tsx", "ab@src/a.tsx", "b@src/a.tsx"}}));
}

// Selector names are the style's classes that the facts can match. Candidate names are the finite
// values when the facts list them, even those the style has no class for, and the selector names
// otherwise.
TEST(ExpressionSemanticsRows, CandidateNamesAreTheFiniteValuesWhenTheFactsListThem) {
  struct Case {
    std::string_view name;
    StringTypeFactsV2Json facts;
    Texts selector_names;
    Texts candidate_names;
  };
  const Case cases[] = {
      {"no selector, no finite values",
       {.kind = "constrained", .constraint_kind = "prefix", .prefix = "zz"},
       {},
       {}},
      {"no selector, finite values",
       {.kind = "finiteSet", .values = Texts{"p", "q"}},
       {},
       {"p", "q"}},
      {"selectors, no finite values", {.kind = "top"}, {"a", "b"}, {"a", "b"}},
      {"a selector among finite values",
       {.kind = "finiteSet", .values = Texts{"b", "q"}},
       {"b"},
       {"b", "q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The style has the classes "a" and "b". With the values "b" and "q" only "b" is a selector,
    // yet both values are candidates; a prefix "zz" matches neither class and leaves both lists
    // empty.
    const ExpressionSemanticsInputRows rows =
        collect_expression_semantics_input_rows(one_expression_input({"a", "b"}, c.facts));
    ASSERT_EQ(rows.match_fragments.size(), 1U);
    EXPECT_EQ(rows.match_fragments[0].selector_names, c.selector_names);
    EXPECT_EQ(rows.match_fragments[0].candidate_names, c.candidate_names);
    EXPECT_EQ(rows.candidates[0].candidate_names, c.candidate_names);
    EXPECT_EQ(rows.evaluator_candidates[0].payload.candidate_names, c.candidate_names);
  }
}

// Compares the rows as whole JSON texts, so key order and absent keys are fixed too. The answer
// text serves twice, for the candidate and for the evaluator payload, which share these keys in
// the same order.
TEST(ExpressionSemanticsRows, WriteEachValueKeyInPlaceAndLeaveOutWhatTheFactsDoNotSay) {
  struct Case {
    std::string_view name;
    StringTypeFactsV2Json facts;
    std::string_view fragment;
    std::string_view match_fragment;
    std::string_view answer;  // the candidate's keys after "queryId"
  };
  // In the first case "btn-a" and "btn-wide" are selected from the four classes, while "btn-", one
  // byte short of the minimum length 5, is not. The letters i, d and e of "btn-wide" are not in
  // char_may, so with these facts that set does not narrow the selection. The empty suffix is set
  // and therefore written. One raw string has its own delimiter because its text holds a closing
  // parenthesis followed by a quote, which would end a plain one.
  const Case cases[] = {
      // The constraint kind comes once in the fragment, three times in the
      // candidate and the payload.
      {"constrained facts with every detail",
       {.kind = "constrained",
        .constraint_kind = "prefix",
        .prefix = "btn-",
        .suffix = "",
        .min_len = 5,
        .max_len = 9,
        .char_must = "b",
        .char_may = "bnt-aw",
        .may_include_other_chars = false},
       R"({"queryId":"e1","expressionId":"e1","expressionKind":"literal",)"
       R"("styleFilePath":"a.module.css","valueDomainKind":"constrained",)"
       R"("valueConstraintKind":"prefix","valuePrefix":"btn-","valueSuffix":"","valueMinLen":5,)"
       R"("valueMaxLen":9,"valueCharMust":"b","valueCharMay":"bnt-aw",)"
       R"("valueMayIncludeOtherChars":false})",
       R"({"queryId":"e1","expressionId":"e1","styleFilePath":"a.module.css",)"
       R"("selectorNames":["btn-a","btn-wide"],"candidateNames":["btn-a","btn-wide"]})",
       R"({"expressionId":"e1","expressionKind":"literal","styleFilePath":"a.module.css",)"
       R"("selectorNames":["btn-a","btn-wide"],"candidateNames":["btn-a","btn-wide"],)"
       R"("valueDomainKind":"constrained","selectorCertainty":"inferred",)"
       R"("valueCertainty":"inferred","selectorCertaintyShapeKind":"constrained",)"
       R"-("selectorCertaintyShapeLabel":"constrained prefix selector set (2)",)-"
       R"("valueCertaintyShapeKind":"constrained",)"
       R"("valueCertaintyShapeLabel":"constrained prefix `btn-`",)"
       R"("selectorConstraintKind":"prefix","valueCertaintyConstraintKind":"prefix",)"
       R"("valueConstraintKind":"prefix","valuePrefix":"btn-","valueSuffix":"","valueMinLen":5,)"
       R"("valueMaxLen":9,"valueCharMust":"b","valueCharMay":"bnt-aw",)"
       R"("valueMayIncludeOtherChars":false})"},
      {"exact facts", exact("card"),
       R"({"queryId":"e1","expressionId":"e1","expressionKind":"literal",)"
       R"("styleFilePath":"a.module.css","valueDomainKind":"exact"})",
       R"({"queryId":"e1","expressionId":"e1","styleFilePath":"a.module.css",)"
       R"("selectorNames":["card"],"candidateNames":["card"],"finiteValues":["card"]})",
       R"({"expressionId":"e1","expressionKind":"literal","styleFilePath":"a.module.css",)"
       R"("selectorNames":["card"],"candidateNames":["card"],"finiteValues":["card"],)"
       R"("valueDomainKind":"exact","selectorCertainty":"exact","valueCertainty":"exact",)"
       R"("selectorCertaintyShapeKind":"exact","selectorCertaintyShapeLabel":"exact",)"
       R"("valueCertaintyShapeKind":"exact","valueCertaintyShapeLabel":"exact"})"},
      // "unknown" facts have the domain "none"; a kind no mapping knows has
      // no value certainty and keeps its own text as its domain.
      {"unknown facts",
       {.kind = "unknown"},
       R"({"queryId":"e1","expressionId":"e1","expressionKind":"literal",)"
       R"("styleFilePath":"a.module.css","valueDomainKind":"none"})",
       R"({"queryId":"e1","expressionId":"e1","styleFilePath":"a.module.css",)"
       R"("selectorNames":[],"candidateNames":[]})",
       R"({"expressionId":"e1","expressionKind":"literal","styleFilePath":"a.module.css",)"
       R"("selectorNames":[],"candidateNames":[],"valueDomainKind":"none",)"
       R"("selectorCertainty":"possible","valueCertainty":"possible",)"
       R"("selectorCertaintyShapeKind":"unknown","selectorCertaintyShapeLabel":"unknown",)"
       R"("valueCertaintyShapeKind":"unknown","valueCertaintyShapeLabel":"unknown"})"},
      {"facts of a kind no mapping knows",
       {.kind = "wide"},
       R"({"queryId":"e1","expressionId":"e1","expressionKind":"literal",)"
       R"("styleFilePath":"a.module.css","valueDomainKind":"wide"})",
       R"({"queryId":"e1","expressionId":"e1","styleFilePath":"a.module.css",)"
       R"("selectorNames":[],"candidateNames":[]})",
       R"({"expressionId":"e1","expressionKind":"literal","styleFilePath":"a.module.css",)"
       R"("selectorNames":[],"candidateNames":[],"valueDomainKind":"wide",)"
       R"("selectorCertainty":"possible","selectorCertaintyShapeKind":"unknown",)"
       R"("selectorCertaintyShapeLabel":"unknown","valueCertaintyShapeKind":"unknown",)"
       R"("valueCertaintyShapeLabel":"unknown"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExpressionSemanticsInputRows rows = collect_expression_semantics_input_rows(
        one_expression_input({"btn-a", "btn-", "card", "btn-wide"}, c.facts));
    // Stops before the reads of element 0 below, which need a row in each list.
    ASSERT_EQ(rows.candidates.size(), 1U);
    EXPECT_EQ(compact(rows.fragments[0]), c.fragment);
    EXPECT_EQ(compact(rows.match_fragments[0]), c.match_fragment);
    // Cuts off the outer braces so that the keys can be placed inside a larger object: a text of 7
    // characters such as {"a":1} leaves the 5 between them. This needs an answer that starts and
    // ends with its braces.
    const std::string answer_keys(c.answer.substr(1, c.answer.size() - 2));
    // The candidate puts the query id before the shared keys; the payload has none, as its
    // surrounding record holds it.
    EXPECT_EQ(compact(rows.candidates[0]), R"({"queryId":"e1",)" + answer_keys + "}");
    // The payload ends with the derivation and the provenance tree of the
    // same facts.
    const auto facts = abstract_value_facts(c.facts);
    EXPECT_EQ(
        compact(rows.evaluator_candidates[0]),
        R"({"kind":"expression-semantics","filePath":"src/a.tsx","queryId":"e1","payload":{)" +
            answer_keys + R"(,"valueDomainDerivation":)" +
            compact(zavel_abstract_value::facts::reduced_class_value_derivation_from_facts(facts)) +
            R"(,"valueDomainProvenanceTree":)" +
            compact(map_reduced_expression_value_domain_provenance_tree(c.facts)) + "}}");
  }
}

// The hedge is looked up by file as well as by expression id. Two facts of e1 with the same value,
// one with an unsettled graph and one without a graph, must therefore end with different selector
// certainties.
TEST(ExpressionSemanticsRows, HedgeTheSelectorCertaintyOfAFactByItsOwnControlFlow) {
  using engine_contract_v2_idl_generated::TypeFactControlFlowBlockV2Json;
  using engine_contract_v2_idl_generated::TypeFactControlFlowGraphV2Json;
  // {p, q} and then a loop appending "a" each time round: strings that grow
  // every pass and share no prefix, so the analysis never settles.
  const TypeFactControlFlowGraphV2Json unsettled{
      .entry_block_id = "b0",
      .blocks = {
          TypeFactControlFlowBlockV2Json{
              .id = "b0",
              .transfer_kind = "assignFacts",
              .successor_block_ids = {"b1"},
              .facts = StringTypeFactsV2Json{.kind = "finiteSet", .values = Texts{"p", "q"}}},
          {.id = "b1", .transfer_kind = "concatFacts", .successor_block_ids = {"b1"}}}};
  // Block b1 has no facts of its own, so the text it appends is the exact "a" of this type fact.
  // Block b0 starts from its own p and q, which keeps the loop apart from the value the certainty
  // is judged by.
  EngineInputV2 input = one_expression_input({"a"}, exact("a"));
  input.type_facts[0].control_flow_graph = unsettled;
  // The same expression's fact in another file has no graph and stays exact.
  input.type_facts.push_back(type_fact("src/b.tsx", "e1", exact("a")));
  const ExpressionSemanticsInputRows rows = collect_expression_semantics_input_rows(input);
  ASSERT_EQ(rows.candidates.size(), 2U);
  // Candidates and payloads can both be passed as JoinedCertaintiesV0, so one function reads both.
  // An absent value certainty turns into an empty text, which differs from the expected "exact"
  // and fails the comparison.
  const auto certainties = [](const JoinedCertaintiesV0& row) {
    return Texts{row.selector_certainty, row.selector_certainty_shape_kind,
                 row.selector_certainty_shape_label, row.value_certainty.value_or("")};
  };
  // Only the selector certainty is hedged; the value stays as the facts say.
  const Texts hedged{"possible", "unknown", "unknown", "exact"};
  const Texts kept{"exact", "exact", "exact", "exact"};
  EXPECT_EQ(certainties(rows.candidates[0]), hedged);
  EXPECT_EQ(certainties(rows.evaluator_candidates[0].payload), hedged);
  // Candidates hold no file path, so this check on the evaluator rows is what shows that the
  // second row belongs to src/b.tsx.
  EXPECT_EQ(rows.evaluator_candidates[1].file_path, "src/b.tsx");
  EXPECT_EQ(certainties(rows.candidates[1]), kept);
  EXPECT_EQ(certainties(rows.evaluator_candidates[1].payload), kept);
}

// The text of `value` among the spellings of its enumeration.
template <class Enum> std::string enum_text(Enum value) {
  // The enumeration value is used as an index, so the list of texts has to follow the order of the
  // enumerators, counted from zero.
  return std::string(enum_texts(value)[static_cast<size_t>(value)]);
}
// An absent value stays absent instead of turning into a text, so optional fields can be compared
// as they are.
template <class Enum> std::optional<std::string> enum_text(const std::optional<Enum>& value) {
  if (!value) return std::nullopt;
  return enum_text(*value);
}

// Writes the evaluator candidates as the query results of an engine output, reads that text with
// the output reader and compares it field by field. A key or an enumeration spelling that the
// writer uses and the reader does not accept shows up here.
TEST(ExpressionSemanticsRecords, EveryEvaluatorCandidateReadsBackAsAnEngineOutputResult) {
  namespace output = engine_contract_v2_idl_generated;
  EngineInputV2 input = input_of({{expression("e1", "literal", "a.module.css"),
                                   expression("e2", "styleAccess", "a.module.css"),
                                   expression("e3", "symbolRef", "a.module.css")}});
  input.styles = {style("a.module.css", {"btn-a", "btn-b", "card"})};
  // The facts have four different kinds, so the optional keys are tried both present and absent.
  // The value "gone" has no class in the style and can appear only as a finite value and a
  // candidate name. e1 comes twice, in two files.
  input.type_facts = {
      type_fact("src/a.tsx", "e1",
                {.kind = "constrained",
                 .constraint_kind = "composite",
                 .prefix = "btn-",
                 .min_len = 5,
                 .max_len = 9,
                 .char_must = "b",
                 .char_may = "bnt-a",
                 .may_include_other_chars = true}),
      type_fact("src/a.tsx", "e2", {.kind = "finiteSet", .values = Texts{"card", "gone"}}),
      type_fact("src/b.tsx", "e3", {.kind = "unknown"}),
      type_fact("src/b.tsx", "e1", {.kind = "top"})};
  const ExpressionSemanticsEvaluatorCandidatesV0 record =
      summarize_expression_semantics_evaluator_candidates_input(input);
  // Each of the four type facts finds its expression and its style, so none is dropped.
  ASSERT_EQ(record.results.size(), 4U);

  // The surrounding object is put together by hand. The comma is left out after the last record,
  // which is found by its address; the loop must therefore take the candidates by reference, as a
  // copy would have another address.
  std::string text = R"({"version":"v7","queryResults":[)";
  for (const ExpressionSemanticsEvaluatorCandidateV0& candidate : record.results)
    text += compact(candidate) + (&candidate == &record.results.back() ? "" : ",");
  text += R"(],"rewritePlans":[],"checkerReport":{"version":"1","findings":[],"summary":null}})";
  const auto read = output::read_engine_output_json(text);
  ASSERT_TRUE(read) << json_reader::describe(read.error());
  ASSERT_EQ(read->query_results.size(), record.results.size());

  // Results are paired by position, which needs the reader to keep the order of the array. The two
  // lengths were compared above, so the index is valid in both.
  for (size_t i = 0; i < record.results.size(); ++i) {
    const ExpressionSemanticsEvaluatorCandidateV0& candidate = record.results[i];
    SCOPED_TRACE(candidate.query_id + "@" + candidate.file_path);
    // The query results are a variant. get_if returns null if the reader took the record for
    // another kind of result, and the check below stops the test before the pointer is used.
    const auto* result =
        std::get_if<output::ExpressionSemanticsResultV2Json>(&read->query_results[i]);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->file_path, candidate.file_path);
    EXPECT_EQ(result->query_id, candidate.query_id);
    // Everything the payload says, in the reader's terms: enumerations by
    // their spelling, the nested records by what identifies them.
    const output::ExpressionSemanticsPayloadV2Json& read_payload = result->payload;
    const ExpressionSemanticsEvaluatorCandidatePayloadV0& payload = candidate.payload;
    // Builds a payload from what was read, so that one comparison covers the plain fields. Texts
    // that are optional only in the reader become "(absent)", so a missing key makes the payloads
    // differ. The derivation and the provenance tree are copied from the original payload and so
    // always compare equal here; they are checked on their own below.
    ExpressionSemanticsEvaluatorCandidatePayloadV0 read_back{
        {{.value_prefix = read_payload.value_prefix,
          .value_suffix = read_payload.value_suffix,
          .value_min_len = read_payload.value_min_len,
          .value_max_len = read_payload.value_max_len,
          .value_char_must = read_payload.value_char_must,
          .value_char_may = read_payload.value_char_may,
          .value_may_include_other_chars = read_payload.value_may_include_other_chars},
         {.selector_certainty = read_payload.selector_certainty,
          .value_certainty = read_payload.value_certainty,
          .selector_certainty_shape_kind =
              enum_text(read_payload.selector_certainty_shape_kind).value_or("(absent)"),
          .selector_certainty_shape_label =
              read_payload.selector_certainty_shape_label.value_or("(absent)"),
          .value_certainty_shape_kind =
              enum_text(read_payload.value_certainty_shape_kind).value_or("(absent)"),
          .value_certainty_shape_label =
              read_payload.value_certainty_shape_label.value_or("(absent)"),
          .selector_constraint_kind = enum_text(read_payload.selector_constraint_kind),
          .value_certainty_constraint_kind =
              enum_text(read_payload.value_certainty_constraint_kind)},
         read_payload.expression_id,
         read_payload.expression_kind,
         read_payload.style_file_path.value_or("(absent)"),
         read_payload.selector_names,
         read_payload.candidate_names,
         read_payload.finite_values,
         enum_text(read_payload.value_domain_kind),
         enum_text(read_payload.value_constraint_kind)},
        payload.value_domain_derivation,
        payload.value_domain_provenance_tree};
    EXPECT_EQ(read_back, payload);

    // The reader holds the derivation as an optional record, so its presence is checked before it
    // is dereferenced.
    ASSERT_TRUE(read_payload.value_domain_derivation);
    const output::ValueDomainDerivationV2Json& derivation = *read_payload.value_domain_derivation;
    EXPECT_EQ(derivation.product, payload.value_domain_derivation.product);
    EXPECT_EQ(derivation.input_fact_kind, payload.value_domain_derivation.input_fact_kind);
    EXPECT_EQ(derivation.input_constraint_kind,
              payload.value_domain_derivation.input_constraint_kind);
    EXPECT_EQ(derivation.input_value_count, payload.value_domain_derivation.input_value_count);
    EXPECT_EQ(derivation.reduced_kind, payload.value_domain_derivation.reduced_kind);
    // The steps are read by index in both lists, so a difference in length has to stop the test
    // first.
    ASSERT_EQ(derivation.steps.size(), payload.value_domain_derivation.steps.size());
    for (size_t step = 0; step < derivation.steps.size(); ++step) {
      EXPECT_EQ(derivation.steps[step].operation,
                payload.value_domain_derivation.steps[step].operation);
      EXPECT_EQ(derivation.steps[step].reason, payload.value_domain_derivation.steps[step].reason);
    }
    ASSERT_TRUE(read_payload.value_domain_provenance_tree);
    const output::ValueDomainProvenanceTreeV2Json& tree =
        *read_payload.value_domain_provenance_tree;
    EXPECT_EQ(tree.product, payload.value_domain_provenance_tree.product);
    // The reader keeps the tree's value as JSON text, so it is compared with the compact text of
    // the original value.
    EXPECT_EQ(tree.value.text, compact(payload.value_domain_provenance_tree.value));
    EXPECT_EQ(tree.root.operation, payload.value_domain_provenance_tree.root.operation);
    EXPECT_EQ(tree.root.reason, payload.value_domain_provenance_tree.root.reason);
    // Of the root's children only the number is compared, not what they hold.
    EXPECT_EQ(tree.root.children.size(), payload.value_domain_provenance_tree.root.children.size());
  }
}

// With an empty input each record still writes its list, as an empty array. The query, plain and
// match fragments are all called "fragments" in their own records, but need three different keys
// in the bundle, where they stand side by side.
TEST(ExpressionSemanticsRecords, WriteEveryListUnderItsKeyWithTheInputVersion) {
  const EngineInputV2 input = input_of({});
  struct Case {
    std::string written;
    std::string_view json;
  };
  const Case cases[] = {
      {compact(summarize_expression_semantics_query_fragments_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","fragments":[]})"},
      {compact(summarize_expression_semantics_fragments_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","fragments":[]})"},
      {compact(summarize_expression_semantics_match_fragments_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","fragments":[]})"},
      {compact(summarize_expression_semantics_candidates_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","candidates":[]})"},
      {compact(summarize_expression_semantics_evaluator_candidates_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","results":[]})"},
      {compact(summarize_expression_semantics_canonical_producer_signal_input(input)),
       R"({"schemaVersion":"0","inputVersion":"v7","canonicalBundle":)"
       R"({"schemaVersion":"0","inputVersion":"v7","queryFragments":[],"fragments":[],)"
       R"("matchFragments":[],"candidates":[]},)"
       R"("evaluatorCandidates":{"schemaVersion":"0","inputVersion":"v7","results":[]}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.written, c.json);
}

// The separate summarizers, the bundle and the signal must all agree with one collection of rows.
// The facts have different kinds and come as e2 before e1, so a list that was swapped or left
// unsorted differs.
TEST(ExpressionSemanticsRecords, SignalHoldsTheBundleAndTheEvaluatorCandidatesKeyForKey) {
  EngineInputV2 input = input_of(
      {{expression("e2", "literal", "a.module.css"), expression("e1", "literal", "a.module.css")}});
  input.styles = {style("a.module.css", {"x", "y"})};
  input.type_facts = {type_fact("src/a.tsx", "e2", {.kind = "top"}),
                      type_fact("src/a.tsx", "e1", exact("y"))};
  const ExpressionSemanticsInputRows rows = collect_expression_semantics_input_rows(input);
  const ExpressionSemanticsCanonicalCandidateBundleV0 bundle =
      summarize_expression_semantics_canonical_candidate_bundle_input(input);
  const ExpressionSemanticsEvaluatorCandidatesV0 evaluator_candidates =
      summarize_expression_semantics_evaluator_candidates_input(input);
  EXPECT_EQ(bundle,
            (ExpressionSemanticsCanonicalCandidateBundleV0{.input_version = "v7",
                                                           .query_fragments = rows.query_fragments,
                                                           .fragments = rows.fragments,
                                                           .match_fragments = rows.match_fragments,
                                                           .candidates = rows.candidates}));
  EXPECT_EQ(evaluator_candidates,
            (ExpressionSemanticsEvaluatorCandidatesV0{.input_version = "v7",
                                                      .results = rows.evaluator_candidates}));
  // The expected signal is joined from the texts of the bundle and the evaluator record. Each
  // keeps its own schema and input version, and nothing is added between or after them.
  EXPECT_EQ(compact(summarize_expression_semantics_canonical_producer_signal_input(input)),
            R"({"schemaVersion":"0","inputVersion":"v7","canonicalBundle":)" + compact(bundle) +
                R"(,"evaluatorCandidates":)" + compact(evaluator_candidates) + "}");
  EXPECT_EQ(summarize_expression_semantics_query_fragments_input(input).fragments,
            rows.query_fragments);
  EXPECT_EQ(summarize_expression_semantics_fragments_input(input).fragments, rows.fragments);
  EXPECT_EQ(summarize_expression_semantics_match_fragments_input(input).fragments,
            rows.match_fragments);
  EXPECT_EQ(summarize_expression_semantics_candidates_input(input).candidates, rows.candidates);
}

}  // namespace expression_semantics_test
