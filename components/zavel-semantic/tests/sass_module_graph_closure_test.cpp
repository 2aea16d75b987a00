#include "zavel-semantic/src/sass_module_graph_closure.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zavel_semantic::sass_module_graph {
namespace {

using Path = std::vector<std::string>;
using RuleKey = std::pair<std::string, uint64_t>;  // importing path, ordinal

// Answers as the module-interface resolver of the query layer does: from
// tables of configurable names and parsed `with` clauses.
struct FakeConfigurationResolver {
  std::map<std::string, SassConfigurableNames, std::less<>> configurable{};
  std::map<RuleKey, SassModuleConfiguration> use_with{};
  std::map<RuleKey, SassModuleVariableOverrides> forward_with{};

  SassConfigurableNames configurable_names(std::string_view path) const {
    const auto found = configurable.find(path);
    return found == configurable.end() ? SassConfigurableNames{} : found->second;
  }
  SassModuleConfiguration use_variable_overrides(std::string_view path, uint64_t ordinal) const {
    const auto found = use_with.find({std::string(path), ordinal});
    return found == use_with.end() ? SassModuleConfiguration{} : found->second;
  }
  SassModuleConfiguration
  forward_effective_variable_overrides(const SassForwardConfigurationRequestV0& request) const {
    const auto found = forward_with.find({std::string(request.importing_path), request.ordinal});
    return derive_sass_forward_effective_variable_overrides(
        found == forward_with.end() ? SassModuleVariableOverrides{} : found->second,
        request.incoming, request.prefix, request.visibility_kind, request.visibility_names,
        request.configurable_names);
  }
};
static_assert(SassModuleGraphConfigurationResolverV0<FakeConfigurationResolver>);

SassModuleGraphEdgeFactV0 rule(std::string from, std::string to, std::string_view kind,
                               uint64_t ordinal = 0) {
  return {.from_style_path = std::move(from),
          .source = to,
          .kind = kind,
          .ordinal = ordinal,
          .status = "resolved",
          .resolved_style_path = std::move(to),
          .namespace_kind = kind == "sassUse" ? "default" : "",
          .configuration_signature = "with:none"};
}

SassModuleGraphEdgeFactV0 use(std::string from, std::string to, uint64_t ordinal = 0) {
  return rule(std::move(from), std::move(to), "sassUse", ordinal);
}

// The closure edges as (root, target, depth, path, configuration signature).
using EdgeRow = std::tuple<std::string, std::string, uint64_t, Path, std::string>;

std::vector<EdgeRow> rows(const SassModuleGraphClosureSummaryV0& summary) {
  std::vector<EdgeRow> out;
  for (const SassModuleGraphClosureEdgeV0& edge : summary.edges) {
    out.emplace_back(edge.from_style_path, edge.target_style_path, edge.depth, edge.path,
                     edge.configuration_signature);
  }
  return out;
}

TEST(SassModuleGraphClosure, WalksEveryPathOnceAndDeduplicatesArrivals) {
  const std::string none = "with:none";
  const std::string x1 = "with|1:x=1:1";
  struct Case {
    std::string name;
    std::vector<SassModuleGraphEdgeFactV0> edges;
    FakeConfigurationResolver resolver;
    std::vector<EdgeRow> expected;
  };
  const Case cases[] = {
      {"a diamond reaches its bottom once per path; the bottom is walked on once",
       {use("a", "b"), use("a", "c"), use("b", "d"), use("c", "d"), use("d", "e")},
       {},
       {{"a", "b", 1, {"a", "b"}, none},
        {"a", "c", 1, {"a", "c"}, none},
        {"a", "d", 2, {"a", "b", "d"}, none},
        {"a", "d", 2, {"a", "c", "d"}, none},
        {"a", "e", 3, {"a", "b", "d", "e"}, none},
        {"b", "d", 1, {"b", "d"}, none},
        {"b", "e", 2, {"b", "d", "e"}, none},
        {"c", "d", 1, {"c", "d"}, none},
        {"c", "e", 2, {"c", "d", "e"}, none},
        {"d", "e", 1, {"d", "e"}, none}}},
      {"a second arrival with another configuration is walked on again",
       {use("a", "b", 0), use("a", "c", 1), rule("b", "d", "sassForward"), use("c", "d"),
        use("d", "e")},
       {.configurable = {{"d", {"x"}}}, .use_with = {{{"a", 0}, {{"x", "1"}}}}},
       {{"a", "b", 1, {"a", "b"}, x1},
        {"a", "c", 1, {"a", "c"}, none},
        {"a", "d", 2, {"a", "b", "d"}, x1},
        {"a", "d", 2, {"a", "c", "d"}, none},
        {"a", "e", 3, {"a", "b", "d", "e"}, none},
        {"a", "e", 3, {"a", "c", "d", "e"}, none},
        {"b", "d", 1, {"b", "d"}, none},
        {"b", "e", 2, {"b", "d", "e"}, none},
        {"c", "d", 1, {"c", "d"}, none},
        {"c", "e", 2, {"c", "d", "e"}, none},
        {"d", "e", 1, {"d", "e"}, none}}},
      {"a cycle ends paths instead of looping",
       {use("a", "b"), use("b", "a"), use("b", "c")},
       {},
       {{"a", "b", 1, {"a", "b"}, none},
        {"a", "c", 2, {"a", "b", "c"}, none},
        {"b", "a", 1, {"b", "a"}, none},
        {"b", "c", 1, {"b", "c"}, none}}},
      {"two rules that agree but for their ordinal leave one edge",
       {use("a", "b", 0), use("a", "b", 1)},
       {},
       {{"a", "b", 1, {"a", "b"}, none}}},
      {"two rules with different configurations leave two",
       {use("a", "b", 0), use("a", "b", 1)},
       {.use_with = {{{"a", 1}, {{"x", "1"}}}}},
       {{"a", "b", 1, {"a", "b"}, none}, {"a", "b", 1, {"a", "b"}, x1}}},
      {"unresolved and external rules take no part",
       {use("a", "b"),
        {.from_style_path = "a", .kind = "sassUse", .status = "external"},
        {.from_style_path = "b", .kind = "sassUse", .status = "unresolved"}},
       {},
       {{"a", "b", 1, {"a", "b"}, none}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SassModuleGraphClosureSummaryV0 summary =
        summarize_sass_module_graph_closure(c.edges, c.resolver);
    EXPECT_EQ(rows(summary), c.expected);
    EXPECT_FALSE(summary.truncated);
  }
}

TEST(SassModuleGraphClosure, ReportsEachCycleOnce) {
  const std::vector<SassModuleGraphEdgeFactV0> edges = {
      use("a", "b"), use("b", "c"), use("c", "a"),   use("c", "d"),
      use("d", "c"), use("e", "e"), use("b", "c", 1)};
  const SassModuleGraphClosureSummaryV0 summary =
      summarize_sass_module_graph_closure(edges, FakeConfigurationResolver{});
  const std::vector<SassModuleCycleV0> expected = {
      {{"a", "b", "c", "a"}}, {{"c", "d", "c"}}, {{"e", "e"}}};
  EXPECT_EQ(summary.cycles, expected);
}

TEST(SassModuleGraphClosure, ConfigurationArrivesThroughWithAndForwards) {
  // a: @use "b" with ($x: 1, $y: 2)
  // b: @forward "c" as theme-*;  @forward "d" with ($z: 3 !default) show $x
  // c: $x: 0 !default   d: $x, $z !default
  FakeConfigurationResolver resolver{
      .configurable = {{"b", {"theme-x", "x", "z"}}, {"c", {"x"}}, {"d", {"x", "z"}}},
      .use_with = {{{"a", 0}, {{"x", "1"}, {"y", "2"}}}},
      .forward_with = {{{"b", 1}, {{"z", {.value = "3", .is_default = true}}}}}};
  SassModuleGraphEdgeFactV0 prefixed = rule("b", "c", "sassForward", 0);
  prefixed.forward_prefix = "theme-*";
  SassModuleGraphEdgeFactV0 shown = rule("b", "d", "sassForward", 1);
  shown.visibility_filter_kind = "show";
  shown.visibility_filter_names = {"$x"};
  const std::vector<SassModuleGraphEdgeFactV0> edges = {use("a", "b"), prefixed, shown,
                                                        rule("c", "e", "sassImport")};
  const SassModuleGraphClosureSummaryV0 summary =
      summarize_sass_module_graph_closure(edges, resolver);

  struct Expected {
    std::string target;
    Path path;
    std::string signature;
    uint64_t variable_count;
    std::vector<std::string> invalid;
    std::string identity_key;
  };
  const Expected expected[] = {
      {"b", {"a", "b"}, "with|1:x=1:1|1:y=1:2", 2, {"y"}, "path:1:b|with|1:x=1:1|1:y=1:2"},
      // The prefix hides x from c: only "theme-x" would reach its x.
      {"c", {"a", "b", "c"}, "with:none", 0, {}, "path:1:c|with:none"},
      {"d", {"a", "b", "d"}, "with|1:x=1:1|1:z=1:3", 2, {}, "path:1:d|with|1:x=1:1|1:z=1:3"},
      {"e", {"a", "b", "c", "e"}, "with:none", 0, {}, "path:1:e|with:none"},
  };
  std::vector<const SassModuleGraphClosureEdgeV0*> from_a;
  for (const SassModuleGraphClosureEdgeV0& edge : summary.edges) {
    if (edge.from_style_path == "a") from_a.push_back(&edge);
  }
  ASSERT_EQ(from_a.size(), std::size(expected));
  for (std::size_t i = 0; i < from_a.size(); ++i) {
    SCOPED_TRACE(expected[i].target);
    EXPECT_EQ(from_a[i]->target_style_path, expected[i].target);
    EXPECT_EQ(from_a[i]->path, expected[i].path);
    EXPECT_EQ(from_a[i]->configuration_signature, expected[i].signature);
    EXPECT_EQ(from_a[i]->configuration_variable_count, expected[i].variable_count);
    EXPECT_EQ(from_a[i]->invalid_configuration_variable_names, expected[i].invalid);
    EXPECT_EQ(from_a[i]->module_instance_identity_key, expected[i].identity_key);
  }
  // The last step's own fields travel with the edge.
  EXPECT_EQ(from_a[1]->forward_prefix, "theme-*");
  EXPECT_EQ(from_a[2]->visibility_filter_kind, "show");
  EXPECT_EQ(from_a[3]->kind, "sassImport");
}

TEST(SassModuleGraphClosure, PathMetadataMultipliesParallelEdges) {
  const FakeConfigurationResolver resolver{.configurable = {{"c", {"x"}}},
                                           .use_with = {{{"a", 1}, {{"x", "1"}}}}};
  const SassModuleGraphClosureSteps steps = {
      {{"a", "b"},
       {SassModuleGraphClosureStepMetadata::from(use("a", "b", 0)),
        SassModuleGraphClosureStepMetadata::from(use("a", "b", 1))}},
      {{"b", "c"}, {SassModuleGraphClosureStepMetadata::from(rule("b", "c", "sassForward"))}},
  };
  struct Case {
    Path path;
    std::vector<std::string> signatures;  // one per state, "" for a state without metadata
  };
  const Case cases[] = {
      {{"a"}, {""}},
      {{"a", "b"}, {"with:none", "with|1:x=1:1"}},
      {{"a", "b", "c"}, {"with:none", "with|1:x=1:1"}},
      {{"a", "c"}, {}},
      {{"b", "a"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    std::vector<std::string> signatures;
    for (const SassModuleGraphClosurePathState& state :
         derive_sass_module_graph_closure_path_metadata(c.path, steps, resolver)) {
      signatures.push_back(state.step ? state.step->configuration_signature : "");
      if (state.step) {
        EXPECT_EQ(state.step->configuration_signature,
                  summarize_sass_module_configuration_signature(state.configuration));
      }
    }
    EXPECT_EQ(signatures, c.signatures);
  }
}

TEST(SassModuleGraphClosure, RawAllPathsGivesOneEdgePerRealisation) {
  EXPECT_FALSE(test_force_rawallpaths_closure());
  const FakeConfigurationResolver resolver{.use_with = {{{"a", 1}, {{"x", "1"}}}}};
  const std::vector<SassModuleGraphEdgeFactV0> edges = {use("a", "b", 0), use("a", "b", 1),
                                                        use("b", "c"), use("a", "c")};
  const std::string none = "with:none";
  const std::string x1 = "with|1:x=1:1";
  const std::vector<EdgeRow> expected = {
      {"a", "b", 1, {"a", "b"}, none}, {"a", "b", 1, {"a", "b"}, x1},
      {"a", "c", 1, {"a", "c"}, none}, {"a", "c", 2, {"a", "b", "c"}, none},
      {"b", "c", 1, {"b", "c"}, none},
  };
  EXPECT_EQ(rows(summarize_sass_module_graph_closure(edges, resolver,
                                                     SassModuleGraphClosureWalk::RawAllPaths)),
            expected);
}

// A walk cut at its item limit used to end the closure without a trace, so
// later roots silently had no edges.
TEST(SassModuleGraphClosure, TruncationAtTheItemLimitIsReported) {
  std::vector<SassModuleGraphEdgeFactV0> edges;
  for (uint64_t i = 0; i < 70000; ++i) edges.push_back(use("a", "m" + std::to_string(i), i));
  edges.push_back(use("z", "y"));
  const SassModuleGraphClosureSummaryV0 summary =
      summarize_sass_module_graph_closure(edges, FakeConfigurationResolver{});
  EXPECT_TRUE(summary.truncated);
  EXPECT_EQ(summary.truncated_at_root, "a");
  // The root's own item handed out all its direct edges before the cut.
  EXPECT_EQ(summary.edges.size(), 70000u);
  EXPECT_EQ(summary.edges.back().from_style_path, "a");

  struct Case {
    uint64_t limit;
    bool truncated;
    std::optional<std::string> at_root;
    bool has_later_root;
  };
  const std::vector<SassModuleGraphEdgeFactV0> small = {use("a", "b"), use("a", "c"),
                                                        use("z", "y")};
  const Case cases[] = {
      {1, true, "a", false},
      {3, false, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const SassModuleGraphClosureSummaryV0 cut = summarize_sass_module_graph_closure(
        small, FakeConfigurationResolver{}, SassModuleGraphClosureWalk::BreadthFirst, c.limit);
    EXPECT_EQ(cut.truncated, c.truncated);
    EXPECT_EQ(cut.truncated_at_root, c.at_root);
    EXPECT_EQ(cut.edges.back().from_style_path == "z", c.has_later_root);
  }
}

TEST(SassModuleGraphClosure, FinishingSortsByRootDepthAndTarget) {
  const auto edge = [](std::string from, std::string to, uint64_t depth, Path path,
                       std::optional<std::string> key) {
    return SassModuleGraphClosureEdgeV0{.from_style_path = std::move(from),
                                        .target_style_path = std::move(to),
                                        .kind = "sassUse",
                                        .depth = depth,
                                        .path = std::move(path),
                                        .configuration_signature = "with:none",
                                        .module_instance_identity_key = std::move(key)};
  };
  const SassModuleGraphClosureSummaryV0 summary = finalize_sass_module_graph_closure(
      {edge("b", "c", 1, {"b", "c"}, "k"), edge("a", "d", 2, {"a", "c", "d"}, "k"),
       edge("a", "z", 1, {"a", "z"}, "k"), edge("a", "d", 2, {"a", "b", "d"}, "k"),
       edge("a", "z", 1, {"a", "z"}, "k"), edge("a", "z", 1, {"a", "z"}, std::nullopt)},
      {{"c", "d", "c"}, {"a", "b", "a"}});
  EXPECT_EQ(summary.edges,
            (std::vector<SassModuleGraphClosureEdgeV0>{
                edge("a", "z", 1, {"a", "z"}, std::nullopt), edge("a", "z", 1, {"a", "z"}, "k"),
                edge("a", "d", 2, {"a", "b", "d"}, "k"), edge("a", "d", 2, {"a", "c", "d"}, "k"),
                edge("b", "c", 1, {"b", "c"}, "k")}));
  EXPECT_EQ(summary.cycles, (std::vector<SassModuleCycleV0>{{{"a", "b", "a"}}, {{"c", "d", "c"}}}));
}

std::string compact(const auto& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

TEST(SassModuleGraphClosure, SummaryJsonKeepsItsKeyOrder) {
  SassModuleGraphEdgeFactV0 forward = rule("a", "b", "sassForward");
  forward.forward_prefix = "t-*";
  forward.visibility_filter_kind = "hide";
  forward.visibility_filter_names = {"$x"};
  SassModuleGraphClosureSummaryV0 summary = summarize_sass_module_graph_closure(
      std::vector{forward, use("b", "a")}, FakeConfigurationResolver{},
      SassModuleGraphClosureWalk::BreadthFirst, 1);
  EXPECT_EQ(
      compact(summary),
      R"({"edges":[{"fromStylePath":"a","targetStylePath":"b","edgeKind":"sassForward","depth":1,)"
      R"("path":["a","b"],"namespaceKind":"","namespace":null,"forwardPrefix":"t-*",)"
      R"("visibilityFilterKind":"hide","visibilityFilterNames":["$x"],)"
      R"("configurationSignature":"with:none","configurationVariableCount":0,)"
      R"("invalidConfigurationVariableNames":[],"moduleInstanceIdentityKey":"path:1:b|with:none"}],)"
      R"("cycles":[{"path":["a","b","a"]}],"truncated":true,"truncatedAtRoot":"a"})");
}

TEST(StyleImportReachability, ListsEachReachableFileOnceWithoutTheRoot) {
  struct Case {
    std::string name;
    std::vector<StyleImportReachabilityEdgeFactV0> edges;
    std::vector<StyleImportReachabilityFactV0> facts;
  };
  const Case cases[] = {
      {"a cycle back to the root",
       {{"r", "a"}, {"a", "b"}, {"b", "r"}, {"b", "a"}},
       {{"a", 1, 0}, {"b", 2, 1}}},
      {"the shortest path counts",
       {{"r", "a"}, {"a", "b"}, {"r", "b"}, {"b", "c"}},
       {{"a", 1, 0}, {"b", 1, 1}, {"c", 2, 2}}},
      {"breadth first, successors in path order",
       {{"r", "c"}, {"c", "a"}, {"r", "d"}, {"d", "b"}, {"x", "r"}},
       {{"c", 1, 0}, {"d", 1, 1}, {"a", 2, 2}, {"b", 2, 3}}},
      {"a root without imports", {{"x", "y"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StyleImportReachabilitySummaryV0 summary =
        summarize_style_import_reachability("r", c.edges);
    EXPECT_EQ(summary.facts, c.facts);
    EXPECT_EQ(summary.edge_fact_count, c.edges.size());
    EXPECT_EQ(summary.reachable_style_count, c.facts.size());
    EXPECT_EQ(summary.product, "zavel-semantic.style-import-reachability");
  }
}

}  // namespace
}  // namespace zavel_semantic::sass_module_graph
