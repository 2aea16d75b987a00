/*
 * Pins which function calls and mixin includes are found in a source, and which callables a single
 * value text names. The helpers tokenize a source, collect its declarations and then search the
 * same tokens for uses of them, so source and tokens must belong together. Uses of undeclared
 * names are passed over, whereas a use of a declared one that cannot be read refuses the whole
 * result.
 */
#include "zavel-scss-eval/src/scss/scss_callable_dependencies.hpp"
#include "zavel-scss-eval/src/scss/scss_calls.hpp"
#include "zavel-scss-eval/src/scss/scss_declarations.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <set>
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
  // Kept apart from "none", so that a failure to read the declarations is not mistaken for a
  // refused call.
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
  // Calls come in source order, so an outer call precedes those in its arguments. The number
  // counts arguments as written, not defaults: `my-fn(1)` gives 1 though two parameters exist.
  // Hyphen and underscore match but letter case must agree, and neither a declaration's header nor
  // a bare name is a call.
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
  // Blanks and comments may stand between a name and its parenthesis, but a comma or a string
  // breaks the call. `if` does not count in either letter case, and quoted text is not searched.
  // The name asked for is `my_fn`, yet `my-fn(1)` matches it.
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
  // `if` is left out even when listed as known, but its arguments are still searched, which yields
  // the second `c`. `a_b` is reported in its canonical form and the unknown `rgba` is dropped.
  const std::unordered_set<std::string> known = {"a-b", "c", "if"};
  EXPECT_EQ(scss_callable_dependencies::static_scss_callable_names_in_value(
                "c(a_b(1), rgba(0,0,0,0), if(x, c(2), 3))", known),
            (std::vector<std::string>{"c", "a-b", "c"}));
  EXPECT_TRUE(
      scss_callable_dependencies::static_scss_callable_names_in_value("a-b c", known).empty());
}

// Each include as "name(argument count) using(parameters) {content}" over
// its source text, joined with " | ".
std::string include_text(std::string_view source, StyleDialect dialect = StyleDialect::Scss,
                         bool indented_content = true) {
  const auto tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
  const auto mixins =
      scss_declarations::collect_static_scss_mixin_declarations(source, dialect, tokens);
  if (!mixins) return "no mixins";
  const auto includes = scss_calls::collect_static_scss_mixin_include_calls_with_options(
      source, dialect, tokens, *mixins, indented_content);
  if (!includes) return "none";
  std::string text;
  for (const auto& include : *includes) {
    if (!text.empty()) text += " | ";
    text += include.name + "(" + std::to_string(include.arguments.size()) + ")";
    // Content parameter names come without their `$`, so it is put back for printing.
    for (const auto& parameter : include.content_parameters) text += " $" + parameter;
    if (include.content) text += " {" + *include.content + "}";
    text += " = " + std::string(source.substr(include.start, include.end - include.start));
  }
  return text;
}

TEST(StaticScssIncludes, FindsIncludesOfOwnMixins) {
  const std::string card = "@mixin card-title($a: 1) { @content; } ";
  // The name stays as written, hence `card_title`. An include in another's content block is not
  // listed but remains in that block's text. One cut short by a closing brace is passed over,
  // while one cut short by the end of the text refuses everything, as does a default in the
  // `using` list.
  const struct {
    std::string source;
    std::string_view includes;
  } cases[] = {
      {card + ".a { @include card_title; }", "card_title(0) = @include card_title;"},
      {card + ".a { @include card-title(1, $a: 2); @INCLUDE card-title; }",
       "card-title(2) = @include card-title(1, $a: 2);"},
      {card + ".a { @include other; @include card-title }", ""},
      {card + ".a { @include card-title { color: red; } }",
       "card-title(0) { color: red; } = @include card-title { color: red; }"},
      {card + ".a { @include card-title using ($x) { w: $x; } }",
       "card-title(0) $x { w: $x; } = @include card-title using ($x) { w: $x; }"},
      {card + ".a { @include card-title using; }", ""},
      {card + ".a { @include card-title { @include card-title; } }",
       "card-title(0) { @include card-title; } = @include card-title { @include card-title; }"},
      {card + ".a { @include card-title(1", "none"},
      {card + "@include card-title", "none"},
      {card + ".a { @include card-title using ($x)", "none"},
      {card + ".a { @include card-title using ($x: 1) { } }", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(include_text(c.source), c.includes);
  }
}

TEST(StaticScssIncludes, IndentedContentBlocksOnlyWhenAsked) {
  const std::string source = "@mixin m\n  @content\n.a\n  @include m\n    color: red\n  b: c\n";
  // The block runs up to `b`, so its text ends with the line break and indent before it. Without
  // the option the include stops where the block's first declaration starts, and `color: red` is
  // in neither range nor content.
  EXPECT_EQ(include_text(source, StyleDialect::Sass),
            "m(0) {color: red\n  } = @include m\n    color: red\n  ");
  EXPECT_EQ(include_text(source, StyleDialect::Sass, false), "m(0) = @include m\n    ");
}

TEST(StaticScssIncludes, FoldedFunctionsOfAMixinBody) {
  const std::string source = "@function f($x) { @return $x; } @function g() { @return 1; } "
                             "@mixin m { a: f(1); b: g(); } .x { c: f(2); }";
  const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Scss).tokens;
  const auto functions = scss_declarations::collect_static_scss_function_declarations(
      source, StyleDialect::Scss, tokens);
  const auto mixins =
      scss_declarations::collect_static_scss_mixin_declarations(source, StyleDialect::Scss, tokens);
  ASSERT_TRUE(functions && mixins);
  // The last argument is the body after evaluation. The mixin calls f and g, but only `g()` is
  // still in that text, so f alone counts as resolved. The call `f(2)` lies outside the mixin.
  EXPECT_EQ(scss_calls::collect_static_scss_resolved_function_names_in_mixin_body(
                source, tokens, *functions, mixins->front(), " a: 1; b: g(); "),
            (std::set<std::string, std::less<>>{"f"}));
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
