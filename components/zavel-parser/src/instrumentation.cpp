/*
 * Gives the header's extern thread-local counters their single definition; each thread's copy
 * starts empty.
 */
#include "zavel-parser/src/instrumentation.hpp"

namespace zavel_parser::instrumentation {

thread_local std::optional<InstrumentationCounters> LEX_INSTRUMENTATION;
thread_local std::optional<InstrumentationCounters> PARSE_INSTRUMENTATION;

}  // namespace zavel_parser::instrumentation
