// Differential test of whole-module Less evaluation against the pinned Less
// compiler: every Less file of the corpus packages in node_modules
// (bootstrap 3, semantic-ui, uikit, font-awesome), bootstrap's entry with its
// imports written in place, each bootstrap 3 module after the variables and
// mixins it is compiled with, the modules of the evaluator's own cases, and
// generated programs (templates over values) of every construct the
// evaluator folds. Where the evaluation gives a record, Less prints its text
// as it prints the source, byte for byte but for the differences listed with
// their reasons in `fixtures/less_module_differences.txt`; where Less refuses
// the source, there is no record or Less refuses the text too.
#include "zavel-scss-eval/src/module_evaluation.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"
#include "zavel-scss-eval/tests/less_sources.hpp"

#include "base/tests/node_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::module_evaluation {
namespace {

namespace fs = std::filesystem;
using zavel_syntax::StyleDialect;

struct Module {
  std::string name;
  std::string source;
  bool reported = false;  // a line of its own in the report
};

// Each module of bootstrap 3's less/ folder as bootstrap compiles it: after
// the variables and the mixins, imports written in place. Alone, most of
// them name variables and mixins of those two and Less refuses them; one
// that imports what it needs (mixins.less, theme.less) is read with its
// imports in place instead. The entry itself is in the corpus list.
std::vector<Module> bootstrap_modules_in_context() {
  const fs::path directory = fs::path(ZAVEL_SOURCE_DIR) / "node_modules/bootstrap-3/less";
  if (!fs::exists(directory)) return {};
  const auto inlined = [](const fs::path& file) {
    std::vector<fs::path> seen;
    return testing::read_less_with_imports_inlined(file, seen);
  };
  const std::string context =
      inlined(directory / "variables.less") + "\n" + inlined(directory / "mixins.less") + "\n";
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file() && entry.path().extension() == ".less" &&
        entry.path().filename() != "bootstrap.less") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<Module> modules;
  for (const fs::path& file : files) {
    const std::string name = "bootstrap-3/less/" + fs::relative(file, directory).string();
    if (testing::read_less_file(file).find("@import") != std::string::npos) {
      modules.push_back({name + " (imports inlined)", inlined(file), true});
    } else {
      modules.push_back({name + " (after variables and mixins)", context + inlined(file), true});
    }
  }
  return modules;
}

std::vector<Module> corpus_modules() {
  std::vector<Module> modules;
  const fs::path root = fs::path(ZAVEL_SOURCE_DIR) / "node_modules";
  for (const std::string_view package :
       {"bootstrap-3/less", "semantic-ui-less", "uikit", "font-awesome/less"}) {
    const fs::path directory = root / package;
    if (!fs::exists(directory)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
      const std::string extension = entry.path().extension().string();
      if (entry.is_regular_file() &&
          (extension == ".less" || extension == ".variables" || extension == ".overrides")) {
        files.push_back(entry.path());
      }
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      modules.push_back({fs::relative(file, root).string(), testing::read_less_file(file), true});
    }
  }
  const fs::path entry = root / "bootstrap-3/less/bootstrap.less";
  if (fs::exists(entry)) {
    std::vector<fs::path> seen;
    modules.push_back({"bootstrap-3/less/bootstrap.less (imports inlined)",
                       testing::read_less_with_imports_inlined(entry, seen), true});
  }
  for (auto& module : bootstrap_modules_in_context()) modules.push_back(std::move(module));
  return modules;
}

