// The «@else if» reading of control-flow blocks against the Sass compiler:
// an `@else` block declares two successors exactly when sass treats its
// header as a condition of its own.
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"

#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_scss_eval::control_flow::edge_ir {
namespace {

using zavel_scss_eval::testing::SassCase;

// `else_header` after a false `@if`, with $c set to `condition`: the else
// prints its rule unless it is conditional and its condition fails.
std::string chain(const std::string& else_header, const char* condition) {
  return std::string("$c: ") + condition + "; @if false { a { b: 1 } } @else " + else_header +
         " { a { b: 2 } }";
}

TEST(ControlFlowSass, ElseIfHeadersAgreeWithSass) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  // Headers that sass reads as «@else if» with any spelling of "if" and any
  // white space after it, or a condition glued to it, and the plain else.
  std::vector<std::string> headers{""};
  for (const char* keyword : {"if", "IF", "If", "iF"}) {
    for (const char* space : {" ", "\t", "\n", "  ", "\f", "\r\n", " \n\t ", "", "/**/"}) {
      for (const char* condition : {"$c", "not $c", "($c)", "$c == true"}) {
        headers.push_back(std::string(keyword) + space + condition);
      }
    }
  }
  std::vector<SassCase> cases;
  for (const std::string& header : headers) {
    cases.push_back({"source", chain(header, "true")});
    cases.push_back({"source", chain(header, "false")});
  }
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();

  std::size_t compared = 0;
  for (std::size_t index = 0; index < headers.size(); ++index) {
    SCOPED_TRACE(headers[index]);
    const nlohmann::json& when_true = (*answers)[2 * index];
    const nlohmann::json& when_false = (*answers)[2 * index + 1];
    if (!when_true.contains("css") || !when_false.contains("css")) continue;
    ++compared;
    const bool sass_branches = when_true["css"] != when_false["css"];
    const auto graph = build_scss_control_flow_graph(chain(headers[index], "true"),
                                                     zavel_syntax::StyleDialect::Scss);
    ASSERT_TRUE(graph);
    ASSERT_EQ(graph->blocks.size(), 2u);
    EXPECT_EQ(graph->blocks[1].block.successor_count, sass_branches ? 2u : 1u);
  }
  // Sass compiles nearly all of them, so the comparison is never vacuous.
  EXPECT_GE(compared * 10, headers.size() * 9);
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::edge_ir
