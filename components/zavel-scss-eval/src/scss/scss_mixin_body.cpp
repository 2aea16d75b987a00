/*
 * Turns an `@include` into the text it stands for, by passing the mixin's body through a fixed row
 * of steps: bind parameters, pick branches, unroll loops, place the content block, replace
 * variables, render nested includes, resolve declaration values. The steps hand on plain text and
 * read it afresh, so each relies on what the ones before have already removed. Nested includes
 * come back through the memoized entry point, sharing one `StaticScssActiveMixins` that holds the
 * mixins being rendered and the finished renderings. A step that cannot decide answers none, and
 * that fails the top-level include as a whole.
 */
#include "zavel-scss-eval/src/scss/scss_mixin_body.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/scss/scss_loop_control_flow.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_argument_binding.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-scss-eval/src/value_eval/collection.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::scss_mixin_body {
namespace {

using declarations::StaticStylesheetByteRange;
using model::StaticValueResolutionOutcome;
using scss_calls::StaticScssMixinIncludeCall;
using scss_declarations::StaticScssMixinDeclaration;
using scss_loop_control_flow::resolve_static_scss_value_statically;
using zavel_parser::lex::Token;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using zavel_value_lattice::trim_white_space;
using Edits = std::vector<edits::StaticStylesheetEvaluationEdit>;

// For texts that may still hold `@include` rules: a mixin body before its nested includes are
// rendered, and a content block.
constexpr variable_references::VariableReferenceOptions SCSS_INCLUDE_REFERENCES{.admit_include =
                                                                                    true};

// Mixin names are compared and stored in this form throughout, `active.names` and `used_mixins`
// included; a name as written must not be mixed in.
std::string canonical_callable(std::string_view name) {
  return static_stylesheet::variables::canonical_scss_callable_name(name);
}

bool is_ascii_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The edit replacing `reference` of `text` by `value`, when the value reads
// there as the reference does.
std::optional<edits::StaticStylesheetEvaluationEdit>
replace_reference(std::string_view text,
                  const variable_references::StaticStylesheetVariableReference& reference,
                  std::string value, StyleDialect dialect) {
  if (!safety::static_scss_reference_replacement_keeps_meaning(
          text, reference.start, reference.end, value, dialect == StyleDialect::Sass)) {
    return std::nullopt;
  }
  return edits::StaticStylesheetEvaluationEdit{
      .replacement = std::move(value), .start = reference.start, .end = reference.end};
}

// Whether a Sass mixin body (the tokens of its stylesheet from `first` up
// to `last`) is flat: every indented block under a control rule, no comment
// spread over lines. Its statements may then be laid out again line by
// line wherever it is included.
bool sass_body_is_flat(std::span<const Token> tokens) {
  // `line_first` is the index of the current line's first token that is neither blank nor comment,
  // and `previous_line_first` the same for the line just ended. For "@if $a" followed by an
  // indented "color: red", the newline moves the `@if` token to `previous_line_first`, where the
  // indent then finds it. After a line with no such token an indent is refused.
  std::optional<std::size_t> line_first;
  std::optional<std::size_t> previous_line_first;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const Token& token = tokens[at];
    switch (token.kind) {
    case SyntaxKind::SassIndentedNewline:
      previous_line_first = line_first;
      line_first.reset();
      continue;
    // `lay_out_sass_lines` puts all statements at one indentation. That suits the block of a
    // control rule, whose header is gone by then, but a nested style rule would lose the depth
    // that ties its declarations to it. The keyword is compared as written, so "@IF" is refused.
    case SyntaxKind::SassIndent: {
      if (!previous_line_first || tokens[*previous_line_first].kind != SyntaxKind::AtKeyword) {
        return false;
      }
      const std::string_view keyword = tokens[*previous_line_first].text();
      if (keyword != "@if" && keyword != "@else" && keyword != "@for" && keyword != "@each" &&
          keyword != "@while") {
        return false;
      }
      continue;
    }
    case SyntaxKind::SassDedent:
    case SyntaxKind::Whitespace:
      continue;
    case SyntaxKind::BlockComment:
    case SyntaxKind::ScssSilentComment:
    case SyntaxKind::LineComment:
      // The layout splits at every line break and trims the pieces, which would tear such a
      // comment apart.
      if (token.text().find('\n') != std::string_view::npos) return false;
      continue;
    default:
      if (!line_first) line_first = at;
      continue;
    }
  }
  return true;
}

// The statements of a Sass rendering one per line, each after `indentation`
// but the first, which continues where the include stood.
std::string lay_out_sass_lines(std::string_view text, std::string_view indentation) {
  // Blank lines are dropped and the old indentation is replaced: "color: red", an empty line and "
  // margin: 0" under an indentation of two spaces become "color: red" and "  margin: 0".
  std::string laid;
  std::size_t line = 0;
  while (line <= text.size()) {
    std::size_t end = text.find('\n', line);
    if (end == std::string_view::npos) end = text.size();
    std::string_view statement = text.substr(line, end - line);
    const std::size_t first = statement.find_first_not_of(" \t\r");
    if (first != std::string_view::npos) {
      statement = statement.substr(first, statement.find_last_not_of(" \t\r") + 1 - first);
      if (!laid.empty()) {
        laid += '\n';
        laid += indentation;
      }
      laid += statement;
    }
    line = end + 1;
  }
  return laid;
}

