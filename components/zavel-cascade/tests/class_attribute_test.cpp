/*
 * Checks how a DOM class attribute is split into tokens with canonical keys, and how those tokens
 * become the must and may sets written as JSON. The tokenizer's result is passed straight to
 * token_support_v0, so the second test covers the whole path from text to output.
 */
#include "zavel-cascade/src/class_attribute.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_cascade::class_attribute {
namespace {

using Occurrence = DomClassTokenOccurrenceV0;

// An occurrence holds start, end and key index, with the end exclusive and offsets counted in
// bytes of the raw text. In "a \61  b" the escape at 2 to 5 decodes to "a", a key already seen, so
// it adds nothing and "b" at 7 gets index 1. The no-break space takes two bytes, hence the end at
// 4.
TEST(DomClassAttribute, KeepsTheFirstTokenOfEachCanonicalKey) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> keys;
    std::vector<Occurrence> occurrences;
  };
  const std::vector<Case> cases{
      {"repeats after two spaces and a tab", "a  b\ta a", {"a", "b"}, {{0, 1, 0}, {3, 4, 1}}},
      {"empty", "", {}, {}},
      {"blank only", " \t\n\f\r ", {}, {}},
      {"leading and trailing blanks", "\r\nx\f", {"x"}, {{2, 3, 0}}},
      // An escaped spelling is the same class as the plain one.
      {"escape decodes to a seen key", "a \\61  b", {"a", "b"}, {{0, 1, 0}, {7, 8, 1}}},
      {"escaped colon", "a\\3a b", {"a:", "b"}, {{0, 4, 0}, {5, 6, 1}}},
      // Only ASCII white space of the DOM separates tokens.
      {"vertical tab joins", "a\vb", {"a\vb"}, {{0, 3, 0}}},
      {"no-break space joins",
       "a\xc2\xa0"
       "b",
       {"a\xc2\xa0"
        "b"},
       {{0, 4, 0}}},
      {"letter case is kept", "A a", {"A", "a"}, {{0, 1, 0}, {2, 3, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DomClassTokenizationV0> tokens = tokenize_dom_class_attribute_v0(c.text);
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(tokens->keys, c.keys);
    EXPECT_EQ(tokens->occurrences, c.occurrences);
  }
  // A missing attribute gives no tokenization at all, unlike the empty string above, which gives
  // one without tokens.
  EXPECT_EQ(tokenize_dom_class_attribute_v0(std::nullopt), std::nullopt);
}

TEST(DomClassAttribute, SupportIsTheSortedKeySetTwice) {
  const std::optional<DomClassTokenizationV0> tokens = tokenize_dom_class_attribute_v0("b a\tb c");
  ASSERT_TRUE(tokens.has_value());
  const TokenSupportV0 support = token_support_v0(*tokens);
  EXPECT_EQ(support.must, (std::set<std::string>{"a", "b", "c"}));
  // Keys "b", "a", "c" are found in that order but come out sorted, as std::set orders them.
  EXPECT_EQ(support.may, support.must);

  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, support);
  EXPECT_EQ(writer.take_text(), R"({"must":["a","b","c"],"may":["a","b","c"]})");

  json_writer::TextWriter empty(json_writer::Layout::Compact);
  write_json(empty, token_support_v0(DomClassTokenizationV0{}));
  EXPECT_EQ(empty.take_text(), R"({"must":[],"may":[]})");
}

}  // namespace
}  // namespace zavel_cascade::class_attribute
