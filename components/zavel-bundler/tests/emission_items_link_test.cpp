/*
 * Tests how modules are linked into one stylesheet and how that link is admitted against the rule
 * order rebuilt from emission items. Small fixture modules go through the projection entry points,
 * and the tests compare membership, global order, reachability evidence and error text.
 * item_inputs_of builds items that agree with the modules' rules, and single cases then alter them
 * to provoke one particular error. The last test starts from CSS text and takes it through the
 * parser and the projection instead of the fixtures.
 */
#include "zavel-bundler/src/emission_items_link.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-bundler/tests/link_fixture.hpp"
#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_bundler::emission_items_link {
namespace {

using emission_items::EmissionItemV0;
using link_fixture::css_import;
using link_fixture::edge;
using link_fixture::error_text;
using link_fixture::key;
using link_fixture::key_text;
using link_fixture::module;
using zavel_parser::closed_world::contract::ClosedWorldModuleReachabilityEvidenceV0;

// Tests that pass no resolved dependencies rely on path candidates being allowed: that is how
// ./b.css imported by src/a.css finds src/b.css.
constexpr TransformBundleLinkOptionsV0 ORDERED = {.ordered_emission = true,
                                                  .allow_path_candidates = true};

// a imports b; c stands apart and is not reached from a.
std::vector<LinkerInputV0> three_modules() {
  // The vector order matters to the admission cases, which change item inputs by index: 0 is a, 1
  // is b, 2 is c.
  return {module("src/a.css", {css_import("./b.css", 0)}, {"top"}),
          module("src/b.css", {}, {"x", "y"}), module("src/c.css", {}, {"lone"})};
}

// The items of each input: its rules, with an at-rule item after them that
// adds no rule; or the placeholder for a module without rules.
std::vector<EmissionItemInputV0> item_inputs_of(const std::vector<LinkerInputV0>& inputs) {
  std::vector<EmissionItemInputV0> item_inputs;
  for (const LinkerInputV0& input : inputs) {
    // The reference points into the vector and is valid only until the next emplace_back, which
    // may move the elements; it is not kept beyond one pass of the loop.
    EmissionItemInputV0& item_input = item_inputs.emplace_back(
        EmissionItemInputV0{.instance = input.instance,
                            .disclosure = emission_items::emission_item_projection_disclosure()});
    // Name, kind and range are taken over unchanged, so the rule order rebuilt from these items
    // agrees with the rules until a case alters something.
    for (const linker_inputs::LinkerRuleV0& rule : input.rules) {
      item_input.items.push_back({.name = rule.name,
                                  .kind = static_cast<uint32_t>(rule.kind),
                                  .start = rule.start,
                                  .end = rule.end});
    }
    // Pushed for each input, whether or not it has rules. The item takes a place in the global
    // item order but yields no rule: b gives the three items x, y and @media, yet two rules.
    item_input.items.push_back({.name = "@media",
                                .kind = emission_items::EMISSION_ITEM_KNOWN_AT_RULE,
                                .start = 100,
                                .end = 106});
  }
  return item_inputs;
}

// A row joins index, module and selector, as in "0 src/b.css x", so one vector comparison checks
// position, owner and name together.
std::vector<std::string> rule_rows(const GlobalRuleOrderV0& rules) {
  std::vector<std::string> rows;
  for (const emission_order::LinkedStylesheetRuleV0& rule : rules) {
    rows.push_back(std::to_string(rule.global_index) + " " + rule.instance.module.value + " " +
                   rule.selector_name);
  }
  return rows;
}

TEST(StylesheetLink, LinksTheModulesTheEntrypointsReach) {
  // The entrypoint is spelled with a detour on purpose: src/x/../a.css has to be normalised to
  // src/a.css before it can match a module.
  const auto linked = link_stylesheet_from_projection_with_metadata_and_options(
      {"src/x/../a.css"}, three_modules(), ResolvedDependencyIndex({}), {}, {}, ORDERED);
  // Fatal, because the lines after it dereference the link. The streamed text is evaluated only on
  // failure, so error() is not called on a link that succeeded.
  ASSERT_TRUE(linked) << error_text(linked.error());
  EXPECT_EQ(linked->schema_version, "0");
  EXPECT_EQ(linked->product, "zavel-transform-bundle.linked-stylesheet");
  EXPECT_EQ(linked->entry_instances, (std::vector{key("src/a.css")}));
  // c is an input but missing here, since no import leads to it from a.
  EXPECT_EQ(linked->membership, (std::vector{key("src/a.css"), key("src/b.css")}));
  // Imported rules come before the importer's own, as the CSS cascade requires: x and y of b take
  // 0 and 1, and top of a follows with 2.
  EXPECT_EQ(rule_rows(linked->global_rule_order),
            (std::vector<std::string>{"0 src/b.css x", "1 src/b.css y", "2 src/a.css top"}));

  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, *linked);
  const std::string& text = writer.text();
  // The searched text ends in a closing brace, which pins schemaVersion and product as the last
  // two members of their object. The compact layout is needed for the match, as the text contains
  // no whitespace between tokens.
  EXPECT_NE(text.find("\"schemaVersion\":\"0\",\"product\":\"zavel-transform-bundle.linked-"
                      "stylesheet\"}"),
            std::string::npos)
      << text;
  // Offset 0 means that closedWorldBundle must be the first key, with roots as the first key
  // inside it.
  EXPECT_EQ(text.find("{\"closedWorldBundle\":{\"roots\":"), 0u) << text;
}

