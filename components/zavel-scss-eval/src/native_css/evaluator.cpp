/*
 * Evaluates custom-function calls and decides if() calls over the CSS tokens of one text. A
 * summary lexes the text, collects and indexes its declarations, and hands a NativeCssEvaluator to
 * the shared token walk, which asks it about one candidate at a time. A call is parsed into
 * argument records, matched by name, checked for structure, bound to parameters, gated by syntax
 * and only then folded, the first failing step fixing its reason. Tokens, declarations and index
 * are passed as views, so the summary's locals must live until the walk ends. The depth flags and
 * the remembered outcomes keep repeated questions cheap.
 */
#include "zavel-scss-eval/src/native_css/evaluator.hpp"

#include "zavel-abstract-value/src/registered_property.hpp"
#include "zavel-abstract-value/src/value_grammar.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"
#include "zavel-scss-eval/src/native_css/functions.hpp"
#include "zavel-scss-eval/src/native_css/if_decisions.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <unordered_set>

namespace zavel_scss_eval::native_css::evaluator {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;
using Reason = NativeCssFunctionCallReasonV0;
using Evaluation = ZavelScssEvalNativeCssFunctionCallEvaluationV0;

namespace {

// Narrows the grammar validator's verdict to a gate. Unknown stays apart from Mismatch so that a
// value the validator cannot decide blocks a fold without being reported as invalid.
NativeCssSyntaxGate gate(std::string_view syntax, std::string_view value) {
  using zavel_abstract_value::value_grammar::CssValueGrammarVerdictKindV0;
  switch (zavel_abstract_value::value_grammar::validate_registered_property_value_v0(syntax, value)
              .verdict) {
  case CssValueGrammarVerdictKindV0::Valid:
    return NativeCssSyntaxGate::Pass;
  case CssValueGrammarVerdictKindV0::Invalid:
    return NativeCssSyntaxGate::Mismatch;
  case CssValueGrammarVerdictKindV0::Unknown:
    return NativeCssSyntaxGate::Unknown;
  }
  // Reached only if the verdict holds none of the listed enumerators; it then blocks the fold as
  // an undecided value does.
  return NativeCssSyntaxGate::Unknown;
}

// The dashed function that a result value calls as a whole ("--g(…)" and
// nothing after it); none for anything else.
std::optional<std::string_view> whole_dashed_callee(std::string_view value) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(value);
  const std::size_t open = trimmed.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  const std::string_view callee = zavel_syntax::utf8::trim_white_space(trimmed.substr(0, open));
  if (callee.size() < 2 || !callee.starts_with("--")) return std::nullopt;
  std::size_t depth = 0;
  // Finds the parenthesis that balances the first one. For "--g(a(b))" the depth runs 1, 2, 1, 0
  // and the last character closes the call. The walk starts on an opening parenthesis and ends at
  // depth zero, so the unsigned depth cannot wrap below zero.
  for (std::size_t at = open; at < trimmed.size(); ++at) {
    if (trimmed[at] == '(') ++depth;
    // The order of the two tests matters: the depth drops only when the character is a closing
    // parenthesis.
    if (trimmed[at] != ')' || --depth != 0) continue;
    // Text after the balancing parenthesis means the call is only part of the value: "--g(a) 1px"
    // gives none, "--g(a)" gives "--g".
    if (!zavel_syntax::utf8::trim_white_space(trimmed.substr(at + 1)).empty()) return std::nullopt;
    return callee;
  }
  return std::nullopt;
}

// The bindings of `parameters` from the non-empty `arguments` by position,
// else from the defaults; none when a value is missing or not static.
std::optional<NativeCssBindings>
bind_arguments(std::span<const ZavelScssEvalNativeCssFunctionParameterV0> parameters,
               std::span<const ZavelScssEvalNativeCssFunctionCallArgumentV0> arguments) {
  NativeCssBindings bindings;
  for (std::size_t at = 0; at < parameters.size(); ++at) {
    const auto& parameter = parameters[at];
    if (at < arguments.size()) {
      // A supplied argument that is not static ends the binding even when its parameter has a
      // default; a default stands in only for an argument that is absent.
      if (!arguments[at].static_value) return std::nullopt;
      bindings.emplace_back(parameter.name, arguments[at].value);
      continue;
    }
    // Defaults pass the same static test as arguments, since a default that depends on run-time
    // state would make the folded result depend on it too.
    if (!parameter.default_text ||
        !if_decisions::native_css_if_value_is_fully_static(*parameter.default_text)) {
      return std::nullopt;
    }
    bindings.emplace_back(parameter.name, *parameter.default_text);
  }
  return bindings;
}

// The reason for a call to the one matching `declaration`, with its value
// when it folds.
std::pair<Reason, std::optional<std::string>>
evaluate_call(const ZavelScssEvalNativeCssFunctionV0& declaration, const Evaluation& call,
              Declarations declared, const DeclarationIndex& index) {
  // The structural checks come first and need no values. With two parameters of which the second
  // has a default, three arguments give TooManyArguments, one argument passes, and none gives
  // MissingRequiredArgument. Later steps lean on this order: a failed binding can no longer mean a
  // missing default, and exactly one result is left to read.
  const auto& parameters = declaration.parameters;
  if (call.arguments.size() > parameters.size()) return {Reason::TooManyArguments, std::nullopt};
  for (std::size_t at = call.arguments.size(); at < parameters.size(); ++at) {
    if (!parameters[at].default_text) return {Reason::MissingRequiredArgument, std::nullopt};
  }
  if (declaration.results.empty()) return {Reason::MissingResult, std::nullopt};
  if (declaration.results.size() > 1) return {Reason::MultipleResults, std::nullopt};
  // The cycle test runs before any value is computed, so a function that leads back to itself is
  // reported as ResultCycle whatever its arguments are.
  if (native_css_result_reaches_function(declaration.name, declared, index))
    return {Reason::ResultCycle, std::nullopt};
  const std::optional<NativeCssBindings> bindings = bind_arguments(parameters, call.arguments);
  if (!bindings) return {Reason::RuntimeDependentArgument, std::nullopt};
  // The bindings include defaults, so a default that does not fit its parameter's syntax stops the
  // call just as a bad argument does.
  switch (native_css_function_parameter_syntax_gate(*bindings, parameters)) {
  case NativeCssSyntaxGate::Mismatch:
    return {Reason::ArgumentSyntaxMismatch, std::nullopt};
  case NativeCssSyntaxGate::Unknown:
    return {Reason::UnknownArgumentSyntaxMatch, std::nullopt};
  case NativeCssSyntaxGate::Pass:
    break;
  }
  std::optional<std::string> value =
      evaluate_native_css_function_result_value(declaration.results.front().value, *bindings);
  if (!value) return {Reason::RuntimeDependentResult, std::nullopt};
  // The return syntax is tested against the folded value, not the result as written: for
  // "var(--p)" it sees what was bound to the parameter.
  switch (native_css_function_return_syntax_gate(*value, declaration)) {
  case NativeCssSyntaxGate::Mismatch:
    return {Reason::ReturnSyntaxMismatch, std::nullopt};
  case NativeCssSyntaxGate::Unknown:
    return {Reason::UnknownReturnSyntaxMatch, std::nullopt};
  case NativeCssSyntaxGate::Pass:
    break;
  }
  return {Reason::StaticResult, std::move(value)};
}

}  // namespace

