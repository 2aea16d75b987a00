/*
 * Small style sources are run through the semantic boundary, and the design-token summary that
 * comes out is checked: status, resolution scope, gaps, cascade winners and import tie-breaks.
 * Most tests pass only source text to `check`. The workspace tests collect declarations from a
 * second source and rank the first one against them through `check_with_workspace`. Two tests go
 * below the summary and question the cascade context and the candidate keys directly, and the last
 * one pins the JSON text. Declarations are identified by their ordinal among the custom properties
 * of their file, counted from 0, so adding a property to a test source shifts the expected
 * numbers.
 */
#include "zavel-semantic/src/design_tokens.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-semantic/src/semantic_boundary.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace design_tokens_test {
namespace {

using namespace zavel_semantic::design_tokens;
using zavel_semantic::StyleSemanticBoundarySummaryV0;
using Names = std::vector<std::string>;
using Orders = std::vector<uint64_t>;

// Rank expected for a declaration outside all layers. It is the largest int32, so a plain "higher
// rank wins" comparison puts unlayered declarations above layered ones, whose ranks count up from
// 0.
constexpr int32_t UNLAYERED = std::numeric_limits<int32_t>::max();

// The path names the file in the boundary summary only. The helpers below leave it at the default,
// even when they hand a different path to the ranking or to the collector.
StyleSemanticBoundarySummaryV0 boundary_of(std::string_view source,
                                           std::string_view path = "t.css") {
  return zavel_semantic::summarize_zavel_parser_style_semantic_boundary_from_source(path, source);
}

// The design-token semantics of `source` as the boundary computes them: no
// path, no workspace.
DesignTokenSemanticSummaryV0 check(std::string_view source) {
  return boundary_of(source).design_token_semantics;
}

// The same file ranked against declarations of other files.
DesignTokenSemanticSummaryV0
check_with_workspace(std::string_view source, std::optional<std::string_view> path,
                     const std::vector<DesignTokenWorkspaceDeclarationFactV0>& workspace,
                     bool import_graph = false) {
  // The boundary is built under the default path whatever `path` says. `path` reaches only the
  // summariser, which is how a test can rank a file whose path is unknown by passing nullopt.
  const StyleSemanticBoundarySummaryV0 boundary = boundary_of(source);
  return summarize_design_token_semantics_with_scoped_workspace_declarations(
      boundary.parser_facts, boundary.semantic_facts, path, workspace, import_graph);
}

// The declarations of `source` as another file at `path` offers them, with
// the import-graph fields the query layer would fill.
std::vector<DesignTokenWorkspaceDeclarationFactV0>
workspace_of(std::string_view path, std::string_view source,
             std::optional<uint64_t> distance = std::nullopt,
             std::optional<uint64_t> order = std::nullopt) {
  // Ordinals come from `source` alone, so they restart at 0 for the other file and can equal those
  // of the file under test. Several tie-break cases depend on that.
  auto declarations = collect_design_token_workspace_declarations(path, boundary_of(source));
  // Both values are set on every collected declaration, overwriting whatever the collector left
  // there, because they describe how the file is reached and not the single declaration. With the
  // default arguments both fields end up empty.
  for (auto& declaration : declarations) {
    declaration.import_graph_distance = distance;
    declaration.import_graph_order = order;
  }
  return declarations;
}

// Works for any record that has a `write_json` overload for this writer. The compact layout adds
// no whitespace, so expected strings must be written without any.
template <class Record> std::string json_of(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// The status grows with what there is to rank. No tokens at all gives "empty", one applicable
// declaration gives the context-aware status, and a second :root declaration of the same name
// moves it to same-file cascade ranking. Gaps and priorities are compared as ordered lists, so
// reordering them fails the test as well.
TEST(DesignTokenStatus, FollowsWhatTheFileDeclaresAndReferences) {
  struct Case {
    std::string_view source;
    std::string_view status;
    Names blocking_gaps;
    Names next_priorities;
  };
  const Case cases[] = {
      {".a { color: red }", "empty", {}, {"designTokenSeed"}},
      {"", "empty", {}, {"designTokenSeed"}},
      {":root { --c: red } .a { color: var(--c) }",
       "context-aware-resolution-seed",
       {"crossFileImportGraph", "crossPackageCascadeRanking", "themeOverrideContext"},
       {"crossFileImportGraph", "crossPackageCascadeRanking", "themeOverrideContext"}},
      {":root { --c: red } :root { --c: blue } .a { color: var(--c) }",
       "same-file-cascade-ranking-seed",
       {"crossFileImportGraph", "crossPackageCascadeRanking", "themeOverrideContext"},
       {"crossFileImportGraph", "crossPackageCascadeRanking", "themeOverrideContext"}},
      // A close selector winner lifts the theme gap; an unresolved name adds
      // its own gap, which is no priority.
      {".a { --c: red } .a { color: var(--c); margin: var(--m) }",
       "context-aware-resolution-seed",
       {"crossFileImportGraph", "crossPackageCascadeRanking", "unresolvedDesignTokenRefs"},
       {"crossFileImportGraph", "crossPackageCascadeRanking"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const DesignTokenSemanticSummaryV0 summary = check(c.source);
    EXPECT_EQ(summary.status, c.status);
    // Holds for the empty sources too: without workspace declarations the scope stays "same-file",
    // whether or not there is something to resolve.
    EXPECT_EQ(summary.resolution_scope, "same-file");
    EXPECT_EQ(summary.blocking_gaps, c.blocking_gaps);
    EXPECT_EQ(summary.next_priorities, c.next_priorities);
  }
}

// Each source holds one reference, so one ranked entry describes the whole outcome. The cases
// separate three criteria: layer rank, closeness of the selector, and source order, which decides
// only when the other two are equal.
TEST(DesignTokenRanking, PicksTheCascadeWinnerOfEachReference) {
  // `winner` and `shadowed` are declaration ordinals in source order, not layer ranks. In the
  // "@layer a, b" case the winner is ordinal 0, because block b is written first, while its layer
  // rank is 1, because the statement puts a at 0 and b at 1.
  struct Case {
    std::string_view source;
    uint64_t winner;
    Orders shadowed;
    int32_t layer_rank;
    std::string_view layer_status;
    std::optional<std::string> layer_name;
    std::string_view context_kind;
  };
  const Case cases[] = {
      // Equally close and unlayered: the later declaration wins.
      {":root { --c: red } :root { --c: blue } .a { color: var(--c) }",
       1,
       {0},
       UNLAYERED,
       "unlayered",
       std::nullopt,
       "root"},
      // Unlayered beats layered whatever the order.
      {":root { --c: red } @layer base { :root { --c: blue } } .a { color: var(--c) }",
       0,
       {1},
       UNLAYERED,
       "unlayered",
       std::nullopt,
       "root"},
      {"@layer base { :root { --c: blue } } :root { --c: red } .a { color: var(--c) }",
       1,
       {0},
       UNLAYERED,
       "unlayered",
       std::nullopt,
       "root"},
      // Between layers the later layer in the order wins.
      {"@layer a, b; @layer b { :root { --c: 1 } } @layer a { :root { --c: 2 } } "
       ".x { color: var(--c) }",
       0,
       {1},
       1,
       "resolvedLayer",
       "b",
       "root"},
      // A declaration on the reference's own selector is closer than :root.
      {".a { --c: 1 } :root { --c: 2 } .a { color: var(--c) }",
       0,
       {1},
       UNLAYERED,
       "unlayered",
       std::nullopt,
       "selector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const DesignTokenCascadeRankingSignalV0 ranking = check(c.source).cascade_ranking_signal;
    // Must stop the test when it fails, since the next line takes element 0 of the vector.
    ASSERT_EQ(ranking.ranked_references.size(), 1u);
    const DesignTokenRankedReferenceV0& ranked = ranking.ranked_references[0];
    EXPECT_EQ(ranked.winner_declaration_source_order, c.winner);
    EXPECT_EQ(ranked.shadowed_declaration_source_orders, c.shadowed);
    EXPECT_EQ(ranked.winner_declaration_layer_rank, c.layer_rank);
    EXPECT_EQ(ranked.winner_layer_resolution_status, c.layer_status);
    EXPECT_EQ(ranked.winner_declaration_layer_name, c.layer_name);
    EXPECT_EQ(ranked.winner_context_kind, c.context_kind);
    // All candidates come from one file here, so their ordinals can be compared directly. The
    // winner's path stays empty because it is the file's own declaration.
    EXPECT_EQ(ranked.winner_source_order_status, "singleFileOrdinal");
    EXPECT_EQ(ranked.winner_declaration_file_path, std::nullopt);
    // A candidate is either the winner or shadowed, so the count is the shadowed list plus one.
    // With {0} shadowed by 1 it is 2.
    EXPECT_EQ(ranked.candidate_declaration_count, c.shadowed.size() + 1);
  }
}

// All three references pick declaration 1 and shadow declaration 0. References are counted one by
// one, giving 3, but winners and shadowed declarations are counted as distinct declarations,
// giving 1 and 1 instead of 3 and 3. The repeated-name count is 2 because both declarations share
// the name --c.
TEST(DesignTokenRanking, CountsAShadowedDeclarationOnceAcrossReferences) {
  const DesignTokenCascadeRankingSignalV0 ranking =
      check(":root { --c: red } :root { --c: blue } .a { color: var(--c) } "
            ".b { color: var(--c) } .c { color: var(--c) }")
          .cascade_ranking_signal;
  EXPECT_EQ(ranking.ranked_reference_count, 3u);
  EXPECT_EQ(ranking.source_order_winner_declaration_count, 1u);
  EXPECT_EQ(ranking.source_order_shadowed_declaration_count, 1u);
  EXPECT_EQ(ranking.repeated_name_declaration_count, 2u);
}

// A declaration becomes a candidate only if everything around it also holds where the reference
// stands. Extra conditions on the reference do no harm: a plain `.a` declaration still applies to
// an `.a` inside a media query, while the reverse leaves the reference without a candidate. Each
// source has a single reference, so `ranked` and `unranked` add up to 1.
TEST(DesignTokenAdmission, WrappersAndSelectorsOfTheDeclarationMustHoldAtTheReference) {
  struct Case {
    std::string_view source;
    uint64_t ranked;
    uint64_t unranked;
  };
  const Case cases[] = {
      // Declared under a media query, referenced outside: no candidate.
      {"@media (min-width: 1px) { .a { --c: red } } .a { color: var(--c) }", 0, 1},
      // The reverse applies.
      {".a { --c: red } @media (min-width: 1px) { .a { color: var(--c) } }", 1, 0},
      {"@supports (display: grid) { .a { --c: red } } .a { color: var(--c) }", 0, 1},
      // The declaration's conditions must all surround the reference.
      {"@media (min-width: 1px) { .a { --c: red } } "
       "@media (min-width: 2px) { .a { color: var(--c) } }",
       0, 1},
      // A selector the reference is not inside does not apply.
      {".b { --c: red } .a { color: var(--c) }", 0, 1},
      {".a { --c: red } .x .a { color: var(--c) }", 1, 0},
      // Outside any rule a declaration applies to every reference.
      {"--c: red; .a { color: var(--c) }", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const DesignTokenSemanticSummaryV0 summary = check(c.source);
    EXPECT_EQ(summary.cascade_ranking_signal.ranked_reference_count, c.ranked);
    EXPECT_EQ(summary.cascade_ranking_signal.unranked_reference_count, c.unranked);
    // The resolution signal has to agree with the ranking: a reference with an admitted candidate
    // counts as resolved, one without counts as unresolved. If admission changed in only one of
    // the two, these lines would catch it.
    EXPECT_EQ(summary.resolution_signal.occurrence_resolved_reference_count, c.ranked);
    EXPECT_EQ(summary.resolution_signal.occurrence_unresolved_reference_count, c.unranked);
  }
}

// All competing declarations are unlayered :root ones, so layer and closeness tie and the later
// criteria decide. Source order comes before the import fields: in the second case --c has ordinal
// 1 in w.css, after --z, and beats ordinal 0 of the file itself. In the third case distance 1
// beats distance 2 although its import order is the later one.
TEST(DesignTokenWorkspace, CrossFileCandidatesTieBreakByImportDistanceOrderThenPath) {
  const std::string_view reference = ".a { color: var(--c) }";
  // An empty `winner_path` means the file's own declaration won. `cross_file_shadowed` counts only
  // losers from other files, so it is 0 when w.css wins and the single loser is the file's own
  // declaration.
  struct Case {
    std::string_view name;
    std::string_view source;
    std::vector<DesignTokenWorkspaceDeclarationFactV0> workspace;
    std::optional<std::string> winner_path;
    uint64_t cross_file_shadowed;
  };
  // The first list is taken by value so that it can be extended and returned without touching the
  // caller's copy.
  const auto concat = [](std::vector<DesignTokenWorkspaceDeclarationFactV0> a,
                         const std::vector<DesignTokenWorkspaceDeclarationFactV0>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"a full key tie keeps the file's own declaration",
       ":root { --c: red } .a { color: var(--c) }",
       workspace_of("w.css", ":root { --c: blue }", 1, 0), std::nullopt, 1},
      {"a later source order wins across files", ":root { --c: red } .a { color: var(--c) }",
       workspace_of("w.css", ":root { --z: 0; --c: blue }", 1, 0), "w.css", 0},
      {"the nearer import wins", reference,
       concat(workspace_of("far.css", ":root { --c: 1 }", 2, 0),
              workspace_of("near.css", ":root { --c: 2 }", 1, 1)),
       "near.css", 1},
      {"on equal distance the earlier import wins", reference,
       concat(workspace_of("b.css", ":root { --c: 1 }", 1, 1),
              workspace_of("a.css", ":root { --c: 2 }", 1, 0)),
       "a.css", 1},
      {"without import fields the smaller path wins", reference,
       concat(workspace_of("z.css", ":root { --c: 1 }"), workspace_of("m.css", ":root { --c: 2 }")),
       "m.css", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DesignTokenSemanticSummaryV0 summary =
        check_with_workspace(c.source, "t.css", c.workspace);
    const auto& ranked = summary.cascade_ranking_signal.ranked_references;
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_EQ(ranked[0].winner_declaration_file_path, c.winner_path);
    EXPECT_EQ(ranked[0].cross_file_shadowed_declaration_count, c.cross_file_shadowed);
    // Each case has candidates from two different files, so their ordinals were never on a common
    // scale. A lone candidate from another file reports "singleFileOrdinal" instead, as the JSON
    // test below shows.
    EXPECT_EQ(ranked[0].winner_source_order_status, "crossFileOrdinalUncalibrated");
    // Most of these cases carry import distances, yet the status stays at workspace level. The
    // `import_graph` flag, left false here, selects the import status, not the presence of the
    // fields.
    EXPECT_EQ(summary.status, "workspace-cascade-ranking-seed");
    EXPECT_EQ(summary.resolution_scope, "workspace-candidate");
  }
}

// The workspace may contain the very file being ranked. The source declares nothing itself, so the
// only possible winner would be the workspace entry for t.css. It is dropped for having the same
// path: the cross-file count is 0, the reference stays unranked and the scope falls back to
// "same-file".
TEST(DesignTokenWorkspace, ADeclarationOfTheFilesOwnPathNeverCompetes) {
  const DesignTokenSemanticSummaryV0 summary = check_with_workspace(
      ".a { color: var(--c) }", "t.css", workspace_of("t.css", ":root { --c: 1 }"));
  EXPECT_EQ(summary.cascade_ranking_signal.unranked_reference_count, 1u);
  EXPECT_EQ(summary.resolution_signal.cross_file_declaration_fact_count, 0u);
  EXPECT_EQ(summary.resolution_signal.workspace_occurrence_unresolved_reference_count, 1u);
  EXPECT_EQ(summary.resolution_scope, "same-file");
}

// Candidates are sorted by path first. Within app.css they keep source order, so --b at ordinal 0
// comes before --a at ordinal 1 although its name sorts later.
TEST(DesignTokenWorkspace, ListsCandidatesByPathOrderAndName) {
  const std::string_view source = ":root { --b: 1; --a: 2 } .x { color: var(--a) }";
  const auto workspace = workspace_of("lib.css", ":root { --a: 3 }", 1, 0);  // one declaration
  // `workspace_scope` is the scope expected for candidates from lib.css. Those of the file itself
  // are expected to be "same-file" whatever the flag says.
  struct Case {
    std::optional<std::string_view> path;
    bool import_graph;
    std::vector<std::pair<std::string, std::string>> path_and_name;
    std::string_view workspace_scope;
    std::string_view status;
  };
  const Case cases[] = {
      // Without a path the file's own declarations are not listed.
      {std::nullopt,
       false,
       {{"lib.css", "--a"}},
       "workspace-candidate",
       "workspace-cascade-ranking-seed"},
      {"app.css",
       true,
       {{"app.css", "--b"}, {"app.css", "--a"}, {"lib.css", "--a"}},
       "cross-file-import-candidate",
       "cross-file-import-cascade-ranking-seed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.value_or("(no path)"));
    const DesignTokenSemanticSummaryV0 summary =
        check_with_workspace(source, c.path, workspace, c.import_graph);
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto& candidate : summary.declaration_candidates) {
      listed.emplace_back(candidate.file_path, candidate.name);
      EXPECT_EQ(candidate.candidate_scope,
                candidate.file_path == "lib.css" ? c.workspace_scope : "same-file");
    }
    EXPECT_EQ(listed, c.path_and_name);
    EXPECT_EQ(summary.status, c.status);
    EXPECT_EQ(summary.capabilities.cross_file_import_graph_ready, c.import_graph);
    // The count covers only declarations from other files, so it is 1 in both cases, whether or
    // not the file's own two are listed.
    EXPECT_EQ(summary.resolution_signal.cross_file_declaration_fact_count, 1u);
  }
}

// Layer names are tried first, and selectors are consulted when no listed name is known.
// Sub-layers rank before their parent, which puts theme.dark at 1 and theme at 2 although theme is
// mentioned first.
TEST(DesignTokenCascadeContext, PlacesALayerByNameThenBySelector) {
  const StyleSemanticBoundarySummaryV0 boundary =
      boundary_of("@layer base, theme; @layer theme { @layer dark { .card { color: red } } } "
                  "@layer base { .card { color: blue } .plain { color: red } }");
  const DesignTokenCascadeContext context(boundary.semantic_facts.context_index.layer_index);
  // An empty `ordinal` and `name` mean that neither the names nor the selectors lead to a layer,
  // as with "unknown" and ".other".
  struct Case {
    Names layer_names;
    Names selectors;
    std::optional<int32_t> ordinal;
    std::optional<std::string> name;
  };
  // Ranks: base 0, theme.dark 1, theme 2.
  const Case cases[] = {
      {{"theme", "dark"}, {}, 1, "theme.dark"},
      {{"theme"}, {}, 2, "theme"},
      // A local name that only one layer has stands for it.
      {{"dark"}, {}, 1, "dark"},
      // Among listed known names the deepest wins.
      {{"nope", "theme.dark", "base"}, {}, 1, "theme.dark"},
      // By selector: trimmed, dots dropped; the deepest block around it.
      {{"unknown"}, {" .card "}, 1, "theme.dark"},
      {{}, {".plain", ".card"}, 1, "base"},
      {{"unknown"}, {".other"}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.layer_names) + testing::PrintToString(c.selectors));
    EXPECT_EQ(context.layer_ordinal_for(c.layer_names, c.selectors), c.ordinal);
    // Both calls have to give the same ordinal for the same input. Only the placement adds the
    // name.
    const DesignTokenLayerPlacement placement =
        context.layer_placement_for(c.layer_names, c.selectors);
    EXPECT_EQ(placement.ordinal, c.ordinal);
    EXPECT_EQ(placement.name, c.name);
  }
}

// Module ranks are subtracted from the uint32 maximum, so a nearer or earlier import gets the
// larger rank and wins a "largest first" comparison. Distance 2, import order 5 and file position
// 1 give MAX - 2, MAX - 5 and MAX - 1. The file's own declaration gets MAX in all three places,
// which no imported one can exceed.
TEST(DesignTokenCandidate, KeysCountModuleRanksDownFromTheLargest) {
  constexpr uint32_t MAX = std::numeric_limits<uint32_t>::max();
  // The reference stands in the same `.a` rule as the declaration, so the own candidate has scope
  // proximity 0. The :root declarations get 1, as a smaller number means closer.
  const StyleSemanticBoundarySummaryV0 boundary = boundary_of(".a { --c: 1; color: var(--c) }");
  const DesignTokenCascadeContext context(boundary.semantic_facts.context_index.layer_index);
  const auto& reference = boundary.parser_facts.custom_properties.ref_facts.at(0);
  const auto& own = boundary.parser_facts.custom_properties.decl_facts.at(0);
  // Element 1 is --c, since --x takes ordinal 0. That is why source order 1 is expected for both
  // imported candidates.
  auto near = workspace_of("b.css", ":root { --x: 0; --c: 1 }", 2, 5).at(1);
  // A copy, so clearing and overfilling the import fields leaves `near` as it was. A missing
  // distance and an order at the uint32 limit must both end at rank 0, the weakest value, without
  // wrapping round.
  auto far = near;
  far.import_graph_distance = std::nullopt;
  far.import_graph_order = uint64_t{MAX};
  // Gives each path its position. b.css is at 1, so its third rank is MAX - 1 even when both
  // import fields are of no use.
  const DesignTokenFileOrder file_order{{"a.css", 0}, {"b.css", 1}};
  struct Case {
    std::string_view name;
    // Built from the address of a fact, so `own`, `near` and `far` have to stay alive as long as
    // the cases are used.
    DesignTokenCandidateDeclaration candidate;
    uint32_t scope_proximity;
    uint32_t source_order;
    zavel_cascade::model::ModuleRank module_rank;
  };
  const Case cases[] = {
      {"the file's own declaration", {&own}, 0, 0, {MAX, MAX, MAX}},
      {"an imported :root declaration", {&near}, 1, 1, {MAX - 2, MAX - 5, MAX - 1}},
      {"absent or too large import fields", {&far}, 1, 1, {0, 0, MAX - 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = c.candidate.cascade_key(reference, file_order, context);
    EXPECT_EQ(key.key.level, zavel_cascade::model::CascadeLevel::AuthorNormal);
    EXPECT_EQ(key.key.layer_rank, UNLAYERED);
    EXPECT_EQ(key.key.scope_proximity, c.scope_proximity);
    EXPECT_EQ(key.key.source_order, c.source_order);
    EXPECT_EQ(key.module_rank, c.module_rank);
  }
}

// The winner's range covers just the property name: "@layer x { .a { " is 16 characters long, so
// --c runs from 16 to 19. Layer x exists only in w.css and not in the layer index of t.css, so the
// expected rank is 0 with the topology reported as unavailable and a null name. Key order is part
// of the comparison.
TEST(DesignTokenJson, WritesARankedReferenceWithEveryKeyInOrder) {
  const DesignTokenSemanticSummaryV0 summary = check_with_workspace(
      ".a { color: var(--c) }", "t.css", workspace_of("w.css", "@layer x { .a { --c: 1 } }", 3, 2));
  ASSERT_EQ(summary.cascade_ranking_signal.ranked_references.size(), 1u);
  EXPECT_EQ(json_of(summary.cascade_ranking_signal.ranked_references[0]),
            R"({"referenceName":"--c","referenceSourceOrder":0,"winnerDeclarationSourceOrder":0,)"
            R"("winnerDeclarationFilePath":"w.css","winnerDeclarationRange":{"start":{"line":0,)"
            R"("character":16},"end":{"line":0,"character":19}},"winnerImportGraphDistance":3,)"
            R"("winnerImportGraphOrder":2,"winnerDeclarationLayerRank":0,)"
            R"("winnerScopeProximityStatus":"legacySelectorContextFallback",)"
            R"("winnerImportanceStatus":"importanceUnmodeled",)"
            R"("winnerSourceOrderStatus":"singleFileOrdinal",)"
            R"("winnerLayerResolutionStatus":"layerTopologyUnavailable",)"
            R"("winnerDeclarationLayerName":null,"shadowedDeclarationSourceOrders":[],)"
            R"("candidateDeclarationCount":1,"winnerContextKind":"selector",)"
            R"("crossFileCandidateDeclarationCount":1,"crossFileShadowedDeclarationCount":0})");
  // Only the two ends of the full summary are pinned, so fields in the middle can change without
  // touching this test. The unresolved gap is listed even though the reference was ranked, as
  // t.css itself does not declare --c.
  const std::string text = json_of(summary);
  EXPECT_TRUE(text.starts_with(
      R"({"schemaVersion":"0","product":"zavel-semantic.design-token-semantics",)"
      R"("status":"workspace-cascade-ranking-seed","resolutionScope":"workspace-candidate",)"));
  EXPECT_TRUE(
      text.ends_with(R"("blockingGaps":["crossFileImportGraph","crossPackageCascadeRanking",)"
                     R"("unresolvedDesignTokenRefs"],)"
                     R"("nextPriorities":["crossFileImportGraph","crossPackageCascadeRanking"]})"));
}

}  // namespace
}  // namespace design_tokens_test
