/*
 * Feeds JSON texts to `read_engine_input` and compares either the typed value it returns or the
 * exact error string. `input_with` wraps three list texts in one whole input, so that paths and
 * places in errors are measured from the start of that input. The failing cases carry a caret that
 * `split_caret` turns into a clean text plus the expected line and column. Further tests cover the
 * two refusals that follow a well-formed read (a repeated type-fact key, a repeated block id), the
 * writing of a range, and `read_engine_input_json`, which leaves the documents unread.
 */
#include "zavel-engine-input-producers/src/engine_input.hpp"

#include "json_reader/tests/caret_fixture.hpp"
#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace engine_input_test {

using namespace engine_input_producers;
using engine_contract_v2_idl_generated::read_engine_input_json;
using json_reader::JsonReadError;
using json_reader::testing::split_caret;

// "asIs" is one of the five transform names the reader accepts, and "k" is what the last test
// reads back as `settings_key`.
constexpr std::string_view WORKSPACE =
    R"({"root": "/w", "classnameTransform": "asIs", "settingsKey": "k"})";

// An input with the given lists, each a JSON array text.
std::string input_with(std::string_view sources, std::string_view styles,
                       std::string_view type_facts) {
  // The lists are pasted in unescaped, so a case may pass a wrong type or a caret: "null^" gives
  // `"typeFacts": null^}`. No line break is added here, but those inside the lists count towards
  // the places that errors report.
  return R"({"version": "v1", "workspace": )" + std::string(WORKSPACE) + R"(, "sources": )" +
         std::string(sources) + R"(, "styles": )" + std::string(styles) + R"(, "typeFacts": )" +
         std::string(type_facts) + "}";
}

// This one gives its range as objects with named keys. The second expression of the first test
// gives its range as nested arrays, so both spellings are read into the same `RangeV2`.
constexpr std::string_view EXPRESSION =
    R"({"id": "e1", "kind": "styleAccess", "scssModulePath": "a.module.scss",
        "range": {"start": {"line": 1, "character": 2}, "end": {"line": 1, "character": 9}}})";

