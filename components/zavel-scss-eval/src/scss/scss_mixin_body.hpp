// Rendering an `@include` of a stylesheet's own `@mixin` into the plain text
// that replaces it, and the scanners of mixin bodies it reads with: the
// variables a body declares and the value range of every statement.
//
// A rendering binds the include's arguments (each where the include stands,
// a default as the mixin sees it), decides the body's `@if` chains, unrolls
// its loops, puts the content block in place of `@content`, replaces the
// body's variables, renders the includes nested in it and resolves every
// declaration value. The mixin's own values are read as a callable body
// reads the stylesheet: its variables as the root scope holds them at the
// top-level include, `context.site`; a content block's own variables are
// read where the include stands. A reference is replaced only where its
// value reads the same as written text (see `safety`).
//
// Invariants: all or nothing: any step that cannot be done statically makes
// the rendering none, and the include stays as written. Only mixins declared
// at the stylesheet's root render, and only bodies of plain statements (no
// nested block, no existence test). A mixin never renders inside itself, and
// nesting stops at `MAX_STATIC_SCSS_MIXIN_INCLUDE_DEPTH`. In the indented
// syntax the rendered statements are laid out one per line at the include's
// indentation. No rendering grows past the evaluation's output budget. The
// scanners answer none instead of a partial result. Pure functions apart
// from the active mixins and the context's memo the caller owns; one
// thread per context.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/scss/scss_calls.hpp"
#include "zavel-scss-eval/src/scss/scss_declarations.hpp"
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"
#include "zavel-scss-eval/src/scss/scss_mixin_control_flow.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_mixin_body {

using scss_evaluation::StaticScssBindings;
using scss_evaluation::StaticScssEvaluationContext;
using scss_mixin_control_flow::StaticScssControlFlowCounters;

/// Includes nested in one rendering before it gives up: in a stylesheet of
/// thousands of mixins each including the next, only the mixin count would
/// bound the recursion otherwise. Far beyond what hand-written sheets nest.
inline constexpr std::size_t MAX_STATIC_SCSS_MIXIN_INCLUDE_DEPTH = 64;

/// One variable a mixin body declares; offsets into the body.
struct StaticScssMixinBodyLocalDeclaration {
  std::string name;  // as the style facts give it, "$" included
  declarations::StaticStylesheetVariableDeclaration declaration;
  bool operator==(const StaticScssMixinBodyLocalDeclaration&) const = default;
};

/// What an include renders to.
struct StaticScssMixinRender {
  std::string text;
  /// Canonical names of the mixins rendered: this one and every nested one.
  std::set<std::string, std::less<>> used_mixins{};
  /// Canonical names of the functions whose calls the rendering folded.
  std::set<std::string, std::less<>> used_functions{};
  StaticScssControlFlowCounters control_flow_counters{};
  bool operator==(const StaticScssMixinRender&) const = default;
};

/// What one top-level rendering carries down its nested includes: the
/// canonical names of the mixins being rendered on the current path, and
/// each rendering already done, by mixin, arguments, content and that path.
/// A mixin whose body includes the previous one twice renders each link
/// once this way, not twice as often as the link above it.
struct StaticScssActiveMixins {
  std::set<std::string, std::less<>> names{};
  std::unordered_map<std::string, std::optional<StaticScssMixinRender>> renders{};
};

/// The variables `body` (read in `dialect`) declares, by start. Labels of
/// named arguments are none. None when a declaration cannot be cut out or
/// its value is not safe to remove.
std::optional<std::vector<StaticScssMixinBodyLocalDeclaration>>
collect_static_scss_mixin_body_local_declarations(std::string_view body,
                                                  zavel_syntax::StyleDialect dialect);

/// The value range of every statement of `body`: statements end at ";"
/// outside strings, parentheses and brackets (and in the indented syntax at
/// a line break too); braces are not counted. None for a ")" or "]" closing
/// nothing, an open string or group at the end, a statement without a
/// top-level colon or a value, and in SCSS text after the last ";".
std::optional<std::vector<declarations::StaticStylesheetByteRange>>
collect_static_scss_mixin_body_declaration_value_ranges(std::string_view body,
                                                        zavel_syntax::StyleDialect dialect);

