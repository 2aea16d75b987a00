// The CSS specification registry: every at-rule, function, property, selector
// and value type of the pinned W3C webref CSS data, with its defining link, its
// value-definition syntax and whether the engine treats it as stable CSS
// ("in-boundary") or as a forward-looking definition ("forward-tier"); and the
// vocabulary of closed keyword lists derived from it.
//
// Invariants: both values are built once per process, on first use, and are
// immutable afterwards (any thread reads them without locks); entry names are
// in normal form (Unicode white space trimmed, ASCII letters lower-cased) and
// each category's entries are sorted by name, equal names in document order;
// the process-wide registry comes from rows generated and checked when the
// program is built, so it reads no document and cannot fail at run time.
#pragma once

#include "base/src/result.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_spec_audit {

enum class SpecGrammarBoundaryClassificationV0 : uint8_t { InBoundary = 0, ForwardTier = 1 };

constexpr std::array<std::string_view, 2> enum_texts(SpecGrammarBoundaryClassificationV0) {
  return {"in-boundary", "forward-tier"};
}

struct SpecGrammarBoundaryV0 {
  SpecGrammarBoundaryClassificationV0 classification =
      SpecGrammarBoundaryClassificationV0::InBoundary;
  std::string reason;
  std::string rule_id;
  std::optional<std::string> browser_spec_shortname;
  bool operator==(const SpecGrammarBoundaryV0&) const = default;
};

/// The reviewed override row that replaced an entry's syntax.
struct SpecGrammarOverrideProvenanceV0 {
  std::string expected_syntax;
  std::string source_url;
  std::string decision;
  std::string reason;
  std::string reviewer;
  std::string reviewed_at;
  bool operator==(const SpecGrammarOverrideProvenanceV0&) const = default;
};

struct SpecGrammarEntryV0 {
  std::string name;  // normal form
  std::string href;
  std::optional<std::string> syntax;  // the override's replacement when one applied
  SpecGrammarBoundaryV0 boundary;
  std::optional<SpecGrammarOverrideProvenanceV0> override_provenance;
  bool operator==(const SpecGrammarEntryV0&) const = default;
};

/// One definition as the embedded grammar snapshot writes it.
struct WebrefGrammarEntryV0 {
  std::string name;  // as written
  std::string href;
  std::optional<std::string> syntax;  // null or missing: none
  SpecGrammarBoundaryV0 boundary;
  bool operator==(const WebrefGrammarEntryV0&) const = default;
};

/// The published data set a snapshot was generated from.
struct WebrefGrammarSourceV0 {
  std::string package;
  std::string version;
  std::string git_head;  // empty when the registry published no commit
  bool operator==(const WebrefGrammarSourceV0&) const = default;
};

/// Category name to its entries, in document order.
using WebrefGrammarCategoriesV0 =
    std::map<std::string, std::vector<WebrefGrammarEntryV0>, std::less<>>;

/// The embedded grammar snapshot, read but not validated: the build checked
/// what it holds.
struct WebrefGrammarSnapshotV0 {
  std::string schema_version;
  std::string product;
  WebrefGrammarSourceV0 source;
  uint64_t entry_count = 0;
  WebrefGrammarCategoriesV0 categories;
  bool operator==(const WebrefGrammarSnapshotV0&) const = default;
};

/// One reviewed replacement of an entry's syntax.
struct ValueGrammarOverrideRowV0 {
  std::string category;
  std::string name;             // the entry's name, in normal form
  std::string expected_syntax;  // the snapshot's syntax the review saw
  std::string replacement_syntax;
  std::string source_url;
  std::string decision;
  std::string reason;
  std::string reviewer;
  std::string reviewed_at;  // YYYY-MM-DD
  bool operator==(const ValueGrammarOverrideRowV0&) const = default;
};

struct ValueGrammarOverrideSetV0 {
  std::string schema_version;
  std::string product;
  bool human_review_required = false;
  std::vector<ValueGrammarOverrideRowV0> entries;
  bool operator==(const ValueGrammarOverrideSetV0&) const = default;
};

/// Reads a grammar snapshot document. Keys the records do not name are
/// skipped; every named key is required except "syntax" and
/// "browserSpecShortname", which may be null or missing. The error names the
/// missing or mistyped key, or the JSON fault.
[[nodiscard]] base::Result<WebrefGrammarSnapshotV0>
read_webref_grammar_snapshot(std::string_view json);

/// Reads an override document; all nine texts of a row are required, other
/// keys are skipped.
[[nodiscard]] base::Result<ValueGrammarOverrideSetV0>
read_value_grammar_override_set(std::string_view json);

