/*
 * Drives rewrite rules over an e-graph in rounds, each split into a search phase that only reads
 * the graph and an apply phase that writes to it. Matches pass between the phases through `found`,
 * one slot per rule, while `backoff` carries each rule's ban state from round to round. A single
 * optional `stop` ends both phases and the outer loop. The graph is rebuilt before each search
 * phase and before the final counts are taken.
 */
#include "egraph/src/runner.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace egraph {

namespace {

// `value` doubled `times` times, saturating: bans may repeat without bound.
template <class T> T doubled(T value, uint32_t times) {
  for (uint32_t i = 0; i < times; ++i) {
    // Comparing with half the maximum catches the overflow before it happens; 1000 doubled twice
    // gives 4000.
    if (value > std::numeric_limits<T>::max() / 2) {
      return std::numeric_limits<T>::max();
    }
    value *= 2;
  }
  return value;
}

struct Backoff {
  uint32_t times_banned = 0;
  uint64_t banned_until = 0;  // the first iteration that searches the rule again
};

}  // namespace

RunReport run_rules(EGraph& graph, std::span<const Rule> rules, const RunLimits& limits) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  auto out_of_time = [&] { return Clock::now() - start >= limits.time_limit; };

  RunReport report;
  std::vector<Backoff> backoff(rules.size());
  std::vector<std::vector<Match>> found(rules.size());
  std::optional<StopReason> stop;
  graph.rebuild();
  while (!stop) {
    if (report.iteration_count >= limits.iteration_limit) {
      stop = StopReason::IterationLimit;
      break;
    }
    const uint64_t iteration = report.iteration_count++;
    const uint64_t changes_before = graph.change_count();

    // Search every rule against the same rebuilt e-graph before any applies.
    for (std::size_t i = 0; i < rules.size() && !stop; ++i) {
      // The slots outlive the round, so without this a banned rule would apply its old matches
      // again.
      found[i].clear();
      Backoff& rule = backoff[i];
      if (iteration < rule.banned_until) {
        continue;
      }
      const std::size_t threshold = doubled<std::size_t>(limits.match_limit, rule.times_banned);
      std::vector<Match> matches = search_pattern(graph, rules[i].searcher(), threshold);
      if (matches.size() > threshold) {
        const uint64_t ban = doubled<uint64_t>(limits.ban_length, rule.times_banned);
        ++rule.times_banned;
        // A ban of 5 set in iteration 2 gives 7: iterations 3 to 6 skip the rule and 7 searches
        // it.
        rule.banned_until = ban > UINT64_MAX - iteration ? UINT64_MAX : iteration + ban;
      } else {
        found[i] = std::move(matches);
      }
      if (out_of_time()) {
        stop = StopReason::TimeLimit;
      }
    }

    for (std::size_t i = 0; i < rules.size() && !stop; ++i) {
      for (const Match& match : found[i]) {
        report.applied_count += rules[i].apply(graph, match).size();
      }
      // Checked after a rule's whole batch, so one rule can carry the graph well past the limit.
      if (graph.node_count() > limits.node_limit) {
        stop = StopReason::NodeLimit;
      } else if (out_of_time()) {
        stop = StopReason::TimeLimit;
      }
    }
    graph.rebuild();
    if (stop) {
      break;
    }

    if (graph.change_count() == changes_before) {
      // Nothing changed. Only when no rule sits out a ban is that saturation;
      // otherwise shorten the bans so the next one ends now, and go on.
      uint64_t next_unban = UINT64_MAX;
      for (const Backoff& rule : backoff) {
        if (rule.banned_until > iteration + 1) {
          next_unban = std::min(next_unban, rule.banned_until);
        }
      }
      if (next_unban == UINT64_MAX) {
        stop = StopReason::Saturated;
      } else {
        // In iteration 3 with bans until 7 and 9, the shift is 3: they become 4 and 6, so the next
        // round searches the first rule and the gap between the two stays.
        const uint64_t shift = next_unban - (iteration + 1);
        for (Backoff& rule : backoff) {
          if (rule.banned_until > iteration + 1) {
            rule.banned_until -= shift;
          }
        }
      }
    } else if (graph.node_count() > limits.node_limit) {
      stop = StopReason::NodeLimit;
    } else if (out_of_time()) {
      stop = StopReason::TimeLimit;
    }
  }
  report.stop_reason = *stop;
  report.class_count = graph.class_count();
  report.node_count = graph.node_count();
  return report;
}

}  // namespace egraph
