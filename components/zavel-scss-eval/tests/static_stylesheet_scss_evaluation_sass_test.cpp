// Differential tests of function folding, interpolation folding and module
// exports against the pinned sass: a stylesheet with the evaluator's edits
// applied must compile to what the stylesheet itself compiles to, and a
// module's exports must be what a `@use` of it reads.
#include "zavel-scss-eval/src/scss/scss_exports.hpp"
#include "zavel-scss-eval/src/scss/scss_function_edits.hpp"
#include "zavel-scss-eval/src/scss/scss_interpolation.hpp"

#include "base/tests/node_script.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"
#include "zavel-scss-eval/tests/sass_real_world.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using zavel_scss_eval::testing::SassCase;
using zavel_syntax::StyleDialect;

// One function, written in both syntaxes.
struct FunctionTemplate {
  // Takes the semicolon and brace form. Both members must declare the same function with the same
  // result, since one list of calls is used for both dialects.
  std::string_view scss;
  std::string_view sass;
};

// Two entries declare `pick`, so a program can redeclare it part way and a call must use the
// version in force where it stands. `twice` calls `double`, which the same program may lack or
// declare later; the name is then a plain CSS function.
constexpr FunctionTemplate FUNCTIONS[] = {
    {"@function double($n) { @return $n * 2; }\n", "@function double($n)\n  @return $n * 2\n"},
    {"@function add_px($a, $b: 1px) { @return $a + $b; }\n",
     "@function add_px($a, $b: 1px)\n  @return $a + $b\n"},
    {"@function pick($x) { @if $x > 2 { @return big; } @else if $x > 1 { @return mid; } "
     "@return small; }\n",
     "@function pick($x)\n  @if $x > 2\n    @return big\n  @else if $x > 1\n    @return mid\n"
     "  @return small\n"},
    {"@function first-over($limit) { @for $i from 1 through 10 { @if $i > $limit { @return $i; "
     "} } @return none; }\n",
     "@function first-over($limit)\n  @for $i from 1 through 10\n    @if $i > $limit\n"
     "      @return $i\n  @return none\n"},
    {"@function each_find($list) { @each $x in $list { @if $x != a { @return $x; } } "
     "@return none; }\n",
     "@function each_find($list)\n  @each $x in $list\n    @if $x != a\n      @return $x\n"
     "  @return none\n"},
    {"@function twice($n) { @return double($n) + double(1px); }\n",
     "@function twice($n)\n  @return double($n) + double(1px)\n"},
    {"@function pick($x) { @return other; }\n", "@function pick($x)\n  @return other\n"},
    {"@function halve($n) { $h: $n / 2; @return $h; }\n",
     "@function halve($n)\n  $h: $n / 2\n  @return $h\n"},
};

// Written without a terminator because the two syntaxes end a statement differently; `generate`
// adds it.
constexpr std::string_view VARIABLES[] = {"$w: 10px", "$s: \"quoted\"", "$p: plain", "$n: 3",
                                          "$s2: 'two words'"};

// The calls mix `add-px` with `add_px` and `first_over` with `first-over`, because Sass treats
// hyphen and underscore in a name as the same. With their functions in force, `b` takes the
// default `$b` and gives 4px, `e` falls to the second branch and gives mid, and `f` stops its loop
// at 5.
constexpr std::string_view DECLARATIONS[] = {
    "a: double(2px)",
    "b: add-px(3px)",
    "c: add_px($b: 2px, $a: 1px)",
    "d: pick(3)",
    "e: pick(1.5)",
    "f: first_over(4)",
    "g: each-find(a b c)",
    "h: twice(2px)",
    "i: #{$w}",
    "j: #{$s}",
    "k: #{$p}",
    "l: double($n * 1px)",
    "m: halve(8px)",
    "n: #{$s2}",
    "o: double(double(1px))",
    "p: x#{$p}y",
    "q: pick(0) pick(9)",
};

