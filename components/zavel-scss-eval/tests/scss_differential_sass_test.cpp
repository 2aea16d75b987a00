// The differential of whole-module evaluation against the pinned sass:
// generated programs of every construct the SCSS evaluator folds, in SCSS
// and in the indented syntax, and bootstrap 5's function and mixin partials.
// Whenever the evaluation rewrites a program that sass compiles, sass must
// compile the rewritten text to the same CSS, byte for byte; a difference
// that is no fault of ours is listed, with its reason, in
// fixtures/scss_sass_differences.txt.
#include "zavel-scss-eval/src/module_evaluation.hpp"

#include "base/tests/node_script.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/tests/reducer_sass_comparison.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::module_evaluation {
namespace {

namespace fs = std::filesystem;
using zavel_scss_eval::testing::SassCase;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

// One construct: an SCSS template whose "%0", "%1" … take the values of
// each row in turn.
struct Construct {
  // Becomes part of the program name, as in "arithmetic#0 scss". Listed differences are looked up
  // by that name, so renaming a construct or reordering its rows detaches its entries in the
  // fixture file.
  std::string_view name;
  // A percent sign directly before a digit is taken as a placeholder. Literal ones, as in `$a % 3`
  // or `100% - `, need some other character after them.
  std::string_view scss;
  // Each row needs a value for the highest placeholder in the template, or instantiate throws.
  // Surplus values are ignored.
  std::vector<std::vector<std::string_view>> rows;
};

// The order counts: the mixed programs pick rows by their position in the flattened table, so
// adding or moving a row can change which mixes are generated. No template carries its own @use,
// because the module block is put in front of the finished body.
const Construct CONSTRUCTS[] = {
    {"arithmetic",
     "$a: %0; $b: %1; .x { s: $a + $b; d: $a - $b; m: $a * 2; q: math.div($a, 2); n: -$a; "
     "p: ($a + $b) * 3; r: $a % 3; }",
     {{"1px", "2px"},
      {"1.5em", "0.25em"},
      {"10%", "5%"},
      {"3", "4"},
      {"1in", "2.54cm"},
      {"0.1px", "0.2px"},
      {"1px", "2"},
      {"100px", "3"},
      {"1", "3"},
      {"-2.5px", "1.25px"}}},
    {"comparison",
     "$a: %0; $b: %1; @if $a > $b { .x { r: gt; } } @else if $a == $b { .x { r: eq; } } "
     "@else { .x { r: lt; } }",
     {{"1px", "2px"}, {"2px", "2px"}, {"3", "1"}, {"1in", "96px"}, {"1em", "1em"}, {"2", "2.0"}}},
    {"number-forms",
     "$a: %0; .x { a: $a; b: $a * 1; c: $a + 0; d: -$a; e: ($a); }",
     {{"1.0"},
      {".5"},
      {"1e3"},
      {"0.000001px"},
      {"1.23456789012px"},
      {"+1"},
      {"10.50%"},
      {"-0"},
      {"1/3"},
      {"0.1 + 0.2"}}},
    {"strings",
     "$s: %0; .x { a: $s; b: \"#{$s}\"; c: url(\"#{$s}.png\"); d: \"pre-#{$s}-post\"; e: #{$s}; "
     "f: url(#{$s}.png); g: '#{$s}'; }",
     {{"left"},
      {"\"left\""},
      {"'a b'"},
      {"\"a'b\""},
      {"12px"},
      {"1.0px"},
      {"true"},
      {"#fff"},
      {"a b c"},
      {"\"x\\\"y\""},
      {"null"},
      {"-0.5em"}}},
    {"string-concatenation",
     "$a: %0; .x { a: $a + b; b: b + $a; c: $a + \"b\"; d: \"b\" + $a; e: $a + 1; f: -$a; "
     "g: $a + $a; }",
     {{"a"}, {"\"a\""}, {"1px"}, {"'q r'"}}},
    {"string-module",
     ".x { a: string.length(%0); b: string.to-upper-case(%0); c: string.index(%0, \"b\"); "
     "d: string.slice(%0, 2); e: string.quote(%0); f: string.unquote(%0); "
     "g: string.insert(%0, \"X\", 2); h: quote(%0); i: str-length(%0); j: to-lower-case(%0); "
     "k: string.unique-id() != null; }",
     {{"\"abc\""}, {"abc"}, {"\"a b\""}, {"'bcd'"}, {"\"\""}, {"\"éb\""}, {"ABC"}}},
    {"math-module",
     ".x { a: math.round(%0); b: math.floor(%0); c: math.ceil(%0); d: math.abs(%0); "
     "e: math.max(%0, %0 * 2); f: math.min(%0, %0 * 2); g: math.percentage(math.div(1, 3)); "
     "h: math.sqrt(4); i: math.pow(2, 3); j: math.unit(%0); k: math.is-unitless(%0); "
     "l: math.div(%0, 3); m: percentage(0.25); n: round(%0); o: abs(%0); p: math.clamp(0, %0, 2); "
     "q: math.$pi; r: math.hypot(3, 4); }",
     {{"1.5px"}, {"-2.5"}, {"0.3333"}, {"10"}, {"2.49999em"}, {"1e3px"}, {"0.5"}, {"-0.5"}}},
    {"list-module",
     "$l: %0; .x { a: list.length($l); b: list.nth($l, 1); c: list.nth($l, -1); "
     "d: list.append($l, z); e: list.join($l, (y z)); f: list.index($l, b); "
     "g: list.separator($l); h: length($l); i: nth($l, 1); j: list.set-nth($l, 1, q); "
     "k: list.zip($l, $l); l: list.is-bracketed($l); m: join($l, $l, comma); "
     "n: append($l, x, space); o: list.slash(1px, 2px); }",
     {{"a b c"}, {"(a, b, c)"}, {"1px 2px"}, {"[a b]"}, {"a"}, {"(a b) (c d)"}, {"a, b"}}},
    {"map-module",
     "$m: %0; .x { a: map.get($m, a); b: map-get($m, b); c: map.has-key($m, a); "
     "d: map.keys($m); e: map.values($m); f: map.get(map.merge($m, (c: 3)), c); g: length($m); "
     "h: map.get(map.remove($m, a), b); i: map.get(map.set($m, a, 9), a); "
     "j: map-has-key($m, z); k: inspect($m); }",
     {{"(a: 1, b: 2)"}, {"(a: 1px, b: (c: 2))"}, {"(\"a\": x, b: y)"}, {"(b: 2)"}, {"(a: null)"}}},
    {"nested-maps",
     "$m: (a: (b: (c: %0))); .x { a: map.get($m, a, b, c); b: map.has-key($m, a, b); "
     "c: map.get(map.deep-merge($m, (a: (b: (d: 1)))), a, b, d); d: map.get($m, a, z); }",
     {{"1px"}, {"\"s\""}, {"red"}, {"(1 2)"}}},
    {"color-module",
     "$c: %0; .x { a: $c; b: color.adjust($c, $lightness: 10%); c: lighten($c, 10%); "
     "d: darken($c, 5%); e: rgba($c, 0.5); f: color.red($c); g: mix($c, white); "
     "h: color.scale($c, $lightness: -20%); i: transparentize($c, 0.3); "
     "j: color.change($c, $alpha: 0.5); k: complement($c); l: invert($c); m: grayscale($c); "
     "n: color.mix($c, #000, 25%); o: saturate($c, 10%); p: alpha($c); q: hue($c); "
     "r: rgba(0, 0, 0, 0.5); s: ie-hex-str($c); t: color.channel($c, \"lightness\", $space: hsl); "
     "u: opacify($c, 0.1); v: adjust-hue($c, 30deg); }",
     {{"#0d6efd"},
      {"red"},
      {"rgb(10, 20, 30)"},
      {"hsl(120, 50%, 50%)"},
      {"#abc"},
      {"rgba(0, 0, 0, 0.5)"},
      {"#FFF"},
      {"transparent"}}},
    {"color-forms",
     "$c: %0; .x { a: $c; b: rgba($c, 1); c: color.adjust($c, $red: 0); d: ($c); }",
     {{"#FFF"},
      {"#ffffff"},
      {"RED"},
      {"rgb(255 0 0)"},
      {"#ff000080"},
      {"hsla(0, 100%, 50%, 0.3)"},
      {"black"}}},
    {"meta-module",
     "$v: %0; .x { a: meta.type-of($v); b: type-of($v); c: meta.inspect($v); d: if($v, yes, no); "
     "e: meta.function-exists(darken); f: variable-exists(v); g: global-variable-exists(v); "
     "h: meta.mixin-exists(m); i: unitless(1); j: comparable(1px, 1in); }",
     {{"1px"}, {"\"s\""}, {"s"}, {"(a: 1)"}, {"a b"}, {"true"}, {"null"}, {"#fff"}, {"(1, 2)"}}},
    {"if-function",
     ".x { a: if(%0, b, c); b: if(not %0, 1px, 2px); }",
     {{"true"}, {"false"}, {"null"}, {"0"}, {"\"\""}, {"1px == 1px"}}},
    {"function-arguments",
     "@function f($a, $b: %1) { @return $a * $b; } .x { w: f(%0); v: f(%0, 3); "
     "k: f($b: 2, $a: %0); }",
     {{"2px", "2"}, {"1.5", "3px"}, {"10%", "0.5"}, {"1", "1"}}},
    {"function-branches",
     "@function pick($x) { @if $x > 2 { @return big; } @else if $x == 2 { @return mid; } "
     "@return small; } .x { a: pick(%0); }",
     {{"1"}, {"2"}, {"3"}, {"2.0"}, {"-1"}}},
    {"function-each",
     "@function sum($list) { $t: 0; @each $x in $list { $t: $t + $x; } @return $t; } "
     ".x { a: sum(%0); }",
     {{"(1 2 3)"}, {"(1px 2px)"}, {"(1.5 2.5)"}, {"(4,)"}}},
    {"function-for",
     "@function tri($n) { $t: 0; @for $i from 1 through $n { $t: $t + $i; } @return $t; } "
     ".x { a: tri(%0); }",
     {{"1"}, {"3"}, {"5"}}},
    {"function-while",
     "@function halve($n) { @while $n > 10 { $n: math.div($n, 2); } @return $n; } "
     ".x { a: halve(%0); }",
     {{"100"}, {"7"}, {"64px"}}},
    {"function-recursion",
     "@function fact($n) { @if $n <= 1 { @return 1; } @return $n * fact($n - 1); } "
     ".x { a: fact(%0); }",
     {{"1"}, {"4"}, {"6"}}},
    {"function-list-result",
     "@function pair($a) { @return ($a, $a * 2); } .x { a: nth(pair(%0), 2); b: pair(%0); }",
     {{"1px"}, {"3"}}},
    {"function-rem",
     "@function rem($px, $base: 16px) { @return math.div($px, $base) * 1rem; } "
     ".x { a: rem(%0); b: rem(%0, 10px); }",
     {{"24px"}, {"16px"}, {"8px"}, {"1px"}}},
    {"function-map-lookup",
     "$sizes: (sm: 1px, md: 2px); @function size($k) { @return map-get($sizes, $k); } "
     ".x { a: size(%0); }",
     {{"sm"}, {"md"}, {"lg"}}},
    {"function-return-in-each",
     "@function find($l, $v) { @each $x in $l { @if $x == $v { @return index($l, $x); } } "
     "@return null; } .x { a: find(a b c, %0); }",
     {{"a"}, {"c"}, {"z"}}},
    {"function-string",
     "@function tag($n) { @return \"t-#{$n}\"; } .x { content: tag(%0); }",
     {{"a"}, {"1"}, {"\"q\""}}},
    {"each-list",
     "@each $n in %0 { .m-#{$n} { margin: $n; } }",
     {{"1px 2px"}, {"a, b"}, {"(small, large)"}, {"x"}}},
    {"each-map",
     "$m: %0; @each $k, $v in $m { .t-#{$k} { w: $v; } }",
     {{"(a: 1px, b: 2px)"}, {"(sm: 576px, md: 768px, lg: 992px)"}}},
    {"each-destructure",
     "@each $a, $b in %0 { .d-#{$a} { v: $b; } }",
     {{"(x 1px, y 2px)"}, {"(p q r)"}}},
    {"for",
     "@for $i from %0 %1 { .n-#{$i} { order: $i; w: $i * 10px; } }",
     {{"1", "through 3"}, {"1", "to 3"}, {"3", "through 1"}, {"0", "through 0"}}},
    {"while",
     "$i: %0; @while $i > 0 { .w-#{$i} { width: 10px * $i; } $i: $i - 1; }",
     {{"3"}, {"1"}, {"0"}}},
    {"top-level-if",
     "$v: %0; @if %1 { .a { b: yes; } } @else { .a { b: no; } }",
     {{"true", "$v"},
      {"null", "$v"},
      {"0", "$v"},
      {"\"\"", "$v"},
      {"1px", "$v == 1px"},
      {"a", "not $v"},
      {"3", "$v and 2"},
      {"false", "$v or 1"}}},
    {"mixin-arguments",
     "@mixin box($w, $h: %1) { width: $w; height: $h; } .x { @include box(%0); } "
     ".y { @include box($h: 1px, $w: %0); }",
     {{"2px", "3px"}, {"10%", "auto"}, {"1em", "$w * 2"}}},
    {"mixin-content",
     "@mixin hover { &:hover { @content; } } .x { @include hover { color: %0; } }",
     {{"red"}, {"#fff"}}},
    {"mixin-content-arguments",
     "@mixin each-size($sizes) { @each $s in $sizes { .s-#{$s} { @content($s); } } } "
     "@include each-size(%0) using ($s) { width: $s; }",
     {{"1px 2px"}, {"5%"}}},
    {"mixin-branches",
     "@mixin tone($t) { @if $t == dark { color: black; } @else { color: white; } } "
     ".x { @include tone(%0); }",
     {{"dark"}, {"light"}, {"\"dark\""}}},
    {"mixin-variadic",
     "@mixin shadows($s...) { box-shadow: $s; } .x { @include shadows(%0); }",
     {{"1px 1px red, 2px 2px blue"}, {"none"}}},
    {"mixin-nested-includes",
     "@mixin a($x) { margin: $x; } @mixin b($x) { @include a($x * 2); padding: $x; } "
     ".x { @include b(%0); }",
     {{"1px"}, {"3"}}},
    {"mixin-media",
     "@mixin bp($w) { @media (min-width: $w) { @content; } } .x { @include bp(%0) { color: red; } "
     "}",
     {{"576px"}, {"48em"}}},
    {"mixin-default-global",
     "$g: %0; @mixin m($p: $g) { p: $p; } .x { @include m; } .y { @include m(2px); }",
     {{"1px"}, {"a b"}}},
    {"mixin-in-loop",
     "@mixin m($x) { .i-#{$x} { w: $x; } } @each $x in %0 { @include m($x); }",
     {{"1 2"}, {"a"}}},
    {"selector-interpolation",
     "$n: %0; .a-#{$n} { b: c; } .#{$n} { b: d; } #{$n}-x { e: f; } .p:not(.#{$n}) { g: h; }",
     {{"x"}, {"\"y\""}, {"q1"}}},
    {"property-interpolation",
     "$p: %0; .x { #{$p}: 1px; #{$p}-top: 2px; margin-#{$p}: 3px; }",
     {{"left"}, {"\"right\""}, {"padding"}}},
    {"value-interpolation",
     "$a: %0; .x { w: #{$a}; v: #{$a + 1}; c: calc(100% - #{$a}); u: #{$a}px; }",
     {{"2"}, {"1.5px"}, {"10"}}},
    {"media-interpolation",
     "$bp: %0; @media (min-width: #{$bp}) { .x { y: z; } } @media (max-width: $bp) { .y { z: w; } "
     "}",
     {{"576px"}, {"40em"}}},
    {"parent-selector",
     "$c: %0; .x { &-a { color: $c; } & + & { d: $c; } .y & { e: $c; } }",
     {{"red"}, {"1px"}}},
    {"scoping",
     "$a: %0; .x { $a: %1; b: $a; } .y { b: $a; } .z { $a: %1 !global; } .w { b: $a; }",
     {{"1px", "2px"}, {"a", "b"}}},
    {"defaults",
     "$a: %0; $a: %1 !default; $b: null; $b: %1 !default; .x { a: $a; b: $b; }",
     {{"1px", "2px"}, {"null", "x"}}},
    {"placeholder", "%p { color: %0; } .x { @extend %p; }", {{"red"}, {"1px"}}},
    {"slash",
     "$a: %0; .x { font: $a/1.5 serif; w: math.div($a, 4); g: (1 / 2); h: 1 / 2; }",
     {{"12px"}, {"16px"}}},
    {"nested-properties", ".x { font: { family: %0; size: 12px; } }", {{"serif"}, {"\"A B\""}}},
    {"nested-media", ".x { @media screen { color: %0; } }", {{"red"}, {"1px"}}},
    {"unit-conversion",
     ".x { a: 1in + %0; b: %0 + 1cm; c: math.compatible(1in, %0); d: math.div(%0, 1px); }",
     {{"10px"}, {"2pt"}, {"1mm"}, {"1q"}}},
    {"important", "$a: %0; .x { b: $a !important; }", {{"1px"}, {"red"}}},
    {"boolean-operators",
     ".x { a: %0 == %1; b: %0 != %1; c: not %0; d: %0 and %1; e: %0 or %1; }",
     {{"1px", "1px"}, {"a", "\"a\""}, {"true", "false"}, {"null", "0"}}},
    {"nested-math",
     ".x { a: math.div(math.round(math.div(%0, 3) * 100), 100); }",
     {{"10"}, {"1px"}}},
    {"loud-comment", "$a: %0; /* a #{$a} */ .x { b: $a; }", {{"1px"}, {"\"q\""}}},
    {"custom-properties",
     "$v: %0; .x { --a: $v; --b: #{$v}; --c: #{$v} $v; w: $v; }",
     {{"1px"}, {"red"}, {"\"s\""}}},
    {"custom-properties-in-loops",
     "@each $x in %0 { .c-#{$x} { --v: $x; --w: #{$x}; } }",
     {{"a b"}, {"1"}}},
    {"custom-properties-in-mixins",
     "@mixin m($p) { --p: $p; --q: #{$p}; } .x { @include m(%0); }",
     {{"1px"}, {"a b"}}},
    {"at-rules",
     "$v: %0; @supports (display: grid) { .y { w: $v; } } .z { @at-root .q { w: $v; } } "
     "@media screen and (min-width: $v) { .m { a: $v; } }",
     {{"10px"}, {"2em"}}},
    {"if-in-loop",
     "@each $n in %0 { @if $n == a { .a-#{$n} { k: first; } } @else if $n == \"b\" { "
     ".b-#{$n} { k: second; } } @else { .o-#{$n} { k: other; } } }",
     {{"a b c"}, {"(\"a\", b)"}}},
    {"loop-arithmetic",
     "@for $i from 1 through %0 { .c-#{$i} { w: math.div(100%, $i); h: $i * 1.5px; "
     "c: rgba(0, 0, 0, math.div($i, 10)); } }",
     {{"3"}, {"1"}}},
    {"mixin-global",
     "$t: %0; @mixin set($v) { $t: $v !global; } .x { @include set(%1); a: $t; } .y { a: $t; }",
     {{"1px", "2px"}, {"a", "b"}}},
    {"function-list-return",
     "@function spread($a, $b) { @return $a $b, $b $a; } .x { a: spread(%0, %1); "
     "b: nth(spread(%0, %1), 2); c: length(spread(%0, %1)); }",
     {{"1px", "2px"}, {"a", "b"}}},
    {"function-division",
     "@function ratio($a, $b) { @return math.div($a, $b); } .x { a: ratio(%0, %1); "
     "b: percentage(ratio(%0, %1)); }",
     {{"1", "4"}, {"1", "3"}, {"10px", "2"}}},
    {"map-loop-function",
     "$m: %0; @function total($map) { $t: 0; @each $k, $v in $map { $t: $t + $v; } @return $t; } "
     ".x { a: total($m); b: map.keys($m); }",
     {{"(a: 1, b: 2)"}, {"(a: 1px, b: 2px, c: 3px)"}}},
    {"selector-functions-in-interpolation",
     "$n: %0; .#{string.to-lower-case($n)} { a: b; } .p-#{str-length($n)} { c: d; }",
     {{"ABC"}, {"\"Q\""}}},
    {"include-arguments-expressions",
     "@mixin m($a, $b) { a: $a; b: $b; } .x { @include m(%0 * 2, %0 + %0); } "
     ".y { @include m($b: -%0, $a: (%0)); }",
     {{"1px"}, {"3"}, {"-2"}}},
    {"nested-content",
     "@mixin outer { .o { @content; } } @mixin inner($c) { @include outer { color: $c; @content; } "
     "} "
     ".x { @include inner(%0) { margin: 0; } }",
     {{"red"}, {"#abc"}}},
    {"each-map-functions",
     "$m: %0; @each $k in map.keys($m) { .k-#{$k} { v: map.get($m, $k); } }",
     {{"(a: 1px, b: 2px)"}, {"(x: red)"}}},
    {"while-function",
     "@function steps($n) { $l: (); @while $n > 0 { $l: append($l, $n); $n: $n - 1; } @return $l; "
     "} "
     ".x { a: steps(%0); b: length(steps(%0)); }",
     {{"3"}, {"1"}}},
    {"strings-in-lists",
     "$l: %0; .x { a: $l; b: nth($l, 1); c: \"#{nth($l, 1)}\"; d: index($l, \"b\"); }",
     {{"\"a\" \"b\""}, {"'a', b"}}},
};

// `template_text` with "%N" replaced by `row[N]`.
std::string instantiate(std::string_view template_text, const std::vector<std::string_view>& row) {
  std::string out;
  for (std::size_t at = 0; at < template_text.size(); ++at) {
    const char byte = template_text[at];
    // The bound check comes first, so a percent sign at the very end is copied as text rather than
    // read past.
    if (byte == '%' && at + 1 < template_text.size() && template_text[at + 1] >= '0' &&
        template_text[at + 1] <= '9') {
      // The pre-increment steps onto the digit and the loop's own increment steps past it, so
      // "f(%0, 3)" with "2px" becomes "f(2px, 3)". Since `at` throws on a missing index, a row
      // that is too short ends the test with an exception instead of a broken program.
      out += row.at(static_cast<std::size_t>(template_text[++at] - '0'));
    } else {
      // Only template characters are examined. An inserted value such as "10%" goes straight to
      // `out` and is not searched for placeholders again.
      out += byte;
    }
  }
  return out;
}

// The indented form of a one-line SCSS program: its tokens' ";", "{" and
// "}" (never one inside an interpolation or a string, which lex apart)
// end statements, each written on its own line two spaces per open block.
std::string indented(std::string_view scss) {
  // Walks the tokens once and cuts the source at each delimiter. For example ".x { a: 1; }" gives
  // ".x" on one line and "a: 1" on the next, indented by two spaces.
  std::string sass;
  std::size_t depth = 0;
  // Offset just after the last delimiter, where the next statement begins.
  std::size_t start = 0;
  for (const auto& token : zavel_parser::parse::tokenize(scss, StyleDialect::Scss).tokens) {
    const SyntaxKind kind = token.kind;
    if (kind != SyntaxKind::Semicolon && kind != SyntaxKind::LeftBrace &&
        kind != SyntaxKind::RightBrace) {
      continue;
    }
    const std::string_view statement =
        zavel_value_lattice::trim_white_space(scss.substr(start, token.range.start - start));
    // Written before the depth changes, so a header that ends at "{" stands at the outer level and
    // its contents one level deeper. The text between a ";" and the "}" after it is only white
    // space and must not produce an empty line.
    if (!statement.empty()) sass.append(2 * depth, ' ').append(statement).append("\n");
    // Skipping past the delimiter is what keeps semicolons and braces out of the indented text.
    start = token.range.end;
    if (kind == SyntaxKind::LeftBrace) ++depth;
    // The depth is unsigned, so a stray closing brace must not take it below zero, where it would
    // wrap and ask for an enormous indent.
    if (kind == SyntaxKind::RightBrace && depth > 0) --depth;
  }
  // Text after the last delimiter is not written, so the input has to end each statement with ";"
  // or "}".
  return sass;
}

// Sass wants @use ahead of other rules, so this goes in front of each body exactly once, also when
// a body joins several constructs. Each statement ends in a semicolon, which lets `indented` put
// it on a line of its own.
constexpr std::string_view MODULES =
    "@use \"sass:math\"; @use \"sass:list\"; @use \"sass:map\"; @use \"sass:string\"; "
    "@use \"sass:color\"; @use \"sass:meta\"; ";

struct Program {
  // Used in failure messages and as the key into the listed differences, so it includes the syntax
  // suffix of generated programs.
  std::string name;
  // The bootstrap programs rely on this default, as they are built without naming a dialect.
  StyleDialect dialect = StyleDialect::Scss;
  std::string source;
};

// Every row of every construct, then seeded pairs and triples of them, so
// that the steps meet one another; each in both syntaxes.
std::vector<Program> generated_programs() {
  // Runs parallel to `bodies`: the same index names a body and holds its text.
  std::vector<std::string> names;
  std::vector<std::string> bodies;
  for (const Construct& construct : CONSTRUCTS) {
    for (std::size_t row = 0; row < construct.rows.size(); ++row) {
      names.push_back(std::string(construct.name) + "#" + std::to_string(row));
      bodies.push_back(instantiate(construct.scss, construct.rows[row]));
    }
  }
  // The fixed seed repeats the same engine output on each run. The standard does not fix how
  // uniform_int_distribution maps that output, so another standard library may pick other rows for
  // the mixes.
  std::mt19937 random(84);
  // Taken before any mix is appended, so picks come from the single rows and a mix is never built
  // from an earlier mix.
  const std::size_t singles = names.size();
  for (std::size_t seed = 0; seed < 120; ++seed) {
    std::string name = "mix";
    std::string body;
    // Alternates between 2 and 3, which makes 60 pairs and 60 triples out of the 120 rounds.
    const std::size_t count = 2 + seed % 2;
    for (std::size_t at = 0; at < count; ++at) {
      // Both bounds are inclusive, hence the minus one, which also requires the table to hold at
      // least one row. The same row may be drawn twice in one mix.
      const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, singles - 1)(random);
      name += "+" + names[pick];
      // The bodies share one top level, so a variable such as `$a` set by the first is visible to
      // the next and may be assigned again there. Mixes thereby test state that a single row
      // cannot.
      body += (body.empty() ? "" : " ") + bodies[pick];
    }
    names.push_back(std::move(name));
    bodies.push_back(std::move(body));
  }
  std::vector<Program> programs;
  for (std::size_t at = 0; at < names.size(); ++at) {
    // The indented program is derived from this same text, modules included, so both syntaxes
    // state the same program.
    const std::string scss = std::string(MODULES) + bodies[at];
    programs.push_back(
        {.name = names[at] + " scss", .dialect = StyleDialect::Scss, .source = scss});
    programs.push_back(
        {.name = names[at] + " sass", .dialect = StyleDialect::Sass, .source = indented(scss)});
  }
  // Two programs for each body, the SCSS one directly before its indented form.
  return programs;
}

