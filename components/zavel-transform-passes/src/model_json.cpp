// The field tables of the execution records, and with them every record's
// writer and the context's readers.
#include "zavel-transform-passes/src/model.hpp"

#include "base/src/enum_text.hpp"
#include "json_record/src/record.hpp"
#include "json_record/src/tagged.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::model {

using json_reader::JsonReader;
using json_record::computed;
using json_record::constant;
using json_record::defaulted;
using json_record::field;
using json_record::named_table;
using json_record::omit_absent;
using json_record::omit_default;
using json_record::product_header;
using json_record::table;
using json_record::tagged_form;
using json_writer::JsonSink;
using json_writer::PlainKey;

namespace {

// Used by KindObjectCodec alone. The tagged forms further down spell their own "kind" literal, so
// renaming the key here without renaming it there would give enumerations and tagged records
// different discriminator keys.
constexpr PlainKey KIND_KEY("kind");

// Enumerations whose texts their own components give by name functions.
struct FactPrecisionCodec {
  // Given as the codec argument of the two fields of Blocked::PrecisionBelowFloor. A static write
  // with this signature is what a table entry needs to replace the usual writing of its member.
  static void write(JsonSink& sink, FactPrecision precision) {
    // The text comes from the name function of the abstract value component, so a name changed
    // there changes this JSON too, without an edit to the tables here.
    sink.string(zavel_abstract_value::domain::fact_precision_name(precision));
  }
};

// Serves the guaranteeFamily key of DISCHARGE_EVIDENCE. The family appears as a bare string there,
// unlike the enumerations that go through KindObjectCodec and become an object.
struct GuaranteeFamilyCodec {
  static void write(JsonSink& sink, GuaranteeFamilyV0 family) {
    sink.string(zavel_evidence_graph::guarantee_family_text(family));
  }
};

// An enumeration written as a tagged record without fields: {"kind": text}.
struct KindObjectCodec {
  // The TextEnum constraint makes an enumeration that does not satisfy it fail at compile time
  // instead of being written as a number. ROLLBACK_RECEIPT uses this for restorable, whose JSON is
  // therefore an object with one member, the same shape that a tagged alternative without fields
  // has.
  template <base::TextEnum Enum> static void write(JsonSink& sink, Enum value) {
    sink.begin_object();
    sink.string_member(KIND_KEY, base::enum_text(value));
    sink.end_object();
  }
};

// Walks the parsed value depth first and replays it as sink calls, so that the value becomes part
// of the surrounding output. ordered_json keeps object members in insertion order, which means the
// keys come out in the order of the source text; plain nlohmann::json would sort them by name.
void write_tree(JsonSink& sink, const nlohmann::ordered_json& value) {
  using Type = nlohmann::ordered_json::value_t;
  // The switch has no default, so each value type the library defines is listed by name. Keep it
  // that way, since a compiler with switch warnings on can then point out a type that is not
  // handled.
  switch (value.type()) {
  case Type::null:
  case Type::discarded:
  case Type::binary:
  // Proof payloads are written by record writers, which have no floating
  // point numbers; one would have been made by something else.
  case Type::number_float:
    // Four types end as null. A discarded value is what the parser returns for malformed text, so
    // a payload that does not parse still leaves valid JSON behind. Binary values cannot come from
    // JSON text and are listed for completeness. Floating point covers 1.5, but also 1.0, 1e3 and
    // integers too large for 64 bits, because the parser stores those as doubles:
    // 18446744073709551615 is kept as an unsigned integer, while 18446744073709551616 becomes
    // null.
    sink.null();
    return;
  case Type::boolean:
    sink.boolean(value.get<bool>());
    return;
  case Type::number_unsigned:
    // The parser gives integers without a minus sign this type, so values above the signed
    // maximum, such as 9223372036854775808, keep their full value. Reading them as int64_t would
    // turn them negative.
    sink.unsigned_integer(value.get<uint64_t>());
    return;
  case Type::number_integer:
    // Reached for integers with a minus sign: -5 is stored as a signed number and 5 as an unsigned
    // one. The two cases have to stay apart because neither 64 bit type covers the range of the
    // other.
    sink.signed_integer(value.get<int64_t>());
    return;
  case Type::string:
    // get_ref hands over a reference to the string inside the tree, which avoids a copy. The tree
    // outlives the call, as JsonTextCodec holds it until write_tree returns.
    sink.string(value.get_ref<const std::string&>());
    return;
  case Type::array:
    sink.begin_array();
    // An empty array runs no iteration and comes out as [], since the begin and end calls stand
    // outside the loop. The same holds for an empty object below.
    for (const nlohmann::ordered_json& item : value) write_tree(sink, item);
    sink.end_array();
    return;
  case Type::object:
    sink.begin_object();
    for (const auto& [key, item] : value.items()) {
      // The key has to go to the sink before its value, and the recursive call must then produce
      // exactly one value. Each branch of the switch does so, null included, which keeps keys and
      // values paired even for types that have no writing of their own.
      sink.key(key);
      write_tree(sink, item);
    }
    sink.end_object();
    return;
  }
}

// A JSON value held as its text, written in place as that value.
struct JsonTextCodec {
  // Parses the held text first and only then writes, so that a syntax error near the end of the
  // text cannot leave half a value in the output. For the text {"a":1} the member is written as
  // the object {"a":1}, not as a quoted string with escaped quotes. Whitespace of the source text
  // is not carried over.
  static void write(JsonSink& sink, const std::string& text) {
    // The null argument means no parser callback, and false turns exceptions off: malformed text
    // gives a discarded value, which write_tree writes as null. The parser also demands that the
    // text hold a single value, so "1 2" counts as malformed and ends as null as well. If a key
    // occurs twice in one object, the later value wins.
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(text, nullptr, false);
    write_tree(sink, value);
  }
};

}  // namespace

// -- Execution context --------------------------------------------------------------

