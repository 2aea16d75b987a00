// Fuzz target for the native CSS records and their token walks. The input is
// a CSS source, any bytes at all. A stand-in evaluator answers every
// candidate the walks pick with records drawn from the tokens around it (the
// if() branch conditions go through the real @supports evaluation, the
// function parameters through the real parameter split), so that every
// record shape is written. Besides crashes, hangs and sanitizer reports, a
// finding is any break of what their readers rely on:
//   - only "if" identifiers (any case) start decisions, only dashed names
//     that are no declaration's own start calls, both in token order;
//   - in every product the counts of each group add up to their totals;
//   - the text and the value tree of a record hold the same JSON;
//   - a plan exists exactly when its edits are in order and inside the
//     text; its edited text has each edit in place, and "outputChanged"
//     says whether it differs from the source.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz native-css-fuzz
//   build-fuzz/fuzz/native-css-fuzz build-fuzz/fuzz/native-css-corpus fuzz/seeds/native_css \
//     -max_len=4096 -timeout=10 -max_total_time=600 -artifact_prefix=build-fuzz/fuzz/
#include "base/src/enum_text.hpp"
#include "invariants.hpp"
#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/tree.hpp"
#include "zavel-abstract-value/src/registered_property.hpp"
#include "zavel-cascade/src/supports.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/native_css/native_css.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using namespace zavel_scss_eval::native_css;
using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;

constexpr const char* TARGET = "native-css-fuzz";
// How many tokens after a candidate the stand-in reads.
constexpr std::size_t WINDOW = 4;

bool is_keyword(const Token& token, std::string_view keyword) {
  return zavel_syntax::keyword::CssKeywordText(token.text()).equals(keyword);
}

NativeCssIfConditionKindV0 condition_kind(std::string_view condition) {
  using Kind = NativeCssIfConditionKindV0;
  for (const Kind kind : {Kind::Supports, Kind::Media, Kind::Style, Kind::Else}) {
    if (zavel_syntax::keyword::CssKeywordText(condition).strip_prefix(base::enum_text(kind)))
      return kind;
  }
  return Kind::Unknown;
}

class StandInEvaluator final : public NativeCssTokenEvaluator {
public:
  std::optional<ZavelScssEvalNativeCssIfFunctionDecisionV0>
  collect_native_css_if_function_decision(std::span<const Token> tokens, std::string_view,
                                          std::size_t index) const override {
    const Token& name = tokens[index];
    if (name.kind != SyntaxKind::Ident || !is_keyword(name, "if"))
      zavel_fuzz::fail(TARGET, "a decision was asked of a token that is no \"if\"");
    if (tokens[index].range.start % 5 == 0) return std::nullopt;
    ZavelScssEvalNativeCssIfFunctionDecisionV0 decision{
        .source_span_start = name.range.start,
        .source_span_end = tokens[std::min(index + WINDOW, tokens.size() - 1)].range.end,
        .reason = static_cast<NativeCssIfFunctionReasonV0>(index % 6)};
    for (std::size_t at = index + 1; at < std::min(index + WINDOW, tokens.size()); ++at) {
      const std::string_view condition = tokens[at].text();
      ZavelScssEvalNativeCssIfFunctionBranchV0 branch{.branch_index =
                                                          static_cast<uint32_t>(at - index - 1),
                                                      .condition = std::string(condition),
                                                      .condition_kind = condition_kind(condition),
                                                      .source_span_start = tokens[at].range.start,
                                                      .source_span_end = tokens[at].range.end};
      if (at % 2 == 0) branch.value = std::string(tokens[at].text());
      if (branch.condition_kind == NativeCssIfConditionKindV0::Supports) {
        branch.supports_witness = zavel_cascade::supports::evaluate_static_supports_condition(
            condition, zavel_cascade::supports::ModernBrowser{});
      }
      decision.branches.push_back(std::move(branch));
    }
    if (native_css_decision_for(decision.reason) == NativeCssDecisionV0::FoldToStaticValue &&
        !decision.branches.empty()) {
      decision.selected_branch_index = 0;
      decision.selected_value = decision.branches[0].value;
    }
    return decision;
  }

