/*
 * Checks a pass that shortens selectors from text to text. It drops repeats inside `:is()`,
 * `:where()` and selector lists, unwraps or expands `:is()` where the meaning stays the same, and
 * writes keyframe selectors by their shorter alias. Most tests are tables run through one checker,
 * each row giving a source, the expected text, the number of edits and, where it is not plain CSS,
 * a dialect. Others compare the pass with the deduplication helper, call the argument helpers
 * directly, or feed it very deep nesting.
 */
#include "zavel-transform-passes/src/domains/selector.hpp"

#include "zavel-transform-passes/src/helpers/selectors.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include "zavel-transform-passes/tests/pass_case.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::selector {
namespace selector_test {
namespace {

using testing::PassCase;
using zavel_syntax::StyleDialect;
using Strings = std::vector<std::string>;
using Kind = ExactSelectorFunctionArgument::Kind;

// Ties the tables of this file to the one pass under test; a table for another function needs its
// own loop.
void check_all(std::span<const PassCase> cases) {
  for (const PassCase& c : cases) {
    testing::check_pass_case(compress_css_is_where_selectors_with_lexer, c);
  }
}

// Several steps on one selector can count as one edit: `.x:is(.a,.a)` loses its repeat and is then
// unwrapped to `.x.a`, with count 1. `:where(.a)` is never unwrapped, because `:where()` has no
// specificity and a bare `.a` would weigh more.
TEST(SelectorCompression, DeduplicatesAndFlattensArguments) {
  // Nested lists are opened to find repeats: `:IS(:is(a,.b),a)` reads as `a,.b,a` and becomes
  // `:is(a,.b)`. Without a repeat the nesting stays as written and counts 0. Empty arguments and a
  // call that is not closed are left alone.
  const PassCase cases[] = {
      {".x:is(.a,.a){c:d}", ".x.a{c:d}", 1},
      {":where(.a,.a){}", ":where(.a){}", 1},
      {":where(.a){}", ":where(.a){}", 0},
      {":where(.a, .b){}", ":where(.a, .b){}", 0},
      {":is(a, .b){}", ":is(a, .b){}", 0},
      {":is(:is(.a,.b),.c){}", ":is(:is(.a,.b),.c){}", 0},
      {":IS(:is(a,.b),a){}", ":is(a,.b){}", 1},
      {":IS(:is(.a,.b),.a)", ":is(.a,.b)", 1},
      {":is(){}", ":is(){}", 0},
      {":is(.a,){}", ":is(.a,){}", 0},
      {":is(.a,.a", ":is(.a,.a", 0},
      {"a:not(:where(.b , .b)){}", "a:not(:where(.b)){}", 1},
      {":is(:is(.a,.a)){}", ".a{}", 1},
      {":where(:where(.a,.b),.b){}", ":where(.a,.b){}", 1},
      // Bare text with no block is read as a selector fragment.
      {":where(.a,.a)", ":where(.a)", 1},
  };
  check_all(cases);
}

// A one-argument :is() is unwrapped only where its argument cannot change
// meaning: one compound that does not fuse with what stands before the call.
TEST(SelectorCompression, UnwrapsOnlyWhatCanStandBare) {
  // Unwrapped, `.x:is(p)` would read `.xp`, another class, and SCSS would take `&p` for a suffix.
  // `div:is(.a .b)` asks for a div inside `.a`, whereas `div.a .b` asks for a `.b` inside a div.
  // An argument that starts with `.`, `#` or `:` ends the name before it, so `div:is(#x[y])` can
  // become `div#x[y]`.
  const PassCase cases[] = {
      {".x:is(p, p){}", ".x:is(p){}", 1},
      {"div:is(.a .b){}", "div:is(.a .b){}", 0},
      {"div:is(.a .b, .a .b){}", "div:is(.a .b){}", 1},
      {":is(p){}", "p{}", 1},
      {"a :is(p){}", "a p{}", 1},
      {"a>:is(*){}", "a>*{}", 1},
      {"div:is(#x[y]){}", "div#x[y]{}", 1},
      {"div:is(:not(.a, .b)){}", "div:not(.a, .b){}", 1},
      {"a:is(:hover){}", "a:hover{}", 1},
      {"a:is(.b > .c){}", "a:is(.b > .c){}", 0},
      {"a:is(::before){}", "a:is(::before){}", 0},
      {"a:is(:-moz-focusring){}", "a:is(:-moz-focusring){}", 0},
      {".x:is(*){}", ".x:is(*){}", 0},
      {"&:is(p){}", "&:is(p){}", 0, StyleDialect::Scss},
      {"&:is(.p){}", "&.p{}", 1, StyleDialect::Scss},
  };
  check_all(cases);
}

// :is() and :where() mean something only in selectors: a declaration value
// and an @supports selector() test stay as written.
TEST(SelectorCompression, TouchesOnlySelectors) {
  const PassCase cases[] = {
      {"a{--x: :is(.a,.a);}", "a{--x: :is(.a,.a);}", 0},
      {"a{--x: :is(.a,.a)}", "a{--x: :is(.a,.a)}", 0},
      {"@supports selector(:is(.a,.a)){}", "@supports selector(:is(.a,.a)){}", 0},
      {"@extend :is(.a,.a);", "@extend :is(.a,.a);", 0, StyleDialect::Scss},
      {"a[title=':is(.a,.a)']{}", "a[title=':is(.a,.a)']{}", 0},
  };
  check_all(cases);
}

TEST(SelectorCompression, ExpandsTopLevelClassLists) {
  // Expanding is right only while every branch weighs the same. `:is(#a,.c)` gives `.c` the
  // specificity of `#a`, which a bare `.c` would lose, so only lists of single classes are opened.
  // A repeat that the expansion brings about goes in the same edit: `.a, :is(.a,.b)` ends as `.a,
  // .b`.
  const PassCase cases[] = {
      {".x :is(.a,.b) .y{c:d}", ".x .a .y, .x .b .y{c:d}", 1},
      {"p, :is(.a,.b)::before {}", "p, .a::before, .b::before {}", 1},
      {"p,:is(.a,.b){}", "p,.a,.b{}", 1},
      {".a, :is(.a,.b) {}", ".a, .b {}", 1},
      {":not(:is(.a,.b)){c:d}", ":not(:is(.a,.b)){c:d}", 0},
      {":is(div,.b){}", ":is(div,.b){}", 0},
      {":is(.a.b,.c){}", ":is(.a.b,.c){}", 0},
      {":is(#a,.c){}", ":is(#a,.c){}", 0},
      {":is(.a\\31,.c){}", ":is(.a\\31,.c){}", 0},
      {":is(.é,.c){}", ":is(.é,.c){}", 0},
      {":is(.a,.b):is(.c,.d){}", ":is(.a,.b):is(.c,.d){}", 0},
      {"[x=':is(.a,.b)']{}", "[x=':is(.a,.b)']{}", 0},
      // A comment before the rule is none of its selector.
      {"a{}/* x */\n.b:is(.c, .d){}", "a{}/* x */\n.b.c, .b.d{}", 1},
  };
  check_all(cases);
}

TEST(SelectorCompression, DropsRepeatedSelectorsOfAList) {
  // Nothing is respaced unless a repeat goes, so `a , b` stays. A comment within the list holds it
  // as it is, whereas one before the first selector is kept and the list after it is still
  // shortened.
  const PassCase cases[] = {
      {"a, b, a {}", "a, b {}", 1},
      {"a,b,a{}", "a,b{}", 1},
      {"a,\n  b,\n  a\n{}", "a, b {}", 1},
      {"a , b {}", "a , b {}", 0},
      {"@media x{a,a{}}", "@media x{a{}}", 1},
      {"a/* c */,a{}", "a/* c */,a{}", 0},
      {"/* c */ a,a{}", "/* c */ a{}", 1},
  };
  check_all(cases);
}

// Lists are told to repeat no selector from views of their branches before
// any is copied; the pass keeps exactly what the deduplication of the split
// list keeps, for short lists and for long ones that a set reads.
TEST(SelectorCompression, DropsRepeatsAsTheDeduplicationOfTheSplitList) {
  // Twenty-one selectors over seventeen names: `.c0` to `.c16`, then `.c0`, `.c1` and `.c2` again
  // from the loop, and `.c3` from the line after it.
  std::string long_list;
  for (int i = 0; i < 20; ++i) long_list += ".c" + std::to_string(i % 17) + ",";
  long_list += ".c3";
  // `.A` and `.a` are different classes and both stay. Commas inside strings, attributes and
  // `:not()` do not part selectors. No list has spaces after its commas, which lets the expected
  // text be joined with a bare `,`.
  const std::string lists[] = {"a,b",
                               "a,b,a",
                               "a,a",
                               "b,a,c,a,b",
                               ".A,.a",
                               "[x=\"a,a\"],a,a",
                               "a[x=',']:not(b,b),a[x=',']:not(b,b)",
                               "a:not(b,a),a",
                               "p,q,r,s,t,u,v,w,x,y,z,a,b,c,d,e,f",
                               "p,q,r,s,t,u,v,w,x,y,z,a,b,c,d,e,f,p",
                               long_list};
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    const std::optional<Strings> split = helpers::selectors::split_css_selector_list(list);
    ASSERT_TRUE(split.has_value());
    // The first of equal selectors is kept in its place, so `b,a,c,a,b` becomes `b,a,c`.
    const Strings kept = dedupe_selector_arguments(*split);
    std::string joined;
    for (const std::string& selector : kept) joined += (joined.empty() ? "" : ",") + selector;
    const RewriteResult result =
        compress_css_is_where_selectors_with_lexer(list + "{}", StyleDialect::Css);
    EXPECT_EQ(result.text, joined + "{}");
    // A list counts once however many repeats it loses: the long one drops four and still counts
    // 1.
    EXPECT_EQ(result.count, kept.size() == split->size() ? 0u : 1u);
  }
}

TEST(SelectorCompression, AliasesKeyframeSelectors) {
  // `from` becomes `0%` and `100%` becomes `to`, each shorter than before. Repeats are found in
  // the names as written, before aliasing: `from,from` is cut to `from` and then renamed, which
  // makes two edits, while `to,100%` holds no repeat and ends as `to,to`. After `@keyframes k;`
  // there is no block, so the `from` that follows is an ordinary selector.
  const PassCase cases[] = {
      {"@keyframes k{from,to{a:b}}", "@keyframes k{0%,to{a:b}}", 1},
      {"@keyframes k{from {a:b} 100% {a:c}}", "@keyframes k{0%{a:b} to{a:c}}", 2},
      {"@keyframes k{ FROM , TO {a:b}}", "@keyframes k{ 0%,to{a:b}}", 1},
      {"@keyframes k{to{a:b}0%{a:c}}", "@keyframes k{to{a:b}0%{a:c}}", 0},
      {"@-webkit-keyframes k{from{a:b}}", "@-webkit-keyframes k{0%{a:b}}", 1},
      {"@-moz-keyframes k{from{a:b}}", "@-moz-keyframes k{from{a:b}}", 0},
      {"@keyframes k;from{a:b}", "@keyframes k;from{a:b}", 0},
      // With repeated selectors dropped outside the block and inside it.
      {"a,a{c:d}@keyframes k{from{a:b}}", "a{c:d}@keyframes k{0%{a:b}}", 2},
      {"@keyframes k{from,from{a:b}}", "@keyframes k{0%{a:b}}", 2},
      {"@keyframes k{50%,50%{a:b}to,100%{a:c}}", "@keyframes k{50%{a:b}to,to{a:c}}", 2},
      {"a,a{}@keyframes k{from{}}@keyframes j{to,to{}}b,b{}",
       "a{}@keyframes k{0%{}}@keyframes j{to{}}b{}", 4},
  };
  check_all(cases);
}

// The keyframes rules are found where the text names one, which strings,
// comments and longer names also do.
TEST(SelectorCompression, FindsKeyframesRulesByTheirAtKeyword) {
  // The at-keyword matches in any case and keeps its spelling, but must match as a whole, so
  // `@keyframesx` is not one.
  const PassCase cases[] = {
      {"a{content:'@keyframes k{from{}}'}", "a{content:'@keyframes k{from{}}'}", 0},
      {"/* @keyframes k{from{}} */@keyframes j{from{}}",
       "/* @keyframes k{from{}} */@keyframes j{0%{}}", 1},
      {"@keyframesx k{from{}}", "@keyframesx k{from{}}", 0},
      {"@KEYFRAMES k{from{}}", "@KEYFRAMES k{0%{}}", 1},
      // A rule nothing closes is read past, and one inside it read.
      {"@keyframes k{@keyframes j{from{}}", "@keyframes k{@keyframes j{0%{}}", 1},
      {"@keyframes k{@keyframes j{from{}}@keyframes i{to,to{}}",
       "@keyframes k{@keyframes j{0%{}}@keyframes i{to{}}", 2},
  };
  check_all(cases);
}

TEST(SelectorCompression, PhasesCountTheirOwnEdits) {
  // The three edits depend on their order: `.a:is(.b,.b)` becomes `.a.b`, which only then repeats
  // the second selector and lets it go, and `from` becomes `0%`.
  EXPECT_EQ(compress_css_is_where_selectors_with_lexer(
                ".a:is(.b,.b), .a.b {} @keyframes k{from{c:d}}", StyleDialect::Css),
            (RewriteResult{.text = ".a.b {} @keyframes k{0%{c:d}}", .count = 3}));
}

TEST(SelectorArguments, SplitParseAndFlatten) {
  // Lives to the end of the test, so that every helper call below runs inside the cache scope.
  runtime::lex_cache::TransformLexCacheScope scope;
  EXPECT_EQ(dedupe_selector_arguments(Strings{"b", "a", "b", "c", "a"}), (Strings{"b", "a", "c"}));
  EXPECT_EQ(
      parse_exact_selector_function_argument(" :IS(a, b [x=','] ) ", "is"),
      (ExactSelectorFunctionArgument{.kind = Kind::Arguments, .arguments = {"a", "b [x=',']"}}));
  // Text after the closing parenthesis means the argument is not exactly one call, which is told
  // apart from a call that is begun but cannot be read, such as `:is(a` or `:is(a,)`.
  EXPECT_EQ(parse_exact_selector_function_argument(":is(a) b", "is").kind, Kind::NotMatched);
  EXPECT_EQ(parse_exact_selector_function_argument(":where(a)", "is").kind, Kind::NotMatched);
  EXPECT_EQ(parse_exact_selector_function_argument(":is(a", "is").kind, Kind::Malformed);
  EXPECT_EQ(parse_exact_selector_function_argument(":is(a,)", "is").kind, Kind::Malformed);
  // One level is opened per call, so `:is(c)` inside the first `:is()` comes out still wrapped.
  // `:where(d)` is not opened here, as its argument would gain specificity in an `:is()` list.
  EXPECT_EQ(flatten_nested_is_selector_arguments(Strings{"a", ":is(b, :is(c))", ":where(d)"}),
            (Strings{"a", "b", ":is(c)", ":where(d)"}));
  // A nested call that cannot be split fails the whole list instead of giving part of it.
  EXPECT_EQ(flatten_nested_where_selector_arguments(Strings{":where(b,)"}), std::nullopt);
  EXPECT_EQ(normalize_keyframe_selector_alias(" From "), "0%");
  EXPECT_EQ(normalize_keyframe_selector_alias("100%"), "to");
  // No value means there is nothing to rename: `0%` is already the short form.
  EXPECT_EQ(normalize_keyframe_selector_alias("0%"), std::nullopt);
}

// Deeply nested calls that stay as written are each read a bounded number
// of times.
TEST(SelectorCompression, EndsOnDeepNesting) {
  // `:where()` is not unwrapped and `.a` has no repeat, so no edit ends the work early. Reading
  // the inside again at every one of the 20000 levels would take time that grows with the square
  // of the depth.
  std::string source;
  for (int i = 0; i < 20000; ++i) source += ":where(";
  source += ".a";
  for (int i = 0; i < 20000; ++i) source += ")";
  source += "{}";
  EXPECT_EQ(compress_css_is_where_selectors_with_lexer(source, StyleDialect::Css).count, 0u);
}

}  // namespace
}  // namespace selector_test
}  // namespace zavel_transform_passes::domains::selector
