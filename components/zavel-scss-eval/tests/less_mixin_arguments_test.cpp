#include "zavel-scss-eval/src/less/less_mixin_arguments.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_mixin_arguments {
namespace {

// Arguments as "value" or "@name=value" joined by "|"; "<none>" when refused.
std::string split(std::string_view text) {
  const auto arguments = split_static_less_mixin_arguments_with_options(text, false);
  if (!arguments) return "<none>";
  std::string out;
  for (const auto& argument : *arguments) {
    if (!out.empty()) out += "|";
    if (argument.name) out += *argument.name + "=";
    out += argument.value;
  }
  return out;
}

std::optional<std::vector<StaticScssFunctionParameter>> parameters(std::string_view list) {
  // The token range below starts at the constant 3 because of the fixed `.m(` prefix; another
  // prefix would need another start index.
  const std::string source = ".m(" + std::string(list) + ") {}";
  const auto tokens =
      zavel_parser::parse::tokenize(source, zavel_syntax::StyleDialect::Less).tokens;
  // The scan stops at the first closing parenthesis, so the lists passed in must hold none of
  // their own; the wrapper supplies the one that ends the loop.
  std::size_t close = 0;
  while (tokens[close].kind != zavel_syntax::SyntaxKind::RightParen) ++close;
  return collect_static_less_mixin_parameters(source, tokens, 3, close);
}

// Parameters as "@a", "@a=default", "@r..." or "'pattern'"; "<none>" when refused.
std::string parameters_text(std::string_view list) {
  const auto collected = parameters(list);
  if (!collected) return "<none>";
  std::string out;
  for (const auto& parameter : *collected) {
    if (!out.empty()) out += "|";
    if (parameter.pattern) {
      out += "'" + *parameter.pattern + "'";
      continue;
    }
    out += parameter.name;
    if (parameter.default_value) out += "=" + *parameter.default_value;
    if (parameter.variadic) out += "...";
  }
  return out;
}

TEST(LessMixinArguments, SplitAtSemicolonsWhenOneStandsAtTheTopElseAtCommas) {
  // One top-level semicolon turns commas into plain text: `1, 2; 3` gives the two values `1, 2`
  // and `3`. Commas inside quotes or brackets do not split, and an escaped quote does not end its
  // string, yet `'a;b', c` is refused. So is a list with an empty item, as in `1,,2` or after a
  // trailing separator.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"   ", ""},
      {"1, 2", "1|2"},
      {"1, 2; 3", "1, 2|3"},
      {"a;b", "a|b"},
      {"1;", "<none>"},
      {"1,,2", "<none>"},
      {"a,", "<none>"},
      {"'a;b', c", "<none>"},
      {"[a; b], c", "<none>"},
      {"'a,b', c", "'a,b'|c"},
      {"'a\\',b', c", "'a\\',b'|c"},
      {"(a, b), c", "(a, b)|c"},
      {"[a, b], c", "[a, b]|c"},
      {"1)", "<none>"},
      {"]", "<none>"},
      {"'open", "<none>"},
      {"@a: 1; @b: (2, 3)", "@a=1|@b=(2, 3)"},
      {"@a:", "<none>"},
      {"a: 1", "<none>"},
      {"@r...", "<none>"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(split(text), expected);
  }
}

TEST(LessMixinArguments, ParametersTakeDefaultsPatternsAndOneRestLast) {
  // A comma list with a default (`@a: 1, @b`) is refused, while the semicolon form of the same
  // thing is accepted. A repeated name and a rest parameter ahead of another are refused as well.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"@a; @b: 2; @rest...", "@a|@b=2|@rest..."},
      {"@a, @rest ...", "@a|@rest..."},
      {"", ""},
      {"@a: 1, @b", "<none>"},
      {"@a: 1, dark", "<none>"},
      {"@rest..., @a", "<none>"},
      {"@a, @a", "<none>"},
      {"dark; @c", "'dark'|@c"},
      {"...", "<none>"},
  };
  for (const auto& [list, expected] : cases) {
    SCOPED_TRACE(list);
    EXPECT_EQ(parameters_text(list), expected);
  }
}

TEST(LessMixinArguments, PatternsAndBindingDecideWhichDeclarationTakesACall) {
  struct Case {
    std::string_view parameters;
    std::string_view arguments;
    bool matches;
    std::string_view binding;  // "<none>" when the binding is refused
  };
  // A pattern match does not promise a binding: `@a` matches `1, 2` because no pattern speaks
  // against it, and binding then refuses the surplus value. Binding also refuses a positional
  // value after a named one, and a rest parameter left with nothing. With `1, 2, 3` the first
  // value goes to @a and the rest parameter gets the other two joined by a space, `2 3`.
  const Case cases[] = {
      {"dark; @c", "dark; red", true, "@c=red"},
      {"dark; @c", "light; red", false, "<none>"},
      {"dark; @c", "@c: red; light", true, "<none>"},
      {"dark; @c", "", false, "<none>"},
      {"@a; @rest...", "1, 2, 3", true, "@a=1|@rest=2 3"},
      {"@a; @rest...", "1", true, "<none>"},
      {"@a: 1; @b: 2", "@b: 5", true, "@a=1|@b=5"},
      {"@a", "1, 2", true, "<none>"},
      {"@a; @b", "@b: 1, 2", true, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.parameters) + " <- " + std::string(c.arguments));
    const auto declared = parameters(c.parameters);
    const auto arguments = split_static_less_mixin_arguments_with_options(c.arguments, false);
    ASSERT_TRUE(declared && arguments);
    EXPECT_EQ(static_less_mixin_parameter_patterns_match(*declared, *arguments), c.matches);
    const auto bound = bind_static_less_mixin_arguments(*declared, *arguments);
    std::string text = bound ? "" : "<none>";
    for (const auto& [name, value] :
         bound.value_or(scss_argument_binding::StaticScssBoundArguments{})) {
      if (!text.empty()) text += "|";
      text += name + "=" + value;
    }
    EXPECT_EQ(text, c.binding);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_arguments
