/*
 * Checks the choice of a winning declaration among candidates guarded by at-rule conditions.
 * Candidates are first admitted into a fragment, which rejects unsuitable input and ranks them
 * strongest first. The fragment's conditions then give a variable order, and a manager over that
 * order builds a decision diagram whose root answers every combination of true and false
 * conditions. Nodes are named by index in the manager's table, so equal functions must yield equal
 * indexes, and many checks rest on that. Terminals for declarations have to be registered before
 * the first decision node is made. Further cases cover the manager's errors, its cache and
 * shortcuts, the variable order and the JSON records.
 */
#include "zavel-cascade/src/first_witness.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace zavel_cascade::first_witness {
namespace {

using model::CascadeKey;
using model::CascadeLevel;
using Error = FirstWitnessErrorV0;
using Rejection = GuardedCascadeAdmissionRejection;

// In text order these run A, C, B. As candidate() gives all conditions the same path, that is also
// their order as variables. The digits in A make it a numeric condition, while C has none, and the
// admission cases depend on that difference.
constexpr std::string_view A = "@media (min-width: 40em)";
constexpr std::string_view B = "@supports (display: grid)";
constexpr std::string_view C = "@media print";

// Keys that differ only in source order rank by it, the larger number being the stronger:
// author(2) beats author(1).
CascadeKey author(uint32_t source_order, uint32_t classes = 0) {
  return {.level = CascadeLevel::AuthorNormal,
          .specificity = {0, classes, 0},
          .source_order = source_order};
}

// A candidate for "div" / "color" guarded by `conditions`, each an outermost
// at-rule of its own.
GuardedCascadeCandidateV0 candidate(uint32_t id, CascadeKey key,
                                    const std::vector<std::string_view>& conditions = {}) {
  GuardedCascadeCandidateV0 result{
      .element_signature = "div", .property = "color", .key = key, .declaration_id = id};
  for (const std::string_view condition : conditions) {
    result.atoms.push_back(guarded_cascade_condition_atom_v0(std::string(condition), {0}));
  }
  return result;
}

// Lists each condition the candidates use, so admission cannot fail for one outside the alphabet.
// Repeats stay in, because admission removes them.
std::vector<std::string> alphabet_of(const std::vector<GuardedCascadeCandidateV0>& candidates) {
  std::vector<std::string> alphabet;
  for (const auto& c : candidates) {
    for (const auto& atom : c.atoms) alphabet.push_back(atom.key);
  }
  return alphabet;
}

GuardedCascadeFragmentV0 admitted(std::vector<GuardedCascadeCandidateV0> candidates) {
  // The alphabet has to be collected before the next line moves the candidates away.
  auto alphabet = alphabet_of(candidates);
  auto fragment = GuardedCascadeFragmentV0::admit(std::move(alphabet), std::move(candidates));
  EXPECT_TRUE(fragment.has_value());
  // An unexpected rejection is recorded by the check above, and the empty fragment then lets the
  // test continue instead of reading a missing value.
  return fragment.value_or(GuardedCascadeFragmentV0{});
}

// Every condition of the fragment becomes a variable of the manager, which building the winner
// requires.
FirstWitnessManagerV0 manager_for(const GuardedCascadeFragmentV0& fragment,
                                  FirstWitnessManagerConfigV0 config = {}) {
  return FirstWitnessManagerV0(at_rule_nesting_order_for_fragment_v0(fragment).value(), config);
}

// Every assignment of `variables` variables, as bytes, in counting order.
std::vector<std::vector<uint8_t>> all_assignments(std::size_t variables) {
  std::vector<std::vector<uint8_t>> assignments;
  for (uint32_t mask = 0; mask < (1u << variables); ++mask) {
    std::vector<uint8_t> assignment(variables);
    for (std::size_t v = 0; v < variables; ++v) assignment[v] = (mask >> v) & 1u;
    assignments.push_back(std::move(assignment));
  }
  return assignments;
}

// The winner by definition: the first candidate, in fragment order, whose
// conditions all hold.
std::optional<uint32_t> winner_by_definition(const GuardedCascadeFragmentV0& fragment,
                                             const VariableOrderRegistrationV0& order,
                                             const std::vector<uint8_t>& assignment) {
  for (const auto& c : fragment.candidates) {
    // The test is true for a candidate without conditions, so an unguarded one wins wherever no
    // stronger candidate does.
    const bool holds = std::all_of(c.atoms.begin(), c.atoms.end(), [&](const auto& atom) {
      // The index is read without a check, so the order must come from the same fragment as the
      // atoms.
      return assignment[*order.variable_index(atom.key)] != 0;
    });
    if (holds) return c.declaration_id;
  }
  return std::nullopt;
}

// An evaluation's expected answer.
FirstWitnessResult<std::optional<uint32_t>> winner(std::optional<uint32_t> declaration_id) {
  return declaration_id;
}

// In the conjunction case A is variable 0 and B is variable 1. Index 0 has neither condition and
// index 1 only A, so nobody wins; index 2 has only B, so declaration 2 wins; index 3 has both, so
// the stronger declaration 1 wins. That gives {none, none, 2, 1}.
TEST(GuardedWinner, WinsWhereItsConditionsHold) {
  struct Case {
    const char* name;
    std::vector<GuardedCascadeCandidateV0> candidates;
    // Winner per assignment in counting order over the fragment's variables
    // (bit v of the index is variable v).
    std::vector<std::optional<uint32_t>> winners;
    // True when every assignment has a winner, so it must be false exactly when the list above
    // contains an empty entry.
    bool total;
  };
  const std::optional<uint32_t> none;
  const Case cases[] = {
      {"one unguarded candidate", {candidate(7, author(1))}, {7}, true},
      {"guarded by A, then unguarded",
       {candidate(1, author(2), {A}), candidate(2, author(1))},
       {2, 1},
       true},
      {"ranked by key, not by input order",
       {candidate(2, author(1)), candidate(1, author(2), {A})},
       {2, 1},
       true},
      {"two under the same condition",
       {candidate(1, author(2), {A}), candidate(2, author(1), {A})},
       {none, 1},
       false},
      {"a conjunction, then one of its conditions",
       {candidate(1, author(3), {A, B}), candidate(2, author(2), {B})},
       {none, none, 2, 1},
       false},
      {"a repeated condition counts once",
       {candidate(1, author(2), {A, A}), candidate(2, author(1))},
       {2, 1},
       true},
      {"shadowed by an unguarded winner",
       {candidate(1, author(2)), candidate(2, author(1), {A})},
       {1, 1},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GuardedCascadeFragmentV0 fragment = admitted(c.candidates);
    FirstWitnessManagerV0 manager = manager_for(fragment);
    const auto root = build_guarded_cascade_winner_v0(manager, fragment.candidates);
    ASSERT_TRUE(root.has_value());
    const auto assignments = all_assignments(manager.variable_order().names.size());
    // Guards the indexing below and also checks the number of variables: the repeated condition
    // lists two winners, so A given twice must have become one variable.
    ASSERT_EQ(assignments.size(), c.winners.size());
    for (std::size_t i = 0; i < assignments.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(evaluate_guarded_cascade_winner_v0(manager, *root, assignments[i]),
                winner(c.winners[i]));
    }
    EXPECT_EQ(guarded_cascade_winner_is_total_v0(manager, *root), c.total);
  }
}

// Random fragments against the definition, and the canonical form: a
// candidate whose conditions include all of an earlier one's never wins, so
// leaving it out must give the very same root.
TEST(GuardedWinner, AgreesWithTheDefinitionAndIsCanonical) {
  const std::vector<std::string_view> conditions = {A, B, C, "@media (hover: hover)",
                                                    "@supports (gap: 1px)"};
  // The fixed seed makes every run repeat the same 200 fragments. The generator's output is set by
  // the C++ standard, and taking remainders avoids the library's distributions, whose results may
  // differ between implementations.
  std::mt19937 random(20240611);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<GuardedCascadeCandidateV0> candidates;
    const uint32_t count = 1 + random() % 7;
    for (uint32_t id = 0; id < count; ++id) {
      std::vector<std::string_view> guard;
      for (const std::string_view condition : conditions) {
        if (random() % 3 == 0) guard.push_back(condition);
      }
      // The source orders run from count down to 1, so no two keys tie, which admission would
      // reject, and candidate 0 is always the strongest.
      candidates.push_back(candidate(id, author(count - id), guard));
    }
    const GuardedCascadeFragmentV0 fragment = admitted(candidates);
    std::vector<GuardedCascadeCandidateV0> useful;
    std::vector<uint32_t> ids;
    for (const auto& c : fragment.candidates) {
      ids.push_back(c.declaration_id);
      const auto keys = [](const GuardedCascadeCandidateV0& of) {
        std::set<std::string> set;
        for (const auto& atom : of.atoms) set.insert(atom.key);
        return set;
      };
      // A candidate guarded by A and C is shadowed by an earlier one guarded by A alone, since the
      // earlier one holds wherever it does. An earlier candidate with no conditions shadows
      // everything after it. Searching the useful ones is enough, because whatever shadowed a
      // dropped candidate also shadows those the dropped one would have.
      const bool shadowed = std::any_of(useful.begin(), useful.end(), [&](const auto& earlier) {
        const auto mine = keys(c);
        const auto theirs = keys(earlier);
        // This algorithm needs both ranges sorted, which the sets guarantee.
        return std::includes(mine.begin(), mine.end(), theirs.begin(), theirs.end());
      });
      if (!shadowed) useful.push_back(c);
    }

    FirstWitnessManagerV0 manager = manager_for(fragment);
    // Registering all the ids first fixes the terminals' indexes, and the pruned build, which uses
    // a subset of them, needs no new terminal after decisions exist.
    ASSERT_TRUE(manager.register_declaration_terminals(ids).has_value());
    const auto root = build_guarded_cascade_winner_v0(manager, fragment.candidates);
    ASSERT_TRUE(root.has_value());
    const auto pruned_root = build_guarded_cascade_winner_v0(manager, useful);
    // Both roots come from the same manager, so equal indexes mean the very same node.
    EXPECT_EQ(pruned_root, root);

    bool total = true;
    for (const auto& assignment : all_assignments(manager.variable_order().names.size())) {
      const auto expected = winner_by_definition(fragment, manager.variable_order(), assignment);
      // A single assignment without a winner makes the expected totality false for the rest of the
      // round.
      total = total && expected.has_value();
      EXPECT_EQ(evaluate_guarded_cascade_winner_v0(manager, *root, assignment), winner(expected));
    }
    EXPECT_EQ(guarded_cascade_winner_is_total_v0(manager, *root), total);

    // The computed table and the shortcuts save work, never change a node.
    for (const FirstWitnessManagerConfigV0 config :
         {FirstWitnessManagerConfigV0{.cache_capacity = 0},
          FirstWitnessManagerConfigV0{.shortcuts = false}}) {
      FirstWitnessManagerV0 plain = manager_for(fragment, config);
      // The same ids over the same variable order give this manager the same terminals at the same
      // indexes, so its root can be compared with the other manager's.
      ASSERT_TRUE(plain.register_declaration_terminals(ids).has_value());
      EXPECT_EQ(build_guarded_cascade_winner_v0(plain, fragment.candidates), root);
      // The first manager has also run the pruned build, which may have added nodes at the end, so
      // this table must equal the beginning of the other one. The size check has to stop the test
      // on failure, because taking a prefix longer than the table is undefined.
      ASSERT_LE(plain.nodes().size(), manager.nodes().size());
      EXPECT_TRUE(std::ranges::equal(plain.nodes(), manager.nodes().first(plain.nodes().size())));
    }
  }
}

// Building the same winner twice must find the existing nodes, so neither the root nor the size of
// the table may change.
TEST(GuardedWinner, SameFunctionSameNode) {
  const GuardedCascadeFragmentV0 fragment = admitted(
      {candidate(1, author(3), {A, B}), candidate(2, author(2), {C}), candidate(3, author(1))});
  FirstWitnessManagerV0 manager = manager_for(fragment);
  const auto first = build_guarded_cascade_winner_v0(manager, fragment.candidates);
  ASSERT_TRUE(first.has_value());
  const std::size_t size = manager.nodes().size();
  EXPECT_EQ(build_guarded_cascade_winner_v0(manager, fragment.candidates), first);
  EXPECT_EQ(manager.nodes().size(), size);

  // A redundant test is never made, and a known one is found, not copied:
  // the candidate guarded by A and B made (B, no winner, declaration 1).
  EXPECT_EQ(manager.choose(0, 1, 1), 1u);
  const uint16_t b = *manager.variable_order().variable_index(B);
  // The arguments of choose are the variable, the node for a failing condition and the node for a
  // holding one, so the call below asks for declaration 1 where B holds and no winner otherwise.
  const uint32_t declaration = manager.declaration_terminal(1).value();
  EXPECT_TRUE(manager.choose(b, NO_WINNER_NODE, declaration).has_value());
  EXPECT_EQ(manager.nodes().size(), size);
}

TEST(FirstWitnessManager, Terminals) {
  FirstWitnessManagerV0 manager(VariableOrderRegistrationV0::from_ordered(1, {"x"}).value(), {});
  // A new manager starts with two nodes: index 0 for no winner and index 1 for declaration 0.
  // Registering declaration 0 therefore adds nothing.
  ASSERT_EQ(manager.nodes().size(), 2u);
  EXPECT_EQ(manager.declaration_terminal(0), 1u);
  const uint32_t zero[] = {0};
  EXPECT_TRUE(manager.register_declaration_terminals(zero).has_value());
  EXPECT_EQ(manager.nodes().size(), 2u);

  // The repeated 9 adds one terminal, and sorting puts 4 at index 2 and 9 at index 3 whatever
  // order the caller used.
  const uint32_t mixed[] = {9, 4, 9};
  EXPECT_TRUE(manager.register_declaration_terminals(mixed).has_value());
  EXPECT_EQ(manager.declaration_terminal(4), 2u);  // ascending order
  EXPECT_EQ(manager.declaration_terminal(9), 3u);
  // A declaration's terminal has tag 0 and stores the id plus one, so declaration 9 is kept as 10.
  EXPECT_EQ(manager.nodes()[3], (FirstWitnessNodeV0{.tag = 0, .low = 10}));

  struct Case {
    const char* name;
    FirstWitnessResult<uint32_t> got;
    Error expected;
  };
  // The lookups run while this table is being filled, so they see the terminals registered above
  // and none of the later calls.
  const Case lookups[] = {
      {"unregistered", manager.declaration_terminal(5), {Error::UnregisteredDeclaration{5}}},
      {"invalid",
       manager.declaration_terminal(INVALID_DECLARATION_ID),
       {Error::InvalidDeclarationId{INVALID_DECLARATION_ID}}},
  };
  for (const Case& c : lookups) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, tl::make_unexpected(c.expected));
  }

  const uint32_t invalid[] = {3, INVALID_DECLARATION_ID};
  EXPECT_EQ(manager.register_declaration_terminals(invalid),
            tl::make_unexpected(Error{Error::InvalidDeclarationId{INVALID_DECLARATION_ID}}));

  // Makes the first decision node. From this point a registration succeeds only if each of its ids
  // is already known, as 4 and 0 are.
  ASSERT_TRUE(manager.choose(0, 0, 2).has_value());
  const uint32_t known[] = {4, 0};
  EXPECT_TRUE(manager.register_declaration_terminals(known).has_value());
  const uint32_t fresh[] = {4, 5};
  EXPECT_EQ(manager.register_declaration_terminals(fresh),
            tl::make_unexpected(Error{Error::TerminalsAfterDecisions{}}));
  // The refused batch must leave no trace: declaration 5 is still unregistered.
  EXPECT_EQ(manager.declaration_terminal(5),
            tl::make_unexpected(Error{Error::UnregisteredDeclaration{5}}));
}