// Duplicates are kept rather than overwritten, because callers tell an ambiguous name from a
// unique one by the length of its list. Declarations "--a", "--b", "--a" give "--a" the positions
// 0 and 2, and "--b" the position 1.
DeclarationIndex index_declarations(Declarations declared) {
  DeclarationIndex index;
  for (std::size_t at = 0; at < declared.size(); ++at) index[declared[at].name].push_back(at);
  return index;
}

NativeCssSyntaxGate native_css_function_parameter_syntax_gate(
    const NativeCssBindings& bindings,
    std::span<const ZavelScssEvalNativeCssFunctionParameterV0> parameters) {
  // Stops at the first parameter that does not pass, so the order decides the reason: an undecided
  // first value gives Unknown even if the second would be a Mismatch.
  for (std::size_t at = 0; at < parameters.size() && at < bindings.size(); ++at) {
    if (!parameters[at].syntax_text) continue;
    const NativeCssSyntaxGate outcome = gate(*parameters[at].syntax_text, bindings[at].second);
    if (outcome != NativeCssSyntaxGate::Pass) return outcome;
  }
  return NativeCssSyntaxGate::Pass;
}

NativeCssSyntaxGate
native_css_function_return_syntax_gate(std::string_view value,
                                       const ZavelScssEvalNativeCssFunctionV0& declaration) {
  if (!declaration.return_syntax_source) return NativeCssSyntaxGate::Pass;
  return gate(*declaration.return_syntax_source, value);
}

