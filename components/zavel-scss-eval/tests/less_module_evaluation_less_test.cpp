// Differential test of whole-module Less evaluation against the pinned Less
// compiler: every Less file of the corpus packages in node_modules
// (bootstrap 3, semantic-ui, uikit, font-awesome), bootstrap's entry with its
// imports written in place, the modules of the evaluator's own cases and
// generated modules that mix variables, interpolation, predicates, mixins
// and detached rulesets. Where the evaluation gives a record, Less prints
// its text as it prints the source; where Less refuses the source, there is
// no record or Less refuses the text too.
#include "zavel-scss-eval/src/static_stylesheet/module_evaluation.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"
#include "zavel-scss-eval/tests/less_sources.hpp"

#include "base/tests/node_script.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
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
    if (compiles) {
      ++compared;
      EXPECT_EQ(text, source);
    } else {
      EXPECT_TRUE(text.contains("error")) << text.dump();
    }
  }
  std::cout << report.str() << "modules " << modules.size() << " (" << corpus
            << " of the corpus), evaluated " << evaluated.size() << ", none " << none
            << ", compared with Less " << compared << "\n";
  // The generated modules use only what the evaluator reads: most of them
  // evaluate.
  EXPECT_GT(generated_evaluated * 2, modules.size() - generated_from);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::module_evaluation