using Oracle = TransformModuleEvaluationOracleV0;
// Each entry ties a camelCase JSON key to a member of the struct, and one table serves both
// reading and writing. The entries here are all defaulted, in contrast to the plain field entries
// of the tables that follow. The counts are taken as stored: nothing here checks, for instance,
// that the exact, raw, bottom and top counts agree with abstractValueCount, so the code that fills
// the record has to keep them consistent.
static constexpr auto ORACLE = named_table<Oracle>(
    "struct TransformModuleEvaluationOracleV0", defaulted("mode", &Oracle::mode),
    defaulted("productOutputSource", &Oracle::product_output_source),
    defaulted("legacyDeclarationValueCount", &Oracle::legacy_declaration_value_count),
    defaulted("abstractValueCount", &Oracle::abstract_value_count),
    defaulted("exactValueCount", &Oracle::exact_value_count),
    defaulted("rawValueCount", &Oracle::raw_value_count),
    defaulted("bottomValueCount", &Oracle::bottom_value_count),
    defaulted("topValueCount", &Oracle::top_value_count),
    defaulted("divergenceCount", &Oracle::divergence_count),
    defaulted("allLegacyDeclarationValuesPreserved",
              &Oracle::all_legacy_declaration_values_preserved),
    defaulted("nativeReplacementCount", &Oracle::native_replacement_count),
    defaulted("nativeReplacementLegacyReflectionCount",
              &Oracle::native_replacement_legacy_reflection_count),
    defaulted("nativeReplacementLegacyUnreflectedCount",
              &Oracle::native_replacement_legacy_unreflected_count),
    defaulted("nativeValueReferenceCount", &Oracle::native_value_reference_count),
    defaulted("nativeResolvedValueCount", &Oracle::native_resolved_value_count),
    defaulted("nativeRawValueCount", &Oracle::native_raw_value_count),
    defaulted("nativeTopValueCount", &Oracle::native_top_value_count),
    defaulted("nativeCycleCount", &Oracle::native_cycle_count),
    defaulted("nativeFuelExhaustedCount", &Oracle::native_fuel_exhausted_count),
    defaulted("nativeUnresolvedReferenceCount", &Oracle::native_unresolved_reference_count),
    defaulted("nativeUnsupportedDynamicCount", &Oracle::native_unsupported_dynamic_count));

// The replacement and edit keep the keys of the evaluator's own records but
// are the caller's copy, passed through as given: kind texts are whatever
// the caller sent (not the evaluator's edit kinds, nor derived from the
// value), and an absent value is left out rather than written as null.
using Replacement = TransformModuleEvaluationNativeReplacementV0;
// renderedValue is the one key that may be missing from the output. abstractValue and
// abstractValueKind are plain fields here, while NATIVE_EDIT leaves the same two keys out when
// they are absent, so the two tables cannot share these entries.
static constexpr auto NATIVE_REPLACEMENT = named_table<Replacement>(
    "struct TransformModuleEvaluationNativeReplacementV0", field("name", &Replacement::name),
    field("start", &Replacement::start), field("end", &Replacement::end),
    field("text", &Replacement::text), omit_absent("renderedValue", &Replacement::rendered_value),
    field("abstractValue", &Replacement::abstract_value),
    field("abstractValueKind", &Replacement::abstract_value_kind));

using Edit = TransformModuleEvaluationNativeEditV0;
// An edit is a start, an end and the replacement for that range, with the two abstract value keys
// written independently of each other: an edit that has a kind but no value is written with the
// kind alone.
static constexpr auto NATIVE_EDIT = named_table<Edit>(
    "struct TransformModuleEvaluationNativeEditV0", field("start", &Edit::start),
    field("end", &Edit::end), field("replacement", &Edit::replacement),
    field("editKind", &Edit::edit_kind), omit_absent("abstractValue", &Edit::abstract_value),
    omit_absent("abstractValueKind", &Edit::abstract_value_kind));

using Evaluation = TransformModuleEvaluationV0;
// Two ways of leaving a key out meet here. omit_absent looks at whether an optional value is
// there, and omit_default drops a member that still holds its default, so an evaluation without
// native replacements or edits has neither of those two keys. The evaluator name and the evaluated
// CSS are plain fields. The oracle is a nested record with its own table above.
static constexpr auto MODULE_EVALUATION = named_table<Evaluation>(
    "struct TransformModuleEvaluationV0", field("evaluator", &Evaluation::evaluator),
    omit_absent("productOutputSource", &Evaluation::product_output_source),
    field("evaluatedCss", &Evaluation::evaluated_css),
    omit_absent("nativeEditOutput", &Evaluation::native_edit_output),
    omit_default("nativeReplacements", &Evaluation::native_replacements),
    omit_default("nativeEdits", &Evaluation::native_edits),
    omit_absent("oracle", &Evaluation::oracle));

using ImportInline = TransformImportInlineV0;
// Pairs the source text of an import with the CSS that takes its place. Both keys are plain
// fields, as in the three tables of name pairs that follow, so an empty replacementCss is still
// written as a member and differs from a missing one.
static constexpr auto IMPORT_INLINE = named_table<ImportInline>(
    "struct TransformImportInlineV0", field("importSource", &ImportInline::import_source),
    field("replacementCss", &ImportInline::replacement_css));

using ClassNameRewrite = TransformClassNameRewriteV0;
// The direction matters when this is edited: originalName is the name before the rewrite and
// rewrittenName the one after it. With both members holding names, exchanging the two pointers
// would not be noticed by the compiler.
static constexpr auto CLASS_NAME_REWRITE = named_table<ClassNameRewrite>(
    "struct TransformClassNameRewriteV0", field("originalName", &ClassNameRewrite::original_name),
    field("rewrittenName", &ClassNameRewrite::rewritten_name));

using TokenRoute = TransformDesignTokenRouteV0;
static constexpr auto DESIGN_TOKEN_ROUTE = named_table<TokenRoute>(
    "struct TransformDesignTokenRouteV0", field("tokenName", &TokenRoute::token_name),
    field("routedValue", &TokenRoute::routed_value));

using ValueResolution = TransformCssModuleValueResolutionV0;
static constexpr auto VALUE_RESOLUTION = named_table<ValueResolution>(
    "struct TransformCssModuleValueResolutionV0", field("localName", &ValueResolution::local_name),
    field("resolvedValue", &ValueResolution::resolved_value));

using ComposesResolution = TransformCssModuleComposesResolutionV0;
// One local class goes with a list of exported names, since a class that composes others stands
// for more than one name. This is the difference from VALUE_RESOLUTION, which maps one local name
// to one value.
static constexpr auto COMPOSES_RESOLUTION = named_table<ComposesResolution>(
    "struct TransformCssModuleComposesResolutionV0",
    field("localClassName", &ComposesResolution::local_class_name),
    field("exportedClassNames", &ComposesResolution::exported_class_names));

