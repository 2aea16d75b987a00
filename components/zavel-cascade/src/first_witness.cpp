/*
 * Turns guarded declarations into a shared decision diagram and answers questions about it.
 * Admission checks the candidates and ranks them, the nesting order then numbers their conditions,
 * and a manager is constructed over that numbering. The build registers every terminal first,
 * makes one chain of tests per candidate and folds the chains together in rank order, giving a
 * root id. Evaluation and the totality test only read the manager's node vector from that root.
 * Node ids are indices into that vector, so a root has meaning only with the manager that made it.
 */
#include "zavel-cascade/src/first_witness.hpp"

#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <set>
#include <tuple>
#include <utility>

namespace zavel_cascade::first_witness {
namespace {

using Rejection = GuardedCascadeAdmissionRejection;

// A terminal has no variable, so its whole tag word is zero. A decision on variable 3 has the tag
// 0x00030001.
constexpr uint32_t TERMINAL_TAG = 0;
constexpr uint32_t DECISION_TAG = 1;

FirstWitnessErrorV0 error(FirstWitnessErrorV0::Variant variant) { return {std::move(variant)}; }

tl::unexpected<Rejection> reject(Rejection::Variant variant) {
  return tl::make_unexpected(Rejection{std::move(variant)});
}

// The mask is needed because the upper half holds the variable: comparing the whole word would
// recognise decisions on variable 0 only.
bool is_decision(const FirstWitnessNodeV0& node) { return (node.tag & 0xFFFFu) == DECISION_TAG; }

// Meaningful for decisions only. A terminal would yield 0, which is also a real variable, so
// callers test is_decision first.
uint16_t variable_of(const FirstWitnessNodeV0& node) {
  return static_cast<uint16_t>(node.tag >> 16);
}

// Order matters: (1, 2) packs to 0x0000000100000002 and (2, 1) to 0x0000000200000001. The two must
// stay distinct because swapping the operands of a first-witness combination can change the
// winner.
uint64_t pack_pair(uint32_t first, uint32_t second) {
  return (uint64_t{first} << 32) | uint64_t{second};
}

// The first reason to refuse one atom of `declaration_id`, if any.
std::optional<Rejection::Variant>
atom_rejection(const GuardedCascadeConditionAtomV0& atom, uint32_t declaration_id,
               const std::set<std::string, std::less<>>& alphabet) {
  // The kind is judged before the alphabet, so a container condition is refused even when its key
  // is listed there.
  switch (atom.condition_kind) {
  case GuardedConditionKindV0::Container:
    return Rejection::ContainerCondition{atom.key, declaration_id};
  case GuardedConditionKindV0::Other:
    return Rejection::UnsupportedCondition{atom.key, declaration_id};
  case GuardedConditionKindV0::Media:
  case GuardedConditionKindV0::Supports:
    break;
  }
  if (alphabet.contains(atom.key)) return std::nullopt;
  // The numeric flag only selects which rejection is reported; a numeric condition found in the
  // alphabet has already been accepted above.
  if (atom.numeric) return Rejection::NumericConditionOutsideAlphabet{atom.key, declaration_id};
  return Rejection::ConditionOutsideAlphabet{atom.key, declaration_id};
}

}  // namespace

// For example, "@MEDIA (min-width: 600px)" with path {0} becomes a numeric Media atom; with an
// empty path it is still Media, but not numeric.
GuardedCascadeConditionAtomV0 guarded_cascade_condition_atom_v0(std::string key,
                                                                std::vector<uint32_t> path) {
  const zavel_syntax::keyword::CssKeywordText text(key);
  GuardedConditionKindV0 kind = GuardedConditionKindV0::Other;
  if (text.strip_prefix("@media")) {
    kind = GuardedConditionKindV0::Media;
  } else if (text.strip_prefix("@supports")) {
    kind = GuardedConditionKindV0::Supports;
  } else if (text.strip_prefix("@container")) {
    kind = GuardedConditionKindV0::Container;
  }
  // Computed before the return statement because it reads both the key and the path, which are
  // moved from there.
  const bool numeric = !path.empty() && std::any_of(key.begin(), key.end(), [](char byte) {
    return byte >= '0' && byte <= '9';
  });
  return {
      .key = std::move(key), .path = std::move(path), .numeric = numeric, .condition_kind = kind};
}

tl::expected<GuardedCascadeFragmentV0, GuardedCascadeAdmissionRejection>
GuardedCascadeFragmentV0::admit(std::vector<std::string> condition_alphabet,
                                std::vector<GuardedCascadeCandidateV0> candidates) {
  // The set sorts the conditions and drops repeats, so the size limit below counts distinct texts.
  std::set<std::string, std::less<>> alphabet(std::make_move_iterator(condition_alphabet.begin()),
                                              std::make_move_iterator(condition_alphabet.end()));
  // Exactly 65536 conditions pass, since their indices 0 to 65535 still fit 16 bits.
  if (alphabet.size() > MAX_GUARDED_CONDITIONS) return reject(Rejection::AlphabetTooLarge{});
  if (candidates.empty()) return reject(Rejection::NoCandidates{});

  // These references point into the first candidate, against which all others are compared. They
  // hold through the loop because the vector is not changed there.
  const std::string& signature = candidates.front().element_signature;
  const std::string& property = candidates.front().property;
  std::set<uint32_t> seen_ids;
  // Keys ordered by the cascade's total order, so an equal key is found in
  // logarithmic time; each maps to the first declaration that had it.
  std::map<model::CascadeKey, uint32_t> seen_keys;
  for (const GuardedCascadeCandidateV0& candidate : candidates) {
    const uint32_t id = candidate.declaration_id;
    if (candidate.element_signature != signature) {
      return reject(Rejection::ElementSignatureMismatch{signature, candidate.element_signature});
    }
    if (candidate.property != property) {
      return reject(Rejection::PropertyMismatch{property, candidate.property});
    }
    if (candidate.blocked) return reject(Rejection::BlockedCandidate{id});
    if (candidate.blocking_count != 0) {
      return reject(Rejection::BlockingCount{id, candidate.blocking_count});
    }
    if (!seen_ids.insert(id).second) return reject(Rejection::DuplicateDeclaration{id});
    // emplace leaves an existing entry alone, so tie refers to the earlier declaration. If ids 5
    // and 9 arrive in that order with equal keys, the rejection is CascadeKeyTie{5, 9}.
    const auto [tie, inserted] = seen_keys.emplace(candidate.key, id);
    if (!inserted) return reject(Rejection::CascadeKeyTie{tie->second, id});
    for (const GuardedCascadeConditionAtomV0& atom : candidate.atoms) {
      if (auto rejection = atom_rejection(atom, id, alphabet)) return reject(std::move(*rejection));
    }
  }

  // Greatest key first is the order the winner build relies on: there an earlier candidate takes
  // precedence over a later one.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const GuardedCascadeCandidateV0& a, const GuardedCascadeCandidateV0& b) {
                     return model::compare_cascade_key_axes_v0(a.key, b.key) > 0;
                   });
  // After the sort the two references may name a different candidate's strings, but the loop
  // proved all of them equal. They are copied here, before the vector is moved away.
  GuardedCascadeFragmentV0 fragment{.element_signature = signature, .property = property};
  // Iterating the set yields ascending, distinct texts, which is what the field promises.
  fragment.condition_alphabet.assign(std::make_move_iterator(alphabet.begin()),
                                     std::make_move_iterator(alphabet.end()));
  fragment.candidates = std::move(candidates);
  return fragment;
}

