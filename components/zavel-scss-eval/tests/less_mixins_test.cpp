#include "zavel-scss-eval/src/less/less_mixins.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_mixins {
namespace {

using scss_arguments::StaticScssFunctionArgument;

std::string arguments_text(const std::vector<StaticScssFunctionArgument>& arguments) {
  std::string text;
  for (const auto& argument : arguments) {
    if (!text.empty()) text += "|";
    if (argument.name) text += *argument.name + "=";
    text += argument.value;
  }
  // The parentheses are printed even without arguments, which is why `#ns > .m()` is expected as
  // `#ns() > .m()`.
  return "(" + text + ")";
}

// Each collector's answer as one line per item, "<none>" when it refuses;
// the range of an item is shown as the source text it covers.
template <class Collect, class Describe>
std::string collected(std::string_view source, Collect&& collect, Describe&& describe) {
  const auto tokens =
      zavel_parser::parse::tokenize(source, zavel_syntax::StyleDialect::Less).tokens;
  const auto items = collect(source, tokens);
  // Refusal covers the whole source: no partial list of items is shown beside it.
  if (!items) return "<none>";
  std::string text;
  for (const auto& item : *items) {
    if (!text.empty()) text += "\n";
    text += describe(source, item);
  }
  return text;
}

std::string calls(std::string_view source) {
  return collected(
      source, collect_static_less_mixin_calls,
      [](std::string_view text, const model::StaticLessMixinCall& call) {
        std::string line;
        if (call.namespace_name) {
          line += *call.namespace_name + arguments_text(call.namespace_arguments) + " > ";
        }
        line += call.name + arguments_text(call.arguments);
        if (call.important) line += " important";
        // The text after the `@` is the call's full range, including its namespace, suffix and
        // semicolon.
        return line + " @" + std::string(text.substr(call.start, call.end - call.start));
      });
}

std::string accessors(std::string_view source) {
  return collected(source, collect_static_less_mixin_accessors,
                   [](std::string_view, const model::StaticLessMixinAccessor& accessor) {
                     return accessor.name + arguments_text(accessor.arguments) + "[" +
                            accessor.lookup + "]";
                   });
}

std::string declarations(std::string_view source) {
  return collected(
      source, collect_static_less_mixin_declarations,
      [](std::string_view text, const model::StaticLessMixinDeclaration& declaration) {
        std::string line = declaration.name + "/" + std::to_string(declaration.parameters.size());
        // The guard's text already starts with `when`, so a single space is all that is added.
        if (declaration.guard) line += " " + *declaration.guard;
        // The body range lies between the braces and excludes them; they are put back here to make
        // the body's own spaces visible.
        return line + " {" +
               std::string(text.substr(declaration.body_start,
                                       declaration.body_end - declaration.body_start)) +
               "}";
      });
}

std::string suffix_ranges(std::string_view source) {
  return collected(source, collect_static_less_unsupported_mixin_call_suffix_ranges,
                   [](std::string_view text, const std::pair<uint64_t, uint64_t>& range) {
                     return std::string(text.substr(range.first, range.second - range.first));
                   });
}

struct Case {
  std::string_view source;
  std::string_view expected;
};

TEST(LessMixinCollectors, CallsAreStatementsWithASupportedSuffix) {
  // A call that is not in a supported form is passed over without refusing the source: `.m()
  // foo;`, a second `!important`, `#ns.m()` without the `>`, or `.m;` without parentheses. An
  // unclosed argument list or a braced argument does refuse it. `!important` is recognised in
  // either case, and the range then runs on through the space to the semicolon.
  const Case cases[] = {
      {"a {\n  .m(1, 2);\n}", ".m(1|2) @.m(1, 2);"},
      {"a { } .m(1, 2);", ""},
      {"a { .m() !IMPORTANT ; }", ".m() important @.m() !IMPORTANT ;"},
      {"a { .m() foo; }", ""},
      {"a { .m() !important !important; }", ""},
      {"a { #ns > .m(@a: 1); }", "#ns() > .m(@a=1) @#ns > .m(@a: 1);"},
      {"a { #ns(2) > .m(); }", "#ns(2) > .m() @#ns(2) > .m();"},
      {"a { .ns > .m(); }", ".ns() > .m() @.ns > .m();"},
      {"a { #ns.m(); }", ""},
      {"a { .m; }", ""},
      {"a { .m({a:b}); }", "<none>"},
      {"a { .m(1; }", "<none>"},
      {".m(); a { .n(1; 2); }", ".m() @.m();\n.n(1|2) @.n(1; 2);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(calls(c.source), c.expected);
  }
}

TEST(LessMixinCollectors, UnsupportedSuffixesAreRangesUpToTheirSemicolon) {
  // These are the calls with a suffix that the call collector passes over. The range runs to the
  // next semicolon even across a closing brace, so `.m() }` followed by `b { c: d; }` covers text
  // up to `c: d;`. With no semicolon ahead there is no range at all.
  const Case cases[] = {
      {"a { .m() foo; }", ".m() foo;"},
      {"a { .m() !important !important; }", ".m() !important !important;"},
      {"a { .m(); .n() !important; }", ""},
      {"a { .m() }\nb { c: d; }", ".m() }\nb { c: d;"},
      {"a { .m() }", ""},
      {"a { .m(; }", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(suffix_ranges(c.source), c.expected);
  }
}

TEST(LessMixinCollectors, AccessorsLookUpAVariableOrAProperty) {
  // Spaces around the brackets and the name are dropped, so ` [ width ]` is looked up as `width`.
  // A `$` name, a bare `@` or a missing bracket refuses the source.
  const Case cases[] = {
      {"a { width: .m()[@w]; }", ".m()[@w]"},
      {"a { width: .m() [ width ]; }", ".m()[width]"},
      {"a { width: #m(1; 2)[@w]; }", "#m(1|2)[@w]"},
      {"a { width: .m()[$w]; }", "<none>"},
      {"a { width: .m()[@]; }", "<none>"},
      {"a { width: .m()[@w; }", "<none>"},
      {"a { .m(); }", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(accessors(c.source), c.expected);
  }
}

TEST(LessMixinCollectors, DeclarationsCarryParametersGuardAndBody) {
  // A mixin nested in a body stays part of that body's text and gets no line of its own. A
  // declaration with two names is refused, and so is one whose parameter list is refused, such as
  // `@a: 1, @b`. A call inside a rule is not taken for a declaration.
  const Case cases[] = {
      {".m(@a) when (iscolor(@a)) { color: @a }", ".m/1 when (iscolor(@a)) { color: @a }"},
      {".m() { }", ".m/0 { }"},
      {".m() { .n() { } }", ".m/0 { .n() { } }"},
      {"#ns(@a; @b: 2) {x: 1}", "#ns/2 {x: 1}"},
      {".m(), .n() { }", "<none>"},
      {".m(@a: 1, @b) { }", "<none>"},
      {"a { .m(); }", ""},
      {".m() when(@a) {}", ".m/0 when(@a) {}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(declarations(c.source), c.expected);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_mixins
