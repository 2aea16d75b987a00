/*
 * Tests the removal of @layer and @scope wrappers, from small prelude readers up to whole executor
 * runs. A sheet is lowered to an IR, a pass rewrites that IR in place, and the resulting text and
 * count are compared. Beside this, proof candidates are collected from the IR and again from lexer
 * tokens, and reduced to small structs that a table row can state. The layer inversion tests do
 * the same for pairs of declarations that compete across layers. Token-based readers are called
 * while a lex cache scope is alive.
 */
#include "zavel-transform-passes/src/domains/cascade_flatten.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/registry.hpp"
#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_transform_passes::domains::cascade_flatten {
namespace cascade_flatten_test {
namespace {

using model::TransformBlockedReasonV0;
using model::TransformDecision;
using zavel_transform_cst::TransformPassKind;

// These reasons are compared word for word with what the proofs report, so a change of wording
// there has to be repeated here. A candidate carries a single reason even when several apply: in
// the tables below peers are named before unlayered rules, and peer scopes before unscoped rules.
constexpr std::string_view UNLAYERED =
    "unlayered rules compete differently from layered normal rules";
constexpr std::string_view PEERS = "peer layers may change layer-rank cascade ordering";
constexpr std::string_view IMPORTANT = "important declarations invert layer ordering";
constexpr std::string_view NO_WITNESS = "layer flattening requires a closed bundle witness";
constexpr std::string_view NON_ROOT =
    "non-root scope flattening requires selector/proximity equivalence proof";
constexpr std::string_view LIMIT =
    "scope limit selector cannot be encoded by the conservative flatten predicate";
constexpr std::string_view UNSCOPED =
    "unscoped competitors may observe changed scope-proximity ordering";
constexpr std::string_view PEER_SCOPES = "peer scopes may change scope-proximity cascade ordering";

// Each call builds a new IR, so a pass that rewrites one copy does not disturb a later read of the
// same source.
TransformIrV0 lower(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, "test");
}

// What a pass leaves of a sheet: its text and its count.
struct Flattened {
  std::string text{};
  uint64_t count = 0;
  // Text and count are compared together: a right rewrite with a wrong count fails, and so does a
  // count without a rewrite.
  bool operator==(const Flattened&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failed row would print as raw bytes.
std::ostream& operator<<(std::ostream& out, const Flattened& flattened) {
  return out << '"' << flattened.text << "\" (" << flattened.count << ")";
}

// The flag stands for the closed bundle witness, and defaults to true so that the tables can
// concentrate on the other conditions.
Flattened flatten_layers(std::string_view source, bool closed_bundle = true) {
  TransformIrV0 ir = lower(source);
  const IrHelperResult<uint64_t> count =
      registry::flatten_css_layers_in_ir(ir, StyleDialect::Css, closed_bundle);
  // An ASSERT cannot be used in a function that returns a value, so a failed pass is recorded here
  // and the fallback to 0 below keeps the code from reading a missing count.
  EXPECT_TRUE(count) << source;
  // The pass changes the IR itself, so the text must be read after the call.
  return {ir.source, count.value_or(0)};
}

// Scope flattening takes no bundle flag, unlike layer flattening.
Flattened flatten_scopes(std::string_view source) {
  TransformIrV0 ir = lower(source);
  const IrHelperResult<uint64_t> count = registry::flatten_css_scopes_in_ir(ir, StyleDialect::Css);
  EXPECT_TRUE(count) << source;
  return {ir.source, count.value_or(0)};
}

// A layer candidate as the tables compare it.
struct LayerFacts {
  // Empty for an anonymous layer and also for a dotted name such as "a.b", as the rows below show.
  std::optional<std::string> name{};
  // Rules inside the block itself: ".a { } .b { }" in its body gives 2.
  uint64_t layered = 0;
  // Counts other top-level @layer rules, not distinct names. In "@layer b, a; @layer a { } @layer
  // b { }" each block has two peers: the statement and the other block.
  uint64_t peers = 0;
  // Counts what stands outside this block, which takes in the rules of another layer as well. Two
  // layers with one rule each therefore report 1 for one another, and an @import adds 1 too.
  uint64_t unlayered = 0;
  // Annotated declarations in the block, counted one by one: two rules with one annotation each
  // give 2.
  uint64_t important = 0;
  std::optional<std::string> blocked{};  // none: accepted
  bool operator==(const LayerFacts&) const = default;
};

// The optional members go through PrintToString because std::optional has no stream operator of
// its own.
std::ostream& operator<<(std::ostream& out, const LayerFacts& facts) {
  return out << ::testing::PrintToString(facts.name) << " layered " << facts.layered << " peers "
             << facts.peers << " unlayered " << facts.unlayered << " important " << facts.important
             << " blocked " << ::testing::PrintToString(facts.blocked);
}

// Keeps the order of the candidates, so the tables also pin that blocks are reported in source
// order.
std::vector<LayerFacts> layer_facts(const std::vector<LayerFlattenProofCandidateV0>& candidates) {
  std::vector<LayerFacts> facts;
  for (const LayerFlattenProofCandidateV0& candidate : candidates) {
    // Designated initializers must follow the order in which the fields are declared, so the
    // fields of LayerFacts cannot be reordered without changing this.
    facts.push_back({.name = candidate.layer_name,
                     .layered = candidate.layered_rule_count,
                     .peers = candidate.input.peer_layer_count,
                     .unlayered = candidate.input.unlayered_competing_rule_count,
                     .important = candidate.input.important_declaration_count,
                     .blocked = candidate.proof.blocked_reason});
  }
  return facts;
}

std::vector<LayerFacts> layer_facts_from_ir(std::string_view source, bool closed_bundle = true) {
  return layer_facts(collect_layer_flatten_proof_candidates_from_ir(lower(source), closed_bundle));
}

std::vector<LayerFacts> layer_facts_with_lexer(std::string_view source) {
  // A named local, so that it lives until the collector has returned. As an unnamed temporary it
  // would end with its own statement, before any tokens are read.
  runtime::lex_cache::TransformLexCacheScope scope;
  return layer_facts(
      collect_layer_flatten_proof_candidates_with_lexer(source, StyleDialect::Css, true));
}

// A string_view does not convert to std::string implicitly, so a row that gave the constant
// directly as its blocked reason would not compile.
std::string text(std::string_view view) { return std::string(view); }

// A flattened block leaves its body without the whitespace next to the braces: "@layer base { .a {
// color: red } }" becomes ".a { color: red }". A refused sheet must come back byte for byte with a
// count of 0.
TEST(CascadeFlatten, UnwrapsALayerOnlyWhenNothingCompetesWithIt) {
  // The rows fall into three groups: sheets where the layer stands alone, sheets where something
  // else competes with it, and blocks whose body, prelude or place rules out unwrapping. A bare
  // "color: red" in the body, for instance, would be left without a rule around it, and an
  // unclosed block has no certain end.
  const struct {
    std::string_view source;
    Flattened expected;
  } cases[] = {
      {"@layer base { .a { color: red } }", {".a { color: red }", 1}},
      {"@layer { .a { color: red } .b { margin: 0 } }", {".a { color: red } .b { margin: 0 }", 1}},
      {"@layer base { @media print { .a { color: red } } }",
       {"@media print { .a { color: red } }", 1}},
      // Whatever else can win against the layer's rules keeps the block.
      {"@layer base { .a { color: red } } .b { color: blue }",
       {"@layer base { .a { color: red } } .b { color: blue }", 0}},
      {"@media screen { .a { color: blue } } @layer base { .a { color: red } }",
       {"@media screen { .a { color: blue } } @layer base { .a { color: red } }", 0}},
      {"@import url(x.css); @layer base { .a { color: red } }",
       {"@import url(x.css); @layer base { .a { color: red } }", 0}},
      {"@font-face { font-family: f; src: url(a.woff) } "
       "@layer base { @font-face { font-family: f; src: url(b.woff) } }",
       {"@font-face { font-family: f; src: url(a.woff) } "
        "@layer base { @font-face { font-family: f; src: url(b.woff) } }",
        0}},
      {"@layer base { .a { color: red ! IMPORTANT } }",
       {"@layer base { .a { color: red ! IMPORTANT } }", 0}},
      // Peer layers order the cascade, whichever way the blocks are read.
      {"@layer a { .x { color: red } } @layer b { .x { color: blue } }",
       {"@layer a { .x { color: red } } @layer b { .x { color: blue } }", 0}},
      {"@layer b, a; @layer a { .x { color: red } }",
       {"@layer b, a; @layer a { .x { color: red } }", 0}},
      // Bodies that read otherwise at the top level.
      {"@layer base { color: red } ", {"@layer base { color: red } ", 0}},
      {"@layer base { @import url(x.css); }", {"@layer base { @import url(x.css); }", 0}},
      {"@layer /* { */ base { .a { color: red } }",
       {"@layer /* { */ base { .a { color: red } }", 0}},
      {"@layer base { .a { color: red }", {"@layer base { .a { color: red }", 0}},
      {"@media print { @layer base { .a { color: red } } }",
       {"@media print { @layer base { .a { color: red } } }", 0}},
      {"@layer base;", {"@layer base;", 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // The expected text repeats the source in refused rows, so that even a change of whitespace
    // would show.
    EXPECT_EQ(flatten_layers(c.source), c.expected);
  }
  // The very sheet that is flattened in the first row stays as it is once the closed bundle is
  // withdrawn, which shows that the flag alone can block the pass.
  EXPECT_EQ(flatten_layers("@layer base { .a { color: red } }", false),
            (Flattened{"@layer base { .a { color: red } }", 0}));
}

// The counts explain each refusal. For a sheet with one layered rule and two rules under "@media
// screen" the facts are layered 1 and unlayered 2, because rules inside a conditional block are
// counted singly and the block itself is not.
TEST(CascadeFlatten, ReportsTheFactsOfEachLayerBlock) {
  const struct {
    std::string_view source;
    // A list, since a sheet can hold several blocks. It is empty for a bare statement such as
    // "@layer a, b;" and for a layer nested in @media, neither of which is a candidate.
    std::vector<LayerFacts> expected;
  } cases[] = {
      {"@layer base { .a { color: red } }", {{.name = "base", .layered = 1}}},
      {"@layer base { .a { color: red } } .b { x: y }",
       {{.name = "base", .layered = 1, .unlayered = 1, .blocked = text(UNLAYERED)}}},
      {"@layer base { .a { color: red } } @media screen { .b { x: y } .c { x: y } }",
       {{.name = "base", .layered = 1, .unlayered = 2, .blocked = text(UNLAYERED)}}},
      {"@import url(x.css); @layer base { .a { color: red } }",
       {{.name = "base", .layered = 1, .unlayered = 1, .blocked = text(UNLAYERED)}}},
      {"@layer base { .a { color: red ! IMPORTANT } .b { color: red!important } }",
       {{.name = "base", .layered = 2, .important = 2, .blocked = text(IMPORTANT)}}},
      {"@layer a { .x { color: red } } @layer b { .x { color: blue } }",
       {{.name = "a", .layered = 1, .peers = 1, .unlayered = 1, .blocked = text(PEERS)},
        {.name = "b", .layered = 1, .peers = 1, .unlayered = 1, .blocked = text(PEERS)}}},
      {"@layer b, a; @layer a { .x { color: red } } @layer b { .x { color: blue } }",
       {{.name = "a", .layered = 1, .peers = 2, .unlayered = 1, .blocked = text(PEERS)},
        {.name = "b", .layered = 1, .peers = 2, .unlayered = 1, .blocked = text(PEERS)}}},
      {"@layer a.b { .x { y: z } } @layer { .w { y: z } }",
       {{.layered = 1, .peers = 1, .unlayered = 1, .blocked = text(PEERS)},
        {.layered = 1, .peers = 1, .unlayered = 1, .blocked = text(PEERS)}}},
      {"@layer a, b;", {}},
      {"@media print { @layer base { .a { color: red } } }", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(layer_facts_from_ir(c.source), c.expected);
  }
  // The counts are those of the accepted sheet in the first row; just the reason differs, as the
  // proof lacks its witness.
  EXPECT_EQ(layer_facts_from_ir("@layer base { .a { color: red } }", false),
            (std::vector<LayerFacts>{{.name = "base", .layered = 1, .blocked = text(NO_WITNESS)}}));
}

// The token reader agrees with the IR reader on names, peers and competitors but not on
// annotations. "! important" with a space counts 0 here, while the IR reader counts "! IMPORTANT"
// in the table above as 1.
TEST(CascadeFlatten, ReadsTheSameFactsFromTokens) {
  const struct {
    std::string_view source;
    std::vector<LayerFacts> expected;
  } cases[] = {
      {"@layer base { .a { color: red } .b { margin: 0 } }", {{.name = "base", .layered = 2}}},
      {"@layer base { .a { color: red } } @media screen { .b { x: y } }",
       {{.name = "base", .layered = 1, .unlayered = 1, .blocked = text(UNLAYERED)}}},
      {"@import url(x.css); @layer base { .a { color: red } }",
       {{.name = "base", .layered = 1, .unlayered = 1, .blocked = text(UNLAYERED)}}},
      // Only the one token "!important" is an annotation here.
      {"@layer base { .a { color: red !IMPORTANT } }",
       {{.name = "base", .layered = 1, .important = 1, .blocked = text(IMPORTANT)}}},
      {"@layer base { .a { color: red ! important } }", {{.name = "base", .layered = 1}}},
      {"@layer b, a; @layer a { .x { color: red } } @layer b { .x { color: blue } }",
       {{.name = "a", .layered = 1, .peers = 2, .unlayered = 1, .blocked = text(PEERS)},
        {.name = "b", .layered = 1, .peers = 2, .unlayered = 1, .blocked = text(PEERS)}}},
      {"@layer a, b;", {}},
      {"@media print { @layer base { .a { color: red } } }", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    // The bundle flag is fixed to true in this helper, so a missing witness is never the reason in
    // this table.
    EXPECT_EQ(layer_facts_with_lexer(c.source), c.expected);
  }
}

// A scope candidate as the tables compare it.
struct ScopeFacts {
  // The selector without the parentheses around it, such as ":root" for "@scope (:root)".
  std::string root{};
  // The selector after "to", or none when the prelude has no limit. Having one is enough to block
  // a scope at the root.
  std::optional<std::string> limit{};
  // Counts the other @scope blocks, even when they name the same root.
  uint64_t peers = 0;
  // As with layers, this takes in rules inside another scope: two scopes with one rule each report
  // 1 for one another.
  uint64_t unscoped = 0;
  // None means that the proof accepts the candidate. The pass may still leave the block in place
  // because of its body.
  std::optional<std::string> blocked{};
  bool operator==(const ScopeFacts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ScopeFacts& facts) {
  return out << facts.root << " to " << ::testing::PrintToString(facts.limit) << " peers "
             << facts.peers << " unscoped " << facts.unscoped << " blocked "
             << ::testing::PrintToString(facts.blocked);
}

// Selector, limit and counts come from the input given to the proof and the reason from its
// result, so a row checks both what was asked and what was answered.
std::vector<ScopeFacts> scope_facts(const std::vector<ScopeFlattenProofCandidateV0>& candidates) {
  std::vector<ScopeFacts> facts;
  for (const ScopeFlattenProofCandidateV0& candidate : candidates) {
    facts.push_back({.root = candidate.input.root_selector,
                     .limit = candidate.input.scope_limit,
                     .peers = candidate.input.peer_scope_count,
                     .unscoped = candidate.input.unscoped_competing_rule_count,
                     .blocked = candidate.proof.blocked_reason});
  }
  return facts;
}

// Each row checks three readings of one sheet: the pass, the IR candidates and the token
// candidates.
TEST(CascadeFlatten, UnwrapsAScopeOnlyAtTheRootWithNoCompetitors) {
  // An accepted proof does not yet mean a rewrite. For "@scope (:root) { color: red }" the facts
  // show no blocked reason, yet the text is unchanged and the count is 0; the block with
  // @font-face behaves the same way. The body is judged apart from the competitors.
  const struct {
    std::string_view source;
    Flattened flattened;
    std::vector<ScopeFacts> facts;
  } cases[] = {
      {"@scope (:root) { .a { } }", {".a { }", 1}, {{.root = ":root"}}},
      {"@scope (.card) { }",
       {"@scope (.card) { }", 0},
       {{.root = ".card", .blocked = text(NON_ROOT)}}},
      {"@scope (:root) to (.x) { }",
       {"@scope (:root) to (.x) { }", 0},
       {{.root = ":root", .limit = ".x", .blocked = text(LIMIT)}}},
      {"@scope (:root) { .a { color: red } } @media screen { .a { color: blue } }",
       {"@scope (:root) { .a { color: red } } @media screen { .a { color: blue } }", 0},
       {{.root = ":root", .unscoped = 1, .blocked = text(UNSCOPED)}}},
      {"@scope (:root) { .a { color: red } } @scope (:root) { .b { color: red } }",
       {"@scope (:root) { .a { color: red } } @scope (:root) { .b { color: red } }", 0},
       {{.root = ":root", .peers = 1, .unscoped = 1, .blocked = text(PEER_SCOPES)},
        {.root = ":root", .peers = 1, .unscoped = 1, .blocked = text(PEER_SCOPES)}}},
      // Declarations right in the block are the root's; unwrapped, they would be no rule's.
      {"@scope (:root) { color: red }", {"@scope (:root) { color: red }", 0}, {{.root = ":root"}}},
      {"@scope (:root) { @font-face { font-family: f } }",
       {"@scope (:root) { @font-face { font-family: f } }", 0},
       {{.root = ":root"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(flatten_scopes(c.source), c.flattened);
    // Lowers the source again instead of sharing an IR with the pass, which would have rewritten
    // it by now in the first row.
    EXPECT_EQ(scope_facts(collect_scope_flatten_proof_candidates_from_ir(lower(c.source))),
              c.facts);
    // Opened for each row and closed at the end of the iteration, so that no sheet is read in the
    // scope of the one before.
    runtime::lex_cache::TransformLexCacheScope scope;
    EXPECT_EQ(
        scope_facts(collect_scope_flatten_proof_candidates_with_lexer(c.source, StyleDialect::Css)),
        c.facts);
  }
}

// Three text readers that work on plain strings, without an IR or a lex cache scope.
TEST(CascadeFlatten, ReadsPreludesAndAnnotations) {
  // The separator is exactly " to " in lower case with a space on both sides. In "(.a) TO (.b)" it
  // is not found, so the whole prelude is taken as the root and loses its outermost parentheses,
  // which leaves ".a) TO (.b". "to (.b)" has no space in front and does not begin with a
  // parenthesis, so it stays whole.
  const struct {
    std::string_view prelude;
    ScopeFlattenPreludeV0 expected;
  } scopes[] = {
      {" (:root) ", {":root", std::nullopt}},
      {"(.a) to (.b)", {".a", ".b"}},
      {"to (.b)", {"to (.b)", std::nullopt}},
      {"", {"", std::nullopt}},
      // A line break is no " to ": the whole prelude is the root.
      {"(:root)\nto (.x)", {":root)\nto (.x", std::nullopt}},
      {"(.a) TO (.b)", {".a) TO (.b", std::nullopt}},
  };
  for (const auto& c : scopes) {
    SCOPED_TRACE(c.prelude);
    EXPECT_EQ(parse_scope_flatten_prelude(c.prelude), c.expected);
  }
  // A name must be one identifier after trimming; a dot, comma, inner space or empty prelude gives
  // none. Bytes outside ASCII are accepted. In the escaped row the "t" ends the hex escape before
  // it because it is not a hex digit; a letter from a to f there would be read as part of the
  // escape.
  const struct {
    std::string_view prelude;
    std::optional<std::string_view> expected;
  } names[] = {
      {" base ", "base"},    {"a-b_1", "a-b_1"},     {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
      {"a.b", std::nullopt}, {"a, b", std::nullopt}, {"", std::nullopt},
      {"a b", std::nullopt},
  };
  for (const auto& c : names) {
    SCOPED_TRACE(c.prelude);
    EXPECT_EQ(parse_single_layer_name(c.prelude), c.expected);
  }
  // Whitespace, even a line break, may stand between "!" and the word, and case does not matter.
  // Comments and strings are skipped, and an escaped quote does not end its string, so the
  // annotation after it stays hidden. The word must also end there: "!importantly" and
  // "!important-x" count 0.
  const struct {
    std::string_view text;
    uint64_t expected;
  } annotations[] = {
      {"color: red !important", 1},
      {"color: red ! \n IMPORTANT;", 1},
      {"a: b!important;c: d !important", 2},
      {"/* !important */", 0},
      {"content: '!important'", 0},
      {"content: \"\\\"!important\"", 0},
      {"a: b !importantly", 0},
      {"a: b !important-x", 0},
      {"a: b !", 0},
  };
  for (const auto& c : annotations) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(count_important_declarations_in_source(c.text), c.expected);
  }
}

// The sheet mixes an upper-case statement, a longer keyword with the same beginning, an empty
// block and a nested statement, to show which of them each reader takes for @layer.
TEST(CascadeFlatten, ReadsTopLevelAtRulesOfAKeyword) {
  const TransformIrV0 ir =
      lower("@LAYER a; @layer-x b; @layer{} @media print { @layer c; } @scope (.a) {}");
  // Half-open offsets into the source. "@LAYER a; " takes 10 bytes and "@layer-x b; " takes 12, so
  // "@layer{}" runs from 22 to 30.
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (const FlattenAtRuleViewV0& view :
       collect_top_level_at_rule_views_from_ir(ir, LAYER_KEYWORD)) {
    spans.emplace_back(view.start, view.end);
    // An empty block gives an empty body and not a missing view.
    EXPECT_EQ(view.body, "");
  }
  // The statement "@LAYER a;" has no view, although the token count below includes it.
  EXPECT_EQ(spans, (std::vector<std::pair<uint64_t, uint64_t>>{{22, 30}}));
  runtime::lex_cache::TransformLexCacheScope scope;
  const auto tokens = runtime::lex_cache::active_lex_tokens(ir.source, StyleDialect::Css);
  // The two are "@LAYER a;" and "@layer{}". The keyword matches without regard to case, "@layer-x"
  // is a different keyword, and the statement inside @media is not at the top level.
  EXPECT_EQ(count_top_level_at_rules(*tokens, LAYER_KEYWORD), 2u);
  EXPECT_EQ(count_top_level_at_rules(*tokens, SCOPE_KEYWORD), 1u);
}

// -- Inversions ------------------------------------------------------------------------

// A bundle as the tables compare it: the two declaration texts and ranks.
struct Pair {
  // The id of a declaration in the form that the helper "at" builds: selector, property and byte
  // offset.
  std::string first{};
  // The place of the layer in the order of first mention, from 0. A statement such as "@layer b,
  // a;" can give a block a rank that differs from its place in the source.
  int64_t first_rank = 0;
  std::string second{};
  int64_t second_rank = 0;
  bool operator==(const Pair&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pair& pair) {
  return out << pair.first << " (" << pair.first_rank << ") / " << pair.second << " ("
             << pair.second_rank << ")";
}

std::vector<Pair> pairs_of(const std::vector<LayerInversionBundleCandidateV0>& bundles) {
  std::vector<Pair> pairs;
  for (const LayerInversionBundleCandidateV0& bundle : bundles) {
    // Recorded without stopping, since this function returns a value. The next line then skips the
    // bundle, so the indexing below stays in range.
    EXPECT_EQ(bundle.declarations.size(), 2u);
    if (bundle.declarations.size() != 2) continue;
    // The source order of a declaration doubles as its byte offset, so the bundle begins where its
    // first declaration begins.
    EXPECT_EQ(bundle.start, static_cast<uint64_t>(bundle.declarations[0].source_order));
    pairs.push_back({bundle.declarations[0].id, bundle.declarations[0].layer_rank,
                     bundle.declarations[1].id, bundle.declarations[1].layer_rank});
  }
  return pairs;
}

// The declaration text of the `occurrence`th (from 0) `needle` of `source`.
std::string at(std::string_view source, std::string_view selector, std::string_view needle,
               int occurrence = 0) {
  // The offset is searched for and not written out, so a sheet can be edited without recounting.
  std::size_t found = source.find(needle);
  for (int i = 0; i < occurrence; ++i) found = source.find(needle, found + 1);
  // The property is the part of the needle before the colon. For "color: red" in the first sheet
  // below, which starts at byte 16, the result is ".x|color@16".
  return std::string(selector) + "|" + std::string(needle.substr(0, needle.find(':'))) + "@" +
         std::to_string(found);
}

// A pair needs the same selector, the same property and two different named layers. The rows
// without a pair each break one of these: another property, another selector, the same layer
// twice, an anonymous layer or no layer at all.
TEST(CascadeFlatten, PairsTheDeclarationsThatCompeteAcrossLayers) {
  // The plain case: the declarations start at bytes 16 and 47 and have ranks 0 and 1.
  constexpr std::string_view TWO = "@layer a { .x { color: red } } @layer b { .x { color: blue } }";
  // The statement ranks b as 0 and a as 1, against the order of the blocks. The pair still lists
  // red first, by source position, but with ranks 1 and 0. The anonymous block between them adds
  // no pair.
  constexpr std::string_view STATED = "@layer b, a; @layer { @layer z; } @layer a { .x { color: "
                                      "red } } @layer b { .x { color: blue } }";
  // Three competing declarations give a pair for every combination: ranks 0 and 1, 0 and 2, and 1
  // and 2.
  constexpr std::string_view THREE = "@layer a { .x { color: red } } @layer b { .x { color: blue } "
                                     "} @layer c { .x { color: green } }";
  // The same selector and property in two layers, yet no pair is expected when one value holds a
  // comment.
  constexpr std::string_view COMMENTED =
      "@layer a { .x { color: /* c */ red } .y { } } @layer b { .x { color: blue } }";
  const struct {
    std::string_view source;
    std::vector<Pair> expected;
  } cases[] = {
      {".x { color: red } .x { color: blue }", {}},
      {TWO, {{at(TWO, ".x", "color: red"), 0, at(TWO, ".x", "color: blue"), 1}}},
      {"@layer a { .x { color: red } } @layer b { .x { margin: 0 } }", {}},
      {"@layer a { #x { color: red } } @layer b { #y { color: blue } }", {}},
      {"@layer a { .x { color: red } } @layer a { .x { color: blue } }", {}},
      {"@layer { .x { color: red } } @layer b { .x { color: blue } }", {}},
      {STATED, {{at(STATED, ".x", "color: red"), 1, at(STATED, ".x", "color: blue"), 0}}},
      {THREE,
       {{at(THREE, ".x", "color: red"), 0, at(THREE, ".x", "color: blue"), 1},
        {at(THREE, ".x", "color: red"), 0, at(THREE, ".x", "color: green"), 2},
        {at(THREE, ".x", "color: blue"), 1, at(THREE, ".x", "color: green"), 2}}},
      {COMMENTED, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(pairs_of(collect_layer_inversion_declarations_from_ir(lower(c.source))), c.expected);
    runtime::lex_cache::TransformLexCacheScope scope;
    // Both readers are held to one expected list, so an id built differently from tokens than from
    // the IR would show up here.
    EXPECT_EQ(
        pairs_of(collect_layer_inversion_declarations_with_lexer(c.source, StyleDialect::Css)),
        c.expected);
  }
}

// Asking for a rank also changes the list: an unknown name is appended and its index returned. The
// calls therefore depend on their order, and "B" gets a rank of its own because names are compared
// with case.
TEST(CascadeFlatten, RanksLayersByFirstMention) {
  std::vector<std::string> names;
  EXPECT_EQ(layer_rank_for(names, "b"), 0u);
  EXPECT_EQ(layer_rank_for(names, "a"), 1u);
  EXPECT_EQ(layer_rank_for(names, "b"), 0u);
  EXPECT_EQ(layer_rank_for(names, "B"), 2u);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "B"}));
  // A sheet without layers gives an empty list, which is an answer. The last check in this test
  // gives none at all, for an anonymous layer with another one nested in it, so callers must tell
  // the two apart.
  EXPECT_EQ(semantic_layer_blocks(".a { }", StyleDialect::Css), std::vector<LayeredBlockV0>{});
  // Rank, start and end for each block. The statement and its space take 13 bytes, so the block of
  // a runs from 13 to 25 with rank 1 and the block of b from 26 to 38 with rank 0.
  EXPECT_EQ(semantic_layer_blocks("@layer b, a; @layer a { } @layer b { }", StyleDialect::Css),
            (std::vector<LayeredBlockV0>{{1, 13, 25}, {0, 26, 38}}));
  EXPECT_EQ(semantic_layer_blocks("@layer { @layer z; }", StyleDialect::Css), std::nullopt);
}

// The pairs of one property are the only ones looked at, in list order.
TEST(CascadeFlatten, BundlesGroupByPropertyInListOrder) {
  // Two properties interleaved under one selector. The last two color declarations share rank 1,
  // so those at 50 and 90 do not compete with each other.
  const std::vector<CompetingLayerDeclarationV0> declarations{{".a", "color", 0, 10, 10, 20},
                                                              {".a", "margin", 0, 30, 30, 40},
                                                              {".a", "color", 1, 50, 50, 60},
                                                              {".a", "margin", 1, 70, 70, 80},
                                                              {".a", "color", 1, 90, 90, 95}};
  std::vector<std::pair<int64_t, int64_t>> orders;
  for (const LayerInversionBundleCandidateV0& bundle :
       layer_inversion_bundles_from_competing_declarations(declarations)) {
    orders.emplace_back(bundle.declarations[0].source_order, bundle.declarations[1].source_order);
    // The bundle ends where its second declaration ends. These are 10 bytes long except for the
    // one at 90, which gives 60, 95 and 80 for the three pairs.
    EXPECT_EQ(bundle.end, static_cast<uint64_t>(bundle.declarations[1].source_order) +
                              (bundle.declarations[1].source_order == 90 ? 5 : 10));
  }
  // The color group comes first because its first declaration does, so 10 and 90 are listed before
  // 30 and 70 although 30 stands earlier in the source.
  EXPECT_EQ(orders, (std::vector<std::pair<int64_t, int64_t>>{{10, 50}, {10, 90}, {30, 70}}));
}

// -- Through the executor ----------------------------------------------------------------

const TransformDecision& only_decision(const model::TransformExecutionSummaryV0& summary) {
  EXPECT_EQ(summary.decisions.size(), 1u);
  // Returns a reference into the summary, so callers keep the summary in a named variable for as
  // long as they use the decision.
  return summary.decisions.front();
}

TEST(CascadeFlatten, RunsBothPassesInTheExecutor) {
  // A default bundle is enough as a witness for both sheets: here it matters that one is passed,
  // not what it holds.
  const zavel_parser::closed_world::contract::ClosedWorldBundleV0 bundle{};
  const struct {
    std::string_view source;
    TransformPassKind kind;
    std::string_view expected;
  } cases[] = {
      {"@layer base { .a { color: red } }", TransformPassKind::LayerFlatten, ".a { color: red }"},
      {"@scope (:root) { .a { color: red } }", TransformPassKind::ScopeFlatten,
       ".a { color: red }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const std::vector<TransformPassKind> passes{c.kind};
    // The pointer to the bundle is what lets the layer pass go ahead; the next test leaves it out
    // and gets a refusal.
    const model::TransformExecutionSummaryV0 summary = runtime::executor::
        execute_transform_passes_on_source_with_dialect_context_closed_world_bundle_precision_and_policy(
            c.source, StyleDialect::Css, passes, {}, &bundle, std::nullopt, nullptr);
    // Checks the recorded decision as well as the text, since a pass could produce the right
    // output and still be reported under another outcome.
    EXPECT_TRUE(std::holds_alternative<TransformDecision::Applied>(only_decision(summary).shape));
    EXPECT_EQ(summary.output_css, c.expected);
  }
}

// The same layer sheet as in the test above, run through an entry point that takes no bundle. The
// refusal has to be visible in the decision, in the obligations and in the untouched output.
TEST(CascadeFlatten, RefusesLayerFlatteningWithoutAClosedWorld) {
  const std::vector<TransformPassKind> passes{TransformPassKind::LayerFlatten};
  const std::string_view source = "@layer base { .a { color: red } }";
  const model::TransformExecutionSummaryV0 summary =
      runtime::executor::execute_transform_passes_on_source_with_dialect(source, StyleDialect::Css,
                                                                         passes);
  // Gives null when the decision holds another alternative, which the ASSERT below turns into a
  // plain failure in place of a null dereference.
  const auto* blocked = std::get_if<TransformDecision::Blocked>(&only_decision(summary).shape);
  ASSERT_NE(blocked, nullptr);
  EXPECT_TRUE(
      std::holds_alternative<TransformBlockedReasonV0::DischargeMissing>(blocked->reason.shape));
  const auto& obligations = summary.cascade_proof_obligations.obligations;
  // Must stop the test when the count is wrong, because the next check indexes the list.
  ASSERT_EQ(obligations.size(), 1u);
  EXPECT_EQ(obligations[0].blocked_reason,
            "requires an explicit closed-style-world bundle witness before mutation");
  // A blocked pass hands the source back unchanged and does not leave the output empty.
  EXPECT_EQ(summary.output_css, source);
}

}  // namespace
}  // namespace cascade_flatten_test
}  // namespace zavel_transform_passes::domains::cascade_flatten