GuardedCascadeFragmentPredicateV0 GuardedCascadeFragmentV0::predicate() const {
  return {.element_signature = element_signature,
          .property = property,
          .condition_alphabet = condition_alphabet};
}

// Chains {A, B}, {A, C} and {D} give {0}, {0,0} for the first, {0}, {0,1} for the second and {1}
// for the third: A is shared, B and C are its children 0 and 1, and D is the root's child 1.
FirstWitnessResult<std::vector<std::vector<std::vector<uint32_t>>>>
at_rule_nesting_dfs_paths_v0(const std::vector<std::vector<std::string>>& chains) {
  // The at-rule tree as a trie: node 0 is the root; each edge is a (parent,
  // label) pair leading to a child node and carrying the child's ordinal.
  struct Child {
    std::size_t node = 0;
    uint32_t ordinal = 0;
  };
  // The labels are views into the caller's chains, which outlive this map, so no text is copied.
  std::map<std::pair<std::size_t, std::string_view>, Child> children;
  // Indexed by trie node; its length doubles as the next free node number, so it must grow by one
  // for each node made.
  std::vector<uint64_t> child_counts{0};
  std::vector<std::vector<std::vector<uint32_t>>> paths;
  paths.reserve(chains.size());
  for (const std::vector<std::string>& chain : chains) {
    std::vector<std::vector<uint32_t>>& chain_paths = paths.emplace_back();
    std::vector<uint32_t> path;
    std::size_t node = 0;
    for (const std::string& label : chain) {
      auto found = children.find({node, label});
      if (found == children.end()) {
        // The count is 64 bits wide so that it can pass the 32-bit limit and be noticed. Ordinal
        // 4294967295 is still given out; the next one fails.
        if (child_counts[node] > std::numeric_limits<uint32_t>::max()) {
          return tl::make_unexpected(error(FirstWitnessErrorV0::CapacityExceeded{}));
        }
        // Reads the vector's length before the push below extends it, so the child's number
        // matches the slot it then gets.
        const Child child{.node = child_counts.size(),
                          .ordinal = static_cast<uint32_t>(child_counts[node]++)};
        child_counts.push_back(0);
        found = children.emplace(std::pair{node, std::string_view(label)}, child).first;
      }
      node = found->second.node;
      path.push_back(found->second.ordinal);
      // Stores a copy of the path so far, one per at-rule, outermost first. An empty chain keeps
      // an empty list, so results stay aligned with the input.
      chain_paths.push_back(path);
    }
  }
  return paths;
}

