// The examples of the oracle corpus, written for it: each a short stylesheet
// in its dialect exercising what its id names. Some are refused by the
// reference compilers on purpose (an undefined variable, an unknown member,
// a call nothing matches): the evaluator must leave those as written.
#include "zavel-scss-eval/src/oracle_corpus.hpp"

#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::oracle_corpus {
namespace {

using zavel_syntax::StyleDialect;

// "@v0" bound to "@v1" and so on up to "@v130", only the last to a value:
// one step longer than a value resolution's fuel.
std::string fuel_exhausted_chain() {
  // The text grows from empty, one alias at a time, and each variable is declared before the one
  // it names. That order works because Less resolves variables lazily, so a name may be used ahead
  // of its declaration in the same scope. Nothing in the sheet is undefined or cyclic, which
  // leaves the length of the chain as its one difficulty. With a bound of 3 the whole text would
  // read "@v0: @v1; @v1: @v2; @v2: @v3; @v3: 1px; .card { margin: @v0; }", using the number 3 in
  // the closing text as well.
  std::string source;
  // The loop writes 130 aliases, for at = 0 to 129, and each adds one hop between the margin and
  // the final 1px. The last pass writes "@v129: @v130; ", so it leaves one name open, which the
  // text added after the loop must bind. The bound is tied to the fuel of a value resolution:
  // should that fuel be raised, this number has to rise with it, or the chain resolves to 1px and
  // the example stops exercising exhaustion. Lowering the bound has the same effect.
  for (int at = 0; at < 130; ++at) {
    // Both names come from to_string without padding, so the name used in one pass is spelled
    // exactly like the name declared in the next: at = 9 gives "@v9: @v10; " and at = 10 gives
    // "@v10: @v11; ". Padding just one of the two would cut the chain. The semicolon ends the
    // declaration and is needed, while the space after it merely separates the pieces. The first +
    // joins a literal to a std::string, which is what lets the following literals be appended in
    // the same expression.
    source += "@v" + std::to_string(at) + ": @v" + std::to_string(at + 1) + "; ";
  }
  // The 130 in this literal repeats the loop bound by hand, and the two must change together. With
  // a bound of 140 and this text unchanged, @v130 would be declared twice, as @v131 and then as
  // 1px; Less takes the last declaration in a scope, so the chain would still end at @v130 and be
  // no longer than before. With a bound of 120 the chain would stop at @v120, which nothing
  // declares, and the example would turn into one about an undefined variable. The margin starts
  // at @v0 because a later start would skip hops.
  return source + "@v130: 1px; .card { margin: @v0; }";
}

// Builds the list afresh on each call; the accessor below calls it once and keeps the result. The
// order of the entries is the order of the fixture reports, so a new entry in the middle shifts
// the later ones. An entry that the evaluator does not evaluate turns the four corpus verdicts
// false, even when the rest pass. Many Sass entries have an SCSS twin under the same name with the
// same logic, so change both together. In static-while-expression-step, $i takes 0, 2 and 4, and
// first-over(3) returns 4, the first value above 3.
std::vector<StaticStylesheetOracleFixture> fixtures() {
  // Each entry is filled by position: id, source, dialect. The first two are both strings, so
  // swapping them still compiles, and a dialect left out silently becomes Scss; the prefix of the
  // id is not checked against it here. Adjacent literals are joined with nothing between them, so
  // a space needed at a split must stand inside one of the pieces. Indented Sass entries carry
  // explicit \n and leading spaces because line ends and indentation are its block syntax; SCSS
  // and Less use braces and fit on one line. The fuel chain is the one source computed by a call.
  return {
      {"scss.variable-basic", "$gap: 1px; .card { margin: $gap; }", StyleDialect::Scss},
      {"scss.static-value-interpolation", "$gap: 4px; .card { margin: #{$gap}; }",
       StyleDialect::Scss},
      {"scss.preserved-dynamic-value-interpolation", "$gap: 4px; .card { margin: #{$gap * 2}; }",
       StyleDialect::Scss},
      {"sass.variable-basic",
       "$gap: 1px\n"
       ".card\n"
       "  margin: $gap\n",
       StyleDialect::Sass},
      {"sass.static-function-return",
       "@function double($n)\n"
       "  @return $n * 2\n"
       ".card\n"
       "  margin: double(2px)\n",
       StyleDialect::Sass},
      {"sass.static-mixin-include",
       "@mixin pad\n"
       "  padding: 1px\n"
       ".card\n"
       "  @include pad\n",
       StyleDialect::Sass},
      {"sass.static-mixin-if",
       "@mixin tone($dark)\n"
       "  @if $dark\n"
       "    color: black\n"
       "  @else\n"
       "    color: white\n"
       ".card\n"
       "  @include tone(true)\n",
       StyleDialect::Sass},
      {"sass.static-mixin-for",
       "@mixin widths\n"
       "  @for $i from 1 through 2\n"
       "    width: $i * 1px\n"
       ".card\n"
       "  @include widths\n",
       StyleDialect::Sass},
      {"sass.static-mixin-each",
       "@mixin tones\n"
       "  @each $tone in red, blue\n"
       "    color: $tone\n"
       ".card\n"
       "  @include tones\n",
       StyleDialect::Sass},
      {"sass.static-mixin-while",
       "@mixin counts\n"
       "  $i: 0\n"
       "  @while $i < 2\n"
       "    $i: $i + 1\n"
       "    order: $i\n"
       ".card\n"
       "  @include counts\n",
       StyleDialect::Sass},
      {"sass.static-named-mixin-arguments",
       "@mixin box($w, $h)\n"
       "  width: $w\n"
       "  height: $h\n"
       ".card\n"
       "  @include box($h: 2px, $w: 1px)\n",
       StyleDialect::Sass},
      {"sass.static-named-mixin-default-tail",
       "@mixin box($w, $h: 2px, $m: 3px)\n"
       "  width: $w\n"
       "  height: $h\n"
       "  margin: $m\n"
       ".card\n"
       "  @include box($w: 1px)\n",
       StyleDialect::Sass},
      {"sass.static-mixin-default-argument-prior-parameter",
       "@mixin box($w, $h: $w)\n"
       "  width: $w\n"
       "  height: $h\n"
       ".card\n"
       "  @include box(2px)\n",
       StyleDialect::Sass},
      {"sass.static-named-mixin-default-argument-prior-parameter",
       "@mixin box($w, $h: $w)\n"
       "  width: $w\n"
       "  height: $h\n"
       ".card\n"
       "  @include box($w: 2px)\n",
       StyleDialect::Sass},
      {"sass.static-mixin-content-block",
       "@mixin hover\n"
       "  &:hover\n"
       "    @content\n"
       ".card\n"
       "  @include hover\n"
       "    color: red\n",
       StyleDialect::Sass},
      {"sass.static-mixin-content-arguments",
       "@mixin themed\n"
       "  @content(red)\n"
       ".card\n"
       "  @include themed using ($tone)\n"
       "    color: $tone\n",
       StyleDialect::Sass},
      {"sass.static-mixin-content-expression-arguments",
       "@mixin sized\n"
       "  @content(2px * 3)\n"
       ".card\n"
       "  @include sized using ($size)\n"
       "    width: $size\n",
       StyleDialect::Sass},
      {"sass.static-mixin-content-nested-include",
       "@mixin pad\n"
       "  padding: 1px\n"
       "@mixin wrap\n"
       "  @content\n"
       ".card\n"
       "  @include wrap\n"
       "    @include pad\n",
       StyleDialect::Sass},
      {"sass.static-nested-mixin-include",
       "@mixin pad\n"
       "  padding: 1px\n"
       "@mixin card\n"
       "  @include pad\n"
       "  margin: 0\n"
       ".card\n"
       "  @include card\n",
       StyleDialect::Sass},
      {"sass.static-hyphen-underscore-mixin-include",
       "@mixin card-pad\n"
       "  padding: 1px\n"
       ".card\n"
       "  @include card_pad\n",
       StyleDialect::Sass},
      {"sass.static-if-return",
       "@function pick($n)\n"
       "  @if $n > 1\n"
       "    @return big\n"
       "  @else\n"
       "    @return small\n"
       ".card\n"
       "  content: pick(2)\n",
       StyleDialect::Sass},
      {"sass.static-for-return",
       "@function first-over($limit)\n"
       "  @for $i from 1 through 5\n"
       "    @if $i > $limit\n"
       "      @return $i\n"
       "  @return 0\n"
       ".card\n"
       "  order: first-over(2)\n",
       StyleDialect::Sass},
      {"sass.descending-static-for-return",
       "@function first-under($limit)\n"
       "  @for $i from 3 through 1\n"
       "    @if $i < $limit\n"
       "      @return $i\n"
       "  @return 0\n"
       ".card\n"
       "  order: first-under(3)\n",
       StyleDialect::Sass},
      {"sass.static-for-expression-bounds",
       "@function first-over($limit)\n"
       "  @for $i from 1 + 1 through 1 + 2\n"
       "    @if $i > $limit\n"
       "      @return $i\n"
       "  @return 0\n"
       ".card\n"
       "  order: first-over(2)\n",
       StyleDialect::Sass},
      {"sass.static-while-return",
       "@function first-over($limit)\n"
       "  $i: 0\n"
       "  @while $i < 10\n"
       "    @if $i > $limit\n"
       "      @return $i\n"
       "    $i: $i + 1\n"
       "  @return 0\n"
       ".card\n"
       "  order: first-over(2)\n",
       StyleDialect::Sass},
      {"sass.static-while-expression-step",
       "@function first-over($limit)\n"
       "  $i: 0\n"
       "  $step: 2\n"
       "  @while $i < 10\n"
       "    @if $i > $limit\n"
       "      @return $i\n"
       "    $i: $i + $step\n"
       "  @return 0\n"
       ".card\n"
       "  order: first-over(3)\n",
       StyleDialect::Sass},
      {"sass.static-each-return",
       "@function size-of($key)\n"
       "  @each $name, $size in (small: 1px, large: 4px)\n"
       "    @if $name == $key\n"
       "      @return $size\n"
       "  @return 0\n"
       ".card\n"
       "  width: size-of(large)\n",
       StyleDialect::Sass},
      {"sass.static-each-function-source-return",
       "@function first-over($limit)\n"
       "  @each $n in append(1 2, 3)\n"
       "    @if $n > $limit\n"
       "      @return $n\n"
       "  @return 0\n"
       ".card\n"
       "  order: first-over(2)\n",
       StyleDialect::Sass},
      {"sass.static-each-tuple-function-source-return",
       "@function width-of($key)\n"
       "  @each $name, $w in zip(a b, 1px 2px)\n"
       "    @if $name == $key\n"
       "      @return $w\n"
       "  @return 0\n"
       ".card\n"
       "  width: width-of(b)\n",
       StyleDialect::Sass},
      {"sass.static-map-list-builtins",
       "$sizes: (small: 1px, large: 4px)\n"
       ".card\n"
       "  width: map-get($sizes, large)\n"
       "  order: length(1 2 3)\n"
       "  margin: nth(1px 2px, 2)\n",
       StyleDialect::Sass},
      {"sass.static-default-function-arguments",
       "@function pad($n: 2px)\n"
       "  @return $n\n"
       ".card\n"
       "  padding: pad()\n",
       StyleDialect::Sass},
      {"sass.static-default-argument-prior-parameter",
       "@function box($w, $h: $w)\n"
       "  @return $w $h\n"
       ".card\n"
       "  margin: box(2px)\n",
       StyleDialect::Sass},
      {"sass.static-named-default-argument-prior-parameter",
       "@function box($w, $h: $w)\n"
       "  @return $w $h\n"
       ".card\n"
       "  margin: box($w: 2px)\n",
       StyleDialect::Sass},
      {"sass.static-named-function-arguments",
       "@function minus($a, $b)\n"
       "  @return $a - $b\n"
       ".card\n"
       "  width: minus($b: 1px, $a: 4px)\n",
       StyleDialect::Sass},
      {"sass.static-named-argument-default-tail",
       "@function box($w, $h: 2px, $m: 3px)\n"
       "  @return $w $h $m\n"
       ".card\n"
       "  margin: box($w: 1px)\n",
       StyleDialect::Sass},
      {"sass.static-hyphen-underscore-function-reference",
       "@function double-it($n)\n"
       "  @return $n * 2\n"
       ".card\n"
       "  width: double_it(2px)\n",
       StyleDialect::Sass},
      {"sass.static-hyphen-underscore-named-argument",
       "@function grow($base-size)\n"
       "  @return $base-size * 2\n"
       ".card\n"
       "  width: grow($base_size: 2px)\n",
       StyleDialect::Sass},
      {"sass.static-top-level-for",
       "@for $i from 1 through 3\n"
       "  .n\n"
       "    order: $i\n",
       StyleDialect::Sass},
      {"sass.static-top-level-each",
       "@each $tone in red, blue\n"
       "  .n\n"
       "    color: $tone\n",
       StyleDialect::Sass},
      {"sass.static-top-level-while",
       "$i: 0\n"
       "@while $i < 3\n"
       "  $i: $i + 1\n"
       "  .n\n"
       "    order: $i\n",
       StyleDialect::Sass},
      {"sass.static-top-level-if",
       "$dark: true\n"
       "@if $dark\n"
       "  .n\n"
       "    color: black\n"
       "@else\n"
       "  .n\n"
       "    color: white\n",
       StyleDialect::Sass},
      {"sass.static-top-level-if-variable",
       "$w: 2px\n"
       "@if true\n"
       "  .n\n"
       "    width: $w\n",
       StyleDialect::Sass},
      {"sass.static-top-level-if-function",
       "@function double($n)\n"
       "  @return $n * 2\n"
       "@if true\n"
       "  .n\n"
       "    width: double(2px)\n",
       StyleDialect::Sass},
      {"scss.color-helpers", "$base: #ff0000; .card { color: transparentize($base, 0.5); }",
       StyleDialect::Scss},
      {"scss.static-map-list-builtins",
       "@use 'sass:map'; $m: map.deep-merge((a: (b: 1px)), (a: (c: 2px))); .card { width: "
       "map.get($m, a, c); margin: nth(append(1px, 2px), 2); order: length(map-keys($m)); z-index: "
       "length(map-values((x: 1, y: 2))); content: map.keys((x: 1)); }",
       StyleDialect::Scss},
      {"scss.static-for-return",
       "@function first-over($limit) { @for $i from 1 through 5 { @if $i > $limit { @return $i; } "
       "} @return 0; } .card { order: first-over(2); }",
       StyleDialect::Scss},
      {"scss.descending-static-for-return",
       "@function first-under($limit) { @for $i from 3 through 1 { @if $i < $limit { @return $i; } "
       "} @return 0; } .card { order: first-under(3); }",
       StyleDialect::Scss},
      {"scss.static-for-expression-bounds",
       "@function first-over($limit) { @for $i from 1 + 1 through 1 + 2 { @if $i > $limit { "
       "@return $i; } } @return 0; } .card { order: first-over(2); }",
       StyleDialect::Scss},
      {"scss.static-each-return",
       "@function size-of($key) { @each $name, $size in (small: 1px, large: 4px) { @if $name == "
       "$key { @return $size; } } @return 0; } .card { width: size-of(large); }",
       StyleDialect::Scss},
      {"scss.static-each-function-source-return",
       "@function first-over($limit) { @each $n in append(1 2, 3) { @if $n > $limit { @return $n; "
       "} } @return 0; } .card { order: first-over(2); }",
       StyleDialect::Scss},
      {"scss.static-each-tuple-function-source-return",
       "@function width-of($key) { @each $name, $w in zip(a b, 1px 2px) { @if $name == $key { "
       "@return $w; } } @return 0; } .card { width: width-of(b); }",
       StyleDialect::Scss},
      {"scss.static-while-return",
       "@function first-over($limit) { $i: 0; @while $i < 10 { @if $i > $limit { @return $i; } $i: "
       "$i + 1; } @return 0; } .card { order: first-over(2); }",
       StyleDialect::Scss},
      {"scss.static-while-expression-step",
       "@function first-over($limit) { $i: 0; $step: 2; @while $i < 10 { @if $i > $limit { @return "
       "$i; } $i: $i + $step; } @return 0; } .card { order: first-over(3); }",
       StyleDialect::Scss},
      {"scss.static-default-function-arguments",
       "@function pad($n: 2px) { @return $n; } .card { padding: pad(); }", StyleDialect::Scss},
      {"scss.static-default-argument-prior-parameter",
       "@function box($w, $h: $w) { @return $w $h; } .card { margin: box(2px); }",
       StyleDialect::Scss},
      {"scss.static-named-default-argument-prior-parameter",
       "@function box($w, $h: $w) { @return $w $h; } .card { margin: box($w: 2px); }",
       StyleDialect::Scss},
      {"scss.static-named-function-arguments",
       "@function minus($a, $b) { @return $a - $b; } .card { width: minus($b: 1px, $a: 4px); }",
       StyleDialect::Scss},
      {"scss.static-named-argument-default-tail",
       "@function box($w, $h: 2px, $m: 3px) { @return $w $h $m; } .card { margin: box($w: 1px); }",
       StyleDialect::Scss},
      {"scss.static-hyphen-underscore-function-reference",
       "@function double-it($n) { @return $n * 2; } .card { width: double_it(2px); }",
       StyleDialect::Scss},
      {"scss.static-hyphen-underscore-named-argument",
       "@function grow($base-size) { @return $base-size * 2; } .card { width: grow($base_size: "
       "2px); }",
       StyleDialect::Scss},
      {"scss.dynamic-function-return",
       "$gap: 1px; @function double($n) { @return calc($n * 2); } .card { margin: $gap; padding: "
       "double(var(--gap)); }",
       StyleDialect::Scss},
      {"scss.unresolved-forward-composite",
       "$gap: 1px; $all: $gap $later; $later: 2px; .card { margin: $all; }", StyleDialect::Scss},
      {"scss.recursive-function-return",
       "@function countdown($n) { @if $n <= 0 { @return 0; } @return countdown($n - 1); } .card { "
       "order: countdown(2); }",
       StyleDialect::Scss},
      {"scss.indirect-recursive-function-return",
       "@function ping($n) { @if $n <= 0 { @return 0; } @return pong($n - 1); } @function pong($n) "
       "{ @return ping($n); } .card { order: ping(2); }",
       StyleDialect::Scss},
      {"scss.static-mixin-include", "@mixin pad { padding: 1px; } .card { @include pad; }",
       StyleDialect::Scss},
      {"scss.static-mixin-if",
       "@mixin tone($dark) { @if $dark { color: black; } @else { color: white; } } .card { "
       "@include tone(true); }",
       StyleDialect::Scss},
      {"scss.static-mixin-for",
       "@mixin widths { @for $i from 1 through 2 { width: $i * 1px; } } .card { @include widths; }",
       StyleDialect::Scss},
      {"scss.static-mixin-each",
       "@mixin tones { @each $tone in red, blue { color: $tone; } } .card { @include tones; }",
       StyleDialect::Scss},
      {"scss.static-mixin-while",
       "@mixin counts { $i: 0; @while $i < 2 { $i: $i + 1; order: $i; } } .card { @include counts; "
       "}",
       StyleDialect::Scss},
      {"scss.static-named-mixin-arguments",
       "@mixin box($w, $h) { width: $w; height: $h; } .card { @include box($h: 2px, $w: 1px); }",
       StyleDialect::Scss},
      {"scss.static-named-mixin-default-tail",
       "@mixin box($w, $h: 2px, $m: 3px) { width: $w; height: $h; margin: $m; } .card { @include "
       "box($w: 1px); }",
       StyleDialect::Scss},
      {"scss.static-mixin-default-argument-prior-parameter",
       "@mixin box($w, $h: $w) { width: $w; height: $h; } .card { @include box(2px); }",
       StyleDialect::Scss},
      {"scss.static-named-mixin-default-argument-prior-parameter",
       "@mixin box($w, $h: $w) { width: $w; height: $h; } .card { @include box($w: 2px); }",
       StyleDialect::Scss},
      {"scss.static-mixin-content-block",
       "@mixin hover { &:hover { @content; } } .card { @include hover { color: red; } }",
       StyleDialect::Scss},
      {"scss.static-mixin-content-arguments",
       "@mixin themed { @content(red); } .card { @include themed using ($tone) { color: $tone; } }",
       StyleDialect::Scss},
      {"scss.static-mixin-content-expression-arguments",
       "@mixin sized { @content(2px * 3); } .card { @include sized using ($size) { width: $size; } "
       "}",
       StyleDialect::Scss},
      {"scss.static-mixin-content-nested-include",
       "@mixin pad { padding: 1px; } @mixin wrap { @content; } .card { @include wrap { @include "
       "pad; } }",
       StyleDialect::Scss},
      {"scss.static-nested-mixin-include",
       "@mixin pad { padding: 1px; } @mixin card { @include pad; margin: 0; } .card { @include "
       "card; }",
       StyleDialect::Scss},
      {"scss.static-hyphen-underscore-mixin-include",
       "@mixin card-pad { padding: 1px; } .card { @include card_pad; }", StyleDialect::Scss},
      {"scss.static-top-level-if",
       "$dark: true; @if $dark { .n { color: black; } } @else { .n { color: white; } }",
       StyleDialect::Scss},
      {"scss.dynamic-top-level-if", "$w: 1px; @if var(--dark) { .n { width: $w; } }",
       StyleDialect::Scss},
      {"scss.static-top-level-if-variable", "$w: 2px; @if true { .n { width: $w; } }",
       StyleDialect::Scss},
      {"scss.static-top-level-if-function",
       "@function double($n) { @return $n * 2; } @if true { .n { width: double(2px); } }",
       StyleDialect::Scss},
      {"scss.static-top-level-for", "@for $i from 1 through 3 { .n { order: $i; } }",
       StyleDialect::Scss},
      {"scss.static-top-level-each", "@each $tone in red, blue { .n { color: $tone; } }",
       StyleDialect::Scss},
      {"scss.static-top-level-while", "$i: 0; @while $i < 3 { $i: $i + 1; .n { order: $i; } }",
       StyleDialect::Scss},
      {"scss.dynamic-mixin-local",
       "@use 'sass:meta'; @mixin label { $text: meta.inspect(1px); content: $text; } .card { "
       "@include label; }",
       StyleDialect::Scss},
      {"scss.recursive-nested-mixin-include",
       "@mixin nest($n) { @if $n > 0 { .n { order: $n; @include nest($n - 1); } } } .card { "
       "@include nest(2); }",
       StyleDialect::Scss},
      {"less.variable-basic", "@gap: 2px; .card { margin: @gap; }", StyleDialect::Less},
      {"less.dynamic-escaped-string",
       "@name: card; @label: ~\"@{name}-x\"; .card { content: @label; }", StyleDialect::Less},
      {"less.quoted-value-interpolation", "@name: card; .card { content: \"icon-@{name}\"; }",
       StyleDialect::Less},
      {"less.escaped-quoted-value-interpolation",
       "@gap: 2px; .card { width: ~\"calc(100% - @{gap})\"; }", StyleDialect::Less},
      {"less.fuel-exhausted-variable-chain", fuel_exhausted_chain(), StyleDialect::Less},
      {"less.static-mixin", ".pad() { padding: 1px; } .card { .pad(); }", StyleDialect::Less},
      {"less.recursive-nested-mixin-call",
       ".loop(@n) when (@n > 0) { order: @n; .loop(@n - 1); } .card { .loop(2); }",
       StyleDialect::Less},
      {"less.named-mixin-arguments",
       ".box(@w, @h) { width: @w; height: @h; } .card { .box(@h: 2px, @w: 1px); }",
       StyleDialect::Less},
      {"less.semicolon-named-mixin-arguments",
       ".box(@w; @h) { width: @w; height: @h; } .card { .box(@h: 2px; @w: 1px); }",
       StyleDialect::Less},
      {"less.variadic-mixin-arguments",
       ".shadow(@rest...) { box-shadow: @rest; margin: @arguments; } .card { .shadow(1px, 2px); }",
       StyleDialect::Less},
      {"less.mixin-accessor", ".sizes() { @large: 4px; } .card { width: .sizes()[@large]; }",
       StyleDialect::Less},
      {"less.unknown-mixin-accessor-member",
       ".sizes() { @large: 4px; } .card { width: .sizes()[@small]; }", StyleDialect::Less},
      {"less.unknown-mixin-accessor-property-member",
       ".sizes() { width: 4px; } .card { height: .sizes()[height]; }", StyleDialect::Less},
      {"less.namespace-mixin", "#ns { .pad() { padding: 1px; } } .card { #ns > .pad(); }",
       StyleDialect::Less},
      {"less.parameterized-namespace-mixin",
       "#ns(@size: 1px) { .pad() { padding: 2px; } } .card { #ns > .pad(); }", StyleDialect::Less},
      {"less.unbound-parameterized-namespace-mixin",
       "#ns(@gap) { .pad() { padding: @gap; } } .card { #ns > .pad(); }", StyleDialect::Less},
      {"less.literal-pattern-mixin",
       ".tone(dark) { color: black; } .tone(light) { color: white; } .card { .tone(dark); }",
       StyleDialect::Less},
      {"less.unmatched-literal-pattern-mixin",
       ".tone(dark) { color: black; } .card { .tone(blue); }", StyleDialect::Less},
      {"less.important-mixin", ".pad() { padding: 1px; } .card { .pad() !important; }",
       StyleDialect::Less},
      {"less.unknown-mixin-call-suffix", ".pad() { padding: 1px; } .card { .pad() foo; }",
       StyleDialect::Less},
      {"less.default-guarded-mixin",
       ".size(@n) when (@n > 1) { width: big; } .size(@n) when (default()) { width: small; } .card "
       "{ .size(0); }",
       StyleDialect::Less},
      {"less.false-guarded-mixin", ".size(@n) when (@n > 1) { width: @n; } .card { .size(1); }",
       StyleDialect::Less},
      {"less.false-type-predicate-guarded-mixin",
       ".size(@n) when (isnumber(@n)) { width: @n; } .card { .size(red); }", StyleDialect::Less},
      {"less.false-guarded-namespace-mixin",
       "@mode: light; #ns when (@mode = dark) { .pad() { padding: 1px; } } .card { #ns > .pad(); }",
       StyleDialect::Less},
      {"less.guarded-namespace-mixin",
       "@mode: dark; #ns when (@mode = dark) { .pad() { padding: 1px; } } .card { #ns > .pad(); }",
       StyleDialect::Less},
      {"less.detached-ruleset", "@pad: { padding: 1px; }; .card { @pad(); }", StyleDialect::Less},
      {"less.unknown-detached-ruleset-mixin-call", "@pad: { .missing(); }; .card { @pad(); }",
       StyleDialect::Less},
      {"less.ruleset-guarded-mixin",
       "@pad: { padding: 1px; }; .apply(@r) when (isruleset(@r)) { @r(); } .card { .apply(@pad); }",
       StyleDialect::Less},
      {"less.detached-ruleset-accessor", "@sizes: { large: 4px; }; .card { width: @sizes[large]; }",
       StyleDialect::Less},
      {"less.unknown-detached-ruleset-accessor-member",
       "@sizes: { large: 4px; }; .card { width: @sizes[small]; }", StyleDialect::Less},
      {"less.hsl-color-transforms",
       ".card { color: lighten(#336699, 10%); background: saturate(#336699, 20%); border-color: "
       "spin(#336699, 30); }",
       StyleDialect::Less},
      {"less.relative-color-transforms",
       ".card { color: fade(#336699, 50%); background: fadein(rgba(51, 102, 153, 0.5), 10%); "
       "border-color: darken(#336699, 10%); }",
       StyleDialect::Less},
      {"less.convert-units", ".card { width: convert(2cm, mm); height: unit(5, px); }",
       StyleDialect::Less},
      {"less.trig-functions", ".card { width: sin(1); height: cos(0deg); margin: atan(1); }",
       StyleDialect::Less},
      {"less.extended-numeric-builtins",
       ".card { width: sqrt(16px); height: pow(2px, 3); margin: mod(11px, 3); padding: min(1px, "
       "2px); border-width: max(1px, 3px); order: round(1.67, 1); }",
       StyleDialect::Less},
      {"less.percentage-rounding-builtins",
       ".card { width: percentage(0.5); height: ceil(2.4px); margin: floor(2.6px); }",
       StyleDialect::Less},
      {"less.range-list", ".card { margin: range(3); padding: extract(1px 2px 3px, 2); }",
       StyleDialect::Less},
      {"less.replace-string", ".card { content: replace(\"Hello, Mars\", \"Mars\", \"World\"); }",
       StyleDialect::Less},
      {"less.format-string", ".card { content: %(\"%d-%s\", 3, \"x\"); }", StyleDialect::Less},
      {"less.isruleset-predicate", "@pad: { padding: 1px; }; .card { content: isruleset(@pad); }",
       StyleDialect::Less},
      {"less.isdefined-predicate", "@gap: 1px; .card { content: isdefined(@gap); }",
       StyleDialect::Less},
      {"less.property-isdefined-predicate", ".card { color: red; content: isdefined($color); }",
       StyleDialect::Less},
      {"less.property-variable-alias", ".card { color: red; background: $color; }",
       StyleDialect::Less},
      {"less.isdefined-guarded-mixin",
       "@gap: 1px; .pad() when (isdefined(@gap)) { padding: @gap; } .card { .pad(); }",
       StyleDialect::Less},
      {"less.property-guarded-mixin",
       ".tint() when ($color = red) { border-color: $color; } .card { color: red; .tint(); }",
       StyleDialect::Less},
      {"less.future-property-guarded-mixin",
       ".tint() when ($color = red) { border-color: $color; } .card { .tint(); color: red; }",
       StyleDialect::Less},
      {"less.rgb-color-constructors",
       ".card { color: rgb(255, 0, 0); background: rgba(0, 0, 255, 0.5); }", StyleDialect::Less},
      {"less.color-mix",
       ".card { color: mix(#ff0000, #0000ff, 50%); background: tint(#ff0000, 20%); }",
       StyleDialect::Less},
      {"less.color-blend",
       ".card { color: multiply(#ff6600, #999999); background: screen(#ff6600, #999999); }",
       StyleDialect::Less},
      {"less.hsv-color-metadata", ".card { color: hsv(90, 100%, 50%); width: hsvhue(#ff6600); }",
       StyleDialect::Less},
      {"less.contrast-color", ".card { color: contrast(#222222); background: color(\"#336699\"); }",
       StyleDialect::Less},
  };
}

}  // namespace

