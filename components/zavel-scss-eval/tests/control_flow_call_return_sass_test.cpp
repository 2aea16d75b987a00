// The call-return IR against the Sass compiler, on small generated functions
// and mixins: wherever a return value or an argument value is exact, sass
// prints that value for the function's result and for the mixin's argument.
#include "zavel-scss-eval/src/control_flow/summaries.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zavel_scss_eval::control_flow::summaries {
namespace {

using call_return_nodes::CallReturnNodeKind;
using zavel_abstract_value::AbstractCssValueV0;
using zavel_scss_eval::testing::SassCase;

// Builds one operand, or two joined by an operator, from a seeded generator. One seed gives the
// same expression on every run with the same standard library, so a failing source can be
// reproduced. The last operator is a bare space, which makes a list instead of arithmetic.
std::string generated_expression(uint32_t seed) {
  static const char* const OPERANDS[] = {"1px",         "2.5px",
                                         "3",           "10%",
                                         "0.5",         "4em",
                                         "-2px",        "percentage(0.25)",
                                         "abs(-3px)",   "round(2.6px)",
                                         "unit(3em)",   "to-upper-case(abc)",
                                         "quote(x)",    "str-length(abcd)",
                                         "unitless(2)", "floor(1.5)",
                                         "ceil(1.2px)", "(1px + 2px)",
                                         "min(1, 2)",   "max(3px, 1px)"};
  static const char* const OPERATORS[] = {" + ", " - ", " * ", " "};
  std::mt19937 random(seed);
  // The distribution includes both ends, hence count - 1; a count of zero would wrap around, so
  // callers pass the size of a non-empty table or a positive constant.
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  std::string expression = OPERANDS[pick(std::size(OPERANDS))];
  // Two draws out of three add an operator and a second operand; the rest leave the operand alone.
  if (pick(3) != 0) {
    expression += OPERATORS[pick(std::size(OPERATORS))];
    expression += OPERANDS[pick(std::size(OPERANDS))];
  }
  return expression;
}

// The value sass printed for the property `property` of the compiled css.
std::optional<std::string> printed_value(const std::string& css, const std::string& property) {
  // The two leading spaces tie the search to an indented declaration, so "  b: 4px;\n" gives
  // "4px". Only the first match is read, which is enough because each generated source sets b and
  // d once.
  const std::string opening = "  " + property + ": ";
  const std::size_t start = css.find(opening);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t value = start + opening.size();
  const std::size_t end = css.find(";\n", value);
  if (end == std::string::npos) return std::nullopt;
  return css.substr(value, end - value);
}

// Any other shape gives nullopt, which the test takes as "no claim made" and not as a mismatch.
std::optional<std::string> exact_text(const AbstractCssValueV0& value) {
  const auto* exact = std::get_if<AbstractCssValueV0::Exact>(&value.shape);
  if (exact == nullptr) return std::nullopt;
  return exact->value;
}

TEST(CallReturnIrSass, ExactReturnAndArgumentValuesAreWhatSassComputes) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  std::vector<std::string> sources;
  std::vector<SassCase> cases;
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    const std::string expression = generated_expression(seed);
    // The same expression goes in twice, as the return value of f, printed under b, and as the
    // argument of m, printed under d. The distinct property names let the two results be told
    // apart in one css text.
    sources.push_back("@function f() { @return " + expression + "; }\na { b: f(); }\n" +
                      "@mixin m($v) { c { d: $v; } }\n@include m(" + expression + ");\n");
    cases.push_back({"source", sources.back()});
  }
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();

  // Counts the comparisons made, at most two for each of the 120 sources. Without a lower bound at
  // the end, an analysis that never claimed an exact value would pass by comparing nothing.
  std::size_t compared = 0;
  for (std::size_t index = 0; index < sources.size(); ++index) {
    SCOPED_TRACE(sources[index]);
    const auto summary =
        summarize_scss_call_return_ir(sources[index], zavel_syntax::StyleDialect::Scss);
    ASSERT_TRUE(summary.has_value());
    // This comes after the check on the summary, so a source that sass rejects must still be
    // summarized by the analysis.
    if (!(*answers)[index].contains("css")) continue;  // sass refuses the expression
    const std::string css = (*answers)[index]["css"];
    for (const auto& node : summary->nodes) {
      std::optional<std::string> ours;
      std::optional<std::string> theirs;
      if (node.kind == CallReturnNodeKind::FunctionReturn && node.return_value) {
        ours = exact_text(*node.return_value);
        theirs = printed_value(css, "b");
      } else if (node.kind == CallReturnNodeKind::MixinInclude &&
                 node.argument_values.size() == 1) {
        ours = exact_text(node.argument_values[0].value);
        theirs = printed_value(css, "d");
      }
      // Nodes of other kinds and values that are not exact leave ours empty and are passed over.
      // From here on an exact value was claimed, so sass must have printed something to hold
      // against it.
      if (!ours) continue;
      ASSERT_TRUE(theirs.has_value()) << css;
      // Both sides in their canonical spelling: "0.5" and ".5" are one value.
      EXPECT_EQ(
          exact_text(zavel_abstract_value::property_value::abstract_css_value_from_text(*theirs)),
          ours)
          << node.node_key;
      ++compared;
    }
  }
  // The generator must keep producing values the analysis knows exactly.
  EXPECT_GT(compared, 60u);
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::summaries
