// How the producer families whose rows answer queries wrap them into their
// canonical candidate bundle and producer signal, and how a group of
// families pairs two signals into its own. A family's rows hold its query
// fragments, fragments, match fragments, candidates and evaluator
// candidates under those names; its bundle holds the first four lists, its
// signal the bundle and the evaluator candidates, each under its own head.
//
// Invariant: a signal holds exactly the bundle and the evaluator candidates
// that the family's bundle and evaluator-candidates records hold for the
// same rows.
#pragma once

#include <string>
#include <utility>

namespace engine_input_producers {

/// The bundle of `rows`, whose four lists it takes.
template <class Bundle, class Rows> Bundle bundle_of_rows(Rows& rows, const std::string& version) {
  return {.input_version = version,
          .query_fragments = std::move(rows.query_fragments),
          .fragments = std::move(rows.fragments),
          .match_fragments = std::move(rows.match_fragments),
          .candidates = std::move(rows.candidates)};
}

/// The signal of `rows`: their bundle, then their evaluator candidates.
template <class Signal, class Rows> Signal signal_of_rows(Rows rows, const std::string& version) {
  Signal signal{.input_version = version};
  signal.canonical_bundle = bundle_of_rows<decltype(signal.canonical_bundle)>(rows, version);
  signal.evaluator_candidates = {.input_version = version,
                                 .results = std::move(rows.evaluator_candidates)};
  return signal;
}

/// The signal of a group that nests two records of each kind: the bundles of
/// `first` and `second` in its bundle, their evaluator candidates in its
/// evaluator candidates, in that order.
template <class Signal, class First, class Second>
Signal signal_of_pair(First first, Second second, const std::string& version) {
  return {.input_version = version,
          .canonical_bundle = {version, std::move(first.canonical_bundle),
                               std::move(second.canonical_bundle)},
          .evaluator_candidates = {version, std::move(first.evaluator_candidates),
                                   std::move(second.evaluator_candidates)}};
}

}  // namespace engine_input_producers