// Needs the npm packages in place under the source tree. The path also serves as the folder in
// which the bootstrap texts are compiled.
fs::path bootstrap_root() { return fs::path(ZAVEL_SOURCE_DIR) / "node_modules/bootstrap/scss"; }

// A file that cannot be opened yields an empty string and no error, so existence has to be checked
// by the caller where it matters.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The top-level statements of `scss`, each with the comments before it:
// the text cut after every ";" and "}" that closes depth 0.
std::vector<std::string> top_level_statements(std::string_view scss) {
  // Used to take `_functions.scss` apart. Each piece is a slice of the original text, so
  // formatting and comments reach the evaluator unchanged.
  std::vector<std::string> statements;
  std::size_t depth = 0;
  std::size_t start = 0;
  for (const auto& token : zavel_parser::parse::tokenize(scss, StyleDialect::Scss).tokens) {
    // The depth is updated before the test for an end, so the "}" that returns to depth 0 already
    // counts as closing its statement.
    if (token.kind == SyntaxKind::LeftBrace) ++depth;
    if (token.kind == SyntaxKind::RightBrace && depth > 0) --depth;
    const bool ends = (token.kind == SyntaxKind::RightBrace || token.kind == SyntaxKind::Semicolon);
    // In "@function f($a) { @return $a; } $b: 1;" the first semicolon is at depth 1 and passed
    // over. The cuts fall after the "}" and after the last ";". A top-level @if and its @else
    // would come out as two statements.
    if (!ends || depth != 0) continue;
    statements.emplace_back(scss.substr(start, token.range.end - start));
    // The next piece starts right after the terminator, so comments and blank lines between two
    // statements go to the later one. Whatever follows the final terminator is left out.
    start = token.range.end;
  }
  return statements;
}

