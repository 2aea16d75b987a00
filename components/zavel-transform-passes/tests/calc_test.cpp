#include "zavel-transform-passes/src/domains/calc.hpp"

#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::calc {
namespace calc_test {
namespace {

using zavel_syntax::StyleDialect;

TEST(CalcReduction, FoldsStaticMathInDeclarations) {
  struct Case {
    std::string_view source;
    std::string_view expected;
    uint64_t count;
  };
  const Case cases[] = {
      {"a{width:calc(1px + 2px)}", "a{width:3px}", 1},
      {"a{width:calc(100% - 10px)}", "a{width:calc(100% - 10px)}", 0},
      // Two sweeps: the inner calc, then max.
      {"a{width:max(calc(1px + 1px), 3px)}", "a{width:3px}", 1},
      {"a{width: calc(1px + 2px) !important;}", "a{width: 3px !important;}", 1},
      {"A{WIDTH:calc(2px*2);b:c}", "A{width:4px;b:c}", 1},
      {"a{--x:calc(1px + 1px)}", "a{--x:2px}", 1},
      {"a{width:calc(var(--x) + 1px)}", "a{width:calc(var(--x) + 1px)}", 0},
      {"a{background:linear-gradient(red calc(10% + 5%), blue)}",
       "a{background:linear-gradient(red 15%, blue)}", 1},
      {"a{b{width:calc(1px + 1px)}c:calc(2px + 2px)}", "a{b{width:2px}c:4px}", 2},
      // Preludes, commented values and unclosed blocks are no declarations.
      {"@media (min-width: calc(10px + 10px)){}", "@media (min-width: calc(10px + 10px)){}", 0},
      {"a{width:calc(1px + /*x*/ 1px)}", "a{width:calc(1px + /*x*/ 1px)}", 0},
      {"a{width:calc(1px + 1px)", "a{width:calc(1px + 1px)", 0},
      // A folded number must not run into the bytes around its call.
      {"a{b:x(calc(1px + 1px)-y)}", "a{b:x(calc(1px + 1px)-y)}", 0},
      {"a{b:#calc(1px + 1px)}", "a{b:#calc(1px + 1px)}", 0},
      {"a{b:\xC3\xA9" "calc(1px + 1px)}", "a{b:\xC3\xA9" "calc(1px + 1px)}", 0},
      {"a{b:calc(1px + 1px) calc(1px + 2px)}", "a{b:2px 3px}", 1},
      // A rule is left unread unless a name of the math table, in any case,
      // stands right before a "(": these must still be read.
      {"a{width:CALC(1px + 2px)}", "a{width:3px}", 1},
      {"a{width:clamp(1px, 2px, 3px)}", "a{width:2px}", 1},
      {"a{color:rgb(1 2 3);b:url(x)}", "a{color:rgb(1 2 3);b:url(x)}", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const RewriteResult result = reduce_css_calc_with_lexer(c.source, StyleDialect::Css);
    EXPECT_EQ(result.text, c.expected);
    EXPECT_EQ(result.count, c.count);
  }
}

// A value is read only when a name of the math table is the whole name
// before one of its "(": every name, in every case, folds as the table's own
// reducer folds its call, and the same call at the end of a longer name
// stays.
TEST(CalcReduction, ReadsTheCallsOfEveryNameOfTheTable) {
  struct Call {
    std::string_view name;
    std::string_view arguments;
  };
  const Call calls[] = {
      {"calc", "1px + 1px"}, {"min", "1px, 2px"},   {"max", "1px, 2px"}, {"clamp", "1px, 2px, 3px"},
      {"abs", "-1px"},       {"sign", "-2"},        {"round", "1.5px"},  {"mod", "5px, 3px"},
      {"rem", "5px, 3px"},   {"hypot", "3px, 4px"}, {"sqrt", "4"},       {"pow", "2, 3"},
      {"exp", "0"},          {"log", "1"}};
  const zavel_value_lattice::functions::StaticFunctionTable& table =
      zavel_value_lattice::number::static_math_function_table();
  ASSERT_EQ(std::size(calls), table.rows().size());
  for (const Call& call : calls) {
    std::string upper(call.name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    std::string capitalized(call.name);
    capitalized.front() = upper.front();
    for (const std::string& name : {std::string(call.name), upper, capitalized}) {
      const std::string written = name + "(" + std::string(call.arguments) + ")";
      SCOPED_TRACE(written);
      const std::optional<std::string> folded = table.find(name)->handler(written);
      ASSERT_TRUE(folded.has_value());
      // The first declaration is one that calls no function; the rule
      // holds a name of the table anyway.
      const std::string source = "a{--x:1px;--y:" + written + ";--z:x" + written + "}";
      EXPECT_EQ(reduce_css_calc_with_lexer(source, StyleDialect::Css).text,
                "a{--x:1px;--y:" + *folded + ";--z:x" + written + "}");
    }
  }
}

// Only a byte that continues a name makes the name before a "(" a longer
// one; after any other the call folds, whatever the rest of the rule holds.
TEST(CalcReduction, ReadsACallAfterAnyByteThatEndsAName) {
  struct Case {
    std::string_view before;
    bool folds;
  };
  const Case cases[] = {{",", true},  {"(", true},  {" ", true},  {"%", true},  {"/", true},
                        {"x", false}, {"-", false}, {"_", false}, {".", false}, {"1", false}};
  for (const Case& c : cases) {
    const std::string source = "a{--x:" + std::string(c.before) + "calc(1px + 1px)}";
    SCOPED_TRACE(source);
    EXPECT_EQ(reduce_css_calc_with_lexer(source, StyleDialect::Css).text,
              c.folds ? "a{--x:" + std::string(c.before) + "2px}" : source);
  }
}

TEST(CalcReduction, KeepsACallWhoseResultTheGrammarRefuses) {
  // A math call clamps to the property's range; the negative literal would
  // drop the declaration.
  const std::string_view cases[] = {"a{width:calc(1px - 2px)}",
                                    "a{width:calc(1px - 2px) !important}"};
  for (const std::string_view source : cases) {
    SCOPED_TRACE(source);
    EXPECT_EQ(reduce_css_calc_with_lexer(source, StyleDialect::Css).text, source);
  }
  EXPECT_EQ(reduce_css_calc_with_lexer("a{margin:calc(1px - 2px)}", StyleDialect::Css).text,
            "a{margin:-1px}");
}

}  // namespace
}  // namespace calc_test
}  // namespace zavel_transform_passes::domains::calc