// The stylesheet's one declaration of the mixin a nested include names, in
// force at `offset`; none for a name declared twice or after `offset`.
const StaticScssMixinDeclaration* nested_mixin(const StaticScssEvaluationContext& context,
                                               std::string_view name, std::size_t offset) {
  // The pointer returned refers into `context.mixins` and is valid no longer than that.
  const std::string wanted = canonical_callable(name);
  const StaticScssMixinDeclaration* found = nullptr;
  for (const StaticScssMixinDeclaration& mixin : context.mixins) {
    if (canonical_callable(mixin.name) != wanted) continue;
    // The duplicate test comes before the position test, so a second declaration refuses the name
    // even when it stands after `offset`.
    if (found != nullptr) return nullptr;
    found = &mixin;
  }
  return found != nullptr && found->end <= offset ? found : nullptr;
}

// Binds the include's arguments: an argument as the include's place sees
// it, a default as the mixin does (after the parameters before it).
std::optional<StaticScssBindings> bind_parameters(const StaticScssMixinDeclaration& mixin,
                                                  const StaticScssMixinIncludeCall& include,
                                                  std::size_t site, std::size_t inside,
                                                  const StaticScssEvaluationContext& context) {
  const auto bound = scss_argument_binding::bind_static_scss_callable_arguments(mixin.parameters,
                                                                                include.arguments);
  if (!bound) return std::nullopt;
  // `passed` holds the parameters the include itself supplies, by name or by position; the others
  // in `bound` carry their defaults. Named arguments do not advance the position.
  std::set<std::string, std::less<>> passed;
  std::size_t positional = 0;
  for (const auto& argument : include.arguments) {
    if (argument.name) {
      passed.insert(*argument.name);
    } else if (positional < mixin.parameters.size()) {
      passed.insert(mixin.parameters[positional++].name);
    }
  }
  StaticScssBindings bindings;
  // An argument is resolved with no bindings, so a `$b` written in it cannot pick up the mixin's
  // own parameter `$b`. A default sees the parameters bound so far: with parameters `$a, $b: $a`
  // and the argument 1, `$a` becomes 1 at the include's place and then `$b` becomes 1 inside the
  // mixin. This needs `bound` to come in parameter order.
  for (const auto& [name, text] : *bound) {
    const bool is_argument = passed.contains(name);
    auto answer = scss_evaluation::resolve_static_scss_function_value_with_bindings(
        text, is_argument ? StaticScssBindings{} : bindings, is_argument ? site : inside,
        scss_evaluation::STATIC_SCSS_EVALUATION_FUEL, context);
    if (!answer.rendered_value) return std::nullopt;
    // A raw value is kept only when it reads as a condition would.
    if (answer.outcome != StaticValueResolutionOutcome::Resolved &&
        (answer.outcome == StaticValueResolutionOutcome::Top ||
         !context.truthiness(*answer.rendered_value))) {
      return std::nullopt;
    }
    bindings.insert_or_assign(name, std::move(*answer.rendered_value));
  }
  return bindings;
}

// `bindings` with the locals of `body` declared before `before` bound in
// order; none for a "!default" or "!global" one or a value that does not
// resolve.
std::optional<StaticScssBindings> bind_locals_before(std::string_view body, StyleDialect dialect,
                                                     std::size_t before,
                                                     StaticScssBindings bindings,
                                                     std::size_t offset,
                                                     const StaticScssEvaluationContext& context) {
  // Each value is resolved with the locals before it already bound, so after `$a: 1; $b: $a + 1;`
  // the second one is 2.
  const auto locals = collect_static_scss_mixin_body_local_declarations(body, dialect);
  if (!locals) return std::nullopt;
  for (const StaticScssMixinBodyLocalDeclaration& local : *locals) {
    // The list is sorted by start, so the first local at or past `before` ends the walk.
    if (local.declaration.start >= before) break;
    // `!default` assigns only when the variable has no value yet and `!global` writes to a
    // variable outside the body; binding either as a plain local could give a wrong value.
    if (local.declaration.is_default || local.declaration.is_global) return std::nullopt;
    auto value =
        resolve_static_scss_value_statically(local.declaration.value, bindings, offset, context);
    if (!value) return std::nullopt;
    bindings.insert_or_assign(names::canonical_static_scss_variable_name(local.name),
                              std::move(*value));
  }
  return bindings;
}

}  // namespace

