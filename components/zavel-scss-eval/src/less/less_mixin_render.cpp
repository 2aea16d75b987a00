/*
 * Expands Less mixin calls and accessors into plain text. A call passes through a memo, finds its
 * candidates by name, filters them by argument patterns and renders each remaining body: bind
 * arguments, test the guard, substitute variables, expand nested calls, resolve values. Nested
 * calls come back through the same entry, so the active set of names and depth travels along the
 * whole path and must end up as it was found. Candidates whose guard reads default() run in a
 * second pass, because their answer depends on the first. Accessors use the same two passes but
 * read a single value.
 */
#include "zavel-scss-eval/src/less/less_mixin_render.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/less/less_detached_ruleset_render.hpp"
#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/src/less/less_evaluation.hpp"
#include "zavel-scss-eval/src/less/less_mixin_arguments.hpp"
#include "zavel-scss-eval/src/less/less_mixins.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_mixin_render {
namespace {

using less_guard::StaticLessGuardOutcome;
using model::StaticLessMixinCall;
using model::StaticLessMixinCallRenderOutcome;
using model::StaticLessMixinDeclaration;
using BodyKind = StaticLessMixinBodyRenderOutcome::Kind;
using CallKind = StaticLessMixinCallRenderOutcome::Kind;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

std::string canonical(std::string_view name) {
  return names::canonical_static_less_mixin_name(name);
}

// The index is keyed by canonical name, so the lookup uses that form. The pointers lead into the
// context's declarations and are valid only as long as those are. Their order is that of the
// index, and it decides the order in which rendered texts are joined. An unknown name gives an
// empty list.
std::vector<const StaticLessMixinDeclaration*>
candidates_named(std::string_view name, const StaticLessMixinRenderContext& context) {
  std::vector<const StaticLessMixinDeclaration*> found;
  const auto indexed = context.declarations_by_name.find(canonical(name));
  if (indexed == context.declarations_by_name.end()) return found;
  for (const std::size_t at : indexed->second) found.push_back(&context.mixin_declarations[at]);
  return found;
}

// Splits candidates between the two passes. A declaration without a guard does not depend on
// default(), so it belongs to the first.
bool is_default_candidate(const StaticLessMixinDeclaration& declaration) {
  return declaration.guard &&
         less_guard::static_less_mixin_guard_depends_on_default(*declaration.guard);
}

// Testing the end against the source and the start against the end keeps substr in range: with
// start 10 and end 8 the unsigned length would wrap to a huge number. A bad range reads as an
// empty body. The result is a view into the context's source, and module_names_read_alike and
// render_key depend on that, since they work with addresses.
std::string_view body_of(const StaticLessMixinDeclaration& declaration,
                         const StaticLessMixinRenderContext& context) {
  if (declaration.body_end > context.source.size() ||
      declaration.body_start > declaration.body_end) {
    return {};
  }
  return context.source.substr(declaration.body_start,
                               declaration.body_end - declaration.body_start);
}

bool holds_detached_ruleset_call(std::string_view text,
                                 std::span<const zavel_parser::lex::Token> tokens) {
  return !less_detached_rulesets::collect_static_less_detached_ruleset_calls(text, tokens).empty();
}

// The call's values for one declaration: the arguments bound and resolved in
// parameter order (a default may read an earlier parameter), and
// "@arguments". None when they do not bind or resolve.
std::optional<StaticLessBindings>
call_bindings(const StaticLessMixinDeclaration& declaration,
              std::span<const scss_arguments::StaticScssFunctionArgument> arguments,
              std::size_t scope, const StaticLessMixinRenderContext& context) {
  const auto bound =
      less_mixin_arguments::bind_static_less_mixin_arguments(declaration.parameters, arguments);
  if (!bound) return std::nullopt;
  StaticLessBindings bindings;
  scss_argument_binding::StaticScssBoundArguments resolved;
  bool escaped = false;
  // Values resolved so far are visible to the next one. For `.m(@a, @b: @a)` called as `.m(2px)`,
  // `@a` is stored as 2px first, and the text `@a` of the second parameter then resolves to 2px.
  // Another order would send that read past the parameters.
  for (const auto& [name, text] : *bound) {
    auto value = less_mixin_values::resolve_static_less_mixin_value_text_with_bindings(
        text, bindings, context.outer_bindings, scope, context.module);
    if (!value) return std::nullopt;
    escaped = escaped || value->escaped;
    // The text is copied into the list before the value is moved into the map. Swapping the two
    // would list a moved-from string.
    resolved.emplace_back(name, value->text);
    bindings[name] = std::move(*value);
  }
  // A list that holds an escape is neither one escape nor plain text to
  // Less: "@arguments" is then left to the module, which has none.
  if (auto all = less_mixin_values::static_less_mixin_arguments_value(resolved); all && !escaped) {
    bindings["@arguments"] = {.text = std::move(*all)};
  }
  return bindings;
}

// `default_mode` is the answer default() gives while the guard is read, so one guard can be tried
// under several assumptions. A declaration without a guard matches under all of them.
StaticLessGuardOutcome guard_of(const StaticLessMixinDeclaration& declaration,
                                const StaticLessBindings& bindings, std::size_t scope,
                                const StaticLessMixinRenderContext& context,
                                StaticLessGuardOutcome default_mode) {
  if (!declaration.guard) return StaticLessGuardOutcome::True;
  const less_guard::StaticLessGuardContext guard{.bindings = bindings,
                                                 .outer_bindings = context.outer_bindings,
                                                 .module = context.module,
                                                 .scope = scope,
                                                 .default_state = default_mode};
  return less_guard::static_less_mixin_guard_matches(*declaration.guard, guard);
}

// Whether every module variable the body and guard of `declaration` read
// (not a parameter, not a body local) means the same from the call's
// `scope` as from where the mixin is declared. Less looks a name up where
// the mixin is declared before where it is called, and the renderer reads
// the call's scope: a name the two read differently is not decided here.
bool module_names_read_alike(const StaticLessMixinDeclaration& declaration, std::string_view body,
                             const StaticLessBindings& bindings, std::size_t scope,
                             const StaticLessMixinRenderContext& context) {
  // A namespace's members index its body, a part of the module's text.
  const std::string_view module = context.module.source;
  // Compares addresses to see whether the context's text is a slice of the module's own buffer.
  // Equal text held in another buffer does not count.
  const bool within =
      !module.empty() && context.source.data() >= module.data() &&
      context.source.data() + context.source.size() <= module.data() + module.size();
  // Text from elsewhere has no offset in the module, so there is no declaring scope to compare
  // with and the names are taken to read alike.
  if (!within) return true;
  const auto offset = static_cast<std::size_t>(context.source.data() - module.data());
  // `declaration.start` counts from the start of the context's source, while scopes count from the
  // start of the module. For a namespace body at module byte 100 and a member at byte 8 of it, the
  // scope is looked up at byte 108.
  const auto declared = scopes::static_stylesheet_innermost_scope(
      context.module.scopes, offset + static_cast<std::size_t>(declaration.start));
  if (!declared) return false;
  // With one scope for both sides the two lookups would be the same, so the costlier comparison is
  // skipped.
  if (*declared == scope) return true;
  const auto locals = less_mixin_values::collect_static_less_mixin_body_local_declarations(body);
  if (!locals) return false;
  const auto read_alike = [&](std::string_view text) {
    const auto references =
        variable_references::collect_static_stylesheet_variable_references_with_options(
            text, {.less = true, .admit_less_property = true});
    if (!references) return false;
    for (const auto& reference : *references) {
      const std::string& name = reference.name;
      // These names cannot be read two ways from the module: a parameter, an outer binding or a
      // body local comes before it, and a name with no declaration visible from the declaring
      // scope can come only from the call's side.
      if (bindings.contains(name) || context.outer_bindings.contains(name) ||
          std::any_of(locals->begin(), locals->end(),
                      [&](const auto& local) { return local.name == name; }) ||
          !less_variables::find_static_less_variable_declaration(context.module, *declared, name)) {
        continue;
      }
      // The two lookups are for the same name, so each has its own active set and the first cannot
      // influence the second.
      less_variables::StaticLessActiveSet there;
      less_variables::StaticLessActiveSet here;
      const auto from_declaration = less_variables::resolve_static_less_variable_value_in_scope(
          name, *declared, context.module, there);
      const auto from_call = less_variables::resolve_static_less_variable_value_in_scope(
          name, scope, context.module, here);
      // If `@c` is red where the mixin is declared and blue in the block that calls it, the texts
      // differ and the answer is false. A lookup that fails on either side counts as a difference
      // too. The body renderer then answers Unresolved, so the call stays as written.
      if (!from_declaration || !from_call || from_declaration->text != from_call->text) {
        return false;
      }
    }
    return true;
  };
  // A missing guard is read as empty text, which holds no references and so passes.
  return read_alike(body) && read_alike(declaration.guard.value_or(""));
}

// Puts one space between the texts of several candidates: `a: 1;` and `b: 2;` become `a: 1; b:
// 2;`.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += ' ';
    out += text;
  }
  return out;
}

