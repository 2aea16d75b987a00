// The values a loop variable takes inside the body of an @for, @each or
// @while, read without running the body: an @for from its bounds, an @each
// from its list, map or tuple source, a @while from its condition and the
// step by which its body moves the variable. Joined into one abstract value
// per variable for the value analysis, or listed per iteration, over nested
// loops, as binding frames.
//
// Invariants: every enumeration stops at 64 (values per loop, @while
// iterations per start and limit, @each items, frames across nested loops)
// and falls back to a coarser value past it; integer arithmetic never wraps.
// The header readings come through `loop_parsers`. Pure functions over
// borrowed bindings and texts, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/control_flow/model.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::loop_values {

/// One loop variable and the value it carries.
struct ScssControlFlowBindingValue {
  std::string name;  // as written in the header, "$" included
  zavel_abstract_value::AbstractCssValueV0 value;
  bool operator==(const ScssControlFlowBindingValue&) const = default;
};

/// The loop variables of one iteration, outer loops first.
using ScssControlFlowBindingFrame = std::vector<ScssControlFlowBindingValue>;

/// One enclosing loop: its header and, when found, its body text.
struct ScssControlFlowLoopContext {
  std::string header;
  std::optional<std::string> body;
  bool operator==(const ScssControlFlowLoopContext&) const = default;
};

/// How a @while body moves its variable on each pass.
struct StaticWhileStep {
  enum class Kind : uint8_t { Known, NoUsableStep, NoBody };
  Kind kind = Kind::NoUsableStep;
  int32_t step = 0;  // `Known` only
  bool operator==(const StaticWhileStep&) const = default;
};

/// The loop variables of `header` as written: those before "from" (when a
/// word is "from") or "in", or every reference of a header with neither.
std::vector<std::string> loop_carried_bindings(std::string_view header);

/// The one text an @each source stands for under `bindings`: a lone
/// variable's single substitution text, or the header value of any other
/// source when it is exact, raw or a one-member set; absent otherwise.
std::optional<std::string>
static_each_source_text(std::string_view source,
                        const static_stylesheet::variables::ScssVariableBindings& bindings);

/// The join of the values the variable of an @for or @each `header` takes:
/// the @for integers (top past 64, bottom for none), the 2 to 64 @each
/// items, or the header's own value where neither reads.
zavel_abstract_value::AbstractCssValueV0
loop_carried_value(std::string_view header,
                   const static_stylesheet::variables::ScssVariableBindings& bindings);

/// The loop variables of an @for or @each `header`, each with the join of its
/// values: per variable over the @each frames when there are two or more,
/// else every variable with `loop_carried_value`.
std::vector<ScssControlFlowBindingValue>
loop_carried_binding_values(std::string_view header,
                            const static_stylesheet::variables::ScssVariableBindings& bindings);

/// The body of `block` in `source`: between its first "{" and last "}", or
/// its indented lines; absent when neither is found or the span does not
/// slice `source` between code points. A view into `source`.
std::optional<std::string_view>
control_flow_block_body_text(std::string_view source,
                             const model::ZavelScssEvalControlFlowBlockV0& block);

/// The sum of the steps the top level of `body` adds to `variable`
/// («$i: $i + 1», «$i += 2», «$i -= 1»); no usable step for any other
/// assignment of it, one inside a nested block, or none at all.
StaticWhileStep
static_while_assignment_step(std::optional<std::string_view> body, std::string_view variable,
                             const static_stylesheet::variables::ScssVariableBindings& bindings);

/// The values the one variable of a @while `condition` (a comparison of it
/// with a limit) takes at the start of each pass, as one binding; absent when
/// the condition does not read so, the loop may run past 64 passes, or the
/// step is 0.
std::optional<std::vector<ScssControlFlowBindingValue>> static_while_condition_loop_binding_values(
    std::string_view condition, const static_stylesheet::variables::ScssVariableBindings& bindings,
    const std::vector<std::string>& variables, StaticWhileStep step);

/// The loop variables of the @while `block` with their values; top for each
/// when the values cannot be read, empty without variables.
std::vector<ScssControlFlowBindingValue> while_loop_carried_binding_values(
    std::string_view source, const model::ZavelScssEvalControlFlowBlockV0& block,
    const static_stylesheet::variables::ScssVariableBindings& bindings);

/// One frame per value the single variable of a @while takes; none when it
/// takes none; absent when it takes one value, top, or cannot be read.
std::optional<std::vector<ScssControlFlowBindingFrame>> static_while_loop_binding_frames(
    std::string_view header, std::optional<std::string_view> body,
    const static_stylesheet::variables::ScssVariableBindings& bindings);

/// One frame per combination of iterations of `contexts` (outermost first,
/// outer loops varying slowest), each loop read under the bindings of the
/// frame around it; absent without contexts, when a loop's frames cannot be
/// read, or past 64 frames.
std::optional<std::vector<ScssControlFlowBindingFrame>> loop_carried_binding_frames_for_contexts(
    const std::vector<ScssControlFlowLoopContext>& contexts,
    const static_stylesheet::variables::ScssVariableBindings& bindings);

}  // namespace zavel_scss_eval::control_flow::loop_values