std::optional<std::vector<StaticScssMixinBodyLocalDeclaration>>
collect_static_scss_mixin_body_local_declarations(std::string_view body, StyleDialect dialect) {
  std::vector<StaticScssMixinBodyLocalDeclaration> locals;
  // Every declaration is a variable followed by ":"; a body without one
  // declares nothing, and its facts need no parse.
  const auto body_tokens = zavel_parser::parse::tokenize(body, dialect).tokens;
  if (tokens::static_stylesheet_assignment_token_indices(body_tokens).empty()) return locals;
  const auto facts = zavel_parser::parse::collect_style_facts(body, dialect);
  variable_references::ParenthesisDepthScanner depths(body);
  for (const auto& fact : facts.variables) {
    if (fact.kind != zavel_parser::facts::ParsedVariableFactKind::ScssDeclaration) continue;
    // In `@include m($a: 1)` the `$a:` names a parameter and declares nothing.
    if (variable_references::static_stylesheet_variable_reference_is_named_argument_label(
            body, fact.start, fact.end, depths)) {
      continue;
    }
    auto declaration = declarations::extract_static_stylesheet_variable_declaration(
        body, body_tokens, fact.start, fact.end, dialect, false);
    // One declaration that cannot be taken out fails the whole body: leaving it off the list would
    // let later references read the value from before it.
    if (!declaration ||
        !safety::static_stylesheet_scss_declaration_value_is_removal_safe(declaration->value)) {
      return std::nullopt;
    }
    locals.push_back({.name = fact.name, .declaration = std::move(*declaration)});
  }
  // Callers depend on text order: `bind_locals_before` stops at the first local past its limit,
  // and `render_static_scss_mixin_body_variables` walks the list with an index that only moves
  // forward.
  std::ranges::stable_sort(locals, [](const auto& a, const auto& b) {
    return a.declaration.start < b.declaration.start;
  });
  return locals;
}

std::optional<std::vector<StaticStylesheetByteRange>>
collect_static_scss_mixin_body_declaration_value_ranges(std::string_view body,
                                                        StyleDialect dialect) {
  // For "color: red; margin: 0;" the ranges are [7, 10) and [20, 21), the bare values without
  // blanks or separators. A line break separates statements in the indented syntax only; in SCSS
  // it is part of the statement.
  const bool sass = dialect == StyleDialect::Sass;
  std::vector<StaticStylesheetByteRange> ranges;
  std::size_t statement = 0;
  // Value units (a quoted string, a "()" or "[]" group, a byte) are stepped
  // over whole, so only a ";" or line break outside them ends a statement.
  for (std::size_t at = 0; at < body.size();) {
    const char c = body[at];
    if (c == ';' || (sass && c == '\n')) {
      if (!collect_static_scss_mixin_body_statement_value_range(body, statement, at, ranges)) {
        return std::nullopt;
      }
      statement = ++at;
      continue;
    }
    const auto next = value_eval::collection::static_scss_next_value_index(body, at);
    // A unit that cannot be stepped over leaves the end of its statement unknown, so no range is
    // trusted.
    if (!next) return std::nullopt;
    at = *next;
  }
  // Text after the last separator is accepted in the indented syntax, where the end of the body
  // may end a statement. In SCSS every statement here must be closed by ";", so "color: red" alone
  // gives none.
  if (trim_white_space(body.substr(statement)).empty()) return ranges;
  if (!sass ||
      !collect_static_scss_mixin_body_statement_value_range(body, statement, body.size(), ranges)) {
    return std::nullopt;
  }
  return ranges;
}

// Appends the value range of one statement, as offsets into `body`. A blank statement is fine and
// adds nothing; one without a top-level colon or without a value fails, which keeps rules such as
// a leftover at-rule from passing as a declaration.
bool collect_static_scss_mixin_body_statement_value_range(
    std::string_view body, std::size_t start, std::size_t end,
    std::vector<StaticStylesheetByteRange>& ranges) {
  if (end < start || end > body.size()) return false;
  const std::string_view statement = body.substr(start, end - start);
  if (trim_white_space(statement).empty()) return true;
  const auto colon = scss_arguments::static_scss_top_level_colon_index(statement);
  if (colon.kind != scss_arguments::StaticScssTopLevelColon::Kind::Found) return false;
  // `colon.index` counts from the statement, so `start` is added. For the statement " margin: 0"
  // starting at 11 the colon is at 7, the search begins at 11 + 7 + 1 = 19, and skipping the blank
  // gives 20.
  std::size_t value_start = start + colon.index + 1;
  while (value_start < end && is_ascii_blank(body[value_start])) ++value_start;
  if (value_start == end) return false;
  std::size_t value_end = end;
  while (value_end > value_start && is_ascii_blank(body[value_end - 1])) --value_end;
  ranges.push_back({.start = value_start, .end = value_end});
  return true;
}