std::optional<std::string>
evaluate_native_css_function_result_value(std::string_view value,
                                          const NativeCssBindings& bindings) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(value);
  if (const auto inner =
          control_flow::value_analysis::extract_named_function_inner(trimmed, "var")) {
    const std::string_view name = zavel_syntax::utf8::trim_white_space(*inner);
    // Takes only a plain dashed name. A var() with a fallback, such as "var(--p, red)", contains a
    // comma and goes on to the checks below instead.
    if (name.size() > 1 && name.starts_with("--") && name.find(',') == std::string_view::npos) {
      for (const auto& [parameter, bound] : bindings) {
        if (parameter == name) return bound;
      }
      // A name that is no parameter has no value known here, so the result is given up rather than
      // passed to the later tests.
      return std::nullopt;
    }
  }
  if (zavel_syntax::keyword::CssKeywordText(trimmed).strip_prefix("if")) {
    // Decided as the value of a declaration of its own, so that the call is
    // read, and its branches analysed, exactly as in a style sheet.
    constexpr std::string_view PREFIX = ".native-result { value: ";
    const std::string embedding = std::string(PREFIX) + std::string(trimmed) + "; }";
    const std::vector<Token> tokens = functions::lex_css(embedding);
    const DeclarationIndex no_declarations;
    const NativeCssEvaluator evaluator(tokens, {}, no_declarations);
    const auto decisions = collect_native_css_if_function_decisions(tokens, embedding, evaluator);
    // The one decision must cover the whole result. The prefix is 24 bytes long, so a result of 30
    // bytes has to span 24 to 54; an if() followed by more text ends earlier and is refused. A
    // second decision also refuses the fold, as does the branch analysis when it does not allow
    // it.
    if (decisions.size() == 1 && decisions.front().selected_value &&
        decisions.front().source_span_start == PREFIX.size() &&
        decisions.front().source_span_end == PREFIX.size() + trimmed.size() &&
        if_decisions::native_css_if_function_edge_ir_allows_fold(
            decisions.front(),
            if_decisions::native_css_branch_truthiness_maps(embedding).if_functions)) {
      return decisions.front().selected_value;
    }
  }
  if (!if_decisions::native_css_if_value_is_fully_static(trimmed)) return std::nullopt;
  return std::string(trimmed);
}

bool native_css_result_reaches_function(std::string_view target, Declarations declared,
                                        const DeclarationIndex& index) {
  // Each name is expanded once; the answer is whether `target` is among the
  // callees reached, so the order of the walk does not matter.
  std::unordered_set<std::string_view> visited{target};
  // Names wait here as views into the target and the declared results, so neither may change
  // during the walk.
  std::vector<std::string_view> pending{target};
  while (!pending.empty()) {
    const std::string_view current = pending.back();
    pending.pop_back();
    const auto found = index.find(current);
    // An undeclared name and a name with several declarations both end their path, since there is
    // no single result to follow.
    if (found == index.end() || found->second.size() != 1) continue;
    for (const auto& result : declared[found->second.front()].results) {
      const std::optional<std::string_view> callee = whole_dashed_callee(result.value);
      if (!callee) continue;
      if (*callee == target) return true;
      // Marking a name when it is queued makes the walk end on cycles that miss the target: with
      // "--a" calling "--b" and "--b" calling itself, asking about "--a" gives false.
      if (visited.insert(*callee).second) pending.push_back(*callee);
    }
  }
  return false;
}

// Walks back over trivia only; the first other token settles the answer. A name at the very start
// of the list, or with nothing but trivia before it, is no declaration.
bool native_css_function_name_is_declaration(Tokens tokens, std::size_t at) {
  while (at > 0) {
    const Token& before = tokens[--at];
    if (zavel_syntax::is_trivia(before.kind)) continue;
    return before.kind == SyntaxKind::AtKeyword &&
           zavel_syntax::keyword::CssKeywordText(before.text()).equals("@function");
  }
  return false;
}

