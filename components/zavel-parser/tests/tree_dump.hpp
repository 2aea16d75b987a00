// Test support: a parse result as one line of text, so that tests compare
// whole trees with readable failures. A node is written as Kind(children)
// and a token as its text in quotes; trivia included, so the quoted texts
// read in order are the source.
#pragma once

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

/// Every diagnostic as "message@start..end#code;", in recording order.
inline std::string diagnostics_text(const parse::ParseResult& result) {
  std::string out;
  for (const lex::SyntaxDiagnostic& d : result.diagnostics) {
    out += std::string(d.message) + "@" + std::to_string(d.range.start) + ".." +
           std::to_string(d.range.end) + "#" + std::to_string(d.code) + ";";
  }
  return out;
}

/// The part of a parse that a table of cases compares.
using TreePart = std::string (*)(const parse::ParseResult&);

/// Parses `source` from `entry` and expects `part` of the tree to read
/// `tree`, the diagnostics to read `diagnostics`, and the tree's text to be
/// the source.
inline void check_parse(std::string_view source, zavel_syntax::StyleDialect dialect,
                        parse::ParseEntryPoint entry, std::string_view tree,
                        std::string_view diagnostics, TreePart part = tree_text) {
  SCOPED_TRACE(::testing::Message() << zavel_syntax::dialect_name(dialect) << " entry "
                                    << static_cast<int>(entry) << ": " << source);
  const parse::ParseResult result = parse::parse_entry_point(source, dialect, entry);
  EXPECT_EQ(part(result), tree);
  EXPECT_EQ(diagnostics_text(result), diagnostics);
  EXPECT_EQ(result.syntax()->root().text(), source);
}

}  // namespace zavel_parser::testing
