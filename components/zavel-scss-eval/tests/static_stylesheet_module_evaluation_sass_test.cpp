// Differential tests of whole-module evaluation against the pinned
// compilers: whenever the evaluation gives a record, its native edit output
// compiles to what the stylesheet itself compiles to. Over generated
// stylesheets, the oracle corpus and the real-world corpus.
#include "zavel-scss-eval/src/module_evaluation.hpp"

#include "base/tests/node_script.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-scss-eval/src/oracle_corpus.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::module_evaluation {
namespace {

using zavel_scss_eval::testing::SassCase;
using zavel_syntax::StyleDialect;

// What the evaluation of one stylesheet answered.
struct Tally {
  // Each call of evaluated_output raises exactly one of the first three counts, so they add up to
  // the sheets tried. `compared` is left to the tests and can stay below `evaluated` where sass
  // refuses a sheet as written.
  std::size_t evaluated = 0;
  std::size_t preserved = 0;
  std::size_t none = 0;
  std::size_t compared = 0;
};

std::ostream& operator<<(std::ostream& out, const Tally& tally) {
  return out << "evaluated " << tally.evaluated << ", preserved " << tally.preserved << ", none "
             << tally.none << ", compared " << tally.compared;
}

// The native output of `source`'s evaluation when it changes the text.
std::optional<std::string> evaluated_output(std::string_view source, StyleDialect dialect,
                                            Tally& tally) {
  const auto record = derive_static_stylesheet_module_evaluation(source, dialect);
  if (!record) {
    ++tally.none;
    return std::nullopt;
  }
  // A non-fatal check, since ASSERT does not compile in a function that returns a value. The
  // source is streamed so that a failing generated sheet can be read from the log.
  EXPECT_EQ(record->native_edit_output, record->evaluated_css) << source;
  if (record->native_edit_output == source) {
    ++tally.preserved;
    return std::nullopt;
  }
  ++tally.evaluated;
  return record->native_edit_output;
}

// Pieces of a generated stylesheet, in both syntaxes.
struct Piece {
  // Both spellings of a piece end in a line break: pieces are joined with nothing between them,
  // and the indented syntax ends its statements by line.
  std::string_view scss;
  std::string_view sass;
};

// The order carries meaning. The first four entries are the variables, which generate always
// writes; the callables from index 4 on may be left out, and RULES refers to them by index (4
// double, 5 pick, 6 pad, 7 tone, 8 hover). An entry put in the middle shifts those indexes and the
// bound of 4 in generate.
constexpr Piece PRELUDES[] = {
    {"$gap: 4px;\n", "$gap: 4px\n"},
    {"$tone: red;\n", "$tone: red\n"},
    {"$dark: true;\n", "$dark: true\n"},
    {"$sizes: (small: 1px, large: 4px);\n", "$sizes: (small: 1px, large: 4px)\n"},
    {"@function double($n) { @return $n * 2; }\n", "@function double($n)\n  @return $n * 2\n"},
    {"@function pick($n) { @if $n > 1 { @return big; } @return small; }\n",
     "@function pick($n)\n  @if $n > 1\n    @return big\n  @return small\n"},
    {"@mixin pad($p: $gap) { padding: $p; }\n", "@mixin pad($p: $gap)\n  padding: $p\n"},
    {"@mixin tone($t) { @if $t == red { color: $t; } @else { color: blue; } }\n",
     "@mixin tone($t)\n  @if $t == red\n    color: $t\n  @else\n    color: blue\n"},
    {"@mixin hover { &:hover { @content; } }\n", "@mixin hover\n  &:hover\n    @content\n"},
};

// A rule and the prelude it needs (its index, or none).
struct Rule {
  Piece piece;
  std::optional<std::size_t> needs = std::nullopt;
};

// Rules without an index use nothing beyond the variables, loop counters and built-ins, so they
// fit into any generated sheet. A rule that calls a function or mixin has to name its prelude, or
// it could land in a sheet that never declares it.
const Rule RULES[] = {
    {{".a { margin: $gap; }\n", ".a\n  margin: $gap\n"}},
    {{".b { width: double($gap); }\n", ".b\n  width: double($gap)\n"}, 4},
    {{".c { content: pick(2); }\n", ".c\n  content: pick(2)\n"}, 5},
    {{".d { @include pad; }\n", ".d\n  @include pad\n"}, 6},
    {{".e { @include pad($p: 2px); }\n", ".e\n  @include pad($p: 2px)\n"}, 6},
    {{".f { @include tone($tone); }\n", ".f\n  @include tone($tone)\n"}, 7},
    {{".g { @include hover { color: $tone; } }\n", ".g\n  @include hover\n    color: $tone\n"}, 8},
    {{".h { margin: #{$gap}; }\n", ".h\n  margin: #{$gap}\n"}},
    {{".i { margin: #{$gap * 2}; }\n", ".i\n  margin: #{$gap * 2}\n"}},
    {{"@for $i from 1 through 2 { .n { order: $i; } }\n",
      "@for $i from 1 through 2\n  .n\n    order: $i\n"}},
    {{"@each $k, $v in $sizes { .s { width: $v; } }\n",
      "@each $k, $v in $sizes\n  .s\n    width: $v\n"}},
    {{"@if $dark { .dark { color: black; } } @else { .light { color: white; } }\n",
      "@if $dark\n  .dark\n    color: black\n@else\n  .light\n    color: white\n"}},
    {{"@if var(--x) { .v { margin: $gap; } }\n", "@if var(--x)\n  .v\n    margin: $gap\n"}},
    {{".j { width: map-get($sizes, large); }\n", ".j\n  width: map-get($sizes, large)\n"}},
    {{".k { border: 1px solid $tone; }\n", ".k\n  border: 1px solid $tone\n"}},
};

// A seed gives the same sheet in both syntaxes, because the draws do not depend on the dialect.
// The distribution's algorithm is left to the standard library, so the same seed may give a
// different sheet on another platform.
std::string generate(uint32_t seed, StyleDialect dialect) {
  std::mt19937 random(seed);
  // The bounds are inclusive, so pick(3) gives 0, 1 or 2. A count of 0 would wrap to the largest
  // size.
  const auto pick = [&random](std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
  };
  const bool indented = dialect == StyleDialect::Sass;
  std::string out;
  // The variables come first: everything else may read them.
  std::vector<bool> present(std::size(PRELUDES), false);
  for (std::size_t at = 0; at < std::size(PRELUDES); ++at) {
    // A callable is dropped one time in three. The index is tested first, so the variables use up
    // no draw.
    if (at >= 4 && pick(3) == 0) continue;
    present[at] = true;
    out += indented ? PRELUDES[at].sass : PRELUDES[at].scss;
  }
  // Gives 2 to 6 draws, and a rule may come up twice. A draw whose callable is absent is spent,
  // not repeated, so a sheet can end up with fewer rules.
  const std::size_t rules = 2 + pick(5);
  for (std::size_t at = 0; at < rules; ++at) {
    const Rule& rule = RULES[pick(std::size(RULES))];
    if (rule.needs && !present[*rule.needs]) continue;
    out += indented ? rule.piece.sass : rule.piece.scss;
  }
  return out;
}

// Tells the oracle which syntax the text is in. Every dialect but Sass falls to "source", so Less
// sheets have to be kept away from here, as the corpus test does.
std::string sass_key(StyleDialect dialect) {
  return dialect == StyleDialect::Sass ? "indented" : "source";
}

TEST(ModuleEvaluationSass, GeneratedStylesheetsCompileAsWritten) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  std::vector<std::string> sources;
  std::vector<std::string> outputs;
  std::vector<SassCase> cases;
  Tally tally;
  for (const StyleDialect dialect : {StyleDialect::Scss, StyleDialect::Sass}) {
    for (uint32_t seed = 1; seed <= 120; ++seed) {
      std::string source = generate(seed, dialect);
      auto output = evaluated_output(source, dialect, tally);
      if (!output) continue;
      // Written and evaluated text go in as a pair, so the answers for sheet `at` stand at 2 * at
      // and 2 * at + 1; sheet 3 has 6 and 7. The moves below must come after these copies.
      cases.push_back({sass_key(dialect), source});
      cases.push_back({sass_key(dialect), *output});
      sources.push_back(std::move(source));
      outputs.push_back(std::move(*output));
    }
  }
  // Without this floor an evaluation that declined every sheet would pass, since the loop below
  // would have nothing to compare.
  EXPECT_GT(tally.evaluated, 20u);
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();
  for (std::size_t at = 0; at < sources.size(); ++at) {
    SCOPED_TRACE(sources[at] + "\n---- evaluated:\n" + outputs[at]);
    const auto& written = (*answers)[2 * at];
    if (!written.contains("css")) continue;  // sass refuses the generated text itself
    ++tally.compared;
    const auto& evaluated = (*answers)[2 * at + 1];
    EXPECT_TRUE(evaluated.contains("css")) << evaluated.dump();
    // Asked again as a condition, not asserted, so that one sheet without CSS is reported and the
    // loop still reaches the others.
    if (evaluated.contains("css")) {
      EXPECT_EQ(evaluated["css"], written["css"]);
    }
  }
  std::cout << "generated: " << tally << "\n";
}

