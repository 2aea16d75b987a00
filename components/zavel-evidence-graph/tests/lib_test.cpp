/*
 * Exercises the evidence graph library through its public functions, mostly with tables of cases
 * run under a trace that names the failing one. The graph tests build seeds and demands from short
 * input names and reduce each result to a list of tags or a refusal, so that one comparison covers
 * order, choice of seed and reason. The guarantee and obligation tests walk whole enums and the
 * whole catalogue, so they also cover entries added to the .def lists later. A few literal counts
 * and ids are pinned on purpose and change with those lists.
 */
#include "zavel-evidence-graph/src/lib.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_evidence_graph {

// Names a refusal in failure messages.
void PrintTo(const EvidenceGraphRefusalV0& refusal, std::ostream* out) {
  *out << (refusal.reason == EvidenceGraphRefusalReasonV0::MissingSeed ? "missing seed "
                                                                       : "inadmissible pair ")
       << refusal.key.query_identity << " / " << refusal.key.input_identity;
}

namespace {

// The query identity is the same for each key made here, so these keys sort by `input` alone.
EvidenceNodeKeyV0 key(std::string_view input) {
  return EvidenceNodeKeyV0::make("zavel-cascade-proof.cascade-proof-record", input);
}

// A seed whose one label tags it, so that a test can tell which of two seeds
// with one key became the node.
EvidenceNodeSeedV0 seed(std::string_view input, std::string_view tag,
                        GuaranteeKindV0 kind = GuaranteeKindV0::Floor,
                        GuaranteeFamilyV0 family = GuaranteeFamilyV0::FloorAssumption) {
  return {.key = key(input),
          .provenance_labels = {"primitive:" + std::string(tag)},
          .analysis_precision = std::nullopt,
          .guarantee_kind = kind,
          .guarantee_family = family};
}

// Goes through `key` as `seed` does, so `demand("a")` asks for exactly the node that `seed("a",
// ...)` offers.
EvidenceDemandEdgeV0 demand(std::string_view input) {
  return EvidenceDemandEdgeV0::make("zavel-query.cascade-proof", key(input),
                                    "cascade-proof-evidence");
}

using Refusal = EvidenceGraphRefusalV0;
using Reason = EvidenceGraphRefusalReasonV0;
// The tags of the graph's nodes in order, or the refusal.
using Outcome = std::variant<std::vector<std::string>, Refusal>;

// Builds the graph and checks what every graph must satisfy: its edges are
// the edges given, in order, and it carries its header.
Outcome check(const std::vector<EvidenceNodeSeedV0>& seeds,
              const std::vector<EvidenceDemandEdgeV0>& edges) {
  // The builder takes its edges by value, so this call copies them and `edges` is still whole for
  // the comparison below.
  const auto graph = build_evidence_graph_from_edges_v0(seeds, edges);
  // A refusal ends the check here, as there is no graph whose header or edges could be compared.
  if (!graph) return graph.error();
  EXPECT_EQ(graph->edges, edges);
  EXPECT_EQ(graph->schema_version, "0");
  EXPECT_EQ(graph->product, "zavel-evidence-graph.graph");
  std::vector<std::string> tags;
  for (const EvidenceNodeV0& node : graph->nodes) {
    EXPECT_EQ(node.provenance_labels.size(), 1u);
    // Cuts off the 10 characters of "primitive:", so the label "primitive:first" gives back the
    // tag "first".
    tags.push_back(node.provenance_labels.front().substr(std::string_view("primitive:").size()));
  }
  return tags;
}

using Tags = std::vector<std::string>;

TEST(BuildEvidenceGraph, AdmitsDemandedSeedsOnceInKeyOrder) {
  // Stands for the fixture-witness kinds in the table below; the full set of kinds and families is
  // crossed in the `Guarantees` test.
  const auto sampled = GuaranteeKindV0::SampledFixtureWitness;
  struct Case {
    std::string_view name;
    std::vector<EvidenceNodeSeedV0> seeds;
    std::vector<EvidenceDemandEdgeV0> edges;
    Outcome expected;
  };
  // Tags differ from input names where two seeds share a key, which shows the winner. In the last
  // case b has no seed and a has an inadmissible one; b is demanded first, but the walk reaches a
  // first, so the refusal names a and its pair.
  const Case cases[] = {
      {"no edges give an empty graph", {seed("a", "a")}, {}, Tags{}},
      {"two edges to one node give one node",
       {seed("a", "a")},
       {demand("a"), demand("a")},
       Tags{"a"}},
      {"an undemanded seed is left out",
       {seed("a", "a"), seed("b", "b")},
       {demand("b")},
       Tags{"b"}},
      {"nodes follow key order, not edge order",
       {seed("b", "b"), seed("c", "c"), seed("a", "a")},
       {demand("c"), demand("a"), demand("b")},
       Tags{"a", "b", "c"}},
      {"the later seed of one key wins",
       {seed("a", "first"), seed("b", "b"), seed("a", "second")},
       {demand("a")},
       Tags{"second"}},
      {"a missing seed refuses the graph although others have seeds",
       {seed("a", "a"), seed("c", "c")},
       {demand("a"), demand("b"), demand("c")},
       Refusal{.reason = Reason::MissingSeed, .key = key("b")}},
      {"the first missing key in key order is named",
       {},
       {demand("z"), demand("m")},
       Refusal{.reason = Reason::MissingSeed, .key = key("m")}},
      {"a fixture witness over a sampled corpus is admitted",
       {seed("a", "a", sampled, GuaranteeFamilyV0::SampledFixtureCorpus)},
       {demand("a")},
       Tags{"a"}},
      {"a fixture witness passed off as a proof is refused",
       {seed("a", "a"), seed("b", "b", sampled, GuaranteeFamilyV0::TypedInvariantWitness)},
       {demand("a"), demand("b")},
       Refusal{.reason = Reason::InadmissibleGuaranteePair, .key = key("b")}},
      {"an inadmissible seed no edge demands does no harm",
       {seed("a", "a"), seed("b", "b", sampled, GuaranteeFamilyV0::ExternalTool)},
       {demand("a")},
       Tags{"a"}},
      {"a later sound seed replaces an inadmissible one",
       {seed("a", "bad", sampled, GuaranteeFamilyV0::ExternalTool), seed("a", "good")},
       {demand("a")},
       Tags{"good"}},
      {"whichever refusal comes first in key order wins",
       {seed("a", "a", sampled, GuaranteeFamilyV0::ExternalTool)},
       {demand("b"), demand("a")},
       Refusal{.reason = Reason::InadmissibleGuaranteePair, .key = key("a")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing variants checks the alternative as well as its content, so an empty graph never
    // equals a refusal.
    EXPECT_EQ(check(c.seeds, c.edges), c.expected);
  }
}

TEST(BuildEvidenceGraph, CopiesTheWholeSeedIntoTheNode) {
  // A fixture-witness kind over the floor assumption is an admissible pair, so the graph is built
  // while the kind still differs from the default.
  EvidenceNodeSeedV0 full = seed("a", "a", GuaranteeKindV0::MetricInputFixtureWitness,
                                 GuaranteeFamilyV0::FloorAssumption);
  // A second label shows that the whole list is copied, in order; `check` expects exactly one
  // label, so this test calls the builder itself.
  full.provenance_labels.push_back("featureGate:cascade");
  full.analysis_precision = EvidenceAnalysisPrecisionV0{
      .product = "zavel-query.analysis-precision",
      .value_domain = "styleModuleResolution",
      .flow_sensitivity = "sourceImportResolution",
      .context_sensitivity = "perImportSpecifier",
      .revision_axis = "ZavelQuerySourceDiagnosticsForFileV0.input",
  };
  const std::vector<EvidenceNodeSeedV0> seeds = {full};
  const auto graph = build_evidence_graph_from_edges_v0(seeds, {demand("a")});
  ASSERT_TRUE(graph.has_value());
  // With one seed and one demand the node list must equal the seed list, which compares each field
  // of the record at once.
  EXPECT_EQ(graph->nodes, seeds);
}

TEST(BuildEvidenceGraph, KeysOrderByQueryThenInputBytewise) {
  // Bytes compare as unsigned: a non-ASCII byte sorts after every ASCII one.
  const std::vector<EvidenceNodeKeyV0> expected_order = {
      EvidenceNodeKeyV0::make("a", "z"), EvidenceNodeKeyV0::make("a", "\xc3\xa9"),
      EvidenceNodeKeyV0::make("b", ""),  EvidenceNodeKeyV0::make("b", "a"),
      EvidenceNodeKeyV0::make("ba", ""),
  };
  std::vector<EvidenceNodeSeedV0> seeds;
  std::vector<EvidenceDemandEdgeV0> edges;
  // Seeds and edges are fed in reverse, so a builder that kept the order of either input would
  // fail.
  for (auto it = expected_order.rbegin(); it != expected_order.rend(); ++it) {
    seeds.push_back(seed(it->input_identity, "tag"));
    // `seed` fixes the query identity, so the key is replaced to let that part vary too.
    seeds.back().key = *it;
    edges.push_back(EvidenceDemandEdgeV0::make("q", *it, "label"));
  }
  const auto graph = build_evidence_graph_from_edges_v0(seeds, edges);
  ASSERT_TRUE(graph.has_value());
  std::vector<EvidenceNodeKeyV0> order;
  for (const EvidenceNodeV0& node : graph->nodes) order.push_back(node.key);
  // The pairs ("b", "a") and ("ba", "") join to the same text, yet are two keys, and the shorter
  // query identity comes first. The byte 0xc3 follows "z" (0x7a) although it would be negative as
  // a signed `char`.
  EXPECT_EQ(order, expected_order);
}

TEST(EvidenceNodeKey, WritesItsIdentitiesInOrder) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, key("proof:1"));
  // The two raw literals join into one text, so member names, their order and the lack of spaces
  // are all compared.
  EXPECT_EQ(writer.text(), R"({"queryIdentity":"zavel-cascade-proof.cascade-proof-record",)"
                           R"("inputIdentity":"proof:1"})");
}

TEST(Guarantees, TextsAreDistinctAndOnlySampledKindsNeedASampledFamily) {
  EXPECT_EQ(guarantee_kind_text(GuaranteeKindV0::Floor), "floor");
  EXPECT_EQ(guarantee_kind_text(GuaranteeKindV0::NotClaimedExactTraversal),
            "notClaimedExactTraversal");
  EXPECT_EQ(guarantee_family_text(GuaranteeFamilyV0::ByteIdentityOracle), "byteIdentityOracle");
  EXPECT_EQ(guarantee_family_text(GuaranteeFamilyV0::SampledFixtureCorpus), "sampledFixtureCorpus");

  std::set<std::string_view> kind_texts;
  std::set<std::string_view> fixture_kinds;
  // Casting each index reaches each kind, because the enumerators have no explicit values and so
  // count up from 0.
  for (std::size_t k = 0; k < GUARANTEE_KIND_COUNT; ++k) {
    const auto kind = static_cast<GuaranteeKindV0>(k);
    kind_texts.insert(guarantee_kind_text(kind));
    // Gathers the texts of the families this kind may pair with, to be compared as a set below.
    std::set<std::string_view> admitted_families;
    for (std::size_t f = 0; f < GUARANTEE_FAMILY_COUNT; ++f) {
      const auto family = static_cast<GuaranteeFamilyV0>(f);
      if (is_admissible_guarantee_pair(kind, family)) {
        admitted_families.insert(guarantee_family_text(family));
      }
    }
    if (!is_fixture_witness_kind(kind)) {
      // The set counts distinct texts, so this also relies on no two families sharing one; the
      // last check of this test confirms that.
      EXPECT_EQ(admitted_families.size(), GUARANTEE_FAMILY_COUNT) << guarantee_kind_text(kind);
      continue;
    }
    fixture_kinds.insert(guarantee_kind_text(kind));
    EXPECT_EQ(admitted_families,
              (std::set<std::string_view>{"floorAssumption", "sampledFixtureCorpus"}));
  }
  // A set drops repeats, so two kinds with the same text would leave it smaller than the count.
  EXPECT_EQ(kind_texts.size(), GUARANTEE_KIND_COUNT);
  // Pins which kinds are fixture witnesses, so marking another kind as one in the list must be
  // matched here.
  EXPECT_EQ(fixture_kinds,
            (std::set<std::string_view>{"sampledFixtureWitness", "schedulerPriorityFixtureWitness",
                                        "metricInputFixtureWitness",
                                        "alphaRenamingStableHashFixtureWitness"}));

  std::set<std::string_view> family_texts;
  for (std::size_t f = 0; f < GUARANTEE_FAMILY_COUNT; ++f) {
    family_texts.insert(guarantee_family_text(static_cast<GuaranteeFamilyV0>(f)));
  }
  EXPECT_EQ(family_texts.size(), GUARANTEE_FAMILY_COUNT);
}

// Length and alphabet are tested apart: some keys miss the length by one, others have 64 bytes of
// which one is not a digit.
TEST(LedgerDischargeWitness, NeedsSixtyFourHexadecimalCharacters) {
  const std::string upper(64, 'F');
  struct Case {
    std::string cell_key;
    bool is_witness;
  };
  // The third key holds each digit and each letter in both cases, 32 + 32 characters long.
  // `upper.substr(1)` has 63 characters, so adding "g" brings it back to 64 and leaves the digit
  // test alone to refuse it.
  const Case cases[] = {
      {upper, true},
      {std::string(64, 'a'), true},
      {std::string(32, '0') + "0123456789abcdefABCDEF0123456789", true},
      {upper.substr(1), false},
      {upper + "F", false},
      {upper.substr(1) + "g", false},
      {upper.substr(1) + "G", false},
      {"g" + upper.substr(1), false},
      {upper.substr(1) + " ", false},
      {"", false},
      // 64 bytes, but of 32 two-byte characters.
      {[] {
         std::string s;
         // 32 rounds of two bytes pass the length test, so the refusal must come from the byte
         // 0xc3.
         for (int i = 0; i < 32; ++i) s += "\xc3\xa9";
         return s;
       }(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cell_key);
    EXPECT_EQ(LedgerDischargeWitnessV0::from_discharge_cell_key_v0(c.cell_key).has_value(),
              c.is_witness);
  }
}

TEST(ProseObligationProvenance, NeedsALabelThatBeginsWithAnObligationPrefix) {
  struct Case {
    std::vector<std::string> labels;
    bool is_present;
  };
  // One matching label is enough wherever it stands in the list, as "primitive:merge" shows in
  // second place. The match is exact and starts at the first byte: a missing colon, a leading
  // space, a capital or a prefix further inside the label gives nothing.
  const Case cases[] = {
      {{"obligation:"}, true},
      {{"obligation"}, false},
      {{}, false},
      {{"featureGate:cascade", "primitive:merge"}, true},
      {{"cascadeObligationDeclared:rules"}, true},
      {{"enforcedAt:pass"}, true},
      {{"featureGate:cascade", "provenance:x"}, false},
      {{" obligation:x"}, false},
      {{"Obligation:x"}, false},
      {{"note obligation:x"}, false},
  };
  for (const Case& c : cases) {
    // Calling `front` on an empty vector is undefined, so the empty list gets a name of its own.
    SCOPED_TRACE(c.labels.empty() ? "(none)" : c.labels.front());
    EXPECT_EQ(ProseObligationProvenanceV0::from_provenance_labels(c.labels).has_value(),
              c.is_present);
  }
}

// Each family name is a camelCase word of ASCII letters.
bool is_camel_case_name(std::string_view name) {
  // The empty test comes first because `front` needs at least one character. "cascadeSafetyFloor"
  // passes, while a leading capital, a digit or a hyphen fails.
  return !name.empty() && name.front() >= 'a' && name.front() <= 'z' &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

TEST(ObligationFamilies, CatalogueIsWellFormed) {
  const auto catalogue = obligation_family_catalogue();
  // Fatal, unlike the checks that follow, since a catalogue of the wrong size makes the walk below
  // pointless.
  ASSERT_EQ(catalogue.size(), OBLIGATION_FAMILY_COUNT);
  // A literal on purpose: adding or removing a family has to be acknowledged here.
  EXPECT_EQ(OBLIGATION_FAMILY_COUNT, 45u);

  std::set<std::string_view> names;
  std::set<std::string_view> obligations;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const ObligationFamilyDescriptorV0& entry = catalogue[i];
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(static_cast<std::size_t>(entry.id), i);
    // Looks the entry up again by its id, so the lookup and the catalogue cannot drift apart.
    EXPECT_EQ(descriptor(entry.id), entry);
    EXPECT_TRUE(is_camel_case_name(entry.name));
    // `insert` reports false in `second` when the name is already in the set.
    EXPECT_TRUE(names.insert(entry.name).second) << "name repeated";
    // The floor family alone has no obligation text. Skipping it also keeps `back` below from
    // being called on an empty text.
    if (entry.id == ObligationFamilyIdV0::CascadeSafetyFloor) {
      EXPECT_EQ(entry.obligation, "");
      continue;
    }
    EXPECT_TRUE(entry.obligation.starts_with("must ") || entry.obligation.starts_with("may "));
    EXPECT_NE(entry.obligation.back(), ' ');
    // A doubled space is easily left where a long text is spliced from several literals, as is the
    // trailing one checked above.
    EXPECT_EQ(entry.obligation.find("  "), std::string_view::npos);
    EXPECT_TRUE(obligations.insert(entry.obligation).second) << "obligation repeated";
  }
}

// Compares a few descriptors in full with literal texts, which the form checks of the catalogue
// test cannot do.
TEST(ObligationFamilies, DescriptorsCarryTheirTexts) {
  struct Case {
    ObligationFamilyIdV0 id;
    std::string_view name;
    std::string_view obligation;
  };
  const Case cases[] = {
      {ObligationFamilyIdV0::CascadeSafetyFloor, "cascadeSafetyFloor", ""},
      {ObligationFamilyIdV0::NativeCssStaticValue, "nativeCssStaticValue",
       "may fold native CSS if() and function calls only when the evaluator proves a concrete "
       "static value and preserves runtime-dependent constructs verbatim"},
      {ObligationFamilyIdV0::SourceMapTransformTrace, "sourceMapTransformTrace",
       "must emit a source-map trace for every non-trivia transformed span"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(descriptor(c.id), (ObligationFamilyDescriptorV0{
                                    .name = c.name, .obligation = c.obligation, .id = c.id}));
  }
  // Ids must equal positions, so inserting a family before one of these would shift its number and
  // fail here. A family appended after id 44 takes 45 and leaves both as they are.
  EXPECT_EQ(static_cast<int>(ObligationFamilyIdV0::NativeCssStaticValue), 28);
  EXPECT_EQ(static_cast<int>(ObligationFamilyIdV0::SourceMapTransformTrace), 44);
}

}  // namespace
}  // namespace zavel_evidence_graph