StaticLessMixinCallRenderOutcome outcome(CallKind kind,
                                         model::StaticLessMixinRenderResult result = {}) {
  return {.kind = kind, .result = std::move(result)};
}

// What the candidates of one call gave so far.
struct Tally {
  std::vector<std::string> texts;
  std::set<std::string> names;
  // Kept apart from `names` because they matter only when no candidate rendered.
  std::set<std::string> false_names;
  bool undecided = false;

  // Less expands every candidate that matches: with one undecided, neither
  // the rendered ones nor none of them is the whole expansion.
  StaticLessMixinCallRenderOutcome finish() {
    // The order of these tests is the rule. One undecided candidate outweighs any number of
    // rendered texts, and one rendered text outweighs false guards. The test is on the list and
    // not on its content, so a body that rendered to empty text still counts as rendered.
    if (undecided) return outcome(CallKind::Unresolved);
    if (!texts.empty()) {
      return outcome(CallKind::Rendered, {.text = joined(texts), .mixin_names = std::move(names)});
    }
    if (!false_names.empty()) {
      return outcome(CallKind::GuardsFalse, {.text = {}, .mixin_names = std::move(false_names)});
    }
    // Reached when declarations exist but none gave an answer, for example when no parameter
    // pattern took the arguments, or no block of the namespace holds the member.
    return outcome(CallKind::Unresolved);
  }
};

