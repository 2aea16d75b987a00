#include "zavel-transform-print/src/doc_ir.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_print::doc_ir {
namespace {

using zavel_syntax::StyleDialect;

PrettyPrintResultV0 pretty(std::string_view source, StyleDialect dialect = StyleDialect::Css,
                           uint64_t line_width = 100) {
  return render_pretty_css_through_transform_ir(source, dialect, "test.css", line_width, 2);
}

struct Case {
  std::string_view source;
  std::string_view printed;
  StyleDialect dialect = StyleDialect::Css;
  uint64_t line_width = 100;
};

void check_cases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const PrettyPrintResultV0 result = pretty(c.source, c.dialect, c.line_width);
    EXPECT_EQ(result.text, c.printed);
    EXPECT_EQ(result.report.fallback_reasons, std::vector<std::string>{});
  }
}

TEST(PrettyPrint, LaysOutRulesDeclarationsAndBlocks) {
  const Case cases[] = {
      {"a{color:red;}", "a {\n  color: red;\n}\n"},
      {"a{color:red}", "a {\n  color: red\n}\n"},
      {"a { color : red }", "a {\n  color: red\n}\n"},
      {"a , b{}", "a, b {}\n"},
      {"a{}\n\n\n\nb{}", "a {}\n\nb {}\n"},
      {"a{margin:0  1px ; padding : 0}", "a {\n  margin: 0  1px;\n  padding: 0\n}\n"},
      {"a:hover , b [x] , c:not( .d ) , e :first-child{}",
       "a:hover, b [x], c:not(.d), e :first-child {}\n"},
      {"@media screen and (min-width : 1px){a{b:c}}",
       "@media screen and (min-width :1px) {\n  a {\n    b: c\n  }\n}\n"},
      {"a{b:c;/* alone */d:e}", "a {\n  b: c;\n  /* alone */\n  d: e\n}\n"},
      {"a{b:c /* inline */;d:e}", "a {\n  b: c /* inline */;\n  d: e\n}\n"},
      {"a//b{}", "a//b {}\n"},
      {"a{// note\nb:c}", "a {\n  // note\n  b: c\n}\n", StyleDialect::Scss},
      {"a{&:hover{b:c}d:e}", "a {\n  &:hover {\n    b: c\n  }\n  d: e\n}\n", StyleDialect::Scss},
      {".aaaa, .bbbb, .cccc, .dddd{}", ".aaaa, .bbbb,\n.cccc, .dddd {}\n", StyleDialect::Css, 16},
      // A line is as wide as its characters, not its bytes, in a rule after
      // one that is all ASCII as in any other: 14 characters fit a width of
      // 16 where their 20 bytes would not.
      {"a{}\n.\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9, .bbbb{}",
       "a {}\n\n.\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9, .bbbb {}\n", StyleDialect::Css,
       16},
      {"a{b:\"x ; y\"}", "a {\n  b: \"x ; y\"\n}\n"},
      {"a{@include x(1, // n\n2);}", "a {\n  @include x(1, // n\n  2);\n}\n", StyleDialect::Scss},
      {".a-#{$b}-c{d:e}", ".a-#{$b}-c {\n  d: e\n}\n", StyleDialect::Scss},
  };
  check_cases(cases);
}

// The printer respaces a declaration (a space after its colon, a line break
// and an indent before the brace) where its rule's text had none, and each
// shape of white space around a last declaration without `;` must print.
TEST(PrettyPrint, PrintsEveryShapeOfWhiteSpaceAroundADeclaration) {
  const std::pair<std::string_view, std::string_view> shapes[] = {
      {"a { color:red }", "a {\n  color: red\n}\n"},
      {".x { margin:0 }", ".x {\n  margin: 0\n}\n"},
      {"a{b:c\t}", "a {\n  b: c\n}\n"},
      {"a{x:1;color:red }", "a {\n  x: 1;\n  color: red\n}\n"},
      {"a { color: red }", "a {\n  color: red\n}\n"},
      {"a { color:red}", "a {\n  color: red\n}\n"},
      {"a{color:red ;}", "a {\n  color: red;\n}\n"},
      {"a{color :\tred\n}", "a {\n  color: red\n}\n"},
      {"a { b:c }\n\nd { e:f }", "a {\n  b: c\n}\n\nd {\n  e: f\n}\n"},
      {"@media x { a { b:c } }", "@media x {\n  a {\n    b: c\n  }\n}\n"},
  };
  std::vector<Case> cases;
  for (const StyleDialect dialect : {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Less}) {
    for (const auto& [source, printed] : shapes) {
      cases.push_back({.source = source, .printed = printed, .dialect = dialect});
    }
  }
  check_cases(cases);
}

