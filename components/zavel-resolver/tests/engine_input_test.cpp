/*
 * Checks `read_engine_input` from both sides: one test compares a whole parsed record with one
 * built by hand, the other compares exact error texts, including path, line and column. The inputs
 * are inline JSON, so a changed space or key in a failing case shifts the column it expects.
 */
#include "zavel-resolver/src/engine_input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace zavel_resolver::engine_input;

TEST(EngineInputReader, KeepsWhatConsumersReadAndIgnoresTheRest) {
  // Keys without a counterpart in the expected record, such as "workspace", "range", "extra" and
  // the "filePath" of a source, must be skipped whatever their value, nested arrays included.
  const std::string_view json = R"({
    "version": "v2", "workspace": {"root": "/w"},
    "sources": [{"filePath": "a.tsx", "document": {"classExpressions": [
      {"id": "e1", "kind": "styleAccess", "scssModulePath": "a.module.scss",
       "range": {}, "className": "btn", "rootBindingDeclId": null, "accessPath": ["s", "btn"]},
      {"id": "e2", "kind": "symbolRef", "scssModulePath": "b.scss", "extra": [[1]]}]}}],
    "styles": [{"filePath": "a.module.scss", "document": {"selectors": [
      {"name": "btn", "canonicalName": "btn", "composes": [
        {"fromGlobal": true, "from": "x.css"}, {"from": "y.css"}, {"fromGlobal": "true"},
        {"from": 3}, "base", null, {"from": "z.css", "fromGlobal": true, "from": 1, "fromGlobal": 0}]},
      {"name": "plain"}]}}],
    "typeFacts": [{"filePath": "a.tsx", "expressionId": "e1", "facts": {"kind": "top"}}]
  })";
  // Seven "composes" items must give seven entries, since an unusable item becomes a default entry
  // instead of failing or vanishing. That covers the text "true" for a flag, the number 3 for a
  // path, a bare string and null. In the last item the repeated keys count: "from" goes from
  // "z.css" to 1 and "fromGlobal" from true to 0, and the later, mistyped values reset both to
  // their defaults.
  const EngineInputV2 expected{
      .version = "v2",
      .sources = {{.class_expressions =
                       {{.id = "e1",
                         .kind = "styleAccess",
                         .scss_module_path = "a.module.scss",
                         .class_name = "btn",
                         .access_path = std::vector<std::string>{"s", "btn"}},
                        {.id = "e2", .kind = "symbolRef", .scss_module_path = "b.scss"}}}},
      .styles = {{.file_path = "a.module.scss",
                  .selectors = {{.name = "btn",
                                 .canonical_name = "btn",
                                 .composes = std::vector<ComposesEntryV2>{{.is_from_global = true,
                                                                           .from = "x.css"},
                                                                          {.from = "y.css"},
                                                                          {},
                                                                          {},
                                                                          {},
                                                                          {},
                                                                          {}}},
                                {.name = "plain"}}}},
      .type_facts = {{.expression_id = "e1"}},
  };
  EXPECT_EQ(read_engine_input(json), expected);
}

TEST(EngineInputReader, FailsNamingWhereTheShapeIsWrong) {
  struct Case {
    std::string json;
    std::string error;
  };
  // The text before the brackets, {"version":, takes 11 columns, so column 138 is the 127th
  // bracket. With the outer object that is nesting level 128, the first one refused, and its path
  // has 126 "[0]" steps.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  std::string deep_path = "version";
  for (int i = 0; i < 126; ++i) deep_path += "[0]";
  // A missing field is reported at the closing brace of its object, column 41 in the first case.
  // The unclosed "[1,2" gives the end-of-input error, not a type mismatch, although the root
  // should be an object.
  const Case cases[] = {
      {R"({"sources":[],"styles":[],"typeFacts":[]})",
       "missing field `version` at line 1 column 41"},
      {R"({"version":"v","sources":[],"styles":[],"typeFacts":null})",
       "typeFacts: invalid type: null, expected a sequence at line 1 column 56"},
      {R"({"version":"v","sources":[{"document":{"classExpressions":[{"id":1}]}}],"styles":[],"typeFacts":[]})",
       "sources[0].document.classExpressions[0].id: invalid type: integer `1`, expected a string "
       "at line 1 column 66"},
      {R"({"version":"v","sources":[],"styles":[{"filePath":"a","document":{}}],"typeFacts":[]})",
       "styles[0].document: missing field `selectors` at line 1 column 67"},
      {R"({"version":"v","sources":[{"document":[]}],"styles":[],"typeFacts":[]})",
       "sources[0].document: invalid type: array, expected an object at line 1 column 40"},
      {R"([1,2)", "EOF while parsing an array at line 1 column 4"},
      {"{\"version\":" + deep + "}", deep_path + ": recursion limit exceeded at line 1 column 138"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto read = read_engine_input(c.json);
    // Stops the test at an input that was accepted, since `error()` below needs a failed result; a
    // wrong text only marks its case and lets the loop go on.
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error);
  }
}

}  // namespace
