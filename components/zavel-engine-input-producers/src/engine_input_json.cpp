// Reading the engine input's wire records and documents, and writing the
// location records the producers emit.

#include "zavel-engine-input-producers/src/engine_input.hpp"

#include "json_record/src/record.hpp"

#include <utility>

namespace engine_input_producers {

using json_record::field;
using json_record::JsonReader;

static constexpr auto POSITION =
    json_record::positional_table<PositionV2>("struct PositionV2", field("line", &PositionV2::line),
                                              field("character", &PositionV2::character));

static constexpr auto RANGE = json_record::positional_table<RangeV2>(
    "struct RangeV2", field("start", &RangeV2::start), field("end", &RangeV2::end));

// Output is an object even for a position that was read from a tuple.
void write_json(json_writer::JsonSink& sink, const PositionV2& position) {
  json_record::write_object(sink, position, POSITION);
}
void write_json(json_writer::JsonSink& sink, const RangeV2& range) {
  json_record::write_object(sink, range, RANGE);
}
// File-local, unlike the writer: other code can write a position, but reads one only as part of a
// document.
static void read_json(JsonReader& reader, PositionV2& position) {
  json_record::read_object(reader, position, POSITION);
}
static void read_json(JsonReader& reader, RangeV2& range) {
  json_record::read_object(reader, range, RANGE);
}

// The documents and every record inside them also read as tuples: callers
// that serialise records positionally hand them over that way.

static constexpr auto BEM_SUFFIX = json_record::positional_table<BemSuffixInfoV2>(
    "struct BemSuffixInfoV2", field("rawTokenRange", &BemSuffixInfoV2::raw_token_range));

using Selector = StyleSelectorV2;
// The entries must follow the declaration order of `StyleSelectorV2`, since a tuple is matched by
// place alone: its fourth value is the range. A field added in the middle would shift every later
// value for callers that send tuples. A selector without `canonicalName` still reads, but
// `is_canonical` is then false whatever its view kind.
static constexpr auto SELECTOR = json_record::positional_table<Selector>(
    "struct StyleSelectorV2", field("name", &Selector::name),
    field("viewKind", &Selector::view_kind), field("canonicalName", &Selector::canonical_name),
    field("range", &Selector::range), field("nestedSafety", &Selector::nested_safety),
    field("composes", &Selector::composes), field("bemSuffix", &Selector::bem_suffix));

// With a single field the tuple form has two brackets: in [[...]] the outer array is the document
// and the inner one its list of selectors. An empty style is {"selectors": []} or [[]], not [].
static constexpr auto STYLE_DOCUMENT = json_record::positional_table<StyleDocumentV2>(
    "struct StyleDocumentV2", field("selectors", &StyleDocumentV2::selectors));

using Expression = ClassExpressionInputV2;
// Again in declaration order for tuples. The last three fields are optional; `id`, `kind`,
// `scssModulePath` and `range` must be given.
static constexpr auto EXPRESSION = json_record::positional_table<Expression>(
    "struct ClassExpressionInputV2", field("id", &Expression::id), field("kind", &Expression::kind),
    field("scssModulePath", &Expression::scss_module_path), field("range", &Expression::range),
    field("className", &Expression::class_name),
    field("rootBindingDeclId", &Expression::root_binding_decl_id),
    field("accessPath", &Expression::access_path));

static constexpr auto SOURCE_DOCUMENT = json_record::positional_table<SourceDocumentV2>(
    "struct SourceDocumentV2", field("classExpressions", &SourceDocumentV2::class_expressions));

// The wrapping array is needed here too: a suffix over the range [[1, 2], [1, 5]] is the tuple
// [[[1, 2], [1, 5]]].
static void read_json(JsonReader& reader, BemSuffixInfoV2& suffix) {
  json_record::read_object(reader, suffix, BEM_SUFFIX);
}
static void read_json(JsonReader& reader, StyleSelectorV2& selector) {
  json_record::read_object(reader, selector, SELECTOR);
}
void read_json(JsonReader& reader, StyleDocumentV2& document) {
  json_record::read_object(reader, document, STYLE_DOCUMENT);
}
static void read_json(JsonReader& reader, ClassExpressionInputV2& expression) {
  json_record::read_object(reader, expression, EXPRESSION);
}
// This and the style overload are visible outside because validation reads the document texts with
// them, after the wire records around them have been read.
void read_json(JsonReader& reader, SourceDocumentV2& document) {
  json_record::read_object(reader, document, SOURCE_DOCUMENT);
}

}  // namespace engine_input_producers

