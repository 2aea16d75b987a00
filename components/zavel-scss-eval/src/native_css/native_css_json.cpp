// Writing the native CSS records through their field tables. Counts, a
// decision and a branch's verdict are computed fields: the records keep only
// what they follow from.
#include "zavel-scss-eval/src/native_css/native_css.hpp"

#include "base/src/enum_text.hpp"
#include "json_record/src/record.hpp"

#include <algorithm>

namespace zavel_scss_eval::native_css {

using json_record::computed;
using json_record::constant;
using json_record::field;
using json_writer::JsonSink;
using zavel_abstract_value::registered_property::write_registered_property_syntax;

using Parameter = ZavelScssEvalNativeCssFunctionParameterV0;
using Function = ZavelScssEvalNativeCssFunctionV0;
using FunctionSurface = ZavelScssEvalNativeCssFunctionSurfaceV0;
using Branch = ZavelScssEvalNativeCssIfFunctionBranchV0;
using Decision = ZavelScssEvalNativeCssIfFunctionDecisionV0;
using DecisionSurface = ZavelScssEvalNativeCssIfFunctionDecisionSurfaceV0;
using Argument = ZavelScssEvalNativeCssFunctionCallArgumentV0;
using Evaluation = ZavelScssEvalNativeCssFunctionCallEvaluationV0;
using EvaluationSurface = ZavelScssEvalNativeCssFunctionCallEvaluationSurfaceV0;
using Edit = ZavelScssEvalNativeCssStaticEditV0;
using Plan = ZavelScssEvalNativeCssStaticEditPlanV0;
using Syntax = RegisteredPropertySyntaxV0;

namespace {

// A registered-property syntax in its own JSON form, or null.
struct SyntaxCodec {
  static void write(JsonSink& sink, const std::optional<Syntax>& syntax) {
    // An absent syntax ends here, so the dereference below is reached only when there is a value.
    if (!syntax) return sink.null();
    write_registered_property_syntax(*syntax, sink);
  }
};

// The array keeps the order of the vector, and an empty vector becomes an empty array, not null.
// The write_json overload for Parameter is defined near the end of the namespace; since this is
// not a template, that overload has to be declared before this point for the call to compile.
struct ParametersCodec {
  static void write(JsonSink& sink, const std::vector<Parameter>& parameters) {
    sink.begin_array();
    for (const Parameter& parameter : parameters) write_json(sink, parameter);
    sink.end_array();
  }
};

// The header of the four products: schema version, product, mode, dialect.
constexpr auto product_header(std::string_view product, std::string_view mode) {
  // The qualified name picks the json_record function; unqualified, the lookup would find this
  // function itself. The group joins its entries with mode and dialect, so a table takes the whole
  // header as one argument. The dialect is wrapped in a string_view to have the same type as mode
  // instead of being a char array.
  return json_record::group(json_record::product_header("0", product), constant("mode", mode),
                            constant("dialect", std::string_view("css")));
}

// Counts the items that a predicate accepts, in one pass. The predicate can be a plain function
// such as is_typed or a lambda, as it is only called with one item at a time.
template <class Items, class Predicate>
uint64_t count_where(const Items& items, Predicate predicate) {
  // count_if yields a signed difference type. A count is never negative, so the cast to unsigned
  // changes no value.
  return static_cast<uint64_t>(std::ranges::count_if(items, predicate));
}

// The parameters of all functions of `surface` that `predicate` accepts.
template <class Predicate>
uint64_t count_parameters(const FunctionSurface& surface, Predicate predicate) {
  // Adds up one count per function: two functions with 2 and 3 accepted parameters give 5, and a
  // surface without functions gives 0.
  uint64_t count = 0;
  for (const Function& function : surface.functions)
    count += count_where(function.parameters, predicate);
  return count;
}

// Typed means that a syntax is present, of whatever kind, so an Unsupported one counts too. The
// typed count is therefore the sum of the supported and unsupported counts: given one parameter
// with no syntax, one with a supported syntax and one with an Unsupported syntax, 2 are typed, 1
// is supported and 1 is unsupported.
bool is_typed(const Parameter& parameter) { return parameter.syntax.has_value(); }

// The presence test comes first because the kind can only be read from an optional that holds a
// value.
bool has_supported_syntax(const Parameter& parameter) {
  return parameter.syntax && parameter.syntax->kind != Syntax::Kind::Unsupported;
}

// This is not the negation of has_supported_syntax: a parameter with no syntax is false in both,
// which keeps untyped parameters out of both counts.
bool has_unsupported_syntax(const Parameter& parameter) {
  return parameter.syntax && parameter.syntax->kind == Syntax::Kind::Unsupported;
}

// Derives the decision from the reason alone, for a record whose reason native_css_decision_for
// accepts. The written decision and the surface counts both go through here, so a count cannot
// disagree with the decisions listed in the same output.
template <class Record> NativeCssDecisionV0 decision_of(const Record& record) {
  return native_css_decision_for(record.reason);
}

constexpr auto RESULT = json_record::table<ZavelScssEvalNativeCssFunctionResultV0>(
    field("value", &ZavelScssEvalNativeCssFunctionResultV0::value),
    field("sourceSpanStart", &ZavelScssEvalNativeCssFunctionResultV0::source_span_start),
    field("sourceSpanEnd", &ZavelScssEvalNativeCssFunctionResultV0::source_span_end));

// The JSON is flat while the record nests its two spans. A member pointer cannot name the start or
// end inside a span, so those four entries are computed. The syntax appears twice: as the source
// text and as the parsed form, which is null when there is none.
constexpr auto PARAMETER = json_record::table<Parameter>(
    field("name", &Parameter::name),
    computed("sourceSpanStart", [](const Parameter& parameter) { return parameter.span.start; }),
    computed("sourceSpanEnd", [](const Parameter& parameter) { return parameter.span.end; }),
    computed("nameSpanStart", [](const Parameter& parameter) { return parameter.name_span.start; }),
    computed("nameSpanEnd", [](const Parameter& parameter) { return parameter.name_span.end; }),
    field("syntaxSource", &Parameter::syntax_text),
    field("syntax", &Parameter::syntax, SyntaxCodec{}),
    field("defaultValue", &Parameter::default_text));

// The typed count uses the same is_typed as the surface table, so the surface total equals the sum
// of the numbers written for its functions. Both syntax entries, here and in PARAMETER, need
// SyntaxCodec to get the syntax's own JSON form.
constexpr auto FUNCTION = json_record::table<Function>(
    field("name", &Function::name), field("sourceSpanStart", &Function::source_span_start),
    field("sourceSpanEnd", &Function::source_span_end),
    field("nameSpanStart", &Function::name_span_start),
    field("nameSpanEnd", &Function::name_span_end),
    field("returnSyntaxSource", &Function::return_syntax_source),
    field("returnSyntax", &Function::return_syntax, SyntaxCodec{}),
    computed("parameterCount", [](const Function& function) { return function.parameters.size(); }),
    computed("typedParameterCount",
             [](const Function& function) { return count_where(function.parameters, is_typed); }),
    computed("resultCount", [](const Function& function) { return function.results.size(); }),
    field("parameters", &Function::parameters, ParametersCodec{}),
    field("results", &Function::results));

// The parameter counts nest: parameterCount covers all parameters, typedParameterCount those with
// a syntax, and the supported and unsupported counts split the typed ones. A new predicate should
// keep that split intact, or readers can no longer add the two up.
constexpr auto FUNCTION_SURFACE = json_record::table<FunctionSurface>(
    product_header("zavel-scss-eval.native-css-function-surface", "recognitionOnly"),
    computed("functionCount",
             [](const FunctionSurface& surface) { return surface.functions.size(); }),
    computed("parameterCount",
             [](const FunctionSurface& surface) {
               // A predicate that accepts everything turns the filtered walk into a plain total
               // over the functions.
               return count_parameters(surface, [](const Parameter&) { return true; });
             }),
    computed("typedParameterCount",
             [](const FunctionSurface& surface) { return count_parameters(surface, is_typed); }),
    computed("supportedParameterSyntaxCount",
             [](const FunctionSurface& surface) {
               return count_parameters(surface, has_supported_syntax);
             }),
    computed("unsupportedParameterSyntaxCount",
             [](const FunctionSurface& surface) {
               return count_parameters(surface, has_unsupported_syntax);
             }),
    computed("resultCount",
             [](const FunctionSurface& surface) {
               // Only the sizes of the result vectors are needed, so this adds them directly
               // instead of going through a predicate.
               uint64_t count = 0;
               for (const Function& function : surface.functions) count += function.results.size();
               return count;
             }),
    field("functions", &FunctionSurface::functions));

// The verdict is worked out from the whole branch at the time of writing, so a change to any
// member it depends on shows up without a second update.
constexpr auto BRANCH = json_record::table<Branch>(
    field("branchIndex", &Branch::branch_index), field("condition", &Branch::condition),
    field("conditionKind", &Branch::condition_kind),
    computed("verdict", [](const Branch& branch) { return native_css_if_branch_verdict(branch); }),
    field("value", &Branch::value), field("sourceSpanStart", &Branch::source_span_start),
    field("sourceSpanEnd", &Branch::source_span_end),
    field("supportsWitness", &Branch::supports_witness));

// decision_of is a template, so the record type is spelled out to give the table one concrete
// function to call. The same holds for EVALUATION.
constexpr auto DECISION = json_record::table<Decision>(
    field("sourceSpanStart", &Decision::source_span_start),
    field("sourceSpanEnd", &Decision::source_span_end),
    computed("branchCount", [](const Decision& decision) { return decision.branches.size(); }),
    computed("decision", decision_of<Decision>), field("reason", &Decision::reason),
    field("selectedBranchIndex", &Decision::selected_branch_index),
    field("selectedValue", &Decision::selected_value), field("branches", &Decision::branches));

// The auto parameter makes this a template, which is why it is passed as is_foldable<Decision>
// where a callable is expected.
bool is_foldable(const auto& record) {
  return decision_of(record) == NativeCssDecisionV0::FoldToStaticValue;
}

// The branches of all decisions of `surface` whose condition is of a kind
// that `is_counted` accepts.
template <class Predicate>
uint64_t count_branches(const DecisionSurface& surface, Predicate is_counted) {
  // The predicate sees only the condition kind, not the branch, so these counts cannot depend on a
  // verdict or a value.
  uint64_t count = 0;
  for (const Decision& decision : surface.functions) {
    count += count_where(decision.branches,
                         [&](const Branch& branch) { return is_counted(branch.condition_kind); });
  }
  return count;
}

// The two branch counts go by condition kind and need not add up to the number of branches: a
// branch whose kind is not Supports, Media or Style is in neither of them.
constexpr auto DECISION_SURFACE = json_record::table<DecisionSurface>(
    product_header("zavel-scss-eval.native-css-if-function-decisions", "oracleOnlyPruneButKeep"),
    computed("functionCount",
             [](const DecisionSurface& surface) { return surface.functions.size(); }),
    computed("foldableFunctionCount",
             [](const DecisionSurface& surface) {
               return count_where(surface.functions, is_foldable<Decision>);
             }),
    computed("preservedFunctionCount",
             [](const DecisionSurface& surface) {
               // Preserved here means not foldable, whatever the decision is, so foldable and
               // preserved always add up to functionCount: 5 functions of which 2 fold give 3. The
               // subtraction cannot wrap, as the count is taken from the same vector.
               // EVALUATION_SURFACE differs and counts its preserved calls by their own decision.
               return surface.functions.size() -
                      count_where(surface.functions, is_foldable<Decision>);
             }),
    computed("staticSupportsBranchCount",
             [](const DecisionSurface& surface) {
               return count_branches(surface, [](NativeCssIfConditionKindV0 kind) {
                 return kind == NativeCssIfConditionKindV0::Supports;
               });
             }),
    computed("runtimeBranchCount",
             [](const DecisionSurface& surface) {
               return count_branches(surface, [](NativeCssIfConditionKindV0 kind) {
                 return kind == NativeCssIfConditionKindV0::Media ||
                        kind == NativeCssIfConditionKindV0::Style;
               });
             }),
    field("functions", &DecisionSurface::functions));

constexpr auto ARGUMENT = json_record::table<Argument>(
    field("argumentIndex", &Argument::argument_index), field("value", &Argument::value),
    field("sourceSpanStart", &Argument::source_span_start),
    field("sourceSpanEnd", &Argument::source_span_end),
    field("staticValue", &Argument::static_value));

// argumentCount follows from the vector, but matchedFunctionCount is read from a stored member and
// has to be set by whoever fills in the record.
constexpr auto EVALUATION = json_record::table<Evaluation>(
    field("name", &Evaluation::name), field("sourceSpanStart", &Evaluation::source_span_start),
    field("sourceSpanEnd", &Evaluation::source_span_end),
    computed("argumentCount",
             [](const Evaluation& evaluation) { return evaluation.arguments.size(); }),
    field("matchedFunctionCount", &Evaluation::matched_function_count),
    field("matchedFunctionSourceSpanStart", &Evaluation::matched_function_source_span_start),
    field("matchedFunctionSourceSpanEnd", &Evaluation::matched_function_source_span_end),
    computed("decision", decision_of<Evaluation>), field("reason", &Evaluation::reason),
    field("evaluatedValue", &Evaluation::evaluated_value),
    field("arguments", &Evaluation::arguments));

// The evaluations of `surface` with the decision `decision`.
uint64_t count_calls(const EvaluationSurface& surface, NativeCssDecisionV0 decision) {
  // The decision is derived again from the reason of each call, so one pass answers for one
  // decision only. The lambda captures by reference, which is fine because it is used up within
  // this statement.
  return count_where(surface.calls, [&](const Evaluation& evaluation) {
    return decision_of(evaluation) == decision;
  });
}

// Whether the reason blames state known only at run time or from the
// cascade, read off its text as a reader of the record would.
bool is_runtime_dependent(const Evaluation& evaluation) {
  // The test works on the enum's text, not on its enumerators. Renaming a text can move calls in
  // or out of the count, and a new reason is counted without a change here if its text contains
  // one of the two words.
  const std::string_view reason = base::enum_text(evaluation.reason);
  // The match is a case-sensitive substring search: a text such as "runtimeValue" would count,
  // while "RuntimeValue" would not.
  return reason.find("runtime") != std::string_view::npos ||
         reason.find("cascade") != std::string_view::npos;
}

// The foldable, preserved and structural error counts are disjoint, since a call has one decision.
// The runtime-dependent and missing-result counts go by the reason instead, so they cut across
// those three and must not be added to them.
constexpr auto EVALUATION_SURFACE = json_record::table<EvaluationSurface>(
    product_header("zavel-scss-eval.native-css-function-call-evaluations",
                   "oracleOnlyPruneButKeep"),
    computed("callCount", [](const EvaluationSurface& surface) { return surface.calls.size(); }),
    computed("foldableCallCount",
             [](const EvaluationSurface& surface) {
               return count_calls(surface, NativeCssDecisionV0::FoldToStaticValue);
             }),
    computed("preservedCallCount",
             [](const EvaluationSurface& surface) {
               return count_calls(surface, NativeCssDecisionV0::PreserveVerbatim);
             }),
    computed("structuralErrorCount",
             [](const EvaluationSurface& surface) {
               return count_calls(surface, NativeCssDecisionV0::StructuralError);
             }),
    computed("runtimeDependentCallCount",
             [](const EvaluationSurface& surface) {
               return count_where(surface.calls, is_runtime_dependent);
             }),
    computed("missingResultCount",
             [](const EvaluationSurface& surface) {
               return count_where(surface.calls, [](const Evaluation& evaluation) {
                 return evaluation.reason == NativeCssFunctionCallReasonV0::MissingResult;
               });
             }),
    field("calls", &EvaluationSurface::calls));

constexpr auto EDIT = json_record::table<Edit>(
    field("start", &Edit::start), field("end", &Edit::end),
    field("replacement", &Edit::replacement), field("editKind", &Edit::edit_kind));

// The edits of `plan` of kind `kind`.
uint64_t count_edits(const Plan& plan, NativeCssStaticEditKindV0 kind) {
  return count_where(plan.edits, [&](const Edit& edit) { return edit.edit_kind == kind; });
}

// An edit has one kind, so no edit is in two of the four kind counts. They add up to editCount
// only while these four kinds are the ones in use; a new kind needs its own entry. outputChanged
// is a stored member and is not derived from the number of edits.
constexpr auto PLAN = json_record::table<Plan>(
    product_header("zavel-scss-eval.native-css-static-edit-plan", "staticSubsetPruneButKeep"),
    computed("editCount", [](const Plan& plan) { return plan.edits.size(); }),
    computed("whenRuleEditCount",
             [](const Plan& plan) {
               return count_edits(plan, NativeCssStaticEditKindV0::WhenRuleBranchFold);
             }),
    computed("ifRuleEditCount",
             [](const Plan& plan) {
               return count_edits(plan, NativeCssStaticEditKindV0::IfRuleBranchFold);
             }),
    computed("ifFunctionEditCount",
             [](const Plan& plan) {
               return count_edits(plan, NativeCssStaticEditKindV0::IfFunctionValueFold);
             }),
    computed("functionCallEditCount",
             [](const Plan& plan) {
               return count_edits(plan, NativeCssStaticEditKindV0::FunctionCallValueFold);
             }),
    field("outputChanged", &Plan::output_changed), field("editedCss", &Plan::edited_css),
    field("edits", &Plan::edits));

}  // namespace

// These overloads stand outside the unnamed namespace, so other source files can link to them,
// while the field tables stay private to this one.
void write_json(JsonSink& sink, const ZavelScssEvalNativeCssFunctionResultV0& result) {
  json_record::write_object(sink, result, RESULT);
}

// ParametersCodec calls this once per parameter when a function is written.
void write_json(JsonSink& sink, const Parameter& parameter) {
  json_record::write_object(sink, parameter, PARAMETER);
}

void write_json(JsonSink& sink, const Function& function) {
  json_record::write_object(sink, function, FUNCTION);
}

// The counts are taken from the vectors during this call, so adding or removing a function
// beforehand needs no counter to be updated.
void write_json(JsonSink& sink, const FunctionSurface& surface) {
  json_record::write_object(sink, surface, FUNCTION_SURFACE);
}

void write_json(JsonSink& sink, const Branch& branch) {
  json_record::write_object(sink, branch, BRANCH);
}

void write_json(JsonSink& sink, const Decision& decision) {
  json_record::write_object(sink, decision, DECISION);
}

void write_json(JsonSink& sink, const DecisionSurface& surface) {
  json_record::write_object(sink, surface, DECISION_SURFACE);
}

void write_json(JsonSink& sink, const Argument& argument) {
  json_record::write_object(sink, argument, ARGUMENT);
}

void write_json(JsonSink& sink, const Evaluation& evaluation) {
  json_record::write_object(sink, evaluation, EVALUATION);
}

void write_json(JsonSink& sink, const EvaluationSurface& surface) {
  json_record::write_object(sink, surface, EVALUATION_SURFACE);
}

void write_json(JsonSink& sink, const Edit& edit) { json_record::write_object(sink, edit, EDIT); }

void write_json(JsonSink& sink, const Plan& plan) { json_record::write_object(sink, plan, PLAN); }

}  // namespace zavel_scss_eval::native_css