using Declaration = TransformCascadeEnvironmentDeclarationV0;
// layerRank and scopeProximity are left out when absent, so that a declaration outside a layer or
// scope stays distinct from one whose rank or proximity is 0. origin, important and sourceOrder
// also take part in CSS cascade ordering but are plain fields, and so are present in each written
// declaration.
static constexpr auto ENVIRONMENT_DECLARATION = named_table<Declaration>(
    "struct TransformCascadeEnvironmentDeclarationV0",
    field("declarationId", &Declaration::declaration_id), field("selector", &Declaration::selector),
    field("property", &Declaration::property), field("value", &Declaration::value),
    field("origin", &Declaration::origin), field("important", &Declaration::important),
    omit_absent("layerRank", &Declaration::layer_rank),
    omit_absent("scopeProximity", &Declaration::scope_proximity),
    field("sourceOrder", &Declaration::source_order));

using Environment = TransformCascadeEnvironmentV0;
// Both entries are defaulted, in contrast to the declarations themselves, whose keys are mostly
// plain fields. The context holds this record behind omit_absent, so a missing environment and an
// environment with no declarations remain two different inputs.
static constexpr auto CASCADE_ENVIRONMENT = named_table<Environment>(
    "struct TransformCascadeEnvironmentV0",
    defaulted("stylesheetSourceOrderBase", &Environment::stylesheet_source_order_base),
    defaulted("declarations", &Environment::declarations));

using Context = TransformExecutionContextV0;
// The outermost record that gets read. The lists of names, inlines, rewrites and resolutions are
// defaulted, while the target capability, the prefix policy and the two module evaluations are
// plain fields. cascadeEnvironment is the one key left out of the output when its value is absent.
// A new context option needs an entry here, and with it becomes both readable and writable.
static constexpr auto EXECUTION_CONTEXT = named_table<Context>(
    "struct TransformExecutionContextV0",
    defaulted("dropDarkModeMediaQueries", &Context::drop_dark_mode_media_queries),
    field("supportsTargetCapability", &Context::supports_target_capability),
    field("vendorPrefixPolicy", &Context::vendor_prefix_policy),
    defaulted("reachableClassNames", &Context::reachable_class_names),
    defaulted("reachableKeyframeNames", &Context::reachable_keyframe_names),
    defaulted("reachableValueNames", &Context::reachable_value_names),
    defaulted("reachableCustomPropertyNames", &Context::reachable_custom_property_names),
    field("scssModuleEvaluation", &Context::scss_module_evaluation),
    field("lessModuleEvaluation", &Context::less_module_evaluation),
    defaulted("importInlines", &Context::import_inlines),
    defaulted("classNameRewrites", &Context::class_name_rewrites),
    defaulted("cssModuleComposesResolutions", &Context::css_module_composes_resolutions),
    defaulted("cssModuleValueResolutions", &Context::css_module_value_resolutions),
    defaulted("designTokenRoutes", &Context::design_token_routes),
    omit_absent("cascadeEnvironment", &Context::cascade_environment));

// Each record read is written from the same table.
#define ZAVEL_READ_AND_WRITE(Record, TABLE)                                                        \
  void write_json(JsonSink& sink, const Record& record) {                                          \
    json_record::write_object(sink, record, TABLE);                                                \
  }                                                                                                \
  void read_json(JsonReader& reader, Record& record) {                                             \
    json_record::read_object(reader, record, TABLE);                                               \
  }

// Each line defines a write_json and a read_json overload for one record, and nested records reach
// their own tables through these overloads. The tables listed here are the ones built with
// named_table; the records further down use table and get a writer only. A record moved from one
// group to the other needs its table form changed along with its macro.
ZAVEL_READ_AND_WRITE(TransformModuleEvaluationOracleV0, ORACLE)
ZAVEL_READ_AND_WRITE(TransformModuleEvaluationNativeReplacementV0, NATIVE_REPLACEMENT)
ZAVEL_READ_AND_WRITE(TransformModuleEvaluationNativeEditV0, NATIVE_EDIT)
ZAVEL_READ_AND_WRITE(TransformModuleEvaluationV0, MODULE_EVALUATION)
ZAVEL_READ_AND_WRITE(TransformImportInlineV0, IMPORT_INLINE)
ZAVEL_READ_AND_WRITE(TransformClassNameRewriteV0, CLASS_NAME_REWRITE)
ZAVEL_READ_AND_WRITE(TransformDesignTokenRouteV0, DESIGN_TOKEN_ROUTE)
ZAVEL_READ_AND_WRITE(TransformCssModuleValueResolutionV0, VALUE_RESOLUTION)
ZAVEL_READ_AND_WRITE(TransformCssModuleComposesResolutionV0, COMPOSES_RESOLUTION)
ZAVEL_READ_AND_WRITE(TransformCascadeEnvironmentDeclarationV0, ENVIRONMENT_DECLARATION)
ZAVEL_READ_AND_WRITE(TransformCascadeEnvironmentV0, CASCADE_ENVIRONMENT)
ZAVEL_READ_AND_WRITE(TransformExecutionContextV0, EXECUTION_CONTEXT)

#undef ZAVEL_READ_AND_WRITE

base::Result<TransformExecutionContextV0> read_transform_execution_context(std::string_view json) {
  // Parses the text into a new context through the tables above. A failure comes back as an error
  // in the Result, with json_reader::describe turning the reader's error into the form that
  // base::Result carries, so the caller has to check the result before using the context.
  return json_record::read_record<TransformExecutionContextV0>(json).map_error(
      json_reader::describe);
}

// -- Provenance and removals --------------------------------------------------------

using MutationSpan = TransformProvenanceMutationSpanV0;
// Holds two ranges, one in the source text and one in the generated text. They are separate pairs
// because a mutation may change the length: replacing 10 bytes by 4 gives ranges of different
// size. nodeKey is left out when the span has none.
static constexpr auto MUTATION_SPAN =
    table<MutationSpan>(field("sourceSpanStart", &MutationSpan::source_span_start),
                        field("sourceSpanEnd", &MutationSpan::source_span_end),
                        field("generatedSpanStart", &MutationSpan::generated_span_start),
                        field("generatedSpanEnd", &MutationSpan::generated_span_end),
                        omit_absent("nodeKey", &MutationSpan::node_key));

using Outcome = TransformPassExecutionOutcomeV0;
// The byte lengths and the mutation count are independent values. A pass can mutate without
// changing the length, so equal inputByteLen and outputByteLen do not show that nothing happened;
// mutationCount is there for that.
static constexpr auto OUTCOME =
    table<Outcome>(field("passId", &Outcome::pass_id), field("status", &Outcome::status),
                   field("inputByteLen", &Outcome::input_byte_len),
                   field("outputByteLen", &Outcome::output_byte_len),
                   field("mutationCount", &Outcome::mutation_count),
                   field("provenancePreserved", &Outcome::provenance_preserved),
                   field("detail", &Outcome::detail));