// Opens each declaration of the namespace as if its body were a small module: collects the mixins
// declared in it, builds a context over them and renders the member call there. Several blocks may
// share the namespace's name, and their results go into one tally.
StaticLessMixinCallRenderOutcome render_namespaced_call(const StaticLessMixinCall& call,
                                                        std::size_t scope,
                                                        const StaticLessMixinRenderContext& context,
                                                        StaticLessMixinActiveSet& active) {
  // Less reads a namespace in a path as a ruleset, not as a call: it
  // refuses arguments written after the namespace's name, and it binds none
  // of the namespace's parameters, not even their defaults, so a reference
  // to one inside reads the module's variable of that name.
  if (!call.namespace_arguments.empty()) return outcome(CallKind::Unresolved);
  const std::string space = canonical(*call.namespace_name);
  const std::string name = canonical(call.name);
  const auto namespaces = candidates_named(space, context);
  if (namespaces.empty()) return outcome(CallKind::NoDeclaration);
  Tally tally;
  for (const StaticLessMixinDeclaration* found : namespaces) {
    const StaticLessMixinDeclaration& declaration = *found;
    // The bindings are empty because the parameters stay unbound. There is no second pass for
    // namespaces, so default() is left undecided, and a guard that hangs on it makes the whole
    // call Unresolved.
    const StaticLessGuardOutcome guard =
        guard_of(declaration, {}, scope, context, StaticLessGuardOutcome::Undecided);
    if (guard == StaticLessGuardOutcome::False) {
      tally.false_names.insert(space);
      continue;
    }
    if (guard == StaticLessGuardOutcome::Undecided) {
      tally.undecided = true;
      continue;
    }
    // The name stays on the path while the body is open. If it is there already, the path has come
    // back into a namespace it is still expanding, and going on could recurse without end.
    if (!active.names.insert(space).second) return outcome(CallKind::Unsupported);
    const std::string_view body = body_of(declaration, context);
    const auto tokens = zavel_parser::parse::tokenize(body, StyleDialect::Less).tokens;
    const auto inner = less_mixins::collect_static_less_mixin_declarations(body, tokens);
    if (!inner) {
      active.names.erase(space);
      return outcome(CallKind::Unsupported);
    }
    // The inner declarations are measured from the start of `body`, so the nested context must
    // have `body` as its source. The module and the outer bindings are passed on unchanged, so
    // outside names still resolve.
    const StaticLessMixinRenderContext nested =
        less_mixin_values::make_static_less_mixin_render_context(body, *inner, context.module,
                                                                 context.outer_bindings);
    // Without its namespace the copy takes the plain branch of render_call. Left in, the namespace
    // would be searched for inside its own body.
    StaticLessMixinCall plain = call;
    plain.namespace_name.reset();
    plain.namespace_arguments.clear();
    auto rendered = render_static_less_mixin_call(plain, scope, nested, active);
    switch (rendered.kind) {
    case CallKind::Unsupported:
      active.names.erase(name);
      tally.undecided = true;
      break;
    // A block without the member is no obstacle, since another block of the same name may have it.
    case CallKind::NoDeclaration:
      break;
    case CallKind::Rendered:
      tally.texts.push_back(std::move(rendered.result.text));
      break;
    case CallKind::GuardsFalse:
      tally.false_names.insert(space);
      break;
    case CallKind::Unresolved:
      tally.undecided = true;
      break;
    }
    // Must run before the next block is tried: with the name still on the path, a second block of
    // the same namespace would be refused at the insert above.
    active.names.erase(space);
  }
  // The member's own names are dropped, because callers match names against the declarations of
  // their level, where the namespace stands. Two blocks that both render are reported as one name.
  if (!tally.texts.empty()) tally.names = {space};
  return tally.finish();
}

// Everything a render of `call` reads besides the module's maps: the text
// and outer bindings of the context, the call, its scope, and the path of
// expansions it is made on (a mixin on the path is not expanded again, and
// the path's depth is budgeted). Each part is length-prefixed, so that no
// two different reads give one key.
std::string render_key(const StaticLessMixinCall& call, std::size_t scope,
                       const StaticLessMixinRenderContext& context,
                       const StaticLessMixinActiveSet& active) {
  std::string key;
  // The parts `ab` and `c` become `2:ab1:c`, while `a` and `bc` become `1:a2:bc`. Plain joining
  // would give `abc` for both.
  const auto add = [&](std::string_view part) {
    key += std::to_string(part.size());
    key += ':';
    key += part;
  };
  const auto add_arguments = [&](std::span<const scss_arguments::StaticScssFunctionArgument> list) {
    // The count marks where the list ends. Without it a longer list could read like a shorter one
    // followed by the next parts of the key.
    add(std::to_string(list.size()));
    for (const auto& argument : list) {
      add(argument.name.value_or(std::string()));
      // A missing name and an empty one both add an empty part above, and this marker tells them
      // apart.
      add(argument.name ? "=" : "");
      add(argument.value);
    }
  };
  // The source is identified by address and length, not by its characters, which keeps the key
  // short. It means that the text must stay in place as long as the memo is used. A namespace body
  // is a slice of its context's source, so it has the same address on each visit.
  add(std::to_string(reinterpret_cast<std::uintptr_t>(context.source.data())));
  add(std::to_string(context.source.size()));
  add(std::to_string(context.outer_bindings.size()));
  for (const auto& [name, value] : context.outer_bindings) {
    add(name);
    add(value.text);
    add(value.escaped ? "~" : "");
  }
  add(call.namespace_name ? "#" + *call.namespace_name : "");
  add_arguments(call.namespace_arguments);
  add(call.name);
  add_arguments(call.arguments);
  add(call.important ? "!" : "");
  add(std::to_string(scope));
  add(std::to_string(active.depth));
  // Nothing follows the names, so they need no count in front.
  for (const std::string& name : active.names) add(name);
  return key;
}

