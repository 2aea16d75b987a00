// Differential tests of loop unrolling and mixin rendering against the
// pinned sass: a stylesheet with its loop and mixin edits applied must
// compile to what the stylesheet itself compiles to, in SCSS and in the
// indented syntax, for generated stylesheets and the real-world corpus.
#include "base/tests/node_script.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"
#include "zavel-scss-eval/tests/sass_real_world.hpp"
#include "zavel-scss-eval/tests/scss_stylesheet_fixture.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using zavel_scss_eval::testing::SassCase;
using zavel_scss_eval::testing::ScssStylesheet;
using zavel_syntax::StyleDialect;

// One mixin and the include statements that call it.
struct MixinTemplate {
  // `generate` searches this text for `@include pad` and for a leading `@mixin wrap` to decide
  // whether `pad` has to come first, so a change of spelling here can break the order of
  // declarations.
  std::string_view declaration;
  // Complete statements ending in `;` or `}`, because `generate` joins them with a single blank.
  // The list must not be empty: an entry is drawn by index from it.
  std::vector<std::string_view> includes;
};

// `pad` has to stay the first entry, since `generate` emits entry 0 where another mixin depends on
// it. `redef` is listed twice with different bodies, so a stylesheet can replace a mixin between
// two rules and each include must use the one declared last before it.
const std::vector<MixinTemplate>& mixin_templates() {
  static const std::vector<MixinTemplate> templates = {
      {"@mixin pad($a, $b: $a) { padding: $a $b; }",
       {"@include pad(1px);", "@include pad(1px, 2px);", "@include pad($b: 3px, $a: 1px);",
        "@include pad($w);"}},
      {"@mixin named($size: 2px, $color: blue) { width: $size; color: $color; }",
       {"@include named;", "@include named($color: $c);", "@include named(5px, green);"}},
      {"@mixin theme($t) { @if $t == dark { color: black; } @else if $t == mid { color: gray; } "
       "@else { color: white; } }",
       {"@include theme(dark);", "@include theme(mid);", "@include theme(light);",
        "@include theme($t);"}},
      {"@mixin steps($n) { @for $i from 1 through $n { order: $i * 2; } }",
       {"@include steps(2);", "@include steps($n);"}},
      {"@mixin each-list { @each $x in $list { content: $x; } }", {"@include each-list;"}},
      {"@mixin with-content { color: $c; @content; }",
       {"@include with-content { width: $w; }", "@include with-content { margin: 0; }"}},
      {"@mixin using-content($v: 4px) { @content($v * 2); }",
       {"@include using-content using ($s) { width: $s; }",
        "@include using-content(1px) using ($s) { width: $s; height: $w; }"}},
      {"@mixin outer($x) { @include pad($x); margin: $x; }",
       {"@include outer(3px);", "@include outer($w);"}},
      {"@mixin local($a) { $b: $a * 2; width: $b; $b: $b + 1px; height: $b; }",
       {"@include local(2px);"}},
      {"@mixin neg($a) { margin: -$a; top: 1px - $a; left: $a/2; }",
       {"@include neg(2px);", "@include neg(-2px);"}},
      {"@mixin global-read { width: $w; }",
       {"@include global-read;", "$w: 7px; @include global-read;"}},
      {"@mixin while-m { $i: 0; @while $i < 2 { $i: $i + 1; order: $i; } }", {"@include while-m;"}},
      {"@mixin while-read { $i: 0; @while $i < 2 { $i: $i + 1; } z-index: $i; }",
       {"@include while-read;"}},
      {"@mixin redef { top: 1px; }", {"@include redef;"}},
      {"@mixin redef { top: 2px; }", {"@include redef;"}},
      {"@mixin doubled($x) { width: double($x); }", {"@include doubled(2px);"}},
      {"@mixin multi($a) { @if $a == 1 { width: 1px; height: 2px; } @else { width: 3px; } "
       "top: 3px; }",
       {"@include multi(1);", "@include multi(2);"}},
      {"@mixin wrap { @content; }",
       {"@include wrap { @include pad(1px); }", "@include wrap { color: $c; @include pad($w); }"}},
      {"@mixin list-arg($l) { margin: $l; padding: nth($l, 1); }",
       {"@include list-arg(1px 2px);", "@include list-arg((1px, 2px));"}},
  };
  return templates;
}

