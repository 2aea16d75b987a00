// Test support: a parse result as one line of text, so that tests compare
// whole trees with readable failures. A node is written as Kind(children)
// and a token as its text in quotes; trivia included, so the quoted texts
// read in order are the source.
#pragma once

#include "zavel-parser/src/parse.hpp"

#include <string>

namespace zavel_parser::testing {

inline void write_node(const green_tree::SyntaxNode& node, std::string& out) {
  out += zavel_syntax::kind_name(zavel_syntax::from_raw(node.kind()));
  out += '(';
  bool first = true;
  for (const green_tree::SyntaxElement& child : node.children_with_tokens()) {
    if (!first) out += ' ';
    first = false;
    if (auto inner = child.as_node()) {
      write_node(*inner, out);
    } else {
      out += '"';
      out += child.as_token()->text();
      out += '"';
    }
  }
  out += ')';
}

/// The tree below `Root`'s first child, or the whole tree from `Root`.
inline std::string tree_text(const parse::ParseResult& result) {
  std::string out;
  write_node(result.syntax()->root(), out);
  return out;
}

}  // namespace zavel_parser::testing