// Uses of bootstrap's functions and mixins with static arguments, by the
// name the statement declares.
struct LibraryUse {
  // The key differs between the two tables: the function's name in FUNCTION_USES, the partial's
  // file name with underscore and extension in MIXIN_USES.
  std::string_view name;
  // Appended after the declaration it exercises. Arguments are literal values, so that there is
  // something for the evaluation to fold.
  std::string_view use;
};

// A function without an entry is still tested, but only as a bare declaration with no call.
constexpr LibraryUse FUNCTION_USES[] = {
    {"tint-color", ".u { a: tint-color(#0d6efd, 20%); b: tint-color(red, 0%); }"},
    {"shade-color", ".u { a: shade-color(#dc3545, 10%); }"},
    {"add", ".u { a: add(1rem, 2px); b: add(1px, 2px); c: add(0, 2px); d: add(1px, 2px, false); }"},
    {"subtract", ".u { a: subtract(10px, 2px); b: subtract(1rem, 2px); c: subtract(0, 2px); }"},
    {"divide", ".u { a: divide(10px, 3); b: divide(100%, 4); }"},
    {"luminance", ".u { a: luminance(#0d6efd); b: luminance(#fff); }"},
    {"to-rgb", ".u { a: to-rgb(#198754); }"},
    {"str-replace", ".u { a: str-replace(\"a-b-c\", \"-\", \"_\"); b: str-replace(abc, b); }"},
    {"opaque", ".u { a: opaque(#fff, rgba(0, 0, 0, 0.5)); }"},
    {"rgba-css-var", ".u { a: rgba-css-var(primary, bg); b: rgba-css-var(\"body\", text); }"},
    {"varify", ".u { a: varify(a b); }"},
    {"negativify-map", ".u { a: inspect(negativify-map((0: 0, 1: 1rem))); }"},
    {"map-get-multiple", ".u { a: inspect(map-get-multiple((a: 1, b: 2, c: 3), (a, c))); }"},
    {"escape-svg", ".u { a: escape-svg(url(\"data:image/svg+xml,<svg fill='#fff'></svg>\")); b: "
                   "escape-svg(x); }"},
};

