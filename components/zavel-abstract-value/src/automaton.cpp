#include "zavel-abstract-value/src/automaton.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <array>
#include <compare>
#include <limits>
#include <tuple>

namespace zavel_abstract_value::automaton {
namespace {

using Provenance = AbstractClassValueProvenanceV0;
using Value = AbstractClassValueV0;

uint64_t saturating_add(uint64_t left, uint64_t right) {
  uint64_t sum = 0;
  return __builtin_add_overflow(left, right, &sum) ? std::numeric_limits<uint64_t>::max() : sum;
}

uint64_t saturating_multiply(uint64_t left, uint64_t right) {
  uint64_t product = 0;
  return __builtin_mul_overflow(left, right, &product) ? std::numeric_limits<uint64_t>::max()
                                                       : product;
}

// Whether `symbol` is exactly one character.
bool is_one_character(std::string_view symbol) {
  return !symbol.empty() && zavel_syntax::utf8::decode(symbol, 0).length == symbol.size();
}

// Empties `strings` into a list, in its (byte) order, moving each text.
std::vector<std::string> drain(std::set<std::string>& strings) {
  std::vector<std::string> list;
  list.reserve(strings.size());
  while (!strings.empty()) list.push_back(std::move(strings.extract(strings.begin()).value()));
  return list;
}

// At most 4096 transitions whose symbols add up to at most 4096 bytes; the
// symbols are weighed only once their number is known to be small.
bool has_storable_transitions(const AbstractStringAutomatonV0& automaton) {
  if (automaton.transitions.size() > MAX_AUTOMATON_TRANSITIONS) return false;
  uint64_t symbol_bytes = 0;
  for (const auto& transition : automaton.transitions) {
    symbol_bytes = saturating_add(symbol_bytes, transition.symbol.size());
  }
  return symbol_bytes <= MAX_TRANSITION_SYMBOL_BYTES;
}

Value top_value(Provenance tag) { return Value{.shape = Value::Top{.provenance = tag}}; }

std::set<uint64_t> accepting_set(const AbstractStringAutomatonV0& automaton) {
  return {automaton.accept_states.begin(), automaton.accept_states.end()};
}

// The transitions out of one state, in character order, as a cursor that a
// depth-first walk keeps in its frame.
struct EdgeCursor {
  std::map<std::string, uint64_t>::const_iterator next{};
  std::map<std::string, uint64_t>::const_iterator end{};
};

EdgeCursor edges_of(const TransitionMap& transitions, uint64_t state) {
  const auto edges = transitions.find(state);
  if (edges == transitions.end()) return {};
  return {.next = edges->second.begin(), .end = edges->second.end()};
}

enum class Colour : uint8_t { Unvisited, OnPath, Finished };

// The depth-first step of the cycle test: walks everything reachable from
// `root` and reports false when it meets a state that is on the current path.
// The stack lives on the heap; the caller has bounded the states to 64.
bool visit_acyclic_state(uint64_t root, const std::vector<std::vector<uint64_t>>& successors,
                         std::vector<Colour>& colours) {
  struct Frame {
    uint64_t state = 0;
    std::size_t next = 0;
  };
  std::vector<Frame> stack{{.state = root}};
  colours[root] = Colour::OnPath;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == successors[frame.state].size()) {
      colours[frame.state] = Colour::Finished;
      stack.pop_back();
      continue;
    }
    const uint64_t target = successors[frame.state][frame.next++];
    if (colours[target] == Colour::OnPath) return false;
    if (colours[target] == Colour::Unvisited) {
      colours[target] = Colour::OnPath;
      stack.push_back({.state = target});
    }
  }
  return true;
}

