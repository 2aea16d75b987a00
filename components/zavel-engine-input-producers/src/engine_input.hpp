// The engine input: the one versioned record through which a caller hands a
// whole analysis problem to the engine (script and markup sources with their
// class-name expressions, style files with their selectors, and the type
// facts the outside type checker derived for the expressions). It comes in
// two forms. The wire records, named with a `Json` suffix, are read strictly
// from the caller's JSON; their two documents stay text there, because the
// input is read by callers that only pass it on, and validation (in
// `validation`) reads them into the validated `EngineInputV2` that every
// producer takes.
//
// Invariants: keys are matched exactly and unknown keys are ignored at every
// level; a required key must be present and a key may not repeat; an optional
// key may be absent or null, both meaning not given. Every failure names the
// path of the value and its line and column in the whole input, documents
// included. Records are plain values: producers borrow an input and never
// change it.
#pragma once

#include "base/src/enum_text.hpp"
#include "json_reader/src/json_reader.hpp"
#include "json_record/src/json_text.hpp"

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tl/expected.hpp>

namespace json_writer {
class JsonSink;
}

namespace engine_input_producers {

/// A place in a source; the producers write it too.
struct PositionV2 {
  uint64_t line = 0;
  uint64_t character = 0;
  auto operator<=>(const PositionV2&) const = default;
};

struct RangeV2 {
  PositionV2 start{};
  PositionV2 end{};
  auto operator<=>(const RangeV2&) const = default;  // start first, then end
};

/// "line" before "character", "start" before "end", as plain numbers.
void write_json(json_writer::JsonSink& sink, const PositionV2& position);
void write_json(json_writer::JsonSink& sink, const RangeV2& range);

struct BemSuffixInfoV2 {
  RangeV2 raw_token_range{};  // where the suffix token stands
  bool operator==(const BemSuffixInfoV2&) const = default;
};

/// One selector view of a style file.
struct StyleSelectorV2 {
  std::string name{};
  std::string view_kind{};
  std::optional<std::string> canonical_name{};
  RangeV2 range{};
  std::optional<std::string> nested_safety{};  // copied into selector-usage records
  /// The composes declarations as written; the selector-usage producers read
  /// the objects among them.
  std::optional<std::vector<json_record::JsonText>> composes{};
  std::optional<BemSuffixInfoV2> bem_suffix{};

  /// A canonical selector is the view of kind exactly "canonical" that names
  /// its canonical name.
  bool is_canonical() const { return view_kind == "canonical" && canonical_name.has_value(); }
  bool operator==(const StyleSelectorV2&) const = default;
};

struct StyleDocumentV2 {
  std::vector<StyleSelectorV2> selectors{};  // source order
  bool operator==(const StyleDocumentV2&) const = default;
};

/// One class-name expression in a script or markup source.
struct ClassExpressionInputV2 {
  std::string id{};  // the key type facts use
  std::string kind{};
  std::string scss_module_path{};  // matched against a style's path
  RangeV2 range{};
  std::optional<std::string> class_name{};
  std::optional<std::string> root_binding_decl_id{};
  std::optional<std::vector<std::string>> access_path{};
  bool operator==(const ClassExpressionInputV2&) const = default;
};

struct SourceDocumentV2 {
  std::vector<ClassExpressionInputV2> class_expressions{};  // source order
  bool operator==(const SourceDocumentV2&) const = default;
};

/// The two documents read from their JSON, as an object or as an array of
/// their fields in declaration order (a tuple), the records inside them
/// likewise.
void read_json(json_reader::JsonReader& reader, StyleDocumentV2& document);
void read_json(json_reader::JsonReader& reader, SourceDocumentV2& document);

}  // namespace engine_input_producers

