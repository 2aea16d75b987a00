// The token-window passes of the minify profile on the real-world corpus and
// on hostile input: each alone and the minify passes chained in plan order,
// the output parses no worse than the input, refuses no more declarations
// and is never longer (but where a pass may lengthen by design), and
// white-space stripping is done in one run.
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include "zavel-transform-passes/src/domains/color_lowering.hpp"
#include "zavel-transform-passes/src/domains/trivia.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::testing {
namespace minify_corpus_test {
namespace {

using zavel_syntax::StyleDialect;

// Calc reduction may print a folded number longer than its call, selector
// compression an expanded :is() longer than the call, and the target passes
// add text.
bool may_lengthen(std::string_view pass) {
  return pass == "calc-reduction" || pass == "selector-is-where-compression" ||
         std::any_of(std::begin(TARGET_TOKEN_WINDOW_PASSES), std::end(TARGET_TOKEN_WINDOW_PASSES),
                     [&](const TokenWindowPass& target) { return target.id == pass; });
}

void check_output(std::string_view pass, std::string_view input, const ParseHealth& before,
                  const RewriteResult& result, StyleDialect dialect) {
  SCOPED_TRACE(std::string(pass));
  const ParseHealth after = parse_health(result.text, dialect);
  EXPECT_LE(after.diagnostics, before.diagnostics);
  EXPECT_LE(after.recovery_nodes, before.recovery_nodes);
  EXPECT_LE(after.invalid_declarations, before.invalid_declarations);
  if (!may_lengthen(pass)) {
    EXPECT_LE(result.text.size(), input.size());
  }
  if (result.count == 0) {
    EXPECT_EQ(result.text, input);
  }
}

TEST(MinifyCorpus, PassesKeepEveryFileReadable) {
  const std::vector<TokenWindowPass> chain = token_window_passes_in_plan_order();
  ASSERT_EQ(chain.size(), std::size(TOKEN_WINDOW_PASSES))
      << "every row is a pass the planner knows";
  for (const std::string_view path : MINIFY_CORPUS_FILES) {
    SCOPED_TRACE(path);
    const std::optional<std::string> text = read_minify_corpus_file(path);
    if (!text) GTEST_SKIP() << path << " is missing (scripts/setup installs the corpus)";
    const ParseHealth before = parse_health(*text, StyleDialect::Css);
    runtime::lex_cache::with_transform_lex_cache([&] {
      for (const TokenWindowPass& pass : TOKEN_WINDOW_PASSES) {
        check_output(pass.id, *text, before, pass.run(*text, StyleDialect::Css), StyleDialect::Css);
      }
      for (const TokenWindowPass& pass : TARGET_TOKEN_WINDOW_PASSES) {
        check_output(pass.id, *text, before, pass.run(*text, StyleDialect::Css), StyleDialect::Css);
      }
      const RewriteResult chained = run_token_window_chain(chain, *text, StyleDialect::Css);
      check_output("chain", *text, before, chained, StyleDialect::Css);
      const RewriteResult once =
          domains::trivia::normalize_css_whitespace_with_lexer(*text, StyleDialect::Css);
      const RewriteResult twice =
          domains::trivia::normalize_css_whitespace_with_lexer(once.text, StyleDialect::Css);
      EXPECT_TRUE(twice.text == once.text) << "white-space stripping is not done in one run";
    });
  }
}

// The passes splice the token lists of their outputs into the lex cache for
// the next pass to read: the chain must write the same bytes as a chain that
// lexes every text afresh, with no cache to splice into.
TEST(MinifyCorpus, ChainWritesTheSameWithoutALexCache) {
  const std::vector<TokenWindowPass> chain = token_window_passes_in_plan_order();
  for (const std::string_view path : MINIFY_CORPUS_FILES) {
    SCOPED_TRACE(path);
    const std::optional<std::string> text = read_minify_corpus_file(path);
    if (!text) GTEST_SKIP() << path << " is missing (scripts/setup installs the corpus)";
    const RewriteResult cached = runtime::lex_cache::with_transform_lex_cache(
        [&] { return run_token_window_chain(chain, *text, StyleDialect::Css); });
    EXPECT_TRUE(cached == run_token_window_chain(chain, *text, StyleDialect::Css));
  }
}

// A hundred thousand open brackets, calls or rules that each hold a
// declaration: every pass ends, in linear time, in every dialect.
TEST(MinifyPasses, EndOnDeepNesting) {
  constexpr int DEPTH = 100000;
  std::vector<std::string> sources;
  for (const std::string_view open : {"(", "{", "calc("}) {
    std::string source = "a{b:";
    for (int i = 0; i < DEPTH; ++i) source += open;
    sources.push_back(source);
    for (int i = 0; i < DEPTH; ++i) source += open == "{" ? "}" : ")";
    sources.push_back(std::move(source));
  }
  std::string rules = "a{";
  for (int i = 0; i < DEPTH; ++i) rules += "b:color-mix(in srgb,red,blue);x{";
  rules.append(DEPTH + 1, '}');
  sources.push_back(rules);
  for (const StyleDialect dialect :
       {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass, StyleDialect::Less}) {
    for (const std::string& source : sources) {
      for (const std::span<const TokenWindowPass> table :
           {std::span<const TokenWindowPass>(TOKEN_WINDOW_PASSES),
            std::span<const TokenWindowPass>(TARGET_TOKEN_WINDOW_PASSES)}) {
        for (const TokenWindowPass& pass : table) {
          SCOPED_TRACE(std::string(pass.id) + " " + source.substr(0, 12));
          const RewriteResult result = pass.run(source, dialect);
          if (!may_lengthen(pass.id)) {
            EXPECT_LE(result.text.size(), source.size());
          }
        }
      }
    }
    for (const std::string_view lowering : {"color-mix-lowering", "oklch-oklab-lowering",
                                            "color-function-lowering", "relative-color-lowering"}) {
      SCOPED_TRACE(lowering);
      const std::optional<domains::color_lowering::ColorFunctionLowering> found =
          domains::color_lowering::color_function_lowering_for_pass(lowering);
      ASSERT_TRUE(found);
      (void)domains::color_lowering::lower_static_color_function_references_with_lexer(
          rules, dialect, *found->table, found->skip_nested_blocks);
    }
  }
}

}  // namespace
}  // namespace minify_corpus_test
}  // namespace zavel_transform_passes::testing
