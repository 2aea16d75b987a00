// Guarded cascade winners: the winner of one property on one element as a
// function of the at-rule conditions ("@media", "@supports") that guard its
// declarations. Each distinct condition text is a boolean variable; for each
// assignment the winner is the highest-ranked declaration whose conditions
// all hold, or none. The function is a reduced, ordered, multi-terminal
// decision diagram whose leaves are declarations, built and combined in a
// `FirstWitnessManagerV0`.
//
// Invariants: in one manager a node is made once per (variable, low, high),
// never with equal children, and only over children of smaller id testing
// strictly larger variables, so two winner functions built in one manager
// over one variable order are equal exactly when their roots are the same id.
// The manager only grows, except its computed table, which holds at most
// `cache_capacity` entries and forgets the oldest first. No walk recurses:
// combining, evaluating and the totality test keep explicit stacks, so a
// diagram of any depth is handled without a deep call stack. Every operation
// returns its result or an error value; nothing here stops the program. A
// manager belongs to one thread at a time; the free functions are pure.
#pragma once

#include "zavel-cascade/src/model.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include <tl/expected.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_cascade::first_witness {

/// What kind of at-rule guards a declaration. Only media and supports
/// conditions take part in a guarded winner.
enum class GuardedConditionKindV0 : uint8_t { Media = 0, Supports = 1, Container = 2, Other = 3 };

/// One guarding condition of a declaration.
struct GuardedCascadeConditionAtomV0 {
  std::string key{};             // the trimmed condition text; names the variable
  std::vector<uint32_t> path{};  // the at-rule's nesting path; empty when not an at-rule
  bool numeric = false;          // the text holds an ASCII digit (at-rules only)
  GuardedConditionKindV0 condition_kind = GuardedConditionKindV0::Other;
  bool operator==(const GuardedCascadeConditionAtomV0&) const = default;
};

/// The atom of an already trimmed condition text at `path`: its kind from an
/// ASCII case-insensitive prefix test against "@media", then "@supports",
/// then "@container" (anything else is `Other`); numeric when the path is
/// non-empty (an at-rule) and the text holds an ASCII digit.
GuardedCascadeConditionAtomV0 guarded_cascade_condition_atom_v0(std::string key,
                                                                std::vector<uint32_t> path);

/// The declaration id no declaration may have: its terminal value would not
/// fit 32 bits.
inline constexpr uint32_t INVALID_DECLARATION_ID = 4294967295u;

/// One declaration that applies only when all its atoms hold. Callers set
/// `blocked` false and `blocking_count` 0 for a candidate they want admitted.
struct GuardedCascadeCandidateV0 {
  std::string element_signature{};  // canonical text of the matched element
  std::string property{};
  std::vector<GuardedCascadeConditionAtomV0> atoms{};
  model::CascadeKey key{};
  uint32_t declaration_id = 0;  // never `INVALID_DECLARATION_ID`
  uint32_t blocking_count = 0;
  bool blocked = false;
  bool operator==(const GuardedCascadeCandidateV0&) const = default;
};

/// A fragment's identity: element, property and condition alphabet. Written
/// {"elementSignature", "property", "conditionAlphabet"}.
struct GuardedCascadeFragmentPredicateV0 {
  std::string element_signature{};
  std::string property{};
  std::vector<std::string> condition_alphabet{};
  bool operator==(const GuardedCascadeFragmentPredicateV0&) const = default;
};

