/*
 * Builds small engine inputs in memory, runs the selector usage producers on them and compares the
 * rows, counts, sites and JSON text with hand-written values. Short builder functions make the
 * inputs and the expected sites and counts, so a case reads as input against outcome. A selector
 * is referred to in two ways, by type facts tied to class expressions and by composes entries of
 * other selectors; the tests take these apart first and then together. The transitive composes
 * walk is held against a plain recursive one. The last tests check the summary records and read
 * evaluator results back through the engine output contract.
 */
#include "zavel-engine-input-producers/src/selector_usage.hpp"

#include "zavel-engine-input-producers/src/engine_output.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace selector_usage_test {

using namespace engine_input_producers;
using namespace engine_input_producers::selector_usage;
using engine_contract_v2_idl_generated::TypeFactControlFlowGraphV2Json;
using Texts = std::vector<std::string>;
using Site = SelectorUsageReferenceSiteV0;
using EditableSite = SelectorUsageEditableDirectSiteV0;

// Writes a record without layout whitespace, so tests can compare whole JSON texts, including
// member order and which optional members are left out. The writer is local to the call, so no
// text carries over from one record to the next.
template <class Record> std::string compact(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

RangeV2 range(uint64_t line, uint64_t start, uint64_t end) {
  return {.start = {.line = line, .character = start}, .end = {.line = line, .character = end}};
}

json_record::JsonText json(std::string text) { return {.text = std::move(text)}; }

// The name is used twice, as the selector name and as the canonical name, so it is copied instead
// of moved. An empty composes argument leaves the optional member unset; a test that needs a
// present but empty list has to assign it itself, as PlanCountsEverySelector does.
StyleSelectorV2 canonical(std::string name, RangeV2 at = {},
                          std::vector<json_record::JsonText> composes = {}) {
  StyleSelectorV2 selector{.name = name, .view_kind = "canonical", .canonical_name = name};
  selector.range = at;
  if (!composes.empty()) selector.composes = std::move(composes);
  return selector;
}

// Leaves range and composes at their defaults. Without the third argument the canonical name stays
// absent, which is how the tests get a selector of kind "canonical" that has no name to be queried
// by.
StyleSelectorV2 view(std::string name, std::string view_kind,
                     std::optional<std::string> canonical_name = std::nullopt) {
  return {.name = std::move(name),
          .view_kind = std::move(view_kind),
          .canonical_name = std::move(canonical_name)};
}

StyleAnalysisInputV2 style(std::string file_path, std::vector<StyleSelectorV2> selectors) {
  return {.file_path = std::move(file_path), .document = {.selectors = std::move(selectors)}};
}

ClassExpressionInputV2 expression(std::string id, std::string kind, std::string module_path,
                                  RangeV2 at, std::optional<std::string> class_name) {
  return {.id = std::move(id),
          .kind = std::move(kind),
          .scss_module_path = std::move(module_path),
          .range = at,
          .class_name = std::move(class_name)};
}

// The file path is fixed here and is given nowhere else in the inputs, neither on the sources nor
// on the expressions. source_site and the expected editable sites have to spell the same path, so
// a change here needs the same change there.
TypeFactEntryV2Json type_fact(std::string expression_id, StringTypeFactsV2Json facts,
                              std::optional<TypeFactControlFlowGraphV2Json> graph = std::nullopt) {
  return {.file_path = "src/app.tsx",
          .expression_id = std::move(expression_id),
          .facts = std::move(facts),
          .control_flow_graph = std::move(graph)};
}

StringTypeFactsV2Json exact(std::string value) {
  return {.kind = "exact", .values = Texts{std::move(value)}};
}

Site source_site(RangeV2 at, std::string expansion) {
  return {.file_path = "src/app.tsx",
          .range = at,
          .expansion = std::move(expansion),
          .reference_kind = "source"};
}

Site dependency_site(std::string file_path, RangeV2 at) {
  return {.file_path = std::move(file_path),
          .range = at,
          .expansion = "direct",
          .reference_kind = "styleDependency"};
}

// Certainty is cumulative: an exact reference adds to both exact and inferred_or_better, an
// inferred one to the latter alone, and a possible one to neither. So counts(1, 1, 1, 0, 1, false,
// false) is one direct, inferred reference. has_any_references is derived from the total, so a
// case can't state the two inconsistently.
SelectorUsageCountsV0 counts(uint64_t total, uint64_t direct, uint64_t editable, uint64_t exact,
                             uint64_t inferred_or_better, bool has_expanded,
                             bool has_style_dependency) {
  return {.total_references = total,
          .direct_reference_count = direct,
          .editable_direct_reference_count = editable,
          .exact_reference_count = exact,
          .inferred_or_better_reference_count = inferred_or_better,
          .has_expanded_references = has_expanded,
          .has_style_dependency_references = has_style_dependency,
          .has_any_references = total != 0};
}

// The payload of the evaluator candidate of (file, name), which must exist
// once; its candidate must carry the same counts.
SelectorUsageEvaluatorCandidatePayloadV0
usage_of(const SelectorUsageInputRows& rows, std::string_view file_path, std::string_view name) {
  const SelectorUsageEvaluatorCandidateV0* found = nullptr;
  // The loop goes on after a match, so a second candidate with the same file and name is reported
  // instead of being passed over.
  for (const SelectorUsageEvaluatorCandidateV0& candidate : rows.evaluator_candidates) {
    if (candidate.file_path != file_path || candidate.query_id != name) continue;
    EXPECT_EQ(found, nullptr) << "two candidates for " << file_path << " " << name;
    found = &candidate;
  }
  // The fatal ASSERT macros of GoogleTest return without a value, so they can't be used in a
  // function that returns a payload. ADD_FAILURE marks the test as failed, and returning an empty
  // payload avoids reading through the null pointer.
  if (found == nullptr) {
    ADD_FAILURE() << "no candidate for " << file_path << " " << name;
    return {};
  }
  for (const SelectorUsageCandidateV0& candidate : rows.candidates) {
    if (candidate.file_path == file_path && candidate.query_id == name) {
      // The candidate and the payload are different types that share SelectorUsageCountsV0 as a
      // base. Casting both to it compares the counts and flags and leaves the names and site lists
      // out.
      EXPECT_EQ(static_cast<const SelectorUsageCountsV0&>(candidate),
                static_cast<const SelectorUsageCountsV0&>(found->payload));
    }
  }
  // Returned as a copy, so a caller may pass a temporary rows object and still keep the payload.
  return found->payload;
}

// Lets a payload be compared with the result of counts(). The reference is to the argument itself,
// so when that is a temporary the reference holds only until the end of the full expression.
const SelectorUsageCountsV0& counts_of(const SelectorUsageEvaluatorCandidatePayloadV0& payload) {
  return payload;
}

// -- Fragments and orders -------------------------------------------------------------

TEST(SelectorUsageRows, FragmentsNumberEverySelectorAndOnlyCanonicalOnesAreQueried) {
  // The two composes entries, null and an empty object, name no class, yet composesCount is 2
  // below: it counts entries, not the classes they refer to.
  StyleSelectorV2 safe = canonical("b");
  safe.nested_safety = "safe";
  safe.composes = std::vector<json_record::JsonText>{json("null"), json("{}")};
  // In plain.css, x is an alias, y has no canonical name and z has its kind spelled with a capital
  // letter. None of the three gives a query fragment or a candidate, but each takes an ordinal.
  const EngineInputV2 input{
      .styles = {style("plain.css", {view("x", "alias", "x"), view("y", "canonical"),
                                     view("z", "Canonical", "z")}),
                 style("b.css", {safe, canonical("a")}),
                 style("a.css", {canonical("ab"), canonical("B")})},
  };
  const SelectorUsageInputRows rows = collect_selector_usage_input_rows(input);

  // Ordinals start again at 0 in each style and follow input order: three for plain.css, two for
  // b.css and two for a.css. Fragment 3 is therefore the first selector of b.css.
  std::vector<uint64_t> ordinals;
  for (const SelectorUsageFragmentV0& fragment : rows.fragments)
    ordinals.push_back(fragment.ordinal);
  EXPECT_EQ(ordinals, (std::vector<uint64_t>{0, 1, 2, 0, 1, 0, 1}));
  EXPECT_EQ(compact(rows.fragments[0]),
            R"({"ordinal":0,"viewKind":"alias","canonicalName":"x","composesCount":0})");
  EXPECT_EQ(compact(rows.fragments[1]),
            R"({"ordinal":1,"viewKind":"canonical","composesCount":0})");
  EXPECT_EQ(compact(rows.fragments[3]),
            R"({"ordinal":0,"viewKind":"canonical","canonicalName":"b","nestedSafety":"safe",)"
            R"("composesCount":2})");

  // Query fragments interleave the files by query id; candidates keep each
  // file together.
  Texts query_ids;
  for (const SelectorUsageQueryFragmentV0& fragment : rows.query_fragments) {
    query_ids.push_back(fragment.query_id);
  }
  // The order is case-sensitive, so the capital B stands before a, and a prefix stands before the
  // longer name, so a comes before ab.
  EXPECT_EQ(query_ids, (Texts{"B", "a", "ab", "b"}));
  EXPECT_EQ(compact(rows.query_fragments[3]),
            R"({"queryId":"b","canonicalName":"b","nestedSafety":"safe","composesCount":2})");
  Texts candidates;
  for (const SelectorUsageCandidateV0& candidate : rows.candidates) {
    candidates.push_back(candidate.file_path + " " + candidate.query_id);
  }
  // The file path is compared before the name, so ab of a.css precedes a of b.css, the reverse of
  // their order among the query fragments.
  EXPECT_EQ(candidates, (Texts{"a.css B", "a.css ab", "b.css a", "b.css b"}));
  // Both lists are read with one index below, so a difference in size has to end the test first.
  ASSERT_EQ(rows.evaluator_candidates.size(), rows.candidates.size());
  for (std::size_t index = 0; index < rows.candidates.size(); ++index) {
    EXPECT_EQ(rows.evaluator_candidates[index].file_path, rows.candidates[index].file_path);
    EXPECT_EQ(rows.evaluator_candidates[index].query_id, rows.candidates[index].query_id);
  }
}

TEST(SelectorUsageRows, ASelectorNothingRefersToHasZeroCountsAndNoSites) {
  const EngineInputV2 input{.styles = {style("a.css", {canonical("btn", range(2, 0, 4))})}};
  const SelectorUsageInputRows rows = collect_selector_usage_input_rows(input);
  ASSERT_EQ(rows.candidates.size(), 1u);
  // Zero counts and false flags are written out, so a selector without references still gives a
  // full record. In the evaluator form the file path and query id stand outside the payload, and
  // both site lists appear as empty arrays.
  EXPECT_EQ(compact(rows.candidates[0]),
            R"({"queryId":"btn","canonicalName":"btn","filePath":"a.css","totalReferences":0,)"
            R"("directReferenceCount":0,"editableDirectReferenceCount":0,"exactReferenceCount":0,)"
            R"("inferredOrBetterReferenceCount":0,"hasExpandedReferences":false,)"
            R"("hasStyleDependencyReferences":false,"hasAnyReferences":false})");
  EXPECT_EQ(compact(rows.evaluator_candidates[0]),
            R"({"kind":"selector-usage","filePath":"a.css","queryId":"btn","payload":{)"
            R"("canonicalName":"btn","totalReferences":0,"directReferenceCount":0,)"
            R"("editableDirectReferenceCount":0,"exactReferenceCount":0,)"
            R"("inferredOrBetterReferenceCount":0,"hasExpandedReferences":false,)"
            R"("hasStyleDependencyReferences":false,"hasAnyReferences":false,)"
            R"("allSites":[],"editableDirectSites":[]}})");
}

// -- Source references ----------------------------------------------------------------

TEST(SelectorUsageRows, SourceReferencesCountByKindAndCertainty) {
  const RangeV2 at = range(7, 10, 15);
  // One block that assigns the fact's own value: its flow analysis converges
  // without reaching its limit, so the fact keeps its certainty.
  const TypeFactControlFlowGraphV2Json graph{
      .entry_block_id = "b0",
      .blocks = {{.id = "b0",
                  .kind = "assign",
                  .transfer_kind = "assignFacts",
                  .boundary_effect = "concatAtTokenBoundary"}},
  };
  // A block that appends "a" to itself forever from two start values: the
  // analysis runs out of passes, so no certainty survives it.
  const TypeFactControlFlowGraphV2Json grows{
      .entry_block_id = "e",
      .blocks = {{.id = "e",
                  .transfer_kind = "assignFacts",
                  .successor_block_ids = {"l"},
                  .boundary_effect = "concatAtTokenBoundary",
                  .facts = StringTypeFactsV2Json{.kind = "finiteSet", .values = Texts{"p", "q"}}},
                 {.id = "l",
                  .transfer_kind = "concatFacts",
                  .successor_block_ids = {"l"},
                  .boundary_effect = "concatAtTokenBoundary"}},
  };
  // Holds one expression, the type facts to go with it, and what selector btn of s.css should show
  // as a result. Counts and site lists are stated apart because they can differ: references are
  // counted one by one, while equal sites are listed once.
  struct Case {
    std::string label;
    ClassExpressionInputV2 expression;
    std::vector<TypeFactEntryV2Json> type_facts;
    SelectorUsageCountsV0 btn;
    std::vector<Site> sites;
    std::vector<EditableSite> editable_sites;
  };
  // Kinds styleAccess and literal are direct; the other kinds used here are expanded, which makes
  // them neither direct nor editable. An editable site needs a class name but the editable count
  // doesn't, so the literal without one has a count of 1 and an empty list. The finite set has two
  // values of which s.css knows only btn, so its reference is inferred: 0 exact, 1 inferred or
  // better.
  const std::vector<Case> cases = {
      {"style access naming the class",
       expression("e", "styleAccess", "s.css", at, "btn"),
       {type_fact("e", exact("btn"))},
       counts(1, 1, 1, 1, 1, false, false),
       {source_site(at, "direct")},
       {{.file_path = "src/app.tsx", .range = at, .class_name = "btn"}}},
      {"literal without a class name",
       expression("e", "literal", "s.css", at, std::nullopt),
       {type_fact("e", exact("btn"))},
       counts(1, 1, 1, 1, 1, false, false),
       {source_site(at, "direct")},
       {}},
      {"expanded expression",
       expression("e", "symbolRef", "s.css", at, "btn"),
       {type_fact("e", exact("btn"))},
       counts(1, 0, 0, 1, 1, true, false),
       {source_site(at, "expanded")},
       {}},
      {"kind compared exactly",
       expression("e", "StyleAccess", "s.css", at, "btn"),
       {type_fact("e", exact("btn"))},
       counts(1, 0, 0, 1, 1, true, false),
       {source_site(at, "expanded")},
       {}},
      {"top facts are possible",
       expression("e", "styleAccess", "s.css", at, "btn"),
       {type_fact("e", {.kind = "top"})},
       counts(1, 1, 1, 0, 0, false, false),
       {source_site(at, "direct")},
       {{.file_path = "src/app.tsx", .range = at, .class_name = "btn"}}},
      {"possible and expanded",
       expression("e", "call", "s.css", at, std::nullopt),
       {type_fact("e", {.kind = "top"})},
       counts(1, 0, 0, 0, 0, true, false),
       {source_site(at, "expanded")},
       {}},
      {"a finite set resolving fewer names than values is inferred",
       expression("e", "styleAccess", "s.css", at, std::nullopt),
       {type_fact("e", {.kind = "finiteSet", .values = Texts{"btn", "gone"}})},
       counts(1, 1, 1, 0, 1, false, false),
       {source_site(at, "direct")},
       {}},
      {"an alias resolves to its canonical selector",
       expression("e", "styleAccess", "s.css", at, "btn-alias"),
       {type_fact("e", exact("btn-alias"))},
       counts(1, 1, 1, 1, 1, false, false),
       {source_site(at, "direct")},
       {{.file_path = "src/app.tsx", .range = at, .class_name = "btn-alias"}}},
      {"two facts with one key count twice and list one site",
       expression("e", "styleAccess", "s.css", at, "btn"),
       {type_fact("e", exact("btn")), type_fact("e", exact("btn"), graph)},
       counts(2, 2, 2, 2, 2, false, false),
       {source_site(at, "direct")},
       {{.file_path = "src/app.tsx", .range = at, .class_name = "btn"}}},
      {"a flow analysis that ran out of passes lowers the certainty",
       expression("e", "styleAccess", "s.css", at, "btn"),
       {type_fact("e", exact("a"), grows)},
       counts(1, 1, 1, 0, 0, false, false),
       {source_site(at, "direct")},
       {{.file_path = "src/app.tsx", .range = at, .class_name = "btn"}}},
      {"a fact naming no expression",
       expression("e", "styleAccess", "s.css", at, "btn"),
       {type_fact("other", exact("btn"))},
       counts(0, 0, 0, 0, 0, false, false),
       {},
       {}},
      {"an expression naming no style",
       expression("e", "styleAccess", "t.css", at, "btn"),
       {type_fact("e", exact("btn"))},
       counts(0, 0, 0, 0, 0, false, false),
       {},
       {}},
      {"facts resolving nothing",
       expression("e", "styleAccess", "s.css", at, "btn"),
       {type_fact("e", {.kind = "unknown"})},
       counts(0, 0, 0, 0, 0, false, false),
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Two expressions share the id "e". The first points to x.css, which isn't among the styles,
    // so a case that expects references passes only if the later expression replaces the earlier
    // one.
    const EngineInputV2 input{
        .sources = {{.document = {.class_expressions = {expression("e", "literal", "x.css",
                                                                   range(0, 0, 1), "old"),
                                                        c.expression}}}},
        .styles = {style("s.css", {canonical("btn"), view("btn-alias", "alias", "btn"),
                                   view("a", "alias", "btn"), canonical("card")})},
        .type_facts = c.type_facts,
    };
    const SelectorUsageInputRows rows = collect_selector_usage_input_rows(input);
    const SelectorUsageEvaluatorCandidatePayloadV0 btn = usage_of(rows, "s.css", "btn");
    EXPECT_EQ(counts_of(btn), c.btn);
    EXPECT_EQ(btn.all_sites, c.sites);
    EXPECT_EQ(btn.editable_direct_sites, c.editable_sites);
  }
}

// Expression h repeats e in kind, place and class name, so it raises the counts but adds nothing
// to either list. Of the 4 references e, f and h are direct and editable, and g is expanded. That
// gives 4 total, 3 direct and 3 editable from 2 sites and 2 editable texts.
TEST(SelectorUsageRows, ExpressionsAtOneSiteListItOncePerExpansionAndEditsPerClassName) {
  // Three expressions at one place of one file: two direct ones spelling the
  // class differently give one site but two texts to edit; an expanded one
  // gives a site of its own. Every reference still counts.
  const RangeV2 at = range(3, 4, 9);
  const EngineInputV2 input{
      .sources = {{.document = {.class_expressions =
                                    {expression("e", "styleAccess", "s.css", at, "btn"),
                                     expression("f", "literal", "s.css", at, "btn-alias"),
                                     expression("g", "template", "s.css", at, "btn"),
                                     expression("h", "styleAccess", "s.css", at, "btn")}}}},
      .styles = {style("s.css", {canonical("btn"), view("btn-alias", "alias", "btn")})},
      .type_facts = {type_fact("e", exact("btn")), type_fact("f", exact("btn-alias")),
                     type_fact("g", exact("btn")), type_fact("h", exact("btn"))},
  };
  const SelectorUsageEvaluatorCandidatePayloadV0 btn =
      usage_of(collect_selector_usage_input_rows(input), "s.css", "btn");
  EXPECT_EQ(counts_of(btn), counts(4, 3, 3, 4, 4, true, false));
  EXPECT_EQ(btn.all_sites,
            (std::vector<Site>{source_site(at, "direct"), source_site(at, "expanded")}));
  EXPECT_EQ(btn.editable_direct_sites,
            (std::vector<EditableSite>{
                {.file_path = "src/app.tsx", .range = at, .class_name = "btn"},
                {.file_path = "src/app.tsx", .range = at, .class_name = "btn-alias"}}));
}

TEST(SelectorUsageRows, StylesSharingAPathShareTheirNamesButTheLastOneResolves) {
  // Expressions find the last style of a path; names of every style of the
  // path are candidates, and the first selector of a name takes the counts.
  const EngineInputV2 input{
      .sources = {{.document = {.class_expressions = {expression("e", "styleAccess", "s.css",
                                                                 range(1, 0, 3), "b")}}}},
      .styles = {style("s.css", {canonical("b")}), style("s.css", {canonical("b")})},
      .type_facts = {type_fact("e", {.kind = "top"})},
  };
  const SelectorUsageInputRows rows = collect_selector_usage_input_rows(input);
  // Both rows have the same file and name, which usage_of would report as a duplicate, so they are
  // read by index. The top fact resolves to the b of the last style, and the reference is then
  // credited by name to the first row, which gives 1 and 0.
  ASSERT_EQ(rows.candidates.size(), 2u);
  EXPECT_EQ(rows.candidates[0].total_references, 1u);
  EXPECT_EQ(rows.candidates[1].total_references, 0u);
}

// -- Composes -------------------------------------------------------------------------

TEST(SelectorUsageRows, ComposesReachTheirTargetOnlyThroughAnEntryOfTheRightShape) {
  // The selector's own range and its suffix range differ, so the expected site shows which one was
  // used: when a BEM suffix is present, its raw token range takes the place of the selector's
  // range.
  const RangeV2 a_at = range(3, 1, 2);
  const RangeV2 suffix_at = range(3, 5, 9);
  struct Case {
    std::string entry;
    std::optional<std::string> target;  // the file whose "b" gets the site
    bool has_bem_suffix;
  };
  // A "from" that is missing or isn't a string means the composing file itself. Class names that
  // aren't strings are skipped without losing their neighbours, so [1,null,"b"] still reaches b.
  // fromGlobal blocks an entry as the boolean true, while the string "true" has no effect. A path
  // or class that no style has, and an entry that isn't an object, add no reference.
  const std::vector<Case> cases = {
      {R"({"classNames":["b"],"from":"./other.css"})", "/p/q/other.css", false},
      {R"({"classNames":["b"],"from":"./other.css"})", "/p/q/other.css", true},
      {R"({"classNames":["b"],"from":"../other.css"})", "/p/other.css", false},
      {R"({"classNames":["b"],"from":"/p/other.css"})", "/p/other.css", false},
      {R"({"classNames":["b"]})", "/p/q/s.css", false},
      {R"({"classNames":["b"],"from":7})", "/p/q/s.css", false},
      {R"({"classNames":["b"],"from":null})", "/p/q/s.css", false},
      {R"({"classNames":[1,null,"b"],"from":"other.css"})", "/p/q/other.css", false},
      {R"({"classNames":["b"],"from":"other.css","fromGlobal":"true"})", "/p/q/other.css", false},
      {R"({"classNames":["b"],"from":"other.css","fromGlobal":false})", "/p/q/other.css", false},
      {R"({"classNames":["b"],"from":"other.css","fromGlobal":true})", std::nullopt, false},
      {R"({"classNames":["b"],"from":"./missing.css"})", std::nullopt, false},
      {R"({"classNames":["c"],"from":"./other.css"})", std::nullopt, false},
      {R"({"classNames":"b","from":"./other.css"})", std::nullopt, false},
      {R"({"classNames":[["b"]],"from":"./other.css"})", std::nullopt, false},
      {R"({"from":"./other.css"})", std::nullopt, false},
      {R"(["b"])", std::nullopt, false},
      {R"("b")", std::nullopt, false},
  };
  const Texts files = {"/p/q/s.css", "/p/q/other.css", "/p/other.css"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry + (c.has_bem_suffix ? " with a suffix" : ""));
    StyleSelectorV2 a = canonical("a", a_at, {json(c.entry)});
    if (c.has_bem_suffix) a.bem_suffix = BemSuffixInfoV2{.raw_token_range = suffix_at};
    // Each of the three files has a b, so a wrongly joined path would put the reference on another
    // file's b and fail there. The b of the composing file has a range of its own, which must not
    // turn up in a site: the site belongs to the composer.
    const EngineInputV2 input{
        .styles = {style(files[0], {a, canonical("b", range(9, 0, 2))}),
                   style(files[1], {canonical("b")}), style(files[2], {canonical("b")})},
    };
    const SelectorUsageInputRows rows = collect_selector_usage_input_rows(input);
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      const SelectorUsageEvaluatorCandidatePayloadV0 b = usage_of(rows, file, "b");
      // A target of nullopt equals no file, so those cases expect zero counts in all three. A
      // composes reference counts as direct and exact but not as editable, and it sets the style
      // dependency flag.
      if (c.target == file) {
        EXPECT_EQ(counts_of(b), counts(1, 1, 0, 1, 1, false, true));
        EXPECT_EQ(
            b.all_sites,
            (std::vector<Site>{dependency_site(files[0], c.has_bem_suffix ? suffix_at : a_at)}));
      } else {
        EXPECT_EQ(counts_of(b), counts(0, 0, 0, 0, 0, false, false));
        EXPECT_TRUE(b.all_sites.empty());
      }
    }
    // Composing b is a reference to b and not to a, so the composer's own counts stay at zero.
    EXPECT_EQ(counts_of(usage_of(rows, files[0], "a")), counts(0, 0, 0, 0, 0, false, false));
  }
}