  std::optional<ZavelScssEvalNativeCssFunctionCallEvaluationV0>
  collect_native_css_function_call_evaluation(
      std::span<const Token> tokens, std::string_view,
      std::span<const ZavelScssEvalNativeCssFunctionV0> declared,
      std::size_t index) const override {
    const Token& name = tokens[index];
    if ((name.kind != SyntaxKind::Ident && name.kind != SyntaxKind::CustomPropertyName) ||
        !name.text().starts_with("--")) {
      zavel_fuzz::fail(TARGET, "an evaluation was asked of a token that is no dashed name");
    }
    if (native_css_function_name_is_declaration({}, tokens, index))
      zavel_fuzz::fail(TARGET, "a declaration's own name was taken for a call");
    if (tokens[index].range.start % 7 == 0) return std::nullopt;
    ZavelScssEvalNativeCssFunctionCallEvaluationV0 evaluation{
        .name = std::string(name.text()),
        .source_span_start = name.range.start,
        .source_span_end = name.range.end,
        .matched_function_count = static_cast<uint64_t>(
            std::ranges::count(declared, name.text(), &ZavelScssEvalNativeCssFunctionV0::name)),
        .reason = static_cast<NativeCssFunctionCallReasonV0>(index % 14)};
    if (evaluation.matched_function_count == 1) {
      evaluation.matched_function_source_span_start = 0;
      evaluation.matched_function_source_span_end = 1;
    }
    if (native_css_decision_for(evaluation.reason) == NativeCssDecisionV0::FoldToStaticValue)
      evaluation.evaluated_value = std::string(name.text());
    for (std::size_t at = index + 1; at < std::min(index + WINDOW, tokens.size()); ++at) {
      evaluation.arguments.push_back({.argument_index = static_cast<uint32_t>(at - index - 1),
                                      .value = std::string(tokens[at].text()),
                                      .source_span_start = tokens[at].range.start,
                                      .source_span_end = tokens[at].range.end,
                                      .static_value = at % 2 == 0});
    }
    return evaluation;
  }

  bool native_css_function_name_is_declaration(std::string_view, std::span<const Token> tokens,
                                               std::size_t index) const override {
    while (index > 0) {
      const Token& before = tokens[--index];
      if (zavel_syntax::is_trivia(before.kind)) continue;
      return before.kind == SyntaxKind::AtKeyword && is_keyword(before, "@function");
    }
    return false;
  }
};

// A function for every "@function": its name the next token, its parameters
// the comma-separated ranges up to the next "{" or ";".
std::vector<ZavelScssEvalNativeCssFunctionV0> declared_functions(std::string_view source,
                                                                 std::span<const Token> tokens) {
  std::vector<ZavelScssEvalNativeCssFunctionV0> functions;
  for (std::size_t index = 0; index + 1 < tokens.size(); ++index) {
    if (tokens[index].kind != SyntaxKind::AtKeyword || !is_keyword(tokens[index], "@function"))
      continue;
    ZavelScssEvalNativeCssFunctionV0 function{.name = std::string(tokens[index + 1].text()),
                                              .source_span_start = tokens[index].range.start,
                                              .source_span_end = tokens[index + 1].range.end,
                                              .name_span_start = tokens[index + 1].range.start,
                                              .name_span_end = tokens[index + 1].range.end};
    std::size_t first = index + 2;
    for (std::size_t at = first; at <= tokens.size(); ++at) {
      const bool is_end = at == tokens.size() || tokens[at].kind == SyntaxKind::LeftBrace ||
                          tokens[at].kind == SyntaxKind::Semicolon;
      if (!is_end && tokens[at].kind != SyntaxKind::Comma) continue;
      auto parameter =
          zavel_abstract_value::registered_property::split_native_css_function_parameter(
              source, tokens.data(), tokens.size(), first, at);
      if (parameter) function.parameters.push_back(std::move(*parameter));
      first = at + 1;
      if (is_end) break;
    }
    if (!function.parameters.empty() && function.parameters.back().syntax_text) {
      function.return_syntax_source = function.parameters.back().syntax_text;
      function.return_syntax = function.parameters.back().syntax;
      function.results.push_back({.value = *function.return_syntax_source});
    }
    functions.push_back(std::move(function));
  }
  return functions;
}

// The record's JSON as a value tree, after checking that its text holds the
// same (only when every text in it is well-formed UTF-8, which the JSON
// library insists on).
template <class Record> nlohmann::ordered_json written(const Record& record, bool is_well_formed) {
  nlohmann::ordered_json tree = json_writer::to_tree(record);
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  if (is_well_formed && nlohmann::ordered_json::parse(writer.text()) != tree)
    zavel_fuzz::fail(TARGET, "the text and the value tree of a record differ");
  return tree;
}

uint64_t count(const nlohmann::ordered_json& tree, const char* key) {
  return tree[key].get<uint64_t>();
}

template <class Records> void check_token_order(const Records& records) {
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (records[i].source_span_start <= records[i - 1].source_span_start)
      zavel_fuzz::fail(TARGET, "records out of token order");
  }
}

