#include "zavel-transform-passes/src/runtime/root_windows.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::text_local {
void PrintTo(const TransformTextLocalWindowV0& window, std::ostream* out) {
  *out << "[" << window.start << ", " << window.end << ")";
}
}  // namespace zavel_transform_passes::runtime::text_local

namespace zavel_transform_passes::runtime::root_windows {
namespace root_windows_test {
namespace {

using text_local::TransformTextLocalWindowV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using Spans = std::vector<TransformTextLocalWindowV0>;

// The spans of the root rules and at-rules of the lowered IR, sorted.
Spans lowered_root_spans(std::string_view source, StyleDialect dialect) {
  const auto ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, "test");
  Spans spans;
  for (const uint64_t root : ir.roots) {
    const auto& node = ir.nodes[root];
    if (node.kind == IrNodeKindV0::Rule || node.kind == IrNodeKindV0::AtRule) {
      spans.push_back({node.start, node.end});
    }
  }
  std::ranges::sort(spans, {}, [](const auto& s) { return std::pair(s.start, s.end); });
  return spans;
}

std::optional<Spans> token_root_spans(std::string_view source, StyleDialect dialect) {
  return root_rule_spans_from_tokens(lex_cache::materialize_lex_tokens(source, dialect), dialect);
}

// The tokens answer only what lowering gives, and the windows cut from
// them are the lowered IR's; returns whether the tokens answered.
bool check_agrees(std::string_view source, StyleDialect dialect) {
  const std::optional<Spans> tokens = token_root_spans(source, dialect);
  if (!tokens) return false;
  EXPECT_EQ(*tokens, lowered_root_spans(source, dialect));
  const auto ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, "test");
  EXPECT_EQ(text_local::text_local_windows_of_roots(*tokens, source.size()),
            text_local::text_local_windows(ir, 3));
  return true;
}

TEST(RootWindows, AgreeWithTheLoweredRootsOrGiveNoAnswer) {
  struct Case {
    std::string_view source;
    StyleDialect dialect = StyleDialect::Css;
    bool answers = true;
  };
  const Case cases[] = {
      {""},
      {"/* only a comment */\n"},
      {"  \n\t "},
      {"a{color:red}"},
      {"a { color: red; }\n\n/* c */ b , c{ d: e }  "},
      {"@charset \"utf-8\";\n@import url(x.css) screen;\na{b:c}"},
      {"@media (min-width: 1px) { a { b: c } @supports (d: e) { f { g: h } } }"},
      {"@font-face { font-family: x; src: url(a.woff) }"},
      {"@keyframes k { from { a: b } 50% { a: c } to { a: d } }"},
      {"@layer a, b;\n@layer a { x { y: z } }"},
      {"@page :first { margin: 1in; @top-left { content: \"x\" } }"},
      {"a{b:c};;;d{e:f}"},
      {"a { b: url(\"x{y}\"); c: \"}\" }"},
      {"a[x=\"{\"] { b: c }"},
      {"@unknown-thing foo bar;"},
      {"@media screen{a{b:c}}@media print{d{e:f}}"},
      // Recovery: no answer, or the lowered one.
      {"a { color: red", StyleDialect::Css, false},
      {"a { b: (c }", StyleDialect::Css, false},
      {"} a { b: c }", StyleDialect::Css, false},
      {"a; b { c: d }", StyleDialect::Css, false},
      {"a { b: c } }", StyleDialect::Css, false},
      {"@import \"x.css\"", StyleDialect::Css, false},
      {"a { b: \"unclosed\n c: d }", StyleDialect::Css, false},
      {"<!-- a { b: c } -->", StyleDialect::Css, false},
      {":export { a: b }", StyleDialect::Css, false},
      {"@value primary: red;\na { color: primary }", StyleDialect::Css, false},
      // SCSS.
      {"$x: 1px;\n$map: (a: 1, b: 2);\n.a { width: $x; &:hover { b: c } }", StyleDialect::Scss},
      {"@use \"sass:math\";\n@mixin m($a) { b: $a }\n.a { @include m(1px); }", StyleDialect::Scss},
      {"%p { a: b }\n.c { @extend %p; }", StyleDialect::Scss},
      {".a-#{$b} { c: d }", StyleDialect::Scss},
      {"@function f($a) { @return $a * 2; }", StyleDialect::Scss},
      {"@each $k, $v in $map { .#{$k} { c: $v } }", StyleDialect::Scss},
      // Control rules leave their rules at the root.
      {"@if $a { b { c: d } } @else { e { f: g } }", StyleDialect::Scss},
      // Control rules are named in lower case only: `@IF` is an at-rule.
      {"@IF $a { b { c: d } } @Each $k in $m { e { f: g } }", StyleDialect::Scss, false},
      {"@if $a { b { c: d } } @else if $b { e { f: g } } @else { h { i: j } }", StyleDialect::Scss},
      {"@if $a { b { c: d } }\n// x\n@else { e { f: g } } k { l: m }", StyleDialect::Scss},
      {"@each $k in $m { @if $k { .a { b: c } } }", StyleDialect::Scss},
      {"@for $i from 1 through 3 { .a-#{$i} { b: c } }", StyleDialect::Scss},
      {"@if $a { b: c; }", StyleDialect::Scss, false},
      {"// line comment\na { b: c }", StyleDialect::Scss},
      {"@include breakpoint(md) { .a { b: c } }", StyleDialect::Scss},
      // Less.
      {"@x: 1px;\n.a { width: @x; .b { c: d } }", StyleDialect::Less},
      {".m(@a) { b: @a }\n.c { .m(1px); }", StyleDialect::Less, false},
      {".guard when (@mode = dark) { a: b }", StyleDialect::Less, false},
      {"@import (reference) \"x.less\";\n.a:extend(.b) { c: d }", StyleDialect::Less, false},
      {".m();", StyleDialect::Less, false},
      {"@d: { a { b: c } };", StyleDialect::Less, false},
      {"@media @phone { a { b: c } }", StyleDialect::Less},
      {"// comment\n.a { b: ~\"c\" }", StyleDialect::Less},
      // Indented Sass is read by indentation.
      {".a\n  b: c\n", StyleDialect::Sass},
      {".a\n  b: c\n.d\n  e: f\n  .g\n    h: i\n\n// x\n.j\n  k: l", StyleDialect::Sass},
      {"@media x\n  .a\n    b: c\n$v: 1\n=m\n  a: b\n.k\n  +m\n", StyleDialect::Sass},
      {".a\n  b: c\n  \n.d\n  e: f", StyleDialect::Sass},
      {"@import x\n.a\n  b: c\n", StyleDialect::Sass, false},
      {"@if $a\n  .b\n    c: d\n@else\n  .e\n    f: g\n", StyleDialect::Sass, false},
      {".a\n  b: (c\n.d\n  e: f\n", StyleDialect::Sass, false},
      {".a { b: c }\n", StyleDialect::Sass, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << zavel_syntax::dialect_name(c.dialect) << ": " << c.source);
    const bool answered = check_agrees(c.source, c.dialect);
    if (c.answers) {
      EXPECT_TRUE(answered) << "the walk should know this shape";
    }
  }
}

TEST(RootWindows, OverlappingRootsDropEveryWindowAsTheLoweredIrDoes) {
  // Whatever the walk answers on texts whose lowered roots overlap or need
  // recovery, the windows are the lowered IR's.
  for (const std::string_view source :
       {"a { b: c } d { e: f", "@media x { a { b: c }", "a { b { c: d } e { f: g }",
        "a { b: c; } ] d { e: f }", "a ( { b: c } )"}) {
    SCOPED_TRACE(source);
    check_agrees(source, StyleDialect::Css);
  }
}

// Whether a CSS text nests a block in a style rule, as the nesting unwrap
// relies on: a nested block anywhere in a style rule, however it follows a
// statement begun, white space or a comment, is caught; at-rule blocks may
// hold rules; anything the walk cannot follow, and other dialects, answer
// false.
TEST(RootWindows, TellWhetherAStyleRuleNestsABlock) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    bool nests_none;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"", StyleDialect::Css, true},
           {"a { b: c } d, e:hover { f: g; h: i }", StyleDialect::Css, true},
           {"@media x { a { b: c } @supports y { d { e: f } } }", StyleDialect::Css, true},
           {"@import 'x'; /* a { */ a { b: url(c) }", StyleDialect::Css, true},
           {"a { b: c; d { e: f } }", StyleDialect::Css, false},
           {"a { b: c; /* x */ & d { e: f } }", StyleDialect::Css, false},
           {"@media x { a { b { c: d } } }", StyleDialect::Css, false},
           {"a { b: c }}", StyleDialect::Css, false},
           {"a { b: c", StyleDialect::Css, false},
           {"a ( { b: c } )", StyleDialect::Css, false},
           {"@x (a; b) { c { d: e } }", StyleDialect::Css, false},
           {"a { b: c }", StyleDialect::Scss, false},
       }) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(nests_no_block_in_style_rules(lex_cache::materialize_lex_tokens(c.source, c.dialect),
                                            c.dialect),
              c.nests_none);
  }
}

