#include "zavel-parser/src/facts/scan.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/corpus_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace facts_scan_test {
namespace {

using zavel_parser::facts::scan::for_each_node_preorder;
using zavel_parser::facts::scan::next_significant;
using zavel_parser::facts::scan::previous_significant;
using zavel_parser::facts::scan::StatementMark;
using zavel_parser::facts::scan::StatementMarker;
using zavel_parser::facts::scan::tokens_in_range;
using zavel_parser::facts::scan::walk_nodes_holding;
using zavel_parser::facts::scan::walk_preorder;
using zavel_parser::facts::scan::WalkedNode;
using D = zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;

using zavel_parser::testing::read_corpus_file;

// Whether a walk goes below a node of `kind`.
using Descends = bool (*)(zavel_syntax::SyntaxKind kind);

// The nodes of the red tree in preorder, as a walk reports them.
std::vector<WalkedNode> red_preorder(const zavel_parser::parse::ParseResult& result,
                                     Descends descends) {
  std::vector<WalkedNode> nodes;
  std::vector<green_tree::SyntaxNode> pending{result.syntax()->root()};
  while (!pending.empty()) {
    const green_tree::SyntaxNode node = pending.back();
    pending.pop_back();
    std::optional<K> parent_kind;
    if (std::optional<green_tree::SyntaxNode> parent = node.parent()) {
      parent_kind = zavel_syntax::from_raw(parent->kind());
    }
    const K kind = zavel_syntax::from_raw(node.kind());
    nodes.push_back({kind, parent_kind, node.text_range()});
    if (!descends(kind)) continue;
    const std::vector<green_tree::SyntaxNode> children = node.children();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return nodes;
}

// Both walks must agree with the red tree node for node, also after leaving
// subtrees out, and the tokens of a walked range with those of the red node,
// zero-width indentation tokens and a byte order mark included.
TEST(FactScan, WalkAgreesWithTheRedTree) {
  struct Case {
    std::string source;
    D dialect;
  };
  const Case cases[] = {
      {read_corpus_file("modern.css"), D::Css},
      {read_corpus_file("components.scss"), D::Scss},
      {read_corpus_file("layout.sass"), D::Sass},
      {read_corpus_file("theme.less"), D::Less},
      {"\xef\xbb\xbf"
       "a { b: c }",
       D::Css},
      {"a { b: (c; } } @media { d", D::Css},
      {"", D::Css},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.substr(0, 40));
    const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(c.source, c.dialect);
    const Descends everywhere = [](K) { return true; };
    const Descends outside_rules_and_declarations = [](K kind) {
      return kind != K::Rule && kind != K::Declaration;
    };
    for (const Descends descends : {everywhere, outside_rules_and_declarations}) {
      std::vector<WalkedNode> walked;
      walk_preorder(result, [&](const WalkedNode& node) {
        walked.push_back(node);
        return descends(node.kind);
      });
      ASSERT_EQ(walked, red_preorder(result, descends));
    }
    std::vector<WalkedNode> every_node;
    for_each_node_preorder(result, [&](const WalkedNode& node) { every_node.push_back(node); });
    ASSERT_EQ(every_node, red_preorder(result, everywhere));

    std::vector<green_tree::SyntaxNode> nodes{result.syntax()->root()};
    std::vector<zavel_parser::lex::Token> tokens;
    while (!nodes.empty()) {
      const green_tree::SyntaxNode node = nodes.back();
      nodes.pop_back();
      tokens_in_range(c.source, result.token_views(), node.text_range(), tokens);
      ASSERT_EQ(tokens, zavel_parser::facts::tokens_from_syntax_node(c.source, result, node));
      const std::vector<green_tree::SyntaxNode> children = node.children();
      nodes.insert(nodes.end(), children.begin(), children.end());
    }
  }
}

// A walk around offsets meets exactly the nodes whose range holds one, each
// with all its ancestors, as a full walk filtered node by node would.
TEST(FactScan, WalkAroundOffsetsMeetsTheNodesHoldingThem) {
  const std::string source = read_corpus_file("components.scss");
  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, D::Scss);
  const std::vector<zavel_parser::parse::SyntaxTokenView>& views = result.token_views();
  ASSERT_GT(views.size(), 100u);
  // Offsets far apart and next to each other, the first and last tokens
  // among them.
  const std::size_t third = views.size() / 3;
  const std::vector<uint32_t> offsets = {views[0].start, views[third].start, views[third + 1].start,
                                         views[2 * third].start, views.back().start};
  const auto holds_offset = [&](const WalkedNode& node) {
    return std::ranges::any_of(offsets, [&](uint32_t offset) {
      return node.range.start <= offset && offset < node.range.end;
    });
  };
  std::vector<WalkedNode> expected;
  walk_preorder(result, [&](const WalkedNode& node) {
    if (!holds_offset(node)) return false;
    expected.push_back(node);
    return true;
  });
  std::vector<WalkedNode> walked;
  walk_nodes_holding(result, offsets, [&](const WalkedNode& node) {
    walked.push_back(node);
    return true;
  });
  EXPECT_GT(walked.size(), offsets.size());  // with ancestors, more than one node each
  EXPECT_EQ(walked, expected);

