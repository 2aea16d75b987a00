/*
 * Checks the value side of mixin rendering, from single references up to whole bodies. Values are
 * resolved through the call's bindings, the outer bindings and the module; body locals extend
 * those bindings, and property lookups follow references within the body and beyond it. The last
 * tests work on finished text: reducing it, marking it important and joining bound values.
 * Refusals show as an empty optional or as an unsupported kind, apart from valid empty results.
 */
#include "zavel-scss-eval/src/less/less_mixin_values.hpp"

#include "zavel-scss-eval/tests/less_module.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_mixin_values {
namespace {

using Kind = StaticLessBodyPropertyValue::Kind;

TEST(LessMixinValues, ValuesResolveAgainstBindingsThenTheModule) {
  const testing::LessModule module{"@m: 2px; .a { width: 4px; }"};
  ASSERT_TRUE(module.ok);
  const StaticLessBindings bindings{{"@a", {"1px"}}};
  // `@a` is bound here as well, so a result of 1px rather than 9px proves that the inner bindings
  // win.
  const StaticLessBindings outer{{"@o", {"red"}}, {"@a", {"9px"}}};
  // `@a @m @o` draws on three sources in one value: 1px from the bindings, 2px from the module and
  // red from the outer bindings. A single unknown name refuses the value, and so do a trailing
  // semicolon and `!important`, which are not part of a value here.
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"@a", "1px"},
      // The reducer keeps a sum of a length and a bare number as written.
      {"@a + 1", "1px + 1"},
      {"@a @m @o", "1px 2px red"},
      {"@a;", std::nullopt},
      {"@a !important", std::nullopt},
      {"@nope", std::nullopt},
      {"solid", "solid"},
      {"$width", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(
        resolve_static_less_mixin_value_with_bindings(value, bindings, outer, 0, module.context()),
        expected);
  }
  // The same `$width` that was refused at scope 0 resolves inside `.a`, so property references
  // depend on the scope passed in.
  EXPECT_EQ(resolve_static_less_mixin_value_with_bindings(
                "$width", bindings, outer, module.scope_at("width"), module.context()),
            "4px");
}

TEST(LessMixinValues, BodyLocalsReplaceParametersAndSeeEarlierLocals) {
  // With an empty module, the values below can come from nothing but the body and the bindings.
  const testing::LessModule module{""};
  const auto context = make_static_less_mixin_render_context("", {}, module.context(), {});
  const std::string body = " @w: 10px; @h: @w; ";
  EXPECT_EQ(static_less_mixin_body_scoped_values(body, 0, {}, context),
            (StaticLessBindings{{"@h", {"10px"}}, {"@w", {"10px"}}}));
  // The local `@w` replaces the parameter's 5px, and `@h` reads the replaced value, so both end as
  // 10px.
  EXPECT_EQ(static_less_mixin_body_scoped_values(body, 0, {{"@w", {"5px"}}}, context),
            (StaticLessBindings{{"@h", {"10px"}}, {"@w", {"10px"}}}));
  const auto locals = collect_static_less_mixin_body_local_declarations(body);
  ASSERT_TRUE(locals.has_value());
  ASSERT_EQ(locals->size(), 2u);
  // A local's range runs from its name through its semicolon, so cutting the range out leaves no
  // stray punctuation in the body.
  EXPECT_EQ(body.substr((*locals)[0].ranges[0].first,
                        (*locals)[0].ranges[0].second - (*locals)[0].ranges[0].first),
            "@w: 10px;");
  // One local that cannot be resolved refuses the whole body instead of being left out.
  EXPECT_EQ(static_less_mixin_body_scoped_values(" @w: @nope; ", 0, {}, context), std::nullopt);
}

TEST(LessMixinValues, BodyPropertiesFollowTheirReferences) {
  const testing::LessModule module{".a { depth: 7px; }"};
  const auto context = make_static_less_mixin_render_context("", {}, module.context(), {});
  struct Case {
    std::string_view body;
    std::string_view name;
    StaticLessBodyPropertyValue expected;
  };
  // The requested name must stand in the body: `depth` is not found there, although the module has
  // it. A reference from the body may go further, so `a: $depth` gives the module's 7px.
  // References that form a circle, like `$b` and `$a`, end as unsupported instead of being
  // followed forever.
  const Case cases[] = {
      {" width: @w; height: $width; ", "width", {Kind::Found, "3px"}},
      {" width: @w; height: $width; ", "height", {Kind::Found, "3px"}},
      {" width: @w; ", "depth", {Kind::NotFound, ""}},
      {" a: $b; b: $a; ", "a", {Kind::Unsupported, ""}},
      {" a: $depth; ", "a", {Kind::Found, "7px"}},
      {" a: $nope; ", "a", {Kind::Unsupported, ""}},
      {" a: 1px; ", "a b", {Kind::Unsupported, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.body) + " / " + std::string(c.name));
    EXPECT_EQ(static_less_body_property_value(c.body, c.name, {{"@w", {"3px"}}},
                                              module.scope_at("depth"), context),
              c.expected);
  }
}

TEST(LessMixinValues, RenderedBodiesAreReducedAndMadeImportant) {
  // Reduction keeps the spacing and does not insist on a last semicolon, but an unclosed
  // parenthesis refuses the text.
  const std::pair<std::string_view, std::optional<std::string>> reduced[] = {
      {" a: 1px + 1px; b: ~'x y'; ", " a: 2px; b: x y; "},
      {" a: red", " a: red"},
      {" a: (1;", std::nullopt},
  };
  for (const auto& [text, expected] : reduced) {
    SCOPED_TRACE(text);
    EXPECT_EQ(resolve_static_less_mixin_body_declaration_values(text), expected);
  }
  // Here the last declaration does need its semicolon, and one that is already important refuses
  // the text. Empty declarations vanish, so `;;` gives an empty string, which is a success and not
  // a refusal.
  const std::pair<std::string_view, std::optional<std::string>> important[] = {
      {"color: red;", "color: red !important;"},
      {" a: 1; b: 2; ", "a: 1 !important; b: 2 !important;"},
      {"color: red !important;", std::nullopt},
      {"color: red", std::nullopt},
      {";;", ""},
  };
  for (const auto& [text, expected] : important) {
    SCOPED_TRACE(text);
    EXPECT_EQ(apply_static_less_mixin_call_importance(text), expected);
  }
}

TEST(LessMixinValues, ArgumentsJoinTheBoundValuesWithOneSpace) {
  EXPECT_EQ(static_less_mixin_arguments_value({{"@a", "1 2"}, {"@x", "3"}}), "1 2 3");
  EXPECT_EQ(static_less_mixin_arguments_value({}), "");
  // A semicolon within a bound value refuses the join, as it would end the declaration that uses
  // the result.
  EXPECT_EQ(static_less_mixin_arguments_value({{"@a", "x;"}}), std::nullopt);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_values
