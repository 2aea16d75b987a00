#include "zavel-lsp-server/src/query_lanes.hpp"

#include "zavel-incremental/src/cancellation.hpp"
#include "zavel-lsp-server/src/request_registry.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zavel_lsp_server::query_lanes {
namespace query_lanes_test {
namespace {

using nlohmann::ordered_json;
using request_registry::LspCompletionOutcome;
using request_registry::LspInFlightRequestRegistry;
using zavel_incremental::IncrementalCancellationRegistryV0;

TEST(LspRequestKey, KeepsNumbersAndStringsApart) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"7", "n:7"},           {R"("7")", "s:7"},     {"-3", "n:-3"},
      {"1.5", "n:1.5"},       {R"("")", "s:"},       {"null", std::nullopt},
      {"true", std::nullopt}, {"[7]", std::nullopt}, {R"({"id": 7})", std::nullopt},
  };
  for (const auto& [id, key] : cases) {
    SCOPED_TRACE(id);
    EXPECT_EQ(lsp_request_key(ordered_json::parse(id)), key);
  }
}

TEST(QueryLanes, DispatchOnlyTheReadOnlyRequests) {
  struct Case {
    const char* message;
    std::optional<ordered_json> id;  // none: answered on the main loop
    bool heavy;
  };
  const Case cases[] = {
      {R"({"id": 1, "method": "textDocument/hover"})", 1, false},
      {R"({"id": "a", "method": "textDocument/definition"})", "a", false},
      {R"({"id": 2, "method": "textDocument/codeLens"})", 2, true},
      {R"({"id": 3, "method": "textDocument/documentLink"})", 3, false},
      {R"({"id": 4, "method": "textDocument/documentColor"})", 4, false},
      {R"({"id": 5, "method": "workspace/symbol"})", 5, false},
      // Copied whatever its type, even one that has no request key.
      {R"({"id": null, "method": "textDocument/hover"})", nullptr, false},
      {R"({"method": "textDocument/hover"})", std::nullopt, false},
      {R"({"id": 6, "method": "textDocument/completion"})", std::nullopt, false},
      {R"({"method": "zavel/internalWarmHoverSubstrate"})", std::nullopt, true},
      {R"({"id": 7, "method": 7})", std::nullopt, false},
      {R"({"id": 8})", std::nullopt, false},
      {R"(["textDocument/codeLens"])", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ordered_json message = ordered_json::parse(c.message);
    const ordered_json* id = dispatchable_query_request_id(message);
    EXPECT_EQ(id ? std::optional(*id) : std::nullopt, c.id);
    EXPECT_EQ(dispatched_query_is_heavy(message), c.heavy);
  }
}

TEST(CancelledRequestResponse, KeepsTheIdAsReceived) {
  EXPECT_EQ(cancelled_request_response(7).dump(),
            R"({"jsonrpc":"2.0","id":7,"error":{"code":-32800,"message":"Request cancelled"}})");
  EXPECT_EQ(cancelled_request_response("7").dump(),
            R"({"jsonrpc":"2.0","id":"7","error":{"code":-32800,"message":"Request cancelled"}})");
}

// A cancellation first reaches the requests in flight; one that finds none
// is recorded for a request that has not arrived yet.
void cancel_request(LspInFlightRequestRegistry& in_flight, IncrementalCancellationRegistryV0& early,
                    const ordered_json& id) {
  const std::optional<std::string> key = lsp_request_key(id);
  if (key && !in_flight.cancel(*key)) early.cancel(*key);
}

TEST(Cancellation, BeforeTheRequestArrives) {
  std::vector<ordered_json> unmatched;
  for (int i = 0; i < 128; ++i) unmatched.push_back(1000 + i);
  std::vector<ordered_json> then_seven = unmatched;
  then_seven.push_back(7);
  struct Case {
    const char* name;
    std::vector<ordered_json> cancelled_ids;
    ordered_json request_id;
    bool answered_cancelled;
    std::size_t recorded_before;
  };
  const Case cases[] = {
      {"cancel number 7, request number 7", {7}, 7, true, 1},
      {"cancel number 7, request string 7", {7}, "7", false, 1},
      {"cancel string 7, request string 7", {"7"}, "7", true, 1},
      {"129th unmatched cancel, request it", then_seven, 7, true, 1},
      {"129th unmatched cancel, request an earlier one", then_seven, 1000, false, 1},
      {"128 unmatched cancels, request the first", unmatched, 1000, true, 128},
      {"an id without key records nothing", {nullptr, true}, nullptr, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LspInFlightRequestRegistry in_flight;
    IncrementalCancellationRegistryV0 early;
    for (const ordered_json& id : c.cancelled_ids) cancel_request(in_flight, early, id);
    EXPECT_EQ(early.cancelled.size(), c.recorded_before);
    const std::optional<std::string> key = lsp_request_key(c.request_id);
    EXPECT_EQ(key && early.take_cancelled_result(*key), c.answered_cancelled);
  }
}

TEST(Cancellation, WhileTheHandlerRunsIsAnsweredOnce) {
  LspInFlightRequestRegistry in_flight;
  IncrementalCancellationRegistryV0 early;
  const ordered_json id = 7;
  const auto token = in_flight.register_request(*lsp_request_key(id));
  cancel_request(in_flight, early, id);
  EXPECT_TRUE(early.cancelled.empty());
  EXPECT_EQ(token.complete(), LspCompletionOutcome::Cancelled);
  EXPECT_EQ(in_flight.suppressed_result_count(), 1u);
  // Once answered, a late cancellation of the same id is recorded instead.
  cancel_request(in_flight, early, id);
  EXPECT_EQ(early.cancelled, (std::set<std::string, std::less<>>{"n:7"}));
  EXPECT_EQ(token.complete(), LspCompletionOutcome::AlreadyCompleted);
  EXPECT_EQ(in_flight.suppressed_result_count(), 1u);
}

}  // namespace
}  // namespace query_lanes_test
}  // namespace zavel_lsp_server::query_lanes
