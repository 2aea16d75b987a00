#include "zavel-parser/src/summaries.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

namespace zavel_parser::summaries {
void write_json(json_writer::JsonSink& sink, const ZavelParserLexTokenV0& token) {
  sink.begin_object();
  write_member(sink, "kind", token.kind);
  write_member(sink, "text", token.text);
  write_member(sink, "start", token.start);
  write_member(sink, "end", token.end);
  sink.end_object();
}

void write_json(json_writer::JsonSink& sink, const ZavelParserLexSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", summary.schema_version);
  write_member(sink, "product", summary.product);
  write_member(sink, "dialect", summary.dialect);
  sink.key("tokens");
  sink.begin_array();
  for (const ZavelParserLexTokenV0& token : summary.tokens) write_json(sink, token);
  sink.end_array();
  write_member(sink, "parserErrorCount", summary.parser_error_count);
  sink.end_object();
}

nlohmann::ordered_json to_json(const ZavelParserLexTokenV0& token) {
  return json_writer::to_tree(token);
}
nlohmann::ordered_json to_json(const ZavelParserLexSummaryV0& summary) {
  return json_writer::to_tree(summary);
}

}  // namespace zavel_parser::summaries
