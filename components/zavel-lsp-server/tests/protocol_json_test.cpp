#include "zavel-lsp-server/src/protocol.hpp"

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
using zavel_parser::spans::ParserPositionV0;

TEST(RequestParams, ReadPositionsOnlyFromNonNegativeIntegers) {
  const std::pair<const char*, std::optional<ParserPositionV0>> cases[] = {
      {R"({"position": {"line": 3, "character": 4}})", ParserPositionV0{3, 4}},
      {R"({"position": {"line": -1, "character": 4}})", std::nullopt},
      {R"({"position": {"line": 1.5, "character": 4}})", std::nullopt},
      {R"({"position": {"line": 1}})", std::nullopt},
      {R"({"position": [1, 2]})", std::nullopt},
      {R"([])", std::nullopt},
  };
  for (const auto& [params, position] : cases) {
    SCOPED_TRACE(params);
    const ordered_json json = ordered_json::parse(params);
    EXPECT_EQ(lsp_position_from_params(&json), position);
  }
  EXPECT_EQ(lsp_position_from_params(nullptr), std::nullopt);
  // Numbers built in code are signed; non-negative ones count.
  const ordered_json built = {{"position", {{"line", 2}, {"character", 0}}}};
  EXPECT_EQ(lsp_position_from_params(&built), (ParserPositionV0{2, 0}));
}

TEST(RequestParams, ReadUrisAndFlagsOrTheirDefaults) {
  const ordered_json full = ordered_json::parse(
      R"({"textDocument": {"uri": "file:///a.css"}, "context": {"includeDeclaration": true}})");
  const ordered_json wrong_types =
      ordered_json::parse(R"({"textDocument": {"uri": 1}, "context": {"includeDeclaration": 1}})");
  const ordered_json empty = ordered_json::object();
  EXPECT_EQ(document_uri_from_params(&full), "file:///a.css");
  EXPECT_TRUE(include_declaration_from_params(&full));
  for (const ordered_json* params :
       {&wrong_types, &empty, static_cast<const ordered_json*>(nullptr)}) {
    EXPECT_EQ(document_uri_from_params(params), "");
    EXPECT_FALSE(include_declaration_from_params(params));
  }
}

TEST(RequestParams, ReadRangesWhole) {
  EXPECT_EQ(lsp_range_from_value(ordered_json::parse(
                R"({"start": {"line": 0, "character": 1}, "end": {"line": 2, "character": 3}})")),
            (zavel_parser::spans::ParserRangeV0{{0, 1}, {2, 3}}));
  EXPECT_EQ(lsp_range_from_value(ordered_json::parse(
                R"({"start": {"line": 0, "character": 1}, "end": {"line": 2}})")),
            std::nullopt);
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
