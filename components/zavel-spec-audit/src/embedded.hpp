// The grammar snapshot and the override set as documents, embedded when the
// program is built (scripts/gen-webref-tables writes their definitions from
// the pinned webref package and the committed data/ inputs; see
// data/README.md). The process-wide registry does not read them: it is built
// from the rows of grammar_tables.hpp, generated from the same inputs, and the
// tests hold those rows to what build_spec_grammar_registry reads from these
// documents. A program that does not name them links no copy.
//
// Invariants: the snapshot holds exactly the counts and tallies pinned in
// data/webref-grammar.txt, or the build fails; both views point into static
// storage and live as long as the process.
#pragma once

#include <string_view>

namespace zavel_spec_audit::embedded {

/// The grammar snapshot: pretty-printed JSON, categories of entries sorted by
/// name.
extern const std::string_view WEBREF_GRAMMAR_SNAPSHOT;

/// The reviewed syntax overrides, as committed in
/// data/value-grammar-overrides.json.
extern const std::string_view VALUE_GRAMMAR_OVERRIDES;

}  // namespace zavel_spec_audit::embedded