TEST(SelectorUsageRows, ACycleOfComposesGivesEachSelectorItself) {
  const RangeV2 a_at = range(1, 0, 2);
  const RangeV2 b_at = range(2, 0, 2);
  const EngineInputV2 input{
      .styles = {style("s.css", {canonical("a", a_at, {json(R"({"classNames":["b"]})")}),
                                 canonical("b", b_at, {json(R"({"classNames":["a"]})")})})},
  };
  const SelectorUsageInputRows rows = collect_selector_usage_input_rows(input);
  for (const std::string name : {"a", "b"}) {
    SCOPED_TRACE(name);
    const SelectorUsageEvaluatorCandidatePayloadV0 usage = usage_of(rows, "s.css", name);
    EXPECT_EQ(counts_of(usage), counts(2, 2, 0, 2, 2, false, true));
    EXPECT_EQ(usage.all_sites,
              (std::vector<Site>{dependency_site("s.css", a_at), dependency_site("s.css", b_at)}));
  }
}

TEST(SelectorUsageRows, StyleDependencySitesFollowTheSourceSitesOnce) {
  // A chain c <- b <- a across two files, a composes entry given twice and
  // a source reference to c: the dependency sites come after the source
  // site, sorted by file and place, each once.
  const RangeV2 a_at = range(1, 0, 2);
  const RangeV2 b_at = range(0, 4, 6);
  const EngineInputV2 input{
      .sources = {{.document = {.class_expressions = {expression("e", "symbolRef", "z.css",
                                                                 range(5, 0, 1), std::nullopt)}}}},
      .styles = {style("z.css", {canonical("c", range(9, 0, 1)),
                                 canonical("b", b_at, {json(R"({"classNames":["c"]})")})}),
                 style("y.css", {canonical("a", a_at,
                                           {json(R"({"classNames":["b","b"],"from":"z.css"})"),
                                            json(R"({"classNames":["b"],"from":"./z.css"})")})})},
      .type_facts = {type_fact("e", exact("c"))},
  };
  // y.css names b three times, twice in one entry and once as ./z.css; all three lead to the same
  // selector and make one link. For c this leaves one source reference plus b and a: 3 in total, 2
  // direct because the source one is expanded, and 0 editable.
  const SelectorUsageInputRows rows = collect_selector_usage_input_rows(input);
  const SelectorUsageEvaluatorCandidatePayloadV0 c = usage_of(rows, "z.css", "c");
  EXPECT_EQ(counts_of(c), counts(3, 2, 0, 3, 3, true, true));
  EXPECT_EQ(c.all_sites,
            (std::vector<Site>{source_site(range(5, 0, 1), "expanded"),
                               dependency_site("y.css", a_at), dependency_site("z.css", b_at)}));
  EXPECT_EQ(counts_of(usage_of(rows, "z.css", "b")), counts(1, 1, 0, 1, 1, false, true));
}

