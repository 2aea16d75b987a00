/*
 * Replaces @{name} in selectors, property names and strings with the variable's value and compares
 * the resulting module text. One table of cases serves two tests: the first checks the spliced
 * text itself, the second has Less compile source and result and expects the same output. A last
 * test checks how a position is judged to lie inside a quoted string, which comments and escaped
 * quotes complicate.
 */
#include "zavel-scss-eval/src/less/less_interpolation.hpp"

#include "zavel-scss-eval/tests/less_module.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"

#include "base/tests/node_script.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_interpolation {
namespace {

// The module with its interpolations evaluated; none when they are refused.
std::optional<std::string> interpolated(const std::string& source) {
  // None can come from a module that does not load, from refused interpolations or from edits that
  // do not apply, so a case expecting none does not tell which step gave up.
  const testing::LessModule module{source};
  if (!module.ok || !module.mixins) return std::nullopt;
  auto edits = collect_static_less_interpolation_edits(source, module.tokens, module.context(),
                                                       module.mixin_declaration_ranges(),
                                                       module.ruleset_declaration_ranges());
  if (!edits) return std::nullopt;
  return edits::apply_static_stylesheet_evaluation_edits(source, std::move(*edits));
}

// A text equal to the source means the module was accepted with nothing to splice, while none
// means it was refused as a whole.
struct Case {
  std::string source;
  std::optional<std::string> text;
};

const std::vector<Case>& cases() {
  // Where the reference stands decides: "a b" goes into a string but is refused in the selector
  // .x-@{q}. An escaped string loses its tilde and quotes, so ~"@{name}-x" becomes primary-x.
  // References in a mixin body or in a variable's quoted value stay as written, yet an unquoted
  // "@v: @{name}" refuses the module.
  static const std::vector<Case> table = {
      {"@name: primary; .btn-@{name} { a: b; }", "@name: primary; .btn-primary { a: b; }"},
      {"@name: primary; .@{name} { a: b; }", "@name: primary; .primary { a: b; }"},
      {"@n: 2; .col-@{n}, .x-@{n}-y { a: b; }", "@n: 2; .col-2, .x-2-y { a: b; }"},
      {"@prop: color; .a { @{prop}: red; }", "@prop: color; .a { color: red; }"},
      {"@prop: color; @{prop}: red;", std::nullopt},
      {"@side: left; .a { border-@{side}: 1px; }", std::nullopt},
      {"@name: primary; .a { b: \"url-@{name}.png\"; }",
       "@name: primary; .a { b: \"url-primary.png\"; }"},
      {"@name: primary; .a { b: ~\"@{name}-x\"; }", "@name: primary; .a { b: primary-x; }"},
      {"@name: primary; @v: \"@{name}-x\"; .a { b: 1; }",
       "@name: primary; @v: \"@{name}-x\"; .a { b: 1; }"},
      {"@name: primary; @v: @{name}; .a { b: 1; }", std::nullopt},
      {"@name: primary; .m(@a) { b: @a; } .a { .m(\"@{name}\"); }", std::nullopt},
      {"@q: \"a b\"; .a { b: \"x @{q}\"; }", "@q: \"a b\"; .a { b: \"x a b\"; }"},
      {"@q: \"a b\"; .x-@{q} { b: 1; }", std::nullopt},
      {"@q: ~\"it's\"; .a { b: \"@{q}\"; c: '@{q}'; }", std::nullopt},
      {"@name: primary; /* .x-@{name} { } */ .a { b: 1; }",
       "@name: primary; /* .x-@{name} { } */ .a { b: 1; }"},
      {"@name: primary; .a { b: 1; } /* .x-@{name} {", std::nullopt},
      {"@name: primary; .a { b: \"@{missing}\"; }", std::nullopt},
      {".m(@n) { .x-@{n} { a: b; } } .a { b: 1; }", ".m(@n) { .x-@{n} { a: b; } } .a { b: 1; }"},
      {"@n: 1; .m() { .x-@{n} { a: b; } } .a { b: @{n}; }", std::nullopt},
      {".a { b: \"x\\\\y\"; c: ~\"\\\\\"; }", ".a { b: \"x\\\\y\"; c: ~\"\\\\\"; }"},
      {"@n: a; .a { c: ~\"\\\\9@{n}\"; }", std::nullopt},
  };
  return table;
}

TEST(LessInterpolation, SelectorsPropertyNamesAndStringsAreSpliced) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(interpolated(c.source), c.text);
  }
}

TEST(LessInterpolation, LessPrintsTheInterpolatedTextAsItsSource) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Case& c : cases()) {
    // Refused cases have no text to compile, and unchanged ones would only compare a source with
    // itself.
    if (c.text && *c.text != c.source) pairs.emplace_back(c.source, *c.text);
  }
  testing::expect_less_prints_alike(pairs);
}

TEST(LessInterpolation, AQuotedStringIsOpenFromAfterItsQuoteThroughItsClose) {
  // "^" marks the position asked about; it is not part of the text.
  struct Case {
    std::string_view marked;
    bool inside;
  };
  // The closing quote itself counts as inside and the opening one does not: in a: "x"; the quotes
  // stand at 3 and 5, so 4 and 5 are inside while 3 and 6 are not. A quote within a comment opens
  // nothing, and an unclosed string runs to the end of the text.
  const Case cases[] = {
      {"a: \"^x\";", true},  {"a: ^\"x\";", false},       {"a: \"x^\";", true},
      {"a: \"x\"^;", false}, {"a: 'x\\'^y';", true},      {"/* \"^ */ a", false},
      {"// \"^\na", false},  {"a: \"x\" /* ^", false},    {"a: \"open^", true},
      {"^a: \"x\";", false}, {"a: \"x\"; b: '^';", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    std::string text(c.marked);
    // Once the marker is erased, the same index names the character that followed it, or the end
    // of the text when the marker came last.
    const std::size_t at = text.find('^');
    text.erase(at, 1);
    EXPECT_EQ(static_less_position_is_inside_quoted_string(text, at), c.inside);
    // The ranges object must answer as the single-position function does for the same text.
    EXPECT_EQ(StaticLessQuotedStringRanges(text).contains(at), c.inside);
  }
  // A position far past the end still counts as inside when the string was never closed.
  EXPECT_TRUE(static_less_position_is_inside_quoted_string("a \"xyz", 100));
  EXPECT_FALSE(static_less_position_is_inside_quoted_string("", 0));
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_interpolation
