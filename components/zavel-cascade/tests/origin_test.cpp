/*
 * Covers the names of cascade levels and origins, the JSON reader for origins, and the driver
 * census, a JSON document listing cascade levels, winner axes and key producers. The census is
 * tested in two ways: the embedded document is checked for its actual content, and small documents
 * built by census_with are sent through read_cascade_driver_census_v0. The result of a read,
 * whether a census or an error, goes directly to driven_levels and driven_winner_axes, which
 * return empty lists for an error. Error texts are compared in full, including the line and
 * column, so the layout of the test documents matters.
 */
#include "zavel-cascade/src/origin.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <thread>
#include <vector>

namespace zavel_cascade::origin {
namespace {

using model::CascadeLevel;

TEST(CascadeLevelFromName, ExactNamesOnly) {
  struct Case {
    std::string_view name;
    std::optional<CascadeLevel> level;
  };
  // Besides the ten valid names, the table holds near misses: wrong case, a bare prefix, and a
  // space before or after. These must give no level, so the lookup neither trims nor folds case.
  const Case cases[] = {
      {"userAgentNormal", CascadeLevel::UserAgentNormal},
      {"userNormal", CascadeLevel::UserNormal},
      {"authorNormal", CascadeLevel::AuthorNormal},
      {"inlineNormal", CascadeLevel::InlineNormal},
      {"animation", CascadeLevel::Animation},
      {"authorImportant", CascadeLevel::AuthorImportant},
      {"inlineImportant", CascadeLevel::InlineImportant},
      {"userImportant", CascadeLevel::UserImportant},
      {"userAgentImportant", CascadeLevel::UserAgentImportant},
      {"transition", CascadeLevel::Transition},
      {"AuthorImportant", std::nullopt},
      {"author", std::nullopt},
      {"authorImportant ", std::nullopt},
      {" authorImportant", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cascade_level_from_name_v0(c.name), c.level);
  }
  // The number behind the level is checked too. Counting from userAgentNormal at 0,
  // authorImportant comes sixth and so has the value 5, with animation ahead of it at 4.
  EXPECT_EQ(static_cast<int>(*cascade_level_from_name_v0("authorImportant")), 5);
}

TEST(CascadeOrigin, WrittenAndReadByName) {
  // The origins and their texts are matched by index, so both arrays must stay in the same order.
  // Each pair is checked in both directions, writing and reading.
  const std::array origins{CascadeOriginV0::UserAgent, CascadeOriginV0::User,
                           CascadeOriginV0::Author, CascadeOriginV0::Inline};
  const std::array<std::string_view, 4> texts{R"("userAgent")", R"("user")", R"("author")",
                                              R"("inline")"};
  for (std::size_t i = 0; i < origins.size(); ++i) {
    json_writer::TextWriter writer(json_writer::Layout::Compact);
    write_json(writer, origins[i]);
    EXPECT_EQ(writer.take_text(), texts[i]);
    EXPECT_EQ(read_cascade_origin_v0(texts[i]), origins[i]);
  }
}

TEST(CascadeOrigin, ReaderAcceptsUnitFormsAndRejectsTheRest) {
  // The message is shared up to the column, which each case appends, because the reader rejects
  // the same name both as a bare string and as an object key.
  const std::string unknown_author = "unknown variant `Author`, expected one of `userAgent`, "
                                     "`user`, `author`, `inline` at line 1 column ";
  struct Case {
    std::string_view json;
    base::Result<CascadeOriginV0> expected;
  };
  // An origin may be a plain string or an object with one key whose value is null. The column is
  // counted from 1 and usually points at the last character read: "Author" with its quotes ends at
  // column 8, while the object form is rejected only at its closing brace, column 16. A second key
  // is reported where that key ends, at column 23, before its value is read.
  const Case cases[] = {
      {R"({"inline": null})", CascadeOriginV0::Inline},
      {R"("Author")", tl::make_unexpected(unknown_author + "8")},
      {R"({"Author": null})", tl::make_unexpected(unknown_author + "16")},
      {R"("author ")", tl::make_unexpected("unknown variant `author `, expected one of "
                                           "`userAgent`, `user`, `author`, `inline` at line 1 "
                                           "column 9")},
      {R"({"author": 1})",
       tl::make_unexpected("author: invalid type: integer `1`, expected null at line 1 column 12")},
      {R"({"author": null, "user": null})",
       tl::make_unexpected("user: expected a one-key object, found a second key at line 1 column "
                           "23")},
      {"{}", tl::make_unexpected("expected a one-key object, found an empty object at line 1 "
                                 "column 2")},
      {"2", tl::make_unexpected("invalid type: integer `2`, expected a variant name or a one-key "
                                "object at line 1 column 1")},
      {R"("author)", tl::make_unexpected("EOF while parsing a string at line 1 column 7")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_cascade_origin_v0(c.json), c.expected);
  }
}

// The built-in document must hold what the rest of the system relies on; its
// reader's fallback would otherwise turn a broken document into silently
// empty answers.
TEST(EmbeddedDriverCensus, ReadsWithTheDrivenLevelsAndAxes) {
  const base::Result<CascadeDriverCensusV0>& census = embedded_cascade_driver_census_v0();
  // The checks below look inside the census, which is possible only if it was read, so the test
  // stops here with the reader's own message if it was not.
  ASSERT_TRUE(census.has_value()) << census.error();
  EXPECT_EQ(census->schema_version, "0");
  EXPECT_EQ(census->product, "zavel-cascade.driver-census");

  // Eight of the ten levels, in level order. Animation and transition are absent because their
  // rows are deferred, as the loop further down confirms.
  const std::vector<CascadeLevel> driven{
      CascadeLevel::UserAgentNormal, CascadeLevel::UserNormal,
      CascadeLevel::AuthorNormal,    CascadeLevel::InlineNormal,
      CascadeLevel::AuthorImportant, CascadeLevel::InlineImportant,
      CascadeLevel::UserImportant,   CascadeLevel::UserAgentImportant,
  };
  EXPECT_EQ(cascade_driven_levels_v0(), driven);
  // Specificity stands before scope proximity here, the same precedence the key comparison uses.
  // The list follows the rows of the census, so moving a row changes this result.
  const std::vector<CascadeWinnerAxisV0> axes{
      CascadeWinnerAxisV0::CascadeLevel, CascadeWinnerAxisV0::LayerRank,
      CascadeWinnerAxisV0::Specificity, CascadeWinnerAxisV0::ScopeProximity,
      CascadeWinnerAxisV0::SourceOrder};
  EXPECT_EQ(cascade_driven_winner_axes_v0(), axes);

  // Every level in level order; the two deferred ones name their follow-up.
  ASSERT_EQ(census->levels.size(), model::CASCADE_LEVEL_COUNT);
  // The row index is cast directly to a level, so row and enumerator must line up one to one. The
  // size check above keeps the indexing within bounds.
  for (std::size_t number = 0; number < model::CASCADE_LEVEL_COUNT; ++number) {
    const CascadeDriverLevelV0& row = census->levels[number];
    SCOPED_TRACE(row.level);
    EXPECT_EQ(row.level, model::cascade_level_name(static_cast<CascadeLevel>(number)));
    // Being deferred decides three things at once: the level must be animation or transition, a
    // follow-up must be present, and the driver inputs must be empty. A driven row therefore needs
    // at least one input and may not name a follow-up.
    const bool deferred = row.status == "deferred";
    EXPECT_EQ(deferred, row.level == "animation" || row.level == "transition");
    EXPECT_EQ(row.follow_up.has_value(), deferred);
    EXPECT_EQ(row.driver_inputs.empty(), deferred);
  }
  EXPECT_EQ(census->winner_axes[3],
            (CascadeDriverAxisV0{.axis = CascadeWinnerAxisV0::ScopeProximity,
                                 .status = CascadeDriverAxisStatusV0::AutomaticProductDriver,
                                 .named_driver =
                                     CascadeAxisNamedDriverV0::LegacySelectorContextFallback}));

  using Reach = CascadeAxisReachStatusV0;
  // The whole disclosure is compared at once, so a change to any of the seven axes shows up. Five
  // are modeled. Scope proximity is a winner axis above and yet is marked here as not reached by
  // the product, so the two lists answer different questions.
  EXPECT_EQ(census->spec_axis_reach,
            (CascadeAxisReachDisclosureV0{.origin_and_importance = {Reach::Modeled{}},
                                          .encapsulation_context = {Reach::OutOfFragment{}},
                                          .style_attribute = {Reach::Modeled{}},
                                          .layers = {Reach::Modeled{}},
                                          .specificity = {Reach::Modeled{}},
                                          .scope_proximity = {Reach::NotReachedByProduct{}},
                                          .order_of_appearance = {Reach::Modeled{}}}));

  // The one producer that builds two keys in one symbol is listed once per key.
  ASSERT_EQ(census->cascade_key_producers.size(), 18U);
  // The count check above guarantees that there is a last entry. Its occurrence of 2 marks the
  // second key built in the same symbol, which is how two rows with one symbol stay apart.
  const CascadeKeyProducerV0& last = census->cascade_key_producers.back();
  EXPECT_EQ(last.symbol, "winner_for_pair");
  EXPECT_EQ(last.occurrence, 2U);
  EXPECT_EQ(last.disposition, CascadeKeyProducerDispositionV0::CallerSuppliedBoundary);
  EXPECT_EQ(last.scope_proximity_source, CascadeScopeProximitySourceV0::CallerSupplied);
}

TEST(EmbeddedDriverCensus, ParsedOnceForConcurrentFirstCallers) {
  // The vector gets its full size before any thread starts, so the slots never move while threads
  // write to them. Each thread writes only its own slot, and no lock is needed.
  std::vector<const base::Result<CascadeDriverCensusV0>*> seen(4, nullptr);
  std::vector<std::thread> threads;
  for (auto& slot : seen) {
    // The lambda's reference is bound to the vector element itself, not to the loop variable, so
    // it stays valid after the iteration ends.
    threads.emplace_back([&slot] { slot = &embedded_cascade_driver_census_v0(); });
  }
  // All threads must be joined before the slots are read, since joining is what makes their writes
  // visible here.
  for (std::thread& thread : threads) thread.join();
  // Addresses are compared rather than contents, because two separate parses would give equal
  // documents at different addresses.
  for (const auto* census : seen) EXPECT_EQ(census, &embedded_cascade_driver_census_v0());
}

// A small census whose level rows, axis rows and reach of the layers axis a
// case replaces.
std::string census_with(std::string_view levels, std::string_view axes = R"([])",
                        std::string_view layers_reach = R"({"status": "modeled"})") {
  return R"({"schemaVersion": "0", "product": "zavel-cascade.driver-census", "extra": [1],
  "levels": )" +
         std::string(levels) + R"(, "winnerAxes": )" + std::string(axes) + R"(,
  "cascadeKeyProducers": [{"path": "p.cpp", "symbol": "s", "occurrence": 1,
    "disposition": "fixture", "scopeProximitySource": "constantZero"}],
  "specAxisReach": {"originAndImportance": {"status": "modeled"},
    "encapsulationContext": {"status": "outOfFragment",
                             "reason": "shadowTreeEncapsulationContextUnmodeled"},
    "styleAttribute": {"status": "modeled"}, "layers": )" +
         std::string(layers_reach) + R"(, "specificity": {"status": "modeled"},
    "scopeProximity": {"status": "notReachedByProduct",
                       "namedDriver": "legacySelectorContextFallback"},
    "orderOfAppearance": {"status": "modeled"}}})";
}