TEST(PrettyPrint, PrintsNestedStatementsWithTheirRule) {
  const Case cases[] = {
      {"i{l{x: 0\n}}", "i {\n  l {\n    x: 0\n  }\n}\n", StyleDialect::Scss},
      {"i{l{x: 0\n}}", "i {\n  l {\n    x: 0\n  }\n}\n", StyleDialect::Less},
      {"u{d {@include m() }}", "u {\n  d {\n    @include m()\n  }\n}\n", StyleDialect::Scss},
      // A selector in a rule's block, not in its prelude.
      {".a { b: c; &:extend(.d all); }", ".a {\n  b: c;\n  &:extend(.d all);\n}\n",
       StyleDialect::Less},
      // A rule in a loop's body is a root of its own that the segment of the
      // rule before the loop prints.
      {".a{b:c}\n@each $c in $l {\n  .b-#{$c} { d:e }\n}\n",
       ".a {\n  b: c\n}\n@each $c in $l {\n  .b-#{$c} {\n    d: e\n  }\n}\n", StyleDialect::Scss},
  };
  check_cases(cases);
}

// Simple sheets of every shape the printer meets, from one seed: rules with
// selector lists, declarations with and without white space, comments and
// `;`, at-rules, and in SCSS and Less nested rules and mixin calls.
class SheetGenerator {
public:
  SheetGenerator(uint32_t seed, StyleDialect dialect)
      : random_(seed), nests_(dialect != StyleDialect::Css) {}

  std::string sheet() {
    std::string text;
    for (uint32_t n = 1 + pick(4); n > 0; --n) {
      switch (pick(8)) {
      case 0:
        text += "@import url(x.css)" + space() + ";";
        break;
      case 1:
        text += "@font-face" + space() + "{" + space() + declaration() + space() + "}";
        break;
      case 2:
        text += "@media (min-width:" + space() + "1px)" + space() + "{" + space() + rule(1) +
                space() + rule(1) + "}";
        break;
      default:
        text += rule(0);
      }
      text += space();
    }
    return text;
  }

private:
  uint32_t pick(uint32_t n) { return random_() % n; }

  template <std::size_t N> std::string_view one_of(const std::string_view (&choices)[N]) {
    return choices[pick(N)];
  }

  std::string space() {
    static constexpr std::string_view SPACES[] = {"",   "",      " ",       "\t",        "\n",
                                                  "  ", " \n\t", "/* c */", " /* c */ ", "\r\n"};
    return std::string(one_of(SPACES));
  }

  std::string selector() {
    static constexpr std::string_view PLAIN[] = {
        "a", ".b", "#c", "d:hover", "e > f", "[g]", ".h .i", "j::before", "k+l", ":not(.m)"};
    static constexpr std::string_view NESTED[] = {"&:hover", "& .n", "&-o", "> p"};
    return std::string(nests_ && pick(3) == 0 ? one_of(NESTED) : one_of(PLAIN));
  }

  std::string declaration() {
    static constexpr std::string_view NAMES[] = {"color", "margin", "x", "--v", "padding"};
    static constexpr std::string_view VALUES[] = {
        "red",          "0",    "1px 2px",        "calc(1px + 2px)", "url(a.png)", "\"s\"",
        "0 !important", "a, b", "rgba(0,0,0,.5)", "var(--a, 1px)"};
    return std::string(one_of(NAMES)) + space() + ":" + space() + std::string(one_of(VALUES));
  }

  std::string rule(uint32_t depth) {
    std::string text = selector();
    for (uint32_t n = pick(3); n > 0; --n) text += space() + "," + space() + selector();
    text += space() + "{" + space();
    const uint32_t items = pick(4);
    for (uint32_t i = 0; i < items; ++i) {
      if (nests_ && depth < 2 && pick(4) == 0) {
        text += rule(depth + 1) + space();
        continue;
      }
      text += nests_ && pick(6) == 0 ? "@include m(" + space() + "1)" : declaration();
      text += space();
      if (i + 1 < items || pick(2) == 0) text += ";" + space();
    }
    return text + "}";
  }

