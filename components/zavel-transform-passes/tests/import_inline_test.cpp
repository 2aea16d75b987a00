/*
 * Runs import statements through parsing, wrapping, filtering and inlining, mostly from tables of
 * input and expected text. A statement is parsed into a rule whose layer, supports and media parts
 * then wrap the text put in its place, while Less options decide whether that text is dropped,
 * filtered, repeated or held behind a placeholder. Whole sources go through a lexer variant and an
 * IR variant, which have to agree on both the text and the count.
 */
#include "zavel-transform-passes/src/domains/import_inline.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::import_inline {
namespace import_inline_test {
namespace {

using zavel_syntax::StyleDialect;
using Inlines = std::vector<TransformImportInlineV0>;
using namespace std::string_view_literals;

TEST(ImportRuleParse, ReadsSourceModifiersAndLessOptions) {
  struct Case {
    std::string_view statement;
    std::optional<CssImportRule> rule;
  };
  // An empty layer is not the same as no layer: a bare `layer` gives an empty string, while a
  // statement without the word leaves the field at its default. Position counts too, since
  // layer(x) after `print` is read as media text. The NUL case needs its sv suffix, because a
  // plain literal would end at the NUL and leave just "@import" to parse.
  const Case cases[] = {
      {"@import 'a.css';", CssImportRule{.source = "a.css"}},
      {"@import url(a.css) screen and (min-width: 1px);",
       CssImportRule{.source = "a.css", .media = "screen and (min-width: 1px)"}},
      {"@import url( 'a.css' ) layer(base) supports(display: grid) print;",
       CssImportRule{
           .source = "a.css", .layer = "base", .supports = "(display: grid)", .media = "print"}},
      {"@import 'a.css' layer print;",
       CssImportRule{.source = "a.css", .layer = "", .media = "print"}},
      {"@import 'a.css' print layer(x);",
       CssImportRule{.source = "a.css", .media = "print layer(x)"}},
      {"@import (reference, optional) 'a.less';",
       CssImportRule{.source = "a.less", .reference = true, .optional = true}},
      {"@import (css) (multiple) 'a.less';",
       CssImportRule{.source = "a.less", .multiple = true, .css = true}},
      {"@import (less) 'a.less';", CssImportRule{.source = "a.less"}},
      {"  @IMPORT \"x\\\".css\";;", CssImportRule{.source = "x\".css"}},
      {"@import 'a.css'; ;", std::nullopt},
      {"@import (foo) 'a.less';", std::nullopt},
      {"@import (css;) 'a';", std::nullopt},
      {"@import () 'a';", std::nullopt},
      {"@import url(a b.css);", std::nullopt},
      {"@import url();", std::nullopt},
      {"@import 'a.css", std::nullopt},
      {"@import a.css;", std::nullopt},
      {"@importer 'a.css';", std::nullopt},
      {"@importurl(a.css);", std::nullopt},
      {"@import\0 'a.css';"sv, std::nullopt},
      {"@import 'a.css' print\n.x { }", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(parse_css_import_rule(c.statement), c.rule);
  }
}

TEST(ImportRuleWrap, NestsLayerInSupportsInMedia) {
  const auto rule =
      parse_css_import_rule("@import 'a.css' layer(base) supports(display: grid) screen;");
  ASSERT_TRUE(rule);
  EXPECT_EQ(wrap_import_replacement(*rule, ".a{}"),
            "@media screen { @supports (display: grid) { @layer base { .a{} } } }");
  EXPECT_EQ(normalize_css_passthrough_import_rule(*rule),
            "@import \"a.css\" layer(base) supports(display: grid) screen;");
  // The quote inside the source has to come out escaped, or it would end the string early. The
  // empty layer prints as the bare word, without parentheses.
  EXPECT_EQ(normalize_css_passthrough_import_rule(CssImportRule{.source = "a\"b", .layer = ""}),
            "@import \"a\\\"b\" layer;");
}

TEST(LessReferenceFilter, KeepsTopLevelVariablesOnly) {
  struct Case {
    std::string_view text;
    std::string_view kept;
  };
  // A semicolon ends a variable only outside strings and parentheses, so 'a;b' and f(a;b) stay
  // whole. @y is dropped because it sits in a block, @plugin because it is no variable, and "@f:
  // 1" because no semicolon closes it.
  const Case cases[] = {
      {"@c: red; .a { color: @c; } @d: 1px;", "@c: red; @d: 1px;"},
      {"$x: url(a:b); @media print { @y: 1; } @z: f(a;b);", "$x: url(a:b); @z: f(a;b);"},
      {"@plugin \"p\"; @e: 'a;b'; @f: 1", "@e: 'a;b';"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(filter_less_reference_import_replacement(c.text), c.kept);
  }
}

// One source, the texts its imports may be replaced by, and the result expected from both
// variants. An import that must stay is written with the same text on both sides.
struct InlineCase {
  std::string_view source;
  Inlines inlines;
  std::string_view inlined;
};

// Both variants that rewrite a whole source give the same text.
void check_inlining(StyleDialect dialect, std::span<const InlineCase> cases) {
  for (const InlineCase& c : cases) {
    SCOPED_TRACE(c.source);
    const RewriteResult lexed =
        inline_css_imports_with_lexer_mode(c.source, dialect, c.inlines, nullptr);
    EXPECT_EQ(lexed.text, c.inlined);
    const auto through_ir = inline_css_imports_with_ir_transaction(c.source, dialect, c.inlines);
    ASSERT_TRUE(through_ir);
    EXPECT_EQ(through_ir->first, c.inlined);
    // The tables hold no counts, so this checks that the two variants agree on the number, not
    // what the number is.
    EXPECT_EQ(through_ir->second, lexed.count);
  }
}

TEST(ImportInline, ReplacesCssImportsThatCanStandInTheirPlace) {
  const Inlines a = {{"a.css", ".a{}"}};
  // CSS ignores an @import that follows ordinary rules, so 'a.css' stays when an import that
  // cannot be inlined comes after it, yet is replaced when that import comes before. Text that
  // leaves a block or comment open, or that brings an import of its own, is not inlined either.
  const InlineCase cases[] = {
      {"@import 'a.css';", a, ".a{}"},
      {"@import url(a.css) print;", a, "@media print { .a{} }"},
      {"@import 'a.css' layer;", a, "@layer { .a{} }"},
      {"@import 'b.css';", a, "@import 'b.css';"},
      {"@import 'a.css'; @import 'b.css';", a, "@import 'a.css'; @import 'b.css';"},
      {"@import 'b.css'; @import 'a.css';", a, "@import 'b.css'; .a{}"},
      {"@import 'a.css';", {{"a.css", ".x{"}}, "@import 'a.css';"},
      {"@import 'a.css';", {{"a.css", "/* open"}}, "@import 'a.css';"},
      {"@import 'a.css';", {{"a.css", "@import 'c.css'; .a{}"}}, "@import 'a.css';"},
      {".a { @import 'a.css'; }", a, ".a { @import 'a.css'; }"},
      {"@import /* x */ url(a.css) print;", a, "@import /* x */ url(a.css) print;"},
      {"@import 'a.css';", {}, "@import 'a.css';"},
  };
  check_inlining(StyleDialect::Css, cases);
  EXPECT_EQ(
      inline_css_imports_with_lexer_mode("@import 'a.css'", StyleDialect::Css, a, nullptr).text,
      "@import 'a.css'");
}

TEST(ImportInline, ActsOnLessOptions) {
  const Inlines x = {{"x.less", "@c: red; .a { color: @c; } @d: 1px;"}, {"a.less", ".a{}"}};
  // A file already inlined gives an empty text the second time unless the import says (multiple).
  // The media wrapper is still printed around that empty text, which is why the last case ends in
  // "{  }" with two spaces.
  const InlineCase cases[] = {
      {"@import (optional) 'b.less';", x, ""},
      {"@import 'b.less';", x, "@import 'b.less';"},
      {"@import (css) 'a.css' screen;", x, "@import \"a.css\" screen;"},
      {"@import (reference) 'x.less';", x, "@c: red; @d: 1px;"},
      {"@import 'a.less' // print\n;", x, "@import 'a.less' // print\n;"},
      {"@import 'a.less';\n@import 'a.less';", x, ".a{}\n"},
      {"@import 'a.less'; @import (multiple) 'a.less';", x, ".a{} .a{}"},
      {"@import 'a.less'; @import 'a.less' print;", x, ".a{} @media print {  }"},
  };
  check_inlining(StyleDialect::Less, cases);
}

TEST(ImportInline, ProtectsLessInlineLiteralsUntilRestored) {
  const Inlines x = {{"x.less", "a { }"}, {"y.less", "b { }"}};
  std::vector<TransformLessInlineLiteralPlaceholderV0> placeholders;
  const RewriteResult result =
      inline_css_imports_with_lexer_mode("@import (inline) 'x.less'; @import (inline) 'y.less';",
                                         StyleDialect::Less, x, &placeholders);
  // Placeholders are numbered from 0 in source order and written as comments, so later steps meet
  // a comment instead of the raw literal. The list keeps token and literal paired for the restore
  // below.
  EXPECT_EQ(result.text, "/*__ZAVEL_LESS_INLINE_LITERAL_0__*/ /*__ZAVEL_LESS_INLINE_LITERAL_1__*/");
  const std::vector<TransformLessInlineLiteralPlaceholderV0> expected = {
      {"/*__ZAVEL_LESS_INLINE_LITERAL_0__*/", "a { }"},
      {"/*__ZAVEL_LESS_INLINE_LITERAL_1__*/", "b { }"}};
  EXPECT_EQ(placeholders, expected);
  EXPECT_EQ(restore_less_inline_literal_placeholders(result.text, placeholders), "a { } b { }");
}

TEST(ImportInline, RemovesAndInsertsInOnePassOnTheIr) {
  const Inlines x = {{"a.less", ".a{}"}};
  TransformIrV0 ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      "@import (optional) 'b.less';\n@import 'a.less';\n.z{}", StyleDialect::Less, "test");
  const auto count = inline_css_imports_with_ir_transaction_on_ir(ir, StyleDialect::Less, x);
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 2u);
  // Both the removal and the insertion count, which gives 2. The removed statement leaves its line
  // break behind, so the text starts with a newline.
  EXPECT_EQ(ir.source, "\n.a{}\n.z{}");
}

}  // namespace
}  // namespace import_inline_test
}  // namespace zavel_transform_passes::domains::import_inline
