// Test support: what the SCSS module pipeline reads of one stylesheet before
// its folding steps (tokens, callables, scopes, the declarations it keeps and
// the evaluation context over them), and the loop and mixin steps applied to
// it as the pipeline applies them.
#pragma once

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/scss/scss_calls.hpp"
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"
#include "zavel-scss-eval/src/scss/scss_loop_control_flow.hpp"
#include "zavel-scss-eval/src/scss/scss_mixin_edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::testing {

namespace stylesheet = zavel_scss_eval::static_stylesheet;

/// One stylesheet read as the module pipeline reads it; `valid` is false
/// when a collector refuses it.
struct ScssStylesheet {
  std::string source;
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Scss;
  std::vector<zavel_parser::lex::Token> tokens;
  std::vector<stylesheet::scss_declarations::StaticScssFunctionDeclaration> functions;
  std::vector<stylesheet::scss_declarations::StaticScssMixinDeclaration> mixins;
  std::vector<stylesheet::scopes::StaticStylesheetScope> scopes;
  std::vector<stylesheet::declarations::StaticStylesheetByteRange> callables;
  std::vector<stylesheet::declarations::StaticStylesheetByteRange> loops;
  std::vector<stylesheet::declarations::StaticStylesheetScopedVariableDeclaration> declarations;
  std::optional<stylesheet::scss_visibility::StaticScssVariableIndex> index;
  bool valid = false;

  explicit ScssStylesheet(std::string_view text, zavel_syntax::StyleDialect text_dialect =
                                                     zavel_syntax::StyleDialect::Scss)
      : source(text), dialect(text_dialect) {
    tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
    auto found_functions = stylesheet::scss_declarations::collect_static_scss_function_declarations(
        source, dialect, tokens);
    auto found_mixins = stylesheet::scss_declarations::collect_static_scss_mixin_declarations(
        source, dialect, tokens);
    auto found_scopes = stylesheet::scopes::collect_static_stylesheet_scopes(source, dialect);
    if (!found_functions || !found_mixins || !found_scopes) return;
    functions = std::move(*found_functions);
    mixins = std::move(*found_mixins);
    scopes = std::move(*found_scopes);
    for (const auto& function : functions) callables.push_back({function.start, function.end});
    for (const auto& mixin : mixins) callables.push_back({mixin.start, mixin.end});
    loops = stylesheet::scss_loop_control_flow::collect_static_scss_loop_candidate_ranges(
        source, dialect, tokens, callables);
    const auto calls =
        stylesheet::scss_calls::collect_static_scss_function_calls(source, tokens, functions);
    const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
    auto found = stylesheet::declarations::collect_static_scss_variable_declarations(
        source, dialect, facts.variables, scopes);
    if (!found) return;
    // The pipeline keeps the declarations outside callables, loops and
    // calls: those belong to the steps that evaluate them.
    std::vector<stylesheet::declarations::StaticStylesheetByteRange> skipped = callables;
    skipped.insert(skipped.end(), loops.begin(), loops.end());
    if (calls) {
      for (const auto& call : *calls) skipped.push_back({call.start, call.end});
    }
    for (auto& declaration : *found) {
      if (!stylesheet::declarations::static_stylesheet_position_is_inside_any(
              skipped, declaration.declaration.start)) {
        declarations.push_back(std::move(declaration));
      }
    }
    index.emplace(source, scopes, declarations);
    valid = true;
  }

  ScssStylesheet(const ScssStylesheet&) = delete;
  ScssStylesheet& operator=(const ScssStylesheet&) = delete;

  stylesheet::scss_evaluation::StaticScssEvaluationContext context() const {
    return {.functions = functions,
            .mixins = mixins,
            .variables = *index,
            .truthiness = value_eval::truthiness::static_scss_literal_truthiness,
            .dialect = dialect};
  }

  stylesheet::scss_loop_control_flow::StaticScssLoopEvaluationEdits loop_edits() const {
    return stylesheet::scss_loop_control_flow::collect_static_scss_loop_evaluation_edits(
        source, dialect, tokens, callables, context());
  }

  std::optional<stylesheet::scss_mixin_edits::StaticScssMixinEvaluationEdits> mixin_edits() const {
    return stylesheet::scss_mixin_edits::collect_static_scss_mixin_evaluation_edits(
        source, tokens, context(), loops);
  }

  /// The text with the unrolled loops and the rendered includes (with the
  /// removals they allow) in place; none when nothing changed or the edits
  /// do not apply together.
  std::optional<std::string> evaluated() const {
    if (!valid) return std::nullopt;
    std::vector<stylesheet::edits::StaticStylesheetEvaluationEdit> all = loop_edits().edits;
    if (const auto mixin = mixin_edits()) {
      all.insert(all.end(), mixin->edits.begin(), mixin->edits.end());
    }
    if (all.empty()) return std::nullopt;
    return stylesheet::edits::apply_static_stylesheet_evaluation_edits(source, std::move(all));
  }
};

}  // namespace zavel_scss_eval::testing