namespace {

// The evaluation of the call at `at`; with `outcomes`, a call with the same
// declaration and argument texts as one before takes that one's outcome.
std::optional<Evaluation> evaluate_call_at(std::string_view text, Tokens tokens,
                                           Declarations declared, const DeclarationIndex& index,
                                           std::size_t at, NativeCssCallOutcomes* outcomes) {
  const std::size_t open = functions::next_non_trivia(tokens, at + 1);
  if (open >= tokens.size() || tokens[open].kind != SyntaxKind::LeftParen) return std::nullopt;
  const std::optional<std::size_t> close = functions::matching_close_index(tokens, open);
  if (!close) return std::nullopt;
  // The recorded span runs from the name to the end of the closing parenthesis: "--f(1px)" at
  // offset 10 spans 10 to 18.
  Evaluation call{.name = std::string(tokens[at].text()),
                  .source_span_start = tokens[at].range.start,
                  .source_span_end = tokens[*close].range.end};
  // Counts comma-separated places, empty ones included, while the argument list holds only
  // non-empty ones: "--f(a,,b)" gives two records, with indexes 0 and 2.
  uint32_t argument_index = 0;
  functions::for_each_top_level_range(
      tokens, open + 1, *close, SyntaxKind::Comma, [&](std::size_t first, std::size_t end) {
        const auto value = zavel_abstract_value::registered_property::trimmed_source_between_tokens(
            text, tokens.data(), tokens.size(), first, end);
        if (value) {
          // Drops trailing trivia so that the span ends with the value's last token. The value is
          // not empty here, so the loop meets a token to stop at.
          std::size_t last = end;
          while (zavel_syntax::is_trivia(tokens[last - 1].kind)) --last;
          call.arguments.push_back(
              {.argument_index = argument_index,
               .value = std::string(*value),
               .source_span_start = tokens[functions::next_non_trivia(tokens, first)].range.start,
               .source_span_end = tokens[last - 1].range.end,
               .static_value = if_decisions::native_css_if_value_is_fully_static(*value)});
        }
        ++argument_index;
      });
  const auto matched = index.find(call.name);
  call.matched_function_count = matched == index.end() ? 0 : matched->second.size();
  if (call.matched_function_count == 0) {
    call.reason = Reason::ResolutionUnavailable;
    return call;
  }
  // No declaration is picked among several, so the matched span stays unset and no value is
  // computed.
  if (call.matched_function_count > 1) {
    call.reason = Reason::ResolutionAmbiguous;
    return call;
  }
  const ZavelScssEvalNativeCssFunctionV0& declaration = declared[matched->second.front()];
  call.matched_function_source_span_start = declaration.source_span_start;
  call.matched_function_source_span_end = declaration.source_span_end;
  if (outcomes == nullptr) {
    std::tie(call.reason, call.evaluated_value) = evaluate_call(declaration, call, declared, index);
    return call;
  }
  // Each text is written with its length first, so no two lists of
  // arguments give one key.
  std::string key = std::to_string(matched->second.front());
  // For declaration 0 with arguments "a" and "bc" the key is "0|1:a|2:bc". The texts are enough
  // because whether an argument is static follows from its text, and evaluation reads neither its
  // index nor its span. An evaluation that came to depend on anything else about the call would
  // have to add it to the key.
  for (const auto& argument : call.arguments) {
    key += '|' + std::to_string(argument.value.size()) + ':';
    key += argument.value;
  }
  // A new key first gets an empty entry, filled on the next line. The evaluation has no access to
  // this map, so the entry cannot be read before it is filled.
  const auto [outcome, is_new] = outcomes->try_emplace(std::move(key));
  if (is_new) outcome->second = evaluate_call(declaration, call, declared, index);
  // Copies the stored outcome, leaving the entry intact for the next call with the same key.
  std::tie(call.reason, call.evaluated_value) = outcome->second;
  return call;
}

}  // namespace

std::optional<Evaluation> collect_native_css_function_call_evaluation(std::string_view text,
                                                                      Tokens tokens,
                                                                      Declarations declared,
                                                                      const DeclarationIndex& index,
                                                                      std::size_t at) {
  return evaluate_call_at(text, tokens, declared, index, at, nullptr);
}

