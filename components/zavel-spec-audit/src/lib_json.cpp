// Reading the grammar snapshot and the override set from their JSON documents.
#include "zavel-spec-audit/src/lib.hpp"

#include "json_record/src/record.hpp"

#include <string>
#include <utility>
#include <vector>

namespace zavel_spec_audit {

using json_reader::JsonReader;
using json_record::field;

using Boundary = SpecGrammarBoundaryV0;
// Ties JSON keys to members. A key spelled differently from the document's counts as missing,
// which fails the read unless the member is optional, as the last one here is.
static constexpr auto BOUNDARY = json_record::table<Boundary>(
    field("classification", &Boundary::classification), field("reason", &Boundary::reason),
    field("ruleId", &Boundary::rule_id),
    field("browserSpecShortname", &Boundary::browser_spec_shortname));

using Entry = WebrefGrammarEntryV0;
static constexpr auto ENTRY =
    json_record::table<Entry>(field("name", &Entry::name), field("href", &Entry::href),
                              field("syntax", &Entry::syntax), field("boundary", &Entry::boundary));

using Source = WebrefGrammarSourceV0;
// "gitHead" must be present even when there is no commit to name; it is then an empty text.
static constexpr auto SOURCE = json_record::table<Source>(field("package", &Source::package),
                                                          field("version", &Source::version),
                                                          field("gitHead", &Source::git_head));

using Snapshot = WebrefGrammarSnapshotV0;
// The entry count is stored as written and not compared with the entries read.
static constexpr auto SNAPSHOT = json_record::table<Snapshot>(
    field("schemaVersion", &Snapshot::schema_version), field("product", &Snapshot::product),
    field("source", &Snapshot::source), field("entryCount", &Snapshot::entry_count),
    field("categories", &Snapshot::categories));

using OverrideRow = ValueGrammarOverrideRowV0;
// No member is optional, so one missing text fails the whole document, and
// build_spec_grammar_registry then applies no overrides at all.
static constexpr auto OVERRIDE_ROW = json_record::table<OverrideRow>(
    field("category", &OverrideRow::category), field("name", &OverrideRow::name),
    field("expectedSyntax", &OverrideRow::expected_syntax),
    field("replacementSyntax", &OverrideRow::replacement_syntax),
    field("sourceUrl", &OverrideRow::source_url), field("decision", &OverrideRow::decision),
    field("reason", &OverrideRow::reason), field("reviewer", &OverrideRow::reviewer),
    field("reviewedAt", &OverrideRow::reviewed_at));

using OverrideSet = ValueGrammarOverrideSetV0;
// The member's default of false does not stand in for a missing "humanReviewRequired". A written
// false reads well and is refused later by value_grammar_override_set_is_valid.
static constexpr auto OVERRIDE_SET = json_record::table<OverrideSet>(
    field("schemaVersion", &OverrideSet::schema_version), field("product", &OverrideSet::product),
    field("humanReviewRequired", &OverrideSet::human_review_required),
    field("entries", &OverrideSet::entries));

// These overloads are reached from json_record's templates through argument-dependent lookup, so
// they belong in the namespace of the record types.
static void read_json(JsonReader& reader, Boundary& boundary) {
  json_record::read_object(reader, boundary, BOUNDARY);
}

static void read_json(JsonReader& reader, Entry& entry) {
  json_record::read_object(reader, entry, ENTRY);
}

static void read_json(JsonReader& reader, Source& source) {
  json_record::read_object(reader, source, SOURCE);
}

static void read_json(JsonReader& reader, Snapshot& snapshot) {
  json_record::read_object(reader, snapshot, SNAPSHOT);
}

static void read_json(JsonReader& reader, OverrideRow& row) {
  json_record::read_object(reader, row, OVERRIDE_ROW);
}

static void read_json(JsonReader& reader, OverrideSet& overrides) {
  json_record::read_object(reader, overrides, OVERRIDE_SET);
}

// Turns the reader's error into text, which build_spec_grammar_registry puts behind its own
// prefix.
base::Result<WebrefGrammarSnapshotV0> read_webref_grammar_snapshot(std::string_view json) {
  return json_record::read_record<Snapshot>(json).map_error(json_reader::describe);
}

// Checks shape only; whether the rows fit a snapshot is decided by
// value_grammar_override_set_is_valid, which needs both documents.
base::Result<ValueGrammarOverrideSetV0> read_value_grammar_override_set(std::string_view json) {
  return json_record::read_record<OverrideSet>(json).map_error(json_reader::describe);
}

}  // namespace zavel_spec_audit