/// Why `GuardedCascadeFragmentV0::admit` refused; the variant's index is the
/// rejection's kind number (0 `NoCandidates` … 11 `AlphabetTooLarge`).
struct GuardedCascadeAdmissionRejection {
  struct NoCandidates {
    bool operator==(const NoCandidates&) const = default;
  };
  struct BlockedCandidate {
    uint32_t declaration_id = 0;
    bool operator==(const BlockedCandidate&) const = default;
  };
  struct BlockingCount {
    uint32_t declaration_id = 0;
    uint32_t count = 0;
    bool operator==(const BlockingCount&) const = default;
  };
  struct ContainerCondition {
    std::string atom_key{};
    uint32_t declaration_id = 0;
    bool operator==(const ContainerCondition&) const = default;
  };
  struct UnsupportedCondition {
    std::string atom_key{};
    uint32_t declaration_id = 0;
    bool operator==(const UnsupportedCondition&) const = default;
  };
  struct NumericConditionOutsideAlphabet {
    std::string atom_key{};
    uint32_t declaration_id = 0;
    bool operator==(const NumericConditionOutsideAlphabet&) const = default;
  };
  struct ConditionOutsideAlphabet {
    std::string atom_key{};
    uint32_t declaration_id = 0;
    bool operator==(const ConditionOutsideAlphabet&) const = default;
  };
  struct PropertyMismatch {
    std::string expected{};
    std::string found{};
    bool operator==(const PropertyMismatch&) const = default;
  };
  struct ElementSignatureMismatch {
    std::string expected{};
    std::string found{};
    bool operator==(const ElementSignatureMismatch&) const = default;
  };
  struct DuplicateDeclaration {
    uint32_t declaration_id = 0;
    bool operator==(const DuplicateDeclaration&) const = default;
  };
  struct CascadeKeyTie {
    uint32_t earlier_declaration_id = 0;
    uint32_t declaration_id = 0;
    bool operator==(const CascadeKeyTie&) const = default;
  };
  struct AlphabetTooLarge {
    bool operator==(const AlphabetTooLarge&) const = default;
  };
  using Variant = std::variant<NoCandidates, BlockedCandidate, BlockingCount, ContainerCondition,
                               UnsupportedCondition, NumericConditionOutsideAlphabet,
                               ConditionOutsideAlphabet, PropertyMismatch, ElementSignatureMismatch,
                               DuplicateDeclaration, CascadeKeyTie, AlphabetTooLarge>;
  Variant variant{NoCandidates{}};
  bool operator==(const GuardedCascadeAdmissionRejection&) const = default;
};

/// The most condition texts one fragment or one variable order may hold:
/// variables are 16-bit.
inline constexpr std::size_t MAX_GUARDED_CONDITIONS = 65536;

/// Candidates for one element and one property, every condition in the
/// alphabet, ranked highest precedence first.
struct GuardedCascadeFragmentV0 {
  std::string element_signature{};
  std::string property{};
  std::vector<std::string> condition_alphabet{};  // ascending bytes, no repeats
  std::vector<GuardedCascadeCandidateV0> candidates{};
  bool operator==(const GuardedCascadeFragmentV0&) const = default;

  /// The fragment of `candidates` over `condition_alphabet` (any order,
  /// repeats allowed), or the first reason to refuse: more than
  /// `MAX_GUARDED_CONDITIONS` distinct conditions, no candidate, then per
  /// candidate in the given order a different element or property than the
  /// first candidate's, `blocked`, a non-zero blocking count, a repeated id,
  /// a key equal to an earlier one's, and per atom a container condition,
  /// any other kind than media and supports, a key outside the alphabet.
  /// The candidates are then sorted stably by `compare_cascade_key_axes_v0`,
  /// greatest first.
  static tl::expected<GuardedCascadeFragmentV0, GuardedCascadeAdmissionRejection>
  admit(std::vector<std::string> condition_alphabet,
        std::vector<GuardedCascadeCandidateV0> candidates);

  GuardedCascadeFragmentPredicateV0 predicate() const;
};

