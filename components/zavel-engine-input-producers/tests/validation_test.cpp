/*
 * Checks how string type facts turn into certainty labels, abstract values and selector names. The
 * certainty tests pass facts of several kinds through the mapping functions, and the name tests
 * build selector lists with the helpers below and compare the names that come out, order included.
 * Larger groups of cases sit in tables that a loop runs, some with a trace that names the failing
 * row.
 */
#include "zavel-engine-input-producers/src/validation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace validation_test {

using namespace engine_input_producers;

using Names = std::vector<std::string>;

// With the defaults a selector is canonical by its view kind but has no canonical name, a
// combination that the listing of canonical names leaves out.
StyleSelectorV2 selector(std::string name, std::string view_kind = "canonical",
                         std::optional<std::string> canonical_name = std::nullopt) {
  return {.name = std::move(name),
          .view_kind = std::move(view_kind),
          .canonical_name = std::move(canonical_name)};
}

StyleSelectorV2 canonical(std::string name) {
  // The copy is made before `name` is moved. Written as arguments of one call, the copy and the
  // move would have no fixed order, and the copy could read a moved-from string.
  std::string canonical_name = name;
  return selector(std::move(name), "canonical", std::move(canonical_name));
}

StyleAnalysisInputV2 style_of(std::vector<StyleSelectorV2> selectors) {
  return {.file_path = "a.module.scss", .document = {.selectors = std::move(selectors)}};
}