namespace {

// What a rendering depends on besides the stylesheet: the mixin, the
// include's arguments and content, the top-level include and the mixins
// being rendered around it.
std::string render_memo_key(const StaticScssMixinDeclaration& mixin,
                            const StaticScssMixinIncludeCall& include, std::size_t offset,
                            const StaticScssActiveMixins& active) {
  // `mixin.start` tells declarations apart, and the active names belong in the key because the
  // same include can succeed on its own yet fail inside itself or at the depth limit. The control
  // characters between the parts keep "ab", "c" apart from "a", "bc". Anything new that a
  // rendering comes to depend on must be added here, or a stale result is returned.
  std::string key = std::to_string(mixin.start) + ' ' + std::to_string(offset);
  for (const std::string& name : active.names) {
    key += '\0';
    key += name;
  }
  key += '\1';
  for (const auto& argument : include.arguments) {
    key += argument.name.value_or("");
    key += '\0';
    key += argument.value;
    key += '\0';
  }
  key += '\1';
  for (const std::string& parameter : include.content_parameters) {
    key += parameter;
    key += '\0';
  }
  // The mark is written only when a block is given, so an include with an empty block and one
  // without a block get different keys.
  if (include.content) {
    key += '\1';
    key += *include.content;
  }
  return key;
}

// Renders one include from scratch. `offset` remains the place of the top-level include through
// all levels of nesting, while `own` is a place inside this mixin's body. On success
// `active.names` is left as it was found.
std::optional<StaticScssMixinRender>
render_include(std::string_view source, std::span<const Token> tokens,
               const StaticScssMixinDeclaration& mixin, const StaticScssMixinIncludeCall& include,
               std::size_t offset, const StaticScssEvaluationContext& context,
               StaticScssActiveMixins& active) {
  const std::string name = canonical_callable(mixin.name);
  // A failed rendering leaves its name behind: every failure travels up to
  // the top-level include, whose set is then dropped.
  if (!active.names.insert(name).second ||
      active.names.size() > MAX_STATIC_SCSS_MIXIN_INCLUDE_DEPTH) {
    return std::nullopt;
  }
  // A reversed range would make the length below wrap around to a huge number.
  if (mixin.body_end < mixin.body_start || mixin.body_end > source.size()) return std::nullopt;
  const std::string_view body = source.substr(mixin.body_start, mixin.body_end - mixin.body_start);
  const StyleDialect dialect = context.dialect;
  // A mixin nested in a rule sees that rule's variables, which the root
  // scope the rendering reads does not hold. An existence test would be
  // answered where the body is written, not where it runs.
  if (scopes::static_stylesheet_innermost_scope(context.variables.scopes(), mixin.start)
              .value_or(0) != 0 ||
      CssKeywordText(body).contains("exists(")) {
    return std::nullopt;
  }
  if (dialect == StyleDialect::Sass && !sass_body_is_flat(tokens::static_stylesheet_tokens_between(
                                           tokens, mixin.body_start, mixin.body_end))) {
    return std::nullopt;
  }
  // The mixin's own values are resolved inside its body, where a callable
  // reads the stylesheet as the root scope holds it at `context.site`.
  StaticScssEvaluationContext inside = context;
  inside.site = offset;
  // An empty body has no place inside it, so the include's own place is used instead.
  const std::size_t own = mixin.body_start < mixin.body_end ? mixin.body_start : offset;

  const auto bindings = bind_parameters(mixin, include, offset, own, inside);
  if (!bindings) return std::nullopt;
  // Branches are picked before loops are unrolled, with the parameters alone bound.
  const auto branches =
      scss_mixin_control_flow::render_static_scss_mixin_control_flow_body(body, dialect, *bindings);
  if (!branches) return std::nullopt;
  const std::string& selected = branches->text;

  // Loop headers are read before the body's variables are replaced, so the locals above the first
  // loop have to be bound here. In `$n: 3; @for $i from 1 through $n` the bound resolves only
  // because `$n` is 3 in `loop_bindings`. Locals after the first loop's keyword are not added.
  StaticScssBindings loop_bindings = *bindings;
  const auto selected_tokens = zavel_parser::parse::tokenize(selected, dialect).tokens;
  const auto first_loop = std::ranges::find_if(selected_tokens, [](const Token& token) {
    return scss_loop_control_flow::static_scss_token_is_loop_at_keyword(token);
  });
  if (first_loop != selected_tokens.end()) {
    auto bound =
        bind_locals_before(selected, dialect, first_loop->range.start, *bindings, own, inside);
    if (!bound) return std::nullopt;
    loop_bindings = std::move(*bound);
  }
  const auto indentation = static_scss_mixin_include_continuation_indent(source, dialect, offset);
  if (!indentation) return std::nullopt;
  const auto unrolled = scss_loop_control_flow::render_static_scss_mixin_loop_control_flow_body(
      selected, dialect, loop_bindings, *indentation, own, inside);
  if (!unrolled) return std::nullopt;
  // A content block given to a mixin that has no `@content` is an error.
  if (include.content && !CssKeywordText(body).contains("@content")) return std::nullopt;
  // The block is placed after the branch and loop steps and may hold no control rule, so nothing
  // it brings in needs those steps again.
  const auto with_content = render_static_scss_mixin_content_body(
      *unrolled, dialect, include.content, include.content_parameters, *bindings, own, inside);
  if (!with_content ||
      !safety::static_scss_mixin_body_is_static_declaration_subset(*with_content)) {
    return std::nullopt;
  }
  // Starts from the parameters and not from `loop_bindings`: the locals still stand in the text,
  // and this step binds each of them where it is declared.
  const auto replaced =
      render_static_scss_mixin_body_variables(*with_content, dialect, own, *bindings, inside);
  if (!replaced) return std::nullopt;
  // Must follow the variable step. The arguments of nested includes then hold plain values, and
  // `bind_parameters` can resolve them at `offset` without knowing this mixin's variables.
  auto nested = render_static_scss_mixin_body_nested_includes(*replaced, dialect, source, tokens,
                                                              offset, inside, active);
  if (!nested) return std::nullopt;
  // Comes last because it accepts nothing but declarations, which is what the text consists of
  // once nested includes are rendered.
  const auto resolved =
      resolve_static_scss_mixin_body_declaration_values(nested->text, dialect, own, inside);
  if (!resolved) return std::nullopt;
  std::string text = static_sass_mixin_body_replacement_for_include(*resolved, dialect);
  if (dialect == StyleDialect::Sass) text = lay_out_sass_lines(text, *indentation);
  const auto folded = scss_calls::collect_static_scss_resolved_function_names_in_mixin_body(
      source, tokens, context.functions, mixin, text);
  if (!folded) return std::nullopt;
  // The nested result is reused for the answer, so its sets and counters cover the mixins below
  // this one and now this one as well.
  nested->used_mixins.insert(name);
  nested->used_functions.insert(folded->begin(), folded->end());
  nested->control_flow_counters += branches->control_flow_counters;
  // Checked at each level, so an oversized text is dropped before an outer mixin copies it.
  if (text.size() > context.memo->output_budget) return std::nullopt;
  nested->text = std::move(text);
  // Taken out again so that a sibling include of the same mixin is not mistaken for recursion.
  active.names.erase(name);
  return nested;
}

}  // namespace

