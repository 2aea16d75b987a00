// The runner's reports and the server's summaries of the deepest sheets the
// parser accepts, on the smallest stack a product reads a sheet on.
#include "zavel-query/src/style/analyzed_graph.hpp"

#include "base/tests/run_on_stack.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-query/src/style/document_summary.hpp"
#include "zavel-query/src/style/parser_facade.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace zavel_query::nesting_limit_test {
namespace {

using zavel_syntax::StyleDialect;

std::string repeated(std::string_view unit, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += unit;
  return text;
}

TEST(NestingLimit, ReportsAndSummariesOfTheDeepestSheetsFitTheSmallestStack) {
  const std::size_t rules = zavel_parser::parse::MAX_NESTING_DEPTH / 2 - 300;
  const std::size_t groups = zavel_parser::parse::MAX_GROUP_NESTING_DEPTH + 100;
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      // @media levels past the limit.
      {"a.css", repeated("@media all {", 1100) + "a{color:red}" + repeated("}", 1100)},
      // Less rules, the deepest frames of the grammar's blocks, around a
      // value whose brackets pass the bound of a value's groups.
      {"a.less", repeated(".a {", rules) + "b:" + repeated("[", groups) + "1" +
                     repeated("]", groups) + ";" + repeated("}", rules)},
      // Nested style rules past the limit.
      {"a.scss", repeated("a {", 2000) + "b: c;" + repeated("}", 2000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const StyleDialect dialect = zavel_syntax::dialect_for_path(c.path);
    EXPECT_FALSE(zavel_parser::parse::parse(c.text, dialect).diagnostics.empty())
        << "the sheet reaches a limit";
    base::testing::run_on_stack(base::testing::SMALLEST_PRODUCT_STACK, [&] {
      for (const auto write :
           {style::parser_facade::write_zavel_query_zavel_parser_lex,
            style::parser_facade::write_zavel_query_zavel_parser_style_facts,
            style::parser_facade::write_zavel_query_zavel_parser_css_modules_intermediate}) {
        json_writer::TextWriter report(json_writer::Layout::Compact);
        write(report, c.text, dialect);
        EXPECT_FALSE(report.text().empty());
      }
      const auto summary =
          style::document_summary::summarize_zavel_query_style_document(c.path, c.text);
      json_writer::TextWriter written(json_writer::Layout::Compact);
      style::document_summary::write_json(written, summary);
      EXPECT_FALSE(written.text().empty());
      const auto graph =
          style::analyzed_graph::summarize_zavel_query_analyzed_graph(c.path, c.text);
      json_writer::TextWriter graph_written(json_writer::Layout::Compact);
      style::analyzed_graph::write_json(graph_written, graph);
      EXPECT_FALSE(graph_written.text().empty());
    });
  }
}

}  // namespace
}  // namespace zavel_query::nesting_limit_test