FirstWitnessResult<VariableOrderRegistrationV0>
VariableOrderRegistrationV0::from_ordered(uint8_t order_kind, std::vector<std::string> names) {
  // This bound is what makes the narrowing cast in the loop lossless: the largest index is 65535.
  if (names.size() > MAX_GUARDED_CONDITIONS) {
    return tl::make_unexpected(error(FirstWitnessErrorV0::CapacityExceeded{}));
  }
  VariableOrderRegistrationV0 registration{.order_kind = order_kind};
  for (std::size_t i = 0; i < names.size(); ++i) {
    // For names a, b, a the index holds a at 2 and b at 1, while the names vector keeps all three
    // entries.
    registration.index.insert_or_assign(names[i], static_cast<uint16_t>(i));
  }
  registration.names = std::move(names);
  return registration;
}

// The map's transparent comparator lets the view be looked up without building a string.
std::optional<uint16_t> VariableOrderRegistrationV0::variable_index(std::string_view name) const {
  const auto found = index.find(name);
  if (found == index.end()) return std::nullopt;
  return found->second;
}

FirstWitnessResult<VariableOrderRegistrationV0>
at_rule_nesting_order_for_fragment_v0(const GuardedCascadeFragmentV0& fragment) {
  std::vector<AtRuleNestingOrderAtomV0> atoms;
  for (const GuardedCascadeCandidateV0& candidate : fragment.candidates) {
    for (const GuardedCascadeConditionAtomV0& atom : candidate.atoms) {
      atoms.push_back({.key = atom.key, .path = atom.path});
    }
  }
  std::stable_sort(atoms.begin(), atoms.end(),
                   [](const AtRuleNestingOrderAtomV0& a, const AtRuleNestingOrderAtomV0& b) {
                     // Vectors compare lexicographically, so {0} precedes {0,1}, which precedes
                     // {1}, and an empty path comes first. An outer at-rule thus gets a smaller
                     // variable and is tested nearer the root.
                     return std::tie(a.path, a.key) < std::tie(b.path, b.key);
                   });
  // Holds views of the keys in the atoms vector, which is no longer modified once sorted.
  std::set<std::string_view> kept;
  std::vector<std::string> names;
  for (const AtRuleNestingOrderAtomV0& atom : atoms) {
    // A key found at both {0} and {1,0} is kept for {0} only, so equal texts share one variable.
    if (kept.insert(atom.key).second) names.push_back(atom.key);
  }
  return VariableOrderRegistrationV0::from_ordered(1, std::move(names));
}