// The states from which an accepting state can be reached: the accepting
// states themselves, and every state numbered below the state count with a
// transition into a live state.
std::set<uint64_t> live_states(const AbstractStringAutomatonV0& automaton,
                               const TransitionMap& transitions,
                               const std::set<uint64_t>& accepting) {
  std::map<uint64_t, std::vector<uint64_t>> predecessors;
  for (const auto& [from, edges] : transitions) {
    if (from >= automaton.state_count) continue;
    for (const auto& [symbol, to] : edges) predecessors[to].push_back(from);
  }
  std::set<uint64_t> live = accepting;
  std::vector<uint64_t> pending(accepting.begin(), accepting.end());
  while (!pending.empty()) {
    const uint64_t state = pending.back();
    pending.pop_back();
    const auto found = predecessors.find(state);
    if (found == predecessors.end()) continue;
    for (const uint64_t from : found->second) {
      if (live.insert(from).second) pending.push_back(from);
    }
  }
  return live;
}

// Lists the strings accepted from one state, depth first in character order,
// with one prefix buffer and a stack on the heap, so neither a long chain of
// states nor a long string costs native stack.
class AcceptedStringCollector {
public:
  AcceptedStringCollector(const TransitionMap& transitions, const std::set<uint64_t>& accepting,
                          const std::set<uint64_t>& live, std::size_t limit)
      : transitions_(transitions), accepting_(accepting), live_(live), limit_(limit) {}

  /// False on a cycle through a live state or when more than `limit` strings
  /// are accepted.
  bool collect(uint64_t start) {
    if (!enter(start)) return false;
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      EdgeCursor& edges = frame.edges;
      // Skip to the next transition into a live state.
      while (edges.next != edges.end && !live_.contains(edges.next->second)) ++edges.next;
      if (edges.next == edges.end) {
        on_path_.erase(frame.state);
        stack_.pop_back();
        if (!stack_.empty()) prefix_.resize(stack_.back().prefix_length);
        continue;
      }
      const auto& [symbol, target] = *edges.next++;
      prefix_ += symbol;
      if (!enter(target)) return false;
    }
    return true;
  }

  std::vector<std::string> take_strings() { return drain(found_); }

private:
  struct Frame {
    uint64_t state = 0;
    std::size_t prefix_length = 0;
    EdgeCursor edges;
  };

  // Steps into `state` with the current prefix: a dead state adds nothing and
  // is not entered; a state already on the path closes a cycle.
  bool enter(uint64_t state) {
    if (!live_.contains(state)) return true;
    if (!on_path_.insert(state).second) return false;
    if (accepting_.contains(state) && !found_.contains(prefix_)) {
      if (found_.size() >= limit_) return false;
      found_.insert(prefix_);
    }
    stack_.push_back(
        {.state = state, .prefix_length = prefix_.size(), .edges = edges_of(transitions_, state)});
    return true;
  }

  const TransitionMap& transitions_;
  const std::set<uint64_t>& accepting_;
  const std::set<uint64_t>& live_;
  std::size_t limit_;
  std::set<uint64_t> on_path_;
  std::vector<Frame> stack_;
  std::string prefix_;
  std::set<std::string> found_;
};

// A trie over the characters of a list of strings; node 0 is the root and
// every child is appended after its parent, so a walk from the last node to
// the first meets children before their parents. Labels are views into the
// strings the trie was built from.
struct TrieNode {
  std::map<std::string_view, uint32_t> children;
  bool accepting = false;
};

std::vector<TrieNode> build_trie(const std::vector<std::string>& values) {
  std::vector<TrieNode> nodes(1);
  for (const std::string& value : values) {
    uint32_t node = 0;
    for (std::size_t at = 0; at < value.size();) {
      const std::size_t length = zavel_syntax::utf8::decode(value, at).length;
      const std::string_view character = std::string_view(value).substr(at, length);
      at += length;
      const auto [child, inserted] =
          nodes[node].children.try_emplace(character, static_cast<uint32_t>(nodes.size()));
      node = child->second;
      if (inserted) nodes.emplace_back();
    }
    nodes[node].accepting = true;
  }
  return nodes;
}

// A state of the minimal automaton: equal subtrees of the trie share one.
struct CanonicalState {
  bool accepting = false;
  std::vector<std::pair<std::string_view, uint32_t>> edges;  // character order
  auto operator<=>(const CanonicalState&) const = default;
};

