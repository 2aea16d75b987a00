/*
 * Builds the corpus rows from one constant table of SCSS texts. Each entry is used twice: once
 * copied as it stands, and once passed through a converter that rewrites braces and semicolons as
 * lines and indentation. An optional edit then strips the module prefix from one call in the
 * converted text. The converter looks at three bytes and knows no other syntax, so it limits what
 * a table text may contain. A plain CSS row, written by hand, closes the list.
 */
#include "zavel-scss-eval/src/control_flow/corpus_fixtures.hpp"

#include "zavel-value-lattice/src/lib.hpp"

#include <string_view>

namespace zavel_scss_eval::control_flow::corpus_fixtures {
namespace {

using zavel_syntax::StyleDialect;

// The views point at string literals, which live as long as the program; the rows copy them into
// strings of their own. An entry that leaves out the last member gets an empty view, which means
// its indented text is used unedited.
struct Situation {
  std::string_view name;
  std::string_view scss;
  /// A module function the indented row calls by its global name: the rows
  /// must compile as they stand, and a module member needs a «@use» first.
  std::string_view global_call_in_sass = {};
};

// Entry order is row order in both halves of the corpus, and the name forms both ids, so it has to
// be unique. A text may use ";", "{" and "}" only as statement and block marks: an interpolation
// such as "#{$i}" would be cut into separate lines. Commas, colons and parentheses pass through
// untouched.
constexpr Situation SITUATIONS[] = {
    {"branch-if-else",
     "$enabled: true; @if $enabled { .on { color: green; } } @else { .off { color: gray; } }"},
    {"static-while-loop", "$i: 0; @while $i < 3 { $i: $i + 1; .n { order: $i; } }"},
    {"static-while-finite-set-bound",
     "@each $limit in 2, 4 { $i: 0; @while $i < $limit { $i: $i + 1; .n { order: $i; } } }"},
    {"static-for-return", "@function pick($target) { @for $i from 1 through 3 { @if $i == $target "
                          "{ @return $i; } } @return 0; } .button { z-index: pick(2); }"},
    {"descending-static-for-return",
     "@function pick($target) { @for $i from 3 through 1 { @if $i == $target { @return $i; } } "
     "@return 0; } .button { z-index: pick(2); }"},
    {"static-for-expression-bounds",
     "@function pick($target) { @for $i from 1 + 1 through 1 + 2 { @if $i == $target { @return $i; "
     "} } @return 0; } .button { z-index: pick(1); }"},
    {"static-for-exclusive-bound",
     "@function pick($target) { @for $i from 1 to 3 { @if $i == $target { @return $i; } } @return "
     "0; } .button { z-index: pick(3); }"},
    {"static-for-finite-set-bound",
     "@each $end in 2, 4 { @for $i from 1 through $end { .n { order: $i; } } }"},
    {"static-while-expression-step",
     "@function pick($target) { $step: 1 + 1; $i: 0; @while $i < 6 { @if $i == $target { @return "
     "$i; } $i: $i + $step; } @return 0; } .button { z-index: pick(4); }"},
    {"static-default-function-arguments", "@function offset($value: 1px, $extra: 2px) { @return "
                                          "$value + $extra; } .button { margin: offset(); }"},
    {"static-default-argument-prior-parameter",
     "@function offset($value, $extra: $value + 1px) { @return $extra; } .button { margin: "
     "offset(2px); }"},
    {"static-named-default-argument-prior-parameter",
     "@function offset($value, $extra: $value + 1px) { @return $extra; } .button { margin: "
     "offset($value: 2px); }"},
    {"static-named-function-arguments", "@function pair($left, $right) { @return $left + $right; } "
                                        ".button { margin: pair($right: 2px, $left: 1px); }"},
    {"static-named-argument-default-tail", "@function pair($left, $right: 2px) { @return $left + "
                                           "$right; } .button { margin: pair($left: 1px); }"},
    {"static-hyphen-underscore-function-reference",
     "@function gap($base_value) { @return $base-value + 1px; } .button { margin: gap(2px); }"},
    {"static-hyphen-underscore-named-argument",
     "@function gap($base_value) { @return $base-value + 1px; } .button { margin: gap($base-value: "
     "2px); }"},
    {"static-each-return",
     "@function tone($target) { @each $name, $tone in (primary: red, secondary: blue) { @if $name "
     "== $target { @return $tone; } } @return black; } .button { color: tone(secondary); }"},
    {"static-each-function-source-return",
     "@function pick($target) { @each $item in list.append(1px 2px, 3px) { @if $item == $target { "
     "@return $item; } } @return 0px; } .button { margin: pick(3px); }",
     "list.append"},
    {"static-each-tuple-function-source-return",
     "@function width-for($target) { @each $width, $style in list.zip(1px 2px, solid dashed) { @if "
     "$style == $target { @return $width; } } @return 0px; } .button { margin: width-for(dashed); "
     "}",
     "list.zip"},
    {"nested-static-loop-return",
     "@function collect($target) { @for $i from 1 through 2 { @for $j from 1 through 2 { @if $i == "
     "$target { @return $i + $j; } } } @return 0; } .button { z-index: collect(2); }"},
    {"dynamic-loop-top", "@function collect($count) { @for $i from 1 through $count { @return $i; "
                         "} } .button { z-index: collect(var(--count)); }"},
    {"recursive-mixin-cap", "@mixin again { @include again; } .button { @include again; }"},
    {"mixin-branch-control-flow", "@mixin tone($enabled) { @if $enabled { color: red; } @else { "
                                  "color: blue; } } .button { @include tone(false); }"},
    {"mixin-loop-control-flow",
     "@mixin items() { @for $i from 1 through 3 { order: $i; } } .button { @include items(); }"},
    {"static-named-mixin-arguments", "@mixin tone($color, $gap: 1px) { color: $color; margin: "
                                     "$gap; } .button { @include tone($gap: 2px, $color: blue); }"},
    {"static-named-mixin-default-tail", "@mixin tone($color, $gap: 2px) { color: $color; margin: "
                                        "$gap; } .button { @include tone($color: blue); }"},
    {"static-mixin-default-argument-prior-parameter",
     "@mixin tone($color, $border: $color) { color: $color; border-color: $border; } .button { "
     "@include tone(blue); }"},
    {"static-named-mixin-default-argument-prior-parameter",
     "@mixin tone($color, $border: $color) { color: $color; border-color: $border; } .button { "
     "@include tone($color: blue); }"},
    {"static-mixin-content-block", "@mixin tone($color) { @content; color: $color; } .button { "
                                   "@include tone(red) { background: white; } }"},
    {"static-mixin-content-arguments", "@mixin apply($color) { @content($color); } .button { "
                                       "@include apply(red) using ($tone) { color: $tone; } }"},
    {"static-mixin-content-expression-arguments",
     "@mixin apply($color, $gap) { @content($color, $gap + 1px); } .button { @include apply(red, "
     "1px) using ($tone, $space) { color: $tone; margin: $space; } }"},
    {"static-mixin-content-nested-include",
     "@mixin spacing($gap) { margin: $gap; } @mixin apply($gap) { @content($gap); color: blue; } "
     ".button { @include apply(2px) using ($space) { @include spacing($space); background: white; "
     "} }"},
    {"static-nested-mixin-include",
     "@mixin spacing($gap) { margin: $gap; } @mixin tone($gap, $color: red) { @include "
     "spacing($gap); color: $color; } .button { @include tone(2px, blue); }"},
    {"static-hyphen-underscore-mixin-include",
     "@mixin tone_color($color) { color: $color; } .button { @include tone-color(green); }"},
};
// Adding or removing an entry stops the build here until the count is updated. The row total
// follows from it, 2 * 34 + 1 = 69, and the header states both numbers.
static_assert(std::size(SITUATIONS) == 34, "one SCSS and one Sass row per situation");

// The indented form of an SCSS text written with braces and semicolons: a
// ";" ends a statement, a "{" ends one (the prelude) and opens a block, a "}"
// ends one and closes the block; each non-empty trimmed statement becomes a
// line indented two spaces per open block. Enough for the corpus, which has
// no strings, comments or interpolation that hold those characters.
std::string indented_sass_from_scss(std::string_view scss) {
  // For ".a { color: red; }" the "{" emits ".a" at depth 0 and raises the depth to 1, the ";"
  // emits "color: red" behind two spaces, and the "}" finds only a blank, emits nothing and
  // returns to depth 0. An "@else" after a "}" therefore lands at the same indentation as its
  // "@if".
  std::string sass;
  std::size_t depth = 0;
  // Index of the first byte that belongs to no finished statement yet.
  std::size_t start = 0;
  // Takes the index of the terminator, or the text's size for the tail. It captures by reference,
  // so it indents by the depth in force at the moment of the call.
  const auto end_statement = [&](std::size_t at) {
    const std::string_view statement =
        zavel_value_lattice::trim_white_space(scss.substr(start, at - start));
    // Moves past the terminator before the empty check returns; otherwise the "}" of a block whose
    // last statement ended in ";" would become part of the next statement.
    start = at + 1;
    if (statement.empty()) return;
    // The line feed goes before each line but the first, which leaves none at the end of the text.
    if (!sass.empty()) sass.push_back('\n');
    sass.append(2 * depth, ' ').append(statement);
  };
  for (std::size_t at = 0; at < scss.size(); ++at) {
    const char byte = scss[at];
    if (byte != ';' && byte != '{' && byte != '}') continue;
    // The statement is emitted before the depth changes, so a prelude is indented like its
    // surroundings, and a last declaration without a semicolon still gets its block's inner
    // indentation.
    end_statement(at);
    if (byte == '{') ++depth;
    // The depth is unsigned, so a "}" with no open block would wrap it to a huge indentation
    // without this guard.
    if (byte == '}' && depth > 0) --depth;
  }
  // Emits text left after the last terminator. When the text ends in "}", start equals the size,
  // which substr accepts, and the empty result adds no line.
  end_statement(scss.size());
  return sass;
}

std::string sass_row_source(const Situation& situation) {
  std::string sass = indented_sass_from_scss(situation.scss);
  const std::string_view call = situation.global_call_in_sass;
  if (call.empty()) return sass;
  const std::size_t at = sass.find(call);
  // For "list.append" the dot is at index 4, so 5 bytes go and "append" stays with its arguments.
  // Only the first occurrence is edited. The npos check matters because erase throws for a
  // position past the end.
  if (at != std::string::npos) sass.erase(at, call.find('.') + 1);
  return sass;
}

}  // namespace

std::vector<ScssControlFlowCorpusRowV0> scss_control_flow_oracle_corpus_rows() {
  std::vector<ScssControlFlowCorpusRowV0> rows;
  rows.reserve(2 * std::size(SITUATIONS) + 1);
  // Two passes instead of one keep the SCSS rows together ahead of the Sass rows, so the row at
  // index i and the one at i + 34 hold the same situation.
  for (const Situation& situation : SITUATIONS) {
    rows.push_back({.id = "scss." + std::string(situation.name),
                    .source = std::string(situation.scss),
                    .dialect = StyleDialect::Scss});
  }
  for (const Situation& situation : SITUATIONS) {
    rows.push_back({.id = "sass." + std::string(situation.name),
                    .source = sass_row_source(situation),
                    .dialect = StyleDialect::Sass});
  }
  rows.push_back({.id = "css.flat-rejected",
                  .source = ".button { color: red; }",
                  .dialect = StyleDialect::Css});
  return rows;
}

}  // namespace zavel_scss_eval::control_flow::corpus_fixtures
