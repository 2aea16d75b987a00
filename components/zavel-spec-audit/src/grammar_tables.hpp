// The registry's entries as rows of constant data, which
// scripts/gen-webref-tables writes when the program is built: the process
// builds its registry from them without reading a document.
//
// Invariants: the rows are what build_spec_grammar_registry makes of the
// embedded documents (names in normal form, each category sorted by name,
// equal names in the snapshot's order, the reviewed overrides applied), as a
// test checks; the build fails when the override set would not apply; every
// view points into static storage.
#pragma once

#include "zavel-spec-audit/src/lib.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace zavel_spec_audit::grammar_tables {

struct OverrideRow {
  std::string_view expected_syntax;
  std::string_view source_url;
  std::string_view decision;
  std::string_view reason;
  std::string_view reviewer;
  std::string_view reviewed_at;
};

struct BoundaryRow {
  SpecGrammarBoundaryClassificationV0 classification;
  std::string_view reason;
  std::string_view rule_id;
  std::optional<std::string_view> browser_spec_shortname;
};

struct EntryRow {
  std::string_view name;  // normal form
  std::string_view href;
  std::optional<std::string_view> syntax;  // the override's replacement when one applied
  BoundaryRow boundary;
  const OverrideRow* override_row;  // the override that applied, if any
};

struct CategoryRows {
  std::string_view name;
  std::span<const EntryRow> entries;  // sorted by name
};

/// The categories, sorted by name.
std::span<const CategoryRows> categories();

}  // namespace zavel_spec_audit::grammar_tables