// What bootstrap's mixins read of its variables.
constexpr std::string_view MIXIN_SETTINGS =
    "$enable-rounded: true; $enable-shadows: true; $enable-gradients: true; "
    "$enable-transitions: true; $enable-reduced-motion: true; $enable-caret: true; "
    "$enable-important-utilities: true; $border-radius: .375rem; $box-shadow: 0 .5rem 1rem red; "
    "$transition-base: all .2s ease-in-out; $gradient: linear-gradient(180deg, white, black); "
    "$grid-breakpoints: (xs: 0, sm: 576px, md: 768px, lg: 992px); $caret-width: .3em; "
    "$caret-vertical-align: .255em; $caret-spacing: .255em; $btn-border-width: 1px;\n";

// One entry may include several mixins of its partial. A partial without an entry is compiled with
// the settings alone.
constexpr LibraryUse MIXIN_USES[] = {
    {"_border-radius.scss", ".u { @include border-radius(4px); @include border-top-radius(2px); "
                            "@include border-end-radius(0); @include border-radius(4px, 0); }"},
    {"_box-shadow.scss", ".u { @include box-shadow(0 1px 2px red, inset 0 0 1px blue); }"},
    {"_transition.scss", ".u { @include transition(color .15s, opacity .3s); }"},
    {"_clearfix.scss", ".u { @include clearfix(); }"},
    {"_text-truncate.scss", ".u { @include text-truncate(); }"},
    {"_visually-hidden.scss",
     ".u { @include visually-hidden(); @include visually-hidden-focusable(); }"},
    {"_gradients.scss", ".u { @include gradient-bg(blue); @include gradient-x(red, blue); "
                        "@include gradient-y(red, blue, 10%, 90%); @include gradient-striped(); }"},
    {"_resize.scss", ".u { @include resizable(both); }"},
    {"_image.scss", ".u { @include img-fluid(); }"},
    {"_lists.scss", ".u { @include list-unstyled(); }"},
    {"_breakpoints.scss", ".u { @include media-breakpoint-up(md) { color: red; } "
                          "@include media-breakpoint-down(lg) { color: blue; } "
                          "@include media-breakpoint-between(sm, lg) { color: green; } "
                          "@include media-breakpoint-only(xs) { color: gray; } }"},
    {"_color-scheme.scss", ".u { @include color-scheme(dark) { color: white; } }"},
    {"_caret.scss", ".u { @include caret(); @include caret(up); @include caret-down(); }"},
    {"_deprecate.scss", ".u { @include deprecate(\"x\", \"v1\", \"v2\", false); }"},
};