// Gives callers outside this file their access to the corpus, since the functions that build it
// are in an unnamed namespace. The vector is const and its size is fixed once built, so references
// and pointers to its entries stay valid until static objects are destroyed at program exit. Code
// that runs in the destructor of another static object should not count on the corpus still being
// there. Calls after the first do no building and return the same object, so entries can be
// compared by address as well as by id.
const std::vector<StaticStylesheetOracleFixture>& static_stylesheet_oracle_corpus_fixtures() {
  // A function-local static is built when control first reaches it, not at program start, so code
  // that runs during static initialization in another source file can already call this. The
  // language makes threads that arrive during the building wait for it to finish, and because the
  // vector is const afterwards, readers need no lock. If building throws, for example when memory
  // runs out, the static counts as not initialized and the next call tries again. Dropping the
  // static keyword would leave the function returning a reference to a destroyed local.
  static const std::vector<StaticStylesheetOracleFixture> corpus = fixtures();
  // Returned by reference, so a call copies nothing. A caller should bind it to a const reference:
  // writing auto without the ampersand copies the vector with the id and source of each entry,
  // including the long generated chain. A caller that needs an altered example has to copy that
  // entry and change the copy, because the shared one is const.
  return corpus;
}

}  // namespace zavel_scss_eval::static_stylesheet::oracle_corpus
