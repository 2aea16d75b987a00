/*
 * Tests the grammar registry, the keyword vocabulary and the syntax classifier, partly on the
 * embedded documents and partly on small hand-written input. A snapshot that cannot be read has to
 * give an error, while a faulty override set has to give a registry without overrides. The
 * rejection test takes the first shipped row, makes one textual edit with `replaced` and builds
 * the result through `registry_with_overrides`. It depends on the exact text of the shipped set,
 * so changes to that text have to be carried over here.
 */
#include "zavel-spec-audit/src/lib.hpp"

#include "zavel-spec-audit/src/embedded.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_spec_audit {
namespace {

using Keywords = std::vector<std::string>;

// The property that the first shipped override row rewrites; looking it up shows whether that row
// took effect.
constexpr std::string_view OVERRIDDEN = "-webkit-background-clip";

// `text` with its one occurrence of `from` replaced by `to`.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  // Both checks are non-fatal: with `from` absent the text comes back unedited and the test is
  // already marked failed. In that case `at + 1` wraps from npos to 0, so the second search covers
  // the whole text again and finds nothing either.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string_view::npos) << "the shipped overrides no longer contain " << from;
  EXPECT_EQ(text.find(from, at + 1), std::string_view::npos) << from << " occurs twice";
  if (at == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, at)) + std::string(to) +
         std::string(text.substr(at + from.size()));
}

// The shipped override set's one row, from its opening to its closing brace.
std::string_view shipped_row() {
  const std::string_view text = embedded::VALUE_GRAMMAR_OVERRIDES;
  const std::size_t start = text.find('{', text.find("\"entries\""));
  // Takes the first closing brace after the opening one, so the row may hold neither a nested
  // object nor a `}` inside a string.
  const std::size_t end = text.find('}', start);
  return text.substr(start, end + 1 - start);
}

// The shipped override set cut down to its first row, so that an edit of
// that row is the only thing that can reject it.
std::string shipped_first_row_set() {
  const std::string_view text = embedded::VALUE_GRAMMAR_OVERRIDES;
  const std::string_view row = shipped_row();
  // Subtracting the data pointers gives the row's end as an offset, which is valid because
  // `shipped_row` returns a view into the same buffer. The appended text then closes the array and
  // the document, so no later row or comma is left behind.
  return std::string(text.substr(0, row.data() + row.size() - text.data())) + "\n  ]\n}\n";
}

// The registry of the embedded snapshot with `overrides` as its override set.
SpecGrammarRegistryV0 registry_with_overrides(std::string_view overrides) {
  // A faulty override set is no error at this point: the build succeeds without the overrides. The
  // check concerns the snapshot, and its message reads error() only after a failure.
  base::Result<SpecGrammarRegistryV0> registry =
      build_spec_grammar_registry(embedded::WEBREF_GRAMMAR_SNAPSHOT, overrides);
  EXPECT_TRUE(registry.has_value()) << registry.error();
  return std::move(*registry);
}

// Compares whole maps, so a missing or additional category fails as well as a wrong count. The
// total is their sum: 56 + 162 + 817 + 158 + 524 = 1717. Both change with the embedded snapshot.
TEST(SpecGrammarRegistry, HoldsEveryEntryOfTheSnapshot) {
  const std::map<std::string, std::size_t> expected = {
      {"atrules", 56}, {"functions", 162}, {"properties", 817}, {"selectors", 158}, {"types", 524}};
  std::map<std::string, std::size_t> counts;
  std::size_t total = 0;
  for (const auto& [category, entries] : spec_grammar_registry().categories()) {
    counts[category] = entries.size();
    total += entries.size();
  }
  EXPECT_EQ(counts, expected);
  EXPECT_EQ(total, 1717u);
}

// More than 64 bytes of which white space is all but "Color".
constexpr std::string_view PADDED_COLOR =
    "                                                                   Color\t";

