// Throughput of the JSON text writer on a report shaped like the runner's
// largest ones: the lex report of an application-sized style sheet, one small
// object of short strings and integers per token, closed by the sheet itself
// as one long string full of escapes, in the pretty layout. Figures are bytes
// of JSON text per second; both the in-memory text and the stream through a
// fixed buffer should stay at or above 500 MB/s on one core.
#include "fixture.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/parse.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace {

using zavel_syntax::StyleDialect;

void write_lex_like_report(json_writer::JsonSink& sink, std::string_view source,
                           const zavel_parser::parse::TokenizeResult& tokens) {
  sink.begin_object();
  sink.key("schemaVersion");
  sink.string("0");
  sink.key("product");
  sink.string("zavel-parser.lex-result");
  sink.key("dialect");
  sink.string("css");
  sink.key("tokens");
  sink.begin_array();
  for (const zavel_parser::lex::Token& token : tokens.tokens) {
    sink.begin_object();
    sink.key("kind");
    sink.string(zavel_syntax::kind_name(token.kind));
    sink.key("text");
    sink.string(token.text());
    sink.key("start");
    sink.unsigned_integer(token.range.start);
    sink.key("end");
    sink.unsigned_integer(token.range.end);
    sink.end_object();
  }
  sink.end_array();
  sink.key("source");
  sink.string(source);
  sink.key("parserErrorCount");
  sink.unsigned_integer(tokens.diagnostics.size());
  sink.end_object();
}

// An output that drops what it is given, so that the stream figure is the
// writer's own.
class DiscardingBuffer final : public std::streambuf {
protected:
  std::streamsize xsputn(const char*, std::streamsize size) override { return size; }
  int_type overflow(int_type byte) override { return traits_type::not_eof(byte); }
};

void BM_JsonWriter(benchmark::State& state, bool is_streamed) {
  const std::optional<std::string> source = zavel_bench::read_fixture("app.css");
  if (!source) {
    state.SkipWithError("fixture missing under bench/fixtures/");
    return;
  }
  const auto tokens = zavel_parser::parse::tokenize(*source, StyleDialect::Css);
  json_writer::TextWriter sized(json_writer::Layout::Pretty);
  write_lex_like_report(sized, *source, tokens);
  const std::size_t text_size = sized.text().size();
  DiscardingBuffer discarded;
  std::ostream out(&discarded);
  for (auto _ : state) {
    if (is_streamed) {
      json_writer::StreamWriter writer(json_writer::Layout::Pretty, out);
      write_lex_like_report(writer, *source, tokens);
      writer.flush();
    } else {
      json_writer::TextWriter writer(json_writer::Layout::Pretty);
      write_lex_like_report(writer, *source, tokens);
      benchmark::DoNotOptimize(writer.text().data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text_size));
}

BENCHMARK_CAPTURE(BM_JsonWriter, text, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_JsonWriter, stream, true)->Unit(benchmark::kMillisecond);

}  // namespace
