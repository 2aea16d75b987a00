/*
 * Checks how loosely shaped JSON from the editor becomes typed values and comparison keys. The
 * request tests hand raw text to lenient readers and expect an absent value, not an exception,
 * where a member is missing or has the wrong type. The location test starts from parsed objects
 * and looks at the keys that order them and tell them apart.
 */
#include "zavel-lsp-server/src/protocol.hpp"
#include "zavel-lsp-server/src/services/language_features.hpp"

#include "json_record/src/record.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace zavel_lsp_server::protocol {
namespace protocol_json_test {
namespace {

using nlohmann::ordered_json;

TEST(RequestParams, ReadPositionsOnlyFromNonNegativeIntegers) {
  // A position is read whole or not at all: one bad or missing number drops the other with it.
  const std::pair<const char*, std::optional<LspPosition>> cases[] = {
      {R"({"position": {"line": 3, "character": 4}})", LspPosition{3, 4}},
      {R"({"position": {"line": -1, "character": 4}})", std::nullopt},
      {R"({"position": {"line": 1.5, "character": 4}})", std::nullopt},
      {R"({"position": {"line": 1}})", std::nullopt},
      {R"({"position": [1, 2]})", std::nullopt},
      {R"([])", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [params, position] : cases) {
    SCOPED_TRACE(params);
    EXPECT_EQ(services::language_features::read_feature_params(params).position, position);
  }
}

TEST(RequestParams, ReadUrisOrTheirDefaults) {
  const auto uri = [](const char* params) {
    return services::language_features::read_feature_params(params).text_document.uri;
  };
  EXPECT_EQ(uri(R"({"textDocument": {"uri": "file:///a.css"}})"), "file:///a.css");
  // A uri of the wrong type, a missing document and an empty text all give the same absent uri.
  for (const char* params : {R"({"textDocument": {"uri": 1}})", "{}", ""}) {
    EXPECT_EQ(uri(params), std::nullopt);
  }
}

TEST(RequestParams, ReadRangesWhole) {
  const auto range = [](const char* text) {
    return json_record::read_lenient_record<std::optional<LspRange>>(text);
  };
  const std::optional<LspRange> whole =
      range(R"({"start": {"line": 0, "character": 1}, "end": {"line": 2, "character": 3}})");
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(parser_range(*whole), (zavel_parser::spans::ParserRangeV0{{0, 1}, {2, 3}}));
  // The end lacks its character, and that voids the whole range, its valid start included.
  EXPECT_EQ(range(R"({"start": {"line": 0, "character": 1}, "end": {"line": 2}})"), std::nullopt);
}

TEST(LocationKeys, SortAbsentNumbersFirstAndTellEndsApart) {
  const auto location = [](const char* text) { return ordered_json::parse(text); };
  std::vector<ordered_json> locations = {
      location(R"({"uri": "b", "range": {"start": {"line": 0, "character": 0}}})"),
      location(R"({"uri": "a", "range": {"start": {"line": 2, "character": 0}}})"),
      location(R"({"uri": "a"})"),
      location(R"({"range": {"start": {"line": 9, "character": 9}}})"),
      location(R"({"uri": "a", "range": {"start": {"line": 2}}})"),
  };
  std::stable_sort(locations.begin(), locations.end(), [](const auto& x, const auto& y) {
    return location_sort_key(x) < location_sort_key(y);
  });
  std::vector<std::string> order;
  for (const ordered_json& sorted : locations) order.push_back(sorted.dump());
  EXPECT_EQ(order, (std::vector<std::string>{
                       R"({"range":{"start":{"line":9,"character":9}}})",
                       R"({"uri":"a"})",
                       R"({"uri":"a","range":{"start":{"line":2}}})",
                       R"({"uri":"a","range":{"start":{"line":2,"character":0}}})",
                       R"({"uri":"b","range":{"start":{"line":0,"character":0}}})",
                   }));

  // The two differ only in where they end, at 2 and at 5. The sort key leaves the end out, so they
  // tie; the identity key includes it.
  const ordered_json short_one = location(
      R"({"uri": "a", "range": {"start": {"line": 1, "character": 0}, "end": {"line": 1, "character": 2}}})");
  const ordered_json long_one = location(
      R"({"uri": "a", "range": {"start": {"line": 1, "character": 0}, "end": {"line": 1, "character": 5}}})");
  EXPECT_EQ(location_sort_key(short_one), location_sort_key(long_one));
  EXPECT_NE(location_identity_key(short_one), location_identity_key(long_one));
}

}  // namespace
}  // namespace protocol_json_test
}  // namespace zavel_lsp_server::protocol