// The canonical states of the trie, and the id of the root's among them.
// Children are minimised before their parents, so a node's signature names
// its children by canonical id and equal subtrees meet at one signature.
std::pair<std::vector<CanonicalState>, uint32_t> minimize_trie(const std::vector<TrieNode>& nodes) {
  std::vector<CanonicalState> states;
  std::map<CanonicalState, uint32_t> ids;
  std::vector<uint32_t> canonical_ids(nodes.size());
  for (std::size_t node = nodes.size(); node-- > 0;) {
    CanonicalState signature{.accepting = nodes[node].accepting, .edges = {}};
    signature.edges.reserve(nodes[node].children.size());
    for (const auto& [character, child] : nodes[node].children) {
      signature.edges.emplace_back(character, canonical_ids[child]);
    }
    const auto [found, inserted] = ids.try_emplace(signature, static_cast<uint32_t>(states.size()));
    if (inserted) states.push_back(std::move(signature));
    canonical_ids[node] = found->second;
  }
  return {std::move(states), canonical_ids[0]};
}

// Numbers the canonical states in pre-order from `root`, children in
// character order, and writes the automaton; absent as soon as it would need
// more than 64 states.
std::optional<AbstractStringAutomatonV0> reindex_states(const std::vector<CanonicalState>& states,
                                                        uint32_t root) {
  constexpr uint64_t UNNUMBERED = std::numeric_limits<uint64_t>::max();
  std::vector<uint64_t> numbers(states.size(), UNNUMBERED);
  AbstractStringAutomatonV0 automaton;
  struct Frame {
    uint32_t state = 0;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  const auto number = [&](uint32_t state) {
    numbers[state] = automaton.state_count++;
    if (states[state].accepting) automaton.accept_states.push_back(numbers[state]);
    stack.push_back({.state = state});
    return automaton.state_count <= MAX_AUTOMATON_STATES;
  };
  if (!number(root)) return std::nullopt;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const CanonicalState& state = states[frame.state];
    if (frame.next == state.edges.size()) {
      stack.pop_back();
      continue;
    }
    const auto& [character, child] = state.edges[frame.next];
    // A child not yet numbered is numbered (and walked) before the edge into
    // it is written; the frame comes back to this edge afterwards.
    if (numbers[child] == UNNUMBERED) {
      if (!number(child)) return std::nullopt;
      continue;
    }
    automaton.transitions.push_back(
        {.from = numbers[frame.state], .symbol = std::string(character), .to = numbers[child]});
    ++frame.next;
  }
  std::ranges::sort(automaton.accept_states);
  std::ranges::stable_sort(automaton.transitions, {}, [](const auto& transition) {
    return std::tie(transition.from, transition.symbol, transition.to);
  });
  return automaton;
}

FiniteLanguageOutcome finite_set_language(const std::vector<std::string>& values,
                                          OperandWall wall) {
  FiniteLanguageWalk walk;
  for (const std::string& value : values) {
    if (!walk.add(value)) break;
  }
  if (const auto limit = walk.limit()) return *limit;
  if (wall == OperandWall::Set && walk.running_byte_total() > MAX_LANGUAGE_BYTES) {
    return Provenance::AutomatonMaterializedByteLimit;
  }
  BoundedFiniteLanguage language{.strings = walk.take_distinct()};
  language.string_count = language.strings.size();
  for (const std::string& value : language.strings) {
    language.byte_total = saturating_add(language.byte_total, value.size());
  }
  return language;
}

FiniteLanguageOutcome automaton_language(const AbstractStringAutomatonV0& automaton) {
  if (automaton.accept_states.size() > automaton.state_count) return NoFiniteLanguage{};
  if (automaton.state_count > MAX_AUTOMATON_STATES) return Provenance::AutomatonStateLimit;
  if (!has_storable_transitions(automaton)) return Provenance::AutomatonMaterializedByteLimit;
  if (!automaton_is_well_formed_acyclic(automaton)) return NoFiniteLanguage{};
  const auto size = bounded_language_metadata_from_state(
      automaton.start_state, transitions_by_state(automaton.transitions), accepting_set(automaton));
  if (!size) return NoFiniteLanguage{};
  if (size->string_count > MAX_LANGUAGE_STRINGS) {
    return Provenance::AutomatonLanguageCardinalityLimit;
  }
  if (size->byte_total > MAX_LANGUAGE_BYTES) return Provenance::AutomatonMaterializedByteLimit;
  auto strings = accepted_strings_from_automaton(automaton, size->string_count);
  if (!strings) return Provenance::AutomatonLanguageCardinalityLimit;
  return BoundedFiniteLanguage{.strings = std::move(*strings),
                               .string_count = size->string_count,
                               .byte_total = size->byte_total};
}