// A chain of passes as the executor runs it: each text's roots are found in
// the tokens it looks up, and its successor's list is spliced from them. The
// roots of a spliced list, carried over from its predecessor's where the
// windows lexed again leave them alone, are those a walk of the new text
// finds: also where a change joins roots, splits one, changes a root's
// first token or prelude, or falls between roots. Rules the texts share
// keep each splice well inside its text.
TEST(RootWindows, RootsCarriedThroughASpliceAreTheNewTextsOwn) {
  std::string shared;
  for (int at = 0; at < 24; ++at) shared += "\n.s" + std::to_string(at) + "{margin:0 auto}";
  struct Case {
    std::vector<std::string_view> texts;  // each pass's output, in order
    StyleDialect dialect = StyleDialect::Css;
  };
  const Case cases[] = {
      {{".a{color:red}\n.b{top:1px}", ".a{color:#f00}\n.b{top:2px}",
        ".a{color:#f00}\n.b{top:3em}"}},
      {{".a{b:c}\n.d{e:f}", ".a{b:cc;x:y}\n.d{e:f}"}},
      {{".a{b:c;d:e}\n.f{g:h}", ".a{b:c}.x{d:e}\n.f{g:h}"}},
      {{".a{b:c}\n.d{e:f}", ".a{b:c\n.d{e:f}"}},
      {{".a{b:c}\n.d{e:f}", ".a{b:c}}\n.d{e:f}"}},
      {{".a{b:c}/*x*/.d{e:f}", ".a{b:c}.d{e:f}"}},
      {{".a{b:c} /*xx*/ .d{e:f}", ".a{b:c} x{y:z} .d{e:f}", ".a{b:d} /*xx*/ .d{e:f}"}},
      {{".a{b:c}\n.d{e:f}", ".a{b:c}\n@media x{.d{e:f}}"}},
      {{".a,.b{c:d}\n.e{f:g}", ".a{c:d}\n.e{f:g}"}},
      {{".a{b:c(d)}\n.e{f:g}", ".a{b:c(d}\n.e{f:g}"}},
      {{"@import 'a';\n.b{c:d}", "@import 'x';\n.b{c:d}", "@import 'x'\n.b{c:d}"}},
      {{".a{b:c}\n.d{e:f}", ".a{b:c}\n:export{e:f}"}},
      {{".a{b:c}\n.d{e:f}", ".a when b{b:c}\n.d{e:f}", ".a{b:d}\n.d{e:f}"}, StyleDialect::Less},
      {{".a{b:c}\n@if x{.d{e:f}}", ".a{b:c}\n@if x{.d{e:g}}"}, StyleDialect::Scss},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    for (const std::string_view text : c.texts) texts.push_back(std::string(text) + shared);
    lex_cache::with_transform_lex_cache([&] {
      RootSpanMemo memo;
      for (std::size_t at = 0; at < texts.size(); ++at) {
        SCOPED_TRACE(texts[at]);
        const std::optional<Spans> roots = root_rule_spans_from_tokens(
            *lex_cache::active_lex_tokens(texts[at], c.dialect), c.dialect, memo);
        EXPECT_EQ(roots, token_root_spans(texts[at], c.dialect));
        if (at + 1 == texts.size()) break;
        const std::vector<model::TransformProvenanceMutationSpanV0> spans =
            provenance::derive_transform_mutation_spans(texts[at], texts[at + 1]);
        EXPECT_TRUE(lex_cache::splice_active_lex_cache(c.dialect, texts[at], texts[at + 1], spans));
        lex_cache::release_superseded_lex_text(c.dialect, texts[at]);
      }
    });
  }
}