namespace engine_input_producers::engine_contract_v2_idl_generated {

/// How CSS Modules class names are exposed to scripts.
enum class ClassnameTransformModeJson : uint8_t {
  AsIs,
  CamelCase,
  CamelCaseOnly,
  Dashes,
  DashesOnly
};
constexpr std::array<std::string_view, 5> enum_texts(ClassnameTransformModeJson) {
  return {"asIs", "camelCase", "camelCaseOnly", "dashes", "dashesOnly"};
}

/// Checked for its shape; validation drops it.
struct EngineWorkspaceV1Json {
  std::string root{};
  ClassnameTransformModeJson classname_transform = ClassnameTransformModeJson::AsIs;
  std::string settings_key{};
  bool operator==(const EngineWorkspaceV1Json&) const = default;
};

struct SourceAnalysisInputV2Json {
  std::string file_path{};
  json_record::JsonText document{};                      // a `SourceDocumentV2`, read by validation
  std::optional<json_record::JsonText> binding_graph{};  // passed over
  bool operator==(const SourceAnalysisInputV2Json&) const = default;
};

struct StyleAnalysisInputV2Json {
  std::string file_path{};  // the key expressions and composes find the style by
  std::optional<std::string> source{};
  json_record::JsonText document{};  // a `StyleDocumentV2`, read by validation
  bool operator==(const StyleAnalysisInputV2Json&) const = default;
};

/// An abstract description of a set of strings. Lengths count UTF-16 code
/// units. Kinds the engine does not read are kept as given.
struct StringTypeFactsV2Json {
  std::string kind{};  // "exact", "finiteSet", "constrained", "top", "unknown" or another
  std::optional<std::vector<std::string>> values{};
  std::optional<std::string> constraint_kind{};
  std::optional<std::string> prefix{};
  std::optional<std::string> suffix{};
  std::optional<uint64_t> min_len{};
  std::optional<uint64_t> max_len{};
  std::optional<std::string> char_must{};
  std::optional<std::string> char_may{};
  std::optional<bool> may_include_other_chars{};  // absent reads as false
  std::optional<std::string> provenance{};
  bool operator==(const StringTypeFactsV2Json&) const = default;
};

struct TypeFactControlFlowBlockV2Json {
  std::string id{};
  std::string kind{};
  std::string transfer_kind{};  // "assignFacts", "concatFacts" or another
  std::vector<std::string> successor_block_ids{};
  std::optional<uint64_t> symbol_ordinal{};
  std::optional<std::string> variable_name{};
  std::optional<std::string> expression_kind{};
  std::string boundary_effect{};
  std::optional<StringTypeFactsV2Json> facts{};
  bool operator==(const TypeFactControlFlowBlockV2Json&) const = default;
};

struct TypeFactControlFlowGraphV2Json {
  std::string entry_block_id{};
  std::vector<TypeFactControlFlowBlockV2Json> blocks{};
  bool operator==(const TypeFactControlFlowGraphV2Json&) const = default;
};

/// What the type checker knows of the value of one class-name expression.
struct TypeFactEntryV2Json {
  std::string file_path{};
  std::string expression_id{};
  StringTypeFactsV2Json facts{};
  std::optional<TypeFactControlFlowGraphV2Json> control_flow_graph{};
  bool operator==(const TypeFactEntryV2Json&) const = default;
};

struct EngineInputV2Json {
  std::string version{};  // any label; copied into every producer record
  EngineWorkspaceV1Json workspace{};
  std::vector<SourceAnalysisInputV2Json> sources{};
  std::vector<StyleAnalysisInputV2Json> styles{};
  std::vector<TypeFactEntryV2Json> type_facts{};
  bool operator==(const EngineInputV2Json&) const = default;
};

/// Reads the input as the next value of `reader`: the whole of a document, or
/// a member of a larger request, whose paths and places its failures then
/// carry.
void read_json(json_reader::JsonReader& reader, EngineInputV2Json& input);

/// Reads `text`, which holds exactly one engine input.
tl::expected<EngineInputV2Json, json_reader::JsonReadError>
read_engine_input_json(std::string_view text);

}  // namespace engine_input_producers::engine_contract_v2_idl_generated

namespace engine_input_producers {

using engine_contract_v2_idl_generated::EngineInputV2Json;
using engine_contract_v2_idl_generated::SourceAnalysisInputV2Json;
using engine_contract_v2_idl_generated::StringTypeFactsV2Json;
using engine_contract_v2_idl_generated::StyleAnalysisInputV2Json;
using engine_contract_v2_idl_generated::TypeFactEntryV2Json;

/// A validated source: its document alone. A class expression is tied to a
/// file only through the type facts that name it.
struct SourceAnalysisInputV2 {
  SourceDocumentV2 document{};

  /// Reads the source's document; a failure's path starts at the source
  /// ("document.classExpressions[2]"), its place is in the whole input.
  static tl::expected<SourceAnalysisInputV2, json_reader::JsonReadError>
  try_from(SourceAnalysisInputV2Json source);
  bool operator==(const SourceAnalysisInputV2&) const = default;
};

struct StyleAnalysisInputV2 {
  std::string file_path{};
  StyleDocumentV2 document{};
  std::optional<std::string> source{};

  /// As `SourceAnalysisInputV2::try_from`, for a style.
  static tl::expected<StyleAnalysisInputV2, json_reader::JsonReadError>
  try_from(StyleAnalysisInputV2Json style);
  bool operator==(const StyleAnalysisInputV2&) const = default;
};

/// The input every producer takes: every list in input order, the type facts
/// as the wire gave them.
struct EngineInputV2 {
  std::string version{};
  std::vector<SourceAnalysisInputV2> sources{};
  std::vector<StyleAnalysisInputV2> styles{};
  std::vector<TypeFactEntryV2Json> type_facts{};

  /// Validates `input`: the sources' documents in order, then the styles',
  /// the first failure described with its path from the input's root
  /// ("sources[1].document: missing field `classExpressions` at line 3 column
  /// 40"); then no two type facts with a control-flow graph may share their
  /// file path and expression id, since the flow analysis keys its results
  /// by them, and no graph may give one block id twice, since its flow nodes
  /// are named by them. No partial input is ever returned.
  static tl::expected<EngineInputV2, std::string> try_from(EngineInputV2Json input);
  bool operator==(const EngineInputV2&) const = default;
};

/// Reads and validates `text`, which holds exactly one engine input; a read
/// failure is described as `json_reader::describe` does.
tl::expected<EngineInputV2, std::string> read_engine_input(std::string_view text);

}  // namespace engine_input_producers
