/*
 * Checks that constraint details copied from type facts are written as a run of keys inside a
 * larger record, with no key for an absent detail. The row type has one key before the run and one
 * after it, so the expected text shows both the order of the details and their place among the
 * owner's keys.
 */
#include "zavel-engine-input-producers/src/value_constraints.hpp"
#include "zavel-engine-input-producers/src/value_constraints_fields.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace value_constraints_test {

using namespace engine_input_producers;

// A row that holds the details as a base, with a key of its own on each side.
struct Row : ValueConstraintsV0 {
  // Aggregate initialisation fills the base first, so `Row{value_constraints_of(...)}` sets the
  // details and leaves these two members at their defaults.
  std::string id{};
  uint64_t count = 0;
};

constexpr auto ROW =
    json_record::table<Row>(json_record::field("id", &Row::id), fields::VALUE_CONSTRAINT_FIELDS,
                            json_record::field("count", &Row::count));

std::string written(const Row& row) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  json_record::write_object(writer, row, ROW);
  return writer.take_text();
}

TEST(ValueConstraints, CopiesTheDetailsAndLeavesOutTheAbsentOnesInPlace) {
  // The empty suffix and the `false` flag are present values and must be written; it is an absent
  // optional that drops its key.
  const StringTypeFactsV2Json every{.kind = "constrained",
                                    .constraint_kind = "composite",
                                    .prefix = "btn-",
                                    .suffix = "",
                                    .min_len = 4,
                                    .max_len = 12,
                                    .char_must = "-",
                                    .char_may = "abc",
                                    .may_include_other_chars = false};
  Row row{value_constraints_of(every)};
  row.id = "e1";
  row.count = 2;
  EXPECT_EQ(written(row), R"({"id":"e1","valuePrefix":"btn-","valueSuffix":"","valueMinLen":4,)"
                          R"("valueMaxLen":12,"valueCharMust":"-","valueCharMay":"abc",)"
                          R"("valueMayIncludeOtherChars":false,"count":2})");

  // The flag is copied for the kind top as well, although no other detail is set.
  Row bare{value_constraints_of({.kind = "top", .may_include_other_chars = true})};
  bare.id = "e2";
  EXPECT_EQ(written(bare), R"({"id":"e2","valueMayIncludeOtherChars":true,"count":0})");
}

}  // namespace value_constraints_test