TEST(StylesheetLink, LinkingFailsWithOneLinkError) {
  struct Case {
    std::string_view label;
    std::vector<std::string> entrypoints;
    std::vector<LinkerInputV0> inputs;
    std::string expected;
  };
  // The two t.scss instances differ only in their configuration text, so the bare path cannot
  // choose between them. In the last case src/c.css is not reached from src/a.css, yet its import
  // that matches no module fails the whole link: dependencies are resolved for unreached modules
  // too.
  const Case cases[] = {
      {"entrypoint no module has",
       {"src/a.css", "src/./nope.css"},
       three_modules(),
       "unknown entrypoint src/nope.css"},
      {"no entrypoint: the contract's refusal",
       {},
       three_modules(),
       "closed-world contract failure"},
      {"entrypoint with two configured instances only",
       {"t.scss"},
       {module("t.scss", {}, {}, "with|1:x=1:1"), module("t.scss", {}, {}, "with|1:x=1:2")},
       "ambiguous t.scss"},
      {"dependency of an unreached module still links",
       {"src/a.css"},
       {module("src/a.css", {}), module("src/c.css", {css_import("./gone.css", 0)})},
       "unresolved src/c.css ./gone.css"},
  };
  for (const Case& c : cases) {
    const auto linked = link_stylesheet_from_projection_with_metadata_and_options(
        c.entrypoints, c.inputs, ResolvedDependencyIndex({}), {}, {}, ORDERED);
    // Fatal, since error() is read next and has no meaning for a link that succeeded.
    ASSERT_FALSE(linked) << c.label;
    EXPECT_EQ(error_text(linked.error()), c.expected) << c.label;
  }
}

TEST(StylesheetLink, DerivationsBecomeTheBundlesReachabilityEvidence) {
  const ModuleInstanceKeyV0 a = key("src/a.css");
  const ModuleInstanceKeyV0 b = key("src/b.css");
  // Metadata and derivations overlap on purpose: a is in both with different evidence, b has only
  // metadata that sets no evidence, and c has only a derivation.
  const InstanceMetadataPairs metadata = {
      {a, {.reachability_evidence = ClosedWorldModuleReachabilityEvidenceV0::Conservative}},
      {b, {.interface_hash = "h"}}};
  const InstanceDerivations derivations = {
      {a, ClosedWorldModuleReachabilityEvidenceV0::Exact},
      {key("src/c.css"), ClosedWorldModuleReachabilityEvidenceV0::Exact}};
  const auto linked = link_stylesheet_from_projection_with_metadata_and_options(
      {"src/a.css"}, three_modules(), ResolvedDependencyIndex({}), metadata, derivations, ORDERED);
  ASSERT_TRUE(linked) << error_text(linked.error());
  const ClosedWorldBundleV0& bundle = linked->closed_world_bundle;
  // The derivation wins over the metadata: Exact replaces the Conservative given for a. With no
  // evidence from either source, b ends as Conservative.
  EXPECT_EQ(bundle.module_reachability_evidence(a), ClosedWorldModuleReachabilityEvidenceV0::Exact);
  EXPECT_EQ(bundle.module_reachability_evidence(b),
            ClosedWorldModuleReachabilityEvidenceV0::Conservative);
  // The evidence for c is present although c is not reached from the entrypoint and has no
  // metadata entry.
  EXPECT_EQ(bundle.module_reachability_evidence(key("src/c.css")),
            ClosedWorldModuleReachabilityEvidenceV0::Exact);
}