// The queried name is trimmed, a no-break space included, and folded to lower case, while the
// category has to match exactly: "Properties" finds nothing although "properties" does.
TEST(SpecGrammarRegistry, LooksUpNormalisedNamesInExactCategories) {
  struct Case {
    std::string_view category;
    std::string_view name;
    std::optional<std::string_view> found;
  };
  const Case cases[] = {
      {"properties", " Color ", "color"},
      {"properties", "\u00a0COLOR\t", "color"},
      {"Properties", "color", std::nullopt},
      {"properties", "colour", std::nullopt},
      {"properties", "", std::nullopt},
      {"functions", "Type()", "type()"},
      {"types", "content-list", "content-list"},
      {"atrules", "@MEDIA", "@media"},
      {"selectors", "::after", "::after"},
      {"values", "color", std::nullopt},
      // Short names are folded on the stack, longer ones in an allocation.
      {"properties", PADDED_COLOR, "color"},
      {"properties", "Background-Color-And-Then-Some-More-Words-To-Pass-Sixty-Four-Bytes",
       std::nullopt},
  };
  const SpecGrammarRegistryV0& registry = spec_grammar_registry();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " / " + std::string(c.name));
    const SpecGrammarEntryV0* entry = registry.entry(c.category, c.name);
    // Stops at a mismatch, because the next step dereferences `found` whenever there is an entry.
    ASSERT_EQ(entry != nullptr, c.found.has_value());
    if (entry != nullptr) {
      EXPECT_EQ(entry->name, *c.found);
    }
  }
  EXPECT_TRUE(registry.entries("values").empty());
}

TEST(SpecGrammarRegistry, RepeatedNamesAnswerTheLastInDocumentOrder) {
  struct Case {
    std::string_view category;
    std::string_view name;
    std::size_t times;
  };
  const Case cases[] = {
      {"functions", "type()", 3}, {"functions", "scalex()", 2}, {"types", "content-list", 2}};
  const SpecGrammarRegistryV0& registry = spec_grammar_registry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<const SpecGrammarEntryV0*> named;
    for (const SpecGrammarEntryV0& entry : registry.entries(c.category)) {
      if (entry.name == c.name) named.push_back(&entry);
    }
    ASSERT_EQ(named.size(), c.times);
    // Compares addresses, not contents: the list keeps all the duplicates, and the lookup has to
    // return the very element that comes last.
    EXPECT_EQ(registry.entry(c.category, c.name), named.back());
    // Different sources for the first and last entry prove that it matters which duplicate is
    // answered.
    EXPECT_NE(named.front()->href, named.back()->href);
  }
}

// " b" and "B" both normalise to "b", so sorting has to bring "a" to the front and leave the other
// two in document order: 1, 2, 3 becomes 2, 1, 3.
TEST(SpecGrammarRegistry, SortsByNormalFormKeepingDocumentOrderOfEqualNames) {
  // The rows also vary the optional fields: `syntax` is a string, absent or null, and
  // `browserSpecShortname` a string, null or absent. All of these have to be readable.
  constexpr std::string_view SNAPSHOT = R"({
    "schemaVersion": "1", "product": "p", "entryCount": 3,
    "source": {"package": "p", "version": "1", "gitHead": ""},
    "categories": {"types": [
      {"name": " b", "href": "https://x/1", "syntax": "one",
       "boundary": {"classification": "in-boundary", "reason": "r", "ruleId": "i", "browserSpecShortname": "s"}},
      {"name": "a", "href": "https://x/2",
       "boundary": {"classification": "forward-tier", "reason": "r", "ruleId": "i", "browserSpecShortname": null}},
      {"name": "B", "href": "https://x/3", "syntax": null,
       "boundary": {"classification": "in-boundary", "reason": "r", "ruleId": "i"}}
    ]}
  })";
  const base::Result<SpecGrammarRegistryV0> registry = build_spec_grammar_registry(SNAPSHOT, "");
  ASSERT_TRUE(registry.has_value()) << registry.error();
  std::vector<std::string> order;
  for (const SpecGrammarEntryV0& entry : registry->entries("types"))
    order.push_back(entry.name + " " + entry.href);
  EXPECT_EQ(order, (std::vector<std::string>{"a https://x/2", "b https://x/1", "b https://x/3"}));
  const SpecGrammarEntryV0* a = registry->entry("types", "a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->syntax, std::nullopt);
  EXPECT_EQ(a->boundary.classification, SpecGrammarBoundaryClassificationV0::ForwardTier);
  EXPECT_EQ(registry->entry("types", "b")->href, "https://x/3");
}

