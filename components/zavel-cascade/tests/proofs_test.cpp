/*
 * Pins down the checks that decide whether longhands may merge into a shorthand, or whether a
 * layer or a scope may be flattened away. Each table begins with an accepted input and then varies
 * it, and rows with two defects fix which check gets to report first. The optional blocked_reason
 * drives the assertions: no value means the proof must be accepted, while a text must match
 * exactly. Further tests compare complete JSON strings, so key order and the null for an absent
 * reason are part of the contract.
 */
#include "zavel-cascade/src/proofs.hpp"

#include "zavel-cascade/src/properties.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_cascade::proofs {
namespace {

// Picks write_json by the record's type and renders without layout white space, so a whole object
// compares as one string.
template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// The expected longhands as the shorthand passes take them, from the property
// table.
const std::vector<std::string_view> MARGIN = [] {
  // Dereferencing the result relies on margin being a known box shorthand. The vector copies
  // views, not characters, so the text behind them has to outlive the tests.
  const auto longhands = properties::box_shorthand_longhands_v0("margin");
  return std::vector<std::string_view>(longhands->begin(), longhands->end());
}();

// A blocked merge leaves the witness empty, unlike the layer and scope proofs, which then carry a
// text saying why flattening is refused.
constexpr std::string_view ADJACENT =
    "longhands are adjacent, non-important, and in canonical merge order";

// The four margin longhands at the given source orders, in canonical order.
std::vector<BoxLonghandInputV0> margins(std::vector<uint32_t> orders) {
  // Accepts at most four orders, since each position also indexes MARGIN. Fewer orders give a
  // prefix: {4, 5, 6} yields top, right and bottom but no left.
  std::vector<BoxLonghandInputV0> offered;
  for (std::size_t i = 0; i < orders.size(); ++i) {
    offered.push_back(
        {.property = std::string(MARGIN[i]), .value = "1px", .source_order = orders[i]});
  }
  return offered;
}

TEST(LonghandMerge, FirstFailingCheckBlocks) {
  // The list is taken by value, so a change affects one row and can be written inline in the
  // table.
  const auto with = [](std::vector<BoxLonghandInputV0> offered, auto change) {
    change(offered);
    return offered;
  };
  // The largest order is where adding one wraps to 0 in 32 bits. The run LAST - 2, LAST - 1, LAST,
  // 0 would look adjacent under wrapping arithmetic but must be blocked, while a run that ends
  // exactly at LAST is still accepted.
  constexpr uint32_t LAST = std::numeric_limits<uint32_t>::max();
  struct Case {
    const char* name;
    std::vector<std::string_view> expected;
    std::vector<BoxLonghandInputV0> offered;
    std::optional<std::string_view> blocked_reason;
  };
  // Adjacent means each order is the previous one plus one, so 4, 4, 5, 6 and 7, 6, 5, 4 fail just
  // as a gap does. An empty expected set is unsupported even when nothing is offered; otherwise
  // zero of zero longhands would count as complete. In the last row both the value at index 1 and
  // the jump from 6 to 9 are wrong, and the empty value is reported.
  const Case cases[] = {
      {"adjacent", MARGIN, margins({4, 5, 6, 7}), std::nullopt},
      {"gap in source order", MARGIN, margins({4, 5, 7, 8}),
       "intervening declaration may change cascade outcome"},
      {"reversed source order", MARGIN, margins({7, 6, 5, 4}),
       "intervening declaration may change cascade outcome"},
      {"repeated source order", MARGIN, margins({4, 4, 5, 6}),
       "intervening declaration may change cascade outcome"},
      {"source order wraps", MARGIN, margins({LAST - 2, LAST - 1, LAST, 0}),
       "intervening declaration may change cascade outcome"},
      {"ends at the largest order", MARGIN, margins({LAST - 3, LAST - 2, LAST - 1, LAST}),
       std::nullopt},
      {"three of four", MARGIN, margins({4, 5, 6}), "incomplete longhand set"},
      {"no known longhands", {}, margins({4, 5, 6, 7}), "unsupported shorthand property"},
      {"nothing known, nothing offered", {}, {}, "unsupported shorthand property"},
      {"order before importance", MARGIN,
       with(margins({4, 5, 6, 7}),
            [](auto& o) {
              // Swapping just the names gives right, top, bottom, left while the source orders
              // stay 4, 5, 6, 7, so adjacency holds and the name order is what fails. The
              // important flag set next must not be the reported reason.
              std::swap(o[0].property, o[1].property);
              o[2].important = true;
            }),
       "longhands are not in canonical merge order"},
      {"property compared byte for byte", MARGIN,
       with(margins({4, 5, 6, 7}), [](auto& o) { o[3].property = "Margin-left"; }),
       "longhands are not in canonical merge order"},
      {"important", MARGIN, with(margins({4, 5, 6, 7}), [](auto& o) { o[3].important = true; }),
       "important longhands require explicit cascade equivalence proof"},
      {"empty value before a gap", MARGIN,
       with(margins({4, 5, 6, 9}), [](auto& o) { o[1].value.clear(); }), "empty longhand value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShorthandCombinationProofV0 proof = prove_longhand_merge("margin", c.expected, c.offered);
    // Acceptance and a reason exclude each other: an empty optional negates to true.
    EXPECT_EQ(proof.accepted, !c.blocked_reason);
    EXPECT_EQ(proof.blocked_reason, c.blocked_reason);
    EXPECT_EQ(proof.cascade_safe_witness, c.blocked_reason ? "" : ADJACENT);
    std::vector<std::string> offered_properties;
    for (const BoxLonghandInputV0& declaration : c.offered) {
      offered_properties.push_back(declaration.property);
    }
    // The proof lists the properties as they were offered, not in canonical order, and does so for
    // blocked input too. The swapped row therefore expects margin-right first.
    EXPECT_EQ(proof.ordered_longhand_properties, offered_properties);

    // Owned longhand texts give the same proof as borrowed ones.
    const std::vector<std::string> owned(c.expected.begin(), c.expected.end());
    // Compares the complete proof, so no field may depend on whether the expected names are
    // strings or views.
    EXPECT_EQ(prove_longhand_merge("margin", owned, c.offered), proof);
  }
}

TEST(LonghandMerge, JsonInKeyOrder) {
  // Two of four longhands are blocked as incomplete, and the two offered names are still listed.
  EXPECT_EQ(json_of(prove_longhand_merge("margin", MARGIN, margins({1, 2}))),
            R"j({"schemaVersion":"0","product":"zavel-cascade.shorthand-combination-proof",)j"
            R"j("shorthandProperty":"margin","accepted":false,)j"
            R"j("blockedReason":"incomplete longhand set",)j"
            R"j("orderedLonghandProperties":["margin-top","margin-right"],)j"
            R"j("provenancePreserved":false,"cascadeSafeWitness":""})j");
  // On acceptance blockedReason stays in the object as null instead of being left out, and
  // provenancePreserved turns true.
  EXPECT_EQ(json_of(prove_longhand_merge("margin", MARGIN, margins({1, 2, 3, 4}))),
            R"j({"schemaVersion":"0","product":"zavel-cascade.shorthand-combination-proof",)j"
            R"j("shorthandProperty":"margin","accepted":true,"blockedReason":null,)j"
            R"j("orderedLonghandProperties":["margin-top","margin-right","margin-bottom",)j"
            R"j("margin-left"],"provenancePreserved":true,)j"
            R"j("cascadeSafeWitness":"longhands are adjacent, non-important, and in canonical )j"
            R"j(merge order"})j");
}

