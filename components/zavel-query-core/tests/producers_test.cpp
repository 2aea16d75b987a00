/*
 * Compares a reduced engine input, and the producers that answer the resolver over it, with the
 * full input they come from. The projection tests change or misshape a small input and check what
 * reaches the reduced form; the producer tests run over generated inputs and compare rows,
 * position by position, with those the full-input functions give. The resolver summaries are
 * checked by counts worked out from the same full rows. The producers borrow the full input and
 * take its projection again on each call, so the two must belong together, which the last test
 * checks in debug builds.
 */
#include "zavel-query-core/src/producers.hpp"

#include "engine_input_generator.hpp"
#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/expression_semantics.hpp"
#include "zavel-engine-input-producers/src/selector_usage.hpp"
#include "zavel-engine-input-producers/src/source_resolution.hpp"
#include "zavel-resolver/src/boundary.hpp"
#include "zavel-resolver/src/source_runtime.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace producers_test {
namespace {

using zavel_query_core::producers::project_engine_input;
using zavel_query_core::producers::ZavelQueryEngineInputProducersV0;
namespace full = engine_input_producers;
namespace reduced = zavel_resolver::engine_input;
namespace generator = zavel_bench::engine_input;
using Names = std::vector<std::string>;

// Between the small seed input and the producers' benchmark input: every
// kind of facts and expression, several styles, some graphs.
constexpr generator::InputScale MIDDLE_INPUT{.sources = 40,
                                             .expressions_per_source = 8,
                                             .styles = 10,
                                             .selectors_per_style = 40,
                                             .type_facts = 320};

// The middle size as a design system, whose composes reach styles of the
// input and so give style-dependency sites.
constexpr generator::InputScale MIDDLE_DESIGN_SYSTEM_INPUT{.sources = 40,
                                                           .expressions_per_source = 8,
                                                           .styles = 10,
                                                           .selectors_per_style = 40,
                                                           .type_facts = 320,
                                                           .is_composing_design_system = true};

struct Scale {
  const char* name;
  generator::InputScale scale;
};

const Scale SCALES[] = {{"small", generator::SMALL_INPUT},
                        {"middle", MIDDLE_INPUT},
                        {"middle design system", MIDDLE_DESIGN_SYSTEM_INPUT}};

// Generates the input as text and reads it back, so the tests start from what the validating
// reader accepts. The function returns a value and so cannot use ASSERT; on a read error it
// records a failure and hands back an empty input, and the error is streamed on that path only.
full::EngineInputV2 read_generated(const generator::InputScale& scale) {
  auto input = full::read_engine_input(generator::generate_engine_input(scale));
  EXPECT_TRUE(input.has_value()) << input.error();
  return input.value_or(full::EngineInputV2{});
}

// A generated input, its projection and the producers over it (which borrow
// the input, declared first so that it is built first).
struct Generated {
  // The producers refer to the input member of this very object, so a Generated is passed by
  // reference: a copy's producers would still point at the input of the original.
  explicit Generated(const generator::InputScale& scale)
      : input(read_generated(scale)), projection(project_engine_input(input)), producers(input) {}
  // The tests unpack the struct as [input, projection, producers], by position, so the order and
  // number of the members matter to them as well.
  full::EngineInputV2 input;
  reduced::EngineInputV2 projection;
  ZavelQueryEngineInputProducersV0 producers;
};

// Runs `check` over an input of each of `SCALES`, its failures naming the
// scale.
template <class Check> void for_each_generated(const Check& check) {
  // One generated input is alive at a time. An ASSERT that fails inside check returns from that
  // call alone, and the next scale still runs.
  for (const Scale& s : SCALES) {
    SCOPED_TRACE(s.name);
    const Generated generated(s.scale);
    check(generated, s.scale);
  }
}

bool same_range(const reduced::RangeV2& left, const full::RangeV2& right) {
  return left.start.line == right.start.line && left.start.character == right.start.character &&
         left.end.line == right.end.line && left.end.character == right.end.character;
}

// -- Projection ----------------------------------------------------------------------

json_record::JsonText json(const char* text) { return {.text = text}; }

// One source with a fully given and a bare class expression, one without
// any; a style with a composing canonical selector and a nested one; one
// type fact with a graph. Every member the projection drops has a value.
full::EngineInputV2 hand_written_input() {
  // The cases below address parts by position: source 0 has the full expression at 0 and the bare
  // one at 1, source 1 is empty, and the style has the composing selector at 0 and the one without
  // composes at 1. Reordering them here changes what those cases test.
  full::EngineInputV2 input{.version = "v3"};
  input.sources.push_back({.document = {.class_expressions = {
                                            {.id = "e1",
                                             .kind = "styleAccess",
                                             .scss_module_path = "a.module.css",
                                             .range = {{2, 4}, {2, 14}},
                                             .class_name = "btn",
                                             .root_binding_decl_id = "d1",
                                             .access_path = Names{"styles", "btn"}},
                                            {.id = "e2",
                                             .kind = "template",
                                             .scss_module_path = "b.module.css",
                                             .range = {{5, 0}, {5, 9}}},
                                        }}});
  // Has to survive as an empty source, so that positions in the projection match those of the
  // input.
  input.sources.emplace_back();
  // The composes entries are raw JSON text on this side; projecting them means parsing the text,
  // and the class names in it are lost on the way.
  input.styles.push_back(
      {.file_path = "a.module.css",
       .document = {.selectors = {{.name = "btn",
                                   .view_kind = "canonical",
                                   .canonical_name = "btn",
                                   .range = {{1, 0}, {1, 4}},
                                   .nested_safety = "safe",
                                   .composes = std::vector<json_record::JsonText>{json(
                                       R"({"classNames":["x"],"from":"./b.module.css"})")},
                                   .bem_suffix = full::BemSuffixInfoV2{{{1, 1}, {1, 3}}}},
                                  {.name = "btn:hover",
                                   .view_kind = "nested",
                                   .range = {{3, 0}, {3, 10}}}}},
       .source = ".btn{}"});
  // Only the expression id comes through the projection, so the list there still has an entry for
  // this fact, without path, facts or graph.
  input.type_facts.push_back(
      {.file_path = "src/a.tsx",
       .expression_id = "e1",
       .facts = {.kind = "exact", .values = Names{"btn"}},
       .control_flow_graph = full::engine_contract_v2_idl_generated::TypeFactControlFlowGraphV2Json{
           .entry_block_id = "b0"}});
  return input;
}

TEST(ProducersProjection, KeepsWhatTheResolverReads) {
  // Expressions and selectors sit directly under their source or style here, without the document
  // level. Members not named are unset: btn:hover must have no composes at all, not an empty list,
  // and the bare expression no class name, binding or access path.
  const reduced::EngineInputV2 expected{
      .version = "v3",
      .sources = {{.class_expressions =
                       {{.id = "e1",
                         .kind = "styleAccess",
                         .scss_module_path = "a.module.css",
                         .class_name = "btn",
                         .root_binding_decl_id = "d1",
                         .access_path = Names{"styles", "btn"}},
                        {.id = "e2", .kind = "template", .scss_module_path = "b.module.css"}}},
                  {}},
      .styles = {{.file_path = "a.module.css",
                  .selectors = {{.name = "btn",
                                 .canonical_name = "btn",
                                 .composes =
                                     std::vector<reduced::ComposesEntryV2>{
                                         {.from = "./b.module.css"}}},
                                {.name = "btn:hover"}}}},
      .type_facts = {{.expression_id = "e1"}}};
  EXPECT_EQ(project_engine_input(hand_written_input()), expected);
}

// Each case makes one change to a fresh input and asks whether the projection changed too. That
// catches both a kept member that is forgotten, with is_kept true, and a dropped one that slips
// in, with is_kept false.
TEST(ProducersProjection, ChangesExactlyWithTheMembersItKeeps) {
  using Input = full::EngineInputV2;
  struct Case {
    const char* change;
    void (*apply)(Input&);
    bool is_kept;
  };
  // A change must really alter what hand_written_input set: resetting a member that was already
  // unset would satisfy an is_kept false case without testing it. So the dropped members need
  // values there, such as the range {{2, 4}, {2, 14}} that the expression range case clears.
  const Case cases[] = {
      {"version", [](Input& in) { in.version = "v4"; }, true},
      {"expression id", [](Input& in) { in.sources[0].document.class_expressions[1].id = "e9"; },
       true},
      {"expression kind",
       [](Input& in) { in.sources[0].document.class_expressions[1].kind = "literal"; }, true},
      {"expression module path",
       [](Input& in) { in.sources[0].document.class_expressions[0].scss_module_path = "c.css"; },
       true},
      {"expression class name",
       [](Input& in) { in.sources[0].document.class_expressions[0].class_name.reset(); }, true},
      {"expression root binding",
       [](Input& in) { in.sources[0].document.class_expressions[1].root_binding_decl_id = "d2"; },
       true},
      {"expression access path",
       [](Input& in) { in.sources[0].document.class_expressions[0].access_path = Names{}; }, true},
      {"expression added to the empty source",
       [](Input& in) { in.sources[1].document.class_expressions.emplace_back(); }, true},
      {"expression range",
       [](Input& in) { in.sources[0].document.class_expressions[0].range = {}; }, false},
      {"style path", [](Input& in) { in.styles[0].file_path = "c.module.css"; }, true},
      {"style source", [](Input& in) { in.styles[0].source.reset(); }, false},
      {"selector name", [](Input& in) { in.styles[0].document.selectors[1].name = "btn:focus"; },
       true},
      {"selector canonical name",
       [](Input& in) { in.styles[0].document.selectors[1].canonical_name = "btn"; }, true},
      {"selector view kind",
       [](Input& in) { in.styles[0].document.selectors[0].view_kind = "bem"; }, false},
      {"selector range", [](Input& in) { in.styles[0].document.selectors[0].range = {}; }, false},
      {"selector nested safety",
       [](Input& in) { in.styles[0].document.selectors[0].nested_safety.reset(); }, false},
      {"selector BEM suffix",
       [](Input& in) { in.styles[0].document.selectors[0].bem_suffix.reset(); }, false},
      {"composes class names",
       [](Input& in) {
         // The raw text differs from the original but its from is the same, so the projected entry
         // must be equal; what counts is the parsed value, not the text.
         in.styles[0].document.selectors[0].composes = {
             {json(R"({"classNames":[],"from":"./b.module.css"})")}};
       },
       false},
      {"composes from",
       [](Input& in) {
         in.styles[0].document.selectors[0].composes = {{json(R"({"from":"./c.css"})")}};
       },
       true},
      {"an empty composes list where there was none",
       [](Input& in) {
         // An unset list and an empty one are different values in the projection as well, so this
         // counts as a change.
         in.styles[0].document.selectors[1].composes = std::vector<json_record::JsonText>{};
       },
       true},
      {"type fact expression id", [](Input& in) { in.type_facts[0].expression_id = "e2"; }, true},
      {"type fact file path", [](Input& in) { in.type_facts[0].file_path = "src/b.tsx"; }, false},
      {"type fact facts", [](Input& in) { in.type_facts[0].facts = {.kind = "top"}; }, false},
      {"type fact graph", [](Input& in) { in.type_facts[0].control_flow_graph.reset(); }, false},
  };
  const reduced::EngineInputV2 before = project_engine_input(hand_written_input());
  for (const Case& c : cases) {
    Input changed = hand_written_input();
    c.apply(changed);
    EXPECT_EQ(project_engine_input(changed) != before, c.is_kept) << c.change;
  }
}

TEST(ProducersProjection, ReadsComposesEntriesOfAnyShape) {
  struct Case {
    const char* entry;
    reduced::ComposesEntryV2 expected;
  };
  // A member of the wrong type counts as missing: "fromGlobal":"true" with "from":7 gives the
  // default entry. Of a repeated key the last one decides even when its type is wrong, so a from
  // of "./b.css" followed by a list gives no path, while the reverse order gives "./b.css". An
  // entry that is not an object still takes its place in the list, as a default entry.
  const Case cases[] = {
      {R"({"from":"./b.module.css","fromGlobal":true,"classNames":["x"]})",
       {.is_from_global = true, .from = "./b.module.css"}},
      {R"({"fromGlobal":true})", {.is_from_global = true}},
      {R"({"fromGlobal":"true","from":7})", {}},
      {R"({"fromGlobal":1,"from":null})", {}},
      {R"({"fromGlobal":true,"fromGlobal":false})", {}},
      {R"({"from":"./b.css","from":["./c.css"]})", {}},
      {R"({"from":["./c.css"],"from":"./b.css"})", {.from = "./b.css"}},
      {R"("btn")", {}},
      {R"(["./b.css",true])", {}},
      {"null", {}},
      {"{}", {}},
  };
  for (const Case& c : cases) {
    // One selector composing the entry, read by the validating reader and by
    // the resolver's own: the projection agrees with the latter.
    const std::string text =
        R"({"version":"v1","workspace":{"root":"/","classnameTransform":"asIs","settingsKey":"k"},)"
        R"("sources":[],"styles":[{"filePath":"a.css","document":{"selectors":[{"name":"a",)"
        R"("viewKind":"canonical","range":{"start":{"line":0,"character":0},)"
        R"("end":{"line":0,"character":1}},"composes":[)" +
        std::string(c.entry) + "]}]}}],\"typeFacts\":[]}";
    const auto input = full::read_engine_input(text);
    ASSERT_TRUE(input.has_value()) << input.error();
    const reduced::EngineInputV2 projection = project_engine_input(*input);
    const auto composes = projection.styles.at(0).selectors.at(0).composes;
    ASSERT_TRUE(composes.has_value()) << c.entry;
    EXPECT_EQ(*composes, std::vector{c.expected}) << c.entry;
    // Compares the whole reduced input, so the version and the selector names must agree between
    // the two ways of reading too.
    EXPECT_EQ(reduced::read_engine_input(text), projection) << c.entry;
  }
}

// -- Members over generated inputs ---------------------------------------------------

TEST(Producers, SelectorUsageRowsCarryTheFamilySites) {
  for_each_generated([](const Generated& generated, const generator::InputScale& scale) {
    const auto& [input, projection, producers] = generated;
    // The producers are handed the projection although they already borrow the full input; the
    // family below is computed from the full input directly and serves as the expected answer.
    const auto rows = producers.summarize_selector_usage_evaluator_candidates_input(projection);
    const auto family =
        full::selector_usage::summarize_selector_usage_evaluator_candidates_input(input).results;
    // Rows are matched by position, so the same rows in another order would fail.
    ASSERT_EQ(rows.size(), family.size());
    // These totals guard against a test that passes on nothing: with empty site lists the loops
    // below would have nothing to compare.
    std::size_t editable_sites = 0;
    std::size_t style_dependency_sites = 0;
    for (std::size_t at = 0; at < rows.size(); ++at) {
      const auto& row = rows[at];
      const auto& expected = family[at];
      EXPECT_EQ(row.file_path, expected.file_path);
      EXPECT_EQ(row.query_id, expected.query_id);
      const auto& sites = row.payload.all_sites;
      ASSERT_EQ(sites.size(), expected.payload.all_sites.size()) << row.query_id;
      for (std::size_t site = 0; site < sites.size(); ++site) {
        const auto& from = expected.payload.all_sites[site];
        EXPECT_EQ(sites[site].file_path, from.file_path);
        EXPECT_TRUE(same_range(sites[site].range, from.range)) << row.query_id;
        EXPECT_EQ(sites[site].expansion, from.expansion);
        EXPECT_EQ(sites[site].reference_kind, from.reference_kind);
        if (from.reference_kind == "styleDependency") ++style_dependency_sites;
      }
      const auto& editable = row.payload.editable_direct_sites;
      ASSERT_EQ(editable.size(), expected.payload.editable_direct_sites.size()) << row.query_id;
      for (std::size_t site = 0; site < editable.size(); ++site) {
        const auto& from = expected.payload.editable_direct_sites[site];
        EXPECT_EQ(editable[site].file_path, from.file_path);
        EXPECT_TRUE(same_range(editable[site].range, from.range)) << row.query_id;
        // An editable site is one of the row's direct source sites.
        bool is_listed = false;
        // The checks above cover path and range only. Looking the site up with its own equality
        // ties it to an entry of all_sites as a whole.
        for (const auto& other : sites) is_listed = is_listed || other == editable[site];
        EXPECT_TRUE(is_listed) << row.query_id << " editable site " << site;
      }
      editable_sites += editable.size();
    }
    EXPECT_GT(editable_sites, 0u);
    // Other inputs are not required to have such sites; for the composing design system their
    // absence would mean that this kind of site went untested.
    if (scale.is_composing_design_system) {
      EXPECT_GT(style_dependency_sites, 0u);
    }
  });
}

// Matches the semantics rows with the family's, member by member. Derivation steps are compared by
// count, order and operation; other step members are not looked at.
TEST(Producers, ExpressionSemanticsRowsCarryTheFamilyAnswers) {
  for_each_generated([](const Generated& generated, const generator::InputScale&) {
    const auto& [input, projection, producers] = generated;
    const auto rows =
        producers.summarize_expression_semantics_evaluator_candidates_input(projection);
    const auto family =
        full::expression_semantics::summarize_expression_semantics_evaluator_candidates_input(input)
            .results;
    ASSERT_EQ(rows.size(), family.size());
    // Two empty lists would agree with each other, so at least one row is demanded before
    // comparing.
    ASSERT_FALSE(rows.empty());
    std::map<std::string, std::size_t> certainties;
    for (std::size_t at = 0; at < rows.size(); ++at) {
      const auto& row = rows[at];
      const auto& expected = family[at];
      EXPECT_EQ(row.file_path, expected.file_path);
      EXPECT_EQ(row.query_id, expected.query_id);
      EXPECT_EQ(row.payload.selector_names, expected.payload.selector_names) << row.query_id;
      EXPECT_EQ(row.payload.selector_certainty, expected.payload.selector_certainty);
      EXPECT_EQ(row.payload.selector_certainty_shape_kind,
                expected.payload.selector_certainty_shape_kind);
      EXPECT_EQ(row.payload.selector_certainty_shape_label,
                expected.payload.selector_certainty_shape_label);
      EXPECT_EQ(row.payload.selector_constraint_kind, expected.payload.selector_constraint_kind);
      EXPECT_EQ(row.payload.value_constraint_kind, expected.payload.value_constraint_kind);
      EXPECT_EQ(row.payload.value_domain_kind, expected.payload.value_domain_kind);
      EXPECT_EQ(row.payload.finite_values, expected.payload.finite_values);
      const auto& derivation = row.payload.value_domain_derivation;
      EXPECT_EQ(derivation.product, "zavel-abstract-value.reduced-class-value-derivation");
      EXPECT_EQ(derivation.reduced_kind, expected.payload.value_domain_derivation.reduced_kind);
      ASSERT_EQ(derivation.steps.size(), expected.payload.value_domain_derivation.steps.size());
      for (std::size_t step = 0; step < derivation.steps.size(); ++step) {
        EXPECT_EQ(derivation.steps[step].operation,
                  expected.payload.value_domain_derivation.steps[step].operation);
      }
      ++certainties[row.payload.selector_certainty];
    }
    // The generated facts reach more than one certainty, so rows are not
    // all alike.
    EXPECT_GT(certainties.size(), 1u);
  });
}

TEST(Producers, SourceResolutionRecordsCarryTheFamilyRows) {
  for_each_generated([](const Generated& generated, const generator::InputScale&) {
    const auto& [input, projection, producers] = generated;
    const auto signal =
        producers.summarize_source_resolution_canonical_producer_signal_input(projection);
    const auto family =
        full::source_resolution::summarize_source_resolution_canonical_producer_signal_input(input);
    EXPECT_EQ(signal.schema_version, "0");
    // The version carried by the generated inputs, which must pass through reading, projection and
    // producers to both the signal and its bundle.
    EXPECT_EQ(signal.input_version, "bench-1");
    EXPECT_EQ(signal.canonical_bundle.schema_version, "0");
    EXPECT_EQ(signal.canonical_bundle.input_version, "bench-1");
    // This side carries a count where the family holds the rows, so only the number can be
    // compared.
    EXPECT_EQ(signal.evaluator_candidates.result_count, family.evaluator_candidates.results.size());
    const auto& fragments = signal.canonical_bundle.query_fragments;
    ASSERT_EQ(fragments.size(), family.canonical_bundle.query_fragments.size());
    ASSERT_FALSE(fragments.empty());
    for (std::size_t at = 0; at < fragments.size(); ++at) {
      const auto& expected = family.canonical_bundle.query_fragments[at];
      EXPECT_EQ(fragments[at].query_id, expected.query_id);
      EXPECT_EQ(fragments[at].expression_id, expected.expression_id);
      EXPECT_EQ(fragments[at].expression_kind, expected.expression_kind);
      EXPECT_EQ(fragments[at].style_file_path, expected.style_file_path);
    }
    const auto& candidates = signal.canonical_bundle.candidates;
    ASSERT_EQ(candidates.size(), family.canonical_bundle.candidates.size());
    for (std::size_t at = 0; at < candidates.size(); ++at) {
      const auto& expected = family.canonical_bundle.candidates[at];
      EXPECT_EQ(candidates[at].expression_id, expected.expression_id);
      EXPECT_EQ(candidates[at].selector_names, expected.selector_names);
      EXPECT_EQ(candidates[at].selector_certainty, expected.selector_certainty);
      EXPECT_EQ(candidates[at].value_certainty, expected.value_certainty);
      EXPECT_EQ(candidates[at].selector_certainty_shape_kind,
                expected.selector_certainty_shape_kind);
      EXPECT_EQ(candidates[at].value_certainty_shape_kind, expected.value_certainty_shape_kind);
      EXPECT_EQ(candidates[at].finite_values, expected.finite_values);
    }
    // The query fragments record holds the signal's query rows.
    const auto query_fragments =
        producers.summarize_source_resolution_query_fragments_input(projection);
    EXPECT_EQ(query_fragments.schema_version, "0");
    EXPECT_EQ(query_fragments.input_version, "bench-1");
    // Both sides have the same row type, so the lists are compared whole: the separate query must
    // give the same rows in the same order as the signal.
    EXPECT_EQ(query_fragments.fragments, fragments);
  });
}

// -- The resolver over the projection -------------------------------------------------

TEST(Producers, ResolverSummariesCountTheFamilyRows) {
  for_each_generated([](const Generated& generated, const generator::InputScale&) {
    const auto& [input, projection, producers] = generated;
    // The expected numbers are worked out from the full-input rows, not from the producers, so
    // candidates lost on the way to the resolver show up in its counts.
    const auto family =
        full::source_resolution::summarize_source_resolution_canonical_producer_signal_input(input);
    const auto& query_fragments = family.canonical_bundle.query_fragments;
    // An expression is resolved when the last candidate of its id names
    // selectors.
    std::map<std::string, bool> is_resolved;
    // Assigning overwrites, which is what makes the last candidate count: an id whose candidates
    // name btn and then nothing ends as false.
    for (const auto& candidate : family.canonical_bundle.candidates)
      is_resolved[candidate.expression_id] = !candidate.selector_names.empty();
    // Counts fragments, not ids, and a fragment whose id has no candidate at all stays unresolved.
    // Since resolved never exceeds the number of fragments, the subtraction below cannot wrap.
    uint64_t resolved = 0;
    for (const auto& fragment : query_fragments) {
      const auto found = is_resolved.find(fragment.expression_id);
      if (found != is_resolved.end() && found->second) ++resolved;
    }
    // Without a resolved expression the counts below would also fit a resolver that resolves
    // nothing.
    ASSERT_GT(resolved, 0u);

    const auto runtime =
        zavel_resolver::source_runtime::summarize_zavel_resolver_source_resolution_runtime(
            projection, producers);
    EXPECT_EQ(runtime.input_version, input.version);
    EXPECT_EQ(runtime.expression_count, query_fragments.size());
    EXPECT_EQ(runtime.resolved_expression_count, resolved);
    EXPECT_EQ(runtime.unresolved_expression_count, query_fragments.size() - resolved);
    ASSERT_EQ(runtime.entries.size(), query_fragments.size());
    for (std::size_t at = 0; at < query_fragments.size(); ++at)
      EXPECT_EQ(runtime.entries[at].query_id, query_fragments[at].query_id);

    // Made by a separate call from the same two arguments; its runtime counts must repeat those of
    // the runtime summary above.
    const auto boundary =
        zavel_resolver::boundary::summarize_zavel_resolver_boundary(projection, producers);
    EXPECT_EQ(boundary.input_version, input.version);
    EXPECT_EQ(boundary.source_resolution_query_count, query_fragments.size());
    EXPECT_EQ(boundary.source_resolution_candidate_count,
              family.canonical_bundle.candidates.size());
    EXPECT_EQ(boundary.source_resolution_evaluator_candidate_count,
              family.evaluator_candidates.results.size());
    EXPECT_EQ(boundary.source_resolution_runtime_expression_count, query_fragments.size());
    EXPECT_EQ(boundary.source_resolution_runtime_resolved_expression_count, resolved);
  });
}

// gtest runs suites whose names end in DeathTest before the others. EXPECT_DEBUG_DEATH expects the
// abort and its message in debug builds; with NDEBUG defined it just runs the statement, so the
// call must then return normally for a foreign projection.
TEST(ProducersDeathTest, AnotherReducedInputIsAProgrammingError) {
  const full::EngineInputV2 input = hand_written_input();
  const ZavelQueryEngineInputProducersV0 producers(input);
  reduced::EngineInputV2 other = project_engine_input(input);
  // With list sizes unchanged, a check that compared lengths alone would let this input through;
  // it takes a comparison of contents to find btn replaced by card.
  other.styles[0].selectors[0].canonical_name = "card";  // same sizes, other text
  EXPECT_DEBUG_DEATH(producers.summarize_source_resolution_query_fragments_input(other),
                     "not the projection");
}

}  // namespace
}  // namespace producers_test
