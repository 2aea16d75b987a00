#include "zavel-parser/src/summaries.hpp"

#include "json_writer/src/json_writer.hpp"

#include <nlohmann/json.hpp>

namespace zavel_parser::summaries {
namespace {

template <class Record> nlohmann::ordered_json write_tree(const Record& record) {
  json_writer::TreeWriter tree;
  write_json(tree, record);
  return tree.take();
}

}  // namespace

void write_json(json_writer::JsonSink& sink, const ZavelParserLexTokenV0& token) {
  sink.begin_object();
  sink.key("kind");
  sink.string(token.kind);
  sink.key("text");
  sink.string(token.text);
  sink.key("start");
  sink.unsigned_integer(token.start);
  sink.key("end");
  sink.unsigned_integer(token.end);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const ZavelParserLexSummaryV0& summary) {
  sink.begin_object();
  sink.key("schemaVersion");
  sink.string(summary.schema_version);
  sink.key("product");
  sink.string(summary.product);
  sink.key("dialect");
  sink.string(summary.dialect);
  sink.key("tokens");
  sink.begin_array();
  for (const ZavelParserLexTokenV0& token : summary.tokens) write_json(sink, token);
  sink.end_array();
  sink.key("parserErrorCount");
  sink.unsigned_integer(summary.parser_error_count);
  sink.end_object();
}

nlohmann::ordered_json to_json(const ZavelParserLexTokenV0& token) { return write_tree(token); }
nlohmann::ordered_json to_json(const ZavelParserLexSummaryV0& summary) {
  return write_tree(summary);
}

}  // namespace zavel_parser::summaries
