// What every producer family owes any input, checked over generated inputs of several small
// sizes (the benchmarks' generator) with repeats added so that sorted lists
// meet equal keys: a call is a pure function of the input (two calls write
// the same bytes); every head copies the input's version; every sorted row
// list is in byte order of its key with equal keys in input order.
//
// To tell equal keys apart, every type fact's file path is tagged with its
// place in the input ("src/c0.tsx#7"), and the copied source's expression
// kinds with "#copy": rows that carry a file path or a kind name their origin.
#include "engine_input_generator.hpp"
#include "json_writer/src/json_writer.hpp"
#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/expression_domain.hpp"
#include "zavel-engine-input-producers/src/expression_semantics.hpp"
#include "zavel-engine-input-producers/src/selector_usage.hpp"
#include "zavel-engine-input-producers/src/semantic.hpp"
#include "zavel-engine-input-producers/src/source_resolution.hpp"
#include "zavel-engine-input-producers/src/source_side.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace producer_properties_test {

using namespace engine_input_producers;
namespace generator = zavel_bench::engine_input;
using Json = nlohmann::json;

// The record type is a template parameter and write_json is called unqualified, so the overload is
// picked by the record's own type and namespace. One helper therefore serves the records of every
// family in the producer list.
template <class Record> std::string written(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// A generated input with a copy of its first source appended (its kinds
// tagged) and a copy of every type fact without its graph (graph keys must
// stay unique), every type fact's path tagged with its index.
EngineInputV2 input_with_repeats(const generator::InputScale& scale) {
  // The streamed error() is evaluated only when the expectation fails, so a successful read is
  // never asked for its error.
  auto read = read_engine_input(generator::generate_engine_input(scale));
  EXPECT_TRUE(read.has_value()) << read.error();
  EngineInputV2 input = std::move(*read);
  // This needs at least one source in the generated input. The source is copied by value so that
  // tagging the kinds below leaves the original untouched, and those tags later tell the two
  // sources' rows apart.
  SourceAnalysisInputV2 copy = input.sources.front();
  for (ClassExpressionInputV2& expression : copy.document.class_expressions)
    expression.kind += "#copy";
  input.sources.push_back(std::move(copy));
  // The count is taken before the loop because the loop appends to the same vector; testing
  // against the live size would never end. With 6 facts, indices 0 to 5 are the originals and 6 to
  // 11 their repeats, so the repeat of fact i sits at i + 6.
  const std::size_t facts = input.type_facts.size();
  for (std::size_t at = 0; at < facts; ++at) {
    // Resetting the graph on a separate value keeps the original fact's graph in the input.
    TypeFactEntryV2Json repeat = input.type_facts[at];
    repeat.control_flow_graph.reset();
    input.type_facts.push_back(std::move(repeat));
  }
  // Tagging has to come after the repeats are appended. A repeat then gets its own index: fact 1
  // of 6 ends in "#1" and its repeat in "#7", though their expression ids stay equal. Tagged
  // earlier, both would carry the same number and a swap of the two could not be seen.
  for (std::size_t at = 0; at < input.type_facts.size(); ++at)
    input.type_facts[at].file_path += "#" + std::to_string(at);
  return input;
}

// The input place a row's tag names: the type-fact index after "#" in its
// "filePath", or for a query fragment whether its kind is the copy's.
std::size_t origin_of(const Json& row) {
  if (row.contains("filePath")) {
    const std::string path = row["filePath"];
    // "src/c0.tsx#7" gives 7. Searching from the end skips any earlier '#' in the path, and
    // converting to a number makes 10 follow 9, which a text comparison would reverse.
    return std::stoul(path.substr(path.rfind('#') + 1));
  }
  // The copied source is appended last, so its rows rank 1, after the 0 of the rows from the
  // generated sources.
  return std::string(row["expressionKind"]).ends_with("#copy") ? 1 : 0;
}

// `rows` sorted by `key` in byte order, equal keys in ascending origin.
void expect_sorted(const Json& rows, const std::string& key) {
  // A failed ASSERT leaves only this helper, not the test, so the caller's further checks still
  // run.
  ASSERT_TRUE(rows.is_array());
  // Comparing neighbours is enough, since the order is transitive. Lists of no rows or one row
  // pass without a comparison.
  for (std::size_t at = 1; at < rows.size(); ++at) {
    const std::string before = rows[at - 1][key];
    const std::string after = rows[at][key];
    // string_view compares chars as unsigned bytes, with no locale and no numeric sense: "e10"
    // comes before "e2".
    ASSERT_LE(std::string_view(before), std::string_view(after)) << key << " at " << at;
    if (before == after) {
      // The comparison is strict, so two rows with equal keys and the same origin fail too. For
      // rows told apart by kind, where the origin is just 0 or 1, a key may thus occur at most
      // twice. The origin is read only on a tie, so rows with unique keys need no tag.
      EXPECT_LT(origin_of(rows[at - 1]), origin_of(rows[at])) << key << " tie at " << at;
    }
  }
}

// Rows without a tag follow the evaluator candidates, which have one: the
// i-th row and the i-th result come from one type fact.
void expect_aligned(const Json& rows, const Json& results) {
  // Equal sizes are asserted first because the loop indexes both lists by the same position.
  ASSERT_EQ(rows.size(), results.size());
  for (std::size_t at = 0; at < rows.size(); ++at) {
    EXPECT_EQ(rows[at]["queryId"], results[at]["queryId"]);
    for (const auto& [key, value] : rows[at].items()) {
      // Equal query ids alone would not show two tied rows swapped, so the values a row shares
      // with the result's payload are compared as well. Keys the payload lacks are passed over.
      if (results[at]["payload"].contains(key)) {
        EXPECT_EQ(value, results[at]["payload"][key]) << key;
      }
    }
  }
}

// `rows` sorted by their file path, then by their query id, byte order.
void expect_sorted_by_file(const Json& rows) {
  ASSERT_TRUE(rows.is_array());
  for (std::size_t at = 1; at < rows.size(); ++at) {
    const std::string before_file = rows[at - 1]["filePath"];
    const std::string after_file = rows[at]["filePath"];
    ASSERT_LE(std::string_view(before_file), std::string_view(after_file)) << at;
    // Query ids need to ascend only within one file; they may start over at the next path. Rows
    // equal in both keys pass in either order, as no origin is looked at here.
    if (before_file == after_file) {
      const std::string before = rows[at - 1]["queryId"];
      const std::string after = rows[at]["queryId"];
      ASSERT_LE(std::string_view(before), std::string_view(after)) << at;
    }
  }
}

// Walks the whole tree, so versions nested in bundles and candidate lists are checked at any
// depth. A tree without the key passes; the test demands the top-level one separately.
void expect_versions(const Json& value, const std::string& version) {
  if (value.is_object()) {
    if (value.contains("inputVersion")) {
      EXPECT_EQ(value["inputVersion"], version);
    }
    for (const auto& [key, item] : value.items()) expect_versions(item, version);
  } else if (value.is_array()) {
    for (const Json& item : value) expect_versions(item, version);
  }
}

// The families return different record types. Having write return JSON text hides that difference,
// so one list and one loop can cover them all.
struct Producer {
  std::string name;
  std::function<std::string(const EngineInputV2&)> write;
  std::function<void(const Json&)> check_order;  // empty: no sorted list
};

std::vector<Producer> producers() {
  namespace resolution = source_resolution;
  namespace domain = expression_domain;
  // The shared checks are locals of this function, so entries that use them capture by copy. A
  // reference capture would dangle once the list is returned.
  const auto resolution_bundle = [](const Json& bundle) {
    expect_sorted(bundle["queryFragments"], "queryId");
  };
  const auto resolution_results = [](const Json& record) {
    expect_sorted(record["results"], "queryId");
  };
  // Each type fact has a repeat with the same expression id, so rows made per fact meet ties on
  // this key, and origin_of settles them.
  const auto domain_rows = [](const Json& rows) { expect_sorted(rows, "expressionId"); };
  return {
      {"resolution plan",
       [](const auto& in) {
         return written(resolution::summarize_source_resolution_plan_input(in));
       },
       {}},
      {"resolution query fragments",
       [](const auto& in) {
         return written(resolution::summarize_source_resolution_query_fragments_input(in));
       },
       [](const Json& record) { expect_sorted(record["fragments"], "queryId"); }},
      {"resolution fragments",
       [](const auto& in) {
         return written(resolution::summarize_source_resolution_fragments_input(in));
       },
       {}},
      {"resolution match fragments",
       [](const auto& in) {
         return written(resolution::summarize_source_resolution_match_fragments_input(in));
       },
       {}},
      {"resolution candidates",
       [](const auto& in) {
         return written(resolution::summarize_source_resolution_candidates_input(in));
       },
       {}},
      {"resolution evaluator candidates",
       [](const auto& in) {
         return written(resolution::summarize_source_resolution_evaluator_candidates_input(in));
       },
       resolution_results},
      {"resolution bundle",
       [](const auto& in) {
         return written(resolution::summarize_source_resolution_canonical_candidate_bundle_input(in));
       },
       resolution_bundle},
      {"resolution signal",
       [](const auto& in) {
         return written(resolution::summarize_source_resolution_canonical_producer_signal_input(in));
       },
       [=](const Json& signal) {
         // The order of the evaluator results is checked first, using their tags. The three
         // untagged bundle lists are then held against those results position by position, which
         // carries the proven order over to them.
         const Json& bundle = signal["canonicalBundle"];
         const Json& results = signal["evaluatorCandidates"]["results"];
         resolution_bundle(bundle);
         expect_sorted(results, "queryId");
         expect_aligned(bundle["fragments"], results);
         expect_aligned(bundle["matchFragments"], results);
         expect_aligned(bundle["candidates"], results);
       }},
      {"semantics signal",
       [](const auto& in) {
         return written(
             expression_semantics::summarize_expression_semantics_canonical_producer_signal_input(
                 in));
       },
       [](const Json& signal) {
         const Json& bundle = signal["canonicalBundle"];
         const Json& results = signal["evaluatorCandidates"]["results"];
         // Query fragments are sorted on their own and not aligned with the results, whereas the
         // other three bundle lists are.
         expect_sorted(bundle["queryFragments"], "queryId");
         expect_sorted(results, "queryId");
         expect_aligned(bundle["fragments"], results);
         expect_aligned(bundle["matchFragments"], results);
         expect_aligned(bundle["candidates"], results);
       }},
      {"usage signal",
       [](const auto& in) {
         return written(
             selector_usage::summarize_selector_usage_canonical_producer_signal_input(in));
       },
       [](const Json& signal) {
         const Json& query_fragments = signal["canonicalBundle"]["queryFragments"];
         // Only the order of the ids is checked here. Equal neighbours are accepted without asking
         // for an origin, unlike in expect_sorted.
         for (std::size_t at = 1; at < query_fragments.size(); ++at) {
           const std::string before = query_fragments[at - 1]["queryId"];
           const std::string after = query_fragments[at]["queryId"];
           EXPECT_LE(std::string_view(before), std::string_view(after)) << at;
         }
         expect_sorted_by_file(signal["canonicalBundle"]["candidates"]);
         expect_sorted_by_file(signal["evaluatorCandidates"]["results"]);
       }},
      {"usage plan",
       [](const auto& in) {
         return written(selector_usage::summarize_selector_usage_plan_input(in));
       },
       {}},
      {"source-side signal",
       [](const auto& in) {
         return written(source_side::summarize_source_side_canonical_producer_signal_input(in));
       },
       {}},
      {"semantic signal",
       [](const auto& in) {
         return written(semantic::summarize_semantic_canonical_producer_signal_input(in));
       },
       {}},
      {"domain plan",
       [](const auto& in) { return written(domain::summarize_expression_domain_plan_input(in)); },
       {}},
      {"domain fragments",
       [](const auto& in) {
         return written(domain::summarize_expression_domain_fragments_input(in));
       },
       [=](const Json& record) { domain_rows(record["fragments"]); }},
      {"domain candidates",
       [](const auto& in) {
         return written(domain::summarize_expression_domain_candidates_input(in));
       },
       [=](const Json& record) { domain_rows(record["candidates"]); }},
      {"domain evaluator candidates",
       [](const auto& in) {
         return written(domain::summarize_expression_domain_evaluator_candidates_input(in));
       },
       [](const Json& record) { expect_sorted(record["results"], "queryId"); }},
      {"domain bundle",
       [](const auto& in) {
         return written(domain::summarize_expression_domain_canonical_candidate_bundle_input(in));
       },
       [=](const Json& bundle) {
         domain_rows(bundle["fragments"]);
         domain_rows(bundle["candidates"]);
       }},
      {"domain signal",
       [](const auto& in) {
         return written(domain::summarize_expression_domain_canonical_producer_signal_input(in));
       },
       [=](const Json& signal) {
         domain_rows(signal["canonicalBundle"]["fragments"]);
         domain_rows(signal["canonicalBundle"]["candidates"]);
         expect_sorted(signal["evaluatorCandidates"]["results"], "queryId");
       }},
      {"domain flow analysis",
       [](const auto& in) {
         return written(domain::summarize_expression_domain_flow_analysis_input(in));
       },
       {}},
      {"domain control-flow analysis",
       [](const auto& in) {
         return written(domain::summarize_expression_domain_control_flow_analysis_input(in));
       },
       {}},
      {"domain call-site flow analysis",
       [](const auto& in) {
         return written(domain::summarize_expression_domain_call_site_flow_analysis_input(in));
       },
       {}},
      {"domain provenance explanations",
       [](const auto& in) {
         return written(domain::summarize_expression_domain_provenance_explanations_input(in));
       },
       {}},
      {"domain reduced-product iteration",
       [](const auto& in) {
         return written(domain::summarize_expression_domain_reduced_product_iteration_input(in));
       },
       {}},
  };
}

TEST(ProducerProperties, ArePureCopyTheVersionAndSortStably) {
  // In the three sizes spelled out, type_facts equals sources times expressions_per_source: 2 * 3
  // = 6, 5 * 6 = 30 and 4 * 5 = 20. Only the last one sets is_composing_design_system.
  const generator::InputScale scales[] = {
      generator::SMALL_INPUT,
      {.sources = 2,
       .expressions_per_source = 3,
       .styles = 1,
       .selectors_per_style = 8,
       .type_facts = 6},
      {.sources = 5,
       .expressions_per_source = 6,
       .styles = 3,
       .selectors_per_style = 16,
       .type_facts = 30},
      {.sources = 4,
       .expressions_per_source = 5,
       .styles = 3,
       .selectors_per_style = 9,
       .type_facts = 20,
       .is_composing_design_system = true},
  };
  for (const generator::InputScale& scale : scales) {
    // Built once per size and const, so the producers and both calls of each one read the very
    // same object.
    const EngineInputV2 input = input_with_repeats(scale);
    for (const Producer& producer : producers()) {
      // The helpers report just a key or a row index, so this trace supplies the producer and the
      // size. The count includes the repeats: 6 generated facts show as 12.
      SCOPED_TRACE(producer.name + " over " + std::to_string(input.type_facts.size()) + " facts");
      const std::string text = producer.write(input);
      // The raw text is compared before parsing, because the parsed form keeps object keys sorted
      // and would hide a change in the order they were written.
      EXPECT_EQ(producer.write(input), text);
      const Json record = Json::parse(text);
      EXPECT_EQ(record["schemaVersion"], "0");
      EXPECT_EQ(record["inputVersion"], input.version);
      expect_versions(record, input.version);
      // An empty std::function tests false and would throw if called, so producers without an
      // order check are skipped here.
      if (producer.check_order) producer.check_order(record);
    }
  }
}

}  // namespace producer_properties_test
