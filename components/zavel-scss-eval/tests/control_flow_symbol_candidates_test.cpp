#include "zavel-scss-eval/src/control_flow/symbol_candidates.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::symbol_candidates {
namespace control_flow_symbol_candidates_test {

using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

// The parts of the first node of `kind` in `source`, or none without one.
std::optional<VariableDeclarationParts> parts_of_first(std::string_view source,
                                                       StyleDialect dialect, SyntaxKind kind) {
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_only(source, dialect);
  std::vector<green_tree::SyntaxNode> pending{parse.syntax()->root()};
  while (!pending.empty()) {
    const green_tree::SyntaxNode node = pending.front();
    pending.erase(pending.begin());
    if (zavel_syntax::from_raw(node.kind()) == kind) {
      return cst_variable_declaration_parts(source, node);
    }
    const std::vector<green_tree::SyntaxNode> children = node.children();
    pending.insert(pending.begin(), children.begin(), children.end());
  }
  ADD_FAILURE() << "no node of the kind in " << source;
  return std::nullopt;
}

TEST(ControlFlowSymbolCandidates, DeclarationPartsSplitNameAndValue) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    std::optional<VariableDeclarationParts> parts;
  };
  for (const Case& c : std::vector<Case>{
           {"$a: 1 !default;", StyleDialect::Scss, {{"$a", 0, 2, "1 !default"}}},
           // The closing brace is outside the declaration: its node's end
           // ends the value.
           {".x { $b_c : 2 }", StyleDialect::Scss, {{"$b_c", 5, 9, "2"}}},
           {"$e: ;", StyleDialect::Scss, {{"$e", 0, 2, ""}}},
           {"$s: \"\xC3\xA9\";", StyleDialect::Scss, {{"$s", 0, 2, "\"\xC3\xA9\""}}},
           {"$a: 1\n$b: 2\n", StyleDialect::Sass, {{"$a", 0, 2, "1"}}},
       }) {
    EXPECT_EQ(parts_of_first(c.source, c.dialect, SyntaxKind::ScssVariableDeclaration), c.parts)
        << c.source;
  }
}

TEST(ControlFlowSymbolCandidates, NoPartsWithoutNameOrColon) {
  // A variable without a colon parses as a recovery node, which still shows
  // the name; a rule shows none.
  EXPECT_EQ(parts_of_first("$a 1;", StyleDialect::Scss, SyntaxKind::BogusScssVariable),
            std::nullopt);
  EXPECT_EQ(parts_of_first(".x { color: red }", StyleDialect::Scss, SyntaxKind::Rule),
            std::nullopt);
}

}  // namespace control_flow_symbol_candidates_test
}  // namespace zavel_scss_eval::control_flow::symbol_candidates