// Declared ahead for the memo wrapper below. Nested calls return to that wrapper and not straight
// to this function, so they are memoized as well.
StaticLessMixinCallRenderOutcome render_call(const StaticLessMixinCall& call, std::size_t scope,
                                             const StaticLessMixinRenderContext& context,
                                             StaticLessMixinActiveSet& active);

}  // namespace

StaticLessMixinCallRenderOutcome
render_static_less_mixin_call(const StaticLessMixinCall& call, std::size_t scope,
                              const StaticLessMixinRenderContext& context,
                              StaticLessMixinActiveSet& active) {
  // A call renders to the same text wherever the same call is made on the
  // same path (a body calling one mixin twice, or two declarations of one
  // name calling the same): rendered once, copied after.
  less_variables::StaticLessEvaluationMemo* memo = context.module.memo;
  if (!memo) return render_call(call, scope, context, active);
  // Built before rendering, while the active set still shows the path on which the call was made.
  std::string key = render_key(call, scope, context, active);
  if (const auto known = memo->renders.find(key); known != memo->renders.end()) {
    // A copied text costs as much of the output budget as a new one. Otherwise a large mixin
    // called many times would be paid for once and written many times.
    if (!memo->charge(known->second.result.text.size())) return outcome(CallKind::Unsupported);
    return known->second;
  }
  // A hit skips the render and so leaves the active set untouched. An outcome may therefore be
  // stored only if its render also left the names as they were, and this copy is what the
  // comparison below needs.
  const std::set<std::string, std::less<>> path = active.names;
  StaticLessMixinCallRenderOutcome rendered = render_call(call, scope, context, active);
  if (active.names == path) memo->renders.emplace(std::move(key), rendered);
  return rendered;
}

namespace {

StaticLessMixinCallRenderOutcome render_call(const StaticLessMixinCall& call, std::size_t scope,
                                             const StaticLessMixinRenderContext& context,
                                             StaticLessMixinActiveSet& active) {
  // Bounds the recursion from here through bodies and nested calls and back. The active names stop
  // a mixin from expanding inside itself, but a long chain of different mixins would still go
  // deep. Past the limit the call is Unresolved.
  const less_variables::StaticLessDepthStep step(active.depth,
                                                 STATIC_LESS_MIXIN_RENDER_DEPTH_LIMIT);
  if (!step.entered()) return outcome(CallKind::Unresolved);
  if (call.namespace_name) return render_namespaced_call(call, scope, context, active);
  const auto candidates = candidates_named(call.name, context);
  if (candidates.empty()) return outcome(CallKind::NoDeclaration);
  const std::string name = canonical(call.name);
  Tally tally;
  // Take `.m(@a) when (@a > 0)` and `.m(@a) when (default())`. The call `.m(1)` renders the first
  // in pass one, so default() is false in pass two and the second adds nothing. The call `.m(0)`
  // finds the first guard false, so default() is true and the second renders.
  const auto run_pass = [&](bool defaults, StaticLessGuardOutcome default_mode) {
    for (const StaticLessMixinDeclaration* candidate : candidates) {
      // A candidate of the other pass, or one whose patterns refuse the arguments, leaves no mark
      // on the tally.
      if (is_default_candidate(*candidate) != defaults ||
          !less_mixin_arguments::static_less_mixin_parameter_patterns_match(candidate->parameters,
                                                                            call.arguments)) {
        continue;
      }
      auto rendered =
          render_static_less_mixin_body(*candidate, call, scope, context, active, default_mode);
      switch (rendered.kind) {
      case BodyKind::Rendered:
        tally.texts.push_back(std::move(rendered.result.text));
        // These names include the mixins expanded inside the body, so their use is reported along
        // with this one.
        tally.names.merge(rendered.result.mixin_names);
        break;
      case BodyKind::GuardFalse:
        tally.false_names.insert(canonical(candidate->name));
        break;
      case BodyKind::Unresolved:
        tally.undecided = true;
        break;
      case BodyKind::Unsupported:
        // The body renderer leaves its name on the path when it answers Unsupported, so it is
        // taken off here. Left there, it would block the remaining candidates of this name and
        // keep the outcome out of the memo.
        active.names.erase(name);
        tally.undecided = true;
        break;
      }
    }
  };
  run_pass(false, StaticLessGuardOutcome::Undecided);
  // With a rendered text default() is already known to be false, so the question comes up only
  // when there is none.
  if (tally.texts.empty() &&
      static_less_mixin_default_retry_is_ambiguous(candidates, call, scope, context)) {
    return outcome(CallKind::Unresolved);
  }
  // default() holds only where no other candidate matches: one that may
  // match leaves it undecided.
  run_pass(true, !tally.texts.empty() ? StaticLessGuardOutcome::False
                 : tally.undecided    ? StaticLessGuardOutcome::Undecided
                                      : StaticLessGuardOutcome::True);
  return tally.finish();
}

}  // namespace