/// Whether `overrides` may be applied to the snapshot `categories`: the set
/// names its schema and product, asks for human review and is not empty, and
/// every row is in normal form, unique, a "replace-syntax" decision with two
/// different non-blank syntaxes, an https source equal to the entry's link,
/// non-blank reason and reviewer, a YYYY-MM-DD review date (month 01-12, day
/// 01-31), and names an entry (the first with that exact name) whose syntax is
/// still the expected one. One failing row rejects the whole set.
bool value_grammar_override_set_is_valid(const WebrefGrammarCategoriesV0& categories,
                                         const ValueGrammarOverrideSetV0& overrides);

/// The name in normal form: Unicode white space trimmed at both ends, ASCII
/// "A"-"Z" lower-cased, everything else unchanged.
std::string normal_form_name(std::string_view name);

class SpecGrammarRegistryV0 {
public:
  explicit SpecGrammarRegistryV0(
      std::map<std::string, std::vector<SpecGrammarEntryV0>, std::less<>> categories)
      : categories_(std::move(categories)) {}

  /// The entry of `name` (brought to normal form) in `category` (compared
  /// exactly); of several entries with that name, the last in document order.
  const SpecGrammarEntryV0* entry(std::string_view category, std::string_view name) const;
  /// The category's entries sorted by name; empty for an unknown category.
  const std::vector<SpecGrammarEntryV0>& entries(std::string_view category) const;
  const std::map<std::string, std::vector<SpecGrammarEntryV0>, std::less<>>& categories() const {
    return categories_;
  }

private:
  std::map<std::string, std::vector<SpecGrammarEntryV0>, std::less<>> categories_;
};

/// The registry of the snapshot document `snapshot_json` with the rows of the
/// override document `overrides_json` applied: names in normal form, each
/// category sorted by name (stable), an applied row's replacement syntax with
/// its provenance. An override document that cannot be read or is not valid
/// is ignored as a whole, silently: the snapshot's syntax stands. Fails only
/// when the snapshot cannot be read, with the reading error. Of the embedded
/// documents it gives what the process-wide registry holds.
[[nodiscard]] base::Result<SpecGrammarRegistryV0>
build_spec_grammar_registry(std::string_view snapshot_json, std::string_view overrides_json);

/// The process-wide registry, built on the first call (concurrent first
/// callers wait for the one build) from the rows that the build generated from
/// the snapshot and its reviewed overrides.
const SpecGrammarRegistryV0& spec_grammar_registry();

class SpecVocabularyV0 {
public:
  using KeywordLists = std::map<std::string, std::vector<std::string>, std::less<>>;
  explicit SpecVocabularyV0(std::map<std::string, KeywordLists, std::less<>> categories)
      : categories_(std::move(categories)) {}

  /// The closed keyword list of `name` (normal form) in `category` (exact):
  /// the keywords in written order, case kept; absent when its syntax is no
  /// keyword or plain alternation of keywords.
  const std::vector<std::string>* closed_keywords(std::string_view category,
                                                  std::string_view name) const;
  const std::vector<std::string>* property_keywords(std::string_view name) const;
  /// Whether `value`, trimmed, is one of the type's keywords under ASCII case
  /// folding; absent when the type has no closed keyword list.
  std::optional<bool> type_accepts(std::string_view type_name, std::string_view value) const;
  const std::map<std::string, KeywordLists, std::less<>>& categories() const { return categories_; }

private:
  std::map<std::string, KeywordLists, std::less<>> categories_;
};

/// The closed keyword lists of the registry's entries, category by category
/// ("atrules", "functions", "properties", "selectors", "types"): an entry whose
/// syntax is one keyword or a plain alternation of keywords gives its list; of
/// entries with one name the last wins; entries with an empty name and
/// categories without any list are left out.
SpecVocabularyV0 build_spec_vocabulary(const SpecGrammarRegistryV0& registry);

/// The process-wide vocabulary, built from the registry on the first call.
const SpecVocabularyV0& spec_vocabulary();

/// How a syntax text reads when it is one type reference, one keyword or a
/// plain alternation of keywords; anything else is composite.
struct WebrefGrammarTermV0 {
  enum class Kind : uint8_t { TypeReference, Keyword, KeywordAlternatives, Composite };
  Kind kind = Kind::Composite;
  std::string text;                   // TypeReference, Keyword, Composite: the trimmed syntax
  std::vector<std::string> keywords;  // KeywordAlternatives, in written order
  bool operator==(const WebrefGrammarTermV0&) const = default;
};

WebrefGrammarTermV0 classify_webref_syntax(std::string_view syntax);

/// Not empty; "-", "_" or an ASCII letter first; then only "-", "_", ASCII
/// letters and digits.
bool is_bare_grammar_keyword(std::string_view text);

}  // namespace zavel_spec_audit
