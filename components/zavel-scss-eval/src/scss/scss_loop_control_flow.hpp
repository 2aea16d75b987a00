// Unrolling SCSS and indented-syntax `@for`, `@each` and `@while` loops into
// the plain text of their iterations, when every iteration is statically
// known: each copy is the loop body with its variable references replaced by
// their values under that iteration's bindings (and, for `@while`, its
// assignments removed).
//
// Invariants: all or nothing per loop: a loop that cannot be unrolled is left
// as written, and at the stylesheet level counted. An unrolled text holds no
// "$" and no SCSS control word. Bounded: at most 64 `@for` values or `@each`
// frames, 63 completed `@while` iterations, fuel 128 per resolution, 32
// rounds in a mixin body. A loop whose body assigns a variable that outlives
// an iteration (any assignment in `@for` and `@each`, one nested in a block
// of `@while`), or a `@while` whose assigned variable is read after it, is
// left as written: copies cannot carry the assignment forward. Pure
// functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_loop_control_flow {

using scss_evaluation::StaticScssBindings;
using scss_evaluation::StaticScssEvaluationContext;

/// Rounds of loop unrolling in one mixin body.
inline constexpr uint64_t MAX_STATIC_SCSS_MIXIN_LOOP_ROUNDS = 32;

/// `@while` iterations rendered before the loop is given up.
inline constexpr std::size_t MAX_STATIC_SCSS_WHILE_ITERATIONS = 64;

/// One loop found in a token list. Offsets are bytes of the scanned text.
struct StaticScssLoopBlock {
  std::string keyword;  // the at-keyword as written
  std::string header;   // between the keyword and the block's opener, trimmed
  std::string body;     // between the opener and its closer, untrimmed
  std::size_t start = 0;
  std::size_t end = 0;  // end of the closer
  std::size_t next_token_index = 0;
  std::size_t body_start = 0;  // end of the opener
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Scss;
  bool operator==(const StaticScssLoopBlock&) const = default;
};

/// One top-level assignment of a `@while` body; offsets into the body.
struct StaticScssWhileAssignment {
  enum class Operator : uint8_t { Assign, Add, Subtract };
  std::string name;  // as written, with its "$"
  std::size_t statement_start = 0;
  std::size_t statement_end = 0;
  std::size_t value_start = 0;
  std::size_t value_end = 0;
  Operator op = Operator::Assign;
  bool operator==(const StaticScssWhileAssignment&) const = default;
};

/// One loop unrolled.
struct StaticScssLoopRender {
  std::string text;
  /// One per reference replaced, in iteration order, then reference order.
  std::vector<model::ZavelScssEvalResolvedReplacementV0> replacements{};
  bool operator==(const StaticScssLoopRender&) const = default;
};

/// The loops of one stylesheet.
struct StaticScssLoopEvaluationEdits {
  std::vector<edits::StaticStylesheetEvaluationEdit> edits{};  // one per unrolled loop
  std::vector<model::ZavelScssEvalResolvedReplacementV0> replacements{};
  uint64_t preserved_loop_count = 0;
  bool operator==(const StaticScssLoopEvaluationEdits&) const = default;
};

/// An at-keyword token reading "@for", "@each" or "@while" (ASCII case
/// folded).
bool static_scss_token_is_loop_at_keyword(const zavel_parser::lex::Token& token);

/// Whether `text`, ASCII case folded, holds "@for", "@each" or "@while"
/// anywhere (strings, comments and "@forward" included).
bool static_scss_source_contains_loop_candidate(std::string_view text);

/// The loop whose keyword is the token at `index`: the first block opener
/// after it and the closer that matches it. None without them, or when the
/// opener is the last token.
std::optional<StaticScssLoopBlock>
static_scss_loop_block(std::string_view source, zavel_syntax::StyleDialect dialect,
                       std::span<const zavel_parser::lex::Token> tokens, std::size_t index);

/// The spans of the outermost loops of an SCSS or Sass `source` whose
/// keyword lies in none of `excluded`; empty for other dialects.
std::vector<declarations::StaticStylesheetByteRange> collect_static_scss_loop_candidate_ranges(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::span<const zavel_parser::lex::Token> tokens,
    std::span<const declarations::StaticStylesheetByteRange> excluded);

/// The edits unrolling the outermost loops of `source` outside `excluded`,
/// each under empty bindings; the loops left as written are counted.
StaticScssLoopEvaluationEdits collect_static_scss_loop_evaluation_edits(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::span<const zavel_parser::lex::Token> tokens,
    std::span<const declarations::StaticStylesheetByteRange> excluded,
    const StaticScssEvaluationContext& context);

/// `block` unrolled under `bindings`, its header values resolved at
/// `offset` and its body's references where they stand. None when the loop
/// is not static (see the invariants) or its text is not plain CSS.
std::optional<StaticScssLoopRender>
render_static_scss_loop_block_with_bindings(const StaticScssLoopBlock& block,
                                            const StaticScssBindings& bindings, std::size_t offset,
                                            const StaticScssEvaluationContext& context);

/// `body` (which starts at `body_start` of the stylesheet) with every
/// reference outside the `removed` ranges replaced by its value under
/// `bindings` and the `removed` ranges cut out; the replacement records carry
/// stylesheet offsets. None when a reference does not resolve or its value
/// would not read the same where it stands.
std::optional<std::pair<std::string, std::vector<model::ZavelScssEvalResolvedReplacementV0>>>
render_static_scss_loop_body(std::string_view body, std::size_t body_start,
                             const StaticScssBindings& bindings,
                             const StaticScssEvaluationContext& context,
                             std::span<const declarations::StaticStylesheetByteRange> removed);

/// `text` resolved statically under `bindings` at `offset` (fuel 128): the
/// rendered value of a resolved answer, none for a raw or top one.
std::optional<std::string>
resolve_static_scss_value_statically(std::string_view text, const StaticScssBindings& bindings,
                                     std::size_t offset,
                                     const StaticScssEvaluationContext& context);

/// The `@for` bound `bound` resolved under `bindings` at `offset`: a decimal
/// 32-bit integer with an optional sign, nothing else.
std::optional<int32_t> resolve_static_scss_for_loop_bound_with_bindings(
    std::string_view bound, const StaticScssBindings& bindings, std::size_t offset,
    const StaticScssEvaluationContext& context);

/// No "$" anywhere, and none of "@mixin", "@function", "@return",
/// "@include", "@content", "@if", "@for", "@each", "@while" (ASCII case
/// folded, plain substrings: "@forward" fails).
bool static_scss_loop_replacement_is_static_css_subset(std::string_view text);

/// `body`, a mixin body, with its loops unrolled under `bindings`, every
/// value resolved at `offset`; in the indented syntax an unrolled text starts
/// unindented and its later lines take `indentation`. Unchanged for a
/// dialect other than SCSS and Sass or without a loop candidate; none when a
/// loop cannot be unrolled.
std::optional<std::string> render_static_scss_mixin_loop_control_flow_body(
    std::string_view body, zavel_syntax::StyleDialect dialect, const StaticScssBindings& bindings,
    std::string_view indentation, std::size_t offset, const StaticScssEvaluationContext& context);

/// The same with `fuel` rounds: each round unrolls the loops the text then
/// holds.
std::optional<std::string> render_static_scss_mixin_loop_control_flow_body_with_fuel(
    std::string_view body, zavel_syntax::StyleDialect dialect, const StaticScssBindings& bindings,
    std::string_view indentation, std::size_t offset, const StaticScssEvaluationContext& context,
    uint64_t fuel);

}  // namespace zavel_scss_eval::static_stylesheet::scss_loop_control_flow