// Taking the array by reference lets the compiler deduce its length, so both tables share one
// lookup without a separate count.
template <std::size_t N>
std::string_view use_of(const LibraryUse (&uses)[N], std::string_view name) {
  for (const LibraryUse& use : uses) {
    if (use.name == name) return use.use;
  }
  // The empty view turns into an empty string at the callers, which then append nothing.
  return {};
}

// The name a top-level `@function` or `@mixin` statement declares.
std::string_view declared_name(std::string_view statement) {
  // The keyword is searched for throughout the statement, not just at its start, because each
  // piece from top_level_statements may begin with comments.
  for (const std::string_view keyword : {"@function ", "@mixin "}) {
    const std::size_t at = statement.find(keyword);
    if (at == std::string_view::npos) continue;
    const std::size_t start = at + keyword.size();
    // The name runs from behind the keyword to the opening parenthesis: "@function
    // tint-color($color, $weight)" gives "tint-color".
    return statement.substr(start, statement.find('(', start) - start);
  }
  return {};
}

// bootstrap 5's partials as they are, each function of `_functions.scss` on
// its own with a use of it, and each mixin partial with the settings its
// mixins read and includes of them.
std::vector<Program> bootstrap_programs() {
  const fs::path root = bootstrap_root();
  // An empty list signals that bootstrap is not installed. The test turns that into a failure, and
  // the generated programs still run.
  if (!fs::exists(root / "_functions.scss")) return {};
  std::vector<Program> programs;
  // These partials are taken whole and without any added use, so they test declarations and
  // variables as a library ships them.
  for (const char* partial : {"_functions.scss", "_variables.scss", "_variables-dark.scss",
                              "_maps.scss", "_mixins.scss"}) {
    programs.push_back(
        {.name = std::string("bootstrap ") + partial, .source = read_file(root / partial)});
  }
  const std::string functions = read_file(root / "_functions.scss");
  for (const std::string& statement : top_level_statements(functions)) {
    const std::string_view name = declared_name(statement);
    // Statements that declare neither a function nor a mixin, such as variable assignments, are
    // not made into programs.
    if (name.empty()) continue;
    // Only this one declaration and its use go into the program. Other functions of the same
    // partial are not defined in it.
    programs.push_back({.name = "bootstrap function " + std::string(name),
                        .source = statement + "\n" + std::string(use_of(FUNCTION_USES, name))});
  }
  std::vector<fs::path> mixins;
  for (const auto& entry : fs::directory_iterator(root / "mixins")) mixins.push_back(entry.path());
  // Directory iteration has no guaranteed order. Sorting keeps the programs, and with them the
  // order of failure messages, the same from run to run.
  std::ranges::sort(mixins);
  for (const fs::path& mixin : mixins) {
    const std::string name = mixin.filename().string();
    // The order is needed: the settings must be set before the mixins read them, and a mixin must
    // be declared before the use includes it.
    programs.push_back({.name = "bootstrap mixins/" + name,
                        .source = std::string(MIXIN_SETTINGS) + read_file(mixin) + "\n" +
                                  std::string(use_of(MIXIN_USES, name))});
  }
  return programs;
}