// Roots carried along a chain of splices that no pass reads in between, as
// a run carries them after each splice, are those a walk of the last text
// finds, and are carried wherever a walk of the stretches the changes fall
// in can tell: changes between roots, before the first or after the last,
// at a root's edge, a rule put in between two. One that runs a statement on
// into the untouched roots after it leaves the walk to answer.
TEST(RootWindows, RootsCarriedAlongUnreadSplicesAreTheLastTextsOwn) {
  std::string shared;
  for (int at = 0; at < 24; ++at) shared += "\n.s" + std::to_string(at) + "{margin:0 auto}";
  struct Case {
    std::vector<std::string> texts;
    bool carried = true;
  };
  const Case cases[] = {
      {{"/*a*/.a{b:c}" + shared + "\n/*z*/", ".a{b:c}" + shared + "\n/**/",
        " .a{b:c}" + shared + "\n;"}},
      {{".a{b:c} /*x*/ .d{e:f}" + shared, ".a{b:c}  .d{e:f}" + shared, ".a{b:c}.d{e:f}" + shared}},
      {{".a{b:c}.d{e:f}" + shared, ".a{b:c}x{y:z}.d{e:f}" + shared,
        ".a{b:c}x{y:z}.d{e:g}" + shared}},
      {{shared + "\n.a{b:c}.d{e:f}", shared + "\n.a{b:c;.d{e:f}"}, false},
  };
  constexpr StyleDialect CSS = StyleDialect::Css;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts.back());
    lex_cache::with_transform_lex_cache([&] {
      RootSpanMemo memo;
      root_rule_spans_from_tokens(*lex_cache::active_lex_tokens(c.texts.front(), CSS), CSS, memo);
      for (std::size_t at = 0; at + 1 < c.texts.size(); ++at) {
        const std::string& old_text = c.texts[at];
        const std::string& new_text = c.texts[at + 1];
        ASSERT_TRUE(lex_cache::splice_active_lex_cache(
            CSS, old_text, new_text,
            provenance::derive_transform_mutation_spans(old_text, new_text)));
        carry_root_spans(*lex_cache::cached_lex_tokens(new_text, CSS), CSS, memo);
        lex_cache::release_superseded_lex_text(CSS, old_text);
      }
      const lex_cache::SharedLexTokens last = lex_cache::active_lex_tokens(c.texts.back(), CSS);
      EXPECT_EQ(memo.list_id == lex_cache::lex_token_lineage(*last)->id, c.carried);
      EXPECT_EQ(root_rule_spans_from_tokens(*last, CSS, memo),
                token_root_spans(c.texts.back(), CSS));
    });
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The real-world sheets, every file of the test corpora and the style
// sources of the pinned packages.
TEST(RootWindows, AgreeWithTheLoweredRootsOverTheCorpora) {
  const std::filesystem::path root(ZAVEL_SOURCE_DIR);
  std::vector<std::pair<std::filesystem::path, StyleDialect>> files;
  const auto add_path = [&](const std::filesystem::path& path) {
    const std::string extension = path.extension().string();
    if (extension == ".css") files.emplace_back(path, StyleDialect::Css);
    if (extension == ".scss") files.emplace_back(path, StyleDialect::Scss);
    if (extension == ".sass") files.emplace_back(path, StyleDialect::Sass);
    if (extension == ".less") files.emplace_back(path, StyleDialect::Less);
  };
  for (const std::string_view path : testing::MINIFY_CORPUS_FILES) {
    add_path(root / "node_modules" / path);
  }
  {
    std::ifstream list(root / "bench" / "real_world_css.txt");
    for (std::string line; std::getline(list, line);) {
      if (!line.empty() && line[0] != '#') add_path(root / "node_modules" / line);
    }
  }
  for (const char* dir :
       {"components/zavel-parser/tests/fixtures/corpus", "node_modules/bootstrap/scss",
        "node_modules/bootstrap-3/less", "node_modules/bulma-0.9/sass"}) {
    if (!std::filesystem::is_directory(root / dir)) continue;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / dir)) {
      if (entry.is_regular_file()) add_path(entry.path());
    }
  }
  std::size_t answered = 0;
  for (const auto& [path, dialect] : files) {
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(path.string());
    if (check_agrees(read_file(path), dialect)) ++answered;
    // The published CSS is well formed: the walk must read it without a
    // parse, or the executor gains nothing.
    if (dialect == StyleDialect::Css && path.string().find("node_modules") != std::string::npos) {
      EXPECT_TRUE(token_root_spans(read_file(path), dialect).has_value());
    }
  }
  EXPECT_GT(answered, 0U);
}

}  // namespace
}  // namespace root_windows_test
}  // namespace zavel_transform_passes::runtime::root_windows