using Node = TransformProvenanceDerivationNodeV0;
// parentIndex is how the flat list of nodes expresses a tree, next to the node's own nodeIndex.
// Both are stored values and are not derived from the position in the list, so reordering or
// removing nodes before writing has to keep them in step. The node repeats the pass, status and
// length keys of OUTCOME and adds its spans.
static constexpr auto DERIVATION_NODE = table<Node>(
    field("nodeIndex", &Node::node_index), field("parentIndex", &Node::parent_index),
    field("passId", &Node::pass_id), field("status", &Node::status),
    field("inputByteLen", &Node::input_byte_len), field("outputByteLen", &Node::output_byte_len),
    field("sourceSpanStart", &Node::source_span_start),
    field("sourceSpanEnd", &Node::source_span_end),
    field("generatedSpanStart", &Node::generated_span_start),
    field("generatedSpanEnd", &Node::generated_span_end),
    field("mutationSpans", &Node::mutation_spans), field("mutationCount", &Node::mutation_count),
    field("provenancePreserved", &Node::provenance_preserved), field("detail", &Node::detail));

using Forest = TransformProvenanceDerivationForestV0;
// rootCount is not counted from the parent indexes. It is 0 for an empty forest and 1 otherwise,
// so five nodes give rootCount 1 and nodeCount 5. That holds only while the nodes form a single
// tree; code that adds a second root has to change this function too. The explicit uint64_t is
// needed because the conditional alone yields an int.
static constexpr auto DERIVATION_FOREST = table<Forest>(
    product_header("0", "zavel-transform-passes.provenance-derivation-forest"),
    computed("rootCount",
             [](const Forest& forest) { return uint64_t(forest.nodes.empty() ? 0 : 1); }),
    computed("nodeCount", [](const Forest& forest) { return uint64_t(forest.nodes.size()); }),
    field("nodes", &Forest::nodes));

// The steps are the same for each removal and do not come from the record. A removal therefore
// states that the style world was closed, that the reachable roots were computed, and that the
// symbol was not among them. Code that records a removal on other grounds would need steps of its
// own.
static constexpr std::array<std::string_view, 4> REMOVAL_DERIVATION_STEPS = {
    "closedStyleWorld", "reachableRootSetComputed", "symbolNotMarkedReachable",
    "sourceRangeRemoved"};

using Removal = TransformSemanticRemovalV0;
// certainty and derivationSteps are constants, so the struct has no members for them and a caller
// cannot vary them. The explicit string_view gives the constant a plain view type in place of a
// character array.
static constexpr auto SEMANTIC_REMOVAL = table<Removal>(
    field("passId", &Removal::pass_id), field("symbolKind", &Removal::symbol_kind),
    field("name", &Removal::name), field("sourceSpanStart", &Removal::source_span_start),
    field("sourceSpanEnd", &Removal::source_span_end), field("reason", &Removal::reason),
    constant("certainty", std::string_view("high")),
    constant("derivationSteps", REMOVAL_DERIVATION_STEPS));

using Shake = TransformModuleQualifiedShakeSummaryV0;
// removedCount is a stored number, not one computed from a list as in the summaries further down.
// The code that fills it must keep it in line with the removals it counts.
static constexpr auto MODULE_QUALIFIED_SHAKE = table<Shake>(
    field("moduleInstance", &Shake::module_instance), field("removedCount", &Shake::removed_count));

using IrTelemetry = TransformStructuralIrTransactionTelemetryV0;
// transactionCommitCount and irTransactionCommitCount are two separate counters with nearly the
// same name. Check the member as well as the key when editing, because exchanging the two would
// compile and only give wrong numbers.
static constexpr auto IR_TELEMETRY =
    table<IrTelemetry>(field("transactionCommitCount", &IrTelemetry::transaction_commit_count),
                       field("irMetadataRefreshCount", &IrTelemetry::ir_metadata_refresh_count),
                       field("irTransactionCommitCount", &IrTelemetry::ir_transaction_commit_count),
                       field("irMaterializationCount", &IrTelemetry::ir_materialization_count),
                       field("irMutationCount", &IrTelemetry::ir_mutation_count));

// -- Verification -------------------------------------------------------------------

using Pair = TransformWinnerEqualityAffectedPairV0;
// Names what a winner comparison is about: one property on the elements described by one
// signature. WINNER_OBLIGATION nests it under affectedPair.
static constexpr auto AFFECTED_PAIR = table<Pair>(
    field("elementSignature", &Pair::element_signature), field("property", &Pair::property));

using Witness = TransformWinnerEqualityWitnessV0;
static constexpr auto WITNESS =
    table<Witness>(field("winner", &Witness::winner), field("proof", &Witness::proof));

using AbsenceReason = TransformWinnerEqualityAbsenceReasonV0;
// Names and tables are paired by position, so an alternative has to be added, moved or removed in
// both lists at once. The name at index 3, driverUnavailable, goes with the fourth table, which
// gives {"kind":"driverUnavailable","level":...}. Alternatives with an empty table are written
// with the kind alone. The array size is spelled out: a surplus name is a compile error, but a
// name too few leaves an empty text at the end.
static constexpr auto ABSENCE_REASON_FORM = tagged_form(
    "kind",
    std::array<std::string_view, 7>{"winnerNotDefinite", "affectedPairUnavailable",
                                    "guardedWinnerFunctionsDiffer", "driverUnavailable",
                                    "specificityInexact", "winnerChanged",
                                    "guardedWinnerPlaneDisagreement"},
    table<AbsenceReason::WinnerNotDefinite>(), table<AbsenceReason::AffectedPairUnavailable>(),
    table<AbsenceReason::GuardedWinnerFunctionsDiffer>(
        field("inputRoot", &AbsenceReason::GuardedWinnerFunctionsDiffer::input_root),
        field("outputRoot", &AbsenceReason::GuardedWinnerFunctionsDiffer::output_root)),
    table<AbsenceReason::DriverUnavailable>(
        field("level", &AbsenceReason::DriverUnavailable::level)),
    table<AbsenceReason::SpecificityInexact>(), table<AbsenceReason::WinnerChanged>(),
    table<AbsenceReason::GuardedWinnerPlaneDisagreement>(
        field("side", &AbsenceReason::GuardedWinnerPlaneDisagreement::side),
        field("canonicalMtbdd", &AbsenceReason::GuardedWinnerPlaneDisagreement::canonical_mtbdd),
        field("scenarioSweep", &AbsenceReason::GuardedWinnerPlaneDisagreement::scenario_sweep)));

