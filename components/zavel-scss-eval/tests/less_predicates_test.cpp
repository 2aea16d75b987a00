/*
 * Pins what the Less type tests, if(), boolean() and isdefined() answer, along two routes. The
 * first feeds whole calls to the value reducer, which has no module to consult; the second calls
 * the context forms with a module, a scope in it and, where one matters, the declaration being
 * resolved. On both routes an empty optional means that no answer is given, which is kept distinct
 * from "false". The last step goes through the variable resolver, to show that a declared value
 * reaches the same context forms.
 */
#include "zavel-scss-eval/src/less/less_predicates.hpp"

#include "zavel-scss-eval/src/less/less_values.hpp"
#include "zavel-scss-eval/tests/less_module.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_predicates {
namespace {

TEST(LessPredicates, TableHandlersAnswerWhatTheValueIs) {
  struct Case {
    std::string_view call;
    // None when the call must stay as written.
    std::optional<std::string> answer;
  };
  // if(1 > 2, a) stays because its condition is false and it has no third argument to yield.
  // isdefined(10px) is true without a module, since a literal needs no lookup, while isdefined(@x)
  // and isruleset(@r) stay because nothing here can look the names up.
  const Case cases[] = {
      {"if(2 > 1, a, b)", "a"},        {"if((1 > 2), a, b)", "b"},
      {"if(1 > 2, a)", std::nullopt},  {"if(@x > 1, a, b)", std::nullopt},
      {"boolean(1 > 2)", "false"},     {"boolean(red)", std::nullopt},
      {"isnumber(5px)", "true"},       {"isnumber(-0.5)", "true"},
      {"isnumber(red)", "false"},      {"isnumber(1, 2)", std::nullopt},
      {"ispixel(5PX)", "true"},        {"isem(1rem)", "false"},
      {"ispercentage(50%)", "true"},   {"isunit(5px, px)", "true"},
      {"isunit(5px, 'px')", "true"},   {"isunit(10, %)", "false"},
      {"isunit(5, px)", "false"},      {"isunit(5px, a b)", std::nullopt},
      {"iscolor(#fff)", "true"},       {"iscolor(10px)", "false"},
      {"iskeyword(abc)", "true"},      {"iskeyword(red)", "false"},
      {"isurl(url(a.png))", "true"},   {"isurl(a.png)", "false"},
      {"isstring('a')", "true"},       {"isstring('a' b)", "false"},
      {"isruleset(10px)", "false"},    {"isruleset(@r)", std::nullopt},
      {"isdefined(@x)", std::nullopt}, {"isdefined($x)", std::nullopt},
      {"isdefined(10px)", "true"},
      // A parenthesised operation is tested as the number it computes, its
      // unit the first one met; one that does not compute here stays.
      {"isnumber((1px + 1))", "true"},
      {"isnumber((1px + 1em))", "true"},
      {"isem((1px + 1em))", "false"},
      {"ispixel((1 + 1px))", "true"},
      {"ispixel((2 * 3px))", "true"},
      {"isunit((10% * 2), '%')", "true"},
      {"ispercentage(((1%) - 2))", "true"},
      {"isnumber((1px))", "true"},
      {"isnumber((a + 1))", std::nullopt},
      {"isnumber((1px) + (1))", std::nullopt},
      {"isnumber(-(1px))", std::nullopt},
      {"iscolor((#fff))", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Every handler is a row of the built-in table; the reducer finds it.
    const auto reduced =
        less_values::reduce_static_less_value_with_escape_flag(std::string(c.call));
    // A row without an answer expects its own text back, so a call that stays must come out byte
    // for byte.
    EXPECT_EQ(reduced.text, c.answer.value_or(std::string(c.call)));
  }
  // Called directly, a handler answers for its own function name alone: given an isnumber() call,
  // the iscolor handler returns none, not "false".
  EXPECT_EQ(parse_static_less_isnumber_value("isnumber(5px)"), "true");
  EXPECT_EQ(parse_static_less_iscolor_value("isnumber(5px)"), std::nullopt);
}

TEST(LessPredicates, ContextFormsAskWhatTheModuleDeclares) {
  const testing::LessModule module{
      "@x: 1; @r: { a: 1; }; .a { color: red; @self: isdefined($color); ^ }"};
  ASSERT_TRUE(module.ok);
  // The scope at the marker inside .a, from which $color, @self and the top-level @x and @r are
  // looked up.
  const std::size_t a = module.scope_at("^");
  struct Case {
    std::string_view value;
    std::size_t scope;
    std::optional<std::string> defined;
    std::optional<std::string> ruleset;
  };
  // Each row runs through both handlers, so a call meant for one expects none from the other.
  // Unknown names differ by kind: @nope is settled as "false", but $width gets no answer.
  // isruleset(@x) gets none too, although @x holds 1, whereas the literal 10px is "false".
  const Case cases[] = {
      {"isdefined(@x)", a, "true", std::nullopt},
      {"isdefined(@r)", a, "true", std::nullopt},
      {"isdefined(@nope)", a, "false", std::nullopt},
      {"isdefined(@@x)", a, std::nullopt, std::nullopt},
      {"isdefined($color)", a, "true", std::nullopt},
      {"isdefined($width)", a, std::nullopt, std::nullopt},
      {"isdefined(10px)", a, "true", std::nullopt},
      {"isruleset(@r)", a, std::nullopt, "true"},
      {"isruleset(@x)", a, std::nullopt, std::nullopt},
      {"isruleset(10px)", a, std::nullopt, "false"},
      {"isnumber(1)", a, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The null holder says that no declaration is being resolved while the question is asked.
    EXPECT_EQ(
        parse_static_less_isdefined_value_with_context(c.value, c.scope, nullptr, module.context()),
        c.defined);
    EXPECT_EQ(parse_static_less_isruleset_value_with_context(c.value, c.scope, module.context()),
              c.ruleset);
  }
  // A property whose value reads the variable being declared is not yet
  // defined for it.
  const testing::LessModule cycle{".b { color: @loop; @loop: isdefined($color); ^ }"};
  ASSERT_TRUE(cycle.ok);
  const std::size_t scope = cycle.scope_at("^");
  // The holder is the declaration of @loop itself. With it the handler can tell that color reads
  // the variable still being worked out, and answers "false" although .b does declare color.
  const auto* holder =
      less_variables::find_static_less_variable_declaration(cycle.context(), scope, "@loop");
  EXPECT_EQ(parse_static_less_isdefined_value_with_context("isdefined($color)", scope, holder,
                                                           cycle.context()),
            "false");
  // The resolver asks the context forms for a declared value.
  less_variables::StaticLessActiveSet active;
  // @self is declared as isdefined($color), and .a sets color to red, so resolving it from inside
  // .a gives "true".
  const auto value = less_variables::resolve_static_less_variable_value_in_scope(
      "@self", a, module.context(), active);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->text, "true");
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_predicates