std::optional<StaticScssMixinRender> render_static_scss_mixin_include_body_with_active(
    std::string_view source, std::span<const Token> tokens, const StaticScssMixinDeclaration& mixin,
    const StaticScssMixinIncludeCall& include, std::size_t offset,
    const StaticScssEvaluationContext& context, StaticScssActiveMixins& active) {
  // The key is built before rendering, while `active.names` holds just the mixins around this
  // include; a failed rendering leaves extra names there and would change it.
  std::string key = render_memo_key(mixin, include, offset, active);
  if (const auto known = active.renders.find(key); known != active.renders.end()) {
    // Returns a copy, so the caller may move the text out of it without spoiling the stored one.
    return known->second;
  }
  auto render = render_include(source, tokens, mixin, include, offset, context, active);
  // Failures are stored too, so an include that cannot be rendered is not tried again under the
  // same key.
  active.renders.emplace(std::move(key), render);
  return render;
}

std::optional<std::string> render_static_scss_mixin_content_body(
    std::string_view body, StyleDialect dialect, const std::optional<std::string>& content,
    std::span<const std::string> content_parameters, const StaticScssBindings& bindings,
    std::size_t offset, const StaticScssEvaluationContext& context) {
  // The test folds case and looks at raw text, so it also sees the word in comments and strings;
  // the token loop below decides what really is a `@content` rule.
  if (!CssKeywordText(body).contains("@content")) return std::string(body);
  if (!content) return std::nullopt;
  if (dialect == StyleDialect::Sass) {
    // One level of indentation may be open at a time, and a new one may open after a dedent. A
    // second level would be a nested rule, which the flat layout cannot keep.
    bool indented = false;
    for (const Token& token : zavel_parser::parse::tokenize(*content, dialect).tokens) {
      if (token.kind == SyntaxKind::SassDedent) indented = false;
      if (token.kind != SyntaxKind::SassIndent) continue;
      if (indented) return std::nullopt;
      indented = true;
    }
  }
  // Braces mean a nested rule or an interpolation, and neither can be carried over as plain
  // declarations.
  if (content->find_first_of("{}") != std::string::npos) return std::nullopt;
  const CssKeywordText folded(*content);
  // The steps that expand these rules have already run on the body, so one arriving with the block
  // would stay in the output. `@include` is not listed because nested includes are rendered later.
  for (const std::string_view word :
       {"@content", "@mixin", "@function", "@return", "@if", "@for", "@each", "@while"}) {
    if (folded.contains(word)) return std::nullopt;
  }
  // The block is written where the include stands and reads the variables
  // there, never the mixin's: only its `using` parameters come from the
  // mixin.
  const auto references =
      variable_references::collect_static_stylesheet_variable_references_with_options(
          *content, SCSS_INCLUDE_REFERENCES);
  if (!references) return std::nullopt;
  // One slot per reference, in the same order. An empty slot marks a `using` parameter, whose
  // value differs from one `@content` to the next. For "color: $c; width: $w" with `using ($c)`
  // the first slot is empty and the second holds the value of `$w` at the include.
  std::vector<std::optional<std::string>> site_values;
  for (const auto& reference : *references) {
    const std::string reference_name = names::canonical_static_scss_variable_name(reference.name);
    if (std::ranges::find(content_parameters, reference_name) != content_parameters.end()) {
      site_values.emplace_back();
      continue;
    }
    auto value = resolve_static_scss_value_statically(reference.name, {}, context.site, context);
    if (!value) return std::nullopt;
    site_values.push_back(std::move(value));
  }
  const auto tokens = zavel_parser::parse::tokenize(body, dialect).tokens;
  // The locals the body declares, which an argument may not read: the
  // argument would see the value bound before them.
  std::optional<std::vector<StaticScssMixinBodyLocalDeclaration>> locals;
  Edits changes;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::AtKeyword || tokens[at].text() != "@content") {
      continue;
    }
    std::vector<std::string> arguments;
    std::size_t end = tokens[at].range.end;
    // Finds the token that ends the rule, or the parenthesis that opens its arguments; in the
    // second case it is searched again after the closing one.
    std::size_t terminator = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    if (terminator < tokens.size() && tokens[terminator].kind == SyntaxKind::LeftParen) {
      const auto close = tokens::static_stylesheet_matching_token_index(
          tokens, terminator, SyntaxKind::LeftParen, SyntaxKind::RightParen);
      if (!close) return std::nullopt;
      const std::size_t inside = tokens[terminator].range.end;
      const std::size_t inside_end = tokens[*close].range.start;
      if (inside_end < inside) return std::nullopt;
      const auto split = scss_arguments::split_static_scss_function_arguments(
          body.substr(inside, inside_end - inside));
      if (!split) return std::nullopt;
      for (const auto& argument : *split) {
        // Values are matched to the `using` parameters by position alone, so a named argument is
        // refused.
        if (argument.name) return std::nullopt;
        const auto argument_references =
            variable_references::collect_static_stylesheet_variable_references_with_options(
                argument.value, {});
        if (!argument_references) return std::nullopt;
        for (const auto& reference : *argument_references) {
          const std::string local_name = names::canonical_static_scss_variable_name(reference.name);
          if (bindings.contains(local_name)) continue;
          // The locals are collected on first need and kept for the later arguments.
          if (!locals) locals = collect_static_scss_mixin_body_local_declarations(body, dialect);
          if (!locals || std::ranges::any_of(*locals, [&](const auto& local) {
                return names::canonical_static_scss_variable_name(local.name) == local_name;
              })) {
            return std::nullopt;
          }
        }
        auto value =
            resolve_static_scss_value_statically(argument.value, bindings, offset, context);
        if (!value) return std::nullopt;
        arguments.push_back(std::move(*value));
      }
      end = tokens[*close].range.end;
      terminator = tokens::static_stylesheet_skip_trivia_tokens(tokens, *close + 1);
    }
    // Equal counts make the index taken from `content_parameters` below valid for `arguments`.
    if (arguments.size() != content_parameters.size()) return std::nullopt;
    Edits content_changes;
    for (std::size_t index = 0; index < references->size(); ++index) {
      const auto& reference = (*references)[index];
      std::string value;
      if (site_values[index]) {
        value = *site_values[index];
      } else {
        const std::string reference_name =
            names::canonical_static_scss_variable_name(reference.name);
        // The search cannot miss: a slot is empty only because this same name was found in
        // `content_parameters` above.
        const auto parameter = std::ranges::find(content_parameters, reference_name);
        value = arguments[static_cast<std::size_t>(parameter - content_parameters.begin())];
      }
      auto change = replace_reference(*content, reference, std::move(value), dialect);
      if (!change) return std::nullopt;
      content_changes.push_back(std::move(*change));
    }
    // The edits apply to a new copy of the block, so the next `@content` starts again from the
    // unfilled text.
    const auto text =
        edits::apply_static_stylesheet_evaluation_edits(*content, std::move(content_changes));
    // A `@content` that runs to the end of the body with no token after it is refused.
    if (!text || terminator >= tokens.size()) return std::nullopt;
    const SyntaxKind kind = tokens[terminator].kind;
    if (dialect == StyleDialect::Sass) {
      // The token ending the rule is replaced along with it, while an indent that follows stays in
      // the text.
      if (kind == SyntaxKind::SassDedent || kind == SyntaxKind::SassOptionalSemicolon) {
        end = tokens[terminator].range.end;
      } else if (kind != SyntaxKind::SassIndent) {
        return std::nullopt;
      }
    } else {
      if (kind != SyntaxKind::Semicolon) return std::nullopt;
      // The ";" goes with the rule: the block "color: red;" in place of `@content;` gives "color:
      // red;" and no second semicolon.
      end = tokens[terminator].range.end;
    }
    changes.push_back({.replacement = std::string(trim_white_space(*text)),
                       .start = tokens[at].range.start,
                       .end = end});
  }
  // The word was found in the text but no token is the rule itself, for example when it stands in
  // a comment or has capitals.
  if (changes.empty()) return std::nullopt;
  return edits::apply_static_stylesheet_evaluation_edits(body, std::move(changes));
}

