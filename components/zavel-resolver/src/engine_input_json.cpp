// Reading the engine input from its JSON document.

#include "zavel-resolver/src/engine_input.hpp"

#include "json_record/src/record.hpp"

#include <utility>

namespace zavel_resolver::engine_input {

using json_reader::JsonValueKind;
using json_record::field;
using json_record::JsonReader;

namespace {

// A source keeps its class expressions, and a style its selectors, one object
// down in a "document" of which nothing else is read. The records hold the
// list itself, so the wrapper object is read here and left behind.
template <class Item, const std::string_view& KEY> struct DocumentListCodec {
  struct Document {
    std::vector<Item> items{};
  };
  static constexpr auto DOCUMENT = json_record::table<Document>(field(KEY, &Document::items));

  static void read(JsonReader& reader, std::vector<Item>& items) {
    Document document;
    json_record::read_object(reader, document, DOCUMENT);
    items = std::move(document.items);
  }
};

constexpr std::string_view CLASS_EXPRESSIONS = "classExpressions";
constexpr std::string_view SELECTORS = "selectors";

}  // namespace

using Expression = ClassExpressionInputV2;
static constexpr auto EXPRESSION =
    json_record::table<Expression>(field("id", &Expression::id), field("kind", &Expression::kind),
                                   field("scssModulePath", &Expression::scss_module_path),
                                   field("className", &Expression::class_name),
                                   field("rootBindingDeclId", &Expression::root_binding_decl_id),
                                   field("accessPath", &Expression::access_path));

static constexpr auto SOURCE = json_record::table<SourceAnalysisInputV2>(
    field("document", &SourceAnalysisInputV2::class_expressions,
          DocumentListCodec<Expression, CLASS_EXPRESSIONS>{}));

static constexpr auto SELECTOR = json_record::table<StyleSelectorV2>(
    field("name", &StyleSelectorV2::name), field("canonicalName", &StyleSelectorV2::canonical_name),
    field("composes", &StyleSelectorV2::composes));

static constexpr auto STYLE = json_record::table<StyleAnalysisInputV2>(
    field("filePath", &StyleAnalysisInputV2::file_path),
    field("document", &StyleAnalysisInputV2::selectors,
          DocumentListCodec<StyleSelectorV2, SELECTORS>{}));

static constexpr auto TYPE_FACT =
    json_record::table<TypeFactEntryV2>(field("expressionId", &TypeFactEntryV2::expression_id));

static constexpr auto INPUT = json_record::table<EngineInputV2>(
    field("version", &EngineInputV2::version), field("sources", &EngineInputV2::sources),
    field("styles", &EngineInputV2::styles), field("typeFacts", &EngineInputV2::type_facts));

static void read_json(JsonReader& reader, ClassExpressionInputV2& expression) {
  json_record::read_object(reader, expression, EXPRESSION);
}

static void read_json(JsonReader& reader, SourceAnalysisInputV2& source) {
  json_record::read_object(reader, source, SOURCE);
}

// Any JSON value may stand in a "composes" list: of an object only whether
// "fromGlobal" is the value true and "from" when it is a text are kept, a
// repeated key counting with its last value; anything else is passed over.
static void read_json(JsonReader& reader, ComposesEntryV2& entry) {
  if (reader.peek_kind() != JsonValueKind::Object) {
    reader.skip_value();
    return;
  }
  reader.begin_object();
  while (const auto key = reader.next_key()) {
    const JsonValueKind kind = reader.peek_kind();
    if (*key == "fromGlobal" && kind == JsonValueKind::Boolean) {
      entry.is_from_global = reader.read_boolean();
    } else if (*key == "from" && kind == JsonValueKind::String) {
      entry.from = reader.read_string();
    } else {
      if (*key == "fromGlobal") entry.is_from_global = false;
      if (*key == "from") entry.from.reset();
      reader.skip_value();
    }
  }
}

static void read_json(JsonReader& reader, StyleSelectorV2& selector) {
  json_record::read_object(reader, selector, SELECTOR);
}

static void read_json(JsonReader& reader, StyleAnalysisInputV2& style) {
  json_record::read_object(reader, style, STYLE);
}

static void read_json(JsonReader& reader, TypeFactEntryV2& type_fact) {
  json_record::read_object(reader, type_fact, TYPE_FACT);
}

static void read_json(JsonReader& reader, EngineInputV2& input) {
  json_record::read_object(reader, input, INPUT);
}

tl::expected<EngineInputV2, std::string> read_engine_input(std::string_view json_text) {
  return json_record::read_record<EngineInputV2>(json_text).map_error(json_reader::describe);
}

}  // namespace zavel_resolver::engine_input