// The constructs of the three Less issues put together: every body alone
// and every pair of them, after one of two preludes and the declarations
// they use.
std::vector<Module> generated_modules() {
  const std::string_view preludes[] = {
      "@c: red; @w: 2px; @name: primary; @prop: color; @k: c;\n",
      "@c: #336699; @w: (1px + 1); @name: warn; @prop: width; @k: w;\n",
  };
  const std::string_view declarations =
      "@dr: { color: @c; width: @w; };\n@dr2: { .m(); };\n.m(@a: @w) { margin: @a; }\n"
      ".g(@x) when (@x > 1) { g: @x; }\n.g(@x) when (default()) { g: 0; }\n"
      "#ns() { .pad(@p: 1px) { padding: @p; } }\n.h(@a: @w) { margin: @a; &:hover { b: c; } }\n";
  const std::string_view bodies[] = {
      ".btn-@{name} { @dr(); }",
      ".a { @{prop}: @c; b: \"u-@{name}.png\"; c: ~\"@{name}-x\"; }",
      ".b { .m(); .g(2); .g(0); }",
      ".c { #ns > .pad(3px); d: @dr[color]; e: .m()[@a]; }",
      ".d { e: isnumber(@w); f: iscolor(@c); g: @@k; }",
      ".e { .h(); @dr2(); }",
      ".f { .m(1px) !important; .g(@w); }",
  };
  std::vector<Module> modules;
  for (const auto prelude : preludes) {
    for (std::size_t first = 0; first < std::size(bodies); ++first) {
      for (std::size_t second = first; second < std::size(bodies); ++second) {
        std::string source =
            std::string(prelude) + std::string(declarations) + std::string(bodies[first]);
        if (second != first) source += "\n" + std::string(bodies[second]);
        modules.push_back({source, source, false});
      }
    }
  }
  return modules;
}

// Each module of the Parts' cases, as a whole module.
std::vector<Module> case_modules() {
  const std::string_view sources[] = {
      "@dr: { color: red; };\n.a { @dr(); }",
      "@dr: { color: red; } .a { @dr(); }",
      ".a { @dr (); } @dr: { a: 1; };",
      "@dr: { color: red; @size: 2px; };\n.a { b: @dr[color]; c: @dr[@size]; d: @dr[width]; }",
      "@dr: { a: 1; };\n@dr: { a: 2; };\n.x { @dr(); }",
      ".m() { @dr(); } @dr: { a: 1; }; .x { .m(); }",
      "@dr: { .n(); }; .x { @dr(); }",
      ".m(@x) when (@x > 0) { a: @x; } .a { .m(-1); } .b { .m(1); }",
      ".m() { .m(); } .x { .m(); }",
      "#ns() { .m() { a: 1; } } .x { #ns > .m(); }",
      ".m() { @w: 10px; } .x { a: .m()[@w]; } .y { .m() foo; }",
      "@c: red; .m() { color: @c; &:hover { color: blue; } } .x { .m(); }",
      ".b() { x: 1; } .a() { .b(); &:hover { y: 2; } } .x { .a(); } .y { .b(); }",
      "@flag: true; .f() when (@flag) { b: 1; } .y { .f(); }",
      "@name: primary; .btn-@{name} { a: b; } .@{name} { c: d; }",
      "@prop: color; .a { @{prop}: red; }",
      "@name: primary; .a { b: \"url-@{name}.png\"; c: ~\"@{name}-x\"; }",
      "@q: \"a b\"; .a { b: \"x @{q}\"; }",
      ".a { a: if(2 > 1, a, b); b: if(1 > 2, a, b); c: isnumber(-0.5); d: ispixel(5PX); }",
      "@x: 1; @r: { a: 1; }; .a { b: isdefined(@x); c: isruleset(@r); }",
      "@x: 1; @d: isdefined(@x); @e: isdefined(@nope); .a { b: @d; c: @e; }",
      "@x: 1;\n@dr: { a: @x; };\n.a { @x: 2; @dr(); }",
      "@mode: light; #ns when (@mode = dark) { .pad() { padding: 1px; } } .card { #ns > .pad(); }",
  };
  std::vector<Module> modules;
  for (const auto source : sources) {
    modules.push_back({std::string(source), std::string(source), false});
  }
  return modules;
}

