/*
 * Pins the forms in which facts are stored and compared: value keys, the split of a fact key into
 * node and value, facts rebuilt from keys, and the digests over them. It also checks the adjacency
 * maps and transfer table built from rows, and the intern table that numbers nodes and values. The
 * key forms hang together: the key of a value must be recognised by the splitter and, for some
 * shapes, turned back into the same value. A change to one form therefore has to be matched in the
 * others.
 */
#include "zavel-streaming-ifds/src/lib.hpp"

#include "zavel-streaming-ifds/tests/fixture.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zavel_streaming_ifds {
namespace {

using namespace fixture;

using Value = AbstractClassValueV0;
using zavel_abstract_value::AbstractClassValueProvenanceV0;
using Ids = std::vector<std::string>;

// Builds a table of one row with id e and source s and returns its entry by value, because the
// table is a temporary that ends with the statement.
DemandSlicedMonotoneFactPropagationTransferFunctionV0 transfer_into(std::string target,
                                                                    HypergraphEdgeKindV0 kind) {
  return demand_sliced_monotone_fact_propagation_transfer_table_v0(
      std::vector{row("e", {"s"}, std::move(target), kind)})[0];
}

// A node named by a row gets an entry in both maps even without neighbours: z has no sources in
// row 3 and is empty both ways, and c, only ever a source, is empty in the reverse map. Row 1
// names a twice and row 2 repeats the edge, yet b is listed once under a.
TEST(Adjacency, EveryNamedNodeHasAnEntryAndRepeatsCollapse) {
  const std::vector<UnifiedHypergraphHyperedgeV0> rows{row("1", {"a", "a"}, "b"),
                                                       row("2", {"a"}, "b"), row("3", {}, "z"),
                                                       row("4", {"b", "c"}, "a")};
  EXPECT_EQ(demand_sliced_monotone_fact_propagation_node_adjacency(rows),
            (NodeAdjacency{{"a", {"b"}}, {"b", {"a"}}, {"c", {"a"}}, {"z", {}}}));
  EXPECT_EQ(demand_sliced_monotone_fact_propagation_reverse_adjacency(rows),
            (NodeAdjacency{{"a", {"b", "c"}}, {"b", {"a"}}, {"c", {}}, {"z", {}}}));
}

TEST(TransferTable, NameFollowsTheEdgeKind) {
  struct Case {
    HypergraphEdgeKindV0 kind;
    std::string_view name;
  };
  const std::vector<Case> cases{
      {HypergraphEdgeKindV0::ComposesLocal, "composeClassSet"},
      {HypergraphEdgeKindV0::ComposesGlobal, "composeClassSet"},
      {HypergraphEdgeKindV0::ComposesExternal, "composeClassSet"},
      {HypergraphEdgeKindV0::SassUse, "semanticReferencePreserving"},
      {HypergraphEdgeKindV0::LessModuleGraphClosure, "semanticReferencePreserving"},
      {HypergraphEdgeKindV0::ForeignReference, "semanticReferencePreserving"},
      {HypergraphEdgeKindV0::Value, "valueAliasPreserving"},
      {HypergraphEdgeKindV0::Icss, "valueAliasPreserving"},
  };
  for (const Case& c : cases) {
    const auto transfer = transfer_into("t", c.kind);
    EXPECT_EQ(transfer.transfer_name, c.name);
    EXPECT_EQ(transfer.hyperedge_id, "e");
    EXPECT_EQ(transfer.source_node_ids, Ids{"s"});
  }
}

// The added name is the last non-empty piece of the target id, split at marks such as #, ., | and
// :. So styleModule|a.css|b| gives b, skipping the empty piece after the last bar. Exact and
// finite values become a sorted set that holds the name once; exact title plus title gives the set
// {title}, no longer an exact value. Prefix and top pass through unchanged, as do the values on
// value and Sass edges.
TEST(Transfer, ComposesAddsTheTargetsLocalName) {
  struct Case {
    std::string target;
    HypergraphEdgeKindV0 kind;
    Value in;
    Value out;
  };
  const Value prefix{Value::Prefix{.prefix = "btn-"}};
  const std::vector<Case> cases{
      {"src/card.module.css#title", HypergraphEdgeKindV0::ComposesLocal, exact("a"),
       finite_set({"a", "title"})},
      {"styleModule|a.css|b|", HypergraphEdgeKindV0::ComposesGlobal, exact("a"),
       finite_set({"a", "b"})},
      {"src/card.module.css#title", HypergraphEdgeKindV0::ComposesExternal, exact("title"),
       finite_set({"title"})},
      {"x:y", HypergraphEdgeKindV0::ComposesLocal, finite_set({"z", "a"}),
       finite_set({"a", "y", "z"})},
      // Every piece empty: the whole id is the name.
      {"#.", HypergraphEdgeKindV0::ComposesLocal, exact("a"), finite_set({"#.", "a"})},
      {"t", HypergraphEdgeKindV0::ComposesLocal, prefix, prefix},
      {"t", HypergraphEdgeKindV0::ComposesLocal, Value{Value::Top{}}, Value{Value::Top{}}},
      {"t", HypergraphEdgeKindV0::Value, exact("a"), exact("a")},
      {"t", HypergraphEdgeKindV0::SassUse, finite_set({"a", "b"}), finite_set({"a", "b"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply_demand_sliced_monotone_fact_propagation_transfer(
                  transfer_into(c.target, c.kind), c.in),
              c.out)
        << c.target;
  }
}

// Set members are sorted but repeats stay, so {b,a,b} gives a,b,b. In a composite, an absent
// prefix, suffix or minimum length is written as a dash, while an empty character set leaves
// nothing between its colons: prefix p with length 2 gives composite:p:-:2:::false. Unconstrained
// input shares the plain top key, but the two automaton limits add a tag and so make keys of their
// own.
TEST(ValueKey, EveryShape) {
  struct Case {
    Value value;
    std::string key;
  };
  zavel_abstract_value::AbstractStringAutomatonV0 automaton{
      .state_count = 2, .accept_states = {1}, .transitions = {{0, "a", 1}}};
  const std::vector<Case> cases{
      {Value{Value::Bottom{}}, "bottom"},
      {exact("x|y"), "exact:x|y"},
      {finite_set({"b", "a", "b"}), "finiteSet:a,b,b"},
      {Value{Value::Automaton{.automaton = automaton}}, "automaton:2:0:1:0:a:1"},
      {Value{Value::Prefix{.prefix = "p"}}, "prefix:p"},
      {Value{Value::Suffix{.suffix = "s"}}, "suffix:s"},
      {Value{Value::PrefixSuffix{.prefix = "p", .suffix = "s", .min_length = 3}},
       "prefixSuffix:p:s:3"},
      {Value{Value::CharInclusion{.must_chars = "a", .may_chars = "ab"}},
       "charInclusion:a:ab:false"},
      {Value{Value::Composite{.suffix = "s", .must_chars = "m", .may_include_other_chars = true}},
       "composite:-:s:-:m::true"},
      {Value{Value::Composite{.prefix = "p", .min_length = 2}}, "composite:p:-:2:::false"},
      {Value{Value::Top{}}, "top"},
      {Value{Value::Top{AbstractClassValueProvenanceV0::UnconstrainedInput}}, "top"},
      {Value{Value::Top{AbstractClassValueProvenanceV0::AutomatonLanguageCardinalityLimit}},
       "top:automatonLanguageCardinalityLimit"},
      {Value{Value::Top{AbstractClassValueProvenanceV0::AutomatonMaterializedByteLimit}},
       "top:automatonMaterializedByteLimit"},
  };
  for (const Case& c : cases) EXPECT_EQ(abstract_class_value_key(c.value), c.key);
}

// Bars are tried from the left, and the first one followed by a whole value key ends the node id.
// In styleModule|a.css|btn|exact:x|top neither a.css nor btn begins a value key but exact:x|top
// does, so the last top belongs to the exact text. Form names are matched whole and by case, which
// is why topx and Exact:x do not split.
TEST(SplitFactKey, ValueKeyStartsAtTheFirstWellFormedRest) {
  struct Case {
    std::string key;
    std::string node_id;
    std::optional<std::string> value_key;
  };
  const std::vector<Case> cases{
      {"a|exact:x", "a", "exact:x"},
      {"styleModule|a.css|btn|exact:x", "styleModule|a.css|btn", "exact:x"},
      {"styleModule|a.css|btn|finiteSet:a,b", "styleModule|a.css|btn", "finiteSet:a,b"},
      {"styleModule|a.css|btn|top", "styleModule|a.css|btn", "top"},
      {"styleModule|a.css|btn|bottom", "styleModule|a.css|btn", "bottom"},
      {"a|exact:x|y", "a", "exact:x|y"},
      {"styleModule|a.css|btn|exact:x|top", "styleModule|a.css|btn", "exact:x|top"},
      {"a|b|top", "a|b", "top"},
      {"a|top:automatonMaterializedByteLimit", "a", "top:automatonMaterializedByteLimit"},
      {"a|composite:-:s:-:m::true", "a", "composite:-:s:-:m::true"},
      {"a|automaton:2:0:1:0:a:1", "a", "automaton:2:0:1:0:a:1"},
      {"|exact:x", "", "exact:x"},
      // No well-formed rest: the whole key is the node part.
      {"a", "a", std::nullopt},
      {"styleModule|a.css|btn", "styleModule|a.css|btn", std::nullopt},
      {"a|topx", "a|topx", std::nullopt},
      {"a|Exact:x", "a|Exact:x", std::nullopt},
      {"a|", "a|", std::nullopt},
  };
  for (const Case& c : cases) {
    const SplitFactKey split = split_fact_key(c.key);
    EXPECT_EQ(split.node_id, c.node_id) << c.key;
    EXPECT_EQ(split.value_key, c.value_key) << c.key;
  }
}

// Untagged top, bottom, exact and finite set keys can be rebuilt; prefix and tagged top keys give
// no fact. A doubled form name is stripped, so exact:exact:x gives x. Nothing after finiteSet:
// means one empty member, not an empty set.
TEST(LegacyFact, RebuildsTheFormsItCan) {
  struct Case {
    std::string key;
    std::optional<std::string> node_id;  // absent: no fact
    Value value;
  };
  const std::vector<Case> cases{
      {"a|top", "a", Value{Value::Top{}}},
      {"a|bottom", "a", Value{Value::Bottom{}}},
      {"a|exact:exact:x", "a", exact("x")},
      {"a|exact:", "a", exact("")},
      {"a|finiteSet:", "a", finite_set({""})},
      {"a|finiteSet:finiteSet:b,,a", "a", finite_set({"b", "", "a"})},
      {"styleModule|a.css|btn|exact:x", "styleModule|a.css|btn", exact("x")},
      {"a|b|top", "a|b", Value{Value::Top{}}},
      {"a|prefix:p", std::nullopt, {}},
      {"a|top:automatonLanguageCardinalityLimit", std::nullopt, {}},
      {"a", std::nullopt, {}},
      {"styleModule|a.css|btn", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    const auto fact = legacy_fact_from_key(c.key);
    ASSERT_EQ(fact.has_value(), c.node_id.has_value()) << c.key;
    if (!fact) continue;
    EXPECT_EQ(fact->node_id, *c.node_id) << c.key;
    EXPECT_EQ(fact->value, c.value) << c.key;
    // The id is digested from the key as stored, not from the rebuilt value, so a|exact:exact:x
    // has another id than a|exact:x although both hold x.
    EXPECT_EQ(fact->fact_id, fact_id_for_key(c.key));
    EXPECT_EQ(fact->derivation, Ids{"reused:" + c.key});
  }
}

TEST(FactDigest, SixteenHexDigitsAndStableThroughKeys) {
  // FNV-1a over "" and the 0xFF byte alone, computed by hand.
  EXPECT_EQ(fact_id_for_key(""), "fact:af64724c8602eb6e");
  const std::regex form("fact:[0-9a-f]{16}");
  for (const std::string key : {"a|exact:x", "styleModule|a.css|btn|finiteSet:a,b", "n|top"}) {
    EXPECT_TRUE(std::regex_match(fact_id_for_key(key), form)) << key;
  }
  // Takes one fact from interned indexes to text and back through its key. The id must survive
  // although the rebuilt derivation is a different one, because it rests on node and value alone.
  DemandSlicedMonotoneFactPropagationRunInternTableV0 table;
  const auto [node, value] = table.intern_fact_key("styleModule|a.css|btn", finite_set({"a", "b"}));
  const auto fact =
      table.materialize_fact({.derivation = {"event:e"}, .node_index = node, .value_index = value});
  const auto rebuilt = legacy_fact_from_key(fact_key(fact.node_id, fact.value));
  ASSERT_TRUE(rebuilt.has_value());
  EXPECT_EQ(rebuilt->fact_id, fact.fact_id);
  EXPECT_EQ(rebuilt->value, fact.value);
  EXPECT_EQ(rebuilt->node_id, fact.node_id);
}

TEST(FramedSha256, FramesEveryPart) {
  // SHA-256 of the seven bytes "3:abc;" and of nothing at all.
  FramedSha256 one;
  one.update_digest_part("abc");
  const std::string framed = one.finish().value();
  EXPECT_EQ(framed, "e523f7d278a1082ad13b57fa303dd182fadf72c2e1dfb87cd7f28f78215f5d84");
  // No parts give the digest of empty input, so neither a count nor an end mark is hashed.
  EXPECT_EQ(demand_sliced_monotone_fact_propagation_fact_key_set_digest({}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  const std::vector<std::string> abc{"abc"};
  EXPECT_EQ(demand_sliced_monotone_fact_propagation_fact_key_set_digest(abc), framed);
  // Framing keeps part boundaries: "ab"+"c" is not "a"+"bc" nor "abc".
  const std::vector<std::string> ab_c{"ab", "c"};
  const std::vector<std::string> a_bc{"a", "bc"};
  // The hashed texts are 2:ab;1:c; and 1:a;2:bc; which differ although the letters joined are the
  // same.
  EXPECT_NE(demand_sliced_monotone_fact_propagation_fact_key_set_digest(ab_c),
            demand_sliced_monotone_fact_propagation_fact_key_set_digest(a_bc));
  EXPECT_NE(demand_sliced_monotone_fact_propagation_fact_key_set_digest(ab_c), framed);
}

// Indexes count up from 0 in order of first use, and the limit of 2 applies to nodes and values
// separately. A full table still returns the index of a known entry; only a new one throws, and
// the refused entry is not stored.
TEST(InternTable, NumbersByFirstAppearanceAndRefusesOverflow) {
  DemandSlicedMonotoneFactPropagationRunInternTableV0 table(2);
  EXPECT_EQ(table.intern_node_id("b"), 0u);
  EXPECT_EQ(table.intern_node_id("a"), 1u);
  EXPECT_EQ(table.intern_node_id("b"), 0u);
  EXPECT_THROW(table.intern_node_id("c"), std::length_error);
  EXPECT_EQ(table.node_ids(), (Ids{"b", "a"}));

  // Values are told apart by their tags even where their keys agree.
  const Value top{Value::Top{}};
  const Value tagged{Value::Top{AbstractClassValueProvenanceV0::UnconstrainedInput}};
  EXPECT_EQ(table.intern_fact_key("a", top), std::make_pair(1u, 0u));
  EXPECT_EQ(table.intern_fact_key("b", tagged), std::make_pair(0u, 1u));
  EXPECT_EQ(table.intern_fact_key("b", top), std::make_pair(0u, 0u));
  // Node a is known, but x would be a third value, so the value limit is what refuses it.
  EXPECT_THROW(table.intern_fact_key("a", exact("x")), std::length_error);
  EXPECT_EQ(table.values().size(), 2u);
}

}  // namespace
}  // namespace zavel_streaming_ifds
