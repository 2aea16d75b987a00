/*
 * Works out what a call of a source's own function returns, by binding its arguments, replaying
 * the local variables that stand before a return, testing the return's conditions and evaluating
 * the first return that is reached. The functions are mutually recursive: evaluating a text
 * replaces the calls inside it, and each of those evaluates another declaration with its own copy
 * of the context. The call stack and the precomputed depths in that context end the recursion. Two
 * kinds of failure are kept apart throughout: Top means that a value exists but is not decided,
 * and an empty optional means that there is no value to give or that the step could not be done.
 * `stamp_call_resolved_return_values` drives all this over finished edges and needs each return's
 * containing declaration key to be set.
 */
#include "zavel-scss-eval/src/control_flow/call_return_resolution.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/cst_tokens.hpp"
#include "zavel-scss-eval/src/control_flow/header_values.hpp"
#include "zavel-scss-eval/src/control_flow/loop_values.hpp"
#include "zavel-scss-eval/src/control_flow/symbol_candidates.hpp"
#include "zavel-scss-eval/src/static_stylesheet/arguments.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

namespace zavel_scss_eval::control_flow::call_return_resolution {
namespace {

using call_return_nodes::CallReturnEdgeKind;
using call_return_nodes::CallReturnNodeKind;
using call_return_nodes::ZavelScssEvalCallArgumentValueV0;
using call_return_nodes::ZavelScssEvalCallReturnNodeV0;
using zavel_abstract_value::AbstractCssValueV0;
using zavel_syntax::SyntaxKind;
using Bindings = static_stylesheet::variables::ScssVariableBindings;

const AbstractCssValueV0 TOP{AbstractCssValueV0::Top{}};
// The start value of a join, to which the first real value is added.
const AbstractCssValueV0 BOTTOM{AbstractCssValueV0::Bottom{}};

/// Deeper call chains than this are not followed.
constexpr uint64_t MAX_CALL_STACK_DEPTH = call_resolution::RECURSION_CAP - 1;

bool is_top(const AbstractCssValueV0& value) {
  return std::holds_alternative<AbstractCssValueV0::Top>(value.shape);
}

// The one text an abstract value stands for in a spliced text.
std::optional<std::string> single_text(const AbstractCssValueV0& value) {
  if (const auto* exact = std::get_if<AbstractCssValueV0::Exact>(&value.shape)) return exact->value;
  if (const auto* raw = std::get_if<AbstractCssValueV0::Raw>(&value.shape)) return raw->value;
  // A set with one member stands for one text just as an exact value does. A set of 1px and 2px
  // does not, so a call that gives it cannot be spliced into a longer text.
  if (const auto* set = std::get_if<AbstractCssValueV0::FiniteSet>(&value.shape);
      set && set->values.size() == 1) {
    return set->values.front();
  }
  return std::nullopt;
}

// The result is never an empty optional, even without bindings. An empty set says that no variable
// is visible, whereas a missing set would leave questions about variables undecided.
std::optional<std::set<std::string, std::less<>>> visible_names(const Bindings& bindings) {
  std::set<std::string, std::less<>> names;
  for (const auto& entry : bindings) names.insert(entry.first);
  return names;
}

// `text` with its variables replaced from `bindings`; none when one has no
// single text there.
std::optional<std::string> substituted(std::string_view text, const Bindings& bindings) {
  // A text without variables is returned as it is and needs no bindings, so "5px" succeeds under
  // an empty map.
  if (static_stylesheet::variables::variable_names_in_text(text).empty()) return std::string(text);
  return header_values::substitute_static_scss_header_variables(text, bindings);
}

// The function declaration a call of `name` found in a value text means.
const ZavelScssEvalCallReturnNodeV0* function_named(const CallEvaluationContext& context,
                                                    std::string_view name, bool& ambiguous) {
  // `name` must already be canonical. The last match in node order is returned. `ambiguous` is
  // only ever set, never cleared, so the caller has to pass it in as false.
  const ZavelScssEvalCallReturnNodeV0* found = nullptr;
  for (const ZavelScssEvalCallReturnNodeV0& node : context.nodes) {
    if (node.kind != CallReturnNodeKind::FunctionDeclaration || !node.name ||
        static_stylesheet::variables::canonical_scss_callable_name(*node.name) != name) {
      continue;
    }
    if (found != nullptr) ambiguous = true;
    found = &node;
  }
  return found;
}

// `text` with the calls of the source's functions replaced by their
// values; none when one cannot be.
std::optional<std::string> with_calls_resolved(std::string text,
                                               const CallEvaluationContext& context) {
  // Splices from left to right: `copied` marks how much of `text` is already in `out`. In "f(1px)
  // + 2", where f gives 4px, the argument text is 2..5, `copied` becomes 6, and the result is "4px
  // + 2". One call that fails makes the whole text fail, since a half-replaced text has no usable
  // value.
  const auto parse = zavel_parser::parse::parse_only(text, zavel_syntax::StyleDialect::Scss);
  const auto tokens = cst_tokens::cst_token_ranges(parse.syntax()->root());
  if (!tokens) return std::nullopt;
  std::string out;
  std::size_t copied = 0;
  for (std::size_t at = 0; at < tokens->size(); ++at) {
    const cst_tokens::CstTokenRange& token = (*tokens)[at];
    if (token.kind != SyntaxKind::Ident) continue;
    bool ambiguous = false;
    const ZavelScssEvalCallReturnNodeV0* declaration = function_named(
        context, static_stylesheet::variables::canonical_scss_callable_name(token.text), ambiguous);
    // Not a function of this source, such as a plain CSS function or keyword; it stays in the text
    // as written.
    if (declaration == nullptr) continue;
    std::size_t open = at + 1;
    while (open < tokens->size() &&
           static_stylesheet::tokens::is_static_stylesheet_trivia((*tokens)[open].kind))
      ++open;
    // A name without a parenthesis is an ordinary word that happens to match a function. This is
    // tested before the ambiguity, so such a word does not make the text undecided.
    if (open >= tokens->size() || (*tokens)[open].kind != SyntaxKind::LeftParen) continue;
    // Inside a body, a name declared twice is not decided.
    if (ambiguous) return std::nullopt;
    const auto close = cst_tokens::cst_matching_right_paren_token_index(*tokens, open);
    if (!close) return std::nullopt;
    const std::size_t inside = (*tokens)[open].end;
    const auto parts = static_stylesheet::arguments::split_scss_call_arguments(
        std::string_view(text).substr(inside, (*tokens)[*close].start - inside));
    if (!parts) return std::nullopt;
    std::vector<ZavelScssEvalCallArgumentValueV0> arguments;
    for (const std::string& part : *parts) {
      auto argument = symbol_candidates::scss_call_argument_value_from_text(part);
      if (!argument) return std::nullopt;
      arguments.push_back(std::move(*argument));
    }
    // Closes the recursive circle: the callee's body is evaluated with this context, whose call
    // stack already lists the functions being evaluated.
    const auto value = call_resolved_return_value_for_call(*declaration, arguments, context);
    if (!value) return std::nullopt;
    std::optional<std::string> replacement = single_text(*value);
    if (!replacement) return std::nullopt;
    out.append(text, copied, token.start - copied);
    out += *replacement;
    copied = (*tokens)[*close].end;
    // Continues behind the closing parenthesis. Calls nested in the arguments are not spliced
    // here, because `bound_parameters` resolves them when it evaluates the argument texts.
    at = *close;
  }
  // A replaced call ends after its closing parenthesis, so `copied` cannot be zero once something
  // was replaced.
  if (copied == 0) return text;
  out.append(text, copied);
  return out;
}

// The parameter bindings of a call, or none when the arguments do not bind.
std::optional<Bindings>
bound_parameters(const ZavelScssEvalCallReturnNodeV0& declaration,
                 std::span<const ZavelScssEvalCallArgumentValueV0> arguments,
                 const CallEvaluationContext& context) {
  const auto& parameters = declaration.parameter_values;
  // One slot per parameter; a null slot means that no argument was given for it. The slots are
  // filled first and evaluated afterwards, so arguments may come in any order while the values are
  // computed in parameter order.
  std::vector<const std::string*> texts(parameters.size(), nullptr);
  std::size_t positional = 0;
  for (const ZavelScssEvalCallArgumentValueV0& argument : arguments) {
    std::size_t at = 0;
    if (argument.name) {
      const std::string wanted =
          static_stylesheet::variables::canonical_scss_variable_name(*argument.name);
      while (at < parameters.size() && static_stylesheet::variables::canonical_scss_variable_name(
                                           parameters[at].name) != wanted) {
        ++at;
      }
    } else {
      // Only positional arguments advance the counter. For parameters $a and $b, the arguments
      // "$b: 1, 2" put 1 in slot 1 and 2 in slot 0.
      at = positional++;
    }
    // Rejects an unknown name, a surplus positional argument and a parameter given twice, as in
    // "1, $a: 2" where $a is the first parameter.
    if (at >= parameters.size() || texts[at] != nullptr) return std::nullopt;
    texts[at] = &argument.text;
  }
  Bindings bindings;
  for (std::size_t at = 0; at < parameters.size(); ++at) {
    const std::string* text = texts[at];
    if (text == nullptr && parameters[at].default_value_text) {
      text = &*parameters[at].default_value_text;
    }
    if (text == nullptr) return std::nullopt;
    // Evaluated under the parameters bound so far, so a default can use an earlier parameter: with
    // "$a, $b: $a" and the argument 3px, $b becomes 3px too. The position 0 is not read, because
    // the context flag is false. An undecided value is bound as Top and does not stop the binding.
    AbstractCssValueV0 value =
        call_bound_return_value(*text, bindings, declaration.name, context, false, 0);
    bindings.insert_or_assign(
        static_stylesheet::variables::canonical_scss_variable_name(parameters[at].name),
        std::move(value));
  }
  return bindings;
}

// Unknown must stay apart from No: a return that is ruled out lets the search go on to the next
// one, while an undecided one ends it.
enum class Reached : uint8_t { Yes, No, Unknown };

// Whether the conditions of `ret` let it be reached under `bindings`.
Reached reaches(const ZavelScssEvalCallReturnNodeV0& ret, const Bindings& bindings,
                const CallEvaluationContext& context) {
  // The earlier branches of the chain must all be false before the branch's own condition counts.
  // For a return under "@else if $b" after "@if $a", $a is tested here and $b below. A plain
  // "@else" has no condition of its own and is reached once this loop ends.
  for (const std::string& negated : ret.return_negated_condition_texts) {
    const auto truth =
        call_bound_condition_truthiness(negated, bindings, ret.source_span_start, context);
    if (!truth) return Reached::Unknown;
    if (*truth) return Reached::No;
  }
  if (ret.return_condition_text) {
    const auto truth = call_bound_condition_truthiness(*ret.return_condition_text, bindings,
                                                       ret.source_span_start, context);
    if (!truth) return Reached::Unknown;
    if (!*truth) return Reached::No;
  }
  return Reached::Yes;
}

// The value of a return inside loops: the join over the frames that reach
// it; none when no frame does.
std::optional<AbstractCssValueV0>
loop_return_value(const ZavelScssEvalCallReturnNodeV0& declaration,
                  const ZavelScssEvalCallReturnNodeV0& ret, const Bindings& bindings,
                  const CallEvaluationContext& context) {
  std::vector<loop_values::ScssControlFlowLoopContext> loops;
  for (std::size_t at = 0; at < ret.return_loop_header_texts.size(); ++at) {
    std::optional<std::string> body;
    // An empty body text marks a body that was not found, and is passed on as missing instead of
    // as a loop with nothing in it.
    if (at < ret.return_loop_body_texts.size() && !ret.return_loop_body_texts[at].empty()) {
      body = ret.return_loop_body_texts[at];
    }
    loops.push_back({.header = ret.return_loop_header_texts[at], .body = std::move(body)});
  }
  // Without the list of headers, the innermost loop's header alone is used, with no body.
  if (loops.empty() && ret.return_loop_header_text) {
    loops.push_back({.header = *ret.return_loop_header_text, .body = std::nullopt});
  }
  if (loops.empty() || !ret.return_text) return TOP;
  // Each frame holds the variable values of one way through the loops. Without frames the
  // iterations cannot be listed, so nothing is known of the result.
  const auto frames = loop_values::loop_carried_binding_frames_for_contexts(loops, bindings);
  if (!frames) return TOP;
  const std::string_view text = zavel_value_lattice::trim_white_space(*ret.return_text);
  // True when the text is one variable and nothing else: for "$i" the name ends at 2, the text's
  // size, while in "$i + 1" it ends at 2 of 6. Such a value is read straight from the bindings, so
  // it is kept even when it has no single text to splice.
  const bool lone_variable =
      static_stylesheet::variables::variable_names_in_text(text).size() == 1 &&
      text.starts_with('$') &&
      static_stylesheet::variables::variable_name_end(text, 1) == text.size();
  std::optional<AbstractCssValueV0> joined;
  for (const auto& frame : *frames) {
    // A fresh copy for each frame, so that values of one iteration do not leak into the next. Loop
    // variables override outer variables of the same canonical name.
    Bindings framed = bindings;
    for (const auto& binding : frame) {
      framed.insert_or_assign(
          static_stylesheet::variables::canonical_scss_variable_name(binding.name), binding.value);
    }
    const Reached reached = reaches(ret, framed, context);
    // One undecided frame makes the whole result undecided, since its value could be missing from
    // the join.
    if (reached == Reached::Unknown) return TOP;
    if (reached == Reached::No) continue;
    std::optional<AbstractCssValueV0> value;
    if (lone_variable)
      value = static_stylesheet::variables::static_scss_binding_value(framed, text);
    if (!value) {
      value = call_bound_return_value(text, framed, declaration.name, context, true,
                                      ret.source_span_start);
    }
    if (is_top(*value)) return TOP;
    // Every frame that reaches the return adds its value, not just the first. `joined` stays empty
    // until then, so the caller can tell a return that is never reached from one with a value.
    joined = zavel_abstract_value::property_value::join_abstract_css_values(joined.value_or(BOTTOM),
                                                                            *value);
  }
  return joined;
}

}  // namespace

// Stamps the function calls that have an edge, then the calls in bodies whose name is declared
// twice. A call for which evaluation gives no value is left as it was.
void stamp_call_resolved_return_values(
    std::vector<ZavelScssEvalCallReturnNodeV0>& nodes,
    std::span<const call_return_nodes::ZavelScssEvalCallReturnEdgeV0> edges,
    std::span<const lexical::ScssGlobalVariableDeclaration> globals) {
  const auto depths =
      call_resolution::call_stack_depths(call_resolution::declaration_call_graph(nodes, edges));
  // Results are collected by index and written after both loops, so every evaluation reads the
  // nodes unchanged and the order of the edges has no influence.
  std::vector<std::pair<std::size_t, AbstractCssValueV0>> stamps;
  const auto index_of = [&nodes](std::string_view key) -> std::optional<std::size_t> {
    for (std::size_t at = 0; at < nodes.size(); ++at) {
      if (nodes[at].node_key == key) return at;
    }
    return std::nullopt;
  };
  const CallEvaluationContext context{
      .nodes = nodes, .call_stack_depths = depths, .call_stack = {}, .globals = globals};
  for (const auto& edge : edges) {
    if (edge.kind != CallReturnEdgeKind::FunctionCall) continue;
    const auto call = index_of(edge.source_node_key);
    if (!call) continue;
    // A capped edge is a call inside the very declaration it reaches, so it is given Top without
    // evaluation.
    if (edge.capped_by_recursion_cap) {
      stamps.emplace_back(*call, TOP);
      continue;
    }
    const auto declaration = index_of(edge.target_node_key);
    if (!declaration || nodes[*declaration].kind != CallReturnNodeKind::FunctionDeclaration ||
        nodes[*call].kind != CallReturnNodeKind::FunctionCall) {
      continue;
    }
    if (auto value = call_resolved_return_value_for_call(nodes[*declaration],
                                                         nodes[*call].argument_values, context)) {
      stamps.emplace_back(*call, std::move(*value));
    }
  }
  // A call in a body of a name declared twice reaches no edge: which
  // declaration runs depends on where the body is called from.
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    const ZavelScssEvalCallReturnNodeV0& node = nodes[at];
    // Calls at the top level are left out: there the last declaration before the call is in force,
    // and a repeated name is no obstacle.
    if (node.kind != CallReturnNodeKind::FunctionCall || !node.name || node.namespace_name ||
        !node.containing_declaration_node_key) {
      continue;
    }
    bool ambiguous = false;
    // Called only for the flag; the declaration it finds is of no use here.
    function_named(context, static_stylesheet::variables::canonical_scss_callable_name(*node.name),
                   ambiguous);
    if (ambiguous) stamps.emplace_back(at, TOP);
  }
  for (auto& [at, value] : stamps) nodes[at].call_resolved_return_value = std::move(value);
}