// An indented value may go on in the next line after a ":" or an operator,
// and CR and CR LF end a line. Where sass compiles such a sheet, the
// evaluated text compiles the same; where it refuses one, the evaluation
// leaves it as written.
TEST(ModuleEvaluationSass, IndentedValuesOverLineBreaks) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  const std::string_view sources[] = {
      "$gap:\nx margin\n.a\n  b: $gap\n",
      "$gap:\n  x margin\n.a\n  b: $gap\n",
      "$gap:\rx margin\r.a\r  b: $gap\r",
      "$gap:\r\nx margin\r\n.a\r\n  b: $gap\r\n",
      ".a\n  $gap:\n    x margin\n  b: $gap\n",
      ".a\n  $gap:\n  x margin\n  b: $gap\n",
      "$gap: 1px +\n2px\n.a\n  b: $gap\n",
      "$gap: 1px,\n2px\n.a\n  b: $gap\n",
      "$gap: 1\n  x\n.a\n  b: $gap\n",
  };
  std::vector<SassCase> cases;
  std::vector<std::string> outputs;
  for (const std::string_view source : sources) {
    const auto record = derive_static_stylesheet_module_evaluation(source, StyleDialect::Sass);
    // No record counts as text left as written. Each source thus has one output, which keeps the
    // pairs of cases aligned with `sources`.
    outputs.push_back(record ? record->native_edit_output : std::string(source));
    cases.push_back({"indented", std::string(source)});
    cases.push_back({"indented", outputs.back()});
  }
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();
  for (std::size_t at = 0; at < std::size(sources); ++at) {
    SCOPED_TRACE(std::string(sources[at]) + "\n---- evaluated:\n" + outputs[at]);
    const auto& written = (*answers)[2 * at];
    if (written.contains("css")) {
      EXPECT_EQ((*answers)[2 * at + 1], written);
    } else {
      EXPECT_EQ(outputs[at], sources[at]);
    }
  }
}