// Renders one candidate's body for one call. The mixin's name is on the active path during the
// work. Rendered, GuardFalse and the later Unresolved exits take it off again, while Unsupported
// leaves it for the caller to remove, so a new caller has to do that as well.
StaticLessMixinBodyRenderOutcome render_static_less_mixin_body(
    const StaticLessMixinDeclaration& declaration, const StaticLessMixinCall& call,
    std::size_t scope, const StaticLessMixinRenderContext& context,
    StaticLessMixinActiveSet& active, StaticLessGuardOutcome default_mode) {
  const auto answer = [](BodyKind kind) { return StaticLessMixinBodyRenderOutcome{.kind = kind}; };
  const std::string name = canonical(declaration.name);
  // A failed insert means that this mixin is already being expanded further up, and that frame
  // owns the entry, so it must not be erased here. In `.loop(@i) { .loop(1); }` the inner call is
  // Unresolved and stays in the text, which then makes the outer call Unresolved as well.
  if (!active.names.insert(name).second) return answer(BodyKind::Unresolved);
  const std::string_view body = body_of(declaration, context);
  if (!safety::static_less_mixin_body_is_static_declaration_subset(body)) {
    return answer(BodyKind::Unsupported);
  }
  // Comes before the guard, since the guard reads the parameters.
  const auto bindings = call_bindings(declaration, call.arguments, scope, context);
  if (!bindings) return answer(BodyKind::Unsupported);
  if (!module_names_read_alike(declaration, body, *bindings, scope, context)) {
    active.names.erase(name);
    return answer(BodyKind::Unresolved);
  }
  const StaticLessGuardOutcome guard =
      guard_of(declaration, *bindings, scope, context, default_mode);
  // Tested before any text is substituted, so a candidate that does not match spends none of the
  // output budget on its body.
  if (guard != StaticLessGuardOutcome::True) {
    active.names.erase(name);
    return answer(guard == StaticLessGuardOutcome::False ? BodyKind::GuardFalse
                                                         : BodyKind::Unresolved);
  }
  // Variables go before nested calls, because a parameter has no meaning to the next mixin: with
  // `@a` bound to 2px, `.n(@a)` has to reach the next step as `.n(2px)`.
  const auto substituted = render_static_less_mixin_body_variables(body, scope, *bindings, context);
  if (!substituted) return answer(BodyKind::Unsupported);
  auto expanded = render_static_less_mixin_body_nested_calls(*substituted, scope, context, active);
  if (!expanded) return answer(BodyKind::Unsupported);
  // The text has changed, so the calls are collected anew. Whatever is still a call could not be
  // expanded, and text with such a rest is not handed out as a finished expansion.
  const auto tokens = zavel_parser::parse::tokenize(expanded->text, StyleDialect::Less).tokens;
  const auto left = less_mixins::collect_static_less_mixin_calls(expanded->text, tokens);
  if (!left) return answer(BodyKind::Unsupported);
  if (!left->empty() || holds_detached_ruleset_call(expanded->text, tokens)) {
    active.names.erase(name);
    return answer(BodyKind::Unresolved);
  }
  auto text = less_mixin_values::resolve_static_less_mixin_body_declaration_values(expanded->text);
  if (!text) return answer(BodyKind::Unsupported);
  // Applied after nested calls are expanded, so the declarations they brought in are covered too.
  if (call.important) {
    text = less_mixin_values::apply_static_less_mixin_call_importance(*text);
    if (!text) return answer(BodyKind::Unsupported);
  }
  // Past the evaluation's output budget the call is not rendered at all.
  if (context.module.memo && !context.module.memo->charge(text->size())) {
    return answer(BodyKind::Unsupported);
  }
  active.names.erase(name);
  // Added to the names from nested calls, so the caller learns of all the mixins this text came
  // from.
  expanded->mixin_names.insert(name);
  return {.kind = BodyKind::Rendered,
          .result = {.text = std::move(*text), .mixin_names = std::move(expanded->mixin_names)}};
}

