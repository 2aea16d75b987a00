/*
 * Pins how call arguments and parameter lists are read from SCSS text and then bound to each
 * other. Helpers flatten each result to one string, so a table row can state a whole list or a
 * refusal. Splitting judges the argument text alone; binding takes the split list and decides
 * whether it fits the parameters. Each stage answers all or nothing, so one bad item leaves no
 * partial list.
 */
#include "zavel-scss-eval/src/static_stylesheet/scss_argument_binding.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using scss_arguments::StaticScssFunctionArgument;
using scss_arguments::StaticScssFunctionParameter;
using scss_arguments::StaticScssTopLevelColon;

// Arguments as "value" or "name=value", joined with " | "; "none" for none.
std::string argument_text(const std::optional<std::vector<StaticScssFunctionArgument>>& arguments) {
  // A refused text prints "none" and an empty list prints "", so `  ` (no arguments) stays
  // distinct from a malformed list.
  if (!arguments) return "none";
  std::string text;
  for (const StaticScssFunctionArgument& argument : *arguments) {
    if (!text.empty()) text += " | ";
    if (argument.name) text += *argument.name + "=";
    text += argument.value;
  }
  return text;
}

// Parameters as "name" or "name = default", joined with "; ".
std::string parameter_text(const std::optional<std::vector<StaticScssFunctionParameter>>& list) {
  if (!list) return "none";
  std::string text;
  for (const StaticScssFunctionParameter& parameter : *list) {
    if (!text.empty()) text += "; ";
    text += parameter.name;
    if (parameter.default_value) text += " = " + *parameter.default_value;
  }
  return text;
}

// The parameters of the first parenthesised list of `declaration`.
std::optional<std::vector<StaticScssFunctionParameter>>
parameters_of(std::string_view declaration) {
  const auto tokens =
      zavel_parser::parse::tokenize(declaration, zavel_syntax::StyleDialect::Scss).tokens;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != zavel_syntax::SyntaxKind::LeftParen) continue;
    std::size_t close = at + 1;
    int depth = 1;
    for (; close < tokens.size(); ++close) {
      if (tokens[close].kind == zavel_syntax::SyntaxKind::LeftParen) ++depth;
      // The depth drops only on a right parenthesis, because `&&` skips the decrement otherwise.
      // In `($size: fn(1, 2), $gap_x: 0)` the call raises it to 2 and back to 1, and only the last
      // parenthesis reaches 0.
      if (tokens[close].kind == zavel_syntax::SyntaxKind::RightParen && --depth == 0) break;
    }
    // The token range excludes both parentheses, so `m()` passes an empty range and gets an empty
    // list rather than a refusal.
    return scss_arguments::collect_static_scss_function_parameters(declaration, tokens, at + 1,
                                                                   close);
  }
  return std::nullopt;
}