std::size_t FirstWitnessManagerV0::UniqueKeyHash::operator()(const UniqueKey& key) const {
  // Mixes the three words with a 64-bit multiplicative step each; the
  // children of fresh nodes are dense small ids, which plain xor would
  // cluster.
  uint64_t hash = key.variable;
  hash = (hash ^ key.low) * 0x9E3779B97F4A7C15ull;
  hash = (hash ^ key.high) * 0xC2B2AE3D27D4EB4Full;
  // Multiplication carries information upwards only; folding the high bits back down lets them
  // affect the low bits as well.
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

FirstWitnessManagerV0::FirstWitnessManagerV0(VariableOrderRegistrationV0 registration,
                                             FirstWitnessManagerConfigV0 config)
    : registration_(std::move(registration)), config_(config) {
  // The push order fixes the ids: the no-winner terminal must land at index 0 to match
  // NO_WINNER_NODE, and the terminal table below repeats both positions.
  nodes_.push_back({.tag = TERMINAL_TAG, .low = 0});
  nodes_.push_back({.tag = TERMINAL_TAG, .low = 1});
  terminals_ = {{0, 0}, {1, 1}};
}

// The id is the current length, so it is right only if the caller appends exactly one node before
// asking again.
FirstWitnessResult<uint32_t> FirstWitnessManagerV0::next_node_id() const {
  if (nodes_.size() > std::numeric_limits<uint32_t>::max()) {
    return tl::make_unexpected(error(FirstWitnessErrorV0::CapacityExceeded{}));
  }
  return static_cast<uint32_t>(nodes_.size());
}

FirstWitnessResult<void>
FirstWitnessManagerV0::register_declaration_terminals(std::span<const uint32_t> declaration_ids) {
  // A sorted set makes the new ids independent of the input order and of repeats. In a new
  // manager, ids 7, 0, 3, 7 add value 4 as node 2 and value 8 as node 3; declaration 0 already has
  // node 1.
  std::set<uint32_t> missing;
  for (const uint32_t id : declaration_ids) {
    // Adding one to this id would wrap to 0, the value that means no winner. All ids are checked
    // before the first node is added.
    if (id == INVALID_DECLARATION_ID) {
      return tl::make_unexpected(error(FirstWitnessErrorV0::InvalidDeclarationId{id}));
    }
    if (!terminals_.contains(id + 1)) missing.insert(id + 1);
  }
  // Tested ahead of the decision check so that registering known declarations again succeeds even
  // after decisions exist.
  if (missing.empty()) return {};
  if (has_decisions_) {
    return tl::make_unexpected(error(FirstWitnessErrorV0::TerminalsAfterDecisions{}));
  }
  for (const uint32_t value : missing) {
    auto id = next_node_id();
    if (!id) return tl::make_unexpected(id.error());
    nodes_.push_back({.tag = TERMINAL_TAG, .low = value});
    terminals_.emplace(value, *id);
  }
  return {};
}

FirstWitnessResult<uint32_t>
FirstWitnessManagerV0::declaration_terminal(uint32_t declaration_id) const {
  if (declaration_id == INVALID_DECLARATION_ID) {
    return tl::make_unexpected(error(FirstWitnessErrorV0::InvalidDeclarationId{declaration_id}));
  }
  const auto found = terminals_.find(declaration_id + 1);
  if (found == terminals_.end()) {
    return tl::make_unexpected(error(FirstWitnessErrorV0::UnregisteredDeclaration{declaration_id}));
  }
  return found->second;
}

FirstWitnessResult<uint32_t> FirstWitnessManagerV0::choose(uint16_t variable, uint32_t low,
                                                           uint32_t high) {
  ++statistics_.choose_calls;
  // Both ids are range-checked before either is used as an index in the next loop.
  for (const uint32_t child : {low, high}) {
    if (child >= nodes_.size()) {
      return tl::make_unexpected(error(FirstWitnessErrorV0::UnknownNode{child}));
    }
  }
  for (const uint32_t child : {low, high}) {
    const FirstWitnessNodeV0& node = nodes_[child];
    // Keeps variables strictly rising from the root down, which the walks depend on. Terminals
    // test nothing and are accepted under any variable.
    if (is_decision(node) && variable_of(node) <= variable) {
      return tl::make_unexpected(
          error(FirstWitnessErrorV0::VariableOrderViolation{variable, variable_of(node)}));
    }
  }
  // A test whose outcomes agree decides nothing, so no node is made. Since this follows the
  // checks, a misplaced child is still an error even when both children are equal.
  if (low == high) return low;
  const UniqueKey key{.variable = variable, .low = low, .high = high};
  // Reusing the node keeps ids canonical: the same variable and children yield the same id, so
  // equal functions can be compared by id.
  if (const auto found = unique_.find(key); found != unique_.end()) return found->second;
  auto id = next_node_id();
  if (!id) return id;
  nodes_.push_back({.tag = (uint32_t{variable} << 16) | DECISION_TAG, .low = low, .high = high});
  unique_.emplace(key, *id);
  has_decisions_ = true;
  return id;
}

// With shortcuts, the first operand is the answer if both are the same, if it is a declaration's
// terminal, or if the second has no winner anywhere. Without them only two terminals are decided
// here; longer walks reach the same node through choose.
std::optional<uint32_t> FirstWitnessManagerV0::decided_pair(uint32_t first, uint32_t second) const {
  const FirstWitnessNodeV0& a = nodes_[first];
  const FirstWitnessNodeV0& b = nodes_[second];
  if (config_.shortcuts &&
      (first == second || (!is_decision(a) && a.low != 0) || second == NO_WINNER_NODE)) {
    return first;
  }
  // Reads the terminal's value, not its id: zero means the first operand has no winner, so the
  // second one answers.
  if (!is_decision(a) && !is_decision(b)) return a.low != 0 ? first : second;
  return std::nullopt;
}

FirstWitnessResult<uint32_t> FirstWitnessManagerV0::choose_first_witness(uint32_t first,
                                                                         uint32_t second) {
  for (const uint32_t operand : {first, second}) {
    if (operand >= nodes_.size()) {
      return tl::make_unexpected(error(FirstWitnessErrorV0::UnknownNode{operand}));
    }
  }
  // One frame per pair under way: its cofactors once split, and the result of
  // its low side once that is known. The stack is as deep as the variable
  // order at most, and lives on the heap.
  struct Frame {
    uint32_t first = 0;
    uint32_t second = 0;
    uint16_t variable = 0;
    uint8_t stage = 0;  // 0 unsplit, 1 low side under way, 2 high side under way
    uint32_t first_low = 0, first_high = 0, second_low = 0, second_high = 0;
    uint32_t low_result = 0;
  };
  // Each frame goes through three stages: split the pair, collect the low answer, then collect the
  // high answer and join both. The variable result passes an answer from a popped frame to the one
  // beneath it.
  std::vector<Frame> stack{{.first = first, .second = second}};
  uint32_t result = NO_WINNER_NODE;  // the answer of the frame popped last
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.stage == 0) {
      ++statistics_.first_witness_steps;
      if (const auto decided = decided_pair(frame.first, frame.second)) {
        result = *decided;
        stack.pop_back();
        continue;
      }
      ++statistics_.cache_lookups;
      const auto hit = computed_.find(pack_pair(frame.first, frame.second));
      if (hit != computed_.end()) {
        ++statistics_.cache_hits;
        result = hit->second;
        stack.pop_back();
        continue;
      }
      const FirstWitnessNodeV0 a = nodes_[frame.first];
      const FirstWitnessNodeV0 b = nodes_[frame.second];
      // The undecided pair holds at least one decision, so this placeholder is replaced by a real
      // variable or equals it.
      uint16_t top = std::numeric_limits<uint16_t>::max();
      if (is_decision(a)) top = variable_of(a);
      if (is_decision(b)) top = std::min(top, variable_of(b));
      // Only an operand testing the top variable is split; the other goes whole to both sides. If
      // the first tests 1 and the second tests 3, the first is replaced by its children while the
      // second stays as it is.
      const bool split_a = is_decision(a) && variable_of(a) == top;
      const bool split_b = is_decision(b) && variable_of(b) == top;
      frame.variable = top;
      frame.first_low = split_a ? a.low : frame.first;
      frame.first_high = split_a ? a.high : frame.first;
      frame.second_low = split_b ? b.low : frame.second;
      frame.second_high = split_b ? b.high : frame.second;
      // The stage is advanced before the push, because the push may move the stack's storage and
      // leave the reference invalid.
      frame.stage = 1;
      const Frame low_side{.first = frame.first_low, .second = frame.second_low};
      stack.push_back(low_side);  // `frame` may dangle from here on
    } else if (frame.stage == 1) {
      // At this point result is the low side's answer; it must be saved before the high side
      // overwrites it.
      frame.low_result = result;
      frame.stage = 2;
      const Frame high_side{.first = frame.first_high, .second = frame.second_high};
      stack.push_back(high_side);
    } else {
      // Copied out because popping destroys the frame, whose operands are still needed as the
      // cache key.
      const Frame done = frame;
      stack.pop_back();
      // Both answers test only variables greater than this one, so the order check passes. Equal
      // answers collapse into one node here.
      auto node = choose(done.variable, done.low_result, result);
      if (!node) return node;
      cache_insert({done.first, done.second}, *node);
      result = *node;
    }
  }
  return result;
}

