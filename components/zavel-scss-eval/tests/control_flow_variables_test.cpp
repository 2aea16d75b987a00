/*
 * Pins down how variable names are found in stylesheet text and how they are matched. The scanning
 * tests fix where a name ends and which references a text holds, with the spelling kept; the later
 * ones fix the canonical spelling and show that a binding lookup goes through it.
 */
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"

#include "zavel-abstract-value/src/property_value.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::variables {
namespace {

// `start` is the offset just after the `$`, and the result is an offset into the whole text, so
// "$a-b_9 c" from 1 ends at 6. A start past the end comes back unchanged.
TEST(ControlFlowVariables, NameEndStopsAtTheFirstByteThatIsNoNameCharacter) {
  struct Case {
    std::string_view text;
    std::size_t start;
    std::size_t end;
  };
  for (const Case& c : std::vector<Case>{
           {"$a-b_9 c", 1, 6},
           {"$a-b_9", 1, 6},
           {"$+", 1, 1},
           {"$", 1, 1},
           {"$abc", 7, 7},
           {"$ab\xC3\xA9", 1, 3},
       }) {
    EXPECT_EQ(variable_name_end(c.text, c.start), c.end) << c.text << " from " << c.start;
  }
}

// A repeated name is listed once, while `$a_x` and `$a-x` stay apart because the spelling counts
// here. Sorting is by byte, which puts the hyphen before the underscore.
TEST(ControlFlowVariables, ReferencesAreFoundEverywhereAndKeptAsWritten) {
  struct Case {
    std::string_view text;
    std::vector<std::string> preserving_order;
    std::vector<std::string> sorted;
  };
  for (const Case& c : std::vector<Case>{
           {"$b + $a_x + $b + $a-x", {"$b", "$a_x", "$a-x"}, {"$a-x", "$a_x", "$b"}},
           {"'#{$quoted}' $in-string", {"$quoted", "$in-string"}, {"$in-string", "$quoted"}},
           {"$ + $$a + 5$", {"$a"}, {"$a"}},
           {"\xC3\xA9$x\xC3\xA9", {"$x"}, {"$x"}},
           {"no references", {}, {}},
       }) {
    EXPECT_EQ(variable_names_in_text_preserving_order(c.text), c.preserving_order) << c.text;
    EXPECT_EQ(variable_names_in_text(c.text), c.sorted) << c.text;
  }
}

// A missing `$` is added, so even empty text gives "$", but callable names get none.
TEST(ControlFlowVariables, CanonicalNamesReadUnderscoresAsHyphens) {
  struct Case {
    std::string_view text;
    std::string canonical;
  };
  for (const Case& c : std::vector<Case>{
           {" $my_var\n", "$my-var"},
           {"my_var", "$my-var"},
           {"$my-var", "$my-var"},
           {"$$a", "$$a"},
           {"", "$"},
       }) {
    EXPECT_EQ(canonical_scss_variable_name(c.text), c.canonical) << c.text;
  }
  EXPECT_EQ(canonical_scss_callable_name(" foo_bar "), "foo-bar");
}

TEST(ControlFlowVariables, BindingsAreLookedUpByCanonicalName) {
  using zavel_abstract_value::property_value::abstract_css_value_from_text;
  // The key is already canonical; the spelling that is looked up is what gets converted.
  const ScssVariableBindings bindings{{"$my-var", abstract_css_value_from_text("1px")}};
  EXPECT_EQ(static_scss_binding_value(bindings, "$my_var"), abstract_css_value_from_text("1px"));
  EXPECT_EQ(static_scss_binding_value(bindings, "my-var"), abstract_css_value_from_text("1px"));
  EXPECT_EQ(static_scss_binding_value(bindings, "$other"), std::nullopt);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::variables
