/*
 * Checks how native CSS function declarations are read from source, and the token helpers beneath
 * that. A declaration yields its name, parameters, return syntax and results, each as text, with
 * byte spans for the parts that later steps need to locate. The remaining tests lex a short text
 * and work with token indexes, splitting at top-level delimiters or pairing a brace with its
 * partner. Malformed pieces are mostly skipped without losing the declaration around them.
 */
#include "zavel-scss-eval/src/native_css/functions.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::native_css::functions {
namespace {

using zavel_syntax::StyleDialect;

// Fails the test when no surface comes back, yet returns an empty list so that the size checks in
// the callers can still run.
std::vector<ZavelScssEvalNativeCssFunctionV0> declarations(std::string_view css) {
  auto surface = summarize_native_css_function_surface(css, StyleDialect::Css);
  EXPECT_TRUE(surface.has_value());
  return surface ? surface->functions : std::vector<ZavelScssEvalNativeCssFunctionV0>{};
}

TEST(NativeCssFunctions, ReadsNameParametersReturnSyntaxAndResult) {
  const std::string css = "@function --double(--x <length>: 1px, --y) returns <length> "
                          "{ result: calc(var(--x) * 2); }";
  const auto functions = declarations(css);
  ASSERT_EQ(functions.size(), 1u);
  const auto& function = functions.front();
  EXPECT_EQ(function.name, "--double");
  EXPECT_EQ(function.source_span_start, 0u);
  // The closing brace is the last byte of the text, so the exclusive end equals the text's size.
  EXPECT_EQ(function.source_span_end, css.size());
  EXPECT_EQ(css.substr(function.name_span_start, function.name_span_end - function.name_span_start),
            "--double");
  EXPECT_EQ(function.return_syntax_source, "<length>");
  EXPECT_TRUE(function.return_syntax.has_value());
  ASSERT_EQ(function.parameters.size(), 2u);
  EXPECT_EQ(function.parameters[0].name, "--x");
  EXPECT_EQ(function.parameters[0].syntax_text, "<length>");
  EXPECT_EQ(function.parameters[0].default_text, "1px");
  EXPECT_EQ(function.parameters[1].name, "--y");
  // A part that was not written is std::nullopt and not an empty string, which keeps --y apart
  // from a parameter with blank text.
  EXPECT_EQ(function.parameters[1].syntax_text, std::nullopt);
  EXPECT_EQ(function.parameters[1].default_text, std::nullopt);
  ASSERT_EQ(function.results.size(), 1u);
  EXPECT_EQ(function.results[0].value, "calc(var(--x) * 2)");
  // The result's span leaves out the blank after the colon and the semicolon, so it cuts out
  // exactly the stored value.
  EXPECT_EQ(css.substr(function.results[0].source_span_start,
                       function.results[0].source_span_end - function.results[0].source_span_start),
            "calc(var(--x) * 2)");
}

TEST(NativeCssFunctions, RecognisesOnlyDashedNamesWithABody) {
  struct Case {
    std::string_view css;
    std::size_t functions;
  };
  // Both the leading dashes and an opening brace are required, while the keyword may be in any
  // case. Repeated names are listed separately, and a declaration inside another one's body counts
  // as well.
  const Case cases[] = {
      {"@function f() {}", 0},
      {"@function --f();", 0},
      {"@function --f(", 0},
      {"@FUNCTION --f() { result: 1; }", 1},
      {"@function --f() { result: 1; } @function --f() { result: 2; }", 2},
      {"@function --outer() { @function --inner() { result: 1; } result: 2; }", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(declarations(c.css).size(), c.functions) << c.css;
}

TEST(NativeCssFunctions, CollectsEveryResultAndSkipsUndashedParameters) {
  struct Case {
    std::string_view css;
    std::vector<std::string> parameters;
    std::vector<std::string> results;
    std::optional<std::string> return_syntax;
  };
  // An undashed parameter and an empty slot between commas are dropped without affecting their
  // neighbours. Results are collected from nested blocks too, so the one under "@media" follows
  // the outer one. A blank result is skipped, "returns" with nothing after it leaves no syntax,
  // and a body that is not closed gives no results at all.
  const Case cases[] = {
      {"@function --f($x, --y) { RESULT: 1; }", {"--y"}, {"1"}, std::nullopt},
      {"@function --f(--a,,--b) { result: 1; @media (width > 1px) { result: 2 } }",
       {"--a", "--b"},
       {"1", "2"},
       std::nullopt},
      {"@function --f() { result: ; result: a }", {}, {"a"}, std::nullopt},
      {"@function --f() returns { result: 1; }", {}, {"1"}, std::nullopt},
      {"@function --f() returns <number> | auto { result: 1; }", {}, {"1"}, "<number> | auto"},
      {"@function --f() { result: 1;", {}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto functions = declarations(c.css);
    // Must stop the test on failure, since the lines below read the first function.
    ASSERT_EQ(functions.size(), 1u) << c.css;
    std::vector<std::string> parameters;
    for (const auto& parameter : functions[0].parameters) parameters.push_back(parameter.name);
    std::vector<std::string> results;
    for (const auto& result : functions[0].results) results.push_back(result.value);
    EXPECT_EQ(parameters, c.parameters) << c.css;
    EXPECT_EQ(results, c.results) << c.css;
    EXPECT_EQ(functions[0].return_syntax_source, c.return_syntax) << c.css;
  }
}

TEST(NativeCssFunctions, BodyThatNeverClosesEndsAtItsBrace) {
  const std::string css = "@function --f() { result: 1;";
  const auto functions = declarations(css);
  ASSERT_EQ(functions.size(), 1u);
  // The opening brace is at offset 16, so the span ends at 17, and the text after it is not
  // claimed by the declaration.
  EXPECT_EQ(functions[0].source_span_end, css.find('{') + 1);
}

TEST(NativeCssFunctions, OtherDialectsHaveNoSurface) {
  for (const StyleDialect dialect : {StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less})
    EXPECT_EQ(summarize_native_css_function_surface("@function --f() { result: 1; }", dialect),
              std::nullopt);
}

TEST(NativeCssTokenRanges, SplitsAtTopLevelDelimitersOnly) {
  // The commas within the three kinds of brackets do not split. The doubled comma leaves an empty
  // range between its two halves, but the one at the very end adds no empty range after it.
  const std::vector<zavel_parser::lex::Token> tokens = lex_css("a,(b,c),,[d,e]{f,g},");
  const auto ranges =
      split_top_level_ranges(tokens, 0, tokens.size(), zavel_syntax::SyntaxKind::Comma);
  std::vector<std::string> texts;
  for (const auto& [first, end] : ranges) {
    std::string text;
    // Ranges are half-open token indexes, so joining the token texts rebuilds each piece as it was
    // written.
    for (std::size_t at = first; at < end; ++at) text += tokens[at].text();
    texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "(b,c)", "", "[d,e]{f,g}"}));
}

TEST(NativeCssTokenRanges, BlockInnerSourceIsUntrimmed) {
  const std::string css = "x {  a: b; }";
  const std::vector<zavel_parser::lex::Token> tokens = lex_css(css);
  // The scan has no end check of its own and relies on the text holding an opening brace.
  std::size_t open = 0;
  while (tokens[open].kind != zavel_syntax::SyntaxKind::LeftBrace) ++open;
  const auto close = matching_close_index(tokens, open);
  ASSERT_TRUE(close.has_value());
  // The blanks next to both braces are kept. Rule folding relies on this when it puts a block's
  // text in place of the rule.
  EXPECT_EQ(block_inner_source(css, tokens, open, *close), "  a: b; ");
  // With the indexes swapped there is no inside to return, so the answer is std::nullopt.
  EXPECT_EQ(block_inner_source(css, tokens, *close, open), std::nullopt);
}

}  // namespace
}  // namespace zavel_scss_eval::native_css::functions