/// Appends to `ranges` the value range of the statement from `start` to
/// `end` of `body`, none for a blank one: after its top-level colon, ASCII
/// white space trimmed. False when there is no colon or no value.
bool collect_static_scss_mixin_body_statement_value_range(
    std::string_view body, std::size_t start, std::size_t end,
    std::vector<declarations::StaticStylesheetByteRange>& ranges);

/// The text replacing `include` (found in `source` or in a body being
/// rendered) of `mixin`, declared in `source` (whose tokens are `tokens`),
/// with `offset` the start of the top-level include: every value is
/// resolved with the declarations visible there. `active` gains the mixin's
/// name while it renders and loses it when the rendering succeeds. None
/// too for a text longer than the evaluation's output budget.
std::optional<StaticScssMixinRender> render_static_scss_mixin_include_body_with_active(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens,
    const scss_declarations::StaticScssMixinDeclaration& mixin,
    const scss_calls::StaticScssMixinIncludeCall& include, std::size_t offset,
    const StaticScssEvaluationContext& context, StaticScssActiveMixins& active);

/// `body` with each `@content` statement replaced by `content` trimmed, its
/// `content_parameters` bound to the statement's arguments (resolved with
/// `bindings` at `offset`, as the mixin sees them) and its other variables
/// read where the include stands (`context.site`). Unchanged without
/// "@content"; none without a content, for a content holding a block or a
/// control word, or an argument count that does not match.
std::optional<std::string>
render_static_scss_mixin_content_body(std::string_view body, zavel_syntax::StyleDialect dialect,
                                      const std::optional<std::string>& content,
                                      std::span<const std::string> content_parameters,
                                      const StaticScssBindings& bindings, std::size_t offset,
                                      const StaticScssEvaluationContext& context);

/// `body` with its local declarations removed and every reference replaced:
/// by the value a local or `bindings` holds where the reference stands, or
/// else by the stylesheet's variable as the mixin sees it at `offset`.
std::optional<std::string>
render_static_scss_mixin_body_variables(std::string_view body, zavel_syntax::StyleDialect dialect,
                                        std::size_t offset, const StaticScssBindings& bindings,
                                        const StaticScssEvaluationContext& context);

/// `body` with the includes it holds rendered, each with the top-level
/// include's `offset` and the same `active` set; an include of a mixin
/// declared twice, or not before `offset`, fails.
std::optional<StaticScssMixinRender> render_static_scss_mixin_body_nested_includes(
    std::string_view body, zavel_syntax::StyleDialect dialect, std::string_view source,
    std::span<const zavel_parser::lex::Token> tokens, std::size_t offset,
    const StaticScssEvaluationContext& context, StaticScssActiveMixins& active);

/// `body` with every declaration value resolved at `offset` and replaced
/// where its text changes; none when a value resolves to top.
std::optional<std::string> resolve_static_scss_mixin_body_declaration_values(
    std::string_view body, zavel_syntax::StyleDialect dialect, std::size_t offset,
    const StaticScssEvaluationContext& context);

/// The blanks between the start of the line holding `offset` and `offset`
/// in the indented syntax; the empty text in the others. None when other
/// text stands there.
std::optional<std::string> static_scss_mixin_include_continuation_indent(
    std::string_view source, zavel_syntax::StyleDialect dialect, std::size_t offset);

/// In the indented syntax `text` without its leading spaces and tabs; a copy
/// of `text` in the others.
std::string static_sass_mixin_body_replacement_for_include(std::string_view text,
                                                           zavel_syntax::StyleDialect dialect);

/// `rendered`, a Sass rendering, as it replaces `region`, the include it
/// came from: a region ending after a line break and the next line's
/// indentation (an include with an indented content block) keeps those.
std::string static_sass_mixin_include_replacement(std::string_view rendered,
                                                  std::string_view region);

}  // namespace zavel_scss_eval::static_stylesheet::scss_mixin_body