using Absence = TransformWinnerEqualityAbsenceV0;
// Ties a reason to the axis for which the observation is missing. The reason is itself a tagged
// record, so it appears as a nested object with its own kind and is not merged into this one.
static constexpr auto ABSENCE =
    table<Absence>(field("axis", &Absence::axis), field("reason", &Absence::reason));

// The alternatives that compare two witnesses share their first three keys.
template <class Shape>
static constexpr auto OBSERVED_WITNESSES = json_record::group(field("axes", &Shape::axes),
                                                              field("input", &Shape::input),
                                                              field("output", &Shape::output));

using Observation = TransformWinnerEqualityObservationV0;
// The shared keys come from a variable template because a member pointer belongs to one type:
// &ObservedEqual::axes cannot be used on ObservedDifferent, even though both have such a member.
// Each of the three comparing alternatives instantiates its own group. observedGuardedEqual adds
// authority behind the group, and absent has reasons in place of witnesses.
static constexpr auto OBSERVATION_FORM = tagged_form(
    "kind",
    std::array<std::string_view, 4>{"observedEqual", "absent", "observedDifferent",
                                    "observedGuardedEqual"},
    table<Observation::ObservedEqual>(OBSERVED_WITNESSES<Observation::ObservedEqual>),
    table<Observation::Absent>(field("reasons", &Observation::Absent::reasons)),
    table<Observation::ObservedDifferent>(OBSERVED_WITNESSES<Observation::ObservedDifferent>),
    table<Observation::ObservedGuardedEqual>(
        OBSERVED_WITNESSES<Observation::ObservedGuardedEqual>,
        field("authority", &Observation::ObservedGuardedEqual::authority)));

using WinnerObligation = TransformWinnerEqualityObligationV0;
// The observation carries the result and has its own kind, so the obligation needs no separate
// flag for whether the winners matched. Consumers tell the cases apart by observation.kind.
static constexpr auto WINNER_OBLIGATION =
    table<WinnerObligation>(field("passId", &WinnerObligation::pass_id),
                            field("affectedPair", &WinnerObligation::affected_pair),
                            field("observation", &WinnerObligation::observation));

using Evidence = TransformDischargeEvidenceV0;
// guaranteeFamily is the one entry here with a codec, and comes out as the text given by the
// evidence graph component. Inside a proof obligation the record is optional; an applied decision
// has a member of the same key that is dropped when it holds its default.
static constexpr auto DISCHARGE_EVIDENCE =
    table<Evidence>(field("evidenceNodeKey", &Evidence::evidence_node_key),
                    field("guaranteeFamily", &Evidence::guarantee_family, GuaranteeFamilyCodec{}),
                    field("ledgerCellKey", &Evidence::ledger_cell_key),
                    field("boundednessKind", &Evidence::boundedness_kind));

using ProofObligation = TransformCascadeProofObligationV0;
// blockedReason and cascadeSafeWitness are plain fields, while the SMT input and the two discharge
// keys are left out when absent. The payload member holds JSON as text, and its codec writes that
// text as nested JSON. Without the codec the payload would become a quoted string, which a
// consumer would have to parse a second time.
static constexpr auto PROOF_OBLIGATION = table<ProofObligation>(
    field("passId", &ProofObligation::pass_id),
    field("proofProduct", &ProofObligation::proof_product),
    field("accepted", &ProofObligation::accepted),
    field("blockedReason", &ProofObligation::blocked_reason),
    field("provenancePreserved", &ProofObligation::provenance_preserved),
    field("cascadeSafeWitness", &ProofObligation::cascade_safe_witness),
    field("sourceSpanStart", &ProofObligation::source_span_start),
    field("sourceSpanEnd", &ProofObligation::source_span_end),
    field("checkedObligations", &ProofObligation::checked_obligations),
    omit_absent("canonicalSmtInput", &ProofObligation::canonical_smt_input),
    omit_absent("dischargeLedgerLookup", &ProofObligation::discharge_ledger_lookup),
    omit_absent("dischargeEvidence", &ProofObligation::discharge_evidence),
    field("proofPayload", &ProofObligation::proof_payload_json, JsonTextCodec{}));

// count_if returns a signed difference type, hence the conversion. The count is never negative and
// never above the number of obligations, which blockedCount relies on.
static uint64_t accepted_count(const TransformCascadeProofObligationReportV0& report) {
  return static_cast<uint64_t>(std::ranges::count_if(
      report.obligations, [](const ProofObligation& obligation) { return obligation.accepted; }));
}

using Report = TransformCascadeProofObligationReportV0;
// The counts are computed from the obligations at the time of writing, so they cannot drift from
// the list. Blocked means not accepted: with 5 obligations of which 3 are accepted, the report
// shows 5, 3 and 2. The subtraction is unsigned but cannot wrap, since accepted_count counts a
// subset of the same list. An empty report gives zeros and an empty checkedPassIds.
static constexpr auto PROOF_REPORT = table<Report>(
    product_header("0", "zavel-transform-passes.cascade-proof-obligations"),
    computed("obligationCount",
             [](const Report& report) { return uint64_t(report.obligations.size()); }),
    computed("acceptedCount", accepted_count),
    computed(
        "blockedCount",
        [](const Report& report) { return report.obligations.size() - accepted_count(report); }),
    computed("checkedPassIds",
             [](const Report& report) {
               // The views borrow the text of the pass ids and do not own it. The vector returned
               // from here is therefore usable only while that text stays alive and unchanged.
               std::vector<std::string_view> ids;
               for (const ProofObligation& obligation : report.obligations) {
                 ids.push_back(obligation.pass_id);
               }
               // unique removes only equal neighbours, so the sort has to come first. For the ids
               // b, a, b the sorted list is a, b, b and the result is a, b. It also makes the
               // output independent of the order in which the passes recorded their obligations.
               std::ranges::sort(ids);
               // unique moves the kept ids to the front and returns where they end; it does not
               // shrink the vector. Without the erase, leftover entries would be written behind
               // the distinct ones.
               ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
               return ids;
             }),
    field("obligations", &Report::obligations));

using LedgerTelemetry = TransformDischargeLedgerTelemetryV0;
// These are stored counters, not values derived from the proof obligations, so they need not equal
// the accepted and blocked counts of PROOF_REPORT: that one counts obligations and this one counts
// ledger lookups and stamps.
static constexpr auto LEDGER_TELEMETRY =
    table<LedgerTelemetry>(field("lookupCount", &LedgerTelemetry::lookup_count),
                           field("matchedLookupCount", &LedgerTelemetry::matched_lookup_count),
                           field("acceptedStampCount", &LedgerTelemetry::accepted_stamp_count),
                           field("blockedLookupCount", &LedgerTelemetry::blocked_lookup_count));