// A node may only point to terminals or to nodes that test a strictly later variable. The order
// error names the variable asked for first and the child's variable second, so placing the y node
// under z gives {2, 1}.
TEST(FirstWitnessManager, RefusesBadOperands) {
  FirstWitnessManagerV0 manager(
      VariableOrderRegistrationV0::from_ordered(1, {"x", "y", "z"}).value(), {});
  const uint32_t on_y = manager.choose(1, 0, 1).value();
  struct Case {
    const char* name;
    FirstWitnessResult<uint32_t> got;
    Error expected;
  };
  const Case cases[] = {
      {"unknown low", manager.choose(0, 99, 1), {Error::UnknownNode{99}}},
      {"unknown high", manager.choose(0, 1, 98), {Error::UnknownNode{98}}},
      {"child on the same variable",
       manager.choose(1, 0, on_y),
       {Error::VariableOrderViolation{1, 1}}},
      {"child on an earlier variable",
       manager.choose(2, on_y, 1),
       {Error::VariableOrderViolation{2, 1}}},
      {"unknown first operand", manager.choose_first_witness(77, 0), {Error::UnknownNode{77}}},
      {"unknown second operand", manager.choose_first_witness(0, 76), {Error::UnknownNode{76}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got, tl::make_unexpected(c.expected));
  }
  // The table still holds the two initial nodes and the one on y, so none of the refused calls
  // added a node.
  EXPECT_EQ(manager.nodes().size(), 3u);
}

TEST(GuardedWinner, BuildErrors) {
  const GuardedCascadeFragmentV0 fragment = admitted({candidate(1, author(2), {A})});
  {
    SCOPED_TRACE("a condition outside the variable order");
    FirstWitnessManagerV0 manager(VariableOrderRegistrationV0::from_ordered(1, {"other"}).value(),
                                  {});
    EXPECT_EQ(build_guarded_cascade_winner_v0(manager, fragment.candidates),
              tl::make_unexpected(Error{Error::UnknownVariable{std::string(A)}}));
  }
  {
    SCOPED_TRACE("a second build that needs new terminals");
    FirstWitnessManagerV0 manager = manager_for(fragment);
    // This build registers declaration 1 and makes a decision on A, which closes the manager to
    // new terminals. The candidate below carries id 2 and is refused for that reason.
    ASSERT_TRUE(build_guarded_cascade_winner_v0(manager, fragment.candidates).has_value());
    const auto other = candidate(2, author(1), {A});
    EXPECT_EQ(build_guarded_cascade_winner_v0(manager, std::span(&other, 1)),
              tl::make_unexpected(Error{Error::TerminalsAfterDecisions{}}));
  }
}

TEST(GuardedWinner, Evaluation) {
  // Variable 0 is A, variable 1 is B: the winner tests A first and B only
  // where A fails.
  const GuardedCascadeFragmentV0 fragment =
      admitted({candidate(1, author(3), {A}), candidate(2, author(2), {B})});
  FirstWitnessManagerV0 manager = manager_for(fragment);
  ASSERT_EQ(manager.variable_order().names,
            (std::vector<std::string>{std::string(A), std::string(B)}));
  const uint32_t root = build_guarded_cascade_winner_v0(manager, fragment.candidates).value();
  struct Case {
    std::vector<uint8_t> assignment;
    FirstWitnessResult<std::optional<uint32_t>> expected;
  };
  // A too-short assignment is an error only when the walk reaches a variable it lacks, and the
  // error names that variable. With {0}, A fails and variable 1 is needed but absent, whereas {1}
  // already ends at declaration 1.
  const Case cases[] = {
      {{1}, winner(1)},     // a terminal before variable 1: no value needed
      {{2, 0}, winner(1)},  // any non-zero byte is true
      {{0, 1}, winner(2)},
      {{0, 0}, winner(std::nullopt)},
      {{0}, tl::make_unexpected(Error{Error::AssignmentTooShort{1}})},
      {{}, tl::make_unexpected(Error{Error::AssignmentTooShort{0}})},
  };
  for (const Case& c : cases) {
    // These cases have no names, so the printed assignment identifies a failing one.
    SCOPED_TRACE(::testing::PrintToString(c.assignment));
    EXPECT_EQ(evaluate_guarded_cascade_winner_v0(manager, root, c.assignment), c.expected);
  }
  const uint8_t any[] = {1, 1};
  EXPECT_EQ(evaluate_guarded_cascade_winner_v0(manager, 999, any),
            tl::make_unexpected(Error{Error::UnknownNode{999}}));
  EXPECT_EQ(guarded_cascade_winner_is_total_v0(manager, 999),
            tl::make_unexpected(Error{Error::UnknownNode{999}}));
}

TEST(FirstWitnessManager, ComputedTableIsBoundedFirstInFirstOut) {
  FirstWitnessManagerV0 manager(VariableOrderRegistrationV0::from_ordered(1, {"x", "y"}).value(),
                                {.cache_capacity = 2});
  const uint32_t ids[] = {1, 2, 3};
  ASSERT_TRUE(manager.register_declaration_terminals(ids).has_value());
  // Pairs that no shortcut decides: a decision first, a winner second.
  const uint32_t first = manager.choose(0, 0, 1).value();
  const auto pair = [&](uint32_t second) { return FirstWitnessOperandPairV0{first, second}; };
  // A planted result shows whether a pair is still cached: a lookup that
  // hits returns it instead of the real answer.
  constexpr uint32_t PLANTED = 0;
  manager.cache_insert(pair(2), PLANTED);
  // If this insertion moved pair(2) to the back of the queue, pair(3) would be the oldest when the
  // table fills, and the lookup expecting it below would fail.
  manager.cache_insert(pair(2), 1);  // known: keeps its result and its place
  manager.cache_insert(pair(3), PLANTED);
  manager.cache_insert(pair(4), PLANTED);  // full: the oldest, pair(2), goes
  EXPECT_EQ(manager.cache_size(), 2u);
  EXPECT_EQ(manager.choose_first_witness(first, 4), PLANTED);
  EXPECT_EQ(manager.choose_first_witness(first, 3), PLANTED);
  EXPECT_NE(manager.choose_first_witness(first, 2), PLANTED);
  // Two hits for three lookups: the one for pair(2) missed and had to be computed.
  EXPECT_EQ(manager.statistics().cache_hits, 2u);
  EXPECT_EQ(manager.cache_size(), 2u);

  FirstWitnessManagerV0 uncached(VariableOrderRegistrationV0::from_ordered(1, {"x"}).value(),
                                 {.cache_capacity = 0});
  // With a capacity of zero an insertion is dropped without an error, which the size checks below
  // confirm.
  uncached.cache_insert({0, 1}, 1);
  const uint32_t on_x = uncached.choose(0, 0, 1).value();
  EXPECT_EQ(uncached.cache_size(), 0u);
  // Where x fails, the first operand has no winner and the second supplies node 1; where x holds,
  // the first gives node 1 itself. Both branches agree, so the result is plain node 1, the same as
  // choosing between two equal children.
  EXPECT_EQ(uncached.choose_first_witness(on_x, 1), uncached.choose(0, 1, 1));
  EXPECT_EQ(uncached.cache_size(), 0u);
  EXPECT_EQ(uncached.statistics().cache_hits, 0u);
}

TEST(FirstWitnessManager, Shortcuts) {
  struct Case {
    const char* name;
    bool shortcuts;
    uint32_t first;
    uint32_t second;
    uint32_t result;
    // Counts the lookups in the computed table, which shows whether a case was decided directly:
    // zero means that the cache was not consulted.
    uint64_t lookups;
  };
  // Nodes: 0 no winner, 1 and 2 winners, 3 a decision.
  const Case cases[] = {
      {"a winner first", true, 1, 3, 1, 0},
      {"no winner second", true, 3, 0, 3, 0},
      {"the same operand", true, 3, 3, 3, 0},
      {"two terminals", false, 0, 2, 2, 0},
      {"a winner first, the long way", false, 1, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FirstWitnessManagerV0 manager(VariableOrderRegistrationV0::from_ordered(1, {"x"}).value(),
                                  {.shortcuts = c.shortcuts});
    const uint32_t one[] = {1};
    ASSERT_TRUE(manager.register_declaration_terminals(one).has_value());
    // Fixes the numbering the cases depend on: two initial nodes, the terminal for declaration 1
    // at index 2, then this decision.
    ASSERT_EQ(manager.choose(0, 0, 2), 3u);
    EXPECT_EQ(manager.choose_first_witness(c.first, c.second), c.result);
    EXPECT_EQ(manager.statistics().cache_lookups, c.lookups);
  }
}

// A conjunction of every possible variable makes a diagram as deep as the
// variable order allows; combining, evaluating and the totality test must
// walk it without a call per level.
TEST(GuardedWinner, DeepestDiagram) {
  std::vector<std::string> names;
  GuardedCascadeCandidateV0 deep = candidate(1, author(2));
  for (std::size_t i = 0; i < MAX_GUARDED_CONDITIONS; ++i) {
    names.push_back("@media (min-width: " + std::to_string(i) + "px)");
    deep.atoms.push_back(guarded_cascade_condition_atom_v0(names.back(), {0}));
  }
  // These candidates go to the builder without admission, so the list itself must run from
  // strongest to weakest. The unguarded second candidate catches every assignment the deep one
  // misses, which makes the winner total.
  const std::vector<GuardedCascadeCandidateV0> candidates = {deep, candidate(2, author(1)),
                                                             candidate(3, author(0), {names[0]})};
  FirstWitnessManagerV0 manager(VariableOrderRegistrationV0::from_ordered(1, names).value(), {});
  const auto root = build_guarded_cascade_winner_v0(manager, candidates);
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(guarded_cascade_winner_is_total_v0(manager, *root), true);
  std::vector<uint8_t> assignment(names.size(), 1);
  EXPECT_EQ(evaluate_guarded_cascade_winner_v0(manager, *root, assignment), winner(1));
  // Failing only the last condition makes the walk pass every level before it falls through to
  // declaration 2.
  assignment.back() = 0;
  EXPECT_EQ(evaluate_guarded_cascade_winner_v0(manager, *root, assignment), winner(2));
}

TEST(GuardedCascadeFragment, Admission) {
  const auto container = [](uint32_t id) {
    GuardedCascadeCandidateV0 c = candidate(id, author(9));
    c.atoms.push_back(guarded_cascade_condition_atom_v0("@container (min-width: 1px)", {0}));
    return c;
  };
  // Takes the candidate by value, so each case alters its own copy of an otherwise valid one.
  const auto with = [](GuardedCascadeCandidateV0 c, auto change) {
    change(c);
    return c;
  };
  // The container and layer conditions are listed on purpose, so those cases are rejected for
  // their kind and not for being outside the alphabet. C is left out for the opposite reason.
  const std::vector<std::string> alphabet = {std::string(A), "@container (min-width: 1px)",
                                             "@layer x"};
  struct Case {
    const char* name;
    std::vector<std::string> alphabet;
    std::vector<GuardedCascadeCandidateV0> candidates;
    Rejection::Variant expected;
  };
  // In the tie case, declarations 4 and 6 have the same key with another candidate between them,
  // and a condition on one of them does not resolve the tie. The last case shows that the checks
  // run candidate by candidate: the unknown condition of declaration 1 is reported before the
  // blocked state of declaration 2.
  const Case cases[] = {
      {"no candidates", alphabet, {}, Rejection::NoCandidates{}},
      {"another element",
       alphabet,
       {candidate(1, author(1)),
        with(candidate(2, author(2)), [](auto& c) { c.element_signature = "p"; })},
       Rejection::ElementSignatureMismatch{"div", "p"}},
      {"another property",
       alphabet,
       {candidate(1, author(1)),
        with(candidate(2, author(2)), [](auto& c) { c.property = "top"; })},
       Rejection::PropertyMismatch{"color", "top"}},
      {"blocked",
       alphabet,
       {with(candidate(1, author(1)), [](auto& c) { c.blocked = true; })},
       Rejection::BlockedCandidate{1}},
      {"blocking count",
       alphabet,
       {with(candidate(1, author(1)), [](auto& c) { c.blocking_count = 2; })},
       Rejection::BlockingCount{1, 2}},
      {"a repeated id",
       alphabet,
       {candidate(1, author(1)), candidate(1, author(2))},
       Rejection::DuplicateDeclaration{1}},
      {"equal keys",
       alphabet,
       {candidate(4, author(1)), candidate(5, author(2)), candidate(6, author(1), {A})},
       Rejection::CascadeKeyTie{4, 6}},
      {"a container condition, even in the alphabet",
       alphabet,
       {container(3)},
       Rejection::ContainerCondition{"@container (min-width: 1px)", 3}},
      {"another at-rule",
       alphabet,
       {with(
           candidate(1, author(1)),
           [](auto& c) { c.atoms.push_back(guarded_cascade_condition_atom_v0("@layer x", {0})); })},
       Rejection::UnsupportedCondition{"@layer x", 1}},
      {"numeric, outside the alphabet",
       {},
       {candidate(1, author(1), {A})},
       Rejection::NumericConditionOutsideAlphabet{std::string(A), 1}},
      {"outside the alphabet",
       {},
       {candidate(1, author(1), {C})},
       Rejection::ConditionOutsideAlphabet{std::string(C), 1}},
      {"the first failure in candidate order",
       alphabet,
       {candidate(1, author(1), {C}),
        with(candidate(2, author(2)), [](auto& c) { c.blocked = true; })},
       Rejection::ConditionOutsideAlphabet{std::string(C), 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GuardedCascadeFragmentV0::admit(c.alphabet, c.candidates),
              tl::make_unexpected(Rejection{c.expected}));
  }

  std::vector<std::string> too_many;
  // The inclusive bound produces one distinct label more than allowed. The candidate list is empty
  // as well, so the size of the alphabet must be checked before the missing candidates.
  for (std::size_t i = 0; i <= MAX_GUARDED_CONDITIONS; ++i) too_many.push_back(std::to_string(i));
  EXPECT_EQ(GuardedCascadeFragmentV0::admit(too_many, {}),
            tl::make_unexpected(Rejection{Rejection::AlphabetTooLarge{}}));
  // Swapping the last label for a second "0" keeps the length but brings the distinct labels down
  // to the limit, so admission gets as far as the empty candidate list.
  too_many.pop_back();
  too_many.push_back("0");  // a repeat does not count
  EXPECT_EQ(GuardedCascadeFragmentV0::admit(too_many, {}),
            tl::make_unexpected(Rejection{Rejection::NoCandidates{}}));
}

// Each key tests one rank against those below it. The important declaration 8 comes first despite
// its low layer, the higher layer of 7 beats the specificity of 5, and 6 comes last because its
// layer is lower, however specific it is. Declarations 2 and 3 differ only in scope.
TEST(GuardedCascadeFragment, RanksAndNormalises) {
  const auto keyed = [](uint32_t id, CascadeKey key) { return candidate(id, key); };
  const auto fragment = GuardedCascadeFragmentV0::admit(
      {"b", "a", "b"},
      {keyed(1, {.source_order = 9}), keyed(2, {.scope_proximity = 1, .source_order = 3}),
       keyed(3, {.scope_proximity = 0, .source_order = 3}), keyed(4, {.specificity = {0, 0, 1}}),
       keyed(5, {.specificity = {1, 0, 0}}), keyed(6, {.layer_rank = -1, .specificity = {5, 5, 5}}),
       keyed(7, {.layer_rank = 1}),
       keyed(8, {.level = CascadeLevel::AuthorImportant, .layer_rank = -3})});
  ASSERT_TRUE(fragment.has_value());
  std::vector<uint32_t> order;
  for (const auto& c : fragment->candidates) order.push_back(c.declaration_id);
  // A closer scope outranks a later source: 1 before 3 before 2.
  EXPECT_EQ(order, (std::vector<uint32_t>{8, 7, 5, 4, 1, 3, 2, 6}));
  // The alphabet is sorted and stripped of repeats, so {"b", "a", "b"} becomes {"a", "b"}.
  EXPECT_EQ(fragment->predicate(),
            (GuardedCascadeFragmentPredicateV0{.element_signature = "div",
                                               .property = "color",
                                               .condition_alphabet = {"a", "b"}}));
}

TEST(GuardedConditionAtom, KindAndNumeric) {
  struct Case {
    std::string key;
    std::vector<uint32_t> path;
    GuardedConditionKindV0 kind;
    bool numeric;
  };
  // The kind is taken from the start of the text without regard to case. A digit makes an at-rule
  // numeric even inside a name, as in base2, but the digit in [data-v2] does not count because
  // that text is no at-rule.
  const Case cases[] = {
      {"@media (min-width: 40em)", {0}, GuardedConditionKindV0::Media, true},
      {"@MEDIA print", {1, 0}, GuardedConditionKindV0::Media, false},
      {"@Supports (display: grid)", {0}, GuardedConditionKindV0::Supports, false},
      {"@container card (width > 1px)", {0}, GuardedConditionKindV0::Container, true},
      {"@layer base2", {0}, GuardedConditionKindV0::Other, true},
      {"[data-v2]", {}, GuardedConditionKindV0::Other, false},     // not an at-rule
      {"@mediaprint", {0}, GuardedConditionKindV0::Media, false},  // a prefix test only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto atom = guarded_cascade_condition_atom_v0(c.key, c.path);
    EXPECT_EQ(atom.key, c.key);
    EXPECT_EQ(atom.path, c.path);
    EXPECT_EQ(atom.condition_kind, c.kind);
    EXPECT_EQ(atom.numeric, c.numeric);
  }
}

TEST(VariableOrder, NestingPaths) {
  using Paths = std::vector<std::vector<std::vector<uint32_t>>>;
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> chains;
    Paths paths;
  };
  // A path is the parent's path plus the label's position among its siblings, numbered by first
  // appearance. So "@supports d" is the second child of "@media a" and gets {0, 1}, and meeting
  // "@media a" again returns {0}. The same label under another parent is a separate place, hence
  // three paths for "@media x".
  const Case cases[] = {
      {"none", {}, {}},
      {"siblings and nesting",
       {{"@media a", "@supports b"}, {"@media c"}, {"@media a", "@supports d"}, {"@media a"}, {}},
       {{{0}, {0, 0}}, {{1}}, {{0}, {0, 1}}, {{0}}, {}}},
      {"one label under two parents",
       {{"@media a", "@media x"}, {"@media b", "@media x"}, {"@media x"}},
       {{{0}, {0, 0}}, {{1}, {1, 0}}, {{2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(at_rule_nesting_dfs_paths_v0(c.chains), c.paths);
  }
}

TEST(VariableOrder, OfAFragment) {
  const auto at = [](std::string key, std::vector<uint32_t> path) {
    return guarded_cascade_condition_atom_v0(std::move(key), std::move(path));
  };
  // Assembled directly instead of through admission, which allows bare candidates and one label
  // with two paths. The outer condition appears at both {0} and {2}.
  GuardedCascadeFragmentV0 fragment{
      .candidates = {
          {.atoms = {at("@media inner", {0, 0}), at("@media outer", {0})}},
          {.atoms = {at("@supports z", {1}), at("@media b", {1})}},
          {.atoms = {at("@media outer", {2}), at("@media first", {})}},
      }};
  const auto order = at_rule_nesting_order_for_fragment_v0(fragment);
  ASSERT_TRUE(order.has_value());
  // Variables follow their paths, with an outer rule before what it contains: {} first, then {0},
  // {0, 0} and {1}. Equal paths fall back to text order, which puts "@media b" before "@supports
  // z". The outer condition is placed by {0}, since {2} would have put it last.
  EXPECT_EQ(order->names, (std::vector<std::string>{"@media first", "@media outer", "@media inner",
                                                    "@media b", "@supports z"}));
  EXPECT_EQ(order->variable_index("@media b"), 3);
  EXPECT_EQ(order->variable_index("@media none"), std::nullopt);
  EXPECT_EQ(order->order_kind, 1);

  // A repeated name keeps all its positions in the list, but looking it up gives the last one, 2
  // for x.
  const auto repeated = VariableOrderRegistrationV0::from_ordered(1, {"x", "y", "x"});
  ASSERT_TRUE(repeated.has_value());
  EXPECT_EQ(repeated->variable_index("x"), 2);
  EXPECT_EQ(repeated->names.size(), 3u);

  // Repeats count towards this limit, unlike in a fragment's alphabet, where only distinct labels
  // do. Exactly the maximum is still accepted, as the next check shows.
  EXPECT_EQ(VariableOrderRegistrationV0::from_ordered(
                1, std::vector<std::string>(MAX_GUARDED_CONDITIONS + 1, "v")),
            tl::make_unexpected(Error{Error::CapacityExceeded{}}));
  EXPECT_TRUE(VariableOrderRegistrationV0::from_ordered(
                  1, std::vector<std::string>(MAX_GUARDED_CONDITIONS, "v"))
                  .has_value());
}

// Works for any record that has a write_json overload, so one helper serves the authority and
// answer records alike.
std::string compact(const auto& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

TEST(GuardedWinnerRecords, Json) {
  using Rule = GuardedCascadeWinnerAuthorityRuleV0;
  using Answer = GuardedCascadeWinnerPlaneAnswerV0;
  const GuardedCascadeFragmentPredicateV0 predicate{
      .element_signature = "div.a", .property = "color", .condition_alphabet = {"@media x"}};
  EXPECT_EQ(compact(GuardedCascadeWinnerAuthorityV0{
                .rule = {Rule::CanonicalMtbddInsideFragment{predicate}},
                .root = 12,
                .winner_defined_for_all_assignments = true}),
            R"({"rule":{"kind":"canonicalMtbddInsideFragment","fragment":{"elementSignature":)"
            R"("div.a","property":"color","conditionAlphabet":["@media x"]}},"root":12,)"
            R"("winnerDefinedForAllAssignments":true})");
  // A default record falls back to the scenario sweep, with root 0 and no claim of totality, and
  // its rule carries no fragment.
  EXPECT_EQ(compact(GuardedCascadeWinnerAuthorityV0{}),
            R"({"rule":{"kind":"scenarioSweepOutsideFragment"},"root":0,)"
            R"("winnerDefinedForAllAssignments":false})");
  EXPECT_EQ(compact(Answer{Answer::NoWinner{}}), R"({"kind":"noWinner"})");
  // The id is larger than a signed 32-bit integer can hold, so writing it through a signed type
  // would print -2.
  EXPECT_EQ(compact(Answer{Answer::Declaration{4294967294u}}),
            R"({"kind":"declaration","declarationId":4294967294})");
}

}  // namespace
}  // namespace zavel_cascade::first_witness