// Returns are tried in node order and the first one reached gives the value. None comes back only
// for a declaration that is not a function, or for one whose arguments bind but that has no
// return.
std::optional<AbstractCssValueV0>
call_resolved_return_value_for_call(const ZavelScssEvalCallReturnNodeV0& declaration,
                                    std::span<const ZavelScssEvalCallArgumentValueV0> arguments,
                                    const CallEvaluationContext& context) {
  if (declaration.kind != CallReturnNodeKind::FunctionDeclaration) return std::nullopt;
  const std::string& key = declaration.node_key;
  // The function is already being evaluated further up. This check does not depend on the depth
  // map, which may lack the key.
  if (std::ranges::find(context.call_stack, key) != context.call_stack.end()) return TOP;
  const auto depth = context.call_stack_depths.find(key);
  // Depths stop at 32 and the limit is 31, so only a declaration at the cap is refused. A key the
  // map does not have counts as shallow and goes on.
  if (depth != context.call_stack_depths.end() && depth->second > MAX_CALL_STACK_DEPTH) return TOP;
  // A copy, so that the pushed key is gone once this call is done. Otherwise the second call in
  // "f(1) + f(2)" would look like recursion.
  CallEvaluationContext nested{.nodes = context.nodes,
                               .call_stack_depths = context.call_stack_depths,
                               .call_stack = context.call_stack,
                               .globals = context.globals};
  nested.call_stack.push_back(key);

  std::vector<const ZavelScssEvalCallReturnNodeV0*> returns;
  for (const ZavelScssEvalCallReturnNodeV0& node : context.nodes) {
    if (node.kind == CallReturnNodeKind::FunctionReturn &&
        node.containing_declaration_node_key == key) {
      returns.push_back(&node);
    }
  }
  // Uses the nested context, so a default value that calls this same function finds its key on the
  // stack and becomes Top.
  const auto parameters = bound_parameters(declaration, arguments, nested);
  if (!parameters) return TOP;
  if (returns.empty()) return std::nullopt;
  for (const ZavelScssEvalCallReturnNodeV0* ret : returns) {
    // Bindings are rebuilt for each return, because a later return can see more local variables
    // than an earlier one.
    Bindings bindings = *parameters;
    bool changed_in_block = false;
    for (const auto& local : declaration.local_binding_values) {
      // A variable set after the return has no effect on it.
      if (local.source_span_start >= ret->source_span_start) continue;
      // The scope is half open: a return at the scope's start is inside, one at its end is
      // outside. For "$x: 1; @if $c { $x: 2 } @return $x" the inner scope does not hold the
      // return, yet $x is already bound, so the result is undecided. A name first seen in such a
      // block is simply ignored.
      if (local.scope_span_start > ret->source_span_start ||
          ret->source_span_start >= local.scope_span_end) {
        // An assignment in a nested block to a variable that already exists
        // changes that variable, when and if the block runs.
        changed_in_block =
            changed_in_block ||
            bindings.contains(
                static_stylesheet::variables::canonical_scss_variable_name(local.name));
        continue;
      }
      // Locals are evaluated in list order under the bindings made so far, so "$a: 1; $b: $a"
      // gives $b the value 1, and a later assignment in scope overwrites an earlier one.
      AbstractCssValueV0 value = call_bound_return_value(
          local.value_text, bindings, declaration.name, nested, true, local.source_span_start);
      bindings.insert_or_assign(
          static_stylesheet::variables::canonical_scss_variable_name(local.name), std::move(value));
    }
    if (changed_in_block) return TOP;
    if (ret->return_inside_loop_control_flow) {
      // No value means that no iteration reaches this return, so the next one is tried.
      if (auto value = loop_return_value(declaration, *ret, bindings, nested)) return value;
      continue;
    }
    const Reached reached = reaches(*ret, bindings, nested);
    if (reached == Reached::Unknown) return TOP;
    if (reached == Reached::No) continue;
    if (!ret->return_text) return TOP;
    return call_bound_return_value(*ret->return_text, bindings, declaration.name, nested, true,
                                   ret->source_span_start);
  }
  // The conditions ruled out every return, so the function has no return value that could be
  // named.
  return TOP;
}