// Lines "SOURCE'S WORD  EVALUATED WORD  REASON" (two spaces apart; "#"
// starts a comment): a word Less prints for the evaluated text in place of
// one it prints for the source, for a reason that is no wrong fold.
std::map<std::pair<std::string, std::string>, std::string> listed_differences() {
  std::ifstream in(fs::path(ZAVEL_SOURCE_DIR) /
                   "components/zavel-scss-eval/tests/fixtures/less_module_differences.txt");
  std::map<std::pair<std::string, std::string>, std::string> listed;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    const std::size_t first = line.find("  ");
    const std::size_t second = line.find("  ", first + 2);
    if (second == std::string::npos) continue;
    listed[{line.substr(0, first), line.substr(first + 2, second - first - 2)}] =
        line.substr(second + 2);
  }
  return listed;
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    while (!word.empty() && (word.back() == ';' || word.back() == ',')) word.pop_back();
    words.push_back(std::move(word));
  }
  return words;
}

// Expects Less's `text` (of the evaluated output) to be its `source` (of
// the input), byte for byte, or to differ only by listed words.
void expect_prints_alike(const nlohmann::json& source, const nlohmann::json& text) {
  if (!source.contains("css")) {
    EXPECT_TRUE(text.contains("error")) << text.dump();
    return;
  }
  if (text == source) return;
  static const auto listed = listed_differences();
  ASSERT_TRUE(text.contains("css")) << text.dump();
  const auto theirs = words_of(source["css"].get<std::string>());
  const auto ours = words_of(text["css"].get<std::string>());
  bool alike = theirs.size() == ours.size();
  for (std::size_t at = 0; alike && at < ours.size(); ++at) {
    alike = ours[at] == theirs[at] || listed.contains({theirs[at], ours[at]});
  }
  EXPECT_TRUE(alike) << "Less prints the source as\n"
                     << source["css"].get<std::string>() << "\nand the evaluated text as\n"
                     << text["css"].get<std::string>();
}

TEST(LessModuleEvaluationAgainstLess, LessPrintsEveryEvaluatedModuleAsItsSource) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<Module> modules = corpus_modules();
  const std::size_t corpus = modules.size();
  for (auto& module : case_modules()) modules.push_back(std::move(module));
  const std::size_t generated_from = modules.size();
  for (auto& module : generated_modules()) modules.push_back(std::move(module));
  struct Evaluated {
    const Module* module;
    std::string text;
    std::size_t folds;
  };
  std::vector<Evaluated> evaluated;
  std::size_t none = 0;
  std::ostringstream report;
  std::size_t generated_evaluated = 0;
  for (std::size_t at = 0; at < modules.size(); ++at) {
    const Module& module = modules[at];
    const auto record =
        derive_static_stylesheet_module_evaluation(module.source, StyleDialect::Less);
    if (!record) {
      ++none;
      if (module.reported) report << "none       " << module.name << "\n";
      continue;
    }
    generated_evaluated += at >= generated_from;
    EXPECT_EQ(record->native_edit_output, record->evaluated_css) << module.name;
    evaluated.push_back({&module, record->evaluated_css, record->native_edits.size()});
  }
  std::vector<std::string> sources;
  for (const Evaluated& item : evaluated) {
    sources.push_back(item.module->source);
    sources.push_back(item.text);
  }
  const auto answers = testing::ask_less(sources);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  std::size_t compared = 0;
  for (std::size_t at = 0; at < evaluated.size(); ++at) {
    const Evaluated& item = evaluated[at];
    SCOPED_TRACE(item.module->name + "\n---- evaluated:\n" + item.text.substr(0, 2000));
    const nlohmann::json& source = (*answers)[2 * at];
    const nlohmann::json& text = (*answers)[2 * at + 1];
    const bool compiles = source.contains("css");
    if (item.module->reported) {
      report << "evaluated  " << item.module->name << "  folds " << item.folds
             << (compiles ? ", compared" : ", refused by Less") << "\n";
    }
    compared += compiles;
    expect_prints_alike(source, text);
  }
  std::cout << report.str() << "modules " << modules.size() << " (" << corpus
            << " of the corpus), evaluated " << evaluated.size() << ", none " << none
            << ", compared with Less " << compared << "\n";
  // The generated modules use only what the evaluator reads: most of them
  // evaluate.
  EXPECT_GT(generated_evaluated * 2, modules.size() - generated_from);
}