// Corpus examples the reference compilers refuse on purpose.
const std::set<std::string_view> REFUSED_FIXTURES = {
    "scss.unresolved-forward-composite",
    "less.unknown-mixin-accessor-member",
    "less.unknown-mixin-accessor-property-member",
    "less.unbound-parameterized-namespace-mixin",
    "less.unmatched-literal-pattern-mixin",
    "less.unknown-mixin-call-suffix",
    "less.false-guarded-namespace-mixin",
    "less.unknown-detached-ruleset-mixin-call",
    "less.unknown-detached-ruleset-accessor-member",
};

TEST(ModuleEvaluationSass, CorpusFixturesCompileAsWritten) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  const auto& fixtures = oracle_corpus::static_stylesheet_oracle_corpus_fixtures();
  std::vector<SassCase> sass_cases;
  std::vector<std::string> less_sources;
  for (const auto& fixture : fixtures) {
    if (fixture.dialect == StyleDialect::Less) {
      less_sources.push_back(fixture.source);
    } else {
      sass_cases.push_back({sass_key(fixture.dialect), fixture.source});
    }
  }
  const auto sass_answers = zavel_scss_eval::testing::ask_sass(sass_cases);
  ASSERT_TRUE(sass_answers) << sass_answers.error();
  const auto less_answers = zavel_scss_eval::testing::ask_less(less_sources);
  ASSERT_TRUE(less_answers) << less_answers.error();

  std::vector<SassCase> sass_outputs;
  std::vector<std::string> less_outputs;
  // The pointers lead into sass_answers and less_answers, const locals that outlive both lists.
  std::vector<std::pair<std::string_view, const nlohmann::json*>> sass_compared;
  std::vector<std::pair<std::string_view, const nlohmann::json*>> less_compared;
  std::size_t sass_at = 0;
  std::size_t less_at = 0;
  Tally tally;
  for (const auto& fixture : fixtures) {
    SCOPED_TRACE(fixture.id);
    const bool less = fixture.dialect == StyleDialect::Less;
    // The answers were asked for in two lists, so each has its own counter. This line has to run
    // for every fixture, ahead of the `continue` below: for the order Sass, Less, Sass it reads
    // sass 0, less 0, sass 1, and one skipped step would pair all later fixtures with the wrong
    // answer.
    const nlohmann::json& answer = less ? (*less_answers)[less_at++] : (*sass_answers)[sass_at++];
    // Works both ways: a fixture the compiler refuses must be on the list, and one on the list
    // must still be refused.
    EXPECT_EQ(answer.contains("error"), REFUSED_FIXTURES.contains(fixture.id)) << answer.dump();
    auto output = evaluated_output(fixture.source, fixture.dialect, tally);
    if (!output) continue;
    // What the compiler refuses it must refuse evaluated too.
    if (less) {
      less_outputs.push_back(*output);
      less_compared.emplace_back(fixture.id, &answer);
    } else {
      sass_outputs.push_back({sass_key(fixture.dialect), *output});
      sass_compared.emplace_back(fixture.id, &answer);
    }
  }
  tally.compared = sass_compared.size() + less_compared.size();
  std::cout << "corpus fixtures: " << tally << "\n";
  // An ASSERT that fails in a lambda leaves the lambda alone, so trouble with the sass answers
  // does not keep the Less comparison from running. One index serves both lists because each
  // output was pushed together with its `compared` entry.
  const auto compare = [](const auto& compared, const auto& answers) {
    ASSERT_TRUE(answers) << answers.error();
    for (std::size_t at = 0; at < compared.size(); ++at) {
      SCOPED_TRACE(compared[at].first);
      const nlohmann::json& source = *compared[at].second;
      if (!source.contains("css")) {
        EXPECT_TRUE((*answers)[at].contains("error")) << (*answers)[at].dump();
        continue;
      }
      ASSERT_TRUE((*answers)[at].contains("css")) << (*answers)[at].dump();
      EXPECT_EQ((*answers)[at]["css"], source["css"]);
    }
  };
  compare(sass_compared, zavel_scss_eval::testing::ask_sass(sass_outputs));
  if (!less_outputs.empty())
    compare(less_compared, zavel_scss_eval::testing::ask_less(less_outputs));
}

