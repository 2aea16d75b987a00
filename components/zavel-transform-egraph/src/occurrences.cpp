#include "zavel-transform-egraph/src/occurrences.hpp"

#include <array>
#include <cstdint>
#include <utility>

namespace zavel_transform_egraph::occurrences {

namespace {

constexpr uint32_t NONE = UINT32_MAX;
constexpr uint32_t ROOT = 0;

struct State {
  // Children are few below the root (the texts share little), so a short
  // list searched in order beats a table of 256 per state.
  std::vector<std::pair<unsigned char, uint32_t>> children{};
  uint32_t failure = ROOT;
  uint32_t output = NONE;        // the nearest state on the failure chain where a text ends
  uint32_t first_needle = NONE;  // texts ending here, chained through `next_needle`
};

class Automaton {
public:
  explicit Automaton(const std::vector<std::string_view>& needles)
      : next_needle_(needles.size(), NONE) {
    states_.emplace_back();
    root_children_.fill(NONE);
    for (uint32_t i = 0; i < needles.size(); ++i) insert(needles[i], i);
    link_failures();
  }

  std::vector<bool> scan(std::string_view haystack, std::size_t needle_count) const {
    std::vector<bool> visited(states_.size(), false);
    uint32_t state = ROOT;
    visited[ROOT] = true;
    for (char byte : haystack) {
      state = step(state, static_cast<unsigned char>(byte));
      visited[state] = true;
    }
    std::vector<bool> found(needle_count, false);
    std::vector<bool> reported(states_.size(), false);
    for (uint32_t s = 0; s < states_.size(); ++s) {
      if (!visited[s]) continue;
      // Every text ending at a suffix of this state's path occurs too; the
      // chain stops where an earlier visit already reported it.
      for (uint32_t t = states_[s].first_needle != NONE ? s : states_[s].output;
           t != NONE && !reported[t]; t = states_[t].output) {
        reported[t] = true;
        for (uint32_t n = states_[t].first_needle; n != NONE; n = next_needle_[n]) found[n] = true;
      }
    }
    return found;
  }

private:
  uint32_t child(uint32_t state, unsigned char byte) const {
    if (state == ROOT) return root_children_[byte];
    for (const auto& [label, target] : states_[state].children) {
      if (label == byte) return target;
    }
    return NONE;
  }

  // The state after reading `byte` in `state`, following failure links.
  uint32_t step(uint32_t state, unsigned char byte) const {
    while (true) {
      if (const uint32_t next = child(state, byte); next != NONE) return next;
      if (state == ROOT) return ROOT;
      state = states_[state].failure;
    }
  }

  void insert(std::string_view needle, uint32_t index) {
    uint32_t state = ROOT;
    for (char c : needle) {
      const auto byte = static_cast<unsigned char>(c);
      uint32_t next = child(state, byte);
      if (next == NONE) {
        next = static_cast<uint32_t>(states_.size());
        states_.emplace_back();
        if (state == ROOT) {
          root_children_[byte] = next;
        } else {
          states_[state].children.emplace_back(byte, next);
        }
      }
      state = next;
    }
    next_needle_[index] = states_[state].first_needle;
    states_[state].first_needle = index;
  }

  // Breadth first, so that a state's failure target is linked before it.
  void link_failures() {
    std::vector<uint32_t> queue;
    for (uint32_t target : root_children_) {
      if (target != NONE) queue.push_back(target);
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
      const uint32_t state = queue[head];
      for (const auto& [byte, target] : states_[state].children) {
        uint32_t fallback = states_[state].failure;
        uint32_t failure = child(fallback, byte);
        while (failure == NONE && fallback != ROOT) {
          fallback = states_[fallback].failure;
          failure = child(fallback, byte);
        }
        states_[target].failure = failure == NONE ? ROOT : failure;
        const State& via = states_[states_[target].failure];
        states_[target].output = via.first_needle != NONE ? states_[target].failure : via.output;
        queue.push_back(target);
      }
    }
  }

  std::vector<State> states_{};
  std::array<uint32_t, 256> root_children_{};
  std::vector<uint32_t> next_needle_{};
};

}  // namespace

std::vector<bool> find_occurrences(std::string_view haystack,
                                   const std::vector<std::string_view>& needles) {
  return Automaton(needles).scan(haystack, needles.size());
}

}  // namespace zavel_transform_egraph::occurrences
