#include "zavel-scss-eval/src/static_stylesheet/scss_callable_dependencies.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_calls.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_declarations.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using zavel_syntax::StyleDialect;

// Each call as its source text and argument count, joined with " | ".
std::string call_text(std::string_view source) {
  const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Scss).tokens;
  const auto functions = scss_declarations::collect_static_scss_function_declarations(
      source, StyleDialect::Scss, tokens);
  if (!functions) return "no functions";
  const auto calls = scss_calls::collect_static_scss_function_calls(source, tokens, *functions);
  if (!calls) return "none";
  std::string text;
  for (const auto& call : *calls) {
    if (!text.empty()) text += " | ";
    text += std::string(source.substr(call.start, call.end - call.start)) + "/" +
            std::to_string(call.arguments.size());
  }
  return text;
}

TEST(StaticScssCalls, FindsCallsOfOwnFunctionsNestedOnesIncluded) {
  const std::string fn = "@function my_fn($a, $b: 1) { @return $a; } ";
  const struct {
    std::string source;
    std::string_view calls;
  } cases[] = {
      {fn + "a { b: my-fn(1) my_fn /* c */ (2, 3); }", "my-fn(1)/1 | my_fn /* c */ (2, 3)/2"},
      {fn + "a { b: my-fn(my-fn(1), $b: 2); }", "my-fn(my-fn(1), $b: 2)/2 | my-fn(1)/1"},
      {fn + "a { b: my-fn; c: other(1); d: MY-FN(1); }", ""},
      {fn + "a { b: my-fn(1, ); }", "none"},
      {fn + "a { b: my-fn(1", "none"},
      {"@function f($f: 1) { @return f; } a { b: f(f(1)); }", "f(f(1))/1 | f(1)/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(call_text(c.source), c.calls);
  }
}

TEST(StaticScssCallableDependencies, CallTestsOnValueTexts) {
  const struct {
    std::string_view value;
    bool any_call;
    bool calls_my_fn;
  } cases[] = {
      {"rgba(0, 0, 0, 0.5)", true, false}, {"if(true, a, b)", false, false},
      {"IF(true, a, b)", false, false},    {"my-fn(1)", true, true},
      {"my_fn (1)", true, true},           {"my-fn /* x */ (1)", true, true},
      {"my-fn, (1)", false, false},        {"my-fn 'a' (1)", false, false},
      {"1px solid", false, false},         {"'my-fn(1)'", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(scss_callable_dependencies::static_scss_function_value_contains_any_callable(c.value),
              c.any_call);
    EXPECT_EQ(scss_callable_dependencies::static_scss_function_value_contains_callable_to(c.value,
                                                                                          "my_fn"),
              c.calls_my_fn);
  }
}

TEST(StaticScssCallableDependencies, NamesKnownCallablesInOrderWithRepeats) {
  const std::unordered_set<std::string> known = {"a-b", "c", "if"};
  EXPECT_EQ(scss_callable_dependencies::static_scss_callable_names_in_value(
                "c(a_b(1), rgba(0,0,0,0), if(x, c(2), 3))", known),
            (std::vector<std::string>{"c", "a-b", "c"}));
  EXPECT_TRUE(
      scss_callable_dependencies::static_scss_callable_names_in_value("a-b c", known).empty());
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