TEST(CertaintyMapping, MapsValueCertaintyAndShapeByKind) {
  struct Case {
    std::string kind;
    std::optional<std::string> certainty;
    std::string shape_kind;
  };
  // The two mappings answer differently to a kind they do not know: the certainty is absent, the
  // shape falls back to "unknown". The kind "unknown" is itself known and gives "possible", unlike
  // "none". Matching is case-sensitive, so "Exact" gets the fallback.
  const Case cases[] = {
      {"exact", "exact", "exact"},
      {"finiteSet", "inferred", "boundedFinite"},
      {"constrained", "inferred", "constrained"},
      {"top", "possible", "unknown"},
      {"unknown", "possible", "unknown"},
      {"none", std::nullopt, "unknown"},
      {"Exact", std::nullopt, "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const StringTypeFactsV2Json facts{.kind = c.kind};
    EXPECT_EQ(map_value_certainty(facts), c.certainty);
    EXPECT_EQ(map_value_certainty_shape_kind(facts), c.shape_kind);
  }
}

TEST(CertaintyMapping, LowersACertaintyTheFlowAnalysisDidNotSettle) {
  const StringTypeFactsV2Json exact{.kind = "exact", .values = Names{"btn"}};
  const StringTypeFactsV2Json top{.kind = "top"};
  struct Case {
    // Points at one of the two locals above, which outlive the table.
    const StringTypeFactsV2Json* facts;
    std::optional<SelectorCertaintyFlowHedge> hedge;
    SelectorCertaintyProjection projection;
  };
  // An exact fact keeps its certainty without a hedge, or with one that converged within the
  // iteration limit. Reaching the limit lowers it even when `converged` is set, and a default
  // hedge lowers it too, since it does not claim to have converged.
  const Case cases[] = {
      {&exact, std::nullopt, {"exact", "exact", "exact"}},
      {&exact, SelectorCertaintyFlowHedge{.converged = true}, {"exact", "exact", "exact"}},
      {&exact,
       SelectorCertaintyFlowHedge{.converged = true, .iteration_limit_reached = true},
       {"possible", "unknown", "unknown"}},
      {&exact, SelectorCertaintyFlowHedge{}, {"possible", "unknown", "unknown"}},
      // A certainty that is already the weakest keeps its own shape.
      {&top, SelectorCertaintyFlowHedge{}, {"possible", "unknown", "unknown"}},
  };
  for (const Case& c : cases) {
    // The second argument is 1 for every row, so the differences come from the facts and the hedge
    // alone.
    EXPECT_EQ(map_selector_certainty_projection(*c.facts, 1, c.hedge), c.projection);
  }
}

TEST(CertaintyMapping, CopiesFactsWithoutTheirProvenance) {
  // The optional fields are all filled, so one that gets lost in the copy fails the comparison.
  // "checker" is the value that has no place in the expected record.
  const StringTypeFactsV2Json facts{.kind = "constrained",
                                    .values = Names{"a"},
                                    .constraint_kind = "composite",
                                    .prefix = "p",
                                    .suffix = "s",
                                    .min_len = 1,
                                    .max_len = 9,
                                    .char_must = "x",
                                    .char_may = "xy",
                                    .may_include_other_chars = true,
                                    .provenance = "checker"};
  EXPECT_EQ(abstract_value_facts(facts),
            (zavel_abstract_value::ExternalStringTypeFactsV0{.kind = "constrained",
                                                             .constraint_kind = "composite",
                                                             .values = Names{"a"},
                                                             .prefix = "p",
                                                             .suffix = "s",
                                                             .min_len = 1,
                                                             .max_len = 9,
                                                             .char_must = "x",
                                                             .char_may = "xy",
                                                             .may_include_other_chars = true}));
  // A single exact value keeps its kind through the reduction, and below, a fact without values
  // has the top value at the root of its provenance tree.
  EXPECT_EQ(map_reduced_expression_value_domain_kind({.kind = "exact", .values = Names{"a"}}),
            "exact");
  EXPECT_EQ(map_reduced_expression_value_domain_provenance_tree({.kind = "top"}).value_kind,
            zavel_abstract_value::AbstractClassValueKind::Top);
}

TEST(SelectorNames, ListsCanonicalNamesOnceAndMapsViewNames) {
  const std::vector<StyleSelectorV2> selectors{
      canonical("btn"),
      selector("btn-alias", "alias", "btn"),
      selector("card", "canonical", "card"),
      selector("btn", "canonical", "btn"),
      selector("loose", "canonical"),
      selector("other", "bem", "other"),
  };
  // `btn` is canonical twice and is listed once, at its first place. The alias and bem selectors
  // are left out for their view kind, `loose` for lacking a canonical name.
  EXPECT_EQ(canonical_selector_names(selectors), (Names{"btn", "card"}));
  // The lookup goes by view name whatever the view kind. A selector without a canonical name
  // answers with its own name, while a name that no selector has gives nothing, so a caller can
  // tell the two apart.
  EXPECT_EQ(canonical_name_for_view_name(selectors, "btn-alias"), "btn");
  EXPECT_EQ(canonical_name_for_view_name(selectors, "loose"), "loose");
  EXPECT_EQ(canonical_name_for_view_name(selectors, "missing"), std::nullopt);
}

TEST(SelectorNames, ResolvesWhatTheFactsCanSelect) {
  // Two selectors have a view name that differs from the canonical one: "a😀" leads to `wide` and
  // "alias" to `ab`. Facts are matched against the view name and answered with the canonical name,
  // so a match of both "ab" and "alias" still lists `ab` once.
  const StyleAnalysisInputV2 style = style_of({
      canonical("ab"),
      canonical("abc"),
      canonical("b"),
      selector("a😀", "canonical", "wide"),
      selector("alias", "bem", "ab"),
      canonical("btn-lg"),
      canonical("btn"),
  });
  struct Case {
    std::string label;
    StringTypeFactsV2Json facts;
    Names names;
  };
  // Finite sets answer in the order of their values, the top and constrained rows in the order of
  // the selectors. Length limits measure the value: "alias" has five units and passes the minimum
  // of 3, though it answers with the shorter `ab`. The prefix and suffix row matches "alias"
  // alone. With `char_may` "ab", "abc" fails on its `c` until other characters are allowed. A
  // needed detail that is absent, or a kind that is not known, selects nothing.
  const Case cases[] = {
      {"top", {.kind = "top"}, {"ab", "abc", "b", "wide", "btn-lg", "btn"}},
      {"exact through a view", {.kind = "exact", .values = Names{"alias"}}, {"ab"}},
      {"exact unknown name", {.kind = "exact", .values = Names{"zzz"}}, {}},
      // "a😀" counts three UTF-16 code units.
      {"finite, min length",
       {.kind = "finiteSet", .values = Names{"ab", "a😀", "abc", "alias"}, .min_len = 3},
       {"wide", "abc", "ab"}},
      {"finite, max length",
       {.kind = "finiteSet", .values = Names{"ab", "abc"}, .max_len = 2},
       {"ab"}},
      {"finite without values", {.kind = "finiteSet"}, {}},
      {"prefix without prefix", {.kind = "constrained", .constraint_kind = "prefix"}, {}},
      {"no constraint kind", {.kind = "constrained", .prefix = "a"}, {}},
      {"prefix",
       {.kind = "constrained", .constraint_kind = "prefix", .prefix = "btn"},
       {"btn-lg", "btn"}},
      {"suffix", {.kind = "constrained", .constraint_kind = "suffix", .suffix = "c"}, {"abc"}},
      {"prefix and suffix",
       {.kind = "constrained", .constraint_kind = "prefixSuffix", .prefix = "a", .suffix = "s"},
       {"ab"}},
      {"charInclusion",
       {.kind = "constrained",
        .constraint_kind = "charInclusion",
        .char_must = "a",
        .char_may = "ab"},
       {"ab"}},
      {"charInclusion, other characters allowed",
       {.kind = "constrained",
        .constraint_kind = "charInclusion",
        .char_must = "a",
        .char_may = "ab",
        .may_include_other_chars = true},
       {"ab", "abc", "wide"}},
      {"composite",
       {.kind = "constrained", .constraint_kind = "composite", .prefix = "b", .char_may = "btn"},
       {"b", "btn"}},
      {"unknown constraint", {.kind = "constrained", .constraint_kind = "regex"}, {}},
      {"unknown kind", {.kind = "unknown", .values = Names{"ab"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // In the composite row "btn-lg" passes the prefix `b` and then fails `char_may` on its hyphen.
    // The details that row leaves unset rule nothing out.
    EXPECT_EQ(resolve_selector_names(style, c.facts), c.names);
  }
}

}  // namespace validation_test