TEST(DrivenLevels, OnlyExactlyDrivenKnownLevels) {
  struct Case {
    const char* name;
    std::string document;
    std::vector<CascadeLevel> levels;
  };
  // The results keep the order of the rows, not that of the levels, so userImportant comes before
  // authorNormal in the first case. A follow-up may be null or left out.
  const Case cases[] = {
      {"driven rows in census order",
       census_with(R"([{"level": "userImportant", "status": "driven", "driverInputs": []},
                       {"level": "authorNormal", "status": "driven", "driverInputs": ["a"],
                        "followUp": null}])"),
       {CascadeLevel::UserImportant, CascadeLevel::AuthorNormal}},
      {"a capitalised status drives nothing",
       census_with(R"([{"level": "userNormal", "status": "Driven", "driverInputs": []},
                       {"level": "authorNormal", "status": "driven", "driverInputs": []}])"),
       {CascadeLevel::AuthorNormal}},
      {"deferred drives nothing",
       census_with(R"([{"level": "animation", "status": "deferred", "driverInputs": [],
                        "followUp": "later"}])"),
       {}},
      {"an unknown level is skipped",
       census_with(R"([{"level": "AuthorNormal", "status": "driven", "driverInputs": []},
                       {"level": "inlineNormal", "status": "driven", "driverInputs": []}])"),
       {CascadeLevel::InlineNormal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const base::Result<CascadeDriverCensusV0> census = read_cascade_driver_census_v0(c.document);
    // Each of these documents reads successfully, even with an unknown level name or a capitalised
    // status. Such rows are left out later, by driven_levels, and do not make the reader fail.
    ASSERT_TRUE(census.has_value()) << census.error();
    EXPECT_EQ(driven_levels(census), c.levels);
  }
}