TEST(StaticScssArguments, SplitsAtTopLevelCommasAllOrNothing) {
  // Commas inside brackets or quotes do not split, and an escaped quote keeps its string open, so
  // `'a\', b'` is one argument. A trailing comma, an unbalanced bracket, a top-level brace or a
  // colon without a `$` name before it refuses the text. `!important` is refused too, but the `!`
  // of `!=` is not. A keyword may precede a positional argument here; binding rejects that order.
  const struct {
    std::string_view text;
    std::string_view arguments;
  } cases[] = {
      {"1px, (2px, 3px), [a, b], 'x,y'", "1px | (2px, 3px) | [a, b] | 'x,y'"},
      {"1px, (2px, 3px), [a, b], 'x,y',", "none"},
      {"  ", ""},
      {"a, b)", "none"},
      {"'a\\', b'", "'a\\', b'"},
      {"(a, b", "none"},
      {"$size: 2px, 1", "size=2px | 1"},
      {"$my_size : 2px", "my-size=2px"},
      {"size: 2px", "none"},
      {"$m: (a: 1)", "none"},
      {"1px !important", "none"},
      {"$a != $b", "$a != $b"},
      {"$rest...", "none"},
      {"a, {b}", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(argument_text(scss_arguments::split_static_scss_function_arguments(c.text)),
              c.arguments);
  }
}

TEST(StaticScssArguments, FindsTheTopLevelColonOrReportsMalformedText) {
  using Kind = StaticScssTopLevelColon::Kind;
  const struct {
    std::string_view text;
    // A default value means no top-level colon. The index counts from the start of the text and
    // commas do not stop the search: in `(a: 1), $b: 2` the colon at 2 is nested, so the answer is
    // 10. Malformed outranks a colon, as `a) : b` shows.
    StaticScssTopLevelColon colon;
  } cases[] = {
      {"", {}},
      {"$a: 1", {.kind = Kind::Found, .index = 2}},
      {"(a: 1), $b: 2", {.kind = Kind::Found, .index = 10}},
      {"'a:b' [c:d]", {}},
      {"a) : b", {.kind = Kind::Malformed}},
      {"(1 $a: (1", {.kind = Kind::Malformed}},
      {"'open", {.kind = Kind::Malformed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scss_arguments::static_scss_top_level_colon_index(c.text), c.colon);
  }
}

TEST(StaticScssArguments, ParameterListsNameEachParameterOnce) {
  // Names are compared in canonical form, so `$a_b` and `$a-b` are duplicates and refuse the list.
  // A parameter without a default may not follow one that has it, and `...` is not accepted. The
  // comma in `fn(1, 2)` belongs to the default.
  const struct {
    std::string_view declaration;
    std::string_view parameters;
  } cases[] = {
      {"@mixin m($a, $b: 10px) {}", "a; b = 10px"},
      {"@mixin m() {}", ""},
      {"@mixin m($a: 1, $b) {}", "none"},
      {"@mixin m($a_b, $a-b) {}", "none"},
      {"@mixin m($args...) {}", "none"},
      {"@mixin m($ x) {}", "x"},
      {"@mixin m($size: fn(1, 2), $gap_x: 0) {}", "size = fn(1, 2); gap-x = 0"},
      {"@mixin m(a) {}", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declaration);
    EXPECT_EQ(parameter_text(parameters_of(c.declaration)), c.parameters);
  }
}

TEST(StaticScssArguments, ContentParametersHaveNoDefaults) {
  const struct {
    std::string_view include;
    std::optional<std::vector<std::string>> names;
  } cases[] = {
      {"@include m using ($a, $b_c) {}", std::vector<std::string>{"a", "b-c"}},
      {"@include m using ($a: 1) {}", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.include);
    const auto tokens =
        zavel_parser::parse::tokenize(c.include, zavel_syntax::StyleDialect::Scss).tokens;
    // Both searches run without a bound, so each row must contain a parameter list, and one
    // without nested parentheses, since the first `)` is taken as its end.
    std::size_t open = 0;
    while (tokens[open].kind != zavel_syntax::SyntaxKind::LeftParen) ++open;
    std::size_t close = open;
    while (tokens[close].kind != zavel_syntax::SyntaxKind::RightParen) ++close;
    EXPECT_EQ(
        scss_arguments::collect_static_scss_content_parameters(c.include, tokens, open + 1, close),
        c.names);
  }
}

StaticScssFunctionParameter parameter(std::string name, std::optional<std::string> default_value,
                                      std::optional<std::string> pattern = std::nullopt,
                                      bool variadic = false) {
  return {.name = std::move(name),
          .default_value = std::move(default_value),
          .pattern = std::move(pattern),
          .variadic = variadic};
}

std::string binding_text(const std::vector<StaticScssFunctionParameter>& parameters,
                         std::string_view arguments) {
  const auto split = scss_arguments::split_static_scss_function_arguments(arguments);
  // A separate word for a failed split keeps it from passing as a binding refusal, which is what
  // the "fail" rows mean.
  if (!split) return "unsplit";
  const auto bound = scss_argument_binding::bind_static_scss_callable_arguments(parameters, *split);
  if (!bound) return "fail";
  std::string text;
  for (const auto& [name, value] : *bound) {
    if (!text.empty()) text += ", ";
    text += name + "=" + value;
  }
  return text;
}

TEST(StaticScssArgumentBinding, BindsPositionalKeywordAndDefaultArguments) {
  const std::vector<StaticScssFunctionParameter> a_and_b = {parameter("a", std::nullopt),
                                                            parameter("b", "2")};
  // `$b: 3, $a: 4` prints a before b, so the order at the call does not show. Binding fails for a
  // positional after a keyword, a parameter given twice (`1, $a: 2`), too many arguments, an
  // unknown name, or a missing value without a default.
  const struct {
    std::string_view arguments;
    std::string_view bound;
  } cases[] = {
      {"1", "a=1, b=2"},        {"$b: 3, $a: 4", "a=4, b=3"},
      {"1, $b: 3", "a=1, b=3"}, {"$b: 3, 1", "fail"},
      {"1, $a: 2", "fail"},     {"1, 2, 3", "fail"},
      {"$c: 1", "fail"},        {"", "fail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(binding_text(a_and_b, c.arguments), c.bound);
  }
}

TEST(StaticScssArgumentBinding, PatternsAndVariadicRest) {
  const std::vector<StaticScssFunctionParameter> rest = {
      parameter("a", std::nullopt), parameter("rest", std::nullopt, std::nullopt, true)};
  const std::vector<StaticScssFunctionParameter> pattern = {parameter("", std::nullopt, " dark "),
                                                            parameter("x", std::nullopt)};
  // The rest parameter joins what is left with ", ", so `rest=2, 3` is one binding; it needs at
  // least one value and cannot be set by keyword. A pattern is compared without its outer blanks,
  // uses up one positional argument and binds no name, so `dark, 1` leaves only x=1.
  const struct {
    const std::vector<StaticScssFunctionParameter>* parameters;
    std::string_view arguments;
    std::string_view bound;
  } cases[] = {
      {&rest, "1, 2, 3", "a=1, rest=2, 3"}, {&rest, "1", "fail"},
      {&rest, "1, 2, $rest: 3", "fail"},    {&pattern, "dark, 1", "x=1"},
      {&pattern, "light, 1", "fail"},       {&pattern, "$x: 1", "fail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(binding_text(*c.parameters, c.arguments), c.bound);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