// The plan of `edits` exists exactly when they are in order and inside the
// text, and its text has each replacement where it belongs.
void check_plan(std::string_view source, std::vector<ZavelScssEvalNativeCssStaticEditV0> edits,
                bool is_well_formed) {
  bool is_valid = true;
  std::size_t previous_end = 0;
  for (const auto& edit : edits) {
    is_valid = is_valid && edit.start >= previous_end && edit.start <= edit.end &&
               edit.end <= source.size();
    previous_end = edit.end;
  }
  const auto plan = build_native_css_static_edit_plan(source, edits);
  if (plan.has_value() != is_valid)
    zavel_fuzz::fail(TARGET, "a plan exists for edits out of order, or none for edits in order");
  if (!plan) return;
  if (plan->output_changed != (plan->edited_css != source))
    zavel_fuzz::fail(TARGET, "\"outputChanged\" does not say whether the text changed");
  int64_t shift = 0;  // how far the edited text has moved against the source
  for (const auto& edit : plan->edits) {
    const auto at = static_cast<std::size_t>(static_cast<int64_t>(edit.start) + shift);
    if (plan->edited_css.compare(at, edit.replacement.size(), edit.replacement) != 0)
      zavel_fuzz::fail(TARGET, "an edit's replacement is not in place");
    shift +=
        static_cast<int64_t>(edit.replacement.size()) - static_cast<int64_t>(edit.end - edit.start);
  }
  const auto tree = written(*plan, is_well_formed);
  if (count(tree, "whenRuleEditCount") + count(tree, "ifRuleEditCount") +
          count(tree, "ifFunctionEditCount") + count(tree, "functionCallEditCount") !=
      count(tree, "editCount")) {
    zavel_fuzz::fail(TARGET, "the edit counts by kind do not add up");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string source(reinterpret_cast<const char*>(data), size);
  const bool is_well_formed = !zavel_syntax::utf8::find_ill_formed(source).has_value();
  zavel_parser::lex::Tokenizer<> tokenizer(source, zavel_syntax::StyleDialect::Css);
  tokenizer.tokenize();
  const std::vector<Token> tokens = tokenizer.take_tokens();
  const StandInEvaluator evaluator;

  const ZavelScssEvalNativeCssFunctionSurfaceV0 surface{.functions =
                                                            declared_functions(source, tokens)};
  const auto surface_tree = written(surface, is_well_formed);
  if (count(surface_tree, "supportedParameterSyntaxCount") +
          count(surface_tree, "unsupportedParameterSyntaxCount") !=
      count(surface_tree, "typedParameterCount")) {
    zavel_fuzz::fail(TARGET, "the parameter syntax counts do not add up");
  }

  const ZavelScssEvalNativeCssIfFunctionDecisionSurfaceV0 decisions{
      .functions = collect_native_css_if_function_decisions(tokens, source, evaluator)};
  check_token_order(decisions.functions);
  const auto decision_tree = written(decisions, is_well_formed);
  if (count(decision_tree, "foldableFunctionCount") +
              count(decision_tree, "preservedFunctionCount") !=
          count(decision_tree, "functionCount") ||
      count(decision_tree, "functionCount") != decisions.functions.size()) {
    zavel_fuzz::fail(TARGET, "the decision counts do not add up");
  }

  const ZavelScssEvalNativeCssFunctionCallEvaluationSurfaceV0 calls{
      .calls = collect_native_css_function_call_evaluations(tokens, source, surface.functions,
                                                            evaluator)};
  check_token_order(calls.calls);
  const auto call_tree = written(calls, is_well_formed);
  if (count(call_tree, "foldableCallCount") + count(call_tree, "preservedCallCount") +
              count(call_tree, "structuralErrorCount") !=
          count(call_tree, "callCount") ||
      count(call_tree, "callCount") != calls.calls.size() ||
      count(call_tree, "runtimeDependentCallCount") > count(call_tree, "preservedCallCount") ||
      count(call_tree, "missingResultCount") > count(call_tree, "structuralErrorCount")) {
    zavel_fuzz::fail(TARGET, "the call counts do not add up");
  }

  // Edits from the folded calls' spans, first as found (overlapping and out
  // of order where the stand-in's spans are), then kept only where in order.
  std::vector<ZavelScssEvalNativeCssStaticEditV0> edits;
  for (const auto& decision : decisions.functions) {
    edits.push_back({.start = decision.source_span_start,
                     .end = decision.source_span_end,
                     .replacement = decision.selected_value.value_or(""),
                     .edit_kind = NativeCssStaticEditKindV0::IfFunctionValueFold});
  }
  for (const auto& call : calls.calls) {
    edits.push_back({.start = call.source_span_start,
                     .end = call.source_span_end,
                     .replacement = call.evaluated_value.value_or("x"),
                     .edit_kind = NativeCssStaticEditKindV0::FunctionCallValueFold});
  }
  check_plan(source, edits, is_well_formed);
  std::ranges::stable_sort(edits, {}, &ZavelScssEvalNativeCssStaticEditV0::start);
  std::vector<ZavelScssEvalNativeCssStaticEditV0> disjoint;
  for (auto& edit : edits) {
    if (disjoint.empty() || edit.start >= disjoint.back().end) disjoint.push_back(std::move(edit));
  }
  check_plan(source, std::move(disjoint), is_well_formed);
  return 0;
}