void FirstWitnessManagerV0::cache_insert(FirstWitnessOperandPairV0 pair, uint32_t node) {
  if (config_.cache_capacity == 0) return;
  const uint64_t key = pack_pair(pair.first, pair.second);
  // Returning early keeps each key in the queue exactly once, matching the table, so an eviction
  // removes one entry from both.
  if (computed_.contains(key)) return;
  while (computed_.size() >= config_.cache_capacity) {
    // The table entry goes first, since popping the queue would destroy the key being read. With
    // capacity 2 and keys inserted in the order A, B, C, the third insertion evicts A, even if A
    // was looked up recently.
    computed_.erase(computed_queue_.front());
    computed_queue_.pop_front();
  }
  computed_.emplace(key, node);
  computed_queue_.push_back(key);
}

FirstWitnessResult<uint32_t>
build_guarded_cascade_winner_v0(FirstWitnessManagerV0& manager,
                                std::span<const GuardedCascadeCandidateV0> candidates) {
  // All ids are collected up front because the first guarded candidate may create a decision,
  // after which new terminals are refused.
  std::vector<uint32_t> ids;
  ids.reserve(candidates.size());
  for (const GuardedCascadeCandidateV0& candidate : candidates) {
    ids.push_back(candidate.declaration_id);
  }
  if (auto registered = manager.register_declaration_terminals(ids); !registered) {
    return tl::make_unexpected(registered.error());
  }
  // Starting from no winner makes an empty candidate list return node 0.
  uint32_t accumulator = NO_WINNER_NODE;
  std::vector<uint16_t> variables;
  for (const GuardedCascadeCandidateV0& candidate : candidates) {
    auto guarded = manager.declaration_terminal(candidate.declaration_id);
    if (!guarded) return guarded;
    variables.clear();
    for (const GuardedCascadeConditionAtomV0& atom : candidate.atoms) {
      const auto variable = manager.variable_order().variable_index(atom.key);
      if (!variable) {
        return tl::make_unexpected(error(FirstWitnessErrorV0::UnknownVariable{atom.key}));
      }
      variables.push_back(*variable);
    }
    // Sorting puts the variables in testing order, and removing repeats is required: testing a
    // variable above itself would be a VariableOrderViolation.
    std::sort(variables.begin(), variables.end());
    variables.erase(std::unique(variables.begin(), variables.end()), variables.end());
    // The conjunction is built bottom-up, innermost (largest) variable first,
    // so each new test sits above the ones it guards.
    for (auto variable = variables.rbegin(); variable != variables.rend(); ++variable) {
      // A false condition leads to no winner. For variables 1 and 4 the test of 4 is placed over
      // the terminal first, then the test of 1 over that. With no atoms the bare terminal remains.
      guarded = manager.choose(*variable, NO_WINNER_NODE, *guarded);
      if (!guarded) return guarded;
    }
    // The accumulator is the first operand, so earlier candidates keep what they claimed and this
    // one only fills the gaps.
    auto combined = manager.choose_first_witness(accumulator, *guarded);
    if (!combined) return combined;
    accumulator = *combined;
  }
  return accumulator;
}

