#include "memo/src/memo.hpp"

#include "base/tests/run_on_stack.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace memo_test {
namespace {

using memo::Handle;

// A text with two independent fields.
struct Text {
  std::string body = {};
  std::string note = {};
  static constexpr auto FIELDS = std::tuple{&Text::body, &Text::note};
};

// A vertex of a directed graph held in inputs.
struct Vertex {
  std::string name = {};
  std::vector<Handle<Vertex>> next = {};
  static constexpr auto FIELDS = std::tuple{&Vertex::name, &Vertex::next};
};

struct Suffixed {
  using Tuple = std::tuple<Handle<Text>, std::string>;
};
struct Level {
  using Tuple = std::tuple<uint32_t>;
};

struct Length;
struct LengthIsEven;
struct Parity;
struct NoteLength;
struct WithSuffix;
struct PathCount;
struct Render;
struct Depth;
struct Cancelling;
struct Step;
struct Spin;
struct Failing;

using Db = memo::Database<Text, Vertex, Suffixed, Level, Length, LengthIsEven, Parity, NoteLength,
                          WithSuffix, PathCount, Render, Depth, Cancelling, Step, Spin, Failing>;

// The length of the body; the same for every body of that length.
struct Length {
  static constexpr std::string_view NAME = "Length";
  using Key = Handle<Text>;
  using Value = size_t;
  static Value compute(Db& db, Key text);
};
// Reads only `Length`, so it re-runs only when the length changes.
struct LengthIsEven {
  static constexpr std::string_view NAME = "LengthIsEven";
  using Key = Handle<Text>;
  using Value = bool;
  static Value compute(Db& db, Key text);
};
// Reads only `LengthIsEven`.
struct Parity {
  static constexpr std::string_view NAME = "Parity";
  using Key = Handle<Text>;
  using Value = std::string;
  static Value compute(Db& db, Key text);
};
struct NoteLength {
  static constexpr std::string_view NAME = "NoteLength";
  using Key = Handle<Text>;
  using Value = size_t;
  static Value compute(Db& db, Key text);
};
// Keyed by an interned (text, suffix) tuple.
struct WithSuffix {
  static constexpr std::string_view NAME = "WithSuffix";
  using Key = Handle<Suffixed>;
  using Value = std::string;
  static Value compute(Db& db, Key key);
};
// The number of paths from a vertex; follows edges blindly, so a cycle in
// the graph is a cycle of the function.
struct PathCount {
  static constexpr std::string_view NAME = "PathCount";
  using Key = Handle<Vertex>;
  using Value = uint64_t;
  static Value compute(Db& db, Key vertex);
};
// The graph below a vertex as text; an edge back into the running walk
// becomes "<cycle>".
struct Render {
  static constexpr std::string_view NAME = "Render";
  using Key = Handle<Vertex>;
  using Value = std::string;
  static Value compute(Db& db, Key vertex);
};
// Level 0 is the body's length; level n is level n - 1 plus one.
struct Depth {
  static constexpr std::string_view NAME = "Depth";
  using Key = Handle<Level>;
  using Value = uint64_t;
  static Value compute(Db& db, Key level);
};
// Reads `Length`, then cancels its own run when asked to, then reads
// `LengthIsEven`.
struct Cancelling {
  static constexpr std::string_view NAME = "Cancelling";
  using Key = Handle<Text>;
  using Value = std::string;
  static Value compute(Db& db, Key text);
};
struct Step {
  static constexpr std::string_view NAME = "Step";
  using Key = Handle<Level>;
  using Value = uint32_t;
  static Value compute(Db& db, Key level);
};
// Enters `Step` for ever, so that only cancellation ends it.
struct Spin {
  static constexpr std::string_view NAME = "Spin";
  using Key = Handle<Text>;
  using Value = uint32_t;
  static Value compute(Db& db, Key text);
};
// Throws an error of its own once it has read the body.
struct Failing {
  static constexpr std::string_view NAME = "Failing";
  using Key = Handle<Text>;
  using Value = size_t;
  static Value compute(Db& db, Key text);
};

// Test hooks: what `Cancelling` cancels and what `Spin` announces.
const memo::CancellationHandle* cancel_inside = nullptr;
std::promise<void>* spin_started = nullptr;

Length::Value Length::compute(Db& db, Key text) { return db.get<&Text::body>(text).size(); }
LengthIsEven::Value LengthIsEven::compute(Db& db, Key text) {
  return db.query<Length>(text) % 2 == 0;
}
Parity::Value Parity::compute(Db& db, Key text) {
  return db.query<LengthIsEven>(text) ? "even" : "odd";
}
NoteLength::Value NoteLength::compute(Db& db, Key text) { return db.get<&Text::note>(text).size(); }
WithSuffix::Value WithSuffix::compute(Db& db, Key key) {
  const auto& [text, suffix] = db.lookup(key);
  return db.get<&Text::body>(text) + suffix;
}
PathCount::Value PathCount::compute(Db& db, Key vertex) {
  uint64_t count = 1;
  for (Handle<Vertex> next : db.get<&Vertex::next>(vertex)) count += db.query<PathCount>(next);
  return count;
}
Render::Value Render::compute(Db& db, Key vertex) {
  std::string text = db.get<&Vertex::name>(vertex) + "(";
  for (Handle<Vertex> next : db.get<&Vertex::next>(vertex))
    text += db.is_active<Render>(next) ? "<cycle>" : db.query<Render>(next);
  return text + ")";
}
Depth::Value Depth::compute(Db& db, Key level) {
  const uint32_t n = std::get<0>(db.lookup(level));
  if (n == 0) return db.query<Length>(Handle<Text>{0});
  return db.query<Depth>(db.intern<Level>({n - 1})) + 1;
}
Cancelling::Value Cancelling::compute(Db& db, Key text) {
  const size_t length = db.query<Length>(text);
  if (cancel_inside != nullptr) cancel_inside->cancel();
  return std::to_string(length) + (db.query<LengthIsEven>(text) ? " even" : " odd");
}
Step::Value Step::compute(Db& db, Key level) { return std::get<0>(db.lookup(level)); }
Spin::Value Spin::compute(Db& db, Key) {
  spin_started->set_value();
  for (uint32_t n = 0;; ++n) db.query<Step>(db.intern<Level>({n}));
}
Failing::Value Failing::compute(Db& db, Key text) {
  db.get<&Text::body>(text);
  throw std::runtime_error("failed");
}

Handle<Vertex> vertex(Db& db, std::string name, std::vector<Handle<Vertex>> next = {}) {
  return db.create(Vertex{.name = std::move(name), .next = std::move(next)});
}

using base::testing::run_on_stack;

TEST(Memo, EqualResultsBackdateSoReadersDoNotRerun) {
  // Each row edits the body of "abcd" and says which of the chain
  // Length <- LengthIsEven <- Parity ran again.
  struct Case {
    std::string body;
    bool length_reruns;
    bool even_reruns;
    bool parity_reruns;
    std::string parity;
  };
  const Case cases[] = {
      {"wxyz", true, false, false, "even"},   // same length: Length is backdated
      {"abcdef", true, true, false, "even"},  // same parity: LengthIsEven is backdated
      {"abc", true, true, true, "odd"},       // everything changed
      {"abcd", false, false, false, "even"},  // unchanged: nothing is written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Db db;
    const Handle<Text> text = db.create(Text{.body = "abcd"});
    EXPECT_EQ(db.query<Parity>(text), "even");
    db.set_if_changed<&Text::body>(text, c.body);
    EXPECT_EQ(db.query<Parity>(text), c.parity);
    EXPECT_EQ(db.execution_count<Length>(text), c.length_reruns ? 2u : 1u);
    EXPECT_EQ(db.execution_count<LengthIsEven>(text), c.even_reruns ? 2u : 1u);
    EXPECT_EQ(db.execution_count<Parity>(text), c.parity_reruns ? 2u : 1u);
  }
}

TEST(Memo, WritesInvalidateOnlyReadersOfTheWrittenField) {
  struct Case {
    const char* name;
    void (*write)(Db&, Handle<Text>);
    bool starts_revision;
    bool body_readers_rerun;
    bool note_readers_rerun;
  };
  const Case cases[] = {
      {"set body", [](Db& db, Handle<Text> t) { db.set<&Text::body>(t, "longer"); }, true, true,
       false},
      {"set note", [](Db& db, Handle<Text> t) { db.set<&Text::note>(t, "n"); }, true, false, true},
      // A plain set of an equal value still starts a revision and stamps the
      // field; the readers re-run and find an equal value.
      {"set equal body", [](Db& db, Handle<Text> t) { db.set<&Text::body>(t, "ab"); }, true, true,
       false},
      {"set equal body if changed",
       [](Db& db, Handle<Text> t) { EXPECT_FALSE(db.set_if_changed<&Text::body>(t, "ab")); }, false,
       false, false},
      {"set other body if changed",
       [](Db& db, Handle<Text> t) { EXPECT_TRUE(db.set_if_changed<&Text::body>(t, "abc")); }, true,
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Db db;
    const Handle<Text> text = db.create(Text{.body = "ab", .note = ""});
    const Handle<Text> other = db.create(Text{.body = "xy", .note = ""});
    db.query<Length>(text);
    db.query<NoteLength>(text);
    db.query<Length>(other);
    const memo::Revision before = db.revision();
    c.write(db, text);
    EXPECT_EQ(db.revision(), before + (c.starts_revision ? 1 : 0));
    db.query<Length>(text);
    db.query<NoteLength>(text);
    db.query<Length>(other);
    EXPECT_EQ(db.execution_count<Length>(text), c.body_readers_rerun ? 2u : 1u);
    EXPECT_EQ(db.execution_count<NoteLength>(text), c.note_readers_rerun ? 2u : 1u);
    EXPECT_EQ(db.execution_count<Length>(other), 1u) << "another input's memo";
  }
}

TEST(Memo, InternedTuplesGetDenseStableIdsAndKeyMemos) {
  Db db;
  const Handle<Text> a = db.create(Text{.body = "a"});
  const Handle<Text> b = db.create(Text{.body = "b"});
  const Handle<Suffixed> a_x = db.intern<Suffixed>({a, "x"});
  const Handle<Suffixed> a_y = db.intern<Suffixed>({a, "y"});
  const Handle<Suffixed> b_x = db.intern<Suffixed>({b, "x"});
  EXPECT_EQ(a_x.index, 0u);
  EXPECT_EQ(a_y.index, 1u);
  EXPECT_EQ(b_x.index, 2u);
  EXPECT_EQ(db.intern<Suffixed>({a, "x"}), a_x) << "an equal tuple gets the same id";
  for (uint32_t n = 0; n < 1000; ++n) db.intern<Level>({n});  // other shapes, many ids
  EXPECT_EQ(db.intern<Suffixed>({b, "x"}), b_x) << "ids are stable";
  EXPECT_EQ(db.lookup(a_y), (Suffixed::Tuple{a, "y"}));

  EXPECT_EQ(db.query<WithSuffix>(a_x), "ax");
  EXPECT_EQ(db.query<WithSuffix>(db.intern<Suffixed>({a, "x"})), "ax");
  EXPECT_EQ(db.query<WithSuffix>(b_x), "bx");
  db.set<&Text::body>(b, "B");
  EXPECT_EQ(db.query<WithSuffix>(a_x), "ax");
  EXPECT_EQ(db.query<WithSuffix>(b_x), "Bx");
  EXPECT_EQ(db.execution_count<WithSuffix>(a_x), 1u);
  EXPECT_EQ(db.execution_count<WithSuffix>(b_x), 2u);
}

TEST(Memo, MemoReachedAlongTwoPathsRunsOnce) {
  Db db;
  const Handle<Vertex> d = vertex(db, "d");
  const Handle<Vertex> b = vertex(db, "b", {d});
  const Handle<Vertex> c = vertex(db, "c", {d});
  const Handle<Vertex> a = vertex(db, "a", {b, c});
  EXPECT_EQ(db.query<PathCount>(a), 5u);
  EXPECT_EQ(db.query<Render>(a), "a(b(d())c(d()))");
  db.set<&Vertex::name>(d, "e");
  EXPECT_EQ(db.query<Render>(a), "a(b(e())c(e()))");
  EXPECT_EQ(db.query<PathCount>(a), 5u);
  for (Handle<Vertex> v : {a, b, c, d}) {
    SCOPED_TRACE(v.index);
    EXPECT_EQ(db.execution_count<Render>(v), 2u);
    EXPECT_EQ(db.execution_count<PathCount>(v), 1u) << "reads no name";
  }
}

TEST(Memo, CyclesFailLoudlyOrBecomeValuesWhenAskedFirst) {
  // Each row builds a graph of a -> b and, before or after the first query,
  // closes it into a cycle; the cycle may be found while computing or while
  // verifying memos of the earlier revision.
  struct Case {
    const char* name;
    bool self_loop;        // a -> a instead of b -> a
    bool close_later;      // close the cycle in a second revision
    std::string rendered;  // Render of a
    uint32_t cycle_key;    // the key named by PathCount's error: the vertex asked again
  };
  const Case cases[] = {
      {"self loop", true, false, "a(<cycle>b())", 0},
      {"two vertices", false, false, "a(b(<cycle>))", 0},
      {"self loop after a revision", true, true, "a(<cycle>b())", 0},
      {"two vertices after a revision", false, true, "a(b(<cycle>))", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Db db;
    const Handle<Vertex> a = vertex(db, "a");
    const Handle<Vertex> b = vertex(db, "b");
    auto close = [&] {
      if (c.self_loop)
        db.set<&Vertex::next>(a, {a, b});
      else
        db.set<&Vertex::next>(b, {a});
    };
    db.set<&Vertex::next>(a, {b});
    if (c.close_later) {
      EXPECT_EQ(db.query<PathCount>(a), 2u);
      EXPECT_EQ(db.query<Render>(a), "a(b())");
    }
    close();
    EXPECT_EQ(db.query<Render>(a), c.rendered);
    try {
      db.query<PathCount>(a);
      ADD_FAILURE() << "no cycle reported";
    } catch (const memo::CycleError& error) {
      EXPECT_EQ(error.function, "PathCount");
      EXPECT_EQ(error.key, c.cycle_key);
      EXPECT_NE(std::string(error.what()).find("PathCount"), std::string::npos);
    }
    EXPECT_FALSE(db.is_active<PathCount>(a)) << "the unwound calls are idle again";
    EXPECT_FALSE(db.is_active<PathCount>(b));
    // Breaking the cycle makes the same query answer.
    db.set<&Vertex::next>(a, {b});
    db.set<&Vertex::next>(b, {});
    EXPECT_EQ(db.query<PathCount>(a), 2u);
  }
}

TEST(Memo, UnwoundCallsStoreNoMemoAndRunAgain) {
  // Cancellation inside a run: Length finished before the cancel and keeps
  // its memo; LengthIsEven was refused on entry; Cancelling was unwound.
  Db db;
  const Handle<Text> text = db.create(Text{.body = "abc"});
  const memo::CancellationHandle handle = db.cancellation_handle();
  cancel_inside = &handle;
  EXPECT_EQ(db.run_cancellable([&](Db& d) { return d.query<Cancelling>(text); }), std::nullopt);
  cancel_inside = nullptr;
  EXPECT_EQ(db.execution_count<Cancelling>(text), 1u);
  EXPECT_EQ(db.execution_count<Length>(text), 1u);
  EXPECT_EQ(db.execution_count<LengthIsEven>(text), 0u);

  // A cancellation before a run began does not reach it.
  handle.cancel();
  EXPECT_EQ(db.run_cancellable([&](Db& d) { return d.query<Cancelling>(text); }), "3 odd");
  EXPECT_EQ(db.execution_count<Cancelling>(text), 2u) << "no memo was stored for it";
  EXPECT_EQ(db.execution_count<Length>(text), 1u) << "its memo was kept";
  EXPECT_EQ(db.execution_count<LengthIsEven>(text), 1u);

  // An error of the function's own unwinds the same way.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_THROW(db.query<Failing>(text), std::runtime_error);
    EXPECT_EQ(db.execution_count<Failing>(text), static_cast<uint32_t>(attempt));
    EXPECT_FALSE(db.is_active<Failing>(text));
  }

  // A cancelled re-execution keeps the memo of the earlier revision.
  db.set<&Text::body>(text, "abcd");
  cancel_inside = &handle;
  EXPECT_EQ(db.run_cancellable([&](Db& d) { return d.query<Cancelling>(text); }), std::nullopt);
  cancel_inside = nullptr;
  EXPECT_EQ(db.run_cancellable([&](Db& d) { return d.query<Cancelling>(text); }), "4 even");
  EXPECT_EQ(db.execution_count<Cancelling>(text), 4u);
  EXPECT_EQ(db.execution_count<Length>(text), 2u);
}

TEST(Memo, CancellationFromAnotherThreadStopsARunningQuery) {
  Db db;
  const Handle<Text> text = db.create(Text{.body = "abc"});
  std::promise<void> started;
  spin_started = &started;
  std::thread canceller(
      [future = started.get_future(), handle = db.cancellation_handle()]() mutable {
        future.wait();
        handle.cancel();
      });
  EXPECT_EQ(db.run_cancellable([&](Db& d) { return d.query<Spin>(text); }), std::nullopt);
  canceller.join();
  spin_started = nullptr;
  EXPECT_FALSE(db.is_active<Spin>(text));
  EXPECT_EQ(db.run_cancellable([&](Db& d) { return d.query<Length>(text); }), 3u);
}

TEST(Memo, DeepChainsVerifyWithoutNativeRecursion) {
  // The chain is computed bottom up (a first computation recurses through
  // the functions); every later verification walks all of it at once.
  constexpr uint32_t LEVELS = 100'000;
  struct Case {
    const char* name;
    void (*write)(Db&, Handle<Text>);
    uint64_t top;
    bool chain_reruns;
  };
  const Case cases[] = {
      {"unrelated field", [](Db& db, Handle<Text> t) { db.set<&Text::note>(t, "n"); },
       LEVELS - 1 + 3, false},
      {"equal length", [](Db& db, Handle<Text> t) { db.set<&Text::body>(t, "xyz"); },
       LEVELS - 1 + 3, false},
      {"new length", [](Db& db, Handle<Text> t) { db.set<&Text::body>(t, "abcd"); }, LEVELS - 1 + 4,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Db db;
    const Handle<Text> text = db.create(Text{.body = "abc"});
    for (uint32_t n = 0; n < LEVELS; ++n) db.query<Depth>(db.intern<Level>({n}));
    c.write(db, text);
    const Handle<Level> top = db.intern<Level>({LEVELS - 1});
    EXPECT_EQ(db.query<Depth>(top), c.top);
    uint32_t reruns = 0;
    for (uint32_t n = 0; n < LEVELS; ++n)
      reruns += db.execution_count<Depth>(db.intern<Level>({n})) - 1;
    EXPECT_EQ(reruns, c.chain_reruns ? LEVELS : 0);
  }
}

TEST(Memo, DeepFirstComputationsStopAtTheDepthBudget) {
  // `Depth` of level n, computed from the top, runs n + 1 queries of `Depth`
  // and one of `Length` one inside the other. Unbounded, the chain of 100,000
  // levels would take some 25 MiB of stack; each row's budget fits its stack
  // several times over.
  constexpr uint32_t LEVELS = 100'000;
  struct Case {
    const char* name;
    size_t stack_bytes;
    uint32_t budget;
  };
  const Case cases[] = {
      {"small stack, small budget", 256 << 10, 128},
      {"default stack, default budget", 8 << 20, memo::DEFAULT_MAX_QUERY_DEPTH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run_on_stack(c.stack_bytes, [&] {
      Db db(memo::DatabaseOptions{.max_query_depth = c.budget});
      db.create(Text{.body = "abc"});
      const auto level = [&](uint32_t n) { return db.intern<Level>({n}); };
      const auto expect_too_deep = [&](uint32_t top, std::string_view function, uint32_t key) {
        try {
          db.query<Depth>(level(top));
          ADD_FAILURE() << "no depth error";
        } catch (const memo::DepthError& error) {
          EXPECT_EQ(error.function, function);
          EXPECT_EQ(error.key, key);
          EXPECT_EQ(error.depth, c.budget);
          EXPECT_NE(std::string(error.what()).find(std::to_string(c.budget)), std::string::npos);
        }
      };

      // The whole chain: the query one level below the budget is refused;
      // every level it unwound is idle and stored nothing, so asking again
      // runs each of them again.
      const uint32_t top = LEVELS - 1;
      const uint32_t refused = top - c.budget;
      for (int attempt = 1; attempt <= 2; ++attempt) {
        expect_too_deep(top, "Depth", level(refused).index);
        for (uint32_t n = refused + 1; n <= top; ++n) {
          ASSERT_FALSE(db.is_active<Depth>(level(n)));
          ASSERT_EQ(db.execution_count<Depth>(level(n)), static_cast<uint32_t>(attempt));
        }
        EXPECT_EQ(db.execution_count<Depth>(level(refused)), 0u);
      }

      // The shortest chain past the budget fails at its bottom; one level
      // less fits exactly.
      expect_too_deep(c.budget - 1, "Length", 0);
      EXPECT_EQ(db.query<Depth>(level(c.budget - 2)), c.budget - 2 + 3);

      // The database stays usable: computed bottom up, the whole chain answers.
      for (uint32_t n = 0; n < top; ++n) db.query<Depth>(level(n));
      EXPECT_EQ(db.query<Depth>(level(top)), top + 3);
      EXPECT_EQ(db.call_depth(), 0u);
    });
  }
}

TEST(Memo, DatabasesAreIndependentAndMoveBetweenThreads) {
  Db first;
  Db second;
  const Handle<Text> in_first = first.create(Text{.body = "one"});
  const Handle<Text> in_second = second.create(Text{.body = "three"});
  EXPECT_EQ(in_first, in_second) << "handles are per database";
  EXPECT_EQ(first.query<Length>(in_first), 3u);
  EXPECT_EQ(second.query<Length>(in_second), 5u);

  std::thread owner([&, moved = std::move(first)]() mutable {
    EXPECT_EQ(moved.query<Length>(in_first), 3u);
    EXPECT_EQ(moved.execution_count<Length>(in_first), 1u) << "memos move with the database";
    moved.set<&Text::body>(in_first, "four");
    EXPECT_EQ(moved.query<Length>(in_first), 4u);
  });
  owner.join();
  EXPECT_EQ(second.query<Length>(in_second), 5u);
  EXPECT_EQ(second.execution_count<Length>(in_second), 1u);
}

}  // namespace
}  // namespace memo_test