// The flaws range from cut-off JSON to a wrong type, an unknown classification, a negative count
// and a missing `gitHead`. The shipped overrides go with each snapshot in the loop, so the error
// comes from the snapshot.
TEST(SpecGrammarRegistry, AnUnreadableSnapshotIsAnErrorNeverAnEmptyRegistry) {
  // Ends inside the open `types` array; a row followed by "]}}" closes the array, the categories
  // and the document.
  constexpr std::string_view ENTRY_START = R"({
    "schemaVersion": "1", "product": "p", "entryCount": 1,
    "source": {"package": "p", "version": "1", "gitHead": ""},
    "categories": {"types": [)";
  // A valid boundary, so that the rows using it fail on `href` or `syntax` alone.
  const std::string boundary =
      R"("boundary": {"classification": "in-boundary", "reason": "r", "ruleId": "i"})";
  const std::string snapshots[] = {
      "",
      "{",
      "[]",
      std::string(ENTRY_START) + "]}",  // unterminated
      std::string(ENTRY_START) + R"({"name": "a", )" + boundary + "}]}}",
      std::string(ENTRY_START) + R"({"name": "a", "href": 1, )" + boundary + "}]}}",
      std::string(ENTRY_START) + R"({"name": "a", "href": "h", "syntax": 2, )" + boundary + "}]}}",
      std::string(ENTRY_START) +
          R"({"name": "a", "href": "h", "boundary": {"classification": "sideways", "reason": "r", "ruleId": "i"}}]}})",
      R"({"schemaVersion": "1", "product": "p", "entryCount": -1,
          "source": {"package": "p", "version": "1", "gitHead": ""}, "categories": {}})",
      R"({"schemaVersion": "1", "product": "p", "entryCount": 0,
          "source": {"package": "p", "version": "1"}, "categories": {}})",
  };
  for (const std::string& snapshot : snapshots) {
    SCOPED_TRACE(snapshot);
    const base::Result<SpecGrammarRegistryV0> registry =
        build_spec_grammar_registry(snapshot, embedded::VALUE_GRAMMAR_OVERRIDES);
    ASSERT_FALSE(registry.has_value());
    EXPECT_TRUE(registry.error().starts_with("the grammar snapshot cannot be read: "))
        << registry.error();
  }
  // Index 4 is the row without `href`, so a snapshot inserted before it would break this check.
  // The reported position is the row's closing brace, where the absence becomes certain: the
  // categories prefix takes 29 columns, the name 14 and the boundary 75, which puts the brace in
  // column 119.
  const base::Result<SpecGrammarRegistryV0> missing_href =
      build_spec_grammar_registry(snapshots[4], "");
  ASSERT_FALSE(missing_href.has_value());
  EXPECT_EQ(missing_href.error(),
            "the grammar snapshot cannot be read: categories.types[0]: missing field `href` at "
            "line 4 column 119");
}

TEST(SpecGrammarRegistry, AppliesTheShippedOverrideWithItsProvenance) {
  const SpecGrammarRegistryV0& registry = spec_grammar_registry();
  const SpecGrammarEntryV0* entry = registry.entry("properties", OVERRIDDEN);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->syntax, "[ <visual-box> | text ]#");
  // `source_url` is taken from the entry itself, so the override has to name the same source as
  // the entry it changes.
  const SpecGrammarOverrideProvenanceV0 provenance{
      .expected_syntax = "<visual-box>#",
      .source_url = entry->href,
      .decision = "replace-syntax",
      .reason = "compatibility-spec-text-value",
      .reviewer = "maintainer",
      .reviewed_at = "2026-07-21",
  };
  EXPECT_EQ(entry->override_provenance, provenance);
  // The paint of fill and stroke also takes colours and context values (the
  // newest draft moved them to longhands, the properties still accept them).
  const SpecGrammarEntryV0* paint = registry.entry("types", "paint");
  ASSERT_NE(paint, nullptr);
  ASSERT_NE(paint->override_provenance, std::nullopt);
  EXPECT_EQ(paint->override_provenance->expected_syntax, "none | <image> | <svg-paint>");
  EXPECT_EQ(paint->syntax,
            "none | <image> | <svg-paint> | <color> | <url> [ none | <color> ]? | context-fill | "
            "context-stroke");
  // Entries are told apart by address, which works because `entry` points into the same storage
  // that `categories` exposes. A further shipped override would have to be excluded here too.
  for (const auto& [category, entries] : registry.categories()) {
    for (const SpecGrammarEntryV0& other : entries) {
      if (&other != entry && &other != paint) {
        EXPECT_EQ(other.override_provenance, std::nullopt) << category << " " << other.name;
      }
    }
  }
  EXPECT_EQ(spec_vocabulary().property_keywords(OVERRIDDEN), nullptr);
}

