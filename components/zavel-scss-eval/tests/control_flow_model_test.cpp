/*
 * Fixes the JSON of one control-flow block, its key names, their order and the escaping of quotes,
 * both for the text writer and for the tree built from the same block.
 */
#include "zavel-scss-eval/src/control_flow/model.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/tree.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zavel_scss_eval::control_flow::model {
namespace {

TEST(ControlFlowModel, BlockJsonKeysInOrder) {
  const ZavelScssEvalControlFlowBlockV0 block{.node_key = "scss-control:loop@4..31",
                                              .kind = ControlFlowBlockKind::Loop,
                                              .at_rule_name = "@each",
                                              .header_text = "$x in \"a\", b",
                                              .source_span_start = 4,
                                              .source_span_end = 31,
                                              .successor_count = 2,
                                              .has_back_edge = true};
  // In these raw strings the backslash before a quote is part of the expected JSON.
  const std::string expected =
      R"({"nodeKey":"scss-control:loop@4..31","kind":"loop","atRuleName":"@each",)"
      R"("headerText":"$x in \"a\", b","sourceSpanStart":4,"sourceSpanEnd":31,)"
      R"("successorCount":2,"hasBackEdge":true})";
  // Compact, because the expected text has no spaces between members.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, block);
  EXPECT_EQ(writer.take_text(), expected);
  // The tree must keep the written order as well; sorted keys would put atRuleName first.
  EXPECT_EQ(json_writer::to_tree(block).dump(), expected);
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::model
