/*
 * Renders the includes of a stylesheet's own mixins in place, then works out which mixin and
 * function declarations can go with them. Control runs in three steps that depend on their order:
 * includes first, since their renders name the candidates for removal; then mixins; then
 * functions, whose calls may stand inside mixins just removed. The byte ranges replaced or removed
 * so far pass from step to step, so a use inside them no longer counts. Both removal steps share
 * one search, which drops a candidate as soon as something that stays still names it.
 */
#include "zavel-scss-eval/src/scss/scss_mixin_edits.hpp"

#include "zavel-scss-eval/src/scss/scss_calls.hpp"
#include "zavel-scss-eval/src/scss/scss_function_edits.hpp"
#include "zavel-scss-eval/src/scss/scss_mixin_body.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <unordered_map>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::scss_mixin_edits {
namespace {

using declarations::StaticStylesheetByteRange;
using declarations::StaticStylesheetByteRangeSet;
using scss_declarations::StaticScssFunctionDeclaration;
using scss_declarations::StaticScssMixinDeclaration;
using zavel_parser::lex::Token;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using Names = std::set<std::string, std::less<>>;

// The form in which names are compared throughout: declarations, includes and calls go through it.
// The names a render reports enter the same sets unconverted, so they must already be in this
// form.
std::string canonical_callable(std::string_view name) {
  return static_stylesheet::variables::canonical_scss_callable_name(name);
}

// A place where the stylesheet names a callable: its canonical name and
// where the naming stands.
struct NameUse {
  std::string name;
  std::size_t position = 0;
};

// Every include of a mixin by name: "@include name", and in the indented
// syntax also "+name".
std::vector<NameUse> mixin_uses(std::span<const Token> tokens, StyleDialect dialect) {
  // Works on the bare tokens and leaves nothing out, so an include that was excluded, passed over
  // or not rendered still counts as a use and can keep a declaration.
  std::vector<NameUse> uses;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    // The token count stands for "no name here"; the bounds test below also catches a keyword at
    // the very end of the tokens.
    std::size_t name = tokens.size();
    if (tokens[at].kind == SyntaxKind::AtKeyword &&
        CssKeywordText(tokens[at].text()).equals("@include")) {
      name = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    } else if (dialect == StyleDialect::Sass && tokens[at].kind == SyntaxKind::Plus) {
      // No blanks are skipped after the plus. A sum written "1 +name" counts as a use too, which
      // at worst keeps a declaration that could have gone.
      name = at + 1;
    }
    if (name < tokens.size() && tokens[name].kind == SyntaxKind::Ident) {
      uses.push_back(
          {.name = canonical_callable(tokens[name].text()), .position = tokens[at].range.start});
    }
  }
  return uses;
}

// `candidates` less every name still used at a place that neither goes away
// (`gone`) nor lies in the span of a declaration that stays: a declaration
// kept keeps what it uses, until nothing changes. `spans(name)` lists the
// declarations of a name.
template <class Spans>
void keep_used(Names& candidates, std::span<const NameUse> uses,
               const StaticStylesheetByteRangeSet& gone, const Spans& spans) {
  // Say `a` and `b` are candidates, `a` is still included at a place that stays, and `b` is
  // included only inside `a`. Round one drops `a`; round two no longer counts the span of `a` as
  // going, so `b` is dropped as well. Each round but the last erases a name, so the loop ends.
  // Declarations that use just themselves or each other remain candidates.
  bool changed = true;
  while (changed && !candidates.empty()) {
    changed = false;
    std::vector<StaticStylesheetByteRange> removed;
    for (const std::string& name : candidates) {
      const auto& declared = spans(name);
      removed.insert(removed.end(), declared.begin(), declared.end());
    }
    // Built once per round and not updated as names are erased, which is why a round that erased
    // something must be followed by another.
    const StaticStylesheetByteRangeSet going(std::move(removed));
    for (const NameUse& use : uses) {
      if (!candidates.contains(use.name) || gone.contains(use.position) ||
          going.contains(use.position)) {
        continue;
      }
      candidates.erase(use.name);
      changed = true;
    }
  }
}

}  // namespace