// The process-wide registry comes from generated rows; reading the embedded
// documents is the reference they must equal, overrides and order included.
TEST(SpecGrammarRegistry, GeneratedRowsEqualTheReadingOfTheEmbeddedDocuments) {
  const SpecGrammarRegistryV0 reference =
      registry_with_overrides(embedded::VALUE_GRAMMAR_OVERRIDES);
  const auto category_names = [](const SpecGrammarRegistryV0& registry) {
    std::vector<std::string> names;
    for (const auto& [category, entries] : registry.categories()) names.push_back(category);
    return names;
  };
  // Needed because the loop below walks the reference alone and would miss a category that only
  // the generated registry has.
  ASSERT_EQ(category_names(spec_grammar_registry()), category_names(reference));
  for (const auto& [category, expected_entries] : reference.categories()) {
    const std::vector<SpecGrammarEntryV0>& entries = spec_grammar_registry().entries(category);
    ASSERT_EQ(entries.size(), expected_entries.size()) << category;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Compares by position, so two entries in swapped order fail even if both exist.
      EXPECT_TRUE(entries[i] == expected_entries[i])
          << category << "[" << i << "]: " << entries[i].name << " " << entries[i].href
          << ", expected " << expected_entries[i].name << " " << expected_entries[i].href;
    }
  }
}

// One fault discards the whole set, and the registry must look as if there were no override. The
// doubled row shows this best: one copy alone would be valid, yet neither is applied.
TEST(SpecGrammarRegistry, RejectsAFaultyOverrideSetWhole) {
  const std::string shipped = shipped_first_row_set();
  const std::string_view row = shipped_row();
  struct Case {
    std::string_view what;
    std::string overrides;
  };
  // `replaced` demands a single occurrence, hence the quotes in many patterns: the bare property
  // name also occurs in the source's #propdef- fragment, the quoted one does not. The stale case
  // drops the # from the expected syntax, which then no longer equals the snapshot's
  // `<visual-box>#`.
  const Case cases[] = {
      {"a row twice", replaced(shipped, row, std::string(row) + ",\n" + std::string(row))},
      {"an upper-case name",
       replaced(shipped, "\"-webkit-background-clip\"", "\"-webkit-Background-clip\"")},
      {"a name with white space",
       replaced(shipped, "\"-webkit-background-clip\"", "\" -webkit-background-clip\"")},
      {"month 13", replaced(shipped, "2026-07-21", "2026-13-21")},
      {"month 00", replaced(shipped, "2026-07-21", "2026-00-21")},
      {"day 32", replaced(shipped, "2026-07-21", "2026-07-32")},
      {"a short date", replaced(shipped, "2026-07-21", "2026-7-21")},
      {"a stale expected syntax", replaced(shipped, "\"<visual-box>#\"", "\"<visual-box>\"")},
      {"the expected syntax as replacement",
       replaced(shipped, "\"[ <visual-box> | text ]#\"", "\"<visual-box>#\"")},
      {"a blank replacement", replaced(shipped, "\"[ <visual-box> | text ]#\"", "\" \"")},
      {"an http source", replaced(shipped, "\"https://", "\"http://")},
      {"another source",
       replaced(shipped, "#propdef--webkit-background-clip", "#propdef-background-clip")},
      {"a blank reviewer", replaced(shipped, "\"maintainer\"", "\"\u3000\"")},
      {"a blank reason", replaced(shipped, "\"compatibility-spec-text-value\"", "\"\"")},
      {"another decision", replaced(shipped, "\"replace-syntax\"", "\"keep-syntax\"")},
      {"an unknown category", replaced(shipped, "\"properties\"", "\"property\"")},
      {"no entries", replaced(shipped, row, "")},
      {"another product",
       replaced(shipped, "value-grammar-overrides\"", "value-grammar-override\"")},
      {"another schema", replaced(shipped, "\"schemaVersion\": \"0\"", "\"schemaVersion\": \"1\"")},
      {"no review asked", replaced(shipped, "true", "false")},
      {"a row without its reviewer", replaced(shipped, "\"reviewer\": \"maintainer\",", "")},
      {"malformed JSON", std::string(shipped.substr(0, shipped.size() / 2))},
  };
  // The edits alone reject: the shipped set, built through the same helper,
  // applies.
  ASSERT_NE(registry_with_overrides(shipped).entry("properties", OVERRIDDEN)->override_provenance,
            std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SpecGrammarRegistryV0 registry = registry_with_overrides(c.overrides);
    const SpecGrammarEntryV0* entry = registry.entry("properties", OVERRIDDEN);
    ASSERT_NE(entry, nullptr);
    // This is the snapshot's own syntax, so nothing of the edited row got through.
    EXPECT_EQ(entry->syntax, "<visual-box>#");
    EXPECT_EQ(entry->override_provenance, std::nullopt);
  }
}