// A member of the wrong type is treated as if it were absent, and text that isn't an object gives
// an entry with its defaults. A repeated key replaces the earlier value, so classNames ends as b
// alone, and a later null clears an earlier "from".
TEST(SelectorUsageRows, ComposesEntriesOfAnyShapeReadWhatTheyHave) {
  struct Case {
    std::string text;
    SelectorUsageComposesEntry expected;
  };
  const std::vector<Case> cases = {
      {R"({"classNames":["a",1,"b",null,{}],"fromGlobal":true,"from":"x.css"})",
       {.class_names = {"a", "b"}, .from_global = true, .from = "x.css"}},
      {R"({"classNames":"a","fromGlobal":"true","from":3})", {}},
      {R"({"classNames":{"0":"a"},"fromGlobal":1,"from":["x.css"]})", {}},
      {R"({"classNames":["a"],"classNames":["b"]})", {.class_names = {"b"}}},
      {R"({"from":"x.css","from":null})", {}},
      {R"({"fromGlobal":false,"unknown":[1,2]})", {}},
      {"null", {}},
      {"[1,2]", {}},
      {R"("a")", {}},
      {"12.5e3", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_composes_entry(json(c.text)), c.expected);
  }
}

// The last segment of the file path is dropped and the second path is applied to the rest, with
// empty and "." segments left out: /p/q/s.css with ../x/./y.css goes from /p/q to /p, /p/x and
// /p/x/y.css. An absolute second path replaces the base. Surplus ".." segments are dropped at the
// root and in relative paths alike, so s.css with ../t.css gives t.css, and a relative path can
// shrink to empty text.
TEST(SelectorUsageRows, PathsJoinLexically) {
  struct Case {
    std::string file_path;
    std::string relative;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/p/q/s.css", "../x/./y.css", "/p/x/y.css"},
      {"/p/s.css", "../../../z.css", "/z.css"},
      {"/p/s.css", "/abs/./t.css", "/abs/t.css"},
      {"/s.css", "t.css", "/t.css"},
      {"/p//q/s.css", "t.css", "/p/q/t.css"},
      {"/p/s.css", "..", "/"},
      {"/p/s.css", "", "/p"},
      {"s.css", "./t.css", "t.css"},
      {"s.css", "a/../..", ""},
      {"s.css", "../t.css", "t.css"},
      {"a/b/s.css", "../../../t.css", "t.css"},
      {"a/b/s.css", "c/", "a/b/c"},
      {"a/b/s.css", "./é/..//ü.css", "a/b/ü.css"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_path + " + " + c.relative);
    EXPECT_EQ(join_lexical_path(c.file_path, c.relative), c.expected);
  }
}

