#include "zavel-parser/src/diagnostics.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>

namespace {

using zavel_parser::diagnostics::Entry;
using zavel_syntax::StyleDialect;
namespace diagnostics = zavel_parser::diagnostics;

TEST(Diagnostics, CallersSeeTheMessageAndCodeOfTheEntry) {
  // One entry for each way a diagnostic is recorded: by the tokenizer, by the
  // parser at the current token or at a token it names, and through the
  // grammar helpers that take an entry. Messages and codes are spelled out
  // because callers print them: an edit of the catalogue that changes one
  // fails here.
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    Entry entry;
    std::string_view message;
    int code;
  };
  const Case cases[] = {
      {"/* a", StyleDialect::Css, diagnostics::UNTERMINATED_BLOCK_COMMENT,
       "unterminated block comment", 0},
      {"a{b:'c}", StyleDialect::Css, diagnostics::UNTERMINATED_STRING, "unterminated string", 1},
      {"a{b:c d:e}", StyleDialect::Css, diagnostics::EXPECTED_SEMICOLON,
       "expected semicolon between declarations", 2},
      {"a{b:c", StyleDialect::Scss, diagnostics::UNTERMINATED_DECLARATION_BLOCK,
       "unterminated declaration block", 2},
      {"a. {}", StyleDialect::Css, diagnostics::EXPECTED_CLASS_NAME, "expected class selector name",
       3},
      {"a[b {}", StyleDialect::Less, diagnostics::UNTERMINATED_ATTRIBUTE,
       "unterminated attribute selector", 4},
      {"@supports x {}", StyleDialect::Css, diagnostics::INVALID_SUPPORTS,
       "invalid @supports prelude", 5},
      {"a{width:calc()}", StyleDialect::Css, diagnostics::INVALID_ARGUMENT_COUNT,
       "invalid function argument count", 5},
      // Recovery nodes that no other diagnostic explains.
      {"a b;", StyleDialect::Css, diagnostics::EXPECTED_RULE_BLOCK,
       "expected declaration block after selector", 2},
      {"a{b:c,,d}", StyleDialect::Css, diagnostics::EMPTY_LIST_ITEM, "empty list item", 2},
      {"@mixin m;", StyleDialect::Scss, diagnostics::EXPECTED_AT_RULE_BLOCK,
       "expected at-rule block", 2},
      {"@unknown a) b;", StyleDialect::Css, diagnostics::UNREADABLE_SYNTAX, "unreadable syntax", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(c.entry.message, c.message);
    EXPECT_EQ(c.entry.code, c.code);
    const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(c.source, c.dialect);
    const bool is_recorded = std::ranges::any_of(result.diagnostics, [&](const auto& diagnostic) {
      return diagnostic.message == c.message && diagnostic.code == c.code;
    });
    EXPECT_TRUE(is_recorded);
  }
}

TEST(Diagnostics, EachMessageBelongsToOneEntry) {
  // Callers, the parser among them, tell diagnostics apart by message.
  std::set<std::string_view> messages;
  for (const Entry& entry : diagnostics::ALL) {
    EXPECT_FALSE(entry.message.empty());
    EXPECT_TRUE(messages.insert(entry.message).second) << entry.message << " is listed twice";
  }
}

}  // namespace
