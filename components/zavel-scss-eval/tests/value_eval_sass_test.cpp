// Differential tests of the value reducer against the pinned sass compiler:
// generated values (constants, if(), arithmetic, calc()) and the "$"-free
// declaration values of a slice of the real-world SCSS corpus, each compiled
// as a declaration. Where the reducer folds a value, sass must print the
// fold as it prints the value, byte for byte.
#include "base/tests/node_script.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/tests/real_world_scss.hpp"
#include "zavel-scss-eval/tests/reducer_sass_comparison.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::value_eval_sass_test {
namespace {

using testing::compare_with_sass;
using testing::Differences;
using testing::printed_value;

TEST(ReducerAgainstSass, GeneratedValuesFoldAsSassPrintsThem) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  // Collects expressions to be folded and compared in one batch; the signed lists built further
  // down are kept apart from it.
  std::vector<std::string> values = {
      "math.$pi",      " math.$e ",        "math.$max-safe-integer", "math.$min-safe-integer",
      "math.$epsilon", "math.$min-number", "math.$epsilon * 1e16",
  };
  const std::vector<std::string> conditions = {
      "true",
      "false",
      "null",
      "1 == 1",
      "1 != 1",
      "'a' == a",
      "0",
      "()",
      "1px < 2px",
      "not true",
      "true and null",
      "false or 2",
      "str-length('ab') == 2",
  };
  // Each condition is tried with plain names and with arms that need folding themselves, so both
  // the choice of the arm and its reduction are compared. Conditions such as 0 and () are there
  // because Sass counts them as true.
  for (const std::string& condition : conditions) {
    values.push_back("if(" + condition + ", a, b)");
    values.push_back("if(" + condition + ", 1px + 2px, str-length('abc'))");
  }
  // Every ordered pair meets four operators, bare and inside calc(): 7 * 7 * 4 * 2 gives 392
  // values. Some pairs mix units that do not combine, such as 2px and 10%.
  const std::vector<std::string> numbers = {"1", "2px", "-3.5px", "0.5", "10%", "1e3", "(2 + 3)"};
  std::vector<std::string> signed_items;
  for (const std::string& left : numbers) {
    for (const std::string& right : numbers) {
      for (const std::string_view op : {" + ", " - ", " * ", " / "}) {
        values.push_back(left + std::string(op) + right);
        values.push_back("calc(" + left + std::string(op) + right + ")");
      }
      // A sign after white space: a space-separated list, not a difference.
      signed_items.push_back(left + " -" + right);
    }
  }
  for (const std::string_view call :
       {"math.div(1, 3)", "math.div(10px, 4)", "math.sqrt(2)", "abs(-1.23456789px)",
        "math.max(1.5px, 2px)", "round(2.5)", "percentage(math.div(1, 3))", "calc(1px / 3)",
        "1.23456789012px * 1", "1in + 10px", "1px * 1.0000001"}) {
    values.emplace_back(call);
  }
  for (const std::string_view inner : {"1px", "1px + 2px", "100% - 10px", "2 * (1px + 1px)"}) {
    values.push_back("calc(" + std::string(inner) + ")");
    values.push_back("min(" + std::string(inner) + ", 5px)");
  }
  const Differences differences = compare_with_sass(values, true);
  for (const std::string& mismatch : differences.mismatches) ADD_FAILURE() << mismatch;
  // Mismatches alone would not show a reducer that folds nothing, as there would be no fold to
  // compare. More than half must fold: with 444 values, at least 223.
  EXPECT_GT(differences.folded * 2, values.size())
      << differences.folded << " of " << values.size() << " folded";
  // Run separately so that these lists do not enter the share of folded values required above;
  // here only mismatches count.
  for (const std::string& mismatch : compare_with_sass(signed_items, true).mismatches) {
    ADD_FAILURE() << mismatch;
  }
}

TEST(ReducerAgainstSass, ValueKindsAreWhatTypeOfAnswers) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  const std::vector<std::string> values = {
      "TRUE",
      "Null",
      "1px",
      "-0.5em",
      "()",
      "[a]",
      "[a, b]",
      "a b",
      "(a, b)",
      "'x'",
      "x",
      "false",
      "null",
      "#fff",
      "red",
      "rgba(0, 0, 0, 0.5)",
      "hsl(0, 0%, 50%)",
      "calc(1px + 2%)",
      "calc(1px + 2px)",
      "min(1px, 2vw)",
      "16 / 9",
      "(a: 1)",
      "(a: 1, b: 2)",
      "1px + 2px",
      "str-length('ab')",
      "if(true, 1, 'a')",
      "quote(a)",
      "var(--x)",
      "url(a.png)",
      "a-b",
  };
  // Sass is asked for type-of of each value in the order of the list, so that an answer can be
  // matched to its value by index.
  std::vector<testing::SassCase> cases;
  for (const std::string& value : values)
    cases.push_back({.key = "value", .text = "type-of(" + value + ")"});
  const auto answers = testing::ask_sass(cases);
  // The loop below dereferences the answers, so a failed call to Sass must stop the test here with
  // its error.
  ASSERT_TRUE(answers.has_value()) << answers.error();
  std::size_t decided = 0;
  for (std::size_t index = 0; index < values.size(); ++index) {
    const auto kind = value_eval::static_scss_value_type(values[index]);
    // Having no kind is an allowed answer and is skipped; only a kind that is given has to match
    // what Sass prints.
    if (!kind) continue;
    ++decided;
    SCOPED_TRACE(values[index]);
    EXPECT_EQ(printed_value((*answers)[index]), std::string(*kind));
  }
  // Keeps the skip above from hiding a loss of coverage. More than four fifths must be decided,
  // which for these 30 values means at least 25.
  EXPECT_GT(decided * 5, values.size() * 4) << decided << " of " << values.size() << " decided";
}

TEST(ReducerAgainstSass, RealWorldDeclarationValuesFoldAsSassPrintsThem) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  // The set drops values repeated within or across packages, so each is compiled once, and its
  // sorted order does not depend on the order in which they were read.
  std::set<std::string> unique;
  for (const std::string_view package : {"bootstrap/scss", "bulma/", "uikit", "@primer"}) {
    for (std::string& value : testing::real_world_scss_declaration_values(package)) {
      // A value that names a variable cannot be compiled on its own, since its declaration is not
      // carried along.
      if (value.find('$') == std::string::npos) unique.insert(std::move(value));
    }
  }
  // Without the packages there is nothing to compare, and the test is reported as skipped instead
  // of passing on an empty list.
  if (unique.empty()) GTEST_SKIP() << "the SCSS packages are not installed";
  const std::vector<std::string> values(unique.begin(), unique.end());
  const Differences differences = compare_with_sass(values, true);
  for (const std::string& mismatch : differences.mismatches) ADD_FAILURE() << mismatch;
  // The counts are printed and not checked, so no minimum share of folds is required here, unlike
  // for the generated values; the test fails only on a mismatch.
  std::cout << values.size() << " values, " << differences.folded << " folded, "
            << differences.refused << " refused by sass\n";
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval_sass_test
