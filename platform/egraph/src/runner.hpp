// Equality saturation: rules applied to an e-graph round after round until
// nothing changes or a limit is reached.
//
// One iteration searches every rule that is not banned against the rebuilt
// e-graph, then applies all the matches in rule order, then rebuilds. Backoff
// scheduling keeps a rule that matches too often from flooding the e-graph: a
// rule with more matches than its match limit in one iteration applies none
// of them and is banned for its ban length; each ban doubles both the rule's
// match limit and its ban length. An iteration that changed nothing (no
// e-node added, no two classes merged; what appliers report does not count)
// ends the run as saturated, unless rules are banned: then their bans are
// shortened so the next of them is lifted at once, and the run goes on.
//
// Iterations are counted as they start searching: a run that stops at the
// iteration limit reports exactly the limit, and a run that stops for another
// reason counts the iteration in which it stopped.
//
// Invariants: deterministic apart from the time limit; hitting a limit is an
// ordinary outcome, never an error. Runs on the caller's thread.
#pragma once

#include "egraph/src/egraph.hpp"
#include "egraph/src/rewrite.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace egraph {

struct RunLimits {
  /// Iterations at most; 0 runs none.
  uint32_t iteration_limit = 8;
  /// The run stops once the e-graph holds more distinct e-nodes than this.
  std::size_t node_limit = 10'000;
  /// The run stops once this much steady-clock time has passed since it
  /// began (checked between rules and after each iteration; 0 stops after
  /// the first check).
  std::chrono::steady_clock::duration time_limit = std::chrono::seconds(5);
  /// Matches a rule may have in one iteration before it is banned.
  uint32_t match_limit = 1'000;
  /// Iterations a first ban lasts.
  uint32_t ban_length = 5;
};

enum class StopReason : uint8_t { Saturated, IterationLimit, NodeLimit, TimeLimit };

struct RunReport {
  StopReason stop_reason = StopReason::Saturated;
  /// Iterations performed, counting the one in which the run stopped.
  uint32_t iteration_count = 0;
  /// Classes and distinct e-nodes after the run (the e-graph is rebuilt).
  std::size_t class_count = 0;
  std::size_t node_count = 0;
  /// Classes the appliers reported changed, over the whole run.
  uint64_t applied_count = 0;
  bool operator==(const RunReport&) const = default;
};

/// Runs the rules on the e-graph until saturation or a limit, and rebuilds it
/// before returning.
RunReport run_rules(EGraph& graph, std::span<const Rule> rules, const RunLimits& limits = {});

}  // namespace egraph