TEST(DrivenWinnerAxes, EveryRowWhateverItsStatus) {
  const base::Result<CascadeDriverCensusV0> census = read_cascade_driver_census_v0(
      census_with("[]", R"([{"axis": "sourceOrder", "status": "driven", "namedDriver": null},
                {"axis": "scopeProximity", "status": "automaticProductDriver",
                 "namedDriver": "legacySelectorContextFallback"}])"));
  ASSERT_TRUE(census.has_value()) << census.error();
  // Unlike driven_levels, this function does not filter on the status: the automaticProductDriver
  // row is returned next to the driven one, again in row order.
  EXPECT_EQ(driven_winner_axes(census),
            (std::vector<CascadeWinnerAxisV0>{CascadeWinnerAxisV0::SourceOrder,
                                              CascadeWinnerAxisV0::ScopeProximity}));
}

TEST(DriverCensusReader, UnreadableDocumentsDriveNothing) {
  // Valid rows for the parts a case does not test, so that reading gets as far as the part that is
  // wrong.
  const std::string one_level =
      R"([{"level": "userNormal", "status": "driven", "driverInputs": []}])";
  const std::string one_axis = R"([{"axis": "layerRank", "status": "driven"}])";
  struct Case {
    std::string document;
    std::string error;
  };
  const Case cases[] = {
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"[]", "invalid type: array, expected an object at line 1 column 2"},
      {R"({"schemaVersion": "0"})", "missing field `product` at line 1 column 22"},
      {census_with(R"([{"level": "userNormal", "status": "driven"}])", one_axis),
       "levels[0]: missing field `driverInputs` at line 2 column 56"},
      {census_with(one_level, R"([{"axis": "depth", "status": "driven"}])"),
       "winnerAxes[0].axis: unknown variant `depth`, expected one of `cascadeLevel`, "
       "`layerRank`, `scopeProximity`, `specificity`, `sourceOrder` at line 2 column 110"},
      {census_with(one_level, R"([{"axis": "layerRank", "status": "driven",
                                   "namedDriver": "other"}])"),
       "winnerAxes[0].namedDriver: unknown variant `other`, expected "
       "`legacySelectorContextFallback` at line 3 column 57"},
      {census_with(one_level, one_axis, R"({})"),
       "specAxisReach.layers: missing field `status` at line 8 column 57"},
      {census_with(one_level, one_axis, R"({"status": "partly"})"),
       "specAxisReach.layers.status: unknown variant `partly`, expected one of `modeled`, "
       "`notReachedByProduct`, `outOfFragment` at line 8 column 74"},
      {census_with(one_level, one_axis, R"({"status": "notReachedByProduct"})"),
       "specAxisReach.layers: missing field `namedDriver` at line 8 column 88"},
      {census_with(one_level, one_axis, R"({"status": "outOfFragment", "reason": 3})"),
       "specAxisReach.layers.reason: invalid type: integer `3`, expected a string at line 8 "
       "column 94"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const base::Result<CascadeDriverCensusV0> census = read_cascade_driver_census_v0(c.document);
    ASSERT_FALSE(census.has_value());
    EXPECT_EQ(census.error(), c.error);
    // Both functions accept the failed result as it is, so callers get empty lists without having
    // to check for the error first.
    EXPECT_TRUE(driven_levels(census).empty());
    EXPECT_TRUE(driven_winner_axes(census).empty());
  }
  // A producer's occurrence counts from 1: no sign, no fraction, no text.
  const std::string not_a_count = "cascadeKeyProducers[0].occurrence: ";
  for (const auto& [occurrence, found] :
       {std::pair{"-1", "invalid value: integer `-1`, expected u64 at line 3 column 75"},
        {"1.5", "invalid type: floating point `1.5`, expected u64 at line 3 column 76"},
        {"\"1\"", "invalid type: string \"1\", expected u64 at line 3 column 76"}}) {
    SCOPED_TRACE(occurrence);
    std::string document = census_with(one_level, one_axis);
    const std::string field = "\"occurrence\": ";
    // Replaces exactly one character, the digit after the field name. This relies on census_with
    // writing a single-digit occurrence and on the field name not appearing earlier in the
    // document.
    document.replace(document.find(field) + field.size(), 1, occurrence);
    EXPECT_EQ(read_cascade_driver_census_v0(document).error(), not_a_count + found);
  }
}

}  // namespace
}  // namespace zavel_cascade::origin