bool has_finite_kind(const Value& value) {
  return std::holds_alternative<Value::Bottom>(value.shape) ||
         std::holds_alternative<Value::Exact>(value.shape) ||
         std::holds_alternative<Value::FiniteSet>(value.shape) ||
         std::holds_alternative<Value::Automaton>(value.shape);
}

// The finite languages of both operands with the wall raised, or the result
// that ends the operation first: absent when either has no list, top with the
// tag of the left operand's limit, then of the right's.
using OperandLanguages = std::pair<BoundedFiniteLanguage, BoundedFiniteLanguage>;
std::variant<OperandLanguages, std::optional<Value>> operand_languages(const Value& left,
                                                                       const Value& right) {
  if (!has_finite_kind(left) || !has_finite_kind(right)) return std::optional<Value>();
  OperandLanguages languages;
  const std::array<std::pair<const Value*, BoundedFiniteLanguage*>, 2> operands = {
      {{&left, &languages.first}, {&right, &languages.second}}};
  for (const auto& [value, language] : operands) {
    FiniteLanguageOutcome outcome =
        bounded_finite_language_with_operand_wall(*value, OperandWall::Set);
    if (std::holds_alternative<NoFiniteLanguage>(outcome)) return std::optional<Value>();
    if (const auto* tag = std::get_if<Provenance>(&outcome)) return std::optional(top_value(*tag));
    *language = std::move(std::get<BoundedFiniteLanguage>(outcome));
  }
  return languages;
}

}  // namespace

bool automaton_is_well_formed_acyclic(const AbstractStringAutomatonV0& automaton) {
  if (automaton.state_count < 1 || automaton.start_state >= automaton.state_count) return false;
  if (automaton.accept_states.size() > automaton.state_count ||
      automaton.state_count > MAX_AUTOMATON_STATES) {
    return false;
  }
  if (!has_storable_transitions(automaton)) return false;

  std::array<bool, MAX_AUTOMATON_STATES> is_accepting{};
  for (const uint64_t state : automaton.accept_states) {
    if (state >= automaton.state_count || is_accepting[state]) return false;
    is_accepting[state] = true;
  }

  std::set<std::pair<uint64_t, std::string_view>> seen;
  std::vector<std::vector<uint64_t>> successors(automaton.state_count);
  for (const auto& transition : automaton.transitions) {
    if (!is_one_character(transition.symbol) || transition.from >= automaton.state_count ||
        transition.to >= automaton.state_count ||
        !seen.emplace(transition.from, transition.symbol).second) {
      return false;
    }
    successors[transition.from].push_back(transition.to);
  }

  std::vector<Colour> colours(automaton.state_count, Colour::Unvisited);
  for (uint64_t state = 0; state < automaton.state_count; ++state) {
    if (colours[state] == Colour::Unvisited && !visit_acyclic_state(state, successors, colours)) {
      return false;
    }
  }
  return true;
}

TransitionMap
transitions_by_state(std::span<const AbstractStringAutomatonTransitionV0> transitions) {
  TransitionMap map;
  for (const auto& transition : transitions) {
    if (is_one_character(transition.symbol)) {
      map[transition.from].insert_or_assign(transition.symbol, transition.to);
    }
  }
  return map;
}

bool automaton_matches_string(const AbstractStringAutomatonV0& automaton, std::string_view text) {
  const TransitionMap transitions = transitions_by_state(automaton.transitions);
  uint64_t state = automaton.start_state;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = zavel_syntax::utf8::decode(text, at).length;
    const auto edges = transitions.find(state);
    if (edges == transitions.end()) return false;
    const auto edge = edges->second.find(std::string(text.substr(at, length)));
    if (edge == edges->second.end()) return false;
    state = edge->second;
    at += length;
  }
  return std::ranges::find(automaton.accept_states, state) != automaton.accept_states.end();
}