TEST(StylesheetLink, AdmissionComparesTheRuleOrderRebuiltFromItems) {
  struct Case {
    std::string_view label;
    std::vector<LinkerInputV0> inputs;
    // A plain function pointer suffices because the lambdas below capture nothing. It receives
    // items that agree with the rules, so its change is the only mismatch in the case.
    void (*change)(std::vector<EmissionItemInputV0>&);
    std::string expected;  // "admitted" and the rules, or the error
    // True in the cases that fail before any items are compared: a missing ordinal in the plain
    // order, or an entrypoint that no module has.
    bool projection_order_failed;
  };
  // The altered disclosure belongs to c, which a does not reach, and is refused all the same, so
  // that check covers every input. The erased input is b, which is reached; its absence is
  // therefore an error.
  const Case cases[] = {
      {"items beyond selectors add no rule", three_modules(),
       [](std::vector<EmissionItemInputV0>&) {}, "admitted 3 rules", false},
      {"a module with only the placeholder item",
       {module("src/a.css", {css_import("./b.css", 0)}, {"top"}), module("src/b.css", {}, {})},
       [](std::vector<EmissionItemInputV0>& inputs) {
         // With no rules, b held just the at-rule item, and the placeholder now replaces it.
         // Neither yields a rule, so top of a is the one rule counted.
         inputs[1].items = {{.kind = emission_items::EMISSION_ITEM_PLACEHOLDER}};
       },
       "admitted 1 rules",
       false},
      {"an item renamed", three_modules(),
       [](std::vector<EmissionItemInputV0>& inputs) { inputs[1].items[0].name = "renamed"; },
       "selector projection from emission items changed global rule order", false},
      {"a disclosure differs", three_modules(),
       [](std::vector<EmissionItemInputV0>& inputs) { inputs[2].disclosure.pop_back(); },
       "emission-item projection disclosure differs between modules", false},
      {"two inputs of one instance", three_modules(),
       [](std::vector<EmissionItemInputV0>& inputs) { inputs.push_back(inputs[0]); },
       "emission-item inputs contain a duplicate module instance", false},
      {"a reached module without items", three_modules(),
       [](std::vector<EmissionItemInputV0>& inputs) { inputs.erase(inputs.begin() + 1); },
       "reachable module src/b.css has no emission-item input", false},
      {"the plain order fails too",
       {module("src/a.css",
               {edge(linker_inputs::TransformBundleEdgeKind::CssImport, "./b.css", std::nullopt)}),
        module("src/b.css", {})},
       [](std::vector<EmissionItemInputV0>&) {},
       "order-bearing dependency ./b.css in src/a.css has no parser-origin ordinal",
       true},
      {"preparing fails",
       {module("src/b.css", {})},
       [](std::vector<EmissionItemInputV0>&) {},
       "unknown entrypoint src/a.css",
       true},
  };
  // Without ordered emission the link's own order is the plain projection
  // order, and each case ends the same.
  constexpr TransformBundleLinkOptionsV0 UNORDERED = {.ordered_emission = false,
                                                      .allow_path_candidates = true};
  for (const Case& c : cases) {
    // Built anew for each case and altered once, outside the options loop. Altering it again for
    // the second option set would, for example, push a second duplicate or erase another module.
    std::vector<EmissionItemInputV0> item_inputs = item_inputs_of(c.inputs);
    c.change(item_inputs);
    for (const TransformBundleLinkOptionsV0 options : {ORDERED, UNORDERED}) {
      // Adds the option set to failure messages, since the case label is the same for both runs.
      SCOPED_TRACE(options.ordered_emission ? "ordered" : "unordered");
      const TransformBundleEmissionAdmissionResultV0 result =
          evaluate_stylesheet_emission_admission_from_projection(
              {"src/a.css"}, c.inputs, ResolvedDependencyIndex({}), {}, {}, item_inputs, options);
      // Success and failure are folded into one string, so a single comparison catches a wrong
      // error as well as an unexpected admission. The count is that of rules, not of items.
      const std::string outcome =
          result.outcome
              ? "admitted " +
                    std::to_string(result.outcome->linked_stylesheet.global_rule_order.size()) +
                    " rules"
              : error_text(result.outcome.error());
      EXPECT_EQ(outcome, c.expected) << c.label;
      EXPECT_EQ(result.projection_order_failed, c.projection_order_failed) << c.label;
    }
  }
}