std::optional<std::string>
render_static_scss_mixin_body_variables(std::string_view body, StyleDialect dialect,
                                        std::size_t offset, const StaticScssBindings& bindings,
                                        const StaticScssEvaluationContext& context) {
  // Two kinds of edits are gathered on the same text: the locals' declarations are cut out, and
  // the references elsewhere are replaced by values.
  const auto locals = collect_static_scss_mixin_body_local_declarations(body, dialect);
  if (!locals) return std::nullopt;
  const auto references =
      variable_references::collect_static_stylesheet_variable_references_with_options(
          body, SCSS_INCLUDE_REFERENCES);
  if (!references) return std::nullopt;
  Edits changes;
  std::vector<StaticStylesheetByteRange> removed;
  for (const StaticScssMixinBodyLocalDeclaration& local : *locals) {
    if (local.declaration.is_default || local.declaration.is_global) return std::nullopt;
    for (const StaticStylesheetByteRange& range : local.declaration.ranges) {
      changes.push_back({.replacement = "", .start = range.start, .end = range.end});
      removed.push_back(range);
    }
  }
  // A reference reads the value its variable has where it stands: the
  // locals declared before it are bound first, in order.
  StaticScssBindings current = bindings;
  std::size_t next_local = 0;
  // Binds the locals that end at or before `position`, each under those bound before it. The index
  // only moves forward, so a local is resolved once and positions must not go back. Comparing the
  // end and not the start keeps a declaration from seeing itself: with the parameter `$a` at 1,
  // `$a: $a + 1; width: $a;` resolves the first value with 1, binds `$a` to 2 and yields "width:
  // 2;".
  const auto bind_locals_ending_by = [&](std::size_t position) {
    for (; next_local < locals->size() && (*locals)[next_local].declaration.end <= position;
         ++next_local) {
      const StaticScssMixinBodyLocalDeclaration& local = (*locals)[next_local];
      auto value =
          resolve_static_scss_value_statically(local.declaration.value, current, offset, context);
      if (!value) return false;
      current.insert_or_assign(names::canonical_static_scss_variable_name(local.name),
                               std::move(*value));
    }
    return true;
  };
  for (const auto& reference : *references) {
    if (!bind_locals_ending_by(reference.start)) return std::nullopt;
    // A reference inside a declaration being cut out gets no edit of its own, which would overlap
    // the cut; its value was or will be read when that local is bound.
    if (declarations::static_stylesheet_position_is_inside_any(removed, reference.start)) continue;
    // Parameters and locals come first; any other name is resolved from the stylesheet as
    // `context` sees it at `offset`.
    const auto bound = current.find(names::canonical_static_scss_variable_name(reference.name));
    auto value = bound != current.end()
                     ? std::optional<std::string>(bound->second)
                     : resolve_static_scss_value_statically(reference.name, {}, offset, context);
    if (!value) return std::nullopt;
    auto change = replace_reference(body, reference, std::move(*value), dialect);
    if (!change) return std::nullopt;
    changes.push_back(std::move(*change));
  }
  // The locals after the last reference must resolve too.
  if (!bind_locals_ending_by(body.size())) return std::nullopt;
  return edits::apply_static_stylesheet_evaluation_edits(body, std::move(changes));
}

