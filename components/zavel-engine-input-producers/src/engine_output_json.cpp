// Reading the recorded engine output from its JSON document.

#include "zavel-engine-input-producers/src/engine_output.hpp"

#include "json_record/src/record.hpp"
#include "json_record/src/tagged.hpp"

namespace engine_input_producers::engine_contract_v2_idl_generated {

using json_record::field;
using json_record::JsonReader;
using json_record::named_table;

using Usage = SelectorUsagePayloadV2Json;
static constexpr auto SELECTOR_USAGE = named_table<Usage>(
    "struct SelectorUsagePayloadV2Json", field("canonicalName", &Usage::canonical_name),
    field("totalReferences", &Usage::total_references),
    field("directReferenceCount", &Usage::direct_reference_count),
    field("editableDirectReferenceCount", &Usage::editable_direct_reference_count),
    field("exactReferenceCount", &Usage::exact_reference_count),
    field("inferredOrBetterReferenceCount", &Usage::inferred_or_better_reference_count),
    field("hasExpandedReferences", &Usage::has_expanded_references),
    field("hasStyleDependencyReferences", &Usage::has_style_dependency_references),
    field("hasAnyReferences", &Usage::has_any_references));

using Step = ValueDomainDerivationStepV2Json;
static constexpr auto DERIVATION_STEP = named_table<Step>(
    "struct ValueDomainDerivationStepV2Json", field("operation", &Step::operation),
    field("inputKind", &Step::input_kind), field("refinementKind", &Step::refinement_kind),
    field("resultKind", &Step::result_kind), field("resultProvenance", &Step::result_provenance),
    field("reason", &Step::reason));

using Derivation = ValueDomainDerivationV2Json;
static constexpr auto DERIVATION = named_table<Derivation>(
    "struct ValueDomainDerivationV2Json", field("schemaVersion", &Derivation::schema_version),
    field("product", &Derivation::product), field("inputFactKind", &Derivation::input_fact_kind),
    field("inputConstraintKind", &Derivation::input_constraint_kind),
    field("inputValueCount", &Derivation::input_value_count),
    field("reducedKind", &Derivation::reduced_kind), field("steps", &Derivation::steps));

using Node = ValueDomainProvenanceNodeV2Json;
static constexpr auto PROVENANCE_NODE = named_table<Node>(
    "struct ValueDomainProvenanceNodeV2Json", field("operation", &Node::operation),
    field("resultKind", &Node::result_kind), field("resultProvenance", &Node::result_provenance),
    field("detail", &Node::detail), field("reason", &Node::reason),
    field("children", &Node::children));

using Tree = ValueDomainProvenanceTreeV2Json;
static constexpr auto PROVENANCE_TREE = named_table<Tree>(
    "struct ValueDomainProvenanceTreeV2Json", field("schemaVersion", &Tree::schema_version),
    field("product", &Tree::product), field("valueKind", &Tree::value_kind),
    field("value", &Tree::value), field("valueProvenance", &Tree::value_provenance),
    field("root", &Tree::root));

// The keys both expression payloads carry, each group in the same order in
// both; the payloads place the groups differently.
template <class Payload>
static constexpr auto VALUE_CONSTRAINT_FIELDS = json_record::group(
    field("valuePrefix", &Payload::value_prefix), field("valueSuffix", &Payload::value_suffix),
    field("valueMinLen", &Payload::value_min_len), field("valueMaxLen", &Payload::value_max_len),
    field("valueCharMust", &Payload::value_char_must),
    field("valueCharMay", &Payload::value_char_may),
    field("valueMayIncludeOtherChars", &Payload::value_may_include_other_chars));

template <class Payload>
static constexpr auto CERTAINTY_FIELDS = json_record::group(
    field("selectorCertainty", &Payload::selector_certainty),
    field("selectorCertaintyShapeKind", &Payload::selector_certainty_shape_kind),
    field("selectorConstraintKind", &Payload::selector_constraint_kind),
    field("selectorCertaintyShapeLabel", &Payload::selector_certainty_shape_label),
    field("selectorCertaintyReason", &Payload::selector_certainty_reason),
    field("valueCertainty", &Payload::value_certainty),
    field("valueCertaintyShapeKind", &Payload::value_certainty_shape_kind),
    field("valueCertaintyConstraintKind", &Payload::value_certainty_constraint_kind));

template <class Payload>
static constexpr auto CLOSING_FIELDS =
    json_record::group(field("valueCertaintyShapeLabel", &Payload::value_certainty_shape_label),
                       field("valueCertaintyReason", &Payload::value_certainty_reason),
                       field("reason", &Payload::reason));

using Semantics = ExpressionSemanticsPayloadV2Json;
static constexpr auto EXPRESSION_SEMANTICS = named_table<Semantics>(
    "struct ExpressionSemanticsPayloadV2Json", field("expressionId", &Semantics::expression_id),
    field("expressionKind", &Semantics::expression_kind),
    field("styleFilePath", &Semantics::style_file_path),
    field("selectorNames", &Semantics::selector_names),
    field("candidateNames", &Semantics::candidate_names),
    field("finiteValues", &Semantics::finite_values),
    field("valueDomainKind", &Semantics::value_domain_kind),
    field("valueConstraintKind", &Semantics::value_constraint_kind),
    VALUE_CONSTRAINT_FIELDS<Semantics>, field("valueDomainReason", &Semantics::value_domain_reason),
    field("valueDomainDerivation", &Semantics::value_domain_derivation),
    field("valueDomainProvenanceTree", &Semantics::value_domain_provenance_tree),
    CERTAINTY_FIELDS<Semantics>, CLOSING_FIELDS<Semantics>);

using Resolution = SourceExpressionResolutionPayloadV2Json;
static constexpr auto SOURCE_EXPRESSION_RESOLUTION = named_table<Resolution>(
    "struct SourceExpressionResolutionPayloadV2Json",
    field("expressionId", &Resolution::expression_id),
    field("styleFilePath", &Resolution::style_file_path),
    field("selectorNames", &Resolution::selector_names),
    field("finiteValues", &Resolution::finite_values), CERTAINTY_FIELDS<Resolution>,
    VALUE_CONSTRAINT_FIELDS<Resolution>, CLOSING_FIELDS<Resolution>);

// The tag is read before the family's table, but the table lists it too, so
// that a "kind" given twice fails as any repeated key does.
template <class Payload> static constexpr auto family_result_table(std::string_view tag) {
  using Result = FamilyQueryResultV2Json<Payload>;
  return json_record::table<Result>(
      json_record::constant("kind", tag), field("filePath", &Result::file_path),
      field("queryId", &Result::query_id), field("payload", &Result::payload));
}

static constexpr std::array<std::string_view, 3> QUERY_RESULT_KINDS = {
    "expression-semantics", "source-expression-resolution", "selector-usage"};

static constexpr auto QUERY_RESULT_FORM = json_record::tagged_form(
    "kind", QUERY_RESULT_KINDS, family_result_table<Semantics>(QUERY_RESULT_KINDS[0]),
    family_result_table<Resolution>(QUERY_RESULT_KINDS[1]),
    family_result_table<Usage>(QUERY_RESULT_KINDS[2]));

using Position = TextPositionJsonV2Json;
static constexpr auto TEXT_POSITION =
    named_table<Position>("struct TextPositionJsonV2Json", field("line", &Position::line),
                          field("character", &Position::character));

using Range = TextRangeJsonV2Json;
static constexpr auto TEXT_RANGE = named_table<Range>(
    "struct TextRangeJsonV2Json", field("start", &Range::start), field("end", &Range::end));

using Edit = PlannedTextEditJsonV2Json;
static constexpr auto PLANNED_EDIT =
    named_table<Edit>("struct PlannedTextEditJsonV2Json", field("uri", &Edit::uri),
                      field("range", &Edit::range), field("newText", &Edit::new_text));

using Plan = TextRewritePlanJsonV2Json;
static constexpr auto REWRITE_PLAN =
    named_table<Plan>("struct TextRewritePlanJsonV2Json", field("target", &Plan::target),
                      field("edits", &Plan::edits));

using Report = CheckerReportJsonV1Json;
static constexpr auto CHECKER_REPORT =
    named_table<Report>("struct CheckerReportJsonV1Json", field("version", &Report::version),
                        field("findings", &Report::findings), field("summary", &Report::summary));

using Output = EngineOutputV2Json;
static constexpr auto ENGINE_OUTPUT = named_table<Output>(
    "struct EngineOutputV2Json", field("version", &Output::version),
    field("queryResults", &Output::query_results), field("rewritePlans", &Output::rewrite_plans),
    field("checkerReport", &Output::checker_report));

static void read_json(JsonReader& reader, Usage& usage) {
  json_record::read_object(reader, usage, SELECTOR_USAGE);
}

static void read_json(JsonReader& reader, Step& step) {
  json_record::read_object(reader, step, DERIVATION_STEP);
}

static void read_json(JsonReader& reader, Derivation& derivation) {
  json_record::read_object(reader, derivation, DERIVATION);
}

static void read_json(JsonReader& reader, Node& node) {
  json_record::read_object(reader, node, PROVENANCE_NODE);
}

static void read_json(JsonReader& reader, Tree& tree) {
  json_record::read_object(reader, tree, PROVENANCE_TREE);
}

static void read_json(JsonReader& reader, Semantics& semantics) {
  json_record::read_object(reader, semantics, EXPRESSION_SEMANTICS);
}

static void read_json(JsonReader& reader, Resolution& resolution) {
  json_record::read_object(reader, resolution, SOURCE_EXPRESSION_RESOLUTION);
}

static void read_json(JsonReader& reader, QueryResultV2Json& result) {
  json_record::read_tagged(reader, result, QUERY_RESULT_FORM,
                           "internally tagged enum QueryResultV2Json");
}

static void read_json(JsonReader& reader, Position& position) {
  json_record::read_object(reader, position, TEXT_POSITION);
}

static void read_json(JsonReader& reader, Range& range) {
  json_record::read_object(reader, range, TEXT_RANGE);
}

static void read_json(JsonReader& reader, Edit& edit) {
  json_record::read_object(reader, edit, PLANNED_EDIT);
}

static void read_json(JsonReader& reader, Plan& plan) {
  json_record::read_object(reader, plan, REWRITE_PLAN);
}

static void read_json(JsonReader& reader, Report& report) {
  json_record::read_object(reader, report, CHECKER_REPORT);
}

static void read_json(JsonReader& reader, Output& output) {
  json_record::read_object(reader, output, ENGINE_OUTPUT);
}

tl::expected<EngineOutputV2Json, json_reader::JsonReadError>
read_engine_output_json(std::string_view text) {
  return json_record::read_record<EngineOutputV2Json>(text);
}

}  // namespace engine_input_producers::engine_contract_v2_idl_generated