TEST(StylesheetLink, AdmittedLinkCarriesItemsAndDisclosures) {
  const std::vector<LinkerInputV0> inputs = three_modules();
  const std::vector<TransformBundleResolvedDependencyV0> records = {
      {.importer_module = "src/a.css",
       .importer_configuration = "with:none",
       .import_source = "./b.css",
       .target = key("src/b.css"),
       .import_ordinal = 0,
       .kind = linker_inputs::TransformBundleEdgeKind::CssImport}};
  // Path candidates are off, so ./b.css has to be resolved through the record above. The
  // disclosure is accordingly expected not to come from path candidates.
  const auto result =
      evaluate_zavel_transform_bundle_projection_emission_admission_with_resolved_dependencies_and_options(
          {"src/a.css"}, {.linker_inputs = inputs}, item_inputs_of(inputs), records, {},
          {.ordered_emission = true, .allow_path_candidates = false});
  ASSERT_TRUE(result.outcome) << error_text(result.outcome.error());
  std::vector<std::string> items;
  for (const LinkedEmissionItemV0& item : result.outcome->linked_emission_items) {
    items.push_back(std::to_string(item.global_item_index) + " " + item.instance.module.value +
                    " " + item.name);
  }
  // Item indexes run on across modules: b takes 0 to 2 and a takes 3 and 4. c has an item input
  // too, but it is not reached, so its items are absent.
  EXPECT_EQ(items, (std::vector<std::string>{"0 src/b.css x", "1 src/b.css y", "2 src/b.css @media",
                                             "3 src/a.css top", "4 src/a.css @media"}));
  EXPECT_EQ(result.outcome->item_projection_disclosure,
            emission_items::emission_item_projection_disclosure());
  // The one import edge gives one disclosure. The check is fatal because element 0 is read next.
  ASSERT_EQ(result.outcome->dependency_disclosures.size(), 1u);
  EXPECT_FALSE(result.outcome->dependency_disclosures[0].from_path_candidates);
  EXPECT_FALSE(result.projection_order_failed);
}

// Both sets of facts are collected from one parse of the same text, so their byte ranges can be
// compared with each other.
linker_inputs::TransformBundleParsedModuleInputV0 parsed_module(std::string path,
                                                                std::string_view source) {
  const zavel_parser::parse::ParseResult parsed =
      zavel_parser::parse::parse(source, zavel_syntax::StyleDialect::Css);
  linker_inputs::TransformBundleParsedModuleInputV0 module{
      .source_path = std::move(path),
      .facts = zavel_parser::facts::facts_from_cst(source, parsed),
      .emission_selectors =
          zavel_parser::facts::emission_selectors::collect_emission_selector_facts_from_cst(
              source, parsed)};
  return module;
}

TEST(StylesheetLink, ParsedSourcesAreAdmittedWhenTheirItemsAgreeWithTheirRules) {
  const std::vector<linker_inputs::TransformBundleParsedModuleInputV0> modules = {
      parsed_module("src/a.css",
                    "@import \"./b.css\"; .top { animation: spin 1s } @media print { div {} }"),
      parsed_module("src/b.css", ".x, #y {} @keyframes spin {}"),
      parsed_module("src/empty.css", "/* nothing */")};
  const auto [projection, item_inputs] = linker_inputs::
      project_zavel_transform_bundle_linker_and_emission_items_from_parsed_modules_with_instance_reachability(
          modules, {});
  // src/empty.css is named as an entrypoint because nothing imports it; otherwise it would not be
  // reached. The list of resolved dependencies is empty, so ./b.css is found as a path candidate.
  const TransformBundleEmissionAdmissionResultV0 result =
      evaluate_zavel_transform_bundle_projection_emission_admission_with_resolved_dependencies_and_options(
          {"src/a.css", "src/empty.css"}, projection, item_inputs, {}, {}, ORDERED);
  ASSERT_TRUE(result.outcome) << error_text(result.outcome.error());
  EXPECT_FALSE(result.projection_order_failed);
  std::vector<std::string> rules;
  for (const emission_order::LinkedStylesheetRuleV0& rule :
       result.outcome->linked_stylesheet.global_rule_order) {
    rules.push_back(std::to_string(rule.global_index) + " " + rule.instance.module.value + " " +
                    std::string(rule.selector_kind) + " " + rule.selector_name);
  }
  // The selector list ".x, #y" gives two rules. The div inside @media, the at-rules and the
  // animation names give none, which leaves three in all.
  EXPECT_EQ(rules, (std::vector<std::string>{"0 src/b.css class x", "1 src/b.css id y",
                                             "2 src/a.css class top"}));
  // The empty module keeps its place through the placeholder item alone.
  const LinkedEmissionItemV0& last = result.outcome->linked_emission_items.back();
  EXPECT_EQ(last.instance, key("src/empty.css"));
  EXPECT_EQ(last.kind, emission_items::EMISSION_ITEM_PLACEHOLDER);
  // The placeholder alone already makes one item more than there are rules. The extra 1 demands a
  // further item that is no rule: with three rules, at least five items.
  EXPECT_GT(result.outcome->linked_emission_items.size(), rules.size() + 1);
}

}  // namespace
}  // namespace zavel_bundler::emission_items_link