FirstWitnessResult<std::optional<uint32_t>>
evaluate_guarded_cascade_winner_v0(const FirstWitnessManagerV0& manager, uint32_t root,
                                   std::span<const uint8_t> assignment) {
  const std::span<const FirstWitnessNodeV0> nodes = manager.nodes();
  uint32_t at = root;
  // Ends because each step moves to a child of smaller id, until a terminal is reached.
  while (true) {
    if (at >= nodes.size()) return tl::make_unexpected(error(FirstWitnessErrorV0::UnknownNode{at}));
    const FirstWitnessNodeV0& node = nodes[at];
    if (!is_decision(node)) {
      if (node.low == 0) return std::optional<uint32_t>();
      // Undoes the offset of one in terminal values, so a stored 8 returns declaration 7.
      return std::optional<uint32_t>(node.low - 1);
    }
    const uint16_t variable = variable_of(node);
    if (variable >= assignment.size()) {
      return tl::make_unexpected(error(FirstWitnessErrorV0::AssignmentTooShort{variable}));
    }
    at = assignment[variable] != 0 ? node.high : node.low;
  }
}

FirstWitnessResult<bool> guarded_cascade_winner_is_total_v0(const FirstWitnessManagerV0& manager,
                                                            uint32_t root) {
  const std::span<const FirstWitnessNodeV0> nodes = manager.nodes();
  // Marks nodes already seen, so a subdiagram shared by several parents is expanded once instead
  // of once per path.
  std::vector<bool> visited(nodes.size(), false);
  std::vector<uint32_t> stack{root};
  while (!stack.empty()) {
    const uint32_t at = stack.back();
    stack.pop_back();
    // Must precede the lookup in visited, since the root comes from the caller and may lie outside
    // the store.
    if (at >= nodes.size()) return tl::make_unexpected(error(FirstWitnessErrorV0::UnknownNode{at}));
    if (visited[at]) continue;
    visited[at] = true;
    const FirstWitnessNodeV0& node = nodes[at];
    if (!is_decision(node)) {
      // One reachable no-winner terminal settles the answer, so the order in which children are
      // pushed does not affect it.
      if (node.low == 0) return false;
      continue;
    }
    stack.push_back(node.high);
    stack.push_back(node.low);
  }
  return true;
}

}  // namespace zavel_cascade::first_witness
