// Fuzz target for the static evaluation of one SCSS or indented-syntax
// stylesheet: variable resolution at every declaration's place, the module
// exports, own-function folding, interpolation folding and the loop frames
// of its headers. The first byte picks the dialect; the rest is the text.
// Besides crashes, hangs and sanitizer reports, a finding is any break of
// what callers rely on:
//   - a resolution leaves its resolution set empty;
//   - an abstract answer is top exactly when it has no rendered text;
//   - exported and configurable names are public ("-" or "_" never first);
//   - every fold edit lies inside the text, one replacement per edit;
//   - the work is bounded per input byte: no resolved variable text is
//     longer than the cap on one value, and the function folds write no
//     more than the evaluation's output budget;
//   - the function folds, applied to a text that parses without
//     diagnostics, give a text that does too;
//   - loop frames stay within 64 and bind every variable of their header.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz scss-evaluation-fuzz
//   build-fuzz/fuzz/scss-evaluation-fuzz build-fuzz/fuzz/scss-evaluation-corpus \
//     fuzz/seeds/scss_evaluation -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/static_loop_frames.hpp"
#include "zavel-scss-eval/src/scss/scss_exports.hpp"
#include "zavel-scss-eval/src/scss/scss_function_edits.hpp"
#include "zavel-scss-eval/src/scss/scss_interpolation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/output_budget.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace stylesheet = zavel_scss_eval::static_stylesheet;
namespace frames = zavel_scss_eval::static_loop_frames;
using stylesheet::model::StaticValueResolutionOutcome;
using zavel_syntax::StyleDialect;

constexpr const char* TARGET = "scss-evaluation-fuzz";

void check_answer(
    const stylesheet::value_resolution_model::StaticStylesheetAbstractResolution& answer) {
  if ((answer.outcome == StaticValueResolutionOutcome::Top) == answer.rendered_value.has_value()) {
    zavel_fuzz::fail(TARGET, "an answer is top but renders, or renders nothing and is not top");
  }
}

void check_edits(std::string_view text,
                 const std::vector<stylesheet::edits::StaticStylesheetEvaluationEdit>& edits) {
  for (const auto& edit : edits) {
    if (edit.start > edit.end || edit.end > text.size()) {
      zavel_fuzz::fail(TARGET, "a fold edit lies outside the text");
    }
  }
}

void check_public(const std::string& name) {
  if (name.empty() || name.front() == '-' || name.front() == '_') {
    zavel_fuzz::fail(TARGET, "a private or empty name is exported");
  }
}

void check_loop_frames(std::string_view text) {
  const auto no_source = [](std::string_view) -> std::optional<std::string> {
    return std::nullopt;
  };
  if (const auto each = frames::parse_static_scss_each_loop_binding_frames(text, no_source)) {
    if (each->size() > frames::MAX_STATIC_LOOP_ITERATIONS) {
      zavel_fuzz::fail(TARGET, "an @each gives more than 64 frames");
    }
    for (const auto& frame : *each) {
      if (frame.empty() || frame.size() != each->front().size()) {
        zavel_fuzz::fail(TARGET, "an @each frame does not bind every variable");
      }
    }
  }
  if (const auto header = frames::parse_static_scss_for_loop_header(text)) {
    if (header->start.empty() || header->end.empty() || !header->variable.starts_with('$')) {
      zavel_fuzz::fail(TARGET, "an @for header has an empty bound or no variable");
    }
  }
}

void check_stylesheet(std::string_view text, StyleDialect dialect) {
  for (const auto& name :
       stylesheet::scss_exports::derive_static_scss_stylesheet_module_configurable_variable_names(
           text, dialect)) {
    check_public(name);
  }
  for (const auto& [name, value] :
       stylesheet::scss_exports::derive_static_scss_stylesheet_module_variable_exports(text,
                                                                                       dialect)) {
    check_public(name);
  }
  const auto tokens = zavel_parser::parse::tokenize(text, dialect).tokens;
  const auto scopes = stylesheet::scopes::collect_static_stylesheet_scopes(text, dialect);
  if (!scopes) return;
  const auto facts = zavel_parser::parse::collect_style_facts(text, dialect);
  const auto declarations = stylesheet::declarations::collect_static_scss_variable_declarations(
      text, dialect, facts.variables, *scopes);
  if (!declarations) return;
  const stylesheet::scss_visibility::StaticScssVariableIndex index(text, *scopes, *declarations);
  for (const auto& declaration : *declarations) {
    stylesheet::scss_variables::StaticScssResolutionSet active;
    const auto value = stylesheet::scss_variables::resolve_static_scss_variable_value_at_position(
        index, declaration.name, declaration.declaration.end, active);
    if (value && value->size() > stylesheet::scss_variables::MAX_STATIC_SCSS_RESOLVED_TEXT_BYTES) {
      zavel_fuzz::fail(TARGET, "a resolved variable text is longer than the cap");
    }
    check_answer(
        stylesheet::scss_variables::resolve_static_scss_variable_abstract_value_at_position(
            index, declaration.name, declaration.declaration.end, active, 128));
    if (!active.empty()) zavel_fuzz::fail(TARGET, "a resolution left its set non-empty");
  }
  if (const auto interpolations =
          stylesheet::scss_interpolation::collect_static_scss_interpolation_evaluation_edits(
              tokens, index, {})) {
    check_edits(text, interpolations->edits);
    if (interpolations->edits.size() != interpolations->replacements.size()) {
      zavel_fuzz::fail(TARGET, "interpolation edits and replacements differ in number");
    }
  }
  const auto functions = stylesheet::scss_declarations::collect_static_scss_function_declarations(
      text, dialect, tokens);
  const auto mixins =
      stylesheet::scss_declarations::collect_static_scss_mixin_declarations(text, dialect, tokens);
  if (!functions || !mixins) return;
  const stylesheet::scss_evaluation::StaticScssEvaluationContext context{
      .functions = *functions,
      .mixins = *mixins,
      .variables = index,
      .truthiness = zavel_scss_eval::value_eval::truthiness::static_scss_literal_truthiness,
      .dialect = dialect,
      .memo = std::make_shared<stylesheet::scss_evaluation::StaticScssEvaluationMemo>(
          stylesheet::scss_evaluation::StaticScssEvaluationMemo{
              .output_budget = stylesheet::output_budget::evaluation_output_budget(text.size())})};
  if (auto folded = stylesheet::scss_function_edits::collect_static_scss_function_evaluation_edits(
          text, tokens, context, {})) {
    check_edits(text, folded->edits);
    if (folded->preserved_count != 0 && !folded->edits.empty()) {
      zavel_fuzz::fail(TARGET, "a preserved call came with edits");
    }
    std::size_t written = 0;
    for (const auto& edit : folded->edits) written += edit.replacement.size();
    if (written > context.memo->output_budget) {
      zavel_fuzz::fail(TARGET, "the function folds write more than the output budget");
    }
    if (const auto applied = stylesheet::edits::apply_static_stylesheet_evaluation_edits(
            text, std::move(folded->edits))) {
      zavel_fuzz::check_no_new_diagnostics(TARGET, text, *applied, dialect);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const StyleDialect dialect = data[0] % 2 == 0 ? StyleDialect::Scss : StyleDialect::Sass;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  check_loop_frames(text);
  check_stylesheet(text, dialect);
  return 0;
}