  std::minstd_rand random_;
  bool nests_;
};

TEST(PrettyPrint, EverySheetThatParsesCleanPrintsPretty) {
  constexpr int SHEETS = 300;
  for (const StyleDialect dialect : {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Less}) {
    SheetGenerator generator(83, dialect);
    int printed_count = 0;
    for (int i = 0; i < SHEETS; ++i) {
      const std::string source = generator.sheet();
      if (!zavel_parser::parse::parse(source, dialect).diagnostics.empty()) continue;
      SCOPED_TRACE(source);
      const PrettyPrintResultV0 result = pretty(source, dialect);
      ASSERT_EQ(result.report.fallback_reasons, std::vector<std::string>{});
      EXPECT_EQ(zavel_parser::parse::parse(result.text, dialect).diagnostics.size(), 0u);
      EXPECT_EQ(pretty(result.text, dialect).text, result.text);
      ++printed_count;
    }
    // Sheets that do not parse are skipped; the generator must not make
    // that every sheet.
    EXPECT_GT(printed_count, SHEETS * 9 / 10);
  }
}

TEST(PrettyPrint, FallsBackToTheSourceUnchanged) {
  struct FallbackCase {
    std::string_view source;
    StyleDialect dialect;
    std::string_view reason;
  };
  const FallbackCase cases[] = {
      {"a\n  color: red\n", StyleDialect::Sass, "indented-sass-stable-fallback"},
      {"a { color: red; } }}} @", StyleDialect::Css, "parse-error-stable-fallback"},
      {"/* only a comment */", StyleDialect::Css, "no-structured-root-stable-fallback"},
      // Less reads a declaration at the top level. The rule's segment starts
      // at 0 and covers it, so printing takes the rule for one overlapping
      // the declaration's root before it and never prints it.
      {"a: b;\n.c {}", StyleDialect::Less, "materialization-stable-fallback"},
  };
  for (const FallbackCase& c : cases) {
    SCOPED_TRACE(c.source);
    const PrettyPrintResultV0 result = pretty(c.source, c.dialect);
    const uint64_t node_count =
        zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(c.source,
                                                                                    c.dialect, "")
            .nodes.size();
    EXPECT_EQ(result.text, c.source);
    EXPECT_EQ(result.report.fallback_reasons, std::vector<std::string>{std::string(c.reason)});
    EXPECT_EQ(result.report.fallback_node_count, node_count);
    EXPECT_EQ(result.report.covered_node_count, node_count);
    ASSERT_EQ(result.lookup.size(), c.source.size() + 1);
    for (uint64_t i = 0; i < result.lookup.size(); ++i) EXPECT_EQ(result.lookup[i], i);
  }
}

// Rendering places a rule's selectors before its first block, which the
// printer says where it printed; a prelude in which a brace could hide (in
// a string or a comment) is left to the text's tokens, so the rule prints
// as they read it.
TEST(PrettyPrint, PlacesSelectorsBeforeTheBlockItPrinted) {
  const Case cases[] = {
      {"a[title=\"{\"]{b:c}", "a[title=\"{\"] {\n  b: c\n}\n"},
      {"/* { */a{b:c}", "/* { */\na {\n  b: c\n}\n"},
      {".a:not(.b , .c){d:e}", ".a:not(.b, .c) {\n  d: e\n}\n"},
      {"@media (min-width:1px){a{b:c}}", "@media (min-width:1px) {\n  a {\n    b: c\n  }\n}\n"},
      {"a{b:c}\n@font-face{d:e}", "a {\n  b: c\n}\n\n@font-face {\n  d: e\n}\n"},
  };
  check_cases(cases);
}

// One white space byte (or CR LF) after a hex escape is the escape's own;
// white space after it is a combinator, which the printer must keep apart
// from it wherever it breaks the line.
TEST(PrettyPrint, KeepsTheWhiteSpaceThatEndsAHexEscape) {
  const Case cases[] = {
      {R"(.a\31 b{})", ".a\\31 b {}\n"},
      {R"(.a\31  b{})", ".a\\31  b {}\n"},
      {".a\\31\r\n b{}", ".a\\31\r\n b {}\n"},
      {".a\\31 \n\t.bbbb{}", ".a\\31  .bbbb {}\n"},
      {".a\\31  .bbbb{}", ".a\\31 \n.bbbb {}\n", StyleDialect::Css, 8},
      {R"(.a\31 ,.b{})", ".a\\31, .b {}\n"},
      {R"(.a\31  {})", ".a\\31  {}\n"},
  };
  check_cases(cases);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(pretty(c.printed, c.dialect, c.line_width).text, c.printed);
  }
}