/// Why a decision-diagram operation failed.
struct FirstWitnessErrorV0 {
  struct UnknownNode {
    uint32_t node = 0;
    bool operator==(const UnknownNode&) const = default;
  };
  struct VariableOrderViolation {
    uint16_t variable = 0;
    uint16_t child_variable = 0;
    bool operator==(const VariableOrderViolation&) const = default;
  };
  struct CapacityExceeded {  // ids past 32 bits, variables past 65536, ordinals past 32 bits
    bool operator==(const CapacityExceeded&) const = default;
  };
  struct InvalidDeclarationId {
    uint32_t declaration_id = 0;
    bool operator==(const InvalidDeclarationId&) const = default;
  };
  struct TerminalsAfterDecisions {
    bool operator==(const TerminalsAfterDecisions&) const = default;
  };
  struct UnregisteredDeclaration {
    uint32_t declaration_id = 0;
    bool operator==(const UnregisteredDeclaration&) const = default;
  };
  struct AssignmentTooShort {
    uint16_t variable = 0;
    bool operator==(const AssignmentTooShort&) const = default;
  };
  struct UnknownVariable {
    std::string atom_key{};
    bool operator==(const UnknownVariable&) const = default;
  };
  using Variant = std::variant<UnknownNode, VariableOrderViolation, CapacityExceeded,
                               InvalidDeclarationId, TerminalsAfterDecisions,
                               UnregisteredDeclaration, AssignmentTooShort, UnknownVariable>;
  Variant variant{CapacityExceeded{}};
  bool operator==(const FirstWitnessErrorV0&) const = default;
};

template <class T> using FirstWitnessResult = tl::expected<T, FirstWitnessErrorV0>;

/// The nesting paths of at-rule chains (each outermost first): the at-rules
/// form a tree keyed by their label lists, each tree node numbers its
/// distinct child labels 0, 1, … in order of first appearance over all
/// chains, and the k-th at-rule of a chain gets the first k ordinals. One
/// list of paths per chain. `CapacityExceeded` for an ordinal past 32 bits.
FirstWitnessResult<std::vector<std::vector<std::vector<uint32_t>>>>
at_rule_nesting_dfs_paths_v0(const std::vector<std::vector<std::string>>& chains);

/// A condition key and its nesting path, sorted by path then key to order the
/// variables.
struct AtRuleNestingOrderAtomV0 {
  std::string key{};
  std::vector<uint32_t> path{};
  bool operator==(const AtRuleNestingOrderAtomV0&) const = default;
};

/// Variable i is `names[i]`.
struct VariableOrderRegistrationV0 {
  std::vector<std::string> names{};
  std::map<std::string, uint16_t, std::less<>> index{};
  uint8_t order_kind = 1;  // 1: at-rule nesting order, what every caller passes
  bool operator==(const VariableOrderRegistrationV0&) const = default;

  /// The registration of `names` in order; a name given twice is indexed at
  /// its later position. `CapacityExceeded` past `MAX_GUARDED_CONDITIONS`.
  static FirstWitnessResult<VariableOrderRegistrationV0>
  from_ordered(uint8_t order_kind, std::vector<std::string> names);

  std::optional<uint16_t> variable_index(std::string_view name) const;
};

/// The fragment's variables: every atom's (key, path), candidates and atoms in
/// order, sorted stably by path then key bytes, each key at its first place.
/// Outer at-rule conditions come before the conditions nested in them.
FirstWitnessResult<VariableOrderRegistrationV0>
at_rule_nesting_order_for_fragment_v0(const GuardedCascadeFragmentV0& fragment);

/// One node: a tag word (low 16 bits 0 terminal, 1 decision; high 16 bits
/// the decision's variable), then `low` and `high`. A terminal keeps its
/// value in `low`: 0 is no winner, d + 1 is declaration d.
struct FirstWitnessNodeV0 {
  uint32_t tag = 0;
  uint32_t low = 0;
  uint32_t high = 0;
  bool operator==(const FirstWitnessNodeV0&) const = default;
};
static_assert(sizeof(FirstWitnessNodeV0) == 12, "a node is three 32-bit words");

/// The node id of the no-winner terminal, present in every manager.
inline constexpr uint32_t NO_WINNER_NODE = 0;

