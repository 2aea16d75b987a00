/*
 * Finds a node's tokens by offset range in the parse's flat token list, without walking the tree.
 */
#include "zavel-parser/src/facts/tokens.hpp"

#include <algorithm>

namespace zavel_parser::facts {

std::vector<lex::Token> tokens_from_syntax_node(std::string_view source,
                                                const parse::ParseResult& result,
                                                const green_tree::SyntaxNode& node) {
  const green_tree::TextRange range = node.text_range();
  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  // The binary search needs views sorted by start; a token beginning before the node is skipped
  // even if it reaches inside.
  auto first = std::ranges::lower_bound(views, range.start, {}, &parse::SyntaxTokenView::start);
  std::vector<lex::Token> tokens;
  for (; first != views.end() && first->start < range.end; ++first) {
    // For a node over [4, 10), token [8, 12) is dropped here, while [10, 12) ends the loop.
    if (first->end <= range.end) tokens.push_back(token_from_view(source, *first));
  }
  return tokens;
}

}  // namespace zavel_parser::facts
