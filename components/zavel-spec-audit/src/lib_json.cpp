// Reading the grammar snapshot and the override set from their JSON documents.
#include "zavel-spec-audit/src/lib.hpp"

#include "json_reader/src/document_reading.hpp"

#include <string>
#include <utility>

namespace zavel_spec_audit {
namespace {

using json_reader::document::child_path;
using json_reader::document::expect_object;
using json_reader::document::fail;
using json_reader::document::Json;
using json_reader::document::member;
using json_reader::document::read_document;

std::string read_text(const Json& object, const std::string& path, const char* key) {
  return json_reader::document::read_text(member(object, path, key), child_path(path, key));
}

// A text that may be null or missing, both read as none.
std::optional<std::string> read_nullable_text(const Json& object, const std::string& path,
                                              const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return read_text(object, path, key);
}

const Json& read_array(const Json& object, const std::string& path, const char* key) {
  return json_reader::document::expect_array(member(object, path, key), child_path(path, key));
}

SpecGrammarBoundaryV0 read_boundary(const Json& value, const std::string& path) {
  const Json& object = expect_object(value, path);
  const std::string classification = read_text(object, path, "classification");
  SpecGrammarBoundaryV0 boundary{.reason = read_text(object, path, "reason"),
                                 .rule_id = read_text(object, path, "ruleId"),
                                 .browser_spec_shortname =
                                     read_nullable_text(object, path, "browserSpecShortname")};
  if (classification == "in-boundary") {
    boundary.classification = SpecGrammarBoundaryClassificationV0::InBoundary;
  } else if (classification == "forward-tier") {
    boundary.classification = SpecGrammarBoundaryClassificationV0::ForwardTier;
  } else {
    fail(child_path(path, "classification"),
         "expected \"in-boundary\" or \"forward-tier\", found \"" + classification + "\"");
  }
  return boundary;
}

WebrefGrammarEntryV0 read_entry(const Json& value, const std::string& path) {
  const Json& object = expect_object(value, path);
  return {.name = read_text(object, path, "name"),
          .href = read_text(object, path, "href"),
          .syntax = read_nullable_text(object, path, "syntax"),
          .boundary =
              read_boundary(member(object, path, "boundary"), child_path(path, "boundary"))};
}

WebrefGrammarSnapshotV0 read_snapshot(const Json& document) {
  const std::string path;
  const Json& object = expect_object(document, path);
  const Json& source = expect_object(member(object, path, "source"), "source");
  const Json& entry_count = member(object, path, "entryCount");
  if (!entry_count.is_number_unsigned()) {
    fail("entryCount",
         std::string("expected an unsigned integer, found ") + entry_count.type_name());
  }
  const Json& categories = expect_object(member(object, path, "categories"), "categories");
  WebrefGrammarSnapshotV0 snapshot{.schema_version = read_text(object, path, "schemaVersion"),
                                   .product = read_text(object, path, "product"),
                                   .source = {.package = read_text(source, "source", "package"),
                                              .version = read_text(source, "source", "version"),
                                              .git_head = read_text(source, "source", "gitHead")},
                                   .entry_count = entry_count.get<uint64_t>(),
                                   .categories = {}};
  for (const auto& [name, entries] : categories.items()) {
    const std::string category_path = "categories." + name;
    if (!entries.is_array()) {
      fail(category_path, std::string("expected an array, found ") + entries.type_name());
    }
    std::vector<WebrefGrammarEntryV0>& list = snapshot.categories[name];
    list.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      list.push_back(read_entry(entries[i], category_path + "[" + std::to_string(i) + "]"));
    }
  }
  return snapshot;
}

ValueGrammarOverrideRowV0 read_override_row(const Json& value, const std::string& path) {
  const Json& object = expect_object(value, path);
  return {.category = read_text(object, path, "category"),
          .name = read_text(object, path, "name"),
          .expected_syntax = read_text(object, path, "expectedSyntax"),
          .replacement_syntax = read_text(object, path, "replacementSyntax"),
          .source_url = read_text(object, path, "sourceUrl"),
          .decision = read_text(object, path, "decision"),
          .reason = read_text(object, path, "reason"),
          .reviewer = read_text(object, path, "reviewer"),
          .reviewed_at = read_text(object, path, "reviewedAt")};
}

ValueGrammarOverrideSetV0 read_override_set(const Json& document) {
  const std::string path;
  const Json& object = expect_object(document, path);
  const Json& review = member(object, path, "humanReviewRequired");
  if (!review.is_boolean()) {
    fail("humanReviewRequired", std::string("expected a boolean, found ") + review.type_name());
  }
  ValueGrammarOverrideSetV0 overrides{.schema_version = read_text(object, path, "schemaVersion"),
                                      .product = read_text(object, path, "product"),
                                      .human_review_required = review.get<bool>(),
                                      .entries = {}};
  const Json& rows = read_array(object, path, "entries");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    overrides.entries.push_back(read_override_row(rows[i], "entries[" + std::to_string(i) + "]"));
  }
  return overrides;
}

}  // namespace

base::Result<WebrefGrammarSnapshotV0> read_webref_grammar_snapshot(std::string_view json) {
  return read_document(json, read_snapshot);
}

base::Result<ValueGrammarOverrideSetV0> read_value_grammar_override_set(std::string_view json) {
  return read_document(json, read_override_set);
}

}  // namespace zavel_spec_audit
