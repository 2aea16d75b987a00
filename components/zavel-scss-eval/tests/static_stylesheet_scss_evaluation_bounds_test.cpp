// Whole-module evaluation of chains whose every link doubles the text of
// the one before: short chains fold, long ones are declined (no record, or
// the text as written) rather than filling memory or running for minutes.
#include "zavel-scss-eval/src/module_evaluation.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::module_evaluation {
namespace {

using zavel_syntax::StyleDialect;

// `links` links after the first: "{n}" in `link` is the link's number, "{p}"
// the previous one's; `use` reads the last.
std::string chain(std::string_view first, std::string_view link, std::string_view use, int links) {
  const auto numbered = [](std::string_view pattern, int at) {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}') {
        text += std::to_string(pattern[i + 1] == 'n' ? at : at - 1);
        i += 2;
      } else {
        text += pattern[i];
      }
    }
    return text;
  };
  std::string text(first);
  for (int at = 1; at <= links; ++at) text += numbered(link, at);
  return text + numbered(use, links);
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

TEST(ScssEvaluationBounds, DoublingChainsFoldBelowTheBudgetAndAreDeclinedPastIt) {
  struct Shape {
    std::string_view name;
    StyleDialect dialect;
    std::string_view first;
    std::string_view link;
    std::string_view use;
    // What each link doubles, counted in the folded output.
    std::string_view leaf;
  };
  const Shape shapes[] = {
      {"variables", StyleDialect::Scss, "$a0: 1px;\n", "$a{n}: $a{p} $a{p};\n",
       ".x { width: $a{n}; }\n", "1px"},
      {"functions", StyleDialect::Scss, "@function f0() { @return 1px; }\n",
       "@function f{n}() { @return f{p}() f{p}(); }\n", ".x { width: f{n}(); }\n", "1px"},
      {"functions with an argument", StyleDialect::Scss, "@function f0($v) { @return $v; }\n",
       "@function f{n}($v) { @return f{p}($v) f{p}($v); }\n", ".x { width: f{n}(3px); }\n", "3px"},
      {"mixins", StyleDialect::Scss, "@mixin m0 { a: 1px; }\n",
       "@mixin m{n} { @include m{p}; @include m{p}; }\n", ".x { @include m{n}; }\n", "a: 1px"},
      {"mixins with an argument", StyleDialect::Scss, "@mixin m0($v) { a: $v; }\n",
       "@mixin m{n}($v) { @include m{p}($v); @include m{p}($v); }\n",
       ".x { @include m{n}(2px); }\n", "a: 2px"},
      {"a function returning a chained variable", StyleDialect::Scss, "$a0: 1px;\n",
       "$a{n}: $a{p} $a{p};\n", "@function f() { @return $a{n}; }\n.x { width: f(); }\n", "1px"},
      {"@each over a chained list", StyleDialect::Scss, "$a0: 1px;\n", "$a{n}: $a{p} $a{p};\n",
       "@each $x in $a{n} { .y { w: $x; } }\n", "w: 1px"},
      {"indented variables", StyleDialect::Sass, "$a0: 1px\n", "$a{n}: $a{p} $a{p}\n",
       ".x\n  width: $a{n}\n", "1px"},
      {"indented functions", StyleDialect::Sass, "@function f0()\n  @return 1px\n",
       "@function f{n}()\n  @return f{p}() f{p}()\n", ".x\n  width: f{n}()\n", "1px"},
      {"indented mixins", StyleDialect::Sass, "@mixin m0\n  a: 1px\n",
       "@mixin m{n}\n  @include m{p}\n  @include m{p}\n", ".x\n  @include m{n}\n", "a: 1px"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string folds = chain(shape.first, shape.link, shape.use, 6);
    const auto folded = derive_static_stylesheet_module_evaluation(folds, shape.dialect);
    ASSERT_TRUE(folded.has_value());
    EXPECT_EQ(occurrences(folded->evaluated_css, shape.leaf), 64u) << folded->evaluated_css;

    const std::string declined = chain(shape.first, shape.link, shape.use, 40);
    const auto record = derive_static_stylesheet_module_evaluation(declined, shape.dialect);
    if (record) {
      EXPECT_EQ(record->evaluated_css, declined);
      EXPECT_TRUE(record->native_edits.empty());
    }
  }
}

TEST(ScssEvaluationBounds, FoldsThatTogetherPassTheBudgetKeepTheTextAsWritten) {
  // Each piece folds far below a value's cap; many of them pass the output
  // budget of the sheet, 64 KiB for these.
  const struct {
    std::string_view name;
    std::string_view before;
    std::string_view piece;  // "{n}" numbers the piece
    std::string_view after;
    int within;
    int past;
  } cases[] = {
      {"references to a 32 KB variable", "", ".x{n} { width: $a13; }\n", "", 1, 200},
      {"interpolations of a 32 KB variable", "", ".x{n} { width: #{$a13}; }\n", "", 1, 200},
      {"interpolations of a 32 KB variable in strings", "", ".x{n} { content: \"#{$a13}\"; }\n",
       "", 1, 200},
      {"a loop of 64 iterations", "@for $i from 1 through 64 {\n", "  .c{n} { d: $i; }\n", "}\n",
       10, 1000},
  };
  const std::string variables = chain("$a0: 1px;\n", "$a{n}: $a{p} $a{p};\n", "", 13);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sheet = [&](int pieces) {
      std::string text = variables + std::string(c.before);
      for (int at = 1; at <= pieces; ++at) text += chain("", "", c.piece, at);
      return text + std::string(c.after);
    };
    const std::string within = sheet(c.within);
    const auto folded = derive_static_stylesheet_module_evaluation(within, StyleDialect::Scss);
    ASSERT_TRUE(folded.has_value());
    EXPECT_NE(folded->evaluated_css, within);
    const std::string past = sheet(c.past);
    const auto record = derive_static_stylesheet_module_evaluation(past, StyleDialect::Scss);
    if (record) {
      EXPECT_EQ(record->evaluated_css, past);
    }
  }
}

TEST(ScssEvaluationBounds, CallsWithEverNewArgumentsRunOutOfEvaluations) {
  // No two calls share their arguments, so the memo of function bodies
  // cannot help, and the value stays one number: only the count of
  // evaluations stops the chain.
  const auto sheet = [](int links) {
    return chain("@function f0($x) { @return $x; }\n",
                 "@function f{n}($x) { @return f{p}($x * 2) + f{p}($x * 2 + 1); }\n",
                 ".x { width: f{n}(1); }\n", links);
  };
  const auto folded = derive_static_stylesheet_module_evaluation(sheet(6), StyleDialect::Scss);
  ASSERT_TRUE(folded.has_value());
  // The sum of 64 to 127.
  EXPECT_NE(folded->evaluated_css.find("width: 6112;"), std::string::npos) << folded->evaluated_css;
  const std::string declined = sheet(30);
  const auto record = derive_static_stylesheet_module_evaluation(declined, StyleDialect::Scss);
  if (record) {
    EXPECT_EQ(record->evaluated_css, declined);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::module_evaluation