std::optional<StaticScssMixinEvaluationEdits> collect_static_scss_mixin_evaluation_edits(
    std::string_view source, std::span<const Token> tokens,
    const scss_evaluation::StaticScssEvaluationContext& context,
    std::span<const StaticStylesheetByteRange> excluded) {
  const auto includes = scss_calls::collect_static_scss_mixin_include_calls_with_options(
      source, context.dialect, tokens, context.mixins, true);
  if (!includes) return std::nullopt;
  StaticScssMixinEvaluationEdits result;
  // Without includes there are no candidates, so unused declarations stay where they are.
  if (includes->empty()) return result;

  // The pointers refer into `context.mixins`, which must not change while this function runs.
  std::unordered_map<std::string, std::vector<const StaticScssMixinDeclaration*>> mixins;
  std::unordered_map<std::string, std::vector<StaticStylesheetByteRange>> mixin_spans;
  std::vector<StaticStylesheetByteRange> bodies(excluded.begin(), excluded.end());
  for (const StaticScssMixinDeclaration& mixin : context.mixins) {
    const std::string name = canonical_callable(mixin.name);
    mixins[name].push_back(&mixin);
    // The whole declaration is what a removal deletes, while the body range added below decides
    // which includes are skipped.
    mixin_spans[name].push_back({.start = mixin.start, .end = mixin.end});
    bodies.push_back({.start = mixin.body_start, .end = mixin.body_end});
  }
  std::unordered_map<std::string, std::vector<StaticStylesheetByteRange>> function_spans;
  for (const StaticScssFunctionDeclaration& function : context.functions) {
    function_spans[canonical_callable(function.name)].push_back(
        {.start = function.start, .end = function.end});
    bodies.push_back({.start = function.body_start, .end = function.body_end});
  }
  const StaticStylesheetByteRangeSet skipped(std::move(bodies));

  Names used_mixins;
  Names preserved_mixins;
  Names used_functions;
  std::vector<StaticStylesheetByteRange> replaced;
  for (const scss_calls::StaticScssMixinIncludeCall& include : *includes) {
    if (skipped.contains(include.start)) continue;
    const std::string name = canonical_callable(include.name);
    // The declaration in force: the last of the name ending before the
    // include.
    const StaticScssMixinDeclaration* mixin = nullptr;
    // The last match wins, so this relies on `context.mixins` being in source order. With
    // declarations ending at 40 and 120, an include at 100 takes the first and one at 200 the
    // second; one at 30 finds none and is skipped without being counted as preserved.
    for (const StaticScssMixinDeclaration* candidate : mixins[name]) {
      if (candidate->end <= include.start) mixin = candidate;
    }
    if (mixin == nullptr) continue;
    scss_mixin_body::StaticScssActiveMixins active;
    auto render = scss_mixin_body::render_static_scss_mixin_include_body_with_active(
        source, tokens, *mixin, include, include.start, context, active);
    // The output is charged only once a render exists. A refused charge is handled like a failed
    // render: the include stays as written and adds nothing to the used names or counters.
    if (!render ||
        !scss_evaluation::charge_static_scss_evaluation_output(context, render->text.size())) {
      // One include left in place keeps all declarations of its name, even if other includes of it
      // were replaced.
      preserved_mixins.insert(name);
      ++result.preserved_include_count;
      continue;
    }
    // Only names gathered here can lead to a removal; a mixin that no replaced include used is not
    // touched.
    used_mixins.insert(render->used_mixins.begin(), render->used_mixins.end());
    used_functions.insert(render->used_functions.begin(), render->used_functions.end());
    result.control_flow_counters += render->control_flow_counters;
    std::string replacement =
        context.dialect == StyleDialect::Sass
            ? scss_mixin_body::static_sass_mixin_include_replacement(
                  render->text, source.substr(include.start, include.end - include.start))
            : std::move(render->text);
    result.edits.push_back(
        {.replacement = std::move(replacement), .start = include.start, .end = include.end});
    replaced.push_back({.start = include.start, .end = include.end});
  }

  const CssKeywordText folded(source);
  // The lookup returns a reference, so the empty list for unknown names has to outlive the
  // lambdas.
  const auto no_spans = std::vector<StaticStylesheetByteRange>{};
  const auto spans_of = [&](const auto& spans) {
    return [&](const std::string& name) -> const std::vector<StaticStylesheetByteRange>& {
      const auto found = spans.find(name);
      return found == spans.end() ? no_spans : found->second;
    };
  };
  // A mixin or function looked up by its name as a string may be used
  // anywhere.
  Names removed_mixins;
  // The search covers the whole source text, comments and strings included, so a mere mention
  // keeps the mixin declarations.
  if (!folded.contains("get-mixin(") && !folded.contains("mixin-exists(")) {
    for (const std::string& name : used_mixins) {
      if (!preserved_mixins.contains(name)) removed_mixins.insert(name);
    }
    // Takes a copy of `replaced`, which the next loop goes on filling.
    keep_used(removed_mixins, mixin_uses(tokens, context.dialect),
              StaticStylesheetByteRangeSet(replaced), spans_of(mixin_spans));
  }
  for (const StaticScssMixinDeclaration& mixin : context.mixins) {
    // A name goes or stays as a whole: all its declarations are removed, not just the one an
    // include used.
    if (removed_mixins.contains(canonical_callable(mixin.name))) {
      result.edits.push_back({.replacement = "", .start = mixin.start, .end = mixin.end});
      // Recorded so that function calls inside a removed mixin do not keep the function.
      replaced.push_back({.start = mixin.start, .end = mixin.end});
    }
  }

  // Has to come before `keep_used`, which can narrow the candidates but not add to them.
  scss_function_edits::extend_static_scss_used_function_dependencies(used_functions,
                                                                     context.functions);
  const auto calls =
      scss_calls::collect_static_scss_function_calls(source, tokens, context.functions);
  // Gives up on removing functions only; the include and mixin edits gathered so far are still
  // returned.
  if (!calls || folded.contains("get-function(") || folded.contains("function-exists(")) {
    return result;
  }
  std::vector<NameUse> function_uses;
  function_uses.reserve(calls->size());
  for (const auto& call : *calls) {
    function_uses.push_back({.name = canonical_callable(call.name), .position = call.start});
  }
  keep_used(used_functions, function_uses, StaticStylesheetByteRangeSet(replaced),
            spans_of(function_spans));
  // By now `used_functions` holds just the names that nothing left in the text calls, so
  // membership means removal.
  for (const StaticScssFunctionDeclaration& function : context.functions) {
    if (used_functions.contains(canonical_callable(function.name))) {
      result.edits.push_back({.replacement = "", .start = function.start, .end = function.end});
    }
  }
  return result;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_mixin_edits