// -- The transitive walk --------------------------------------------------------------

// A selector of "c.css" per name; `links` lists (composer, composed) pairs.
struct ComposesGraph {
  EngineInputV2 input{};
  ComposesMap composes{};

  // Links run from composer to composed, but the map is keyed by the composed selector and holds
  // its composers, because the walk asks who refers to a selector. With the names a and b, the
  // link (0, 1) puts a into the set under b.
  ComposesGraph(const Texts& names, const std::vector<std::pair<std::size_t, std::size_t>>& links) {
    StyleAnalysisInputV2 file = style("c.css", {});
    for (std::size_t index = 0; index < names.size(); ++index) {
      // The index doubles as the line number, so a site tells which selector it came from.
      file.document.selectors.push_back(canonical(names[index], range(index, 0, 1)));
    }
    // The file is moved into input before the links are made, so the keys are built from names
    // that input owns and not from a local that ends with the constructor.
    input.styles.push_back(std::move(file));
    const std::vector<StyleSelectorV2>& selectors = input.styles[0].document.selectors;
    for (const auto& [composer, composed] : links) {
      composes[{"c.css", *selectors[composed].canonical_name}].insert(
          {"c.css", *selectors[composer].canonical_name});
    }
  }
};

// The walk as a recursion per link.
void walk_recursively(const ComposesMap& composes, const SelectorUsageStyleIndex& styles,
                      SelectorKey key, std::set<SelectorKey>& visited, std::vector<Site>& sites) {
  const auto found = composes.find(key);
  if (found == composes.end()) return;
  for (const SelectorKey& composer : found->second) {
    // Marking a composer before going deeper ends cycles and gives a selector reached by two paths
    // one site. The key the walk began with isn't marked, so a cycle can bring it into the sites.
    if (!visited.insert(composer).second) continue;
    if (const auto selector = styles.first_canonical.find(composer);
        selector != styles.first_canonical.end()) {
      // The site is added before the recursion, so a composer stands ahead of everything reached
      // through it. The walk under test has to give this same order.
      sites.push_back(dependency_site(std::string(composer.first), selector->second->range));
    }
    walk_recursively(composes, styles, composer, visited, sites);
  }
}