TEST(EngineInput, ReadsEveryRecordAndValidatesTheDocuments) {
  // Records come in both forms on purpose. The style document is an array of one element, its
  // selector list; the first selector is an array of seven elements in field order, the second an
  // object. "extra", "more" and "why" are keys the records do not list, and they must be passed
  // over without an error.
  const std::string text = input_with(
      R"([{"filePath": "src/a.tsx", "bindingGraph": {"nodes": [1]}, "extra": 1,
          "document": {"classExpressions": [)" +
          std::string(EXPRESSION) + R"(, {"id": "e2", "kind": "symbolRef",
            "scssModulePath": "b.css", "range": [[0, 0], [0, 4]], "className": "btn",
            "rootBindingDeclId": null, "accessPath": ["s", "btn"]}]}}])",
      R"([{"filePath": "a.module.scss", "source": ".btn {}",
          "document": [[["btn", "canonical", "btn", [[0, 0], [0, 4]], "safe",
            [{"classNames": ["base"], "from": "./b.css"}, "x"],
            {"rawTokenRange": {"start": {"line": 0, "character": 3}, "end": {"line": 0, "character": 4}}}],
           {"name": "btn-x", "viewKind": "bem", "range": [[2, 0], [2, 6]], "more": []}]]}])",
      R"([{"filePath": "src/a.tsx", "expressionId": "e1", "facts": {"kind": "finiteSet",
           "values": ["btn", "card"], "minLen": 3, "mayIncludeOtherChars": null, "why": 1},
          "controlFlowGraph": {"entryBlockId": "b0", "blocks": [{"id": "b0", "kind": "entry",
            "transferKind": "assignFacts", "successorBlockIds": [], "symbolOrdinal": 4,
            "boundaryEffect": "concatInsideToken", "facts": {"kind": "exact", "values": ["btn"]}}]}}])");
  const auto input = read_engine_input(text);
  ASSERT_TRUE(input.has_value()) << input.error();

  const ClassExpressionInputV2 first{.id = "e1",
                                     .kind = "styleAccess",
                                     .scss_module_path = "a.module.scss",
                                     .range = {{1, 2}, {1, 9}}};
  // "rootBindingDeclId" is null in the text and is not set here, so a null has to compare equal to
  // a key that was not given.
  const ClassExpressionInputV2 second{.id = "e2",
                                      .kind = "symbolRef",
                                      .scss_module_path = "b.css",
                                      .range = {{0, 0}, {0, 4}},
                                      .class_name = "btn",
                                      .access_path = std::vector<std::string>{"s", "btn"}};
  EXPECT_EQ(input->version, "v1");
  // The expected record names its document alone: the file path, the binding graph and "extra" of
  // the text must not make the comparison fail.
  EXPECT_EQ(input->sources, (std::vector<SourceAnalysisInputV2>{
                                {.document = {.class_expressions = {first, second}}}}));

  ASSERT_EQ(input->styles.size(), 1u);
  const StyleAnalysisInputV2& style = input->styles[0];
  EXPECT_EQ(style.file_path, "a.module.scss");
  EXPECT_EQ(style.source, ".btn {}");
  // Composes entries stay JSON text, copied with their spacing and, for "x", with the quotes. The
  // second selector leaves its optional fields unset, since its object lacks those keys.
  const std::vector<StyleSelectorV2> selectors{
      {.name = "btn",
       .view_kind = "canonical",
       .canonical_name = "btn",
       .range = {{0, 0}, {0, 4}},
       .nested_safety = "safe",
       .composes =
           std::vector<json_record::JsonText>{
               {.text = R"({"classNames": ["base"], "from": "./b.css"})"}, {.text = R"("x")"}},
       .bem_suffix = BemSuffixInfoV2{{{0, 3}, {0, 4}}}},
      {.name = "btn-x", .view_kind = "bem", .range = {{2, 0}, {2, 6}}},
  };
  EXPECT_EQ(style.document.selectors, selectors);
  // A composes entry is placed in the whole input, not in its document.
  const std::size_t entry = text.find(R"({"classNames")");
  const std::size_t line_start = text.rfind('\n', entry) + 1;
  EXPECT_EQ(style.document.selectors[0].composes->at(0).place,
            (json_reader::JsonTextPlace{
                1 + static_cast<uint64_t>(std::count(text.begin(), text.begin() + entry, '\n')),
                entry - line_start}));

  ASSERT_EQ(input->type_facts.size(), 1u);
  const TypeFactEntryV2Json& type_fact = input->type_facts[0];
  // The null "mayIncludeOtherChars" counts as not given, while `min_len` keeps the 3 from the
  // text: facts are not worked out anew from the values.
  EXPECT_EQ(type_fact.facts,
            (StringTypeFactsV2Json{.kind = "finiteSet",
                                   .values = std::vector<std::string>{"btn", "card"},
                                   .min_len = 3}));
  ASSERT_TRUE(type_fact.control_flow_graph.has_value());
  EXPECT_EQ(type_fact.control_flow_graph->blocks.at(0).symbol_ordinal, 4u);
  EXPECT_EQ(type_fact.control_flow_graph->blocks.at(0).facts,
            (StringTypeFactsV2Json{.kind = "exact", .values = std::vector<std::string>{"btn"}}));
}