std::optional<StaticScssMixinRender> render_static_scss_mixin_body_nested_includes(
    std::string_view body, StyleDialect dialect, std::string_view source,
    std::span<const Token> tokens, std::size_t offset, const StaticScssEvaluationContext& context,
    StaticScssActiveMixins& active) {
  const auto body_tokens = zavel_parser::parse::tokenize(body, dialect).tokens;
  const auto includes = scss_calls::collect_static_scss_mixin_include_calls_with_options(
      body, dialect, body_tokens, context.mixins, false);
  if (!includes) return std::nullopt;
  StaticScssMixinRender result;
  if (includes->empty()) {
    result.text = std::string(body);
    return result;
  }
  Edits changes;
  std::size_t rendered = 0;
  for (const StaticScssMixinIncludeCall& include : *includes) {
    // The position tested is that of the top-level include, so a mixin declared after the outer
    // mixin but before that include is still found.
    const StaticScssMixinDeclaration* mixin = nested_mixin(context, include.name, offset);
    if (mixin == nullptr) return std::nullopt;
    auto render = render_static_scss_mixin_include_body_with_active(source, tokens, *mixin, include,
                                                                    offset, context, active);
    if (!render) return std::nullopt;
    result.used_mixins.insert(render->used_mixins.begin(), render->used_mixins.end());
    result.used_functions.insert(render->used_functions.begin(), render->used_functions.end());
    result.control_flow_counters += render->control_flow_counters;
    std::string replacement =
        dialect == StyleDialect::Sass
            ? static_sass_mixin_include_replacement(
                  render->text, body.substr(include.start, include.end - include.start))
            : std::move(render->text);
    // Memoizing saves the work of repeated includes but not their size: if each mixin includes the
    // next one twice, ten levels make 1024 copies of the last. The sum is therefore checked as it
    // grows, before the text is put together.
    rendered += replacement.size();
    if (rendered > context.memo->output_budget) return std::nullopt;
    changes.push_back(
        {.replacement = std::move(replacement), .start = include.start, .end = include.end});
  }
  auto text = edits::apply_static_stylesheet_evaluation_edits(body, std::move(changes));
  if (!text) return std::nullopt;
  result.text = std::move(*text);
  return result;
}