// Holds the global names that the mixins, includes and loops read without declaring them. With
// `$n` at 2, `from 1 to $n` runs once and `from 1 through $n` twice.
constexpr std::string_view PRELUDE =
    "$w: 10px; $c: red; $list: a b c; $map: (x: 1px, y: 2px); $t: dark; $n: 2;\n"
    "@function double($n) { @return $n * 2; }\n";

// Some loops here, such as the running `$sum` and the `$k` read after its loop, are of a kind that
// is kept as written. They check that a kept loop does not disturb the edits around it.
constexpr std::string_view LOOPS[] = {
    "@for $i from 1 through 3 { .f#{$i} { width: $i * 1px; } }",
    "@each $k, $v in $map { .e-#{$k} { width: $v; } }",
    "@each $x in $list { .l-#{$x} { content: $x; } }",
    "$j: 0; @while $j < 3 { $j: $j + 1; .w#{$j} { order: $j; } }",
    "$sum: 0; @for $i from 1 through 3 { $sum: $sum + $i; } .s { width: $sum; }",
    "$k: 0; @while $k < 2 { $k: $k + 1; } .k { width: $k; }",
    "@for $i from 1 to $n { .t#{$i} { width: double($i * 1px); } }",
    "@for $i from 1 through 2 { .a#{$i} { width: $i * 1px; } .b#{$i} { height: $i; } }",
};

// `scss` in the indented syntax: statements end at ";", "{" and "}" (not in
// an interpolation), each on its own line indented `width` blanks per block.
std::string indented(std::string_view scss, std::size_t width) {
  std::string sass;
  std::size_t depth = 0;
  std::size_t start = 0;
  // Writes the text since the last terminator as one line at the current depth and moves `start`
  // past the terminator. Pieces of nothing but blanks, as between two closing braces, add no line.
  const auto statement_ends = [&](std::size_t at) {
    std::string_view statement = scss.substr(start, at - start);
    start = at + 1;
    const std::size_t first = statement.find_first_not_of(" \n");
    if (first == std::string_view::npos) return;
    statement = statement.substr(first, statement.find_last_not_of(" \n") + 1 - first);
    sass.append(width * depth, ' ').append(statement).push_back('\n');
  };
  for (std::size_t at = 0; at < scss.size(); ++at) {
    const char c = scss[at];
    // Without this jump, `.f#{$i} {` would be cut at the interpolation's braces and the depth
    // would drift. The first `}` is the right one because the interpolations used here hold plain
    // variables.
    if (c == '#' && at + 1 < scss.size() && scss[at + 1] == '{') {
      at = scss.find('}', at);
      continue;
    }
    if (c != ';' && c != '{' && c != '}') continue;
    // The statement goes out before the depth changes. With a width of 2, `.a { b: c; }` writes
    // `.a` at depth 0, then deepens, and writes `  b: c` before the closing brace brings the depth
    // back.
    statement_ends(at);
    if (c == '{') ++depth;
    if (c == '}' && depth > 0) --depth;
  }
  statement_ends(scss.size());
  return sass;
}