std::string automaton_key(const AbstractStringAutomatonV0& automaton) {
  std::string key = "automaton:" + std::to_string(automaton.state_count) + ":" +
                    std::to_string(automaton.start_state) + ":";
  for (std::size_t i = 0; i < automaton.accept_states.size(); ++i) {
    if (i > 0) key += ",";
    key += std::to_string(automaton.accept_states[i]);
  }
  key += ":";
  for (std::size_t i = 0; i < automaton.transitions.size(); ++i) {
    const auto& transition = automaton.transitions[i];
    if (i > 0) key += ",";
    key += std::to_string(transition.from) + ":" + transition.symbol + ":" +
           std::to_string(transition.to);
  }
  return key;
}

std::optional<std::vector<std::string>>
accepted_strings_from_automaton(const AbstractStringAutomatonV0& automaton, std::size_t limit) {
  const TransitionMap transitions = transitions_by_state(automaton.transitions);
  const std::set<uint64_t> accepting = accepting_set(automaton);
  const std::set<uint64_t> live = live_states(automaton, transitions, accepting);
  AcceptedStringCollector collector(transitions, accepting, live, limit);
  if (!collector.collect(automaton.start_state)) return std::nullopt;
  return collector.take_strings();
}

std::optional<LanguageSize>
bounded_language_metadata_from_state(uint64_t state, const TransitionMap& transitions,
                                     const std::set<uint64_t>& accepting) {
  struct Frame {
    uint64_t state = 0;
    LanguageSize size;
    EdgeCursor edges;
  };
  std::map<uint64_t, LanguageSize> memo;
  std::set<uint64_t> on_path;
  std::vector<Frame> stack;
  const auto enter = [&](uint64_t entered) {
    on_path.insert(entered);
    stack.push_back({.state = entered,
                     .size = {.string_count = accepting.contains(entered) ? 1u : 0u},
                     .edges = edges_of(transitions, entered)});
  };
  enter(state);
  while (true) {
    Frame& frame = stack.back();
    if (frame.edges.next == frame.edges.end) {
      const LanguageSize size = frame.size;
      on_path.erase(frame.state);
      memo.emplace(frame.state, size);
      stack.pop_back();
      if (stack.empty()) return size;
      continue;
    }
    const auto& [symbol, target] = *frame.edges.next;
    if (on_path.contains(target)) return std::nullopt;
    const auto known = memo.find(target);
    if (known == memo.end()) {
      enter(target);
      continue;
    }
    const LanguageSize& below = known->second;
    frame.size.string_count = saturating_add(frame.size.string_count, below.string_count);
    frame.size.byte_total = saturating_add(
        frame.size.byte_total,
        saturating_add(below.byte_total, saturating_multiply(below.string_count, symbol.size())));
    ++frame.edges.next;
  }
}

FiniteLanguageOutcome bounded_finite_language_with_operand_wall(const AbstractClassValueV0& value,
                                                                OperandWall wall) {
  if (std::holds_alternative<Value::Bottom>(value.shape)) return BoundedFiniteLanguage{};
  if (const auto* exact = std::get_if<Value::Exact>(&value.shape)) {
    if (wall == OperandWall::Set && exact->value.size() > MAX_LANGUAGE_BYTES) {
      return Provenance::AutomatonMaterializedByteLimit;
    }
    return BoundedFiniteLanguage{
        .strings = {exact->value}, .string_count = 1, .byte_total = exact->value.size()};
  }
  if (const auto* set = std::get_if<Value::FiniteSet>(&value.shape)) {
    return finite_set_language(set->values, wall);
  }
  if (const auto* automaton = std::get_if<Value::Automaton>(&value.shape)) {
    return automaton_language(automaton->automaton);
  }
  return NoFiniteLanguage{};
}

