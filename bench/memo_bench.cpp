// Re-verification of a memo chain after a write that none of it read: the
// work a database does for every memo a later query reaches but no edit
// touched. Should be linear in the chain's length and cheap per memo.
#include "memo/src/memo.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <tuple>

namespace {

struct Source {
  std::string text = {};
  std::string unrelated = {};
  static constexpr auto FIELDS = std::tuple{&Source::text, &Source::unrelated};
};
struct Link {
  using Tuple = std::tuple<uint32_t>;
};
struct ChainLength;

using ChainDb = memo::Database<Source, Link, ChainLength>;

// Link 0 reads the text; link n reads link n - 1.
struct ChainLength {
  static constexpr std::string_view NAME = "ChainLength";
  using Key = memo::Handle<Link>;
  using Value = uint64_t;
  static Value compute(ChainDb& db, Key link) {
    const uint32_t n = std::get<0>(db.lookup(link));
    if (n == 0) return db.get<&Source::text>(memo::Handle<Source>{0}).size();
    return db.query<ChainLength>(db.intern<Link>({n - 1})) + 1;
  }
};

void reverify_chain_after_unrelated_write(benchmark::State& state) {
  const auto links = static_cast<uint32_t>(state.range(0));
  ChainDb db;
  const memo::Handle<Source> source = db.create(Source{.text = "text"});
  for (uint32_t n = 0; n < links; ++n) db.query<ChainLength>(db.intern<Link>({n}));
  const memo::Handle<Link> top = db.intern<Link>({links - 1});
  uint64_t revision = 0;
  for (auto _ : state) {
    db.set<&Source::unrelated>(source, std::to_string(++revision));
    benchmark::DoNotOptimize(db.query<ChainLength>(top));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * links);
}
BENCHMARK(reverify_chain_after_unrelated_write)->Arg(1'000)->Arg(10'000)->Arg(100'000);

}  // namespace
