/*
 * Builds two lookup structures and answers queries on them: a registry of entries by category and
 * name, and a vocabulary of keyword lists derived from it. A registry comes either from two JSON
 * documents, whose override rows are checked, indexed and merged into the entries, or from
 * constant rows in which that merge is already done. Both ways must end in vectors sorted by
 * normal-form name, because the lookup is a binary search. The vocabulary classifies each entry's
 * syntax and keeps the ones that are pure keywords. Function-local statics hold the process-wide
 * pair, and asking for the vocabulary builds the registry first if needed.
 */
#include "zavel-spec-audit/src/lib.hpp"

#include "zavel-spec-audit/src/grammar_tables.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace zavel_spec_audit {
namespace {

using zavel_value_lattice::trim_white_space;

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

// Compares bytes directly, so the locale plays no part and a negative char is simply no digit.
bool is_ascii_digit(char byte) { return byte >= '0' && byte <= '9'; }

// The two digits at `offset` as a number.
int two_digits(std::string_view text, std::size_t offset) {
  // Checks neither bounds nor digits; the caller must have done both. "07" gives 0 * 10 + 7 = 7.
  return (text[offset] - '0') * 10 + (text[offset + 1] - '0');
}

// "YYYY-MM-DD" with a month from 01 to 12 and a day from 01 to 31; the
// calendar is not consulted.
bool is_review_date(std::string_view text) {
  // The length test comes first because it keeps every fixed index below in range. A one-digit
  // month makes the text nine bytes long and fails here.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_ascii_digit(text[i])) return false;
  }
  // All eight positions are known to be digits by now. A text ending in "-02-31" gives 2 and 31
  // and passes.
  const int month = two_digits(text, 5);
  const int day = two_digits(text, 8);
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The first entry of `category` written exactly `name`, in document order.
const WebrefGrammarEntryV0* find_raw_entry(const WebrefGrammarCategoriesV0& categories,
                                           std::string_view category, std::string_view name) {
  const auto found = categories.find(category);
  if (found == categories.end()) return nullptr;
  // A linear scan, since raw entries need not be sorted. Names compare byte for byte, so a raw
  // name with capitals or outer white space is not found by a normal-form name. The pointer
  // returned refers into `categories`.
  const auto entry = std::ranges::find(found->second, name, &WebrefGrammarEntryV0::name);
  return entry == found->second.end() ? nullptr : &*entry;
}

bool override_row_is_valid(const WebrefGrammarCategoriesV0& categories,
                           const ValueGrammarOverrideRowV0& row) {
  constexpr std::string_view SECURE_SCHEME = "https://";
  // The row's own texts later become the index key, which is looked up with the entry's
  // normal-form name. A row named " Color" would never match there, so it is refused here.
  if (normal_form_name(row.category) != row.category || normal_form_name(row.name) != row.name) {
    return false;
  }
  if (row.decision != "replace-syntax") return false;
  // The two syntaxes are compared untrimmed, so a difference in white space alone counts as a
  // change.
  if (is_blank(row.expected_syntax) || is_blank(row.replacement_syntax) ||
      row.expected_syntax == row.replacement_syntax) {
    return false;
  }
  if (!row.source_url.starts_with(SECURE_SCHEME)) return false;
  if (is_blank(row.reason) || is_blank(row.reviewer) || !is_review_date(row.reviewed_at)) {
    return false;
  }
  // An absent syntax never equals a text, so a row cannot give a syntax to an entry that has none.
  // Comparing with the expected text also refuses a row once the snapshot's syntax has moved on.
  const WebrefGrammarEntryV0* entry = find_raw_entry(categories, row.category, row.name);
  return entry != nullptr && entry->href == row.source_url && entry->syntax == row.expected_syntax;
}

using OverrideIndex =
    std::map<std::pair<std::string_view, std::string_view>, const ValueGrammarOverrideRowV0*>;

// Takes the source's texts: the snapshot is read only to be turned into the
// registry.
SpecGrammarEntryV0 registry_entry(std::string_view category, WebrefGrammarEntryV0&& source,
                                  const OverrideIndex& overrides) {
  // The name is rebuilt in normal form while the other members are moved, which leaves `source`
  // unusable to the caller.
  SpecGrammarEntryV0 entry{.name = normal_form_name(source.name),
                           .href = std::move(source.href),
                           .syntax = std::move(source.syntax),
                           .boundary = std::move(source.boundary),
                           .override_provenance = std::nullopt};
  // The key uses the name just normalised, not the raw one. Entries of the category that share
  // that name all take the same row.
  const auto row = overrides.find({category, entry.name});
  if (row == overrides.end()) return entry;
  const ValueGrammarOverrideRowV0& applied = *row->second;
  entry.syntax = applied.replacement_syntax;
  entry.override_provenance =
      SpecGrammarOverrideProvenanceV0{.expected_syntax = applied.expected_syntax,
                                      .source_url = applied.source_url,
                                      .decision = applied.decision,
                                      .reason = applied.reason,
                                      .reviewer = applied.reviewer,
                                      .reviewed_at = applied.reviewed_at};
  return entry;
}

// Keeps absent apart from empty: no view stays no string, while an empty view becomes a present,
// empty string.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The generated rows already hold the registry's entries: the names are in
// normal form and the overrides applied.
SpecGrammarEntryV0 registry_entry(const grammar_tables::EntryRow& row) {
  SpecGrammarEntryV0 entry{
      .name = std::string(row.name),
      .href = std::string(row.href),
      .syntax = owned(row.syntax),
      .boundary = {.classification = row.boundary.classification,
                   .reason = std::string(row.boundary.reason),
                   .rule_id = std::string(row.boundary.rule_id),
                   .browser_spec_shortname = owned(row.boundary.browser_spec_shortname)},
      .override_provenance = std::nullopt};
  // The row's syntax is already the replacement, so only the provenance is filled in. Its
  // expected_syntax is where the snapshot's former text survives.
  if (const grammar_tables::OverrideRow* applied = row.override_row) {
    entry.override_provenance =
        SpecGrammarOverrideProvenanceV0{.expected_syntax = std::string(applied->expected_syntax),
                                        .source_url = std::string(applied->source_url),
                                        .decision = std::string(applied->decision),
                                        .reason = std::string(applied->reason),
                                        .reviewer = std::string(applied->reviewer),
                                        .reviewed_at = std::string(applied->reviewed_at)};
  }
  return entry;
}

// The characters that make a syntax more than keywords and type references:
// multipliers, combinators, brackets, literals and blocks.
constexpr std::string_view COMPOSITE_MARKS = "*+<>&()![]#,{}?";

// Needs the transparent comparator std::less<> to search by string_view without building a
// std::string. The pointer refers into the map and lasts as long as that element does.
template <class Value>
const Value* find_in(const std::map<std::string, Value, std::less<>>& map, std::string_view key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

std::string normal_form_name(std::string_view name) {
  // Folding runs in place on the trimmed copy, so " Color " becomes "color" and the caller's text
  // is untouched.
  std::string normal(trim_white_space(name));
  std::ranges::transform(normal, normal.begin(), zavel_syntax::keyword::fold_ascii);
  return normal;
}

bool value_grammar_override_set_is_valid(const WebrefGrammarCategoriesV0& categories,
                                         const ValueGrammarOverrideSetV0& overrides) {
  if (overrides.schema_version != "0" ||
      overrides.product != "zavel-spec-audit.value-grammar-overrides" ||
      !overrides.human_review_required || overrides.entries.empty()) {
    return false;
  }
  // Holds views into the rows of `overrides`, which stay unchanged during the call.
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const ValueGrammarOverrideRowV0& row : overrides.entries) {
    // The row check runs first, so the pairs stored are in normal form and comparing them as
    // written is enough to find duplicates. emplace reports false for a pair already seen.
    if (!override_row_is_valid(categories, row) || !seen.emplace(row.category, row.name).second) {
      return false;
    }
  }
  return true;
}

base::Result<SpecGrammarRegistryV0> build_spec_grammar_registry(std::string_view snapshot_json,
                                                                std::string_view overrides_json) {
  // Not const, because the entries' texts are moved out of it further down.
  base::Result<WebrefGrammarSnapshotV0> snapshot = read_webref_grammar_snapshot(snapshot_json);
  if (!snapshot) {
    return tl::make_unexpected("the grammar snapshot cannot be read: " + snapshot.error());
  }
  const base::Result<ValueGrammarOverrideSetV0> overrides =
      read_value_grammar_override_set(overrides_json);
  // Keys are views and values are pointers into `overrides`, which must therefore outlive the
  // index. Left empty, it makes each lookup miss, so rejected overrides need no branch of their
  // own.
  OverrideIndex index;
  // Validation has to happen before the loop below, which moves away the links and syntaxes it
  // compares.
  if (overrides && value_grammar_override_set_is_valid(snapshot->categories, *overrides)) {
    for (const ValueGrammarOverrideRowV0& row : overrides->entries) {
      index.emplace(std::pair<std::string_view, std::string_view>(row.category, row.name), &row);
    }
  }
  std::map<std::string, std::vector<SpecGrammarEntryV0>, std::less<>> categories;
  for (auto& [category, sources] : snapshot->categories) {
    std::vector<SpecGrammarEntryV0> entries;
    entries.reserve(sources.size());
    for (WebrefGrammarEntryV0& source : sources) {
      entries.push_back(registry_entry(category, std::move(source), index));
    }
    // Stable: entries of one name keep their document order, so that a lookup
    // answers the last of them. The generated snapshot comes sorted, which
    // one look tells.
    if (!std::ranges::is_sorted(entries, std::less<>(), &SpecGrammarEntryV0::name)) {
      std::ranges::stable_sort(entries, std::less<>(), &SpecGrammarEntryV0::name);
    }
    categories.emplace(category, std::move(entries));
  }
  return SpecGrammarRegistryV0(std::move(categories));
}

const SpecGrammarEntryV0* SpecGrammarRegistryV0::entry(std::string_view category,
                                                       std::string_view name) const {
  const std::vector<SpecGrammarEntryV0>* entries = find_in(categories_, category);
  if (entries == nullptr) return nullptr;
  // Values are validated by the million: the normal form of a short name is
  // folded into a buffer on the stack rather than allocated.
  const zavel_syntax::keyword::AsciiLowerCased folded(trim_white_space(name));
  // Views the text held by `folded`, which must stay alive until the last comparison.
  const std::string_view key = folded.view();
  // The first entry named after the key; the one before it is the last
  // entry not named after it.
  const auto after =
      std::ranges::upper_bound(*entries, key, std::less<>(), &SpecGrammarEntryV0::name);
  // Nothing sorts at or before the key, or the category is empty, so there is no previous entry to
  // step to. With names a, b, b, c the key "b" stops at c and steps back to the second b; "bb"
  // also steps back to b, but the equality test then refuses it.
  if (after == entries->begin()) return nullptr;
  const SpecGrammarEntryV0& candidate = *std::prev(after);
  return candidate.name == key ? &candidate : nullptr;
}

const std::vector<SpecGrammarEntryV0>&
SpecGrammarRegistryV0::entries(std::string_view category) const {
  // Gives unknown categories something to refer to that outlives the call.
  static const std::vector<SpecGrammarEntryV0> NO_ENTRIES;
  const std::vector<SpecGrammarEntryV0>* entries = find_in(categories_, category);
  return entries == nullptr ? NO_ENTRIES : *entries;
}

const SpecGrammarRegistryV0& spec_grammar_registry() {
  static const SpecGrammarRegistryV0 REGISTRY = [] {
    std::map<std::string, std::vector<SpecGrammarEntryV0>, std::less<>> categories;
    for (const grammar_tables::CategoryRows& category : grammar_tables::categories()) {
      std::vector<SpecGrammarEntryV0> entries;
      entries.reserve(category.entries.size());
      for (const grammar_tables::EntryRow& row : category.entries) {
        // Rows are kept in the order given and not sorted here, so lookups in this registry rely
        // on the generated order.
        entries.push_back(registry_entry(row));
      }
      categories.emplace(category.name, std::move(entries));
    }
    return SpecGrammarRegistryV0(std::move(categories));
  }();
  return REGISTRY;
}

const std::vector<std::string>* SpecVocabularyV0::closed_keywords(std::string_view category,
                                                                  std::string_view name) const {
  const KeywordLists* lists = find_in(categories_, category);
  // The normalised name is a temporary used only for the search; the pointer returned refers into
  // the vocabulary.
  return lists == nullptr ? nullptr : find_in(*lists, normal_form_name(name));
}

// Null does not tell an unknown property from one whose syntax is more than keywords.
const std::vector<std::string>* SpecVocabularyV0::property_keywords(std::string_view name) const {
  return closed_keywords("properties", name);
}

std::optional<bool> SpecVocabularyV0::type_accepts(std::string_view type_name,
                                                   std::string_view value) const {
  const std::vector<std::string>* keywords = closed_keywords("types", type_name);
  // Absent means undecided, not refused. For a type with the keywords auto and none, " AUTO "
  // gives true and "inherit" gives false.
  if (keywords == nullptr) return std::nullopt;
  const zavel_syntax::keyword::CssKeywordText word(trim_white_space(value));
  return std::ranges::any_of(*keywords,
                             [&word](const std::string& keyword) { return word.equals(keyword); });
}

SpecVocabularyV0 build_spec_vocabulary(const SpecGrammarRegistryV0& registry) {
  // Categories of the registry outside these five give no lists.
  constexpr std::array<std::string_view, 5> CATEGORY_ORDER = {"atrules", "functions", "properties",
                                                              "selectors", "types"};
  std::map<std::string, SpecVocabularyV0::KeywordLists, std::less<>> categories;
  for (const std::string_view category : CATEGORY_ORDER) {
    SpecVocabularyV0::KeywordLists lists;
    for (const SpecGrammarEntryV0& entry : registry.entries(category)) {
      if (!entry.syntax || entry.name.empty()) continue;
      WebrefGrammarTermV0 term = classify_webref_syntax(*entry.syntax);
      switch (term.kind) {
      case WebrefGrammarTermV0::Kind::Keyword:
        // Assigning rather than inserting lets a later keyword list replace an earlier one of the
        // same name.
        lists.insert_or_assign(entry.name, std::vector<std::string>{std::move(term.text)});
        break;
      case WebrefGrammarTermV0::Kind::KeywordAlternatives:
        lists.insert_or_assign(entry.name, std::move(term.keywords));
        break;
      case WebrefGrammarTermV0::Kind::TypeReference:
      case WebrefGrammarTermV0::Kind::Composite:
        break;
      }
    }
    if (!lists.empty()) categories.emplace(category, std::move(lists));
  }
  return SpecVocabularyV0(std::move(categories));
}

const SpecVocabularyV0& spec_vocabulary() {
  // The vocabulary owns copies of its names and keywords and keeps no reference to the registry.
  static const SpecVocabularyV0 VOCABULARY = build_spec_vocabulary(spec_grammar_registry());
  return VOCABULARY;
}

WebrefGrammarTermV0 classify_webref_syntax(std::string_view syntax) {
  const std::string_view text = trim_white_space(syntax);
  const auto composite = [text] {
    return WebrefGrammarTermV0{
        .kind = WebrefGrammarTermV0::Kind::Composite, .text = std::string(text), .keywords = {}};
  };
  // One bracket of each kind means the outer pair is the only one: "<a> | <b>" fails the count.
  // What stands between them is not examined, so "<number [0,1]>" is still a type reference.
  if (!text.empty() && text.front() == '<' && text.back() == '>' &&
      std::ranges::count(text, '<') == 1 && std::ranges::count(text, '>') == 1) {
    return {.kind = WebrefGrammarTermV0::Kind::TypeReference,
            .text = std::string(text),
            .keywords = {}};
  }
  if (is_bare_grammar_keyword(text)) {
    return {.kind = WebrefGrammarTermV0::Kind::Keyword, .text = std::string(text), .keywords = {}};
  }
  // An early exit. The keyword test in the loop would refuse these marks too, as well as the empty
  // piece between two bars.
  if (text.find_first_of(COMPOSITE_MARKS) != std::string_view::npos ||
      text.find("||") != std::string_view::npos) {
    return composite();
  }
  std::vector<std::string> keywords;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = text.find('|', start);
    // Without a further bar the count is huge and substr stops at the end of the text. "auto |
    // none" gives "auto " and then " none", each trimmed; a trailing bar leaves an empty piece,
    // which makes the syntax composite.
    const std::string_view piece = trim_white_space(text.substr(start, bar - start));
    if (!is_bare_grammar_keyword(piece)) return composite();
    keywords.emplace_back(piece);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (keywords.size() < 2) return composite();
  return {.kind = WebrefGrammarTermV0::Kind::KeywordAlternatives,
          .text = {},
          .keywords = std::move(keywords)};
}

bool is_bare_grammar_keyword(std::string_view text) {
  const auto is_start = [](char byte) {
    return byte == '-' || byte == '_' || zavel_syntax::keyword::is_ascii_letter(byte);
  };
  // The emptiness test must precede front(). "x2" passes and "2x" does not; a lone "-" passes, as
  // nothing follows it to check.
  if (text.empty() || !is_start(text.front())) return false;
  return std::ranges::all_of(
      text.substr(1), [&is_start](char byte) { return is_start(byte) || is_ascii_digit(byte); });
}

}  // namespace zavel_spec_audit
