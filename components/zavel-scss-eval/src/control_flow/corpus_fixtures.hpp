// The control-flow corpus: small style sheets carried in the program, each
// exercising one control-flow situation (@if/@else, static and dynamic
// loops, loops that return from a @function, default, named and
// hyphen-or-underscore arguments, @content, recursion), on which the
// analyses of this directory check themselves against known inputs.
//
// Every situation is written once in SCSS; its indented Sass row is derived
// from that text, so the two never drift apart. A last row holds a plain CSS
// sheet that the control-flow products must refuse.
//
// Invariants: 69 rows in a fixed order: 34 SCSS rows ("scss." + name), the
// same 34 situations in indented Sass ("sass." + name), then
// "css.flat-rejected". Pure functions, any thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <string>
#include <vector>

namespace zavel_scss_eval::control_flow::corpus_fixtures {

/// One corpus fixture; `source` has no final line feed.
struct ScssControlFlowCorpusRowV0 {
  std::string id{};
  std::string source{};
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Scss;
  bool operator==(const ScssControlFlowCorpusRowV0&) const = default;
};

/// The 69 rows in table order, built afresh on every call.
std::vector<ScssControlFlowCorpusRowV0> scss_control_flow_oracle_corpus_rows();

}  // namespace zavel_scss_eval::control_flow::corpus_fixtures