using Surface = TransformSemanticObservationSurfaceV0;
// States the limits of a comparison next to its subject: unobservedAxes lists what was not looked
// at, and claimScope goes with it. When the observation learns a new axis, the lists of the record
// have to change with it, as this table writes them as given.
static constexpr auto OBSERVATION_SURFACE = table<Surface>(
    field("keyAxes", &Surface::key_axes), field("valueAxes", &Surface::value_axes),
    field("orderingRules", &Surface::ordering_rules),
    field("unobservedAxes", &Surface::unobserved_axes), field("claimScope", &Surface::claim_scope),
    field("vocabularyReview", &Surface::vocabulary_review));

using PreservationTelemetry = TransformSemanticPreservationTelemetryV0;
// Nests the surface under observedSurface, so the pass counts are published together with what was
// observed to obtain them.
static constexpr auto PRESERVATION_TELEMETRY = table<PreservationTelemetry>(
    field("observedPassCount", &PreservationTelemetry::observed_pass_count),
    field("preservedPassCount", &PreservationTelemetry::preserved_pass_count),
    field("blockedPassCount", &PreservationTelemetry::blocked_pass_count),
    field("observedSurface", &PreservationTelemetry::observed_surface));

// -- Decisions ----------------------------------------------------------------------

using Precondition = TransformPreconditionV0;
// closedStyleWorldBundle at index 2 and closedWorldBundle at index 6 are two different
// preconditions with similar names, so take care to keep each beside its own table.
// evaluatorOutput is the one alternative with a field, the profile whose output is needed.
static constexpr auto PRECONDITION_FORM = tagged_form(
    "kind",
    std::array<std::string_view, 7>{
        "designTokenRoutes", "resolvedImportReplacements", "closedStyleWorldBundle",
        "evaluatorOutput", "cssModulesComposesResolution", "selectorIdentity", "closedWorldBundle"},
    table<Precondition::DesignTokenRoutes>(), table<Precondition::ResolvedImportReplacements>(),
    table<Precondition::ClosedStyleWorldBundle>(),
    table<Precondition::EvaluatorOutput>(field("profile", &Precondition::EvaluatorOutput::profile)),
    table<Precondition::CssModulesComposesResolution>(), table<Precondition::SelectorIdentity>(),
    table<Precondition::ClosedWorldBundle>());

using StrictReason = TransformStrictPolicyReasonV0;
// Several names differ by a word only: evidenceUnavailable, closedWorldEvidenceIncomplete and
// closedWorldEvidenceUnavailable are separate alternatives, and of these only the incomplete one
// lists what is missing. winnerChanged carries axes here but has no fields in ABSENCE_REASON_FORM,
// so a consumer has to know which record it is in before it interprets a kind.
static constexpr auto STRICT_REASON_FORM = tagged_form(
    "kind",
    std::array<std::string_view, 11>{
        "requiredAxisUnavailable", "unknownPass", "evidenceUnavailable", "winnerChanged",
        "observationUnavailable", "closedWorldEvidenceIncomplete", "cascadeEnvironmentUnavailable",
        "closedWorldEvidenceUnavailable", "decisionCoverageIncomplete", "ownershipNotSeparable",
        "livenessNotClosed"},
    table<StrictReason::RequiredAxisUnavailable>(
        field("axis", &StrictReason::RequiredAxisUnavailable::axis)),
    table<StrictReason::UnknownPass>(), table<StrictReason::EvidenceUnavailable>(),
    table<StrictReason::WinnerChanged>(field("axes", &StrictReason::WinnerChanged::axes)),
    table<StrictReason::ObservationUnavailable>(
        field("reasons", &StrictReason::ObservationUnavailable::reasons)),
    table<StrictReason::ClosedWorldEvidenceIncomplete>(
        field("missing", &StrictReason::ClosedWorldEvidenceIncomplete::missing)),
    table<StrictReason::CascadeEnvironmentUnavailable>(),
    table<StrictReason::ClosedWorldEvidenceUnavailable>(),
    table<StrictReason::DecisionCoverageIncomplete>(),
    table<StrictReason::OwnershipNotSeparable>(
        field("token", &StrictReason::OwnershipNotSeparable::token),
        field("modulePaths", &StrictReason::OwnershipNotSeparable::module_paths)),
    table<StrictReason::LivenessNotClosed>(
        field("symbol", &StrictReason::LivenessNotClosed::symbol),
        field("fromModule", &StrictReason::LivenessNotClosed::from_module),
        field("viaEdge", &StrictReason::LivenessNotClosed::via_edge)));

using Blocked = TransformBlockedReasonV0;
// The two precisions need FactPrecisionCodec to be written by name. They stand side by side as
// required and observed, so the output shows both the floor and what was found. strictVerification
// and closedWorldAdmission hold lists of reasons, as more than one may apply to the same pass.
static constexpr auto BLOCKED_REASON_FORM = tagged_form(
    "kind",
    std::array<std::string_view, 6>{"precisionBelowFloor", "passImplementation",
                                    "missingPrecondition", "strictVerification", "dischargeMissing",
                                    "closedWorldAdmission"},
    table<Blocked::PrecisionBelowFloor>(
        field("required", &Blocked::PrecisionBelowFloor::required, FactPrecisionCodec{}),
        field("observed", &Blocked::PrecisionBelowFloor::observed, FactPrecisionCodec{})),
    table<Blocked::PassImplementation>(),
    table<Blocked::MissingPrecondition>(
        field("precondition", &Blocked::MissingPrecondition::precondition)),
    table<Blocked::StrictVerification>(field("reasons", &Blocked::StrictVerification::reasons)),
    table<Blocked::DischargeMissing>(
        field("lookupStatus", &Blocked::DischargeMissing::lookup_status),
        field("verdict", &Blocked::DischargeMissing::verdict)),
    table<Blocked::ClosedWorldAdmission>(
        field("reasons", &Blocked::ClosedWorldAdmission::reasons)));

using NoChange = TransformNoChangeReasonV0;
// profileNotApplicable names the profile concerned, while dialectNotApplicable and the remaining
// alternatives say everything with their kind. These reasons belong to the noChange decision,
// which is kept apart from blocked, so a pass with nothing to do is not reported as one that was
// held back.
static constexpr auto NO_CHANGE_REASON_FORM =
    tagged_form("kind",
                std::array<std::string_view, 5>{"noMatchingSelectorRewrite", "noMutation",
                                                "profileNotApplicable", "dialectNotApplicable",
                                                "emissionBoundary"},
                table<NoChange::NoMatchingSelectorRewrite>(), table<NoChange::NoMutation>(),
                table<NoChange::ProfileNotApplicable>(
                    field("profile", &NoChange::ProfileNotApplicable::profile)),
                table<NoChange::DialectNotApplicable>(), table<NoChange::EmissionBoundary>());