// The order of steps matters: variables are replaced before calls are resolved, because the callee
// is evaluated under its own bindings and could not look up the caller's variables.
AbstractCssValueV0 call_bound_return_value(std::string_view text, const Bindings& bindings,
                                           std::optional<std::string_view> declaration_name,
                                           const CallEvaluationContext& context, bool with_context,
                                           uint64_t position) {
  const auto calls_itself = [&](std::string_view value) {
    return declaration_name &&
           call_resolution::static_scss_value_contains_function_call(value, *declaration_name);
  };
  if (calls_itself(text)) return TOP;
  std::optional<std::string> current = substituted(text, bindings);
  // Tested again after substitution, since a variable's value can itself bring in a call of this
  // function that the written text did not show.
  if (!current || calls_itself(*current)) return TOP;
  if (!context.nodes.empty()) {
    current = with_calls_resolved(std::move(*current), context);
    if (!current) return TOP;
  }
  // Parameter values take this way out, so `position` and the visible names are left unread for
  // them.
  if (!with_context)
    return static_stylesheet::arguments::static_scss_return_abstract_value(*current);
  return call_resolution::static_scss_return_abstract_value_with_context(
      *current, position, context.nodes, visible_names(bindings), context.globals);
}

// An empty result means undecided, which `reaches` turns into Unknown; it must not be read as
// false.
std::optional<bool> call_bound_condition_truthiness(std::string_view text, const Bindings& bindings,
                                                    uint64_t position,
                                                    const CallEvaluationContext& context) {
  std::optional<std::string> current = substituted(text, bindings);
  if (!current) return std::nullopt;
  if (auto rewritten = call_resolution::reduce_static_scss_return_metadata_with_context(
          *current, position, context.nodes, visible_names(bindings), context.globals)) {
    current = std::move(rewritten);
  } else if (lexical::static_scss_metadata_exists_call_may_need_resolution(*current)) {
    return std::nullopt;
  }
  return value_eval::truthiness::static_scss_literal_truthiness(
      value_eval::reduce_static_scss_value(std::move(*current)));
}

}  // namespace zavel_scss_eval::control_flow::call_return_resolution
