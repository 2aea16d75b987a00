#include "veridrive/src/main/modes.hpp"

#include "veridrive/src/main/dialect.hpp"
#include "veridrive/src/main/input.hpp"
#include "zavel-query/src/style/parser_facade.hpp"

#include <algorithm>
#include <iterator>

namespace veridrive::main::modes {
namespace {

using error::RunError;
using error::RunnerMessage;
using error::RunResult;

template <class Record> RunResult<Record> read_mode_input(std::string_view input_text) {
  return input::read_input<Record>(input_text).map_error([](json_reader::JsonReadError error) {
    return RunError(std::move(error));
  });
}

RunResult<zavel_syntax::StyleDialect> parse_dialect(std::string_view text) {
  return dialect::parse_zavel_parser_style_dialect(text).map_error(
      [](std::string message) { return RunError(RunnerMessage{std::move(message)}); });
}

// A parser mode: reads a style text and its dialect, checks the dialect before
// anything is read as style, and has `write_report` report on the text.
template <class Input, auto write_report>
RunResult<void> run_parser_mode(std::string input_text, json_writer::JsonSink& report) {
  auto input = read_mode_input<Input>(input_text);
  // The record holds its own copy of the style text: the input's text, about
  // as large, is freed before the report, the run's peak, is made.
  std::string().swap(input_text);
  if (!input) return tl::make_unexpected(std::move(input.error()));
  auto dialect = parse_dialect(input->dialect);
  if (!dialect) return tl::make_unexpected(std::move(dialect.error()));
  write_report(report, input->style_source, *dialect);
  return {};
}

namespace parser_facade = zavel_query::style::parser_facade;

constexpr Mode MODES[] = {
    {"zavel-parser-lex", run_parser_mode<input::ZavelParserLexInputV0,
                                         parser_facade::write_zavel_query_zavel_parser_lex>},
    {"zavel-parser-style-facts",
     run_parser_mode<input::ZavelParserStyleFactsInputV0,
                     parser_facade::write_zavel_query_zavel_parser_style_facts>},
    {"zavel-parser-css-modules-intermediate",
     run_parser_mode<input::ZavelParserCssModulesIntermediateInputV0,
                     parser_facade::write_zavel_query_zavel_parser_css_modules_intermediate>},
};

}  // namespace

std::span<const Mode> all_modes() { return MODES; }

const Mode* find_mode(std::string_view name) {
  const auto found = std::ranges::find(MODES, name, &Mode::name);
  return found == std::end(MODES) ? nullptr : found;
}

}  // namespace veridrive::main::modes
