#include "zavel-lsp-server/src/request_registry.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zavel_lsp_server::request_registry {
namespace request_registry_test {
namespace {

using Outcome = LspCompletionOutcome;

// One step of the main loop or a query worker against one registry: register
// "n:7", cancel a key, or complete the token of the `token`-th registration.
struct Step {
  enum class Kind { Register, Cancel, Complete } kind;
  std::string key = "n:7";
  bool found = false;
  std::size_t token = 0;
  Outcome outcome = Outcome::Deliver;
};

Step register_request() { return {.kind = Step::Kind::Register}; }
Step cancel(bool found, std::string key = "n:7") {
  return {.kind = Step::Kind::Cancel, .key = std::move(key), .found = found};
}
Step complete(std::size_t token, Outcome outcome) {
  return {.kind = Step::Kind::Complete, .token = token, .outcome = outcome};
}

TEST(LspInFlightRequestRegistry, CancellationDecidesTheReplyOnce) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    uint64_t suppressed;
  };
  const Case cases[] = {
      {"completed, then cancelled too late",
       {register_request(), complete(0, Outcome::Deliver), cancel(false)},
       0},
      {"cancelled while the handler runs",
       {register_request(), cancel(true), cancel(true), complete(0, Outcome::Cancelled),
        cancel(false)},
       1},
      {"completed twice",
       {register_request(), complete(0, Outcome::Deliver), complete(0, Outcome::AlreadyCompleted)},
       0},
      {"cancelled, completed twice",
       {register_request(), cancel(true), complete(0, Outcome::Cancelled),
        complete(0, Outcome::AlreadyCompleted)},
       1},
      {"another key, or no request at all",
       {cancel(false), register_request(), cancel(false, "s:7")},
       0},
      // The second registration owns the key: the first's completion leaves
      // its entry, so the cancellation still reaches it.
      {"re-registered, the first completes",
       {register_request(), register_request(), complete(0, Outcome::Deliver), cancel(true),
        complete(1, Outcome::Cancelled), cancel(false)},
       1},
      // The replaced request can no longer be cancelled.
      {"re-registered, then cancelled",
       {register_request(), register_request(), cancel(true), complete(0, Outcome::Deliver),
        complete(1, Outcome::Cancelled)},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LspInFlightRequestRegistry registry;
    std::vector<LspDispatchedRequestToken> tokens;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& step = c.steps[i];
      switch (step.kind) {
      case Step::Kind::Register:
        tokens.push_back(registry.register_request(step.key));
        break;
      case Step::Kind::Cancel:
        EXPECT_EQ(registry.cancel(step.key), step.found);
        break;
      case Step::Kind::Complete:
        EXPECT_EQ(tokens.at(step.token).complete(), step.outcome);
        break;
      }
    }
    EXPECT_EQ(registry.suppressed_result_count(), c.suppressed);
  }
}

TEST(LspInFlightRequestRegistry, GenerationsCountRegistrationsOfEveryKey) {
  LspInFlightRequestRegistry registry;
  EXPECT_EQ(registry.suppressed_result_count(), 0u);
  const LspDispatchedRequestToken first = registry.register_request("n:1");
  const LspDispatchedRequestToken second = registry.register_request("s:a");
  const LspDispatchedRequestToken third = registry.register_request("n:1");
  EXPECT_EQ(first.generation(), 1u);
  EXPECT_EQ(second.generation(), 2u);
  EXPECT_EQ(third.generation(), 3u);
  EXPECT_EQ(third.key(), "n:1");
}

// Whichever of the worker's completion and the main loop's cancellation comes
// first, the request is answered once: with its result, or with the
// cancellation counted as one suppressed result. The interleaving differs from
// round to round; only what holds for every interleaving is checked.
TEST(LspInFlightRequestRegistry, CancelRacingCompleteAnswersOnce) {
  LspInFlightRequestRegistry registry;
  uint64_t cancelled_outcomes = 0;
  for (int round = 0; round < 500; ++round) {
    const LspDispatchedRequestToken token = registry.register_request("n:7");
    std::latch start(2);
    std::optional<Outcome> outcome;
    std::thread worker([&] {
      start.arrive_and_wait();
      outcome = token.complete();
    });
    start.arrive_and_wait();
    const bool found = registry.cancel("n:7");
    worker.join();

    ASSERT_TRUE(outcome == Outcome::Deliver || outcome == Outcome::Cancelled);
    if (outcome == Outcome::Cancelled) {
      EXPECT_TRUE(found);
      ++cancelled_outcomes;
    }
    EXPECT_EQ(token.complete(), Outcome::AlreadyCompleted);
    EXPECT_FALSE(registry.cancel("n:7"));
  }
  EXPECT_EQ(registry.suppressed_result_count(), cancelled_outcomes);
}

}  // namespace
}  // namespace request_registry_test
}  // namespace zavel_lsp_server::request_registry