bool FiniteLanguageWalk::add(std::string value) {
  if (limit_) return false;
  if (value_count_ == MAX_LANGUAGE_STRINGS) {
    limit_ = Provenance::AutomatonLanguageCardinalityLimit;
    return false;
  }
  ++value_count_;
  running_byte_total_ = saturating_add(running_byte_total_, value.size());
  if (value_count_ > MAX_FINITE_SET_STRINGS && running_byte_total_ > MAX_LANGUAGE_BYTES) {
    limit_ = Provenance::AutomatonMaterializedByteLimit;
    return false;
  }
  distinct_.insert(std::move(value));
  return true;
}

std::vector<std::string> FiniteLanguageWalk::take_distinct() { return drain(distinct_); }

AbstractClassValueV0
FiniteLanguageWalk::take_class_value(std::optional<AbstractClassValueProvenanceV0> provenance) {
  if (limit_) return top_value(*limit_);
  return automaton_class_value_from_normalized_values(take_distinct(), provenance);
}

AbstractClassValueV0 automaton_class_value_from_normalized_values(
    std::vector<std::string> values, std::optional<AbstractClassValueProvenanceV0> provenance) {
  if (values.empty()) return Value{.shape = Value::Bottom{}};
  if (values.size() == 1) return Value{.shape = Value::Exact{.value = std::move(values.front())}};
  if (values.size() <= MAX_FINITE_SET_STRINGS) {
    return Value{.shape = Value::FiniteSet{.values = std::move(values)}};
  }
  const auto [states, root] = minimize_trie(build_trie(values));
  auto automaton = reindex_states(states, root);
  if (!automaton) return top_value(Provenance::AutomatonStateLimit);
  return Value{.shape = Value::Automaton{
                   .automaton = std::move(*automaton),
                   .provenance = provenance,
                   .precision_witness = ZavelAbstractValuePrecisionWitnessV0{
                       .direction = ZavelAbstractValueCoverageDirectionV0::SupersetOfProducible,
                       .basis = ZavelAbstractValuePrecisionBasisV0::AcyclicExact,
                   }}};
}

AbstractClassValueV0
automaton_class_value_from_values(std::span<const std::string> values,
                                  std::optional<AbstractClassValueProvenanceV0> provenance) {
  return automaton_class_value_from_owned_values(values, provenance);
}

std::optional<AbstractClassValueV0> join_automaton_class_values(const AbstractClassValueV0& left,
                                                                const AbstractClassValueV0& right) {
  auto operands = operand_languages(left, right);
  if (auto* ended = std::get_if<std::optional<Value>>(&operands)) return std::move(*ended);
  auto& [left_language, right_language] = std::get<OperandLanguages>(operands);
  // Walking both lists, duplicates included, already widens every union whose
  // distinct strings pass eight and weigh over the byte limit: from the ninth
  // string on the running total is at least theirs.
  FiniteLanguageWalk walk;
  for (std::string& value : left_language.strings) walk.add(std::move(value));
  for (std::string& value : right_language.strings) walk.add(std::move(value));
  return walk.take_class_value(Provenance::AutomatonJoin);
}

std::optional<AbstractClassValueV0>
concatenate_automaton_class_values(const AbstractClassValueV0& left,
                                   const AbstractClassValueV0& right) {
  auto operands = operand_languages(left, right);
  if (auto* ended = std::get_if<std::optional<Value>>(&operands)) return std::move(*ended);
  const auto& [left_language, right_language] = std::get<OperandLanguages>(operands);
  uint64_t count = 0;
  if (__builtin_mul_overflow(left_language.string_count, right_language.string_count, &count) ||
      count > MAX_LANGUAGE_STRINGS) {
    return top_value(Provenance::AutomatonLanguageCardinalityLimit);
  }
  const uint64_t bytes =
      saturating_add(saturating_multiply(left_language.byte_total, right_language.string_count),
                     saturating_multiply(right_language.byte_total, left_language.string_count));
  if (bytes > MAX_LANGUAGE_BYTES) return top_value(Provenance::AutomatonMaterializedByteLimit);
  FiniteLanguageWalk walk;
  for (const std::string& head : left_language.strings) {
    for (const std::string& tail : right_language.strings) walk.add(head + tail);
  }
  return walk.take_class_value(Provenance::AutomatonConcat);
}

}  // namespace zavel_abstract_value::automaton
