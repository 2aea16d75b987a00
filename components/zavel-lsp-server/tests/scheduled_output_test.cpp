/*
 * Runs the scheduled writer over a string stream in place of stdout and reads the framed messages
 * back, so the tests judge what a client would receive. Outputs bundles what
 * write_scheduled_lsp_output needs; a test schedules into it, joins the writers and only then
 * reads the stream, because delayed outputs are written on other threads. The last two tests drive
 * the writer list and the coalescer directly, without any output.
 */
#include "zavel-lsp-server/src/scheduled_output.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <future>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavel_lsp_server::scheduled_output {
namespace scheduled_output_test {
namespace {

using framing::LspOutputLock;

// Long enough that a test schedules all its outputs before the first delayed
// writer wakes; tests wait for the writers to end, never for a time.
constexpr uint64_t DELAY_MS = 100;

// The output lock, coalescer and writer list of a server, over a string.
struct Outputs {
  // Comes first because members are initialized in declaration order and output_lock is built from
  // it.
  std::ostringstream out;
  std::shared_ptr<LspOutputLock> output_lock = std::make_shared<LspOutputLock>(out);
  std::shared_ptr<ScheduledOutputCoalescer> coalescer =
      std::make_shared<ScheduledOutputCoalescer>();
  // Comes last so that it is destroyed first, while the stream and the lock still exist.
  DelayedLspWriters writers;

  // The result covers an immediate write. For a delayed output it only says that the writer was
  // started; a later failure comes out of writers.join_all().
  base::Result<void> schedule(ScheduledLspOutput output) {
    return write_scheduled_lsp_output(output_lock, coalescer, std::move(output), writers);
  }

  // The "n" of every message written, in the order written.
  std::vector<int> written() {
    // Reads a copy of the text, so nothing is consumed from out. Call this after join_all, or a
    // delayed writer may be changing out at the same time.
    std::istringstream in(out.str());
    std::vector<int> numbers;
    for (;;) {
      base::Result<std::optional<std::string>> body = framing::read_lsp_payload(in);
      // A read error ends the loop just as the end of the text does, so a badly framed message
      // shows up as missing numbers.
      if (!body || !*body) return numbers;
      numbers.push_back(nlohmann::json::parse(**body).at("n").get<int>());
    }
  }
};

// Leaves delay, key and receipt unset, which gives an output that is written at once; tests then
// add what they need.
ScheduledLspOutput numbered(int n) { return {.message = nlohmann::ordered_json{{"n", n}}}; }

// "ok", or the error.
std::string outcome(const base::Result<void>& result) { return result ? "ok" : result.error(); }

TEST(WriteScheduledLspOutput, LaterOutputsWithTheKeyReplaceDelayedOnes) {
  struct Step {
    bool delayed = false;
    // Without a key an output neither replaces others nor is replaced.
    std::optional<std::string> key;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;  // the n of each message is its index
    std::vector<int> written;
  };
  // With two keys, step 2 replaces step 0 under "k" while step 1 is alone under "l", so 1 and 2
  // are written. An immediate output is written in any case and can only replace delayed ones
  // scheduled before it.
  const Case cases[] = {
      {"three delayed, one key", {{true, "k"}, {true, "k"}, {true, "k"}}, {2}},
      {"delayed then immediate, one key", {{true, "k"}, {false, "k"}}, {1}},
      {"immediate then delayed, one key", {{false, "k"}, {true, "k"}}, {0, 1}},
      {"delayed under two keys", {{true, "k"}, {true, "l"}, {true, "k"}}, {1, 2}},
      {"delayed without a key", {{true, {}}, {true, {}}, {false, {}}}, {0, 1, 2}},
      {"immediate ones, one key", {{false, "k"}, {false, "k"}}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outputs outputs;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      ScheduledLspOutput output = numbered(static_cast<int>(i));
      if (c.steps[i].delayed) output.delay_ms = DELAY_MS;
      output.coalesce_key = c.steps[i].key;
      ASSERT_TRUE(outputs.schedule(std::move(output)));
    }
    // Replaced writers are joined too; they end without an error although they write nothing.
    ASSERT_TRUE(outputs.writers.join_all());
    // Delayed outputs come in no fixed order.
    std::vector<int> written = outputs.written();
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, c.written);
  }
}

// Answers as told and counts what it was told; may throw when asked.
class FakeReceipt final : public LspPublishReceipt {
public:
  explicit FakeReceipt(bool deliver, bool throws = false) : deliver_(deliver), throws_(throws) {}
  bool should_deliver() const override {
    // Thrown while the writer holds the output lock, which is what poisons the lock.
    if (throws_) throw std::runtime_error("receipt broke");
    return deliver_;
  }
  void record_delivered() override { ++delivered; }

