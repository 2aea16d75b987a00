// Offset lookups over the style blocks, as every step of the intermediate
// index makes them once per fact, and the Sass step that makes several per
// symbol. A lookup should cost a binary search and a tree descent, so the
// time per lookup grows with the logarithm of the block count, not with it.
#include "fixture.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/src/public_product/intermediate_lookups.hpp"
#include "zavel-parser/src/public_product/intermediate_sass.hpp"
#include "zavel-parser/src/public_product/style_blocks.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using zavel_parser::public_product::SelectorMetaBlock;
using zavel_parser::public_product::StyleBlock;
using zavel_parser::public_product::StyleBlockIndex;
using zavel_parser::public_product::StyleBlockList;

constexpr uint64_t RULE_WIDTH = 100;

// `rules` rules one after another, each with one nested rule, laid out as
// the block list lays them out: each rule block with its metadata block.
StyleBlockList nested_rule_blocks(int64_t rules) {
  StyleBlockList list;
  const auto add = [&](uint64_t start, uint64_t end, std::string name, uint64_t meta_start,
                       uint64_t meta_end) {
    StyleBlock block;
    block.selector_names = {std::move(name)};
    block.target_span = {.start = start, .end = end};
    list.metas.push_back({.target_span = {.start = meta_start, .end = meta_end},
                          .rule = static_cast<uint32_t>(list.blocks.size()),
                          .branch = 0});
    list.blocks.push_back(std::move(block));
  };
  for (int64_t rule = 0; rule < rules; ++rule) {
    const uint64_t at = static_cast<uint64_t>(rule) * RULE_WIDTH;
    const std::string name = "r" + std::to_string(rule);
    add(at + 10, at + 90, name, at, at + 3);
    add(at + 40, at + 60, name + "-in", at + 20, at + 25);
  }
  return list;
}

void selector_names_for_offset(benchmark::State& state) {
  const StyleBlockList list = nested_rule_blocks(state.range(0));
  const StyleBlockIndex index(list.blocks, list.metas);
  const uint64_t width = static_cast<uint64_t>(state.range(0)) * RULE_WIDTH;
  uint64_t offset = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(index.selector_names_for_offset(offset));
    benchmark::DoNotOptimize(index.innermost_block(offset));
    offset = (offset + 7919) % width;
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(selector_names_for_offset)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

void build_block_index(benchmark::State& state) {
  const StyleBlockList list = nested_rule_blocks(state.range(0));
  for (auto _ : state) {
    const StyleBlockIndex index(list.blocks, list.metas);
    benchmark::DoNotOptimize(&index);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(build_block_index)->RangeMultiplier(4)->Range(256, 65536)->Complexity();

// The Sass step alone over inputs the summarizer has already built.
void sass_index_facts(benchmark::State& state) {
  const std::optional<std::string> source = zavel_bench::read_fixture("app.scss");
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  const auto dialect = zavel_syntax::StyleDialect::Scss;
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(*source, dialect);
  const zavel_parser::public_product::SourceLineIndex line_index(*source);
  const auto facts =
      zavel_parser::facts::ProductFacts::from(zavel_parser::facts::facts_from_cst(*source, parse));
  const zavel_parser::public_product::StyleBlockList blocks =
      zavel_parser::public_product::style_blocks::collect_style_blocks_from_cst(*source, line_index,
                                                                                parse);
  const StyleBlockIndex index(blocks.blocks, blocks.metas, blocks.links);
  const auto syntax_index =
      zavel_parser::public_product::syntax_index::ProductSyntaxIndexV0::from_parse(*source, parse);
  for (auto _ : state) {
    auto sass = zavel_parser::public_product::summarize_sass_index_facts(*source, line_index, facts,
                                                                         index, syntax_index);
    benchmark::DoNotOptimize(sass);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
}

BENCHMARK(sass_index_facts)->Unit(benchmark::kMillisecond);

}  // namespace
