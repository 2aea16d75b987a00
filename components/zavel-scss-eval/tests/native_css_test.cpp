#include "zavel-scss-eval/src/native_css/native_css.hpp"

#include "base/src/enum_text.hpp"
#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/tree.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/tests/record_json.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::native_css {
namespace {

using testing::json_text;
using zavel_abstract_value::registered_property::split_native_css_function_parameter;
using zavel_cascade::supports::ModernBrowser;
using zavel_cascade::supports::StaticSupportsEvalVerdictV0;
using zavel_cascade::supports::StaticSupportsEvalWitnessV0;
using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;

std::vector<Token> lex_css(std::string_view text) {
  zavel_parser::lex::Tokenizer<> tokenizer(text, zavel_syntax::StyleDialect::Css);
  tokenizer.tokenize();
  return tokenizer.take_tokens();
}

// The parameter that `text` (one parameter of a parameter list) declares.
ZavelScssEvalNativeCssFunctionParameterV0 parameter(std::string_view text) {
  // The split covers token 0 up to the token count, so the whole text is taken as one parameter. A
  // text holding a comma-separated list is not what this helper is for.
  const std::vector<Token> tokens = lex_css(text);
  auto split =
      split_native_css_function_parameter(text, tokens.data(), tokens.size(), 0, tokens.size());
  // An EXPECT is needed here because the ASSERT macros return without a value and do not compile
  // in a function that returns one. After a failed split the caller goes on with a default
  // parameter, so later mismatches in the same test may just follow from this one.
  EXPECT_TRUE(split.has_value()) << text;
  return split.value_or(ZavelScssEvalNativeCssFunctionParameterV0{});
}

TEST(NativeCssFunction, WritesEveryKeyWithAbsentOptionalsAsNull) {
  // @function --double(--x <length>: 1px, --y) { result: calc(var(--x) * 2); }
  ZavelScssEvalNativeCssFunctionParameterV0 x = parameter("--x <length>: 1px");
  ZavelScssEvalNativeCssFunctionParameterV0 y = parameter("--y");
  // The helper sees the parameter's own text and cannot know where it would stand in a sheet, so
  // the spans are set by hand. The expected JSON repeats these same numbers, and a change here has
  // to be made there too.
  x.span = {19, 35};
  x.name_span = {19, 22};
  y.span = y.name_span = {37, 40};
  // No count is given. The expected totals follow from the vectors: two parameters, one of them
  // typed because `--y` has no syntax, and one result. The return syntax is left unset to show
  // that its two keys are still written, as null.
  const ZavelScssEvalNativeCssFunctionSurfaceV0 surface{
      .functions = {{
          .name = "--double",
          .source_span_start = 0,
          .source_span_end = 77,
          .name_span_start = 10,
          .name_span_end = 18,
          .parameters = {x, y},
          .results =
              {{.value = "calc(var(--x) * 2)", .source_span_start = 52, .source_span_end = 70}},
      }}};
  // Comparing the full text pins the order of the keys as well as their names and values, which a
  // comparison of parsed trees could miss. The adjacent raw literals join into one string, so no
  // separator may be lost where one line ends and the next begins.
  EXPECT_EQ(
      json_text(surface),
      R"j({"schemaVersion":"0","product":"zavel-scss-eval.native-css-function-surface",)j"
      R"j("mode":"recognitionOnly","dialect":"css","functionCount":1,"parameterCount":2,)j"
      R"j("typedParameterCount":1,"supportedParameterSyntaxCount":1,)j"
      R"j("unsupportedParameterSyntaxCount":0,"resultCount":1,"functions":[{"name":"--double",)j"
      R"j("sourceSpanStart":0,"sourceSpanEnd":77,"nameSpanStart":10,"nameSpanEnd":18,)j"
      R"j("returnSyntaxSource":null,"returnSyntax":null,"parameterCount":2,)j"
      R"j("typedParameterCount":1,"resultCount":1,"parameters":[{"name":"--x",)j"
      R"j("sourceSpanStart":19,"sourceSpanEnd":35,"nameSpanStart":19,"nameSpanEnd":22,)j"
      R"j("syntaxSource":"<length>","syntax":{"supported":{"alternatives":[{"sequence":)j"
      R"j({"components":[{"base":"length","multiplier":"one"}]}}]}},"defaultValue":"1px"},)j"
      R"j({"name":"--y","sourceSpanStart":37,"sourceSpanEnd":40,"nameSpanStart":37,)j"
      R"j("nameSpanEnd":40,"syntaxSource":null,"syntax":null,"defaultValue":null}],)j"
      R"j("results":[{"value":"calc(var(--x) * 2)","sourceSpanStart":52,"sourceSpanEnd":70}]}]})j");
}

// Three outcomes are told apart: a supported syntax, which includes the universal `*`, an
// unsupported one that keeps its source text, and no syntax at all. `<length>*` has a type but an
// unsupported one, so it adds to the typed count without adding to the supported one.
TEST(NativeCssFunction, ParameterSyntaxIsWrittenInItsFormAndCountedByIt) {
  struct Case {
    std::string_view parameter;
    std::string_view syntax_json;
    uint64_t supported;
    uint64_t unsupported;
  };
  const Case cases[] = {
      {"--p *", R"j("syntax":"universal")j", 1, 0},
      {"--p <length>",
       R"j("syntax":{"supported":{"alternatives":[{"sequence":{"components":)j"
       R"j([{"base":"length","multiplier":"one"}]}}]}})j",
       1, 0},
      {"--p <length>*", R"j("syntax":{"unsupported":{"source":"<length>*"}})j", 0, 1},
      {"--p: 2px", R"j("syntax":null)j", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    const ZavelScssEvalNativeCssFunctionSurfaceV0 surface{
        .functions = {{.name = "--f", .parameters = {parameter(c.parameter)}}}};
    const auto tree = json_writer::to_tree(surface);
    // A search in the written text is enough, since the surface holds a single parameter and so
    // the fragment can come from no other one.
    EXPECT_NE(json_text(surface).find(c.syntax_json), std::string::npos);
    EXPECT_EQ(tree["supportedParameterSyntaxCount"], c.supported);
    EXPECT_EQ(tree["unsupportedParameterSyntaxCount"], c.unsupported);
    // Typed means having a syntax in either form, so the sum of both counts is expected:
    // `<length>*` gives 0 + 1 = 1, while `--p: 2px` gives 0 + 0 = 0. The surface and its one
    // function must agree on it.
    EXPECT_EQ(tree["typedParameterCount"], c.supported + c.unsupported);
    EXPECT_EQ(tree["functions"][0]["typedParameterCount"], c.supported + c.unsupported);
  }
}

// Callers vary the verdict alone; the condition and the assumed browser stay fixed, so a
// difference between two witnesses comes from the verdict.
StaticSupportsEvalWitnessV0 witness(StaticSupportsEvalVerdictV0 verdict) {
  return {.condition = "(display: grid)", .assumption = ModernBrowser{}, .verdict = verdict};
}

// For a supports branch the verdict is taken from the witness, and a missing witness means
// "unknown" rather than false. Media and style conditions are left to run time, and an else branch
// has a verdict of its own.
TEST(NativeCssIfFunction, BranchVerdictFollowsItsKindAndWitness) {
  using Kind = NativeCssIfConditionKindV0;
  struct Case {
    Kind kind;
    std::optional<StaticSupportsEvalVerdictV0> witness_verdict;
    std::string_view verdict;
  };
  const Case cases[] = {
      {Kind::Supports, StaticSupportsEvalVerdictV0::AlwaysTrue, "alwaysTrue"},
      {Kind::Supports, StaticSupportsEvalVerdictV0::AlwaysFalse, "alwaysFalse"},
      {Kind::Supports, StaticSupportsEvalVerdictV0::Unknown, "unknown"},
      {Kind::Supports, std::nullopt, "unknown"},
      {Kind::Media, std::nullopt, "runtime"},
      {Kind::Style, std::nullopt, "runtime"},
      {Kind::Else, std::nullopt, "else"},
      {Kind::Unknown, std::nullopt, "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(base::enum_text(c.kind)) + " " + std::string(c.verdict));
    ZavelScssEvalNativeCssIfFunctionBranchV0 branch{.condition_kind = c.kind};
    // The witness stays unset for a row without a verdict, which is what separates the fourth row
    // from the third although both expect "unknown".
    if (c.witness_verdict) branch.supports_witness = witness(*c.witness_verdict);
    // The verdict is read twice, from the function and from the written tree, so the JSON cannot
    // drift away from what callers of the function get.
    EXPECT_EQ(base::enum_text(native_css_if_branch_verdict(branch)), c.verdict);
    EXPECT_EQ(json_writer::to_tree(branch)["verdict"], c.verdict);
  }
}

TEST(NativeCssIfFunction, SurfaceCountsDecisionsAndBranchKinds) {
  using Kind = NativeCssIfConditionKindV0;
  // a { b: if(media(width > 1px): a; else: b); c: if(supports(display: grid): x) }
  const ZavelScssEvalNativeCssIfFunctionDecisionV0 preserved{
      .source_span_start = 7,
      .source_span_end = 42,
      .reason = NativeCssIfFunctionReasonV0::RuntimeConditionBeforeWinner,
      .branches = {{.branch_index = 0,
                    .condition = "media(width > 1px)",
                    .condition_kind = Kind::Media,
                    .value = "a",
                    .source_span_start = 10,
                    .source_span_end = 31},
                   {.branch_index = 1,
                    .condition = "else",
                    .condition_kind = Kind::Else,
                    .source_span_start = 33,
                    .source_span_end = 38}}};
  // This decision is the counterpart of the preserved one: its supports branch has a witness that
  // is true, so a winner is known statically and both selected fields are filled.
  const ZavelScssEvalNativeCssIfFunctionDecisionV0 folded{
      .source_span_start = 47,
      .source_span_end = 77,
      .reason = NativeCssIfFunctionReasonV0::StaticWinner,
      .selected_branch_index = 0,
      .selected_value = "x",
      .branches = {{.condition = "supports(display: grid)",
                    .condition_kind = Kind::Supports,
                    .value = "x",
                    .source_span_start = 50,
                    .source_span_end = 76,
                    .supports_witness = witness(StaticSupportsEvalVerdictV0::AlwaysTrue)}}};

  // Neither the decision, the branch count nor the verdicts were set above. "preserveVerbatim"
  // follows from the reason, 2 from the size of the branch vector, and "runtime" and "else" from
  // the condition kinds.
  EXPECT_EQ(json_text(preserved),
            R"j({"sourceSpanStart":7,"sourceSpanEnd":42,"branchCount":2,)j"
            R"j("decision":"preserveVerbatim",)j"
            R"j("reason":"encountered runtime condition before a static winner",)j"
            R"j("selectedBranchIndex":null,"selectedValue":null,"branches":[)j"
            R"j({"branchIndex":0,"condition":"media(width > 1px)","conditionKind":"media",)j"
            R"j("verdict":"runtime","value":"a","sourceSpanStart":10,"sourceSpanEnd":31,)j"
            R"j("supportsWitness":null},{"branchIndex":1,"condition":"else",)j"
            R"j("conditionKind":"else","verdict":"else","value":null,"sourceSpanStart":33,)j"
            R"j("sourceSpanEnd":38,"supportsWitness":null}]})j");

  // With one preserved and one folded decision, three branches are counted: the media one as
  // runtime, the supports one as static, and the else one in neither group. That is why the two
  // branch counts add up to 2 and not 3.
  const ZavelScssEvalNativeCssIfFunctionDecisionSurfaceV0 surface{.functions = {preserved, folded}};
  const auto tree = json_writer::to_tree(surface);
  json_text(surface);
  EXPECT_EQ(tree["product"], "zavel-scss-eval.native-css-if-function-decisions");
  EXPECT_EQ(tree["mode"], "oracleOnlyPruneButKeep");
  EXPECT_EQ(tree["functionCount"], 2);
  EXPECT_EQ(tree["foldableFunctionCount"], 1);
  EXPECT_EQ(tree["preservedFunctionCount"], 1);
  EXPECT_EQ(tree["staticSupportsBranchCount"], 1);
  EXPECT_EQ(tree["runtimeBranchCount"], 1);
  const auto& folded_tree = tree["functions"][1];
  EXPECT_EQ(folded_tree["decision"], "foldToStaticValue");
  EXPECT_EQ(folded_tree["selectedBranchIndex"], 0);
  EXPECT_EQ(folded_tree["selectedValue"], "x");
  EXPECT_EQ(folded_tree["branches"][0]["supportsWitness"],
            json_writer::to_tree(*folded.branches[0].supports_witness));
}

// The reason alone settles the decision. A static result folds, doubt or dependence on run time
// keeps the call as written, and a call that breaks the function's contract is a structural error.
TEST(NativeCssFunctionCall, DecisionAndSurfaceCountsFollowTheReason) {
  using Reason = NativeCssFunctionCallReasonV0;
  struct Case {
    Reason reason;
    std::string_view decision;
  };
  const Case cases[] = {
      {Reason::StaticResult, "foldToStaticValue"},
      {Reason::ResolutionUnavailable, "preserveVerbatim"},
      {Reason::ResolutionAmbiguous, "preserveVerbatim"},
      {Reason::MultipleResults, "preserveVerbatim"},
      {Reason::RuntimeDependentArgument, "preserveVerbatim"},
      {Reason::UnknownArgumentSyntaxMatch, "preserveVerbatim"},
      {Reason::RuntimeDependentResult, "preserveVerbatim"},
      {Reason::UnknownReturnSyntaxMatch, "preserveVerbatim"},
      {Reason::TooManyArguments, "structuralError"},
      {Reason::MissingRequiredArgument, "structuralError"},
      {Reason::MissingResult, "structuralError"},
      {Reason::ResultCycle, "structuralError"},
      {Reason::ArgumentSyntaxMismatch, "structuralError"},
      {Reason::ReturnSyntaxMismatch, "structuralError"},
  };
  ZavelScssEvalNativeCssFunctionCallEvaluationSurfaceV0 surface;
  for (const Case& c : cases) {
    SCOPED_TRACE(base::enum_text(c.reason));
    EXPECT_EQ(base::enum_text(native_css_decision_for(c.reason)), c.decision);
    // One call per row is collected while the rows are checked, so the surface totals after the
    // loop count table rows. A new row must be matched by new totals below.
    surface.calls.push_back({.name = "--f", .reason = c.reason});
  }
  const auto tree = json_writer::to_tree(surface);
  // The three decision groups split the calls without overlap: 1 + 7 + 6 = 14.
  EXPECT_EQ(tree["callCount"], 14);
  EXPECT_EQ(tree["foldableCallCount"], 1);
  EXPECT_EQ(tree["preservedCallCount"], 7);
  EXPECT_EQ(tree["structuralErrorCount"], 6);
  // "argument or default value depends on runtime or cascade state" and
  // "result value depends on runtime or cascade state".
  EXPECT_EQ(tree["runtimeDependentCallCount"], 2);
  // This count overlaps the groups above: the call with a missing result is also one of the six
  // structural errors, just as the two runtime-dependent calls are among the seven preserved ones.
  EXPECT_EQ(tree["missingResultCount"], 1);
}

// The empty slot between the two commas has no record, yet it keeps its place in the numbering.
// The arguments therefore have indexes 0 and 2 while the argument count is 2, so an index must not
// be used as a position in the vector.
TEST(NativeCssFunctionCall, WritesEveryKeyWithAbsentOptionalsAsNull) {
  // a { b: --f(1px, , var(--y)) }
  const ZavelScssEvalNativeCssFunctionCallEvaluationV0 unresolved{
      .name = "--f",
      .source_span_start = 7,
      .source_span_end = 27,
      .reason = NativeCssFunctionCallReasonV0::ResolutionUnavailable,
      .arguments = {{.argument_index = 0,
                     .value = "1px",
                     .source_span_start = 11,
                     .source_span_end = 14,
                     .static_value = true},
                    {.argument_index = 2,
                     .value = "var(--y)",
                     .source_span_start = 18,
                     .source_span_end = 26}}};
  EXPECT_EQ(json_text(unresolved),
            R"j({"name":"--f","sourceSpanStart":7,"sourceSpanEnd":27,"argumentCount":2,)j"
            R"j("matchedFunctionCount":0,"matchedFunctionSourceSpanStart":null,)j"
            R"j("matchedFunctionSourceSpanEnd":null,"decision":"preserveVerbatim",)j"
            R"j("reason":"function resolution is unavailable","evaluatedValue":null,)j"
            R"j("arguments":[{"argumentIndex":0,"value":"1px","sourceSpanStart":11,)j"
            R"j("sourceSpanEnd":14,"staticValue":true},{"argumentIndex":2,"value":"var(--y)",)j"
            R"j("sourceSpanStart":18,"sourceSpanEnd":26,"staticValue":false}]})j");
}

// Answers every candidate with a record at the candidate token's span, except
// those starting at `refused`, and keeps the texts it was asked about.
// Declarations are found as the real evaluator finds them: the nearest token
// before the name that is not white space or a comment is "@function".
class RecordingEvaluator final : public NativeCssTokenEvaluator {
public:
  // Without an argument nothing is refused, because an empty optional compares unequal to any
  // start offset, 0 included.
  explicit RecordingEvaluator(std::optional<uint32_t> refused = std::nullopt) : refused_(refused) {}

  std::optional<ZavelScssEvalNativeCssIfFunctionDecisionV0>
  collect_native_css_if_function_decision(std::span<const Token> tokens, std::string_view,
                                          std::size_t index) const override {
    // The text is noted before the refusal check, so `asked` lists refused candidates too and can
    // be longer than the collected result.
    asked.emplace_back(tokens[index].text());
    if (tokens[index].range.start == refused_) return std::nullopt;
    // The record spans the identifier token, not the whole `if(...)`. The reason is left at its
    // default, and the surface built from these records counts them as preserved.
    return ZavelScssEvalNativeCssIfFunctionDecisionV0{
        .source_span_start = tokens[index].range.start, .source_span_end = tokens[index].range.end};
  }

  std::optional<ZavelScssEvalNativeCssFunctionCallEvaluationV0>
  collect_native_css_function_call_evaluation(
      std::span<const Token> tokens, std::string_view,
      std::span<const ZavelScssEvalNativeCssFunctionV0> declared,
      std::size_t index) const override {
    asked.emplace_back(tokens[index].text());
    if (tokens[index].range.start == refused_) return std::nullopt;
    // The size of the declared list is passed back as the match count, which lets a test see that
    // the collector handed its list on. It does not say that a name was matched.
    return ZavelScssEvalNativeCssFunctionCallEvaluationV0{
        .name = std::string(tokens[index].text()),
        .source_span_start = tokens[index].range.start,
        .source_span_end = tokens[index].range.end,
        .matched_function_count = declared.size()};
  }

  bool native_css_function_name_is_declaration(std::string_view, std::span<const Token> tokens,
                                               std::size_t index) const override {
    while (index > 0) {
      const Token& before = tokens[--index];
      if (zavel_syntax::is_trivia(before.kind)) continue;
      return before.kind == SyntaxKind::AtKeyword && before.text() == "@function";
    }
    return false;
  }

  // Mutable because the overridden collecting methods are const and still have to append. Both of
  // them write to this one list, so a test that checks it uses a fresh evaluator per collector
  // run.
  mutable std::vector<std::string> asked;

private:
  std::optional<uint32_t> refused_;
};

// Where each "^" of `marked` stands once the marks are taken out, and the
// text without them.
std::pair<std::string, std::vector<uint32_t>> unmark(std::string_view marked) {
  std::pair<std::string, std::vector<uint32_t>> result;
  for (const char c : marked) {
    if (c == '^') {
      // The length of the text gathered so far is the offset of the next real character, so
      // earlier marks do not shift later ones. In `a { b: ^IF(else: 1px); c: ^If(x: 1) }` the
      // marks give 7 and 25. A caret cannot be part of the sheet itself.
      result.second.push_back(static_cast<uint32_t>(result.first.size()));
    } else {
      result.first.push_back(c);
    }
  }
  return result;
}

// The match is on a whole identifier: `iff`, `if-x`, a quoted `if(x)` and the at-rule `@if` carry
// no mark and must not be found. An `if` nested in a branch of another is expected as a decision
// of its own, after the outer one.
TEST(NativeCssCollectors, IfDecisionsComeFromEveryIfIdentifierInAnyCase) {
  const std::string_view cases[] = {
      "a { b: ^if(else: 1px) }",
      "a { b: ^IF(else: 1px); c: ^If(x: 1) }",
      "a { b: ^if(supports(x: y): ^if(else: 1); else: 2) }",
      "a { b: iff(else: 1px); c: if-x(1); d: \"if(x)\" } @if x { }",
      "",
  };
  for (const std::string_view marked : cases) {
    SCOPED_TRACE(marked);
    const auto [text, starts] = unmark(marked);
    const std::vector<Token> tokens = lex_css(text);
    const RecordingEvaluator evaluator;
    const auto decisions = collect_native_css_if_function_decisions(tokens, text, evaluator);
    std::vector<uint32_t> found;
    for (const auto& decision : decisions) found.push_back(decision.source_span_start);
    EXPECT_EQ(found, starts);
    EXPECT_EQ(evaluator.asked.size(), starts.size());

    const auto tree = json_writer::to_tree(
        ZavelScssEvalNativeCssIfFunctionDecisionSurfaceV0{.functions = decisions});
    EXPECT_EQ(tree["functionCount"], starts.size());
    EXPECT_EQ(tree["preservedFunctionCount"], starts.size());
  }
}

// The function name after `@function` is passed over, but its parameters, a `var()` reference, a
// custom property name and even a bare `--` are still put to the evaluator. Telling real calls
// from those is thus the evaluator's work, not the collector's. `-f` with a single dash is no
// candidate.
TEST(NativeCssCollectors, CallEvaluationsSkipDeclarationNamesAndKeepTokenOrder) {
  struct Case {
    std::string_view marked;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"@function --f(^--x) { result: var(^--x) } a { b: ^--f(1) }", {"--x", "--x", "--f"}},
      {"@function /* c */ --f() { result: 1 } ^--g(^--f(2))", {"--g", "--f"}},
      {"a { ^--v: 1; b: -f(1) g(^--) }", {"--v", "--"}},
  };
  const std::vector<ZavelScssEvalNativeCssFunctionV0> declared{{.name = "--f"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marked);
    const auto [text, starts] = unmark(c.marked);
    const std::vector<Token> tokens = lex_css(text);
    const RecordingEvaluator evaluator;
    const auto calls =
        collect_native_css_function_call_evaluations(tokens, text, declared, evaluator);
    std::vector<uint32_t> found;
    for (const auto& call : calls) {
      found.push_back(call.source_span_start);
      EXPECT_EQ(call.matched_function_count, 1u);
    }
    // The vectors are compared in order, so an outer call has to come before the one in its
    // arguments: `--g` before `--f` in `--g(--f(2))`.
    EXPECT_EQ(found, starts);
    EXPECT_EQ(evaluator.asked, c.asked);
  }
}

TEST(NativeCssCollectors, CandidatesTheEvaluatorRefusesAreLeftOut) {
  const auto [text, starts] = unmark("a { b: ^if(x: 1) --f(if(else: 2)) --g() }");
  const std::vector<Token> tokens = lex_css(text);
  // Just the first `if` is refused, by its start offset. The second one sits inside the arguments
  // of `--f` and must still be found.
  const RecordingEvaluator evaluator(starts[0]);
  const auto decisions = collect_native_css_if_function_decisions(tokens, text, evaluator);
  ASSERT_EQ(decisions.size(), 1u);
  // Nine characters reach past `if(` into the branch condition, which is what tells the remaining
  // `if(else: 2)` from the refused `if(x: 1)`.
  EXPECT_EQ(text.substr(decisions[0].source_span_start, 9), "if(else: ");
  const RecordingEvaluator call_evaluator(static_cast<uint32_t>(text.find("--f")));
  // With no declared functions the candidates are still put to the evaluator, so refusing `--f`
  // leaves `--g` and not an empty result.
  const auto calls = collect_native_css_function_call_evaluations(tokens, text, {}, call_evaluator);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "--g");
}

// Edits are half-open ranges into the source. Each must start at or after the end of the one
// before, must not run backwards and must end within the text, or there is no plan at all.
// Touching ranges are fine, and empty ones at the same offset insert in list order: on `abcdef`
// the third row yields `X`, `+`, `-` and then drops the rest.
TEST(NativeCssStaticEditPlan, AppliesEditsInOrderAndTellsWhetherTheTextChanged) {
  using Kind = NativeCssStaticEditKindV0;
  using Edit = ZavelScssEvalNativeCssStaticEditV0;
  struct Case {
    std::string_view name;
    std::string_view source;
    std::vector<Edit> edits;
    std::optional<std::string> edited;  // absent: no plan
    // Tells whether the text differs, not whether there were edits: replacing `c` by `c` gives
    // false with one edit in the plan. For rows without a plan it is not read.
    bool output_changed;
  };
  const Case cases[] = {
      {"no edits", "a { b: if(else: 1px) }", {}, "a { b: if(else: 1px) }", false},
      {"one fold",
       "a { b: if(else: 1px) }",
       {{7, 20, "1px", Kind::IfFunctionValueFold}},
       "a { b: 1px }",
       true},
      {"touching and empty edits",
       "abcdef",
       {{0, 2, "X", Kind::WhenRuleBranchFold},
        {2, 2, "+", Kind::IfRuleBranchFold},
        {2, 2, "-", Kind::IfRuleBranchFold},
        {2, 6, "", Kind::FunctionCallValueFold}},
       "X+-",
       true},
      {"replaced by the same text",
       "a { b: c }",
       {{7, 8, "c", Kind::IfFunctionValueFold}},
       "a { b: c }",
       false},
      {"whole text removed", "@when x { }", {{0, 11, "", Kind::WhenRuleBranchFold}}, "", true},
      {"overlapping",
       "abcdef",
       {{0, 3, "X", Kind::WhenRuleBranchFold}, {2, 4, "Y", Kind::IfFunctionValueFold}},
       std::nullopt,
       false},
      {"out of order",
       "abcdef",
       {{3, 4, "X", Kind::IfFunctionValueFold}, {0, 1, "Y", Kind::IfFunctionValueFold}},
       std::nullopt,
       false},
      {"past the end", "abc", {{1, 4, "X", Kind::IfFunctionValueFold}}, std::nullopt, false},
      {"inverted", "abc", {{2, 1, "X", Kind::IfFunctionValueFold}}, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = build_native_css_static_edit_plan(c.source, c.edits);
    // A fatal check, so that below it a plan and an expected text are either both present or both
    // absent. The rejected rows then have nothing more to compare.
    ASSERT_EQ(plan.has_value(), c.edited.has_value());
    if (!plan) continue;
    EXPECT_EQ(plan->edited_css, *c.edited);
    EXPECT_EQ(plan->output_changed, c.output_changed);
    EXPECT_EQ(plan->edits, c.edits);
  }
}

TEST(NativeCssStaticEditPlan, WritesCountsByKind) {
  using Kind = NativeCssStaticEditKindV0;
  // Both ranges count in the source, not in the text as edited so far: `--f()` is given as 40 to
  // 45 although its replacement lands at 18, after 33 characters have shrunk to 11. The first
  // range takes in the blank after the closing brace, so its replacement ends in one. The `if()`
  // inside that range has no edit of its own and is not counted.
  const auto plan =
      build_native_css_static_edit_plan("@when x { a { b: if(else: 1) } } c { d: --f() }",
                                        {{0, 33, "a { b: 1 } ", Kind::WhenRuleBranchFold},
                                         {40, 45, "2", Kind::FunctionCallValueFold}});
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(json_text(*plan),
            R"j({"schemaVersion":"0","product":"zavel-scss-eval.native-css-static-edit-plan",)j"
            R"j("mode":"staticSubsetPruneButKeep","dialect":"css","editCount":2,)j"
            R"j("whenRuleEditCount":1,"ifRuleEditCount":0,"ifFunctionEditCount":0,)j"
            R"j("functionCallEditCount":1,"outputChanged":true,)j"
            R"j("editedCss":"a { b: 1 } c { d: 2 }","edits":[{"start":0,"end":33,)j"
            R"j("replacement":"a { b: 1 } ","editKind":"whenRuleBranchFold"},)j"
            R"j({"start":40,"end":45,"replacement":"2","editKind":"functionCallValueFold"}]})j");
}

}  // namespace
}  // namespace zavel_scss_eval::native_css