// Gives the body with its local variable declarations cut out and its references replaced by
// values. All positions refer to the original body, so the changes are collected first and applied
// together at the end. None is returned as soon as one reference cannot be resolved or written.
std::optional<std::string>
render_static_less_mixin_body_variables(std::string_view body, std::size_t scope,
                                        const StaticLessBindings& bindings,
                                        const StaticLessMixinRenderContext& context) {
  const auto locals = less_mixin_values::collect_static_less_mixin_body_local_declarations(body);
  const auto values =
      less_mixin_values::static_less_mixin_body_scoped_values(body, scope, bindings, context);
  if (!locals || !values) return std::nullopt;
  std::vector<edits::StaticStylesheetEvaluationEdit> changes;
  std::vector<declarations::StaticStylesheetByteRange> removed;
  for (const auto& local : *locals) {
    // The declarations vanish from the output, but their values live on in `values`. A local may
    // have several ranges, and all of them go.
    for (const auto& [start, end] : local.ranges) {
      changes.push_back({.replacement = {}, .start = start, .end = end});
      removed.push_back({.start = start, .end = end});
    }
  }
  // A reference inside a removed local is read through the scoped values.
  const declarations::StaticStylesheetByteRangeSet local_ranges(std::move(removed));
  const auto inside_local = [&](std::size_t position) { return local_ranges.contains(position); };
  const auto references =
      variable_references::collect_static_stylesheet_variable_references_with_options(
          body, {.less = true, .admit_less_property = true});
  if (!references) return std::nullopt;
  variable_references::ParenthesisDepthScanner depths(body);
  for (const auto& reference : *references) {
    // The range is being removed as a whole, and a second edit inside it would overlap the
    // removal.
    if (inside_local(reference.start)) continue;
    std::optional<less_values::StaticLessValueText> value;
    // The nearest meaning wins: parameters and body locals first, then the outer bindings, then a
    // detached ruleset's name, and last the module's variables. With `@a` passed as 2px and also
    // set to 5px in the module, the body gets 2px.
    if (const auto found = values->find(reference.name); found != values->end()) {
      value = found->second;
    } else if (const auto outer = context.outer_bindings.find(reference.name);
               outer != context.outer_bindings.end()) {
      value = outer->second;
    } else if (less_mixin_values::static_less_value_is_detached_ruleset_reference(
                   reference.name, scope, context.module.scopes,
                   context.module.detached_rulesets)) {
      // A ruleset's name stays for its call, which the nested step renders.
      continue;
    } else {
      less_variables::StaticLessActiveSet fresh;
      value = less_variables::resolve_static_less_variable_value_in_scope(reference.name, scope,
                                                                          context.module, fresh);
    }
    // Charged for each reference, so a long value that is read ten times counts ten times against
    // the budget. A missing value and a spent budget end the same way.
    if (!value || (context.module.memo && !context.module.memo->charge(value->text.size()))) {
      return std::nullopt;
    }
    // A parameter is written as the module writes a reference where it
    // stands; where that reference would stay, so does the call, since the
    // parameter means nothing outside the body.
    // A ruleset passed in is a name, written where its call stands.
    const bool ruleset = less_mixin_values::static_less_value_is_detached_ruleset_reference(
        value->text, scope, context.module.scopes, context.module.detached_rulesets);
    auto text = ruleset ? std::optional<std::string>(std::move(value->text))
                        : less_evaluation::static_less_reference_splice_text(
                              body, reference.start, reference.end,
                              depths.depth_at(reference.start) > 0, std::move(*value));
    if (!text) return std::nullopt;
    auto change = less_variables::static_less_reference_edit(body, reference.start, reference.end,
                                                             std::move(*text));
    if (!change) return std::nullopt;
    changes.push_back(std::move(*change));
  }
  // Property references such as `$width` are handled by token in a pass of their own, since their
  // values come from declarations and not from variables.
  const auto tokens = zavel_parser::parse::tokenize(body, StyleDialect::Less).tokens;
  for (const auto& token : tokens) {
    if (token.kind != SyntaxKind::LessPropertyVariableToken || inside_local(token.range.start)) {
      continue;
    }
    const std::string_view text = token.text();
    if (!text.starts_with('$')) return std::nullopt;
    // The body is asked first, by the bare name: `$width` is looked up as `width`. Only NotFound
    // goes on to the module, where the lookup takes the name with its `$`. Unsupported ends the
    // render, so a body value that cannot be read is not replaced by an outer one.
    auto found = less_mixin_values::static_less_body_property_value(body, text.substr(1), *values,
                                                                    scope, context);
    using Kind = less_mixin_values::StaticLessBodyPropertyValue::Kind;
    if (found.kind == Kind::Unsupported) return std::nullopt;
    if (found.kind == Kind::NotFound) {
      less_variables::StaticLessActiveSet fresh;
      auto resolved = less_variables::resolve_static_less_property_value_in_scope_with_position(
          text, scope, context.module, fresh, token.range.start);
      if (!resolved) return std::nullopt;
      found.value = std::move(resolved->text);
    }
    changes.push_back({.replacement = std::move(found.value),
                       .start = token.range.start,
                       .end = token.range.end});
  }
  return edits::apply_static_stylesheet_evaluation_edits(body, std::move(changes));
}