// A stylesheet of the prelude, mixins declared before their includes, rules
// including them (some one block deeper) and top-level loops.
std::string generate(uint32_t seed) {
  // The engine's sequence for a seed is fixed by the standard, but that of the distribution below
  // is not, so a seed can give other stylesheets with another standard library.
  std::mt19937 random(seed);
  // Draws an index from 0 to `count - 1`. A count of zero would wrap around to a huge upper bound,
  // so callers pass at least 1.
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const auto& templates = mixin_templates();
  std::string out(PRELUDE);
  std::vector<std::size_t> declared;
  const std::size_t pieces = 3 + pick(6);
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    // Of five values, 0 and 1 declare a mixin, 2 adds a loop, and 3 and 4 add a rule. With nothing
    // declared yet a mixin is forced, so a rule always has one to draw from.
    const std::size_t kind = pick(5);
    if (kind <= 1 || declared.empty()) {
      std::size_t chosen = pick(templates.size());
      // `outer` includes `pad`, which must be declared first.
      if (templates[chosen].declaration.find("@include pad") != std::string_view::npos ||
          templates[chosen].declaration.starts_with("@mixin wrap")) {
        // `wrap` itself names no other mixin, but one of its includes passes a block that calls
        // `pad`. Declaring `pad` a second time repeats the same text and changes nothing.
        out += std::string(templates[0].declaration) + "\n";
        declared.push_back(0);
      }
      out += std::string(templates[chosen].declaration) + "\n";
      declared.push_back(chosen);
      continue;
    }
    if (kind == 2) {
      // A loop at the top or inside a rule.
      const bool nested = pick(2) == 0;
      out += nested ? ".l" + std::to_string(piece) + " { " : std::string();
      // The nested form puts `z: 1;` behind the loop, so text that follows an unrolled loop inside
      // a rule is compared as well.
      out += std::string(LOOPS[pick(std::size(LOOPS))]) + (nested ? " z: 1; }\n" : "\n");
      continue;
    }
    const bool deeper = kind == 4;
    out += ".r" + std::to_string(piece) + " {" + (deeper ? " .in {" : "");
    const std::size_t count = 1 + pick(3);
    for (std::size_t at = 0; at < count; ++at) {
      // Drawing from `declared` and not from all templates guarantees that the mixin stands above
      // its include.
      const MixinTemplate& mixin = templates[declared[pick(declared.size())]];
      out += " " + std::string(mixin.includes[pick(mixin.includes.size())]);
      if (pick(2) == 0) out += " z: 1;";
    }
    out += deeper ? " } }\n" : " }\n";
  }
  return out;
}

// Entry `i` belongs to entries `2 * i` and `2 * i + 1` of the cases sent to sass, so both vectors
// must grow together.
struct Program {
  std::string source;
  StyleDialect dialect = StyleDialect::Scss;
  std::string evaluated;
};

TEST(ScssMixinsSass, EvaluatedStylesheetsCompileAsWritten) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  std::vector<Program> programs;
  std::vector<SassCase> cases;
  for (const StyleDialect dialect : {StyleDialect::Scss, StyleDialect::Sass}) {
    for (uint32_t seed = 1; seed <= 150; ++seed) {
      const std::string scss = generate(seed);
      // Both dialects use the same 150 seeds, which makes 300 stylesheets. Odd seeds indent by 4
      // and even ones by 2, so the evaluator cannot rely on one width.
      std::string source =
          dialect == StyleDialect::Sass ? indented(scss, seed % 2 == 0 ? 2 : 4) : scss;
      const ScssStylesheet sheet(source, dialect);
      const auto evaluated = sheet.evaluated();
      // Comparing a text with itself would prove nothing, so unchanged stylesheets are left out
      // and do not count towards the minimum below.
      if (!evaluated || *evaluated == source) continue;
      const std::string key = dialect == StyleDialect::Sass ? "indented" : "source";
      cases.push_back({key, source});
      cases.push_back({key, *evaluated});
      // The source is moved here, after it was copied into the cases; the other way round the
      // cases could receive an emptied string.
      programs.push_back({std::move(source), dialect, *evaluated});
    }
  }
  // Most stylesheets have something to unroll or render.
  EXPECT_GT(programs.size(), 200u);
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();
  for (std::size_t at = 0; at < programs.size(); ++at) {
    SCOPED_TRACE(programs[at].source + "\n---- evaluated:\n" + programs[at].evaluated);
    const auto& written = (*answers)[2 * at];
    const auto& evaluated = (*answers)[2 * at + 1];
    if (!written.contains("css")) continue;  // sass refuses the generated text itself
    // Once the original compiles, a failure of the evaluated text is the evaluator's doing, so the
    // answer is printed in full.
    ASSERT_TRUE(evaluated.contains("css")) << evaluated.dump();
    EXPECT_EQ(evaluated["css"], written["css"]);
  }
}

// The real-world SCSS and indented files: each compiles with its loops
// unrolled and its includes rendered as it does without.
TEST(ScssMixinsSass, RealWorldFilesKeepTheirOutput) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  if (zavel_parser::testing::real_world_corpus_files().empty()) {
    GTEST_SKIP() << "the real-world corpus is not installed";
  }
  // A result of zero would mean that the corpus was found but gave nothing to compare, which must
  // not pass unnoticed.
  EXPECT_GT(zavel_scss_eval::testing::expect_real_world_files_keep_their_output(
                [](std::string_view source, StyleDialect dialect) {
                  return ScssStylesheet(source, dialect).evaluated();
                }),
            0u);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