// Static programs of every construct the evaluator folds: each template
// with "$v" and "$w" (numbers with units), "$c" (a colour) and "$n" (a
// name) taken from the pools below, every pair of numbers with the colour
// and name that follow.
std::vector<std::string> generated_programs() {
  const std::string_view templates[] = {
      // Variables and operations with units.
      "@a: $v; @b: $w; .x { p: @a + @b; q: @a * 2; r: (@a / 2); s: -@a; t: @a - @b; }",
      "@a: $v; @b: @a; @c: (@b + $w); .x { p: @c; q: (@c * 3); }",
      "@a: ($v / 3); .x { p: @a; q: @a * 3; r: (@a * 3); s: percentage(@a); }",
      // Indirect references and lazy evaluation.
      "@a: $v; @name: a; .x { p: @@name; @a: $w; q: @a; } .y { r: @a; }",
      // Mixins with arguments, defaults and guards.
      "@a: $v; .m(@x; @y: $w) { p: @x @y; } .x { .m(@a); .m(@a; 1); }",
      "@a: $v; .m(@x) when (@x > 1) { g: @x; } .m(@x) when (default()) { g: d; } .x { .m(@a); }",
      "@a: $v; .m(@x) when (@x < $w) { lt: @x; } .m(@x) when (@x >= $w) { ge: @x; } .x { .m(@a); }",
      "@a: $v; .m(@x) when (@x =< $w) { le: @x; } .m(@x) when (@x = $w) { eq: @x; } .x { .m(@a); }",
      // "=>" is no operator to Less: the guard never matches.
      "@a: $v; .m(@x) when (@x => $w) { ge: @x; } .m(@x) when (@x <= $w) { le: @x; } .x { .m(@a); }",
      "@a: $v; .m(@x) when (isnumber(@x)) and (ispixel(@x)) { px: @x; } .x { .m(@a); .m($c); }",
      ".m(@c) { color: @c; border: 1px solid darken(@c, 10%); } .x { .m($c); }",
      "@a: $v; .m(@x) { w: @x; &:hover { h: @x; } } .x { .m(@a); }",
      "@a: $v; .m(@x) { w: @x !important; } .x { .m(@a); } .y { .m($w) !important; }",
      // Namespaces and lookups.
      "#ns { .m(@x: $v) { a: @x; } } .x { #ns > .m(); #ns.m($w); }",
      ".m() { @q: $v; @r: $w; } .x { a: .m()[@q]; b: .m()[@r]; }",
      // Detached rulesets.
      "@dr: { p: $v; q: $c; }; .x { @dr(); } .y { r: @dr[p]; s: @dr[q]; }",
      "@a: $v; @dr: { w: @a; .n { c: $c; } }; .x { @dr(); }",
      // Interpolation in selectors, properties and strings.
      "@n: $n; @p: width; .btn-@{n} { @{p}: $v; b: \"u-@{n}.png\"; c: ~\"@{n}-x\"; }",
      "@n: $n; @s: \"@{n}-s\"; .x { a: @s; b: e(@s); c: '@{n}'; }",
      // Colour functions.
      "@c: $c; .x { a: lighten(@c, 10%); b: darken(@c, 5%); c: fade(@c, 50%); d: spin(@c, 30); }",
      "@c: $c; @d: darken(@c, 10%); .x { a: @d; b: lighten(@d, 10%); c: saturate(@d, 20%); }",
      "@c: $c; .x { a: red(@c); b: alpha(@c); c: lightness(@c); d: greyscale(@c); }",
      "@c: $c; .x { a: mix(screen(@c, #44a), hsl(109, 25%, 100%)); b: mix(@c, hsla(20, 50%, 50%, "
      "0.5)); c: argb(@c); d: contrast(argb(white), #111, #eee, 30%); }",
      // Math, string and type functions.
      "@a: $v; .x { a: percentage(0.25); b: round(@a); c: ceil(@a); d: floor(@a); f: abs(@a); }",
      "@a: $v; .x { a: min(@a, $w); b: max(@a, $w); c: sqrt(16); d: mod(11, 3); e: pi(); }",
      "@a: $v; .x { a: unit(@a, px); b: get-unit(@a); c: unit(@a); d: convert(1cm, mm); }",
      "@s: \"$n\"; .x { a: %(\"%d-%s\", 1, @s); b: replace(@s, \"a\", \"b\"); c: ~\"@{s}\"; }",
      "@v: escape('$n/y?z&w'); @e: escape(\"$n\"); .x { a: @v; b: @e; c: escape('a=1'); }",
      "@a: $v; @l: 1px, 2px; .x { a: round(1.23456789, 8); b: round(@a, 3); c: length(1px, 2px); "
      "d: length(@l); e: length(a b c); f: extract(@l, 2); }",
      "@a: $v; .x { a: isnumber(@a); b: iscolor($c); c: isstring(@a); d: iskeyword($n); }",
      "@a: $v; .x { a: ispixel(@a); b: isem(@a); c: ispercentage(@a); d: isunit(@a, px); }",
      "@l: 1px 2px 3px; .x { a: extract(@l, 2); b: if((iscolor($c)), yes, no); }",
      // Property references and nested rules.
      ".x { width: $v; height: $width; .y { w: $width; } a:hover { c: $c; } }",
      ".x { width: $v; &-y { w: $v; } & + & { z: $w; } } @a: $w; .x when (@a > 1) { g: @a; }",
      // Operations Less keeps or computes where the evaluator may not.
      "@a: $v; @c: $c; .x { p: @a / 2; q: ~\"calc(100% - @{a})\"; r: @c + #111; s: @c * 2; }",
      "@a: $v; @l: @a $w; @m: @a, $w; .x { p: @l; q: @m; r: extract(@l, 1); }",
      "@a: $v; @media (min-width: @a) { .x { w: @a; } } .y { @media print { w: $w; } }",
      // Rest arguments, @arguments and guards joined by "and", "not" and ",".
      ".m(@x; @rest...) { p: @x; q: @rest; r: @arguments; } .x { .m($v; $w; $c); }",
      ".m(@x) when (@x > 0) and (@x < 10) { in: @x; } .m(@x) when not (@x > 0), (@x = 0) { "
      "out: @x; } .x { .m($v); .m($w); }",
      // Recursion, loops and mixins calling mixins.
      ".loop(@i) when (@i > 0) { .w-@{i} { width: (@i * $v); } .loop(@i - 1); } .loop(3);",
      ".a(@x) { .b(@x * 2); } .b(@y) { w: @y; } .x { .a($v); }",
      "@a: $v; .m() { w: @a; } .x { .m(); @a: $w; } .y { .m(); }",
      // Merged properties and escaped values in mixins.
      ".m(@x) { box-shadow+: @x; box-shadow+: 0 0 $w $c; } .x { .m(inset 0 0 $v); }",
      "@e: ~\"$n\"; .m(@x) { content: \"@{x}\"; w: @x; } .x { .m(@e); q: e(\"@{e}\"); }",
  };
  const std::string_view numbers[] = {"2px", "1.5em", "10%", "3", "-4px", "0.5"};
  const std::string_view others[] = {"1px", "2", "3em"};
  const std::string_view colors[] = {"#336699", "red", "#abc", "rgba(10, 20, 30, 0.5)"};
  const std::string_view names[] = {"primary", "warn", "c3"};
  const auto filled = [](std::string text, std::string_view key, std::string_view value) {
    for (std::size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size())) {
      text.replace(at, key.size(), value);
    }
    return text;
  };
  std::vector<std::string> programs;
  std::size_t turn = 0;
  for (const std::string_view pattern : templates) {
    for (const std::string_view v : numbers) {
      for (const std::string_view w : others) {
        std::string program = filled(std::string(pattern), "$v", v);
        program = filled(std::move(program), "$w", w);
        program = filled(std::move(program), "$c", colors[turn % std::size(colors)]);
        program = filled(std::move(program), "$n", names[turn % std::size(names)]);
        ++turn;
        programs.push_back(std::move(program));
      }
    }
  }
  std::sort(programs.begin(), programs.end());
  programs.erase(std::unique(programs.begin(), programs.end()), programs.end());
  return programs;
}