// Expands the mixin and detached ruleset calls in text whose variables are already replaced. The
// call positions belong to `text`, while the declarations are looked up through the context. Text
// without calls comes back unchanged.
std::optional<model::StaticLessMixinRenderResult>
render_static_less_mixin_body_nested_calls(std::string_view text, std::size_t scope,
                                           const StaticLessMixinRenderContext& context,
                                           StaticLessMixinActiveSet& active) {
  const auto tokens = zavel_parser::parse::tokenize(text, StyleDialect::Less).tokens;
  const auto calls = less_mixins::collect_static_less_mixin_calls(text, tokens);
  if (!calls) return std::nullopt;
  const auto ruleset_calls =
      less_detached_rulesets::collect_static_less_detached_ruleset_calls(text, tokens);
  model::StaticLessMixinRenderResult result{.text = std::string(text), .mixin_names = {}};
  if (calls->empty() && ruleset_calls.empty()) return result;
  std::vector<edits::StaticStylesheetEvaluationEdit> changes;
  for (const StaticLessMixinCall& call : *calls) {
    auto rendered = render_static_less_mixin_call(call, scope, context, active);
    switch (rendered.kind) {
    case CallKind::Unsupported:
      return std::nullopt;
    // Such a call stays in the text without an error. The body renderer collects the calls again
    // afterwards, finds it there and answers Unresolved.
    case CallKind::NoDeclaration:
    case CallKind::Unresolved:
      break;
    case CallKind::Rendered:
    case CallKind::GuardsFalse:
      result.mixin_names.merge(rendered.result.mixin_names);
      changes.push_back({.replacement = rendered.kind == CallKind::Rendered
                                            ? std::move(rendered.result.text)
                                            : std::string(),
                         .start = call.start,
                         .end = call.end});
      break;
    }
  }
  for (const model::StaticLessDetachedRulesetCall& call : ruleset_calls) {
    const auto* declaration = less_detached_rulesets::find_static_less_detached_ruleset_declaration(
        call.name, scope, context.module.scopes, context.module.detached_rulesets);
    // Stricter than for mixins: a ruleset call with no declaration visible from the scope fails
    // the whole text.
    if (!declaration) return std::nullopt;
    auto rendered = less_detached_ruleset_render::render_static_less_detached_ruleset_body(
        *declaration, scope, context, active);
    using RulesetKind = less_detached_ruleset_render::StaticLessDetachedRulesetRenderOutcome::Kind;
    if (rendered.kind == RulesetKind::Unsupported) return std::nullopt;
    // Left in place like an unresolved mixin call, and found later by holds_detached_ruleset_call.
    if (rendered.kind == RulesetKind::Unresolved) continue;
    result.mixin_names.merge(rendered.result.mixin_names);
    changes.push_back(
        {.replacement = std::move(rendered.result.text), .start = call.start, .end = call.end});
  }
  // Mixin and ruleset edits are applied in one go, since both were measured in the same text and
  // applying one group first would shift the other.
  auto applied = edits::apply_static_stylesheet_evaluation_edits(text, std::move(changes));
  if (!applied) return std::nullopt;
  result.text = std::move(*applied);
  return result;
}

// Tries the default candidates with default() taken as true and then as false. If something
// matches in both cases, neither assumption can be preferred. With `.m() when (default())` and
// `.m() when not (default())`, the first matches under true and the second under false, so the
// result is true and the call is left alone.
bool static_less_mixin_default_retry_is_ambiguous(
    std::span<const StaticLessMixinDeclaration* const> candidates, const StaticLessMixinCall& call,
    std::size_t scope, const StaticLessMixinRenderContext& context) {
  bool true_when_default = false;
  bool true_when_not_default = false;
  for (const StaticLessMixinDeclaration* candidate : candidates) {
    if (!is_default_candidate(*candidate) ||
        !less_mixin_arguments::static_less_mixin_parameter_patterns_match(candidate->parameters,
                                                                          call.arguments)) {
      continue;
    }
    const auto bindings = call_bindings(*candidate, call.arguments, scope, context);
    // Without bindings the guard cannot be read, so this candidate has no say in the result.
    if (!bindings) continue;
    // Only a clear True sets a flag. An undecided guard counts the same as a false one here.
    true_when_default =
        true_when_default || guard_of(*candidate, *bindings, scope, context,
                                      StaticLessGuardOutcome::True) == StaticLessGuardOutcome::True;
    true_when_not_default = true_when_not_default ||
                            guard_of(*candidate, *bindings, scope, context,
                                     StaticLessGuardOutcome::False) == StaticLessGuardOutcome::True;
  }
  return true_when_default && true_when_not_default;
}

model::StaticLessMixinAccessorRenderOutcome
render_static_less_mixin_accessor(const model::StaticLessMixinAccessor& accessor, std::size_t scope,
                                  const StaticLessMixinRenderContext& context) {
  using Kind = model::StaticLessMixinAccessorRenderOutcome::Kind;
  using DeclarationKind = StaticLessMixinAccessorDeclarationOutcome::Kind;
  const auto candidates = candidates_named(accessor.name, context);
  if (candidates.empty()) return {.kind = Kind::NoDeclaration, .result = std::nullopt};
  // Recast as a plain call, so that patterns, bindings and guards treat an accessor's arguments
  // just as they treat a call's. Importance is off because a value is wanted and not declarations.
  const StaticLessMixinCall call{.namespace_name = std::nullopt,
                                 .namespace_arguments = {},
                                 .name = accessor.name,
                                 .arguments = accessor.arguments,
                                 .start = accessor.start,
                                 .end = accessor.end,
                                 .important = false};
  std::vector<model::StaticLessMixinAccessorRenderResult> found;
  // Set when a candidate took the arguments but gave no value. If nothing is found, it separates
  // Unresolved from NoDeclaration at the end.
  bool missed = false;
  bool undecided = false;
  bool unsupported = false;
  const auto run_pass = [&](bool defaults, StaticLessGuardOutcome default_mode) {
    for (const StaticLessMixinDeclaration* candidate : candidates) {
      // After one unsupported candidate the outcome is settled, so the rest of the pass is
      // skipped.
      if (unsupported || is_default_candidate(*candidate) != defaults ||
          !less_mixin_arguments::static_less_mixin_parameter_patterns_match(candidate->parameters,
                                                                            call.arguments)) {
        continue;
      }
      auto answer = render_static_less_mixin_accessor_declaration(*candidate, call, accessor.lookup,
                                                                  scope, context, default_mode);
      switch (answer.kind) {
      case DeclarationKind::Unsupported:
        unsupported = true;
        break;
      case DeclarationKind::Found:
        found.push_back(std::move(answer.result));
        break;
      case DeclarationKind::GuardUndecided:
        undecided = true;
        missed = true;
        break;
      case DeclarationKind::GuardFalse:
      case DeclarationKind::NotFound:
        missed = true;
        break;
      }
    }
  };
  run_pass(false, StaticLessGuardOutcome::Undecided);
  if (unsupported) return {.kind = Kind::Unsupported, .result = std::nullopt};
  if (found.empty() &&
      static_less_mixin_default_retry_is_ambiguous(candidates, call, scope, context)) {
    return {.kind = Kind::Unresolved, .result = std::nullopt};
  }
  // As for calls, a value found in the first pass makes default() false, so a fallback declaration
  // is not read next to the one that matched.
  run_pass(true, !found.empty() ? StaticLessGuardOutcome::False
                 : undecided    ? StaticLessGuardOutcome::Undecided
                                : StaticLessGuardOutcome::True);
  // Two matching declarations that both give a value leave no single answer, and unlike the texts
  // of a call, values are not joined.
  if (unsupported || found.size() > 1) return {.kind = Kind::Unsupported, .result = std::nullopt};
  if (found.size() == 1) return {.kind = Kind::Found, .result = std::move(found.front())};
  return {.kind = missed ? Kind::Unresolved : Kind::NoDeclaration, .result = std::nullopt};
}

