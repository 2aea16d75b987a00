// Custom properties refer to each other through var(). This module substitutes
// the references of a declared value against an environment of custom
// properties, collapses reference cycles to the guaranteed-invalid value (or to
// the reference's fallback), and resolves a whole environment to its least
// fixed point by bounded simultaneous iteration, with an iteration trace and a
// stated proof of why the iteration ends where it does.
//
// Invariants: every function here is pure and may run on any thread. The
// environment's keys never change during iteration, and the iteration stops at
// `max(1, n + 1)` steps for n keys whatever the values are. Values are walked
// with explicit stacks, never by recursion, so a value nested through
// thousands of composites or fallbacks needs no deep call stack; and one
// substitution does at most `MAX_SUBSTITUTION_STEPS` steps, so references
// that multiply (each property naming the next twice) cannot make it
// exponential: past the budget its answer is "indeterminate".
#pragma once

#include "zavel-cascade/src/model.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_cascade::custom_property_least_fixed_point {

/// Custom property name → declared value, ordered by the bytes of the names.
using CustomPropertyEnvironment = std::map<std::string, model::CascadeValue, std::less<>>;

/// The most values one substitution visits (parts, references, fallbacks and
/// the bindings it looks up) before it gives up and answers "indeterminate".
/// Ordinary style sheets stay far below it; only references that fan out
/// exponentially reach it.
inline constexpr uint64_t MAX_SUBSTITUTION_STEPS = uint64_t{1} << 20;

/// Replaces every var() of `value` by the binding it names in `environment`,
/// substituted in turn: a missing binding, an "unset" one, one that fails to
/// resolve or one that refers back to a name being substituted gives the
/// reference's fallback (substituted while the name is still being visited)
/// or "guaranteedInvalid"; a composite with a guaranteed-invalid part is
/// guaranteed-invalid as a whole. Keywords and literals come back unchanged.
/// The result holds no var(). "indeterminate" when the substitution would take
/// more than `MAX_SUBSTITUTION_STEPS` steps.
model::CascadeValue substitute_custom_properties(const model::CascadeValue& value,
                                                 const CustomPropertyEnvironment& environment);

/// One step of the simultaneous iteration.
struct CustomPropertyLeastFixedPointIterationV0 {
  uint64_t iteration = 0;                 // from 1
  uint64_t changed_count = 0;             // keys whose new value differs from the given one
  uint64_t settled_count = 0;             // new values holding no var() at any depth
  uint64_t guaranteed_invalid_count = 0;  // new values that are "guaranteedInvalid"
  bool operator==(const CustomPropertyLeastFixedPointIterationV0&) const = default;
};

/// What the iteration did and where it stopped.
struct CustomPropertyLeastFixedPointRun {
  std::vector<CustomPropertyLeastFixedPointIterationV0> trace{};
  CustomPropertyEnvironment environment{};  // the final approximation
  uint64_t iteration_count = 0;
  uint64_t iteration_bound = 0;  // n + 1 for n keys, saturating
  bool reached_fixed_point = false;
  bool operator==(const CustomPropertyLeastFixedPointRun&) const = default;
};

/// Iterates from the given environment: each step substitutes every given
/// binding against the previous approximation, all at once, and the iteration
/// stops when a step changes nothing (reached) or after the bound (not
/// reached, the last approximation kept). An empty environment takes one
/// step and reaches its fixed point.
CustomPropertyLeastFixedPointRun
compute_custom_property_env_least_fixed_point(const CustomPropertyEnvironment& environment);

/// Only the final environment of `compute_custom_property_env_least_fixed_point`.
CustomPropertyEnvironment
resolve_custom_property_env_least_fixed_point(const CustomPropertyEnvironment& environment);

/// One custom property before and after the iteration.
struct CustomPropertyLeastFixedPointEntryV0 {
  std::string name{};
  model::CascadeValue input{};
  model::CascadeValue resolved{};
  bool changed = false;             // input differs from resolved
  bool guaranteed_invalid = false;  // resolved is "guaranteedInvalid"
  bool operator==(const CustomPropertyLeastFixedPointEntryV0&) const = default;
};

/// Why the iteration is a least fixed point; every summary states the same
/// texts.
struct CustomPropertyLeastFixedPointProofV0 {
  std::string finite_domain = "custom-property environment keys are fixed during iteration";
  std::string transfer_function =
      "each step substitutes every original binding against the previous environment "
      "approximation";
  std::string monotone_witness =
      "iteration trace records a nondecreasing settled-value count across the fixed-key "
      "environment";
  std::string iteration_bound_formula = "max(1, env.len() + 1)";
  std::string cycle_policy = "recursive var() cycles are detected by the visiting set and "
                             "collapsed to guaranteed-invalid or fallback";
  std::vector<std::string> proof_obligations{"fixed-key environment",
                                             "deterministic simultaneous transfer",
                                             "nondecreasing settled-value trace",
                                             "cycle-to-guaranteed-invalid bottoming",
                                             "finite iteration bound",
                                             "explicit fixed-point equality check"};
  bool operator==(const CustomPropertyLeastFixedPointProofV0&) const = default;
};

/// The versioned record of one environment's fixed point.
struct CustomPropertyLeastFixedPointSummaryV0 {
  std::string schema_version = "0";
  std::string product = "zavel-cascade.custom-property-least-fixed-point";
  uint64_t input_count = 0;
  uint64_t resolved_count = 0;  // entries whose final value is fully literal
  uint64_t guaranteed_invalid_count = 0;
  uint64_t iteration_count = 0;
  uint64_t iteration_bound = 0;
  bool reached_fixed_point = false;
  bool monotone_witness_valid = false;  // settled counts never fall along the trace
  CustomPropertyLeastFixedPointProofV0 proof{};
  std::vector<CustomPropertyLeastFixedPointIterationV0> iteration_trace{};
  std::vector<CustomPropertyLeastFixedPointEntryV0> entries{};  // in key order
  std::vector<std::string> ready_surfaces{
      "customPropertySubstitution", "customPropertyLeastFixedPoint",
      "customPropertyLeastFixedPointProof", "customPropertyLeastFixedPointTrace",
      "cycleToGuaranteedInvalid"};
  bool operator==(const CustomPropertyLeastFixedPointSummaryV0&) const = default;
};

/// Runs the fixed point of `environment` and states it as a summary.
CustomPropertyLeastFixedPointSummaryV0
summarize_custom_property_least_fixed_point(const CustomPropertyEnvironment& environment);

void write_json(json_writer::JsonSink& sink,
                const CustomPropertyLeastFixedPointIterationV0& iteration);
void write_json(json_writer::JsonSink& sink, const CustomPropertyLeastFixedPointEntryV0& entry);
void write_json(json_writer::JsonSink& sink, const CustomPropertyLeastFixedPointProofV0& proof);
void write_json(json_writer::JsonSink& sink, const CustomPropertyLeastFixedPointSummaryV0& summary);

}  // namespace zavel_cascade::custom_property_least_fixed_point