// Keeps the text with the dialect it must be read in, as `folded` needs the two together.
struct Generated {
  std::string source{};
  StyleDialect dialect = StyleDialect::Scss;
};

// Builds a program from the seed alone, so a failing seed can be run again. Functions and rules
// are mixed in random order, which yields calls before a declaration, after it, and between two
// declarations of one name.
Generated generate(uint32_t seed, StyleDialect dialect) {
  std::mt19937 random(seed);
  // The distribution includes both ends, hence `count - 1`. `count` must be at least 1, or the
  // subtraction wraps round.
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const bool indented = dialect == StyleDialect::Sass;
  Generated generated{.dialect = dialect};
  std::string& out = generated.source;
  // The variables come first, so an interpolation in a later rule finds its variable already set.
  for (const std::string_view variable : VARIABLES) {
    out += std::string(variable) + (indented ? "\n" : ";\n");
  }
  // `pick(6)` gives 0 to 5, so a program has 4 to 9 pieces.
  const std::size_t pieces = 4 + pick(6);
  for (std::size_t piece = 0; piece < pieces; ++piece) {
    if (pick(2) == 0) {
      const FunctionTemplate& function = FUNCTIONS[pick(std::size(FUNCTIONS))];
      out += indented ? function.sass : function.scss;
      continue;
    }
    // The piece's index makes the selector unique, so a difference in the output can be traced to
    // one rule.
    out += ".r" + std::to_string(piece) + (indented ? "\n" : " {\n");
    const std::size_t count = 1 + pick(4);
    for (std::size_t at = 0; at < count; ++at) {
      // The two leading spaces are layout in SCSS, but in the indented syntax they are what puts
      // the declaration inside the rule.
      out += "  " + std::string(DECLARATIONS[pick(std::size(DECLARATIONS))]) +
             (indented ? "\n" : ";\n");
    }
    if (!indented) out += "}\n";
  }
  return generated;
}

// `source` with the function and interpolation folds applied; none when
// the evaluator leaves the stylesheet as written.
std::optional<std::string> folded(const Generated& generated, std::size_t& function_folds) {
  // The tokens, ranges and edits below are byte offsets into this text, so one unchanged string
  // has to serve the whole function.
  const std::string_view source = generated.source;
  const StyleDialect dialect = generated.dialect;
  const auto tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
  const auto functions =
      scss_declarations::collect_static_scss_function_declarations(source, dialect, tokens);
  const auto mixins =
      scss_declarations::collect_static_scss_mixin_declarations(source, dialect, tokens);
  const auto scopes = scopes::collect_static_stylesheet_scopes(source, dialect);
  // A collector that declines the stylesheet is treated like one with nothing to fold: the caller
  // gets no text to compare.
  if (!functions || !mixins || !scopes) return std::nullopt;
  const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
  const auto declarations = declarations::collect_static_scss_variable_declarations(
      source, dialect, facts.variables, *scopes);
  if (!declarations) return std::nullopt;
  // Comes after scopes and declarations because lookup needs both: which assignments exist and
  // where they apply.
  const scss_visibility::StaticScssVariableIndex index(source, *scopes, *declarations);
  const scss_evaluation::StaticScssEvaluationContext context{
      .functions = *functions,
      .mixins = *mixins,
      .variables = index,
      .truthiness = value_eval::truthiness::static_scss_literal_truthiness,
      .dialect = dialect};
  std::vector<edits::StaticStylesheetEvaluationEdit> all;
  const auto calls = scss_function_edits::collect_static_scss_function_evaluation_edits(
      source, tokens, context, {});
  // Function edits are taken as a whole or not at all: one preserved call drops them, while the
  // interpolation edits further down can still apply.
  if (calls && calls->preserved_count == 0) all = calls->edits;
  // Counts stylesheets, not calls. It has to run before the interpolation edits join `all`, or a
  // stylesheet with no folded function would be counted too.
  if (!all.empty()) ++function_folds;
  // Interpolations in declaration statements and callable bodies belong to
  // other steps.
  std::vector<declarations::StaticStylesheetByteRange> excluded;
  for (const auto& declaration : *declarations) {
    excluded.insert(excluded.end(), declaration.ranges.begin(), declaration.ranges.end());
  }
  // The whole declaration is left out, since the function step may delete it and an edit inside
  // deleted text would overlap that deletion.
  for (const auto& function : *functions) excluded.push_back({function.start, function.end});
  const auto interpolations =
      scss_interpolation::collect_static_scss_interpolation_evaluation_edits(tokens, index,
                                                                             excluded);
  if (interpolations)
    all.insert(all.end(), interpolations->edits.begin(), interpolations->edits.end());
  // No edits means the text would equal the source, and comparing a stylesheet with itself would
  // prove nothing.
  if (all.empty()) return std::nullopt;
  // The edits are applied in one go because their offsets refer to the unedited source. The result
  // can also be none here, when the edits are refused.
  return edits::apply_static_stylesheet_evaluation_edits(source, std::move(all));
}