namespace engine_input_producers::engine_contract_v2_idl_generated {

using json_record::field;
using json_record::JsonReader;

using Workspace = EngineWorkspaceV1Json;
// The wire records use named tables, matched by key; the tuple form is kept for the documents and
// the records inside them. `classnameTransform` must be one of the five texts listed beside its
// enum, such as "camelCase" for `CamelCase`.
static constexpr auto WORKSPACE = json_record::named_table<Workspace>(
    "struct EngineWorkspaceV1Json", field("root", &Workspace::root),
    field("classnameTransform", &Workspace::classname_transform),
    field("settingsKey", &Workspace::settings_key));

using Source = SourceAnalysisInputV2Json;
// `document` is taken as text, so a source whose document lacks `classExpressions` passes this
// table and fails only in `SourceAnalysisInputV2::try_from`.
static constexpr auto SOURCE = json_record::named_table<Source>(
    "struct SourceAnalysisInputV2Json", field("filePath", &Source::file_path),
    field("document", &Source::document), field("bindingGraph", &Source::binding_graph));

using Style = StyleAnalysisInputV2Json;
static constexpr auto STYLE = json_record::named_table<Style>(
    "struct StyleAnalysisInputV2Json", field("filePath", &Style::file_path),
    field("source", &Style::source), field("document", &Style::document));

using Facts = StringTypeFactsV2Json;
// Only `kind` is required, so {"kind": "top"} is a complete record; the other ten fields are
// optional, and null counts as absent.
static constexpr auto FACTS = json_record::named_table<Facts>(
    "struct StringTypeFactsV2Json", field("kind", &Facts::kind), field("values", &Facts::values),
    field("constraintKind", &Facts::constraint_kind), field("prefix", &Facts::prefix),
    field("suffix", &Facts::suffix), field("minLen", &Facts::min_len),
    field("maxLen", &Facts::max_len), field("charMust", &Facts::char_must),
    field("charMay", &Facts::char_may),
    field("mayIncludeOtherChars", &Facts::may_include_other_chars),
    field("provenance", &Facts::provenance));

using Block = TypeFactControlFlowBlockV2Json;
// `id`, `kind`, `transferKind`, `successorBlockIds` and `boundaryEffect` are required. A block
// with no successor must therefore still give an empty list.
static constexpr auto BLOCK = json_record::named_table<Block>(
    "struct TypeFactControlFlowBlockV2Json", field("id", &Block::id), field("kind", &Block::kind),
    field("transferKind", &Block::transfer_kind),
    field("successorBlockIds", &Block::successor_block_ids),
    field("symbolOrdinal", &Block::symbol_ordinal), field("variableName", &Block::variable_name),
    field("expressionKind", &Block::expression_kind),
    field("boundaryEffect", &Block::boundary_effect), field("facts", &Block::facts));

using Graph = TypeFactControlFlowGraphV2Json;
// Two blocks with the same id pass this table; `EngineInputV2::try_from` refuses them later, when
// it sees the whole graph.
static constexpr auto GRAPH = json_record::named_table<Graph>(
    "struct TypeFactControlFlowGraphV2Json", field("entryBlockId", &Graph::entry_block_id),
    field("blocks", &Graph::blocks));

using TypeFact = TypeFactEntryV2Json;
// An entry without `controlFlowGraph` is exempt from the rule that file path and expression id be
// unique.
static constexpr auto TYPE_FACT = json_record::named_table<TypeFact>(
    "struct TypeFactEntryV2Json", field("filePath", &TypeFact::file_path),
    field("expressionId", &TypeFact::expression_id), field("facts", &TypeFact::facts),
    field("controlFlowGraph", &TypeFact::control_flow_graph));

using Input = EngineInputV2Json;
// All five keys are required, so an input without styles or type facts still gives empty lists for
// them.
static constexpr auto INPUT = json_record::named_table<Input>(
    "struct EngineInputV2Json", field("version", &Input::version),
    field("workspace", &Input::workspace), field("sources", &Input::sources),
    field("styles", &Input::styles), field("typeFacts", &Input::type_facts));

static void read_json(JsonReader& reader, EngineWorkspaceV1Json& workspace) {
  json_record::read_object(reader, workspace, WORKSPACE);
}
static void read_json(JsonReader& reader, SourceAnalysisInputV2Json& source) {
  json_record::read_object(reader, source, SOURCE);
}
static void read_json(JsonReader& reader, StyleAnalysisInputV2Json& style) {
  json_record::read_object(reader, style, STYLE);
}
static void read_json(JsonReader& reader, StringTypeFactsV2Json& facts) {
  json_record::read_object(reader, facts, FACTS);
}
static void read_json(JsonReader& reader, TypeFactControlFlowBlockV2Json& block) {
  json_record::read_object(reader, block, BLOCK);
}
static void read_json(JsonReader& reader, TypeFactControlFlowGraphV2Json& graph) {
  json_record::read_object(reader, graph, GRAPH);
}
static void read_json(JsonReader& reader, TypeFactEntryV2Json& type_fact) {
  json_record::read_object(reader, type_fact, TYPE_FACT);
}
// Takes a reader that may already stand inside a larger request, whereas `read_engine_input_json`
// starts from a text of its own.
void read_json(JsonReader& reader, EngineInputV2Json& input) {
  json_record::read_object(reader, input, INPUT);
}

tl::expected<EngineInputV2Json, json_reader::JsonReadError>
read_engine_input_json(std::string_view text) {
  return json_record::read_record<EngineInputV2Json>(text);
}

}  // namespace engine_input_producers::engine_contract_v2_idl_generated

namespace engine_input_producers {

// Joins two stages with different errors: reading the wire form fails with a structured error,
// described as text here, while validation already returns text. A failure in the first stage ends
// the call before any document is looked at.
tl::expected<EngineInputV2, std::string> read_engine_input(std::string_view text) {
  // The namespace is spelled out because the header brings only some of the wire types into the
  // outer namespace, not this function.
  auto input = engine_contract_v2_idl_generated::read_engine_input_json(text);
  if (!input) return tl::make_unexpected(json_reader::describe(input.error()));
  // Validation takes the wire input by value, so it is moved in rather than copied, and `input`
  // must not be read afterwards.
  return EngineInputV2::try_from(std::move(*input));
}

}  // namespace engine_input_producers