TEST(EngineInput, ReadsTheSmallestInputsAndKeepsFactsAsGiven) {
  struct Case {
    std::string text;
    std::vector<StringTypeFactsV2Json> facts;
  };
  const Case cases[] = {
      {input_with("[]", "[]", "[]"), {}},
      // Kinds the engine does not read are kept, and every other key is
      // not given, "mayIncludeOtherChars" included.
      {input_with("[]", "[]",
                  R"([{"filePath": "a", "expressionId": "e", "facts": {"kind": "someday"}},
                      {"filePath": "a", "expressionId": "e", "facts": {"kind": "top", "values": null}}])"),
       {{.kind = "someday"}, {.kind = "top"}}},
      // A style document with keys beside "selectors".
      {input_with("[]", R"([{"filePath": "a.css", "document": {"selectors": [], "x": {}}}])", "[]"),
       {}},
      // Type facts without graphs may share their key.
      {input_with("[]", "[]",
                  R"([{"filePath": "src/a.tsx", "expressionId": "e1", "facts": {"kind": "top"}},
                      {"filePath": "src/a.tsx", "expressionId": "e1", "facts": {"kind": "top"}}])"),
       {{.kind = "top"}, {.kind = "top"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto input = read_engine_input(c.text);
    ASSERT_TRUE(input.has_value()) << input.error();
    // Just the facts are compared, in input order, so a case need not spell out file paths and
    // expression ids. A case without type facts expects an empty list.
    std::vector<StringTypeFactsV2Json> facts;
    for (const TypeFactEntryV2Json& type_fact : input->type_facts) facts.push_back(type_fact.facts);
    EXPECT_EQ(facts, c.facts);
  }
}

// A `std::string`, because the tests join it to literals with +. Its entry block "b0" is not among
// its blocks, which are empty, and the reader still accepts it.
const std::string GRAPH = R"({"entryBlockId": "b0", "blocks": []})";

TEST(EngineInput, FailsWithThePathReasonAndPlaceInTheWholeInput) {
  struct Case {
    std::string marked;  // a caret where reading stops
    std::string path;
    std::string reason;
  };
  // Left open after "facts": each case appends the facts value and then the brace that closes the
  // type fact.
  const std::string fact = R"({"filePath": "a", "expressionId": "e", "facts": )";
  // The caret stands just past what was refused: after a bad value, after the second of two equal
  // keys, or after the closing brace when a field is missing. A minimum length of
  // 18446744073709551616 is 2^64, one more than a u64 holds. In the case with two bad documents,
  // the style document 1 is wrong as well, yet the error names `sources[1]`.
  const Case cases[] = {
      {R"({"version": "v", "workspace": )" + std::string(WORKSPACE) +
           R"(, "sources": [], "styles": []}^)",
       "", "missing field `typeFacts`"},
      {input_with("[]", "[]", "null^"), "typeFacts", "invalid type: null, expected a sequence"},
      {R"({"version": "v", "workspace": {"root": "/w", "classnameTransform": "CamelCase"^}})",
       "workspace.classnameTransform",
       "unknown variant `CamelCase`, expected one of `asIs`, `camelCase`, `camelCaseOnly`, "
       "`dashes`, `dashesOnly`"},
      {R"({"version": "v", "version"^: "w"})", "version", "duplicate field `version`"},
      {input_with("[]", "[]", "[" + fact + R"({"kind": "exact", "minLen": -1^}}])"),
       "typeFacts[0].facts.minLen", "invalid value: integer `-1`, expected u64"},
      {input_with("[]", "[]",
                  "[" + fact + R"({"kind": "exact", "minLen": 18446744073709551616^}}])"),
       "typeFacts[0].facts.minLen", "invalid value: integer `18446744073709551616`, expected u64"},
      {input_with("[]", "[]", "[" + fact + R"({"kind": 1^}}])"), "typeFacts[0].facts.kind",
       "invalid type: integer `1`, expected a string"},
      // Documents are read during validation, sources before styles.
      {input_with(R"([{"filePath": "a", "document": {"classExpressions": []}},
                      {"filePath": "b", "document": {"classExpression": []}^}])",
                  R"([{"filePath": "c.css", "document": 1}])", "[]"),
       "sources[1].document", "missing field `classExpressions`"},
      {input_with(R"([{"filePath": "a", "document": {"classExpressions": [
                        {"id": "e1", "kind": "k", "scssModulePath": "m",
                         "range": {"start": {"line": 0, "character": 0}, "end": {"line": -1^}}}]}}])",
                  "[]", "[]"),
       "sources[0].document.classExpressions[0].range.end.line",
       "invalid value: integer `-1`, expected u64"},
      {input_with("[]", R"([{"filePath": "a.css", "document": {"rules": []}^}])", "[]"),
       "styles[0].document", "missing field `selectors`"},
      {input_with("[]", R"([{"filePath": "a.css", "document": "a.css"^}])", "[]"),
       "styles[0].document", "invalid type: string \"a.css\", expected struct StyleDocumentV2"},
      {input_with("[]", R"([{"filePath": "a.css", "document": [[], 2]^}])", "[]"),
       "styles[0].document", "invalid length 2, expected struct StyleDocumentV2 with 1 element"},
      {input_with("[]", R"([{"filePath": "a.css", "document": [[["a", "canonical"]^]]}])", "[]"),
       "styles[0].document[0][0]",
       "invalid length 2, expected struct StyleSelectorV2 with 7 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    const auto fixture = split_caret(c.marked);
    const auto input = read_engine_input(fixture.text);
    ASSERT_FALSE(input.has_value());
    // The error is already a string, so the expected one is built with `describe` from the same
    // four parts; a wrong reason, line, column or path each fails the comparison.
    EXPECT_EQ(input.error(),
              json_reader::describe(JsonReadError{c.reason, fixture.line, fixture.column, c.path}));
  }
}

