// Whole-module static evaluation of a stylesheet of any dialect, the one
// entry its callers use: plain CSS is never evaluated, SCSS and the
// indented syntax go to the SCSS pipeline, and Less runs the Less pipeline
// here, through the Less evaluator's services.
//
// Invariants: the answer is a record or none, and none always means that no
// evaluation is available (the stylesheet stays as written). A Less
// stylesheet is evaluated whole or not at all: every reference the pipeline
// must replace is replaced, or there is no record. Nothing outlives a call;
// pure functions, any thread.
#pragma once

#include "zavel-scss-eval/src/less/less_services.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <optional>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::module_evaluation {

/// The evaluation record of `source` read in `dialect`, or none.
std::optional<model::ZavelScssEvalStaticStylesheetEvaluationV0>
derive_static_stylesheet_module_evaluation(std::string_view source,
                                           zavel_syntax::StyleDialect dialect);

/// The same with `less` answering the Less steps.
std::optional<model::ZavelScssEvalStaticStylesheetEvaluationV0>
derive_static_stylesheet_module_evaluation(std::string_view source,
                                           zavel_syntax::StyleDialect dialect,
                                           const less_services::StaticLessEvaluatorServices& less);

/// The Less pipeline: variable declarations removed and their references
/// replaced (indirect and property references included), escaped strings
/// unwrapped, interpolations, detached rulesets and mixin calls and
/// accessors expanded where `less` can, and the declarations of mixins no
/// kept call needs removed. None when a reference cannot be replaced, a
/// collector refuses, the edits conflict, or nothing changed and nothing
/// was left as written.
std::optional<model::ZavelScssEvalStaticStylesheetEvaluationV0>
derive_static_less_stylesheet_module_evaluation(
    std::string_view source, const less_services::StaticLessEvaluatorServices& less);

}  // namespace zavel_scss_eval::static_stylesheet::module_evaluation