TEST(ScssEvaluationSass, FoldedStylesheetsCompileAsWritten) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  std::vector<Generated> programs;
  std::vector<std::string> folds;
  std::vector<SassCase> cases;
  std::size_t function_folds = 0;
  // Two dialects with 80 seeds each make 160 programs.
  for (const StyleDialect dialect : {StyleDialect::Scss, StyleDialect::Sass}) {
    for (uint32_t seed = 1; seed <= 80; ++seed) {
      Generated generated = generate(seed, dialect);
      auto fold = folded(generated, function_folds);
      if (!fold) continue;
      // The key tells the oracle which syntax to parse the text as; both texts of a pair need the
      // same one.
      const std::string key = dialect == StyleDialect::Sass ? "indented" : "source";
      // The written text goes in before its folded twin, so program 3 has its answers at 6 and 7.
      // The loop over the answers relies on this pairing.
      cases.push_back({key, generated.source});
      cases.push_back({key, *fold});
      // Moved only after the text was copied into `cases`; the other way round, the case would
      // hold a moved-from string.
      programs.push_back(std::move(generated));
      folds.push_back(std::move(*fold));
    }
  }
  // Most stylesheets fold something, many of them function calls.
  EXPECT_GT(programs.size(), 100u);
  // Without such lower bounds, an evaluator that stopped folding would leave little or nothing to
  // compare and the test would still pass.
  EXPECT_GT(function_folds, 40u);
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();
  for (std::size_t at = 0; at < programs.size(); ++at) {
    SCOPED_TRACE(programs[at].source + "\n---- folded:\n" + folds[at]);
    const auto& written = (*answers)[2 * at];
    const auto& evaluated = (*answers)[2 * at + 1];
    if (!written.contains("css")) continue;  // sass refuses the generated text itself
    // Only a refusal of the written text is forgiven, such as `add_px($b: 2px, $a: 1px)` with no
    // `add_px` declared yet, as plain CSS functions take no named arguments. Once the written text
    // compiles, a folded text that does not is a failure.
    ASSERT_TRUE(evaluated.contains("css")) << evaluated.dump();
    EXPECT_EQ(evaluated["css"], written["css"]);
  }
}

// The real-world SCSS and indented files: each compiles with its folds as
// it does without.
TEST(ScssEvaluationSass, RealWorldFilesKeepTheirOutput) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  // The corpus is optional on a machine, so its absence skips the test instead of failing it.
  if (zavel_parser::testing::real_world_corpus_files().empty()) {
    GTEST_SKIP() << "the real-world corpus is not installed";
  }
  std::size_t function_folds = 0;
  const std::size_t files = zavel_scss_eval::testing::expect_real_world_files_keep_their_output(
      [&](std::string_view source, StyleDialect dialect) {
        // Wraps the file in a `Generated` so that real files take the same folding path as the
        // random programs.
        return folded({.source = std::string(source), .dialect = dialect}, function_folds);
      });
  EXPECT_GT(files, 0u);
}