struct FirstWitnessManagerConfigV0 {
  std::size_t cache_capacity = 4096;  // computed-table entries; 0 turns the table off
  bool shortcuts = true;              // answer trivially decided pairs without a step down
  bool operator==(const FirstWitnessManagerConfigV0&) const = default;
};

struct FirstWitnessStatisticsV0 {
  uint64_t choose_calls = 0;
  uint64_t first_witness_steps = 0;
  uint64_t cache_lookups = 0;
  uint64_t cache_hits = 0;
  bool operator==(const FirstWitnessStatisticsV0&) const = default;
};

/// An operand pair of `choose_first_witness`, the computed table's key.
struct FirstWitnessOperandPairV0 {
  uint32_t first = 0;
  uint32_t second = 0;
  bool operator==(const FirstWitnessOperandPairV0&) const = default;
};

/// The node store and its tables for one computation. Main-thread only (one
/// thread at a time); discard it when the computation ends. A new manager
/// holds node 0, no winner, and node 1, declaration 0.
class FirstWitnessManagerV0 {
public:
  FirstWitnessManagerV0(VariableOrderRegistrationV0 registration,
                        FirstWitnessManagerConfigV0 config);

  /// Adds a terminal for each declaration that has none, in ascending id
  /// order. Nothing changes when all have one. `InvalidDeclarationId` for
  /// `INVALID_DECLARATION_ID`; `TerminalsAfterDecisions` when a new terminal
  /// is needed after a decision node exists (terminals must come first so
  /// that children always have smaller ids).
  FirstWitnessResult<void>
  register_declaration_terminals(std::span<const uint32_t> declaration_ids);

  /// The terminal of `declaration_id`: `InvalidDeclarationId`, or
  /// `UnregisteredDeclaration` when it has none.
  FirstWitnessResult<uint32_t> declaration_terminal(uint32_t declaration_id) const;

  /// The node testing `variable`: `high` where it holds, `low` where not.
  /// `low` itself when both are equal; the existing node when one was made
  /// before. `UnknownNode` for a child not in the store;
  /// `VariableOrderViolation` when a child tests a variable not greater than
  /// `variable`.
  FirstWitnessResult<uint32_t> choose(uint16_t variable, uint32_t low, uint32_t high);

  /// The function that gives `first`'s winner where it has one and
  /// `second`'s elsewhere. `UnknownNode` for an operand not in the store.
  /// Walks both diagrams with an explicit stack; nodes made before a failure
  /// stay valid.
  FirstWitnessResult<uint32_t> choose_first_witness(uint32_t first, uint32_t second);

  /// Records `node` as the result of `pair` unless the pair is known (it
  /// then keeps its old result and its place); evicts the oldest entries
  /// while the table is full. Does nothing with capacity 0.
  void cache_insert(FirstWitnessOperandPairV0 pair, uint32_t node);

  /// The store, indexed by node id; valid until the next call that adds.
  std::span<const FirstWitnessNodeV0> nodes() const { return nodes_; }
  const VariableOrderRegistrationV0& variable_order() const { return registration_; }
  const FirstWitnessManagerConfigV0& config() const { return config_; }
  const FirstWitnessStatisticsV0& statistics() const { return statistics_; }
  std::size_t cache_size() const { return computed_.size(); }

private:
  struct UniqueKey {
    uint16_t variable = 0;
    uint32_t low = 0;
    uint32_t high = 0;
    bool operator==(const UniqueKey&) const = default;
  };
  struct UniqueKeyHash {
    std::size_t operator()(const UniqueKey& key) const;
  };

  // The node id the next appended node gets, or `CapacityExceeded`.
  FirstWitnessResult<uint32_t> next_node_id() const;
  // The answer of a pair that needs no step down, or none.
  std::optional<uint32_t> decided_pair(uint32_t first, uint32_t second) const;