using Rejection = TransformRejectionReasonV0;
// strictVerification is also a kind of BLOCKED_REASON_FORM; the enclosing decision's own kind
// tells the two apart. The key of irTransaction is pass, not the passId used by the records around
// it, so a consumer cannot look up both in the same way.
static constexpr auto REJECTION_REASON_FORM = tagged_form(
    "kind",
    std::array<std::string_view, 3>{"semanticPreservation", "irTransaction", "strictVerification"},
    table<Rejection::SemanticPreservation>(),
    table<Rejection::IrTransaction>(field("pass", &Rejection::IrTransaction::pass)),
    table<Rejection::StrictVerification>(
        field("reasons", &Rejection::StrictVerification::reasons)));

using Tier = TransformSemanticGuaranteeTierV0;
// Even the lack of a guarantee is a value here: absent lists its reasons. That differs from an
// applied decision that has no tier, where the semanticGuaranteeTier key itself is missing.
static constexpr auto GUARANTEE_TIER_FORM = tagged_form(
    "kind", std::array<std::string_view, 3>{"winnerEqualityObserved", "l0Observed", "absent"},
    table<Tier::WinnerEqualityObserved>(field("axes", &Tier::WinnerEqualityObserved::axes)),
    table<Tier::L0Observed>(), table<Tier::Absent>(field("reasons", &Tier::Absent::reasons)));

using Receipt = RollbackReceiptV0;
// The signature of the input is a plain field, while the signature of the preserved output is left
// out when there is none. restorable goes through KindObjectCodec, so consumers read
// restorable.kind and not restorable itself.
static constexpr auto ROLLBACK_RECEIPT = table<Receipt>(
    field("passId", &Receipt::pass_id),
    field("attemptedMutationCount", &Receipt::attempted_mutation_count),
    field("inputContentSignature", &Receipt::input_content_signature),
    omit_absent("outputPreservedContentSignature", &Receipt::output_preserved_content_signature),
    field("restorable", &Receipt::restorable, KindObjectCodec{}));

using Decision = TransformDecision;
// The outcome is part of each alternative, so a consumer can read it without looking at the kind
// first. The reason is missing only from applied. A rollback receipt accompanies applied and
// rejected, the two cases that have an attempted change to account for, and not blocked or
// noChange. A new alternative has to be added to the names and the tables at the same position.
static constexpr auto DECISION_FORM = tagged_form(
    "kind", std::array<std::string_view, 4>{"applied", "blocked", "noChange", "rejected"},
    table<Decision::Applied>(
        field("outcome", &Decision::Applied::outcome),
        field("rollbackReceipt", &Decision::Applied::rollback_receipt),
        omit_absent("semanticGuaranteeTier", &Decision::Applied::semantic_guarantee_tier),
        omit_default("dischargeEvidence", &Decision::Applied::discharge_evidence)),
    table<Decision::Blocked>(field("reason", &Decision::Blocked::reason),
                             field("outcome", &Decision::Blocked::outcome)),
    table<Decision::NoChange>(field("reason", &Decision::NoChange::reason),
                              field("outcome", &Decision::NoChange::outcome)),
    table<Decision::Rejected>(field("reason", &Decision::Rejected::reason),
                              field("outcome", &Decision::Rejected::outcome),
                              field("rollbackReceipt", &Decision::Rejected::rollback_receipt)));

using StrictEvent = TransformStrictPolicyEventV0;
// reasons is a list, so one event can give several grounds for the same pass. The number of events
// and the number of reasons can therefore differ.
static constexpr auto STRICT_EVENT = table<StrictEvent>(field("passId", &StrictEvent::pass_id),
                                                        field("reasons", &StrictEvent::reasons));

using StrictSummary = TransformStrictPolicySummaryV0;
// Both counts are taken from the lists written below them, so code that adds an entry has no
// counter to update. Two refusals and no rollback give refusedCount 2 and rolledBackCount 0. The
// number counts list entries and not the reasons inside an entry.
static constexpr auto STRICT_SUMMARY = table<StrictSummary>(
    field("profileId", &StrictSummary::profile_id),
    computed("refusedCount",
             [](const StrictSummary& summary) { return uint64_t(summary.refusal_reasons.size()); }),
    computed(
        "rolledBackCount",
        [](const StrictSummary& summary) { return uint64_t(summary.rollback_reasons.size()); }),
    field("refusalReasons", &StrictSummary::refusal_reasons),
    field("rollbackReasons", &StrictSummary::rollback_reasons));

using AdmissionEvent = TransformClosedWorldAdmissionEventV0;
// Carries the module instance next to the pass, which STRICT_EVENT does not have, because
// admission is recorded for a pass on a particular module instance.
static constexpr auto ADMISSION_EVENT =
    table<AdmissionEvent>(field("passId", &AdmissionEvent::pass_id),
                          field("moduleInstance", &AdmissionEvent::module_instance),
                          field("reasons", &AdmissionEvent::reasons));

using AdmissionSummary = TransformClosedWorldAdmissionSummaryV0;
// Follows STRICT_SUMMARY in computing refusedCount from the list, but has no rollback side.
// evidenceScope is left out when absent, so its absence has to be read from the missing key.
static constexpr auto ADMISSION_SUMMARY =
    table<AdmissionSummary>(computed("refusedCount",
                                     [](const AdmissionSummary& summary) {
                                       return uint64_t(summary.refusal_reasons.size());
                                     }),
                            omit_absent("evidenceScope", &AdmissionSummary::evidence_scope),
                            field("refusalReasons", &AdmissionSummary::refusal_reasons));

// -- Execution summary --------------------------------------------------------------