// A closed list exists only where the whole syntax consists of keywords, so there are far fewer
// lists than entries: 144 against 817 for properties.
TEST(SpecVocabulary, HoldsTheClosedKeywordListsOfPropertiesAndTypes) {
  std::map<std::string, std::size_t> sizes;
  for (const auto& [category, lists] : spec_vocabulary().categories())
    sizes[category] = lists.size();
  EXPECT_EQ(sizes, (std::map<std::string, std::size_t>{{"properties", 144}, {"types", 63}}));

  struct Case {
    std::string_view category;
    std::string_view name;
    std::optional<Keywords> keywords;
  };
  const Case cases[] = {
      {"properties", "ALL",
       Keywords{"initial", "inherit", "unset", "revert", "revert-layer", "revert-rule"}},
      {"properties", "display", std::nullopt},
      {"types", "visual-box", Keywords{"content-box", "padding-box", "border-box"}},
      {"types", "form-control-identifier", Keywords{"select"}},
      {"types", "absolute-size", std::nullopt},
      {"Types", "visual-box", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Keywords* keywords = spec_vocabulary().closed_keywords(c.category, c.name);
    ASSERT_EQ(keywords != nullptr, c.keywords.has_value());
    if (keywords != nullptr) {
      EXPECT_EQ(*keywords, *c.keywords);
    }
  }
  // Equal pointers show that both calls answer from one stored list, after trimming and folding
  // the name.
  EXPECT_EQ(spec_vocabulary().property_keywords(" All "),
            spec_vocabulary().closed_keywords("properties", "all"));
}

TEST(SpecVocabulary, LaterEntriesOfOneNameReplaceEarlierOnesAndEmptyNamesAreSkipped) {
  const auto entry = [](std::string name, std::optional<std::string> syntax) {
    return SpecGrammarEntryV0{.name = std::move(name),
                              .href = "",
                              .syntax = std::move(syntax),
                              .boundary = {},
                              .override_provenance = std::nullopt};
  };
  // The empty name is dropped although "a | b" is a closed list, the second "x" replaces the
  // first, "y" has no syntax to read, and "values" is left out although its "z" has a closed list.
  const SpecGrammarRegistryV0 registry({
      {"atrules", {entry("@a", "@a { <rule-list> }")}},
      {"types",
       {entry("", "a | b"), entry("x", "a"), entry("x", "b | c"), entry("y", std::nullopt)}},
      {"values", {entry("z", "a | b")}},
  });
  const SpecVocabularyV0 vocabulary = build_spec_vocabulary(registry);
  const std::map<std::string, SpecVocabularyV0::KeywordLists, std::less<>> expected = {
      {"types", {{"x", {"b", "c"}}}}};
  // Comparing the whole map also shows that a category without lists leaves no empty key behind.
  EXPECT_EQ(vocabulary.categories(), expected);
}

// The answer is true or false when the type has a closed keyword list, and nullopt when there is
// none to judge by, as for an unknown type. Outer white space and letter case do not count, but
// inner white space does, so "re d" is refused.
TEST(SpecVocabulary, TypeAcceptsItsKeywordsUnderAsciiFolding) {
  struct Case {
    std::string_view type;
    std::string_view value;
    std::optional<bool> accepted;
  };
  const Case cases[] = {
      {"named-color", " RED ", true},
      {"named-color", "rebeccapurple", true},
      {"Named-Color", "red", true},
      {"named-color", "redd", false},
      {"named-color", "re d", false},
      {"named-color", "", false},
      {"named-color", "currentcolor", false},
      {"visual-box", "Padding-Box\n", true},
      {"absolute-size", "small", std::nullopt},
      {"no-such-type", "red", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " / " + std::string(c.value));
    EXPECT_EQ(spec_vocabulary().type_accepts(c.type, c.value), c.accepted);
  }
}

// Whatever is not exactly one reference, one keyword or a | list of bare keywords is composite.
// Looking at the ends is not enough: "<a> <b>" starts with < and ends with > yet holds two
// references. One unsuitable alternative, such as "b#" or the empty one in "a |", makes the whole
// syntax composite.
TEST(ClassifyWebrefSyntax, TellsReferencesKeywordsAndAlternativesFromComposites) {
  using Kind = WebrefGrammarTermV0::Kind;
  // For these kinds the trimmed syntax is kept as `text`, so " | " gives "|".
  const auto term = [](Kind kind, std::string text) {
    return WebrefGrammarTermV0{.kind = kind, .text = std::move(text), .keywords = {}};
  };
  // Alternatives carry no text, and their keywords keep order and letter case: "Auto" stays
  // capitalised.
  const auto alternatives = [](Keywords keywords) {
    return WebrefGrammarTermV0{
        .kind = Kind::KeywordAlternatives, .text = {}, .keywords = std::move(keywords)};
  };
  struct Case {
    std::string_view syntax;
    WebrefGrammarTermV0 expected;
  };
  const Case cases[] = {
      {" <color> ", term(Kind::TypeReference, "<color>")},
      {"<length [0,∞]>", term(Kind::TypeReference, "<length [0,∞]>")},
      {"<a> <b>", term(Kind::Composite, "<a> <b>")},
      {"auto", term(Kind::Keyword, "auto")},
      {"Auto | none |\tNormal", alternatives({"Auto", "none", "Normal"})},
      {"a || b", term(Kind::Composite, "a || b")},
      {"[ a | b ]", term(Kind::Composite, "[ a | b ]")},
      {"a b", term(Kind::Composite, "a b")},
      {"a | b c", term(Kind::Composite, "a | b c")},
      {"", term(Kind::Composite, "")},
      {" | ", term(Kind::Composite, "|")},
      {"a |", term(Kind::Composite, "a |")},
      {"a | <length>", term(Kind::Composite, "a | <length>")},
      {"a | b#", term(Kind::Composite, "a | b#")},
      {"a , b", term(Kind::Composite, "a , b")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.syntax);
    EXPECT_EQ(classify_webref_syntax(c.syntax), c.expected);
  }
}

// Letters, hyphen and underscore may lead, while a digit may only follow: "-1" passes and "1a"
// does not. Non-ASCII letters, dots, spaces and an empty text are refused.
TEST(IsBareGrammarKeyword, AcceptsIdentifierShapedAsciiWords) {
  struct Case {
    std::string_view text;
    bool expected;
  };
  const Case cases[] = {
      {"auto", true},         {"-", true},    {"--a", true},  {"-1", true}, {"_x9", true},
      {"Revert-Layer", true}, {"", false},    {"a.b", false}, {"é", false}, {"1a", false},
      {"a b", false},         {"<a>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_bare_grammar_keyword(c.text), c.expected);
  }
}

}  // namespace
}  // namespace zavel_spec_audit