TEST(ModuleEvaluationSass, RealWorldFilesKeepTheirOutput) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  std::vector<SassCase> cases;
  std::vector<std::string> paths;
  Tally tally;
  for (const auto& file : zavel_parser::testing::real_world_corpus_files()) {
    if (file.dialect != StyleDialect::Scss && file.dialect != StyleDialect::Sass) continue;
    const std::string source = zavel_parser::testing::read_corpus_source(file);
    const auto output = evaluated_output(source, file.dialect, tally);
    if (!output) continue;
    const std::string path = (zavel_parser::testing::corpus_root() / file.path).string();
    cases.push_back({"file", path});
    // The written side is read from disk by its path, but the evaluated text exists only in
    // memory, so it is sent along with the path of the file it came from, which takes the first
    // line.
    cases.push_back({"fileText", path + "\n" + *output});
    paths.push_back(path);
  }
  // A sum of 0 means no SCSS or Sass file was found at all. The test then reports itself as
  // skipped instead of passing without having checked anything.
  if (tally.evaluated + tally.preserved + tally.none == 0) {
    GTEST_SKIP() << "the real-world corpus is not installed";
  }
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();
  for (std::size_t at = 0; at < paths.size(); ++at) {
    SCOPED_TRACE(paths[at]);
    const auto& written = (*answers)[2 * at];
    if (!written.contains("css")) continue;  // a partial that needs its entry's context
    ++tally.compared;
    const auto& evaluated = (*answers)[2 * at + 1];
    EXPECT_TRUE(evaluated.contains("css")) << evaluated.dump();
    if (evaluated.contains("css")) {
      EXPECT_EQ(evaluated["css"], written["css"]);
    }
  }
  std::cout << "real-world files: " << tally << "\n";
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::module_evaluation
