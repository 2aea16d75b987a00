// Deciding `@if`/`@else` chains of an SCSS or indented-syntax text without
// running it: a chain is read from the tokens, the control-flow analyses say
// under the known variable bindings which branch blocks are reachable and
// which conditions are truthy or falsey, and the chain is replaced by the
// body of the branch taken, or by nothing when none is.
//
// Invariants: all or nothing: a chain that cannot be read or decided makes
// the whole rendering none, never a half-rewritten text. Nested chains are
// decided pass by pass, at most `MAX_STATIC_SCSS_CONTROL_FLOW_PASSES`. A text
// that assigns one of the bound variables is not decided, since the
// analyses hold a bound name at its bound value throughout. Pure functions,
// any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/scss/scss_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_mixin_control_flow {

using scss_variables::StaticScssBindings;

/// Passes of nested chains a rendering decides before it gives up.
inline constexpr uint64_t MAX_STATIC_SCSS_CONTROL_FLOW_PASSES = 32;

/// The counters of `@if` selection; the two contextual ones are left 0
/// here, the module pipeline fills them.
using reports::StaticScssControlFlowCounters;

/// One branch of a chain.
struct StaticScssMixinControlFlowBranch {
  /// Between the end of the block's opener and the start of its closer,
  /// untrimmed.
  std::string body;
  /// The "@if" header (possibly empty) or the text after an «@else if»;
  /// none for a plain "@else".
  std::optional<std::string> condition{};
  /// Start of the branch's "@if" or "@else" token.
  std::size_t start = 0;
  /// End of the block's opener.
  std::size_t body_start = 0;
  bool operator==(const StaticScssMixinControlFlowBranch&) const = default;
};

/// One `@if` with the `@else` branches after it.
struct StaticScssMixinControlFlowChain {
  std::vector<StaticScssMixinControlFlowBranch> branches{};  // the "@if" first
  std::size_t start = 0;                                     // the "@if" token
  std::size_t end = 0;                                       // the end of the last branch's closer
  std::size_t next_index = 0;                                // the token after that closer
  bool operator==(const StaticScssMixinControlFlowChain&) const = default;
};

/// A block's header and the token indices of its opener and closer.
struct StaticScssControlFlowHeaderAndBody {
  std::string header;  // trimmed
  std::size_t opener_index = 0;
  std::size_t closer_index = 0;
  bool operator==(const StaticScssControlFlowHeaderAndBody&) const = default;
};

/// What the analyses know of the chains of one text.
struct StaticScssControlFlowValuePrunePlan {
  /// The source starts of the blocks found reachable; none when the prune
  /// was unavailable or did not converge.
  std::optional<std::set<std::size_t>> reachable_branch_starts{};
  /// By a block's source start: true when its condition is truthy, false
  /// when falsey; undecided conditions are absent.
  std::map<std::size_t, bool> branch_truths{};
  /// `value_truthiness_count` is the number of `branch_truths`.
  StaticScssControlFlowCounters control_flow_counters{};
  bool operator==(const StaticScssControlFlowValuePrunePlan&) const = default;
};

/// Which branch of a chain runs.
struct StaticScssControlFlowBranchSelection {
  enum class Kind : uint8_t {
    Undecidable,
    NoBranch,
    Branch,
  };
  Kind kind = Kind::Undecidable;
  std::string body{};          // the branch taken
  std::size_t body_start = 0;  // where its body starts in the text
  bool operator==(const StaticScssControlFlowBranchSelection&) const = default;
};

/// A text with its chains decided.
struct StaticScssMixinControlFlowRender {
  std::string text;
  StaticScssControlFlowCounters control_flow_counters{};
  bool operator==(const StaticScssMixinControlFlowRender&) const = default;
};

/// The block of the at-keyword at `index` of `tokens` (of `text`): the first
/// opener after it (a "{", or an indent in the indented syntax), its closer,
/// and the trimmed text between the keyword and the opener. None without an
/// opener or closer.
std::optional<StaticScssControlFlowHeaderAndBody> static_scss_mixin_control_flow_header_and_body(
    std::string_view text, zavel_syntax::StyleDialect dialect,
    std::span<const zavel_parser::lex::Token> tokens, std::size_t index);

/// The text between the opener at `opener` and the closer at `closer`,
/// untrimmed; none when they are out of order.
std::optional<std::string>
static_scss_mixin_control_flow_branch_body(std::string_view text,
                                           std::span<const zavel_parser::lex::Token> tokens,
                                           std::size_t opener, std::size_t closer);

/// The chain of the "@if" at `index`: its block, then each "@else" (plain or
/// «@else if», ASCII case folded) that follows with only trivia between.
/// "@elseif" is no "@else". None when a block cannot be read.
std::optional<StaticScssMixinControlFlowChain>
static_scss_mixin_control_flow_chain(std::string_view text, zavel_syntax::StyleDialect dialect,
                                     std::span<const zavel_parser::lex::Token> tokens,
                                     std::size_t index);

/// The reachable blocks and decided conditions of `text` under `bindings`,
/// from one parse, its control-flow graph, its value analysis and the prune
/// over them.
StaticScssControlFlowValuePrunePlan
static_scss_control_flow_value_prune_plan(std::string_view text, zavel_syntax::StyleDialect dialect,
                                          const StaticScssBindings& bindings);

/// The branch of `branches` that `plan` says runs: without reachability the
/// first branch whose condition is absent or truthy (an undecided one
/// before it leaves the chain undecidable); with it, the same over the
/// reachable branches only, a reachable condition needing a decided truth.
StaticScssControlFlowBranchSelection static_scss_mixin_selected_control_flow_body(
    std::span<const StaticScssMixinControlFlowBranch> branches,
    const StaticScssControlFlowValuePrunePlan& plan);

/// `text` with its chains decided under `bindings`: unchanged for a dialect
/// other than SCSS and Sass or a text without "@if" (ASCII case folded);
/// otherwise the rendering with `MAX_STATIC_SCSS_CONTROL_FLOW_PASSES` passes.
std::optional<StaticScssMixinControlFlowRender> render_static_scss_mixin_control_flow_body(
    std::string_view text, zavel_syntax::StyleDialect dialect, const StaticScssBindings& bindings);

/// One pass replaces every outermost chain by its branch; a result that
/// still holds "@if" takes another pass with one less of `fuel`. None with
/// no fuel left, for a chain that cannot be read or decided, or for a text
/// that assigns a bound variable.
std::optional<StaticScssMixinControlFlowRender>
render_static_scss_mixin_control_flow_body_with_fuel(std::string_view text,
                                                     zavel_syntax::StyleDialect dialect,
                                                     const StaticScssBindings& bindings,
                                                     uint64_t fuel);

}  // namespace zavel_scss_eval::static_stylesheet::scss_mixin_control_flow