using Summary = TransformExecutionSummaryV0;
// The outermost record that is written, built from most of the tables above through their
// write_json overloads. moduleQualifiedShake and winnerEqualityObligations are the keys that may
// be missing: the first when it is absent, the second while it holds its default. mutationCount
// and the lists of pass ids are stored as given and not derived from outcomes or decisions, so the
// code that fills the summary has to keep them consistent.
static constexpr auto EXECUTION_SUMMARY = table<Summary>(
    product_header("0", "zavel-transform-passes.execution"),
    field("inputByteLen", &Summary::input_byte_len),
    field("outputByteLen", &Summary::output_byte_len),
    field("requestedPassIds", &Summary::requested_pass_ids),
    field("orderedPassIds", &Summary::ordered_pass_ids),
    field("executedPassIds", &Summary::executed_pass_ids),
    field("plannedOnlyPassIds", &Summary::planned_only_pass_ids),
    field("mutationCount", &Summary::mutation_count),
    field("provenancePreserved", &Summary::provenance_preserved),
    field("outputCss", &Summary::output_css),
    field("cssModuleEvaluation", &Summary::css_module_evaluation),
    field("cssImportInlines", &Summary::css_import_inlines),
    field("cssModuleComposesExports", &Summary::css_module_composes_exports),
    field("designTokenRoutes", &Summary::design_token_routes),
    field("semanticRemovals", &Summary::semantic_removals),
    omit_absent("moduleQualifiedShake", &Summary::module_qualified_shake),
    field("cascadeProofObligations", &Summary::cascade_proof_obligations),
    omit_default("winnerEqualityObligations", &Summary::winner_equality_obligations),
    field("provenanceDerivationForest", &Summary::provenance_derivation_forest),
    field("structuralIrTransactionTelemetry", &Summary::structural_ir_transaction_telemetry),
    field("semanticPreservationTelemetry", &Summary::semantic_preservation_telemetry),
    field("dischargeLedgerTelemetry", &Summary::discharge_ledger_telemetry),
    field("strictPolicy", &Summary::strict_policy),
    field("closedWorldAdmission", &Summary::closed_world_admission),
    field("decisions", &Summary::decisions), field("outcomes", &Summary::outcomes),
    field("passPlan", &Summary::pass_plan));

// -- Writers ------------------------------------------------------------------------

#define ZAVEL_WRITE_OBJECT(Record, TABLE)                                                          \
  void write_json(JsonSink& sink, const Record& record) {                                          \
    json_record::write_object(sink, record, TABLE);                                                \
  }

// Differs from the object macro by handing over record.shape, so a record used with it must hold
// its alternatives in a member of that name. The table passed must be one made with tagged_form.
#define ZAVEL_WRITE_TAGGED(Record, FORM)                                                           \
  void write_json(JsonSink& sink, const Record& record) {                                          \
    json_record::write_tagged(sink, record.shape, FORM);                                           \
  }

// A record nested in another one is written through its overload from this list, so a new record
// type needs both a table above and a line here. Choose the tagged macro for a name ending in
// _FORM and the object macro for the others. The macros are undefined afterwards to keep their
// names out of later code.
ZAVEL_WRITE_OBJECT(TransformProvenanceMutationSpanV0, MUTATION_SPAN)
ZAVEL_WRITE_OBJECT(TransformPassExecutionOutcomeV0, OUTCOME)
ZAVEL_WRITE_OBJECT(TransformProvenanceDerivationNodeV0, DERIVATION_NODE)
ZAVEL_WRITE_OBJECT(TransformProvenanceDerivationForestV0, DERIVATION_FOREST)
ZAVEL_WRITE_OBJECT(TransformSemanticRemovalV0, SEMANTIC_REMOVAL)
ZAVEL_WRITE_OBJECT(TransformModuleQualifiedShakeSummaryV0, MODULE_QUALIFIED_SHAKE)
ZAVEL_WRITE_OBJECT(TransformStructuralIrTransactionTelemetryV0, IR_TELEMETRY)
ZAVEL_WRITE_OBJECT(TransformWinnerEqualityAffectedPairV0, AFFECTED_PAIR)
ZAVEL_WRITE_OBJECT(TransformWinnerEqualityWitnessV0, WITNESS)
ZAVEL_WRITE_TAGGED(TransformWinnerEqualityAbsenceReasonV0, ABSENCE_REASON_FORM)
ZAVEL_WRITE_OBJECT(TransformWinnerEqualityAbsenceV0, ABSENCE)
ZAVEL_WRITE_TAGGED(TransformWinnerEqualityObservationV0, OBSERVATION_FORM)
ZAVEL_WRITE_OBJECT(TransformWinnerEqualityObligationV0, WINNER_OBLIGATION)
ZAVEL_WRITE_OBJECT(TransformDischargeEvidenceV0, DISCHARGE_EVIDENCE)
ZAVEL_WRITE_OBJECT(TransformCascadeProofObligationV0, PROOF_OBLIGATION)
ZAVEL_WRITE_OBJECT(TransformCascadeProofObligationReportV0, PROOF_REPORT)
ZAVEL_WRITE_OBJECT(TransformDischargeLedgerTelemetryV0, LEDGER_TELEMETRY)
ZAVEL_WRITE_OBJECT(TransformSemanticObservationSurfaceV0, OBSERVATION_SURFACE)
ZAVEL_WRITE_OBJECT(TransformSemanticPreservationTelemetryV0, PRESERVATION_TELEMETRY)
ZAVEL_WRITE_TAGGED(TransformPreconditionV0, PRECONDITION_FORM)
ZAVEL_WRITE_TAGGED(TransformStrictPolicyReasonV0, STRICT_REASON_FORM)
ZAVEL_WRITE_TAGGED(TransformBlockedReasonV0, BLOCKED_REASON_FORM)
ZAVEL_WRITE_TAGGED(TransformNoChangeReasonV0, NO_CHANGE_REASON_FORM)
ZAVEL_WRITE_TAGGED(TransformRejectionReasonV0, REJECTION_REASON_FORM)
ZAVEL_WRITE_TAGGED(TransformSemanticGuaranteeTierV0, GUARANTEE_TIER_FORM)
ZAVEL_WRITE_OBJECT(RollbackReceiptV0, ROLLBACK_RECEIPT)
ZAVEL_WRITE_TAGGED(TransformDecision, DECISION_FORM)
ZAVEL_WRITE_OBJECT(TransformStrictPolicyEventV0, STRICT_EVENT)
ZAVEL_WRITE_OBJECT(TransformStrictPolicySummaryV0, STRICT_SUMMARY)
ZAVEL_WRITE_OBJECT(TransformClosedWorldAdmissionEventV0, ADMISSION_EVENT)
ZAVEL_WRITE_OBJECT(TransformClosedWorldAdmissionSummaryV0, ADMISSION_SUMMARY)
ZAVEL_WRITE_OBJECT(TransformExecutionSummaryV0, EXECUTION_SUMMARY)

#undef ZAVEL_WRITE_OBJECT
#undef ZAVEL_WRITE_TAGGED

}  // namespace zavel_transform_passes::model