// Covers a private name, `!default` before and after a plain assignment, hyphens and underscores,
// and a `!global` write from inside a rule. In the third module `$half` must be 6px, from the
// later 12px; in the last `$y` must be 3.
constexpr std::string_view MODULES[] = {
    "$a: 1; $_b: 2; $c: $a !default;",
    "$gap: 4px; $double-gap: $gap * 2; $label: \"x y\";",
    "$size: 10px !default; $size: 12px; $half: $size / 2;",
    "$list: 1px 2px; $map-ish: (a b c); $color: #ff0000; $name_with_underscore: abc;",
    "$x: 1;\n.r { $x: 2 !global; }\n$y: $x + 1;",
};

TEST(ScssEvaluationSass, ExportsAreWhatAUseReads) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  // The process id keeps test processes running at the same time out of each other's files.
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("zavel-exports-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  std::vector<SassCase> cases;
  std::vector<std::map<std::string, std::string>> exports;
  for (std::size_t at = 0; at < std::size(MODULES); ++at) {
    // The map is ordered by name, and that order is used three times: for the properties of the
    // main file, for the value cases and for the expected text.
    exports.push_back(scss_exports::derive_static_scss_stylesheet_module_variable_exports(
        MODULES[at], StyleDialect::Scss));
    // With no exports the main file would read nothing and the comparison would be empty.
    ASSERT_FALSE(exports.back().empty()) << MODULES[at];
    const std::string module = "m" + std::to_string(at);
    // The leading underscore marks a partial, which `@use 'm0'` finds without it. The temporary
    // stream closes at the end of the statement, so the text is on disk before sass reads it.
    std::ofstream(directory / ("_" + module + ".scss")) << MODULES[at];
    std::string main = "@use '" + module + "' as m;\na {\n";
    // Reading a private member through a namespace is an error in Sass, so exporting `$_b` by
    // mistake would stop this file from compiling.
    for (const auto& [name, value] : exports.back()) main += "  " + name + ": m.$" + name + ";\n";
    main += "}\n";
    const std::filesystem::path path = directory / ("main" + std::to_string(at) + ".scss");
    std::ofstream(path) << main;
    // Passed as a path and not as text, so that the relative `@use` resolves beside the file.
    cases.push_back({"file", path.string()});
  }
  // Each exported text must print as the variable does.
  for (const auto& module_exports : exports) {
    for (const auto& [name, value] : module_exports) cases.push_back({"value", value});
  }
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  // Must wait until sass has answered, since it reads these files. It stands before the assertion
  // so that a failed run is cleaned up too.
  std::filesystem::remove_all(directory);
  ASSERT_TRUE(answers) << answers.error();
  // The file cases were added first, one for each module, so the value answers begin right after
  // them.
  std::size_t value_answer = std::size(MODULES);
  for (std::size_t at = 0; at < std::size(MODULES); ++at) {
    SCOPED_TRACE(MODULES[at]);
    ASSERT_TRUE((*answers)[at].contains("css")) << (*answers)[at].dump();
    std::string expected = "a {\n";
    for (const auto& [name, value] : exports[at]) {
      // The counter runs on across modules and follows the order in which the value cases were
      // added. Sass prints both sides, so a difference in spelling alone does not fail the test.
      const auto& printed = (*answers)[value_answer++];
      ASSERT_TRUE(printed.contains("value")) << printed.dump();
      expected += "  " + name + ": " + printed["value"].get<std::string>() + ";\n";
    }
    // The compiled CSS ends at the brace with no newline after it.
    expected += "}";
    EXPECT_EQ((*answers)[at]["css"], expected);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
