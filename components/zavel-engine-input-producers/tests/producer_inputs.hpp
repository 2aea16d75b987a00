// Small engine inputs for the producer families' tests, and the compact
// JSON text of a record as the families write it.
#pragma once

#include "zavel-engine-input-producers/src/engine_input.hpp"

#include "json_writer/src/json_writer.hpp"

#include <string>
#include <utility>
#include <vector>

namespace producer_inputs {

using engine_input_producers::ClassExpressionInputV2;
using engine_input_producers::EngineInputV2;
using engine_input_producers::StringTypeFactsV2Json;
using engine_input_producers::StyleAnalysisInputV2;
using engine_input_producers::TypeFactEntryV2Json;

template <class Record> std::string compact(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

inline ClassExpressionInputV2 expression(std::string id, std::string kind, std::string style_path) {
  return {.id = std::move(id), .kind = std::move(kind), .scss_module_path = std::move(style_path)};
}

/// Version "v7", one source per list of class expressions.
inline EngineInputV2 input_of(std::vector<std::vector<ClassExpressionInputV2>> sources) {
  EngineInputV2 input{.version = "v7"};
  for (auto& expressions : sources) {
    input.sources.push_back({.document = {.class_expressions = std::move(expressions)}});
  }
  return input;
}

/// A style whose selectors are canonical, each under its own name.
inline StyleAnalysisInputV2 style(std::string path, std::vector<std::string> canonical_names) {
  StyleAnalysisInputV2 style{.file_path = std::move(path)};
  for (std::string& name : canonical_names) {
    style.document.selectors.push_back(
        {.name = name, .view_kind = "canonical", .canonical_name = std::move(name)});
  }
  return style;
}

inline StringTypeFactsV2Json exact(std::string value) {
  return {.kind = "exact", .values = std::vector<std::string>{std::move(value)}};
}

inline TypeFactEntryV2Json type_fact(std::string file_path, std::string expression_id,
                                     StringTypeFactsV2Json facts) {
  return {.file_path = std::move(file_path),
          .expression_id = std::move(expression_id),
          .facts = std::move(facts)};
}

/// One expression "e1" of a.module.css, whose selectors are `names`, and
/// `facts` for it in src/a.tsx.
inline EngineInputV2 one_expression_input(std::vector<std::string> names,
                                          StringTypeFactsV2Json facts) {
  EngineInputV2 input = input_of({{expression("e1", "literal", "a.module.css")}});
  input.styles = {style("a.module.css", std::move(names))};
  input.type_facts = {type_fact("src/a.tsx", "e1", std::move(facts))};
  return input;
}

}  // namespace producer_inputs
