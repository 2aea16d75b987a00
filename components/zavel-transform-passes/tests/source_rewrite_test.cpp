#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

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
  const std::vector<SourceReplacement> replacements = {{6, 8, "X"}, {0, 1, ""}, {1, 3, "YY"},
                                                       {2, 4, "skipped"}};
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

}  // namespace
}  // namespace source_rewrite_test
}  // namespace zavel_transform_passes::helpers::source_rewrite