TEST(EngineInput, RefusesTwoControlFlowGraphsForOneExpression) {
  const std::string with_graph =
      R"({"filePath": "src/a.tsx", "expressionId": "e1", "facts": {"kind": "top"}, "controlFlowGraph": )" +
      GRAPH + "}";
  const std::string without_graph =
      R"({"filePath": "src/a.tsx", "expressionId": "e1", "facts": {"kind": "top"}})";
  // The two facts with graphs are kept apart by one without, so the check has to look past
  // neighbours. The one in the middle has the same key but does not count, as the last expectation
  // of this test confirms.
  const auto duplicate = read_engine_input(
      input_with("[]", "[]", "[" + with_graph + ", " + without_graph + ", " + with_graph + "]"));
  ASSERT_FALSE(duplicate.has_value());
  EXPECT_EQ(duplicate.error(),
            "selector-certainty flow hedge duplicate type-fact key: file_path=\"src/a.tsx\" "
            "expression_id=\"e1\"");
  // A bad document is reported first.
  const auto bad_style =
      read_engine_input(input_with("[]", R"([{"filePath": "a.css", "document": {}}])",
                                   "[" + with_graph + ", " + with_graph + "]"));
  ASSERT_FALSE(bad_style.has_value());
  // A search is enough here, since what matters is which of the two faults is reported.
  EXPECT_NE(bad_style.error().find("missing field `selectors`"), std::string::npos);

  EXPECT_TRUE(
      read_engine_input(input_with("[]", "[]", "[" + with_graph + ", " + without_graph + "]")));
}

TEST(EngineInput, RefusesAControlFlowGraphThatGivesOneBlockIdTwice) {
  const auto fact = [](std::string_view expression_id, std::string_view blocks) {
    return R"({"filePath": "src/a.tsx", "expressionId": ")" + std::string(expression_id) +
           R"(", "facts": {"kind": "top"}, "controlFlowGraph": {"entryBlockId": "b0", "blocks": [)" +
           std::string(blocks) + "]}}";
  };
  const auto block = [](std::string_view id) {
    return R"({"id": ")" + std::string(id) +
           R"(", "kind": "k", "transferKind": "assignFacts", "successorBlockIds": [], "boundaryEffect": "x"})";
  };
  // The ids run b0, b1, b0, so the repeat is not next to the first.
  const std::string twice = block("b0") + ", " + block("b1") + ", " + block("b0");
  const auto refused = read_engine_input(input_with("[]", "[]", "[" + fact("e1", twice) + "]"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "type-fact control-flow graph duplicate block id: "
                             "file_path=\"src/a.tsx\" expression_id=\"e1\" block_id=\"b0\"");
  // Block ids are a graph's own: two graphs may both have a block "b0".
  const std::string once = block("b0") + ", " + block("b1");
  // The expression ids must differ: with "e1" twice, the check for two graphs under one key would
  // refuse the input first.
  EXPECT_TRUE(read_engine_input(
      input_with("[]", "[]", "[" + fact("e1", once) + ", " + fact("e2", once) + "]")));
}

TEST(EngineInput, WritesRangesStartFirstAsPlainNumbers) {
  const RangeV2 range{{1, 2}, {3, 40}};
  json_writer::TextWriter compact(json_writer::Layout::Compact);
  write_json(compact, range);
  EXPECT_EQ(compact.take_text(),
            R"({"start":{"line":1,"character":2},"end":{"line":3,"character":40}})");
  // A fresh writer for the other layout. The pretty text is indented by two spaces and has no line
  // break at its end.
  json_writer::TextWriter pretty(json_writer::Layout::Pretty);
  write_json(pretty, range);
  EXPECT_EQ(pretty.take_text(), R"({
  "start": {
    "line": 1,
    "character": 2
  },
  "end": {
    "line": 3,
    "character": 40
  }
})");
}

// A document of 7 gets through here because this reader keeps it as the JSON text "7" and does not
// look inside. Code that takes its records from this function still has the documents to check.
TEST(EngineInput, ReadsTheWireRecordsWithoutValidatingTheDocuments) {
  const auto input =
      read_engine_input_json(input_with(R"([{"filePath": "a", "document": 7}])", "[]", "[]"));
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->sources.at(0).document.text, "7");
  EXPECT_EQ(input->workspace.settings_key, "k");
  EXPECT_FALSE(input->sources.at(0).binding_graph.has_value());
}

}  // namespace engine_input_test