TEST(LessModuleEvaluationAgainstLess, GeneratedProgramsPrintAsTheirSource) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  const std::vector<std::string> programs = generated_programs();
  std::vector<std::string> sources;
  for (const std::string& program : programs) {
    const auto record = derive_static_stylesheet_module_evaluation(program, StyleDialect::Less);
    if (!record) continue;
    sources.push_back(program);
    sources.push_back(record->evaluated_css);
  }
  const auto answers = testing::ask_less(sources);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  for (std::size_t at = 0; at + 1 < answers->size(); at += 2) {
    SCOPED_TRACE(sources[at] + "\n---- evaluated:\n" + sources[at + 1]);
    expect_prints_alike((*answers)[at], (*answers)[at + 1]);
  }
  std::cout << "programs " << programs.size() << ", evaluated " << sources.size() / 2 << "\n";
  // The programs use only what the evaluator reads: most of them evaluate.
  EXPECT_GT(sources.size(), programs.size());
}

// The shapes real modules are made of, each with the text it evaluates to
// (empty: no evaluation), and Less printing that text as it prints the
// source.
TEST(LessModuleEvaluationAgainstLess, ShapesOfRealModulesEvaluateAsLessPrintsThem) {
  const struct {
    std::string_view source;
    std::string_view evaluated;
  } cases[] = {
      // A rendered call's own edit covers the references in its arguments.
      {"@w: 2px; .m(@x) { width: @x; } .a { .m(@w); }", "  .a {  width: 2px;  }"},
      // "!important" and nested rules stay as written around the folds.
      {"@c: red; .a { color: @c !important; }", " .a { color: red !important; }"},
      {"@c: red; a:hover { color: @c; }", " a:hover { color: red; }"},
      {"@c: red; .a { color: @c; &:hover { color: @c; } }",
       " .a { color: red; &:hover { color: red; } }"},
      // A property whose value has a flag is no value to splice.
      {"@c: red; .a { color: red !important; b: $color; }", ""},
      // Negating a negative number gives its opposite, not "--25px".
      {"@m: -25px; .a { padding: -@m; margin: 0 -@m; }", " .a { padding: 25px; margin: 0 25px; }"},
      {"@m: 25px; .a { padding: -@m; }", " .a { padding: -25px; }"},
      {"@m: -a; .a { padding: -@m; }", ""},
      {"@a: red; .x { m: -@a; }", ""},
      {"@a: 2px; @b: -@a; .x { m: @b; n: -@b; }", "  .x { m: -2px; n: 2px; }"},
      // An operand keeps the precision Less computes with: the printed
      // #337ab7 darkened again would give #22527b.
      {"@b: darken(#428bca, 6.5%); @a: darken(@b, 15%); .x { a: @a; c: darken(@b, 15%); }",
       "  .x { a: #23527c; c: darken(darken(#428bca, 6.5%), 15%); }"},
      // ... also in arithmetic: #676767 * 2 would give #cecece, not #cdcdcd.
      {"@v: darken(#808080, 10%); .x { a: @v * 2; b: @v; c: 2 * @v; }",
       " .x { a: darken(#808080, 10%) * 2; b: #676767; c: 2 * darken(#808080, 10%); }"},
      {"@b: (1 / 3); .x { a: percentage(@b); }", " .x { a: percentage((1 / 3)); }"},
      {"@a: (1/3); .x { a: @a; b: @a * 3; c: (@a * 3); }",
       " .x { a: 0.333333; b: (1/3) * 3; c: ((1/3) * 3); }"},
      // A negated operand is a number: "-floor(15px)" would be one word.
      {"@g: 30px; @p: floor((@g / 2)); .x { margin: -@p; b: @p * 2; c: (-@p); }",
       "  .x { margin: -15px; b: floor((30px / 2)) * 2; c: (-15px); }"},
      {"@g: 30px; @p: floor((@g / 2)); @q: -@p; .x { m: @q; }", "   .x { m: -15px; }"},
      // default() is undecided while another candidate may match.
      {".g(@x) when (@x > 1) { g: @x; } .g(@x) when (default()) { g: 0; } .f { .g((1px + 1)); }",
       ".g(@x) when (@x > 1) { g: @x; } .g(@x) when (default()) { g: 0; } .f { .g((1px + 1)); }"},
      // Less compares a number with a unitless one by value alone.
      {"@a: 2px; .m(@x) when (@x = 2) { eq: @x; } .x { .m(@a); }",
       " .m(@x) when (@x = 2) { eq: @x; } .x { .m(2px); }"},
      {"@a: 2px; .m(@x) when (@x = 2px) { eq: @x; } .x { .m(@a); }", "  .x {  eq: 2px;  }"},
      // A mixin's body reads a name where the mixin is declared first; a
      // call's own variable of that name does not decide it.
      {"@a: -4px; .m() { w: @a; } .x { .m(); @a: 1px; } .y { .m(); }",
       "@a: -4px; .m() { w: @a; } .x { .m(); @a: 1px; } .y {  w: -4px;  }"},
      // A list read from a variable is one argument: written into a call
      // that stays, it would be as many; the reference and its declaration
      // stay.
      {"@s: 0 1px red, 0 2px blue; .m(@x) { box-shadow: @x; &:hover { a: b; } } .a { .m(@s); "
       "b: @s; }",
       "@s: 0 1px red, 0 2px blue; .m(@x) { box-shadow: @x; &:hover { a: b; } } .a { .m(@s); "
       "b: 0 1px red, 0 2px blue; }"},
      {"@s: 0 1px red, 0 2px blue; .m(@x) { box-shadow: @x; } .a { .m(@s); }",
       "  .a {  box-shadow: 0 1px red, 0 2px blue;  }"},
      // Less writes an escaped string with a backslash out byte for byte.
      {"@w: 2px; .a { border-top: @w solid ~\"\\9\"; }", " .a { border-top: 2px solid ~\"\\9\"; }"},
      {"@a: ~\"\\9\"; .x { b: 1px @a; }", ""},
      // ... and keeps its blanks, which Less collapses between tokens in
      // calc(): an escaped string with a blank at an end stays.
      {"@a: 10px; .x { width: calc(~\"100% - \" @a); }", " .x { width: calc(~\"100% - \" 10px); }"},
      {"@a: 10px; @s: ~\"100% - \"; .x { width: calc(@s @a); }",
       "  .x { width: calc(~\"100% - \" 10px); }"},
      // A quote in a comment opens no string: the second label is a label.
      {"// that's it\n@w: 2px; .m(@a: 1px; @b: 2px) { w: @a @b; &:hover { c: d; } } "
       ".x { .m(@a: @w; @b: @w); }",
       "// that's it\n .m(@a: 1px; @b: 2px) { w: @a @b; &:hover { c: d; } } "
       ".x { .m(@a: 2px; @b: 2px); }"},
      // An interpolated selector in a mixin body is read where it is called.
      {"@n: 2; .m(@i) { .col-@{i} { a: b; } } .x { c: @n; }",
       " .m(@i) { .col-@{i} { a: b; } } .x { c: 2; }"},
  };
  std::vector<std::string> sources;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const auto record = derive_static_stylesheet_module_evaluation(c.source, StyleDialect::Less);
    EXPECT_EQ(record ? record->evaluated_css : "", c.evaluated);
    if (!record) continue;
    sources.push_back(std::string(c.source));
    sources.push_back(record->evaluated_css);
  }
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  const auto answers = testing::ask_less(sources);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  for (std::size_t at = 0; at + 1 < answers->size(); at += 2) {
    SCOPED_TRACE(sources[at]);
    expect_prints_alike((*answers)[at], (*answers)[at + 1]);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::module_evaluation