// The lookup must carry every token of the source to the same text in the
// printed output, not only the punctuation around it.
TEST(PrettyPrint, LookupCarriesEveryTokenToItsPrintedText) {
  const std::string_view sources[] = {
      "a{color:red}",
      "a , b{margin:0  1px;/* c */padding:calc( 1px + 2px )}",
      "@media screen and (min-width : 1px){a:not( .x ){b:url( x.png )}}",
      "a{b:\"\xF0\x9F\x98\x80\"}\n\n\nc{d:e}",
  };
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    const PrettyPrintResultV0 result = pretty(source);
    ASSERT_EQ(result.lookup.size(), source.size() + 1);
    EXPECT_TRUE(std::ranges::is_sorted(result.lookup));
    EXPECT_LE(result.lookup.back(), result.text.size());
    for (const auto& token : zavel_parser::parse::lex(source, StyleDialect::Css).tokens) {
      if (zavel_syntax::is_trivia(token.kind)) continue;
      const uint64_t start = result.lookup[token.range.start];
      EXPECT_EQ(std::string_view(result.text).substr(start, token.text.size()), token.text)
          << "token at " << token.range.start;
    }
  }
}

TEST(PrettyPrint, PrettyOutputIsAFixedPoint) {
  const std::string_view sources[] = {
      "a , b{margin:0  1px;/* c */padding:0}@media (x:y){c{d:e}}",
      "a{&:hover{b:c}// n\nd:e}",
  };
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    const std::string once = pretty(source, StyleDialect::Scss).text;
    EXPECT_EQ(pretty(once, StyleDialect::Scss).text, once);
  }
}

TEST(PrettyPrint, LookupFromAnchorsInterpolatesGapsAndStaysMonotone) {
  // Source "ab  cd" (6 bytes) printed as "ab cd" (5 bytes): both words anchored.
  const GeneratedOffsetLookupV0 lookup =
      generated_lookup_from_anchors(6, 5, {{4, 6, 3, 5}, {0, 2, 0, 2}, {1, 9, 0, 0}});
  EXPECT_EQ(lookup, (GeneratedOffsetLookupV0{0, 1, 2, 2, 3, 4, 5}));
  // An anchor whose output lies before the cursor never moves the lookup back.
  EXPECT_EQ(generated_lookup_from_anchors(4, 3, {{0, 2, 2, 3}, {2, 4, 0, 1}}),
            (GeneratedOffsetLookupV0{2, 2, 2, 2, 2}));
  // A stretch that starts below the entry before it stays level with that
  // entry until it rises past it.
  EXPECT_EQ(generated_lookup_from_anchors(6, 8, {{0, 2, 4, 6}, {2, 6, 2, 8}}),
            (GeneratedOffsetLookupV0{4, 5, 5, 5, 5, 6, 8}));
  // Only the first entry may lie past the printed text; the others are held
  // to its length.
  EXPECT_EQ(generated_lookup_from_anchors(2, 1, {{0, 2, 3, 5}}),
            (GeneratedOffsetLookupV0{3, 1, 1}));
}

TEST(PrettyPrint, ReportRecord) {
  const PrettyPrintResultV0 result = pretty("a{b:c}");
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, result.report);
  EXPECT_EQ(writer.text(),
            R"({"schemaVersion":"0","product":"zavel-transform-print.pretty-format-report",)"
            R"("lineWidth":100,"indentWidth":2,"coveredNodeCount":4,"structuredNodeCount":3,)"
            R"("verbatimLeafCount":1,"fallbackNodeCount":0,"editCount":1,"fallbackReasons":[],)"
            R"("coverageManifest":[{"nodeKind":"style-rule","strategy":"structured"},)"
            R"({"nodeKind":"at-rule","strategy":"structured"},)"
            R"({"nodeKind":"declaration","strategy":"structured"},)"
            R"({"nodeKind":"selector","strategy":"structured"},)"
            R"({"nodeKind":"value","strategy":"verbatimLeaf"},)"
            R"({"nodeKind":"url-value","strategy":"verbatimLeaf"}]})");
}

}  // namespace
}  // namespace zavel_transform_print::doc_ir