  // Atomic because a delayed output records its delivery on the writer's thread.
  std::atomic<int> delivered = 0;

private:
  bool deliver_;
  bool throws_;
};

// A receipt that declines makes the output a success with nothing written. A delivery is recorded
// only once the write has succeeded.
TEST(WriteScheduledLspOutput, AsksTheReceiptAndTellsItAfterAWrite) {
  struct Case {
    const char* name;
    bool deliver;
    bool delayed;
    // Set only for an immediate row, since a delayed write's failure would not show in the
    // schedule result.
    bool stream_fails;
    bool succeeds;
    std::vector<int> written;
    int delivered;
  };
  const Case cases[] = {
      {"immediate, to deliver", true, false, false, true, {0}, 1},
      {"immediate, delivered already", false, false, false, true, {}, 0},
      {"immediate, write fails", true, false, true, false, {}, 0},
      {"delayed, to deliver", true, true, false, true, {0}, 1},
      {"delayed, delivered already", false, true, false, true, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outputs outputs;
    // With badbit set, writes to the stream fail, but str() still works, so written() returns an
    // empty list.
    if (c.stream_fails) outputs.out.setstate(std::ios::badbit);
    const auto receipt = std::make_shared<FakeReceipt>(c.deliver);
    ScheduledLspOutput output = numbered(0);
    output.publish_receipt = receipt;
    if (c.delayed) output.delay_ms = 1;
    EXPECT_EQ(outputs.schedule(std::move(output)).has_value(), c.succeeds);
    EXPECT_TRUE(outputs.writers.join_all());
    EXPECT_EQ(outputs.written(), c.written);
    EXPECT_EQ(receipt->delivered, c.delivered);
  }
}

TEST(WriteScheduledLspOutput, ReportsFailuresOfDelayedWritersAtTheJoin) {
  {
    Outputs outputs;
    outputs.out.setstate(std::ios::badbit);
    // Succeeds although the stream is already broken, because the write is not tried until the
    // delay is over.
    ASSERT_TRUE(outputs.schedule({.delay_ms = 1, .message = nlohmann::ordered_json{{"n", 0}}}));
    EXPECT_EQ(outcome(outputs.writers.join_all()),
              "delayed LSP writer failed: failed to write a message");
  }
  {
    // A writer stopped by an exception poisons the lock for every later one.
    Outputs outputs;
    ScheduledLspOutput broken = numbered(0);
    broken.delay_ms = 1;
    broken.publish_receipt = std::make_shared<FakeReceipt>(true, /*throws=*/true);
    ASSERT_TRUE(outputs.schedule(std::move(broken)));
    EXPECT_EQ(outcome(outputs.writers.join_all()), "delayed LSP writer panicked");
    // An immediate output meets the poison inside the call and returns the bare error; the delayed
    // one below gets the same error with a prefix at the join.
    EXPECT_EQ(outcome(outputs.schedule(numbered(1))), "stdout lock poisoned");
    // The list can be used again after a join, and the panic already reported does not come back.
    ASSERT_TRUE(outputs.schedule({.delay_ms = 1, .message = nlohmann::ordered_json{{"n", 2}}}));
    EXPECT_EQ(outcome(outputs.writers.join_all()),
              "delayed LSP writer failed: stdout lock poisoned");
    EXPECT_EQ(outputs.written(), std::vector<int>{});
  }
}

TEST(DelayedLspWriters, ReportsTheFirstFailureInStartOrder) {
  // Writers that end while others start are reaped; a failure must survive
  // that, in its place. The first writer ends only when the test says so.
  struct Case {
    const char* name;
    bool first_fails;
    bool second_fails;
    const char* outcome;
  };
  // In the first row the second writer fails while the first still waits, yet "first" is reported
  // because that writer was started earlier.
  const Case cases[] = {
      {"the first ends last", true, true, "delayed LSP writer failed: first"},
      {"a later one failed early", false, true, "delayed LSP writer failed: second"},
      {"all succeed", false, false, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DelayedLspWriters writers;
    std::promise<void> release_first;
    // A shared_future can be copied, so the closure holding it can be copied as well.
    std::shared_future<void> first_released = release_first.get_future().share();
    ASSERT_TRUE(writers.start([first_released, fails = c.first_fails]() -> base::Result<void> {
      first_released.wait();
      if (fails) return tl::make_unexpected(std::string("first"));
      return {};
    }));
    std::promise<void> second_done;
    ASSERT_TRUE(writers.start([&second_done, fails = c.second_fails]() -> base::Result<void> {
      second_done.set_value();
      if (fails) return tl::make_unexpected(std::string("second"));
      return {};
    }));
    second_done.get_future().wait();
    // The second writer has signalled but may still be returning, so several starts give more than
    // one chance to reap it.
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(writers.start([] { return base::Result<void>(); }));
    release_first.set_value();
    EXPECT_EQ(outcome(writers.join_all()), c.outcome);
  }
}

TEST(ScheduledOutputCoalescer, CountsGenerationsPerKey) {
  ScheduledOutputCoalescer coalescer;
  // A key that was never advanced has no current generation, not even 0.
  EXPECT_FALSE(coalescer.is_current("a", 0));
  EXPECT_EQ(coalescer.advance("a"), 1u);
  EXPECT_EQ(coalescer.advance("b"), 1u);
  EXPECT_EQ(coalescer.advance("a"), 2u);
  EXPECT_TRUE(coalescer.is_current("a", 2));
  EXPECT_FALSE(coalescer.is_current("a", 1));
  EXPECT_TRUE(coalescer.is_current("b", 1));
}

}  // namespace
}  // namespace scheduled_output_test
}  // namespace zavel_lsp_server::scheduled_output
