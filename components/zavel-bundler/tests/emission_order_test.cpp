/*
 * Checks the order in which linked modules and their rules are emitted. Small module graphs go
 * through plan(), and the resulting module order, cycle groups, dependency facts or error text are
 * compared with literal tables. Later tests pass such a module plan to
 * build_emission_plan_from_module_plan and that result to build_global_rule_order_from_plan, so
 * the three stages run in the order in which they depend on each other. One inputs vector has to
 * serve all the stages of a run, because an emission key holds just an instance and a rule index,
 * which are looked up in it.
 */
#include "zavel-bundler/src/emission_order.hpp"

#include "zavel-bundler/tests/link_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_bundler::emission_order {
namespace {

using link_fixture::css_import;
using link_fixture::edge;
using link_fixture::error_text;
using link_fixture::key;
using link_fixture::key_text;
using link_fixture::module;

constexpr TransformBundleEdgeKind USE = TransformBundleEdgeKind::SassUse;
constexpr TransformBundleEdgeKind COMPOSES = TransformBundleEdgeKind::CssModuleComposesExternal;

// Keeps the given order and any repeats, so a test can pass a membership that lists a member
// twice. Each key gets the default configuration of key().
std::vector<ModuleInstanceKeyV0> keys(const std::vector<std::string>& modules) {
  std::vector<ModuleInstanceKeyV0> result;
  for (const std::string& name : modules) result.push_back(key(name));
  return result;
}

// Drops the configuration. Two instances of one module would look alike in the result, which does
// no harm here because keys() gives every module the same configuration.
std::vector<std::string> modules_of(const std::vector<ModuleInstanceKeyV0>& instances) {
  std::vector<std::string> result;
  for (const ModuleInstanceKeyV0& instance : instances) result.push_back(instance.module.value);
  return result;
}

// Plans with path candidates and no resolver records.
tl::expected<EmissionModulePlanV0, TransformBundleLinkErrorV0>
plan(const std::vector<LinkerInputV0>& inputs, const std::vector<std::string>& membership,
     const std::vector<std::string>& entries, bool ordered_emission) {
  // With an empty index no edge has a record, so the final true, which allows path candidates, is
  // what lets bare names such as b find their modules. With false these edges could not be
  // resolved at all.
  return build_emission_module_plan(inputs, keys(membership), keys(entries),
                                    ResolvedDependencyIndex({}), ordered_emission, true);
}

// Imported modules are expected before their importer, by ascending ordinal and not by the order
// in which the edges are listed. In the swapped case a lists b first but gives it ordinal 1 and c
// ordinal 0, so the order is c, b, a.
TEST(EmissionOrder, ModulesFollowWhatTheyImportInOrdinalOrder) {
  struct Case {
    std::string_view label;
    std::vector<LinkerInputV0> inputs;
    // The closed set of modules to plan. When ordered_emission is false, the plan is expected to
    // return exactly this sequence.
    std::vector<std::string> membership;
    // Where the ordered walk starts. An entry may be missing from the membership, as gone is in
    // the last case, and is then expected to have no effect.
    std::vector<std::string> entries;
    bool ordered_emission;
    std::vector<std::string> order;
  };
  // In the cycle case x and y use each other and form one component. The entry e reaches y first,
  // but y also imports d, so d has to come out before the pair; x and y follow by key, and e is
  // last. In the final case z brings in m, giving m, z, and a, which no entry reaches, is appended
  // although the membership lists it first.
  const Case cases[] = {
      {"imports in ordinal order",
       {module("a", {css_import("b", 0), css_import("c", 1)}), module("b", {}), module("c", {})},
       {"a", "b", "c"},
       {"a"},
       true,
       {"b", "c", "a"}},
      {"ordinals swapped",
       {module("a", {css_import("b", 1), css_import("c", 0)}), module("b", {}), module("c", {})},
       {"a", "b", "c"},
       {"a"},
       true,
       {"c", "b", "a"}},
      {"membership order when emission is not ordered",
       {module("a", {css_import("b", 0)}), module("b", {})},
       {"a", "b"},
       {"a"},
       false,
       {"a", "b"}},
      {"a cycle is emitted together, by key, after what it imports",
       {module("e", {css_import("y", 0), css_import("d", 1)}),
        module("y", {edge(USE, "x", 0), css_import("d", 1)}), module("x", {edge(USE, "y", 0)}),
        module("d", {})},
       {"e", "x", "y", "d"},
       {"e"},
       true,
       {"d", "x", "y", "e"}},
      {"entries first, then the other components by number",
       {module("z", {css_import("m", 0)}), module("m", {}), module("a", {})},
       {"a", "m", "z"},
       {"z", "gone"},
       true,
       {"m", "z", "a"}},
  };
  for (const Case& c : cases) {
    const auto planned = plan(c.inputs, c.membership, c.entries, c.ordered_emission);
    // The assertion has to come before the plan is dereferenced, since a failed result holds no
    // plan. It leaves the whole test, so cases after a failing one do not run.
    ASSERT_TRUE(planned) << c.label << ": " << error_text(planned.error());
    EXPECT_EQ(modules_of(planned->module_order), c.order) << c.label;
  }
}

// The expected kind is 0 when the edges inside the cycle are uses or imports, 1 when they are all
// external compositions, and 2 when both sorts occur. A single module counts as a cycle only if it
// imports itself: a gets a group that way, while b beside it has no edges and gets none.
TEST(EmissionOrder, CyclesAreClassifiedByTheirInternalEdges) {
  struct Case {
    std::string_view label;
    std::vector<LinkerInputV0> inputs;
    std::vector<std::string> cycles;  // "members: kind"
  };
  const Case cases[] = {
      {"Sass use cycle",
       {module("a", {edge(USE, "b", 0)}), module("b", {edge(USE, "a", 0)})},
       {"a b: 0"}},
      {"composition cycle",
       {module("a", {edge(COMPOSES, "b", 0, {"p"}, {"q"})}),
        module("b", {edge(COMPOSES, "a", 0, {"q"}, {"p"})})},
       {"a b: 1"}},
      {"composition cycle with a CSS import",
       {module("a", {edge(COMPOSES, "b", 0, {"p"}, {"q"}), css_import("b", 1)}),
        module("b", {edge(COMPOSES, "a", 0, {"q"}, {"p"})})},
       {"a b: 2"}},
      {"a module that imports itself",
       {module("a", {css_import("a", 0)}), module("b", {})},
       {"a: 0"}},
      {"two cycles, sorted by members",
       {module("d", {edge(USE, "c", 0)}), module("c", {edge(USE, "d", 0)}),
        module("a", {edge(USE, "b", 0)}), module("b", {edge(USE, "a", 0)})},
       {"a b: 0", "c d: 0"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> membership;
    // Membership follows the order of the inputs and its first member is the entry. In the last
    // case that is d, c, a, b with entry d, so the expected rows show that neither the groups nor
    // their members keep the membership order.
    for (const LinkerInputV0& input : c.inputs) membership.push_back(input.linker_path);
    // The same rows are expected in both modes, so finding and classifying cycles must not depend
    // on whether emission is ordered.
    for (const bool ordered : {false, true}) {
      const auto planned = plan(c.inputs, membership, {membership.front()}, ordered);
      ASSERT_TRUE(planned) << c.label << ": " << error_text(planned.error());
      std::vector<std::string> cycles;
      for (const EmissionCycleGroupV0& group : planned->cycle_groups) {
        std::string row;
        for (const std::string& member : modules_of(group.members)) {
          row += (row.empty() ? "" : " ") + member;
        }
        // The whole cycle has to be emitted, in the same order in which its members are reported.
        EXPECT_EQ(group.emitted_members, group.members) << c.label;
        cycles.push_back(row + ": " + std::to_string(group.cycle_kind));
      }
      EXPECT_EQ(cycles, c.cycles) << c.label;
    }
  }
}

// The input lists b before a, and a lists ordinal 1 before ordinal 0, so the expected rows need
// sorting on both parts. The modules a and b also import each other, which means edges inside a
// cycle yield facts too, and the facts are expected even though emission is not ordered.
TEST(EmissionOrder, FactsCarryTheirReasonAndAreSortedByImporterOrdinalTarget) {
  const auto planned = plan({module("b", {css_import("a", 0)}),
                             module("a", {css_import("c", 1), edge(USE, "b", 0)}), module("c", {})},
                            {"a", "b", "c"}, {"a"}, false);
  ASSERT_TRUE(planned) << error_text(planned.error());
  std::vector<std::string> facts;
  for (const EmissionDependencyFactV0& fact : planned->facts) {
    facts.push_back(fact.from.module.value + " " + std::to_string(fact.import_ordinal) + " " +
                    fact.to.module.value + ": " + std::string(fact.reason));
  }
  EXPECT_EQ(facts, (std::vector<std::string>{
                       "a 0 b: Sass module use sequence participates in evaluation order",
                       "a 1 c: CSS import sequence participates in emitted rule order",
                       "b 0 a: CSS import sequence participates in emitted rule order"}));
}

TEST(EmissionOrder, PlanningFailsWithOneLinkError) {
  struct Case {
    std::string_view label;
    std::vector<LinkerInputV0> inputs;
    std::vector<std::string> membership;
    bool ordered_emission;
    std::string expected;
  };
  // The two cases about missing targets differ in one point: b has a linker input but is no
  // member, so it resolves and then fails the membership check, while gone has no input and cannot
  // be resolved. In the duplicate cases three listed members stand against two distinct keys,
  // which ordered planning has to reject whether or not the repeated key lies in a cycle. Local
  // composition in a cycle has its own error and no cycle kind.
  const Case cases[] = {
      {"member without linker input",
       {module("a", {})},
       {"a", "x"},
       false,
       "reachable module x has no dependency projection"},
      {"dependency without ordinal",
       {module("a", {edge(USE, "b", std::nullopt)}), module("b", {})},
       {"a", "b"},
       false,
       "order-bearing dependency b in a has no parser-origin ordinal"},
      {"target outside the membership",
       {module("a", {css_import("b", 0)}), module("b", {})},
       {"a"},
       false,
       "dependency b from a is absent from the closed-world membership"},
      {"dependency that names no projected file",
       {module("a", {css_import("gone", 0)})},
       {"a"},
       false,
       "unresolved a gone"},
      {"member listed twice, ordered",
       {module("a", {}), module("b", {})},
       {"a", "b", "a"},
       true,
       "emission components do not cover closed-world membership"},
      {"member listed twice inside a cycle, ordered",
       {module("a", {edge(USE, "b", 0)}), module("b", {edge(USE, "a", 0)})},
       {"a", "b", "b"},
       true,
       "emission components do not cover closed-world membership"},
      {"local composition inside a cycle",
       {module("a", {edge(TransformBundleEdgeKind::CssModuleComposesLocal, "b", 0)}),
        module("b", {css_import("a", 0)})},
       {"a", "b"},
       false,
       "local composition in a cycle"},
  };
  for (const Case& c : cases) {
    const auto planned = plan(c.inputs, c.membership, {"a"}, c.ordered_emission);
    ASSERT_FALSE(planned) << c.label;
    EXPECT_EQ(error_text(planned.error()), c.expected) << c.label;
  }
  // Unordered emission keeps a duplicated member as it is.
  const auto unordered = plan({module("a", {}), module("b", {})}, {"a", "b", "a"}, {"a"}, false);
  ASSERT_TRUE(unordered);
  EXPECT_EQ(modules_of(unordered->module_order), (std::vector<std::string>{"a", "b", "a"}));
}

// The plan gives b, a, c. The two rules of b take global indices 0 and 1, top in a continues with
// 2, and c has no rules and uses up no index. Ranges stay relative to their own module, which is
// why top starts at 0 again.
TEST(EmissionOrder, RulesAreNumberedGloballyInModuleOrder) {
  const std::vector<LinkerInputV0> inputs = {module("a", {css_import("b", 0)}, {"top"}),
                                             module("b", {}, {"x", "y"}), module("c", {}, {})};
  const auto planned = plan(inputs, {"a", "b", "c"}, {"a"}, true);
  ASSERT_TRUE(planned) << error_text(planned.error());
  // Each stage is asserted before its value is dereferenced for the next one.
  const auto emission = build_emission_plan_from_module_plan(inputs, *planned);
  ASSERT_TRUE(emission) << error_text(emission.error());
  const auto rules = build_global_rule_order_from_plan(inputs, *emission);
  ASSERT_TRUE(rules) << error_text(rules.error());
  std::vector<std::string> rows;
  for (const LinkedStylesheetRuleV0& rule : *rules) {
    rows.push_back(std::to_string(rule.global_index) + " " + key_text(rule.instance) + " " +
                   std::string(rule.selector_kind) + " " + rule.selector_name + " " +
                   std::to_string(rule.start) + "-" + std::to_string(rule.end));
  }
  EXPECT_EQ(rows,
            (std::vector<std::string>{"0 b|with:none class x 0-1", "1 b|with:none class y 2-3",
                                      "2 a|with:none class top 0-3"}));
}

// The plans are written by hand so that they can name z, which has no input, and rule 1 of a,
// whose only rule has index 0. Rule indices count from zero within a module.
TEST(EmissionOrder, EmissionPlansNamingUnknownModulesOrRulesFail) {
  const std::vector<LinkerInputV0> inputs = {module("a", {}, {"x"})};
  struct Case {
    std::string_view label;
    EmissionPlanV0 plan;
    std::string expected;
  };
  const Case cases[] = {
      {"unknown module", {.keys = {{key("z"), 0}}}, "emission key refers to unknown module z"},
      {"missing rule",
       {.keys = {{key("a"), 0}, {key("a"), 1}}},
       "emission key refers to missing rule 1 in a"},
  };
  for (const Case& c : cases) {
    const auto rules = build_global_rule_order_from_plan(inputs, c.plan);
    ASSERT_FALSE(rules) << c.label;
    EXPECT_EQ(error_text(rules.error()), c.expected) << c.label;
  }
  // The stage before has the same precondition with its own error text. The valid key a comes
  // first, so one unknown key is enough to fail the call as a whole.
  const auto emission =
      build_emission_plan_from_module_plan(inputs, {.module_order = {key("a"), key("z")}});
  ASSERT_FALSE(emission);
  EXPECT_EQ(error_text(emission.error()), "reachable module z has no linker input");
}

// The graph is as deep as it has modules, so a walk that called itself once per import would need
// 100,000 nested frames and could exhaust the stack.
TEST(EmissionOrder, LongImportChainsNeedNoRecursion) {
  constexpr uint32_t LENGTH = 100'000;
  std::vector<LinkerInputV0> inputs;
  std::vector<std::string> membership;
  for (uint32_t index = 0; index < LENGTH; ++index) {
    const std::string name = "m" + std::to_string(index);
    std::vector<linker_inputs::LinkerDependencyEdgeV0> dependencies;
    if (index + 1 < LENGTH) dependencies.push_back(css_import("m" + std::to_string(index + 1), 0));
    // One back edge closes the whole chain into a single cycle.
    if (index + 1 == LENGTH) dependencies.push_back(css_import("m0", 0));
    inputs.push_back(module(name, std::move(dependencies)));
    membership.push_back(name);
  }
  const auto planned = plan(inputs, membership, {"m0"}, true);
  ASSERT_TRUE(planned) << error_text(planned.error());
  // Through the back edge every module reaches every other, so a single group has to hold all of
  // them.
  ASSERT_EQ(planned->cycle_groups.size(), 1u);
  EXPECT_EQ(planned->cycle_groups.front().members.size(), LENGTH);

  // The last input has only the back edge, so clearing its dependencies turns the same graph into
  // a plain chain. The module m99999 then imports nothing and has to come first, and the entry m0,
  // which depends on all the others, comes last.
  inputs.back().dependencies.clear();
  const auto chain = plan(inputs, membership, {"m0"}, true);
  ASSERT_TRUE(chain) << error_text(chain.error());
  EXPECT_TRUE(chain->cycle_groups.empty());
  EXPECT_EQ(chain->module_order.front().module.value, "m" + std::to_string(LENGTH - 1));
  EXPECT_EQ(chain->module_order.back().module.value, "m0");
}

}  // namespace
}  // namespace zavel_bundler::emission_order