  VariableOrderRegistrationV0 registration_;
  FirstWitnessManagerConfigV0 config_;
  FirstWitnessStatisticsV0 statistics_{};
  std::vector<FirstWitnessNodeV0> nodes_;
  std::map<uint32_t, uint32_t> terminals_;  // terminal value -> node id
  std::unordered_map<UniqueKey, uint32_t, UniqueKeyHash> unique_;
  std::unordered_map<uint64_t, uint32_t> computed_;  // packed operand pair -> result
  std::deque<uint64_t> computed_queue_;              // insertion order, oldest first
  bool has_decisions_ = false;
};

/// The winner function of `candidates`, highest precedence first (a
/// fragment's candidates, or any list in that order): registers their
/// terminals, then lets each candidate claim, under the conjunction of its
/// conditions, what no earlier one claimed. A candidate without atoms claims
/// everything left. `UnknownVariable` for an atom outside the manager's
/// variable order; a second build that needs new terminals fails with
/// `TerminalsAfterDecisions`.
FirstWitnessResult<uint32_t>
build_guarded_cascade_winner_v0(FirstWitnessManagerV0& manager,
                                std::span<const GuardedCascadeCandidateV0> candidates);

/// The winning declaration under `assignment` (one byte per variable, by
/// index; non-zero is true), or none. `AssignmentTooShort` when a tested
/// variable is past the end; a path that reaches a terminal first needs no
/// more values.
FirstWitnessResult<std::optional<uint32_t>>
evaluate_guarded_cascade_winner_v0(const FirstWitnessManagerV0& manager, uint32_t root,
                                   std::span<const uint8_t> assignment);

/// Whether every assignment has a winner: no-winner is unreachable from
/// `root`. Every path of a reduced ordered diagram is realisable, so this is
/// exact.
FirstWitnessResult<bool> guarded_cascade_winner_is_total_v0(const FirstWitnessManagerV0& manager,
                                                            uint32_t root);

/// How a guarded winner was established. Written {"kind":
/// "scenarioSweepOutsideFragment"} or {"kind": "canonicalMtbddInsideFragment",
/// "fragment": predicate}.
struct GuardedCascadeWinnerAuthorityRuleV0 {
  struct ScenarioSweepOutsideFragment {
    bool operator==(const ScenarioSweepOutsideFragment&) const = default;
  };
  struct CanonicalMtbddInsideFragment {
    GuardedCascadeFragmentPredicateV0 fragment{};
    bool operator==(const CanonicalMtbddInsideFragment&) const = default;
  };
  std::variant<ScenarioSweepOutsideFragment, CanonicalMtbddInsideFragment> variant{};
  bool operator==(const GuardedCascadeWinnerAuthorityRuleV0&) const = default;
};

/// Written {"rule", "root", "winnerDefinedForAllAssignments"}.
struct GuardedCascadeWinnerAuthorityV0 {
  GuardedCascadeWinnerAuthorityRuleV0 rule{};
  uint32_t root = 0;  // node id in the manager that built it
  bool winner_defined_for_all_assignments = false;
  bool operator==(const GuardedCascadeWinnerAuthorityV0&) const = default;
};

/// The answer for one assignment. Written {"kind": "noWinner"} or
/// {"kind": "declaration", "declarationId": n}.
struct GuardedCascadeWinnerPlaneAnswerV0 {
  struct NoWinner {
    bool operator==(const NoWinner&) const = default;
  };
  struct Declaration {
    uint32_t declaration_id = 0;
    bool operator==(const Declaration&) const = default;
  };
  std::variant<NoWinner, Declaration> variant{};
  bool operator==(const GuardedCascadeWinnerPlaneAnswerV0&) const = default;
};

void write_json(json_writer::JsonSink& sink, const GuardedCascadeFragmentPredicateV0& predicate);
void write_json(json_writer::JsonSink& sink, const GuardedCascadeWinnerAuthorityRuleV0& rule);
void write_json(json_writer::JsonSink& sink, const GuardedCascadeWinnerAuthorityV0& authority);
void write_json(json_writer::JsonSink& sink, const GuardedCascadeWinnerPlaneAnswerV0& answer);

}  // namespace zavel_cascade::first_witness