// Reads one value out of one declaration and renders no text. It takes no active set, because a
// body that holds calls is turned away before anything could recurse.
StaticLessMixinAccessorDeclarationOutcome render_static_less_mixin_accessor_declaration(
    const StaticLessMixinDeclaration& declaration, const StaticLessMixinCall& call,
    std::string_view lookup, std::size_t scope, const StaticLessMixinRenderContext& context,
    StaticLessGuardOutcome default_mode) {
  using Kind = StaticLessMixinAccessorDeclarationOutcome::Kind;
  const auto answer = [](Kind kind) {
    return StaticLessMixinAccessorDeclarationOutcome{.kind = kind};
  };
  const std::string_view body = body_of(declaration, context);
  if (!safety::static_less_mixin_body_is_static_declaration_subset(body)) {
    return answer(Kind::Unsupported);
  }
  const auto tokens = zavel_parser::parse::tokenize(body, StyleDialect::Less).tokens;
  const auto calls = less_mixins::collect_static_less_mixin_calls(body, tokens);
  // A call in the body could bring in the very name being looked up, and nothing is expanded here,
  // so such a body is Unsupported.
  if (!calls || !calls->empty() || holds_detached_ruleset_call(body, tokens)) {
    return answer(Kind::Unsupported);
  }
  const auto bindings = call_bindings(declaration, call.arguments, scope, context);
  if (!bindings) return answer(Kind::Unsupported);
  if (!module_names_read_alike(declaration, body, *bindings, scope, context)) {
    // Names that read differently from the two scopes share the outcome of an undecided guard: in
    // both cases it is not known what this declaration would give.
    return answer(Kind::GuardUndecided);
  }
  const StaticLessGuardOutcome guard =
      guard_of(declaration, *bindings, scope, context, default_mode);
  if (guard == StaticLessGuardOutcome::False) return answer(Kind::GuardFalse);
  if (guard == StaticLessGuardOutcome::Undecided) return answer(Kind::GuardUndecided);
  const auto values =
      less_mixin_values::static_less_mixin_body_scoped_values(body, scope, *bindings, context);
  if (!values) return answer(Kind::Unsupported);
  std::string value;
  // The form of the lookup picks the branch: a variable name is sought among the body's locals,
  // anything else is taken as a property name.
  if (safety::static_less_variable_name_is_safe(lookup)) {
    // Less reads only what the body declares out of a mixin, never a
    // parameter: `.m(@a: 1) {}` has no `[@a]`.
    const auto locals = less_mixin_values::collect_static_less_mixin_body_local_declarations(body);
    const bool declared =
        locals && std::any_of(locals->begin(), locals->end(),
                              [&](const auto& local) { return local.name == lookup; });
    // Finding a value is not enough, since the scoped values hold the parameters too. In `.m(@a:
    // 1) { @r: 2; }` both names have values, but only `@r` is declared in the body, so `[@r]`
    // gives 2.
    const auto found = values->find(lookup);
    if (!declared || found == values->end()) return answer(Kind::NotFound);
    value = found->second.text;
  } else {
    // The property's value is read with the scoped values at hand, so one written in terms of a
    // parameter or a local can be resolved.
    auto property =
        less_mixin_values::static_less_body_property_value(body, lookup, *values, scope, context);
    using PropertyKind = less_mixin_values::StaticLessBodyPropertyValue::Kind;
    if (property.kind == PropertyKind::NotFound) return answer(Kind::NotFound);
    if (property.kind == PropertyKind::Unsupported) return answer(Kind::Unsupported);
    value = std::move(property.value);
  }
  return {.kind = Kind::Found,
          .result = {.value = std::move(value), .mixin_name = canonical(declaration.name)}};
}

}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_render