// Works in two passes. The first evaluates each program and collects two questions for each one
// that was rewritten, the second goes through the answers in the same order and compares the CSS.
TEST(ScssDifferentialSass, EvaluatedProgramsCompileAsWritten) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  std::vector<Program> programs = generated_programs();
  // Marks the border between the two groups: indices below it are generated programs, the rest
  // come from bootstrap.
  const std::size_t generated = programs.size();
  std::vector<Program> library = bootstrap_programs();
  // Not fatal, so a missing bootstrap is reported while the generated programs are still compared.
  EXPECT_FALSE(library.empty()) << "bootstrap 5 is missing from node_modules";
  // Moves the programs out but leaves the vector's size as it was, which the summary line at the
  // end prints.
  for (Program& program : library) programs.push_back(std::move(program));

  std::vector<SassCase> cases;
  // Maps a position among the rewritten programs to an index in `programs`. Entry k belongs to
  // cases 2k and 2k + 1 and to outputs[k], so these containers must grow together.
  std::vector<std::size_t> rewritten;
  std::vector<std::string> outputs;
  std::size_t declined = 0;
  std::size_t library_rewritten = 0;
  for (std::size_t at = 0; at < programs.size(); ++at) {
    const Program& program = programs[at];
    const auto record = derive_static_stylesheet_module_evaluation(program.source, program.dialect);
    // A result equal to the source would only compare a text with itself, so it counts as
    // declined, just like no result at all.
    if (!record || record->native_edit_output == program.source) {
      ++declined;
      continue;
    }
    // The record offers its result in two fields. They must agree, because only native_edit_output
    // is sent to sass below.
    EXPECT_EQ(record->native_edit_output, record->evaluated_css) << program.name;
    const std::string key = program.dialect == StyleDialect::Sass ? "indented" : "source";
    const bool in_library = at >= generated;
    // The "fileText" question is a path, a line feed and the text that takes the place of that
    // file. A path inside bootstrap's scss folder lets relative imports in the partials, such as
    // those of `_mixins.scss`, resolve as they do for the library.
    const std::string path = (bootstrap_root() / "zavel-differential.scss").string() + "\n";
    // The program as written goes first and the evaluated text second. The comparison loop depends
    // on that order.
    cases.push_back({in_library ? "fileText" : key, (in_library ? path : "") + program.source});
    cases.push_back(
        {in_library ? "fileText" : key, (in_library ? path : "") + record->native_edit_output});
    if (in_library) ++library_rewritten;
    rewritten.push_back(at);
    outputs.push_back(record->native_edit_output);
  }
  // Asks all questions in a single call after the loop instead of starting the compiler for each
  // program.
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  // Fatal, because the loop below dereferences the answers.
  ASSERT_TRUE(answers) << answers.error();
  const auto listed =
      zavel_scss_eval::testing::listed_sass_differences("scss_sass_differences.txt");
  std::size_t compared = 0;
  std::size_t refused = 0;
  for (std::size_t at = 0; at < rewritten.size(); ++at) {
    const Program& program = programs[rewritten[at]];
    // The third rewritten program, at 2, finds its answers at 4 and 5.
    const auto& written = (*answers)[2 * at];
    const auto& evaluated = (*answers)[2 * at + 1];
    // Without CSS for the written program there is nothing to compare against, so the evaluated
    // text is not judged either.
    if (!written.contains("css")) {
      ++refused;  // sass refuses the program itself
      continue;
    }
    // Counted before the verdict, so programs with a listed or failing difference are included.
    ++compared;
    // The `contains` test has to come first, since reading a missing key of a constant JSON object
    // is undefined. An evaluated text that sass refuses falls through to the checks below as a
    // difference.
    if (evaluated.contains("css") && evaluated["css"] == written["css"]) continue;
    // The full name is needed, so an entry for "slash#0 scss" does not excuse "slash#0 sass".
    if (listed.contains(program.name)) continue;
    // Does not stop the loop, so one run shows each unlisted difference. When sass refused the
    // evaluated text, the last part prints its whole answer, error included, in place of the CSS.
    ADD_FAILURE() << program.name << "\n"
                  << program.source << "\n---- evaluated:\n"
                  << outputs[at] << "\n---- sass on the program:\n"
                  << written["css"].get<std::string>() << "\n---- sass on the evaluated text:\n"
                  << (evaluated.contains("css") ? evaluated["css"] : evaluated).dump();
  }
  // The generator reaches the folds: most programs are rewritten.
  EXPECT_GT(generated, 600u);
  // Keeps the test from passing with nothing to check: if the evaluation declined most programs,
  // the loop above would find few differences simply for lack of pairs.
  EXPECT_GT(compared, 300u);
  // The figures add up: the programs are the sum of declined, compared and refused. A shift
  // between them shows a change in coverage even while the test passes.
  std::cout << "programs " << programs.size() << ", declined " << declined << ", compared "
            << compared << ", refused by sass " << refused << "; of bootstrap's " << library.size()
            << ", rewritten " << library_rewritten << "\n";
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::module_evaluation