std::optional<std::string>
resolve_static_scss_mixin_body_declaration_values(std::string_view body, StyleDialect dialect,
                                                  std::size_t offset,
                                                  const StaticScssEvaluationContext& context) {
  // No bindings are passed below: the variables have been replaced by now, and what is left to
  // resolve is expressions and calls.
  const auto ranges = collect_static_scss_mixin_body_declaration_value_ranges(body, dialect);
  if (!ranges) return std::nullopt;
  Edits changes;
  // A body of rendered includes repeats the same values many times over,
  // each resolving alike here; a value is resolved once.
  std::unordered_map<std::string_view, std::string> resolved;
  for (const StaticStylesheetByteRange& range : *ranges) {
    if (range.end < range.start || range.end > body.size()) return std::nullopt;
    const std::string_view value = body.substr(range.start, range.end - range.start);
    auto known = resolved.find(value);
    if (known == resolved.end()) {
      auto answer = scss_evaluation::resolve_static_scss_function_value_with_bindings(
          value, {}, offset, scss_evaluation::STATIC_SCSS_EVALUATION_FUEL, context);
      // A raw answer is accepted with its text; only Top or a missing text fails the body.
      if (answer.outcome == StaticValueResolutionOutcome::Top || !answer.rendered_value) {
        return std::nullopt;
      }
      known = resolved.emplace(value, std::move(*answer.rendered_value)).first;
    }
    if (known->second == value) continue;
    // The replacement is copied, not moved, because a later equal value reads the same map entry.
    changes.push_back({.replacement = known->second, .start = range.start, .end = range.end});
  }
  return edits::apply_static_stylesheet_evaluation_edits(body, std::move(changes));
}

// The blanks between the line's start and the include, which later lines of the rendering must
// repeat. In "a", line break, "  @include b" the include is at 4, the break at 1, and the result
// is the two spaces from 2 to 4.
std::optional<std::string> static_scss_mixin_include_continuation_indent(std::string_view source,
                                                                         StyleDialect dialect,
                                                                         std::size_t offset) {
  // Indentation carries no meaning in SCSS, so the empty string serves there and none is kept for
  // failure.
  if (dialect != StyleDialect::Sass) return std::string();
  // An offset past the end, or on a UTF-8 continuation byte (10xxxxxx) in the middle of a
  // character, cannot be the start of an include.
  if (offset > source.size() ||
      (offset < source.size() && (static_cast<unsigned char>(source[offset]) & 0xC0) == 0x80)) {
    return std::nullopt;
  }
  // At offset 0 the subtraction would wrap, so that case is handled apart and the line starts at
  // 0.
  const std::size_t newline = source.rfind('\n', offset == 0 ? 0 : offset - 1);
  const std::size_t line_start = offset == 0 || newline == std::string_view::npos ? 0 : newline + 1;
  const std::string_view run = source.substr(line_start, offset - line_start);
  // With other text before the include on its line, there is no indentation that later lines could
  // take over.
  if (run.find_first_not_of(" \t") != std::string_view::npos) return std::nullopt;
  return std::string(run);
}

std::string static_sass_mixin_body_replacement_for_include(std::string_view text,
                                                           StyleDialect dialect) {
  if (dialect != StyleDialect::Sass) return std::string(text);
  // The include's own indentation still stands in front of the replacement, so leading blanks
  // would add to it. A text of blanks alone becomes empty.
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string static_sass_mixin_include_replacement(std::string_view rendered,
                                                  std::string_view region) {
  std::string replacement(rendered);
  // Puts back a line break and the blanks after it when they close the replaced region. For the
  // region "@include b", line break, two spaces, the rendering "color: red" gets that break and
  // the spaces appended, so the next statement does not run on in the same line. If other text
  // follows the last break, nothing is added.
  const std::size_t newline = region.rfind('\n');
  if (newline != std::string_view::npos &&
      region.find_first_not_of(" \t", newline + 1) == std::string_view::npos) {
    replacement += region.substr(newline);
  }
  return replacement;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_mixin_body