Texts chain_names(std::size_t count) {
  Texts names;
  for (std::size_t index = 0; index < count; ++index) names.push_back("s" + std::to_string(index));
  return names;
}

// Each selector composes the next, so chain_links(3) gives (0, 1) and (1, 2), and a walk from the
// last selector reaches all the others. Comparing index + 1 with count avoids count - 1, which
// would wrap around for a count of 0.
std::vector<std::pair<std::size_t, std::size_t>> chain_links(std::size_t count) {
  std::vector<std::pair<std::size_t, std::size_t>> links;
  for (std::size_t index = 0; index + 1 < count; ++index) links.emplace_back(index, index + 1);
  return links;
}

TEST(SelectorUsageWalk, FollowsTheRecursiveOrder) {
  // The chain's names sort apart from its order ("s10" before "s2"); the
  // graph has branches, a diamond, a cycle back to the start and a selector
  // composed by three.
  struct Case {
    std::string label;
    Texts names;
    std::vector<std::pair<std::size_t, std::size_t>> links;
    std::size_t start;
  };
  // In the branched graph b, c and g compose a. Taking composers in name order, the walk goes b,
  // d, e, back to a, then c and f, and g last. The link (1, 1) adds nothing because b is already
  // marked, and neither does d when it is met again under c. In the last case a composes b but
  // nothing composes a, so nothing is visited.
  const std::vector<Case> cases = {
      {"chain", chain_names(1000), chain_links(1000), 999},
      {"branches and a cycle",
       {"a", "b", "c", "d", "e", "f", "g"},
       {{1, 0}, {2, 0}, {6, 0}, {3, 1}, {3, 2}, {4, 3}, {0, 4}, {5, 2}, {2, 5}, {1, 1}},
       0},
      {"nothing composes it", {"a", "b"}, {{0, 1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ComposesGraph graph(c.names, c.links);
    // The index is built from graph.input and its entries are followed to the selectors there, so
    // the graph has to stay alive while styles is in use.
    const SelectorUsageStyleIndex styles = index_selector_usage_styles(graph.input);
    const SelectorKey start{"c.css", c.names[c.start]};
    std::set<SelectorKey> visited;
    std::vector<Site> sites;
    collect_incoming_style_dependencies(graph.composes, styles, start, visited, sites);
    // The second walk needs an empty set of its own: with the marks left by the first one it would
    // skip every composer and find no sites.
    std::set<SelectorKey> expected_visited;
    std::vector<Site> expected;
    walk_recursively(graph.composes, styles, start, expected_visited, expected);
    EXPECT_EQ(sites, expected);
    EXPECT_EQ(visited, expected_visited);
  }
}

TEST(SelectorUsageWalk, ALongChainUsesNoStackPerLink) {
  constexpr std::size_t count = 100'000;
  const ComposesGraph graph(chain_names(count), chain_links(count));
  const SelectorUsageStyleIndex styles = index_selector_usage_styles(graph.input);
  std::set<SelectorKey> visited;
  std::vector<Site> sites;
  collect_incoming_style_dependencies(graph.composes, styles, {"c.css", "s99999"}, visited, sites);
  ASSERT_EQ(sites.size(), count - 1);
  EXPECT_EQ(sites.front(), dependency_site("c.css", range(count - 2, 0, 1)));
  EXPECT_EQ(sites.back(), dependency_site("c.css", range(0, 0, 1)));
}

TEST(SelectorUsageWalk, SitesAreLeftOutForUnindexedComposersButTheWalkGoesOn) {
  // "b" of the earlier "c.css" is replaced in the index by the later style of
  // that path, which lacks it; the walk still reaches "a" through it.
  ComposesMap composes;
  composes[{"c.css", "t"}].insert({"c.css", "b"});
  composes[{"c.css", "b"}].insert({"c.css", "a"});
  const EngineInputV2 input{.styles = {style("c.css", {canonical("b", range(1, 0, 1))}),
                                       style("c.css", {canonical("a", range(2, 0, 1))})}};
  const SelectorUsageStyleIndex styles = index_selector_usage_styles(input);
  std::set<SelectorKey> visited;
  std::vector<Site> sites;
  collect_incoming_style_dependencies(composes, styles, {"c.css", "t"}, visited, sites);
  EXPECT_EQ(sites, (std::vector<Site>{dependency_site("c.css", range(2, 0, 1))}));
}

// -- Records --------------------------------------------------------------------------

TEST(SelectorUsageRecords, PlanCountsEverySelector) {
  StyleSelectorV2 three = canonical("a", {}, {json("1"), json("2"), json("3")});
  three.nested_safety = "unsafe";
  StyleSelectorV2 empty_composes = view("v", "alias", "a");
  empty_composes.composes = std::vector<json_record::JsonText>{};
  empty_composes.nested_safety = "safe";
  StyleSelectorV2 unsafe = view("w", "canonical");
  unsafe.nested_safety = "unsafe";
  const EngineInputV2 input{
      .version = "7",
      .styles = {style("a.css", {three, empty_composes}), style("b.css", {canonical("a"), unsafe})},
  };
  // A name is listed for each canonical selector that has one, repeats included, so a appears
  // twice, while w has no canonical name and counts under its view kind alone. Selectors without a
  // nested safety are left out of that tally. A present but empty composes list doesn't make a
  // selector composed, so there is 1 composed selector with 3 entries.
  EXPECT_EQ(compact(summarize_selector_usage_plan_input(input)),
            R"({"schemaVersion":"0","inputVersion":"7","canonicalSelectorNames":["a","a"],)"
            R"("viewKindCounts":{"alias":1,"canonical":3},)"
            R"("nestedSafetyCounts":{"safe":1,"unsafe":2},)"
            R"("composedSelectorCount":1,"totalComposesRefs":3})");
}

TEST(SelectorUsageRecords, AnEmptyInputGivesEmptyRecordsWithItsVersion) {
  const EngineInputV2 input{.version = "v9"};
  // Each record starts with this text, nested ones too: the signal carries it three times, for
  // itself, for its bundle and for its evaluator candidates.
  const std::string head = R"({"schemaVersion":"0","inputVersion":"v9",)";
  EXPECT_EQ(compact(summarize_selector_usage_plan_input(input)),
            head + R"("canonicalSelectorNames":[],"viewKindCounts":{},"nestedSafetyCounts":{},)"
                   R"("composedSelectorCount":0,"totalComposesRefs":0})");
  EXPECT_EQ(compact(summarize_selector_usage_fragments_input(input)), head + R"("fragments":[]})");
  EXPECT_EQ(compact(summarize_selector_usage_query_fragments_input(input)),
            head + R"("fragments":[]})");
  EXPECT_EQ(compact(summarize_selector_usage_candidates_input(input)),
            head + R"("candidates":[]})");
  EXPECT_EQ(compact(summarize_selector_usage_evaluator_candidates_input(input)),
            head + R"("results":[]})");
  const std::string bundle = head + R"("queryFragments":[],"fragments":[],"candidates":[]})";
  EXPECT_EQ(compact(summarize_selector_usage_canonical_candidate_bundle_input(input)), bundle);
  EXPECT_EQ(compact(summarize_selector_usage_canonical_producer_signal_input(input)),
            head + R"("canonicalBundle":)" + bundle + R"(,"evaluatorCandidates":)" + head +
                R"("results":[]}})");
}

// Sources, styles, type facts and composes across files, for the records
// that nest or mirror the rows.
EngineInputV2 busy_input() {
  // The path ../a.css is taken from the directory of /w/b/c.css and so names /w/a.css, which has
  // both btn and x. One entry therefore gives a reference to two selectors.
  StyleSelectorV2 composing =
      canonical("card", range(4, 0, 4), {json(R"({"classNames":["btn","x"],"from":"../a.css"})")});
  composing.nested_safety = "safe";
  return {
      .version = "3",
      .sources = {{.document = {.class_expressions =
                                    {
                                        expression("e1", "styleAccess", "/w/a.css", range(1, 2, 5),
                                                   "btn"),
                                        expression("e2", "template", "/w/a.css", range(2, 0, 9),
                                                   std::nullopt),
                                    }}}},
      .styles = {style("/w/a.css", {canonical("btn", range(0, 0, 3)), view("btn2", "alias", "btn"),
                                    canonical("x")}),
                 style("/w/b/c.css", {composing})},
      .type_facts = {type_fact("e1", exact("btn")), type_fact("e2", {.kind = "top"}),
                     type_fact("e9", exact("btn"))},
  };
}

TEST(SelectorUsageRecords, SignalAndBundleHoldTheStandAloneRecords) {
  const EngineInputV2 input = busy_input();
  const SelectorUsageCanonicalProducerSignalV0 signal =
      summarize_selector_usage_canonical_producer_signal_input(input);
  EXPECT_EQ(signal.canonical_bundle,
            summarize_selector_usage_canonical_candidate_bundle_input(input));
  EXPECT_EQ(signal.evaluator_candidates,
            summarize_selector_usage_evaluator_candidates_input(input));
  EXPECT_EQ(signal.canonical_bundle.fragments,
            summarize_selector_usage_fragments_input(input).fragments);
  EXPECT_EQ(signal.canonical_bundle.query_fragments,
            summarize_selector_usage_query_fragments_input(input).fragments);
  EXPECT_EQ(signal.canonical_bundle.candidates,
            summarize_selector_usage_candidates_input(input).candidates);
  // The records were compared as values above; the text comparison adds that a nested record is
  // written just as it is on its own.
  EXPECT_EQ(compact(signal), R"({"schemaVersion":"0","inputVersion":"3","canonicalBundle":)" +
                                 compact(signal.canonical_bundle) + R"(,"evaluatorCandidates":)" +
                                 compact(signal.evaluator_candidates) + "}");
  // The 3 references are e1, e2 and the composes entry of card. e1 and card are direct and exact,
  // and e1 alone is editable. e2 is expanded and its top fact makes it merely possible, so it adds
  // to the total and sets the expanded flag. The fact for e9 matches no expression and adds
  // nothing.
  EXPECT_EQ(compact(usage_of(collect_selector_usage_input_rows(input), "/w/a.css", "btn")),
            R"({"canonicalName":"btn","totalReferences":3,"directReferenceCount":2,)"
            R"("editableDirectReferenceCount":1,"exactReferenceCount":2,)"
            R"("inferredOrBetterReferenceCount":2,"hasExpandedReferences":true,)"
            R"("hasStyleDependencyReferences":true,"hasAnyReferences":true,"allSites":[)"
            R"({"filePath":"src/app.tsx","range":{"start":{"line":1,"character":2},)"
            R"("end":{"line":1,"character":5}},"expansion":"direct","referenceKind":"source"},)"
            R"({"filePath":"src/app.tsx","range":{"start":{"line":2,"character":0},)"
            R"("end":{"line":2,"character":9}},"expansion":"expanded","referenceKind":"source"},)"
            R"({"filePath":"/w/b/c.css","range":{"start":{"line":4,"character":0},)"
            R"("end":{"line":4,"character":4}},"expansion":"direct",)"
            R"("referenceKind":"styleDependency"}],"editableDirectSites":[)"
            R"({"filePath":"src/app.tsx","range":{"start":{"line":1,"character":2},)"
            R"("end":{"line":1,"character":5}},"className":"btn"}]})");
}

TEST(SelectorUsageRecords, EvaluatorCandidatesReadBackAsEngineOutputResults) {
  namespace contract = engine_contract_v2_idl_generated;
  const SelectorUsageEvaluatorCandidatesV0 candidates =
      summarize_selector_usage_evaluator_candidates_input(busy_input());
  // The canonical selectors are btn and x of /w/a.css and card of /w/b/c.css; the alias btn2 gives
  // no result of its own.
  ASSERT_EQ(candidates.results.size(), 3u);
  std::string results = "[";
  for (const SelectorUsageEvaluatorCandidateV0& candidate : candidates.results) {
    // The text starts as a single bracket, so a length above 1 means a candidate is already there
    // and a comma is due.
    if (results.size() > 1) results += ",";
    results += compact(candidate);
  }
  results += "]";
  // The candidates go in as query results without conversion, inside an engine output that is
  // otherwise empty, so the reader has to accept the producer's JSON as it was written.
  const auto output = contract::read_engine_output_json(
      R"({"version":"3","queryResults":)" + results +
      R"(,"rewritePlans":[],"checkerReport":{"version":"1","findings":[],"summary":null}})");
  ASSERT_TRUE(output) << json_reader::describe(output.error());
  ASSERT_EQ(output->query_results.size(), candidates.results.size());
  for (std::size_t index = 0; index < candidates.results.size(); ++index) {
    const SelectorUsageEvaluatorCandidateV0& candidate = candidates.results[index];
    SCOPED_TRACE(candidate.query_id);
    // get_if gives null when the reader chose another alternative of the variant, so the ASSERT
    // below has to come before read is dereferenced.
    const auto* read =
        std::get_if<contract::SelectorUsageResultV2Json>(&output->query_results[index]);
    ASSERT_NE(read, nullptr);
    const SelectorUsageEvaluatorCandidatePayloadV0& payload = candidate.payload;
    // The expected payload holds the counts and flags but no site lists, although each candidate
    // was written with allSites and editableDirectSites.
    const contract::SelectorUsageResultV2Json expected{
        .file_path = candidate.file_path,
        .query_id = candidate.query_id,
        .payload = {.canonical_name = payload.canonical_name,
                    .total_references = payload.total_references,
                    .direct_reference_count = payload.direct_reference_count,
                    .editable_direct_reference_count = payload.editable_direct_reference_count,
                    .exact_reference_count = payload.exact_reference_count,
                    .inferred_or_better_reference_count =
                        payload.inferred_or_better_reference_count,
                    .has_expanded_references = payload.has_expanded_references,
                    .has_style_dependency_references = payload.has_style_dependency_references,
                    .has_any_references = payload.has_any_references},
    };
    EXPECT_EQ(*read, expected);
  }
}

}  // namespace selector_usage_test