TEST(LayerFlatten, FirstFailingCheckBlocks) {
  // This input passes each check, so any refusal in the table comes from the fields a row changes.
  const LayerFlattenInputV0 closed{.layer_name = "base", .has_closed_bundle_witness = true};
  const auto with = [&](auto change) {
    LayerFlattenInputV0 input = closed;
    change(input);
    return input;
  };
  struct Case {
    const char* name;
    LayerFlattenInputV0 input;
    std::optional<std::string_view> blocked_reason;
  };
  // Rows with two defects fix the order of the checks: bundle witness before peers, peers before
  // important, unlayered rules before important. The last row has important declarations alone,
  // which shows that this check blocks by itself.
  const Case cases[] = {
      {"closed single layer", closed, std::nullopt},
      {"open bundle", with([](auto& i) {
         i.has_closed_bundle_witness = false;
         i.peer_layer_count = 3;
       }),
       "layer flattening requires a closed bundle witness"},
      {"peers before important", with([](auto& i) {
         i.peer_layer_count = 1;
         i.important_declaration_count = 2;
       }),
       "peer layers may change layer-rank cascade ordering"},
      {"unlayered competitors", with([](auto& i) {
         i.unlayered_competing_rule_count = 1;
         i.important_declaration_count = 1;
       }),
       "unlayered rules compete differently from layered normal rules"},
      {"important", with([](auto& i) { i.important_declaration_count = 1; }),
       "important declarations invert layer ordering"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LayerFlattenProofV0 proof = prove_layer_flatten_candidate(c.input);
    EXPECT_EQ(proof.accepted, !c.blocked_reason);
    EXPECT_EQ(proof.blocked_reason, c.blocked_reason);
    // Here a refusal has its own witness text, so a filled witness does not by itself mean
    // acceptance; accepted has to be read.
    EXPECT_EQ(proof.cascade_safe_witness,
              c.blocked_reason
                  ? "layer rank cannot be erased by local syntax alone"
                  : "closed bundle with a single non-important layer and no unlayered competitors");
    // The layer name is carried into the proof whether or not flattening is accepted.
    EXPECT_EQ(proof.layer_name, "base");
  }
}

constexpr std::string_view SCOPE_ACCEPTED =
    "root scope without limit, peer scopes, unscoped competition, or layer context";
// Shared by both scope tests, which disagree on :ROOT: the direct check refuses it with this
// reason and the public entry accepts it.
constexpr std::string_view NON_ROOT =
    "non-root scope flattening requires selector/proximity equivalence proof";

TEST(ScopeFlatten, FirstFailingCheckBlocks) {
  const ScopeFlattenInputV0 root{.root_selector = ":root"};
  const auto with = [&](auto change) {
    ScopeFlattenInputV0 input = root;
    change(input);
    return input;
  };
  struct Case {
    const char* name;
    ScopeFlattenInputV0 input;
    std::optional<std::string_view> blocked_reason;
  };
  // White space around :root is tolerated here, but letter case is not. A limit set to the empty
  // string still blocks, so presence is what counts, not content.
  const Case cases[] = {
      {"bare root", root, std::nullopt},
      {"root with white space", with([](auto& i) { i.root_selector = "\t:root "; }), std::nullopt},
      {"root in other case", with([](auto& i) { i.root_selector = ":ROOT"; }), NON_ROOT},
      {"limit before root", with([](auto& i) {
         // Also a non-root selector, so this row shows that the limit is checked before the root.
         i.root_selector = ".card";
         i.scope_limit = ".content";
       }),
       "scope limit selector cannot be encoded by the conservative flatten predicate"},
      {"empty limit still a limit", with([](auto& i) { i.scope_limit = ""; }),
       "scope limit selector cannot be encoded by the conservative flatten predicate"},
      {"other root", with([](auto& i) { i.root_selector = ":root.dark"; }), NON_ROOT},
      {"peer scopes", with([](auto& i) {
         // With a layer context set as well, the peer scopes must be reported first.
         i.peer_scope_count = 1;
         i.has_layer_context = true;
       }),
       "peer scopes may change scope-proximity cascade ordering"},
      {"unscoped competitors", with([](auto& i) { i.unscoped_competing_rule_count = 4; }),
       "unscoped competitors may observe changed scope-proximity ordering"},
      {"inside a layer", with([](auto& i) { i.has_layer_context = true; }),
       "layer plus scope composition requires product cascade proof"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopeFlattenProofV0 proof = prove_scope_flatten_candidate(c.input);
    EXPECT_EQ(proof.accepted, !c.blocked_reason);
    EXPECT_EQ(proof.blocked_reason, c.blocked_reason);
    EXPECT_EQ(proof.cascade_safe_witness,
              c.blocked_reason ? "scope proximity cannot be erased by local syntax alone"
                               : SCOPE_ACCEPTED);
    // The selector is recorded untouched: the accepted row with a tab and a trailing space keeps
    // both.
    EXPECT_EQ(proof.root_selector, c.input.root_selector);
  }
}

// The public entry trims and lowercases the root before proving, so " :ROOT " passes and is
// recorded as :root. Matching is on the whole selector: :rooted is refused, and the space inside
// ": root" is kept.
TEST(ScopeFlatten, PublicEntryCanonicalisesTheRoot) {
  struct Case {
    std::string root;
    std::size_t peer_scopes;
    std::optional<std::string_view> blocked_reason;
    std::string recorded;
  };
  const Case cases[] = {
      {" :ROOT ", 0, std::nullopt, ":root"},
      {"\n:Root\t", 2, "peer scopes may change scope-proximity cascade ordering", ":root"},
      {":rooted", 0, NON_ROOT, ":rooted"},
      {": root", 0, NON_ROOT, ": root"},
      {"html", 0, NON_ROOT, "html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    // The qualified name selects the entry in the outer namespace; the unqualified call in the
    // previous test reaches the stricter one.
    const ScopeFlattenProofV0 proof = zavel_cascade::prove_scope_flatten_candidate(
        {.root_selector = c.root, .peer_scope_count = c.peer_scopes});
    EXPECT_EQ(proof.accepted, !c.blocked_reason);
    EXPECT_EQ(proof.blocked_reason, c.blocked_reason);
    // The canonical root is recorded for blocked input too: the row with two peer scopes still
    // reports :root.
    EXPECT_EQ(proof.root_selector, c.recorded);
  }
}

TEST(FlattenProofs, JsonInKeyOrder) {
  // The closed bundle witness is not set, and its default has to block.
  EXPECT_EQ(json_of(prove_layer_flatten_candidate({.layer_name = "base"})),
            R"j({"schemaVersion":"0","product":"zavel-cascade.layer-flatten-proof",)j"
            R"j("accepted":false,"blockedReason":"layer flattening requires a closed bundle )j"
            R"j(witness","layerName":"base","provenancePreserved":false,)j"
            R"j("cascadeSafeWitness":"layer rank cannot be erased by local syntax alone"})j");
  // The padded uppercase root appears in the JSON in its canonical form.
  EXPECT_EQ(json_of(zavel_cascade::prove_scope_flatten_candidate({.root_selector = " :ROOT "})),
            R"j({"schemaVersion":"0","product":"zavel-cascade.scope-flatten-proof",)j"
            R"j("accepted":true,"blockedReason":null,"rootSelector":":root",)j"
            R"j("provenancePreserved":true,"cascadeSafeWitness":"root scope without limit, )j"
            R"j(peer scopes, unscoped competition, or layer context"})j");
}

}  // namespace
}  // namespace zavel_cascade::proofs
