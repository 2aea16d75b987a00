/*
 * Runs small stylesheets through the interpolation evaluator and compares the edited text, and the
 * number of interpolations it left in place, with literal expectations. `folded` chains the steps:
 * scopes come from the source, variable declarations need the scopes, the index needs both, and
 * the edits are computed from the tokens and that index. A step without a result ends the chain
 * with its own word, so a failing case shows where it stopped. The last test also calls the range
 * collector directly on tokens.
 */
#include "zavel-scss-eval/src/scss/scss_interpolation.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using zavel_syntax::StyleDialect;

// The stylesheet with its interpolation edits applied, then " / preserved
// N"; "none" without a result.
std::string folded(std::string_view source, StyleDialect dialect = StyleDialect::Scss,
                   std::vector<declarations::StaticStylesheetByteRange> excluded = {}) {
  const auto tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, dialect);
  if (!scopes) return "no scopes";
  const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
  const auto declarations = declarations::collect_static_scss_variable_declarations(
      source, dialect, facts.variables, *scopes);
  if (!declarations) return "no declarations";
  const scss_visibility::StaticScssVariableIndex index(source, *scopes, *declarations);
  const auto result = scss_interpolation::collect_static_scss_interpolation_evaluation_edits(
      tokens, index, excluded);
  if (!result) return "none";
  // Edits and replacements have to stay in step. This is an EXPECT because gtest's fatal ASSERT
  // macros need a function returning void.
  EXPECT_EQ(result->edits.size(), result->replacements.size());
  // The count goes into the string because some rows come back with unchanged text and differ just
  // in whether the interpolation was counted as preserved (1) or passed over (0).
  return edits::apply_static_stylesheet_evaluation_edits(source, result->edits)
             .value_or("refused") +
         " / preserved " + std::to_string(result->preserved_count);
}

// A fold needs a lone variable between the braces. In the `$w: 1` row, `#{$w}#{$w}` is two such
// interpolations side by side and gives `11`, while the sum, the call, the string and the pair `$w
// $w` stay, hence 4. Inside quotes numbers are written in sass's form: `1.0px` becomes `1px` and
// `.5` becomes `0.5`.
TEST(ScssInterpolation, FoldsSingleVariablesInValues) {
  const struct {
    std::string_view source;
    std::string folded;
  } cases[] = {
      {"$w: 10px; .a { width: #{$w}; }", "$w: 10px; .a { width: 10px; } / preserved 0"},
      {"$w: 10px; .a { width: #{ /* c */ $w }; }", "$w: 10px; .a { width: 10px; } / preserved 0"},
      {"$w: 10px; .a-#{$w} { b: c; }", "$w: 10px; .a-#{$w} { b: c; } / preserved 1"},
      {"$w: 10px; .a { #{$w}: c; }", "$w: 10px; .a { #{$w}: c; } / preserved 1"},
      {"$s: \"a\"; .x { content: #{$s}; }", "$s: \"a\"; .x { content: a; } / preserved 0"},
      {"$s: 'a b'; .x { content: #{$s}; }", "$s: 'a b'; .x { content: a b; } / preserved 0"},
      {"$s: \"a'b\"; .x { content: #{$s}; }", "$s: \"a'b\"; .x { content: #{$s}; } / preserved 1"},
      {"$s: \"a\\\"b\"; .x { content: #{$s}; }",
       "$s: \"a\\\"b\"; .x { content: #{$s}; } / preserved 1"},
      {"$s: a \"b\"; .x { content: #{$s}; }", "$s: a \"b\"; .x { content: #{$s}; } / preserved 1"},
      {"$w: 1; .a { b: #{$w + 1}; c: #{f($w)}; d: #{\"s\"}; e: #{$w}#{$w}; f: #{$w $w}; }",
       "$w: 1; .a { b: #{$w + 1}; c: #{f($w)}; d: #{\"s\"}; e: 11; f: #{$w $w}; } / preserved 4"},
      {".a { b: #{$late}; } $late: 1;", ".a { b: #{$late}; } $late: 1; / preserved 1"},
      {".a { b: #{$nowhere}; }", ".a { b: #{$nowhere}; } / preserved 1"},
      {"$w: 1; .a { b: #{x#{$w}}; }", "$w: 1; .a { b: #{x#{$w}}; } / preserved 1"},
      // Inside a quoted string or a url(), where sass writes the value as
      // its text reads; a value it would write otherwise stays, uncounted.
      {"$s: left; .x { a: url(#{$s}.png); b: \"it's #{ $s }\"; c: '#{$s}'; }",
       "$s: left; .x { a: url(left.png); b: \"it's left\"; c: 'left'; } / preserved 0"},
      {"$s: \"a b\"; $n: -0.25px; .x { a: \"#{$s}!\"; b: \"#{$n}\"; c: url(#{$s}); }",
       "$s: \"a b\"; $n: -0.25px; .x { a: \"a b!\"; b: \"-0.25px\"; c: url(#{$s}); } / preserved "
       "0"},
      {"$n: 1.0px; $m: .5; $l: a  b; $z: null; $q: 'a\"b'; .x { a: \"#{$n}#{$m}#{$l}#{$z}#{$q}\"; "
       "}",
       "$n: 1.0px; $m: .5; $l: a  b; $z: null; $q: 'a\"b'; .x { a: \"1px0.5#{$l}#{$z}#{$q}\"; } "
       "/ preserved 0"},
      {"$s: a; .x { a: \"\\#{$s}\"; b: \"#{$s + 1}\"; } [x=\"#{$s}\"] { c: d; }",
       "$s: a; .x { a: \"\\#{$s}\"; b: \"#{$s + 1}\"; } [x=\"#{$s}\"] { c: d; } / preserved 0"},
      // An unclosed interpolation leaves a brace open: nothing is scoped.
      {"$w: 1; .a { b: #{$w; }", "no scopes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(folded(c.source), c.folded);
  }
}

TEST(ScssInterpolation, IndentedSyntaxAndExcludedRanges) {
  EXPECT_EQ(folded("$w: 10px\n.a\n  width: #{$w}\n.b-#{$w}\n  c: d\n", StyleDialect::Sass),
            "$w: 10px\n.a\n  width: 10px\n.b-#{$w}\n  c: d\n / preserved 1");
  // The interpolation sits at bytes 15 to 20, inside the excluded range, which may reach past the
  // 23-byte source. An excluded interpolation is neither folded nor counted, so the count is 0 and
  // not 1.
  EXPECT_EQ(folded("$w: 1; .a { b: #{$w}; }", StyleDialect::Scss, {{.start = 0, .end = 30}}),
            "$w: 1; .a { b: #{$w}; } / preserved 0");
  const auto tokens = zavel_parser::parse::tokenize("a #{b #{c}} #{d", StyleDialect::Scss).tokens;
  const auto ranges = scss_interpolation::collect_static_scss_interpolation_ranges(tokens);
  // One range from three openings: `#{c}` belongs to the outer interpolation that spans bytes 2 to
  // 11, end exclusive, and `#{d` has no closing brace.
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].start, 2u);
  EXPECT_EQ(ranges[0].end, 11u);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
