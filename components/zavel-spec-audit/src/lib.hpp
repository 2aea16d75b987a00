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
// the embedded snapshot is checked when the program is built, so a snapshot
// that cannot be read at run time is a broken build and ends the process with
// a message instead of yielding an empty registry.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_spec_audit {

enum class SpecGrammarBoundaryClassificationV0 : uint8_t {
  InBoundary = 0,   // "in-boundary"
  ForwardTier = 1,  // "forward-tier"
};

struct SpecGrammarBoundaryV0 {
  SpecGrammarBoundaryClassificationV0 classification = SpecGrammarBoundaryClassificationV0::InBoundary;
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

/// The name in normal form: Unicode white space trimmed at both ends, ASCII
/// "A"-"Z" lower-cased, everything else unchanged.
std::string normal_form_name(std::string_view name);

class SpecGrammarRegistryV0 {
public:
  explicit SpecGrammarRegistryV0(std::map<std::string, std::vector<SpecGrammarEntryV0>, std::less<>> categories)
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

/// The process-wide registry, built from the embedded snapshot and its
/// reviewed overrides on the first call.
const SpecGrammarRegistryV0& spec_grammar_registry();

class SpecVocabularyV0 {
public:
  using KeywordLists = std::map<std::string, std::vector<std::string>, std::less<>>;
  explicit SpecVocabularyV0(std::map<std::string, KeywordLists, std::less<>> categories)
      : categories_(std::move(categories)) {}

  /// The closed keyword list of `name` (normal form) in `category` (exact):
  /// the keywords in written order, case kept; absent when its syntax is no
  /// keyword or plain alternation of keywords.
  const std::vector<std::string>* closed_keywords(std::string_view category, std::string_view name) const;
  const std::vector<std::string>* property_keywords(std::string_view name) const;
  /// Whether `value`, trimmed, is one of the type's keywords under ASCII case
  /// folding; absent when the type has no closed keyword list.
  std::optional<bool> type_accepts(std::string_view type_name, std::string_view value) const;
  const std::map<std::string, KeywordLists, std::less<>>& categories() const { return categories_; }

private:
  std::map<std::string, KeywordLists, std::less<>> categories_;
};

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
