// Differential test of the Less variable declarations against the pinned
// Less compiler: in every arrangement of declarations of one variable around
// a use (before and after it, in its block, the enclosing block and the
// root), the declaration the collected map makes visible there (the last of
// the innermost scope that declares the variable) is the one Less uses.
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"

#include "base/tests/node_script.hpp"
#include "zavel-parser/src/facts.hpp"

#include "zavel-scss-eval/tests/fake_less_dynamic_values.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using zavel_syntax::StyleDialect;

// The value the collected declarations give "@a" at the "p: @a" of `source`.
std::optional<std::string> visible_value(std::string_view source) {
  const auto facts = zavel_parser::parse::collect_style_facts(source, StyleDialect::Less);
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, StyleDialect::Less);
  if (!scopes) return std::nullopt;
  const auto map = declarations::collect_static_less_variable_declarations(
      source, facts.variables, *scopes, {}, testing::FakeLessDynamicValues());
  if (!map) return std::nullopt;
  auto scope = scopes::static_stylesheet_innermost_scope(*scopes, source.find("p: @a"));
  for (; scope; scope = (*scopes)[*scope].parent) {
    const auto found = map->find({*scope, "@a"});
    if (found != map->end()) return found->second.value;
  }
  return std::nullopt;
}

TEST(LessDeclarationsAgainstLess, TheLastDeclarationOfTheInnermostScopeIsVisible) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  // Six places a declaration may stand, each with its own value; values with
  // a quoted or parenthesised ";" must stay whole.
  const std::array<std::string_view, 6> declarations = {
      "@a: url(\"r;1\");", "@a: x1;", "@a: \"y;1\";", "@a: y2;", "@a: x2;", "@a: r2;"};
  std::vector<std::string> sources;
  for (unsigned mask = 1; mask < (1u << declarations.size()); ++mask) {
    const auto at = [&](std::size_t slot) {
      return (mask & (1u << slot)) != 0 ? std::string(declarations[slot]) + "\n" : std::string();
    };
    sources.push_back(at(0) + ".x {\n" + at(1) + ".y {\n" + at(2) + "p: @a;\n" + at(3) + "}\n" +
                      at(4) + "}\n" + at(5));
  }
  const auto answers = testing::ask_less(sources);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  const std::regex property("p: (.*);");
  for (std::size_t index = 0; index < sources.size(); ++index) {
    SCOPED_TRACE(sources[index]);
    const nlohmann::json& answer = (*answers)[index];
    ASSERT_TRUE(answer.contains("css")) << answer.dump();
    std::smatch match;
    const std::string css = answer["css"].get<std::string>();
    ASSERT_TRUE(std::regex_search(css, match, property)) << css;
    EXPECT_EQ(visible_value(sources[index]), match[1].str());
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