  walked.clear();
  walk_nodes_holding(result, std::vector<uint32_t>{}, [&](const WalkedNode& node) {
    walked.push_back(node);
    return true;
  });
  EXPECT_TRUE(walked.empty());
}

TEST(FactScan, SignificantNeighboursSkipTrivia) {
  const std::vector<zavel_parser::lex::Token> tokens =
      zavel_parser::parse::tokenize("a /* b */ c ", D::Css).tokens;
  ASSERT_EQ(tokens.size(), 6u);  // a, space, comment, space, c, space
  EXPECT_EQ(next_significant(tokens, 1), 4u);
  EXPECT_EQ(next_significant(tokens, 5), tokens.size());
  EXPECT_EQ(previous_significant(tokens, 4), 0u);
  EXPECT_EQ(previous_significant(tokens, 0), std::nullopt);
}

// An opener holds another when one comes before its closer, whatever the
// two kinds; sibling blocks and statement ends inside a block do not count.
TEST(FactScan, StatementMarksTellWhichBlocksHoldBlocks) {
  struct Case {
    std::vector<K> marks;  // at token indices 0, 1, 2, ...
    std::vector<bool> holds_opener;
  };
  const std::vector<Case> cases{
      {{K::LeftBrace, K::Semicolon, K::RightBrace}, {false, false, false}},
      {{K::LeftBrace, K::RightBrace, K::LeftBrace, K::RightBrace}, {false, false, false, false}},
      {{K::LeftBrace, K::LeftBrace, K::RightBrace, K::RightBrace}, {true, false, false, false}},
      {{K::LeftBrace, K::LeftBrace, K::RightBrace, K::LeftBrace, K::RightBrace, K::RightBrace},
       {true, false, false, false, false, false}},
      {{K::LeftBrace, K::SassIndent, K::SassDedent, K::RightBrace}, {true, false, false, false}},
      {{K::SassIndent, K::SassDedent, K::LeftBrace, K::RightBrace}, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    StatementMarker marker;
    for (std::size_t i = 0; i < c.marks.size(); ++i) marker.add(i, c.marks[i]);
    const std::vector<StatementMark> marks = marker.take();
    std::vector<bool> holds_opener;
    for (const StatementMark& mark : marks) holds_opener.push_back(mark.holds_opener);
    EXPECT_EQ(holds_opener, c.holds_opener) << "case " << &c - cases.data();
    const auto is_opener = [](K kind) { return kind == K::LeftBrace || kind == K::SassIndent; };
    EXPECT_EQ(marker.opener_count(),
              static_cast<std::size_t>(std::ranges::count_if(c.marks, is_opener)))
        << "case " << &c - cases.data();
  }
}

}  // namespace
}  // namespace facts_scan_test