namespace {

// Whether each token sits more than `MAX_NATIVE_CSS_CALL_DEPTH` parentheses
// deep, a stray ")" never taking the depth below zero.
std::vector<bool> too_deep_tokens(Tokens tokens) {
  std::vector<bool> too_deep(tokens.size());
  uint32_t depth = 0;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    // The flag is set before the token's own parenthesis counts, so in "--f(--g(1))" the name
    // "--g" sits at depth 1. A name at depth 32 is still evaluated; one at 33 is not.
    too_deep[at] = depth > MAX_NATIVE_CSS_CALL_DEPTH;
    if (tokens[at].kind == SyntaxKind::LeftParen) ++depth;
    if (tokens[at].kind == SyntaxKind::RightParen && depth > 0) --depth;
  }
  return too_deep;
}

}  // namespace

// The flags are computed in one pass here, so a depth question about these tokens is a lookup
// instead of a walk from the start.
NativeCssEvaluator::NativeCssEvaluator(Tokens tokens, Declarations declared,
                                       const DeclarationIndex& index)
    : tokens_(tokens), too_deep_(too_deep_tokens(tokens)), declared_(declared), index_(index) {}

// Compares the views by address and length, not by content: an equal copy of the tokens gets the
// right answer by the slower path.
bool NativeCssEvaluator::is_too_deep(Tokens tokens, std::size_t index) const {
  if (tokens.data() == tokens_.data() && tokens.size() == tokens_.size()) return too_deep_[index];
  // Depth depends only on what comes before the candidate, so the walk stops there. The index must
  // lie within the list.
  return too_deep_tokens(tokens.first(index + 1))[index];
}

std::optional<ZavelScssEvalNativeCssIfFunctionDecisionV0>
NativeCssEvaluator::collect_native_css_if_function_decision(Tokens tokens, std::string_view text,
                                                            std::size_t index) const {
  if (is_too_deep(tokens, index)) return std::nullopt;
  return if_decisions::collect_native_css_if_function_decision(text, tokens, index);
}

std::optional<Evaluation> NativeCssEvaluator::collect_native_css_function_call_evaluation(
    Tokens tokens, std::string_view text, Declarations declared, std::size_t index) const {
  if (is_too_deep(tokens, index)) return std::nullopt;
  // The remembered outcomes are keyed by a declaration's position, which means something only for
  // this evaluator's own declarations; another list must never share them.
  if (declared.data() == declared_.data() && declared.size() == declared_.size()) {
    return evaluate_call_at(text, tokens, declared, index_, index, &outcomes_);
  }
  // The temporary index lives until the call returns, and nothing is remembered for these
  // declarations.
  return evaluator::collect_native_css_function_call_evaluation(
      text, tokens, declared, index_declarations(declared), index);
}

bool NativeCssEvaluator::native_css_function_name_is_declaration(std::string_view, Tokens tokens,
                                                                 std::size_t index) const {
  return evaluator::native_css_function_name_is_declaration(tokens, index);
}

std::optional<ZavelScssEvalNativeCssIfFunctionDecisionSurfaceV0>
summarize_native_css_if_function_decisions(std::string_view text,
                                           zavel_syntax::StyleDialect dialect) {
  if (dialect != zavel_syntax::StyleDialect::Css) return std::nullopt;
  const std::vector<Token> tokens = functions::lex_css(text);
  // Deciding an if() looks up no function, so the evaluator gets an empty index. It is a named
  // local because the evaluator keeps a reference to it.
  const DeclarationIndex no_declarations;
  const NativeCssEvaluator evaluator(tokens, {}, no_declarations);
  return ZavelScssEvalNativeCssIfFunctionDecisionSurfaceV0{
      .functions = collect_native_css_if_function_decisions(tokens, text, evaluator)};
}

std::optional<ZavelScssEvalNativeCssFunctionCallEvaluationSurfaceV0>
summarize_native_css_function_call_evaluations(std::string_view text,
                                               zavel_syntax::StyleDialect dialect) {
  if (dialect != zavel_syntax::StyleDialect::Css) return std::nullopt;
  const std::vector<Token> tokens = functions::lex_css(text);
  // The order of these locals is also their lifetime order: the index views the names in the
  // declarations, and the evaluator views all three. The declarations must not be changed or moved
  // once indexed.
  const auto declared = functions::collect_native_css_functions(text, tokens);
  const DeclarationIndex index = index_declarations(declared);
  const NativeCssEvaluator evaluator(tokens, declared, index);
  return ZavelScssEvalNativeCssFunctionCallEvaluationSurfaceV0{
      .calls = collect_native_css_function_call_evaluations(tokens, text, declared, evaluator)};
}

}  // namespace zavel_scss_eval::native_css::evaluator
