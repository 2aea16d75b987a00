#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::helpers::source_rewrite {
namespace source_rewrite_test {
namespace {

TEST(SourceRewrite, RemovesRangesInOrderOfStart) {
  struct Case {
    std::vector<ByteRange> ranges;
    RewriteResult result;
  };
  const Case cases[] = {
      {{{5, 8}, {2, 4}}, {"01489", 2}},
      {{{2, 6}, {4, 8}}, {"016789", 1}},  // the overlapping second range is skipped
      {{{3, 3}, {3, 5}}, {"01256789", 2}},
      {{}, {"0123456789", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result.text);
    EXPECT_EQ(remove_source_ranges("0123456789", c.ranges), c.result);
  }
}

TEST(SourceRewrite, ReplacesRangesInOrderOfStart) {
  const std::vector<SourceReplacement> replacements = {
      {6, 8, "X"}, {0, 1, ""}, {1, 3, "YY"}, {2, 4, "skipped"}};
  EXPECT_EQ(replace_source_ranges("0123456789", replacements), (RewriteResult{"YY345X89", 3}));
  EXPECT_EQ(replace_source_ranges("abc", {}), (RewriteResult{"abc", 0}));
}

TEST(SourceRewrite, CompressesNumericTokens) {
  struct Case {
    std::string_view source;
    RewriteResult result;
  };
  const Case cases[] = {
      {".a{margin:0.50px 10% 1.0 2}", {".a{margin:.5px 10% 1 2}", 2}},
      {".a{content:'0.50';b:x0}", {".a{content:'0.50';b:x0}", 0}},
      {"", {"", 0}},
      // A sign goes where nothing runs into the digits.
      {".a{margin:+1px -0px 0 -0.50em;b:calc(1px*+2) f(+.5,-0)}",
       {".a{margin:1px 0px 0 -.5em;b:calc(1px*2) f(.5,0)}", 6}},
      // It stays where the digits would join the token before: An+B
      // ("n3" is a name, "2n1" a dimension), "1+2", "x+.5".
      {".a:nth-child(n+3),.b:nth-of-type(2n+1),.c:nth-child(-n+3){x:y}",
       {".a:nth-child(n+3),.b:nth-of-type(2n+1),.c:nth-child(-n+3){x:y}", 0}},
      {".a{b:1+2 x+0.50 1-0}", {".a{b:1+2 x+.5 1-0}", 1}},
      // In a prelude it stays after white space too, where An+B reads a
      // signed integer: "2n +1" is valid, "2n 1" is not.
      {".a:nth-child(2n +1),.b:nth-last-child(+03 of .c){x:y}",
       {".a:nth-child(2n +1),.b:nth-last-child(+3 of .c){x:y}", 1}},
      {"@page :nth(2n+1){margin:0}@media (min-width:+0.50px){}",
       {"@page :nth(2n+1){margin:0}@media (min-width:+.5px){}", 1}},
      // "1.0.5" is two numbers, "1.5" one; "1e0e5" a dimension, "1e5" a
      // number.
      {".a{b:1.0.5 1e0e5}", {".a{b:1.0.5 1e0e5}", 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(rewrite_lexer_tokens(c.source, zavel_syntax::StyleDialect::Css), c.result);
  }
  // Inside an execution the source's tokens come from the cache.
  runtime::lex_cache::with_transform_lex_cache([] {
    rewrite_lexer_tokens("a{b:1.0}", zavel_syntax::StyleDialect::Css);
    EXPECT_NE(runtime::lex_cache::cached_lex_tokens("a{b:1.0}", zavel_syntax::StyleDialect::Css),
              nullptr);
  });
}

// The forms that take a dialect leave the tokens of their result in the
// cache when a splice proves them, and the next lookup reads exactly the
// full lex either way.
TEST(SourceRewrite, LeavesTheExactTokensOfTheResultInTheCache) {
  using zavel_syntax::StyleDialect;
  struct Case {
    std::string_view source;
    std::vector<SourceReplacement> replacements;
    StyleDialect dialect;
    bool stored;
  };
  const Case cases[] = {
      {".a{margin:0.50px 10%}.b{c:d}", {{10, 16, ".5px"}, {26, 27, "e"}}, StyleDialect::Css, true},
      {".a{b:c}", {{0, 2, ""}}, StyleDialect::Css, true},
      // The white space on either side of a removed declaration runs into
      // one token: the window reaches on to the token after it.
      {".a{x:1;\n  y:2;\n  z:3}", {{10, 14, ""}}, StyleDialect::Css, true},
      // The two names run into one token: the old tokens resume a token
      // later, after the "{".
      {"a b{}", {{1, 2, ""}}, StyleDialect::Css, true},
      {"a b{}", {{0, 5, ""}}, StyleDialect::Css, false},  // nothing left to splice
      {"$x:1;.a{b:#{$x} c}", {{16, 17, "d"}}, StyleDialect::Scss, false},
      {".a{b:c}", {}, StyleDialect::Css, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    runtime::lex_cache::with_transform_lex_cache([&] {
      runtime::lex_cache::active_lex_tokens(c.source, c.dialect);
      const RewriteResult result = replace_source_ranges(c.source, c.replacements, c.dialect);
      EXPECT_EQ(result, replace_source_ranges(c.source, c.replacements));
      const runtime::lex_cache::SharedLexTokens cached =
          runtime::lex_cache::cached_lex_tokens(result.text, c.dialect);
      EXPECT_EQ(cached != nullptr, c.stored || result.text == c.source);
      EXPECT_EQ(*runtime::lex_cache::active_lex_tokens(result.text, c.dialect),
                runtime::lex_cache::materialize_lex_tokens(result.text, c.dialect));
    });
  }
  // Removal and the token-by-token rebuild store theirs the same way.
  runtime::lex_cache::with_transform_lex_cache([] {
    const std::string_view source = ".a{margin:0.50px 1.0em}/*x*/";
    runtime::lex_cache::active_lex_tokens(source, StyleDialect::Css);
    const RewriteResult numbers = rewrite_lexer_tokens(source, StyleDialect::Css);
    ASSERT_EQ(numbers.text, ".a{margin:.5px 1em}/*x*/");
    const ByteRange comment[] = {{19, 24}};
    const RewriteResult removed = remove_source_ranges(numbers.text, comment, StyleDialect::Css);
    ASSERT_EQ(removed.text, ".a{margin:.5px 1em}");
    for (const std::string& text : {numbers.text, removed.text}) {
      const runtime::lex_cache::SharedLexTokens cached =
          runtime::lex_cache::cached_lex_tokens(text, StyleDialect::Css);
      ASSERT_NE(cached, nullptr) << text;
      EXPECT_EQ(*cached, runtime::lex_cache::materialize_lex_tokens(text, StyleDialect::Css));
    }
  });
}

// A rewrite of a window of the current text leaves its list to the splice
// of the whole text, which the next pass reads its windows out of; a lookup
// of the result still reads the full lex. The same window held as a text of
// its own is the current text, and its result is spliced.
TEST(SourceRewrite, LeavesAWindowsResultToTheSpliceOfTheWholeText) {
  using zavel_syntax::StyleDialect;
  const std::string sheet = ".a{margin:0.50px}\n.b{c:1.0}";
  const std::string_view window = std::string_view(sheet).substr(0, sheet.find('\n'));
  const std::string alone(window);
  const std::string_view result = ".a{margin:.5px}";
  for (const bool inside : {true, false}) {
    SCOPED_TRACE(inside ? "a window of the current text" : "a text of its own");
    runtime::lex_cache::with_transform_lex_cache([&] {
      runtime::lex_cache::active_lex_tokens(sheet, StyleDialect::Css);
      const std::string_view source = inside ? window : std::string_view(alone);
      ASSERT_EQ(rewrite_lexer_tokens(source, StyleDialect::Css).text, result);
      EXPECT_EQ(runtime::lex_cache::cached_lex_tokens(result, StyleDialect::Css) == nullptr,
                inside);
      EXPECT_EQ(*runtime::lex_cache::active_lex_tokens(result, StyleDialect::Css),
                runtime::lex_cache::materialize_lex_tokens(result, StyleDialect::Css));
    });
  }
}

}  // namespace
}  // namespace source_rewrite_test
}  // namespace zavel_transform_passes::helpers::source_rewrite
