// Reading the engine input from its JSON document.

#include "zavel-resolver/src/engine_input.hpp"

#include "json_reader/src/document_reading.hpp"

#include <utility>

namespace zavel_resolver::engine_input {
namespace {

using json_reader::document::child_path;
using json_reader::document::expect_object;
using json_reader::document::Json;
using json_reader::document::member;
using json_reader::document::optional_member;
using json_reader::document::read_list;
using json_reader::document::read_text;

// The optional text at `key`: absent and null both read as none.
std::optional<std::string> read_optional_text(const Json& object, const std::string& path,
                                              std::string_view key) {
  const Json* value = optional_member(object, key);
  if (!value) return std::nullopt;
  return read_text(*value, child_path(path, key));
}

ClassExpressionInputV2 read_class_expression(const Json& value, const std::string& path) {
  expect_object(value, path);
  ClassExpressionInputV2 expression{
      .id = read_text(member(value, path, "id"), child_path(path, "id")),
      .kind = read_text(member(value, path, "kind"), child_path(path, "kind")),
      .scss_module_path =
          read_text(member(value, path, "scssModulePath"), child_path(path, "scssModulePath")),
      .class_name = read_optional_text(value, path, "className"),
      .root_binding_decl_id = read_optional_text(value, path, "rootBindingDeclId"),
  };
  if (const Json* access_path = optional_member(value, "accessPath")) {
    expression.access_path = read_list(*access_path, child_path(path, "accessPath"), read_text);
  }
  return expression;
}

SourceAnalysisInputV2 read_source(const Json& value, const std::string& path) {
  expect_object(value, path);
  const std::string document_path = child_path(path, "document");
  const Json& document = expect_object(member(value, path, "document"), document_path);
  return {.class_expressions =
              read_list(member(document, document_path, "classExpressions"),
                        child_path(document_path, "classExpressions"), read_class_expression)};
}

// Any JSON value may stand in a "composes" list; only two members of an
// object are asked about, and nothing of the value is copied.
ComposesEntryV2 read_composes_entry(const Json& value, const std::string&) {
  if (!value.is_object()) return {};
  const Json* from_global = optional_member(value, "fromGlobal");
  const Json* from = optional_member(value, "from");
  return {.is_from_global = from_global && from_global->is_boolean() && from_global->get<bool>(),
          .from =
              from && from->is_string() ? std::optional(from->get<std::string>()) : std::nullopt};
}

StyleSelectorV2 read_selector(const Json& value, const std::string& path) {
  expect_object(value, path);
  StyleSelectorV2 selector{
      .name = read_text(member(value, path, "name"), child_path(path, "name")),
      .canonical_name = read_optional_text(value, path, "canonicalName"),
  };
  if (const Json* composes = optional_member(value, "composes")) {
    selector.composes = read_list(*composes, child_path(path, "composes"), read_composes_entry);
  }
  return selector;
}

StyleAnalysisInputV2 read_style(const Json& value, const std::string& path) {
  expect_object(value, path);
  const std::string document_path = child_path(path, "document");
  const Json& document = expect_object(member(value, path, "document"), document_path);
  return {.file_path = read_text(member(value, path, "filePath"), child_path(path, "filePath")),
          .selectors = read_list(member(document, document_path, "selectors"),
                                 child_path(document_path, "selectors"), read_selector)};
}

TypeFactEntryV2 read_type_fact(const Json& value, const std::string& path) {
  expect_object(value, path);
  return {.expression_id =
              read_text(member(value, path, "expressionId"), child_path(path, "expressionId"))};
}

EngineInputV2 read_input(const Json& document) {
  const std::string path;
  expect_object(document, path);
  return {.version = read_text(member(document, path, "version"), "version"),
          .sources = read_list(member(document, path, "sources"), "sources", read_source),
          .styles = read_list(member(document, path, "styles"), "styles", read_style),
          .type_facts =
              read_list(member(document, path, "typeFacts"), "typeFacts", read_type_fact)};
}

}  // namespace

tl::expected<EngineInputV2, std::string> read_engine_input(std::string_view json_text) {
  return json_reader::document::read_checked_document(json_text, read_input);
}

}  // namespace zavel_resolver::engine_input
