// Per-thread counters of tokenizer and parser calls, for test and benchmark
// harnesses.
//
// Invariant: counting is off on every thread until a harness switches it on
// by emplacing a counter pair; nothing in the engine switches it on or reads
// it. Each thread has its own counters, so counting takes no lock.
#pragma once

#include <cstdint>
#include <optional>

namespace zavel_parser::instrumentation {

/// Number of calls and of tokens those calls produced.
struct InstrumentationCounters {
  uint64_t calls = 0;
  uint64_t tokens = 0;
  bool operator==(const InstrumentationCounters&) const = default;
};

/// Counts `zavel_parser::parse::lex` calls of this thread while present.
extern thread_local std::optional<InstrumentationCounters> LEX_INSTRUMENTATION;

/// Counts the parses of this thread (every `parse_entry_point` and fact-source
/// parse) while present.
extern thread_local std::optional<InstrumentationCounters> PARSE_INSTRUMENTATION;

/// Adds one call producing `token_count` tokens to `counters` when counting is
/// on; does nothing when it is off.
inline void record_call(std::optional<InstrumentationCounters>& counters, uint64_t token_count) {
  if (!counters) return;
  counters->calls += 1;
  counters->tokens += token_count;
}

}  // namespace zavel_parser::instrumentation
