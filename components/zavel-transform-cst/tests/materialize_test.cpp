/*
 * Runs `whole_value_edit` over a table of rewrites and checks both the edits it finds and the ones
 * it refuses. For each row the sheet is lowered to an IR, the node is looked up by kind and start
 * offset, and the row's text is spliced into a copy of the source in its place. The function then
 * gets the IR, the node, the span of the new text and the spliced copy. The resulting offsets are
 * checked by the text they cut out, the old ones from the IR's source and the new ones from the
 * copy.
 */
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_transform_cst::transform_ir {
namespace {

using zavel_syntax::StyleDialect;

/// One rewrite of a node: the node of `kind` starting at the first `at` of
/// `sheet` printed as `text`, and the value edit expected of it (the old
/// and the new value's text), or none when it must be refused.
struct ValueEditCase {
  // Becomes the last part of the generated test name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  std::string_view name;
  std::string_view sheet;
  // Only the first match counts, so this text must not occur earlier in the sheet than the node it
  // is meant to pick.
  std::string_view at;
  std::string_view text;
  // Both texts carry the white space around the value: `color: red;` gives " red", with the space
  // after the colon.
  std::optional<std::pair<std::string_view, std::string_view>> edit;
  // The two defaults let a row for a CSS declaration stop after `edit`; the rows for a value node
  // add the kind.
  IrNodeKindV0 kind = IrNodeKindV0::Declaration;
  StyleDialect dialect = StyleDialect::Css;
};

using Edit = std::pair<std::string_view, std::string_view>;

// Holds no state: each row lowers its own sheet, so rows can run alone or in any order.
class WholeValueEditCases : public ::testing::TestWithParam<ValueEditCase> {};

/// `whole_value_edit` of the case's rewrite in `sheet`.
void expect_value_edit(const ValueEditCase& test, std::string_view sheet) {
  // Offsets below are taken in `ir.source`, the text the node positions refer to, and not in
  // `sheet`.
  const TransformIrV0 ir = lowering::lower_transform_ir_from_source(sheet, test.dialect, "t");
  const std::size_t at = ir.source.find(test.at);
  ASSERT_NE(at, std::string::npos);
  // Points into `ir.nodes`, which is const and lives to the end of the function, so the pointer
  // stays valid.
  const IrNodeV0* found = nullptr;
  for (const IrNodeV0& node : ir.nodes) {
    // Kind and start must both match, since nodes of different kinds may start at the same byte.
    // If several match, the last one wins.
    if (node.kind == test.kind && node.start == at) found = &node;
  }
  // A failed ASSERT returns from this function, which keeps the null pointer from being
  // dereferenced on the next line. It also needs the function to return void.
  ASSERT_NE(found, nullptr) << "no node of the kind starts at " << test.at;
  const IrNodeV0& node = *found;
  std::string printed = ir.source;
  printed.replace(node.start, node.end - node.start, test.text);
  // The start is the same in both texts because nothing before the node changes, but the end
  // follows the length of the new text. In `plain_value` the node starts at 5 and `color: blue;`
  // has 12 bytes, so the span is 5 to 17. The old value is then bytes 11 to 15 of the source and
  // the new one bytes 11 to 16 of the copy.
  const IrByteSpanV0 span{node.start, node.start + test.text.size()};

  const std::optional<IrValueEditV0> edit = whole_value_edit(ir, node, span, printed);
  // A refusal is an empty optional, so there are no offsets to check and the row ends here.
  if (!test.edit) {
    EXPECT_FALSE(edit) << "took " << printed;
    return;
  }
  ASSERT_TRUE(edit) << "refused " << printed;
  // Old offsets index the whole source and new ones the whole printed sheet; neither is relative
  // to the node or the span. Swapping the two strings would cut out the wrong text whenever the
  // values differ in length.
  EXPECT_EQ(ir.source.substr(edit->old_start, edit->old_end - edit->old_start), test.edit->first);
  EXPECT_EQ(printed.substr(edit->new_start, edit->new_end - edit->new_start), test.edit->second);
  // The text before the value prints as it stood.
  EXPECT_EQ(edit->new_start - span.first, edit->old_start - node.start);
}

TEST_P(WholeValueEditCases, FindsTheValueOrRefuses) {
  const ValueEditCase& test = GetParam();
  expect_value_edit(test, test.sheet);
}

// Rows of this kind have neither name nor colon in `at` or `text`: both begin with the space that
// belongs to the value, as in " red" and " blue".
constexpr IrNodeKindV0 VALUE = IrNodeKindV0::Value;

// The old value may hold functions and commas, but the new one must be plain words parted by
// single spaces. A `#` may only begin a word (`#abc`, not `a#b`), a dot needs a digit after it
// (`.5em`, not `a.b`) and a percent sign one before it (`50%`, not `a%`). The two long rows differ
// only in their last word, so a bad word is caught at the end of a long value too. `f(a)) b(` has
// two of each parenthesis, so counting them would not be enough to refuse it.
INSTANTIATE_TEST_SUITE_P(
    Rewrites, WholeValueEditCases,
    ::testing::Values(
        ValueEditCase{"plain_value", ".a { color: red; }", "color", "color: blue;",
                      Edit{" red", " blue"}},
        ValueEditCase{"space_before_the_end", ".a { color: red ; }", "color", "color: dark blue ;",
                      Edit{" red ", " dark blue "}},
        ValueEditCase{"custom_property", ":root { --c: red; }", "--c", "--c: #fff;",
                      Edit{" red", " #fff"}},
        ValueEditCase{"self_contained_old_value", ".a { background: url(x.png) no-repeat, #f00; }",
                      "background", "background: none;",
                      Edit{" url(x.png) no-repeat, #f00", " none"}},
        ValueEditCase{"numbers_and_words", ".a { margin: 0; }", "margin",
                      "margin: .5em 50% -1px x_y --z 1.25 _;",
                      Edit{" 0", " .5em 50% -1px x_y --z 1.25 _"}},
        // A value the block's `}` ends gains the `;` that closes it.
        ValueEditCase{"gains_a_semicolon_before_the_brace", ".a { top: 0; color: red }", "color",
                      "color: blue;", Edit{" red ", " blue;"}},
        ValueEditCase{"long_values",
                      ".a { background: url(a-rather-long-name-of-a-file.png) no-repeat; }",
                      "background", "background: a-rather-long-list of-words 1.5em 50% #abc;",
                      Edit{" url(a-rather-long-name-of-a-file.png) no-repeat",
                           " a-rather-long-list of-words 1.5em 50% #abc"}},
        ValueEditCase{"long_values_refused",
                      ".a { background: url(a-rather-long-name-of-a-file.png) no-repeat; }",
                      "background", "background: a-rather-long-list of-words 1.5em 50% a#bc;",
                      std::nullopt},
        ValueEditCase{"the_name_in_another_case", ".a { color: red; }", "color", "Color: blue;",
                      std::nullopt},
        ValueEditCase{"a_longer_name", ".a { color: red; }", "color", "colors: blue;",
                      std::nullopt},
        ValueEditCase{"no_colon_after_the_name", ".a { color: red; }", "color", "color blue;",
                      std::nullopt},
        ValueEditCase{"a_name_of_no_word", ".a { color: red; }", "color", ": blue;", std::nullopt},
        ValueEditCase{"important_in_the_old_value", ".a { color: red !important; }", "color",
                      "color: blue;", std::nullopt},
        ValueEditCase{"important_in_the_new_value", ".a { color: red; }", "color",
                      "color: blue !important;", std::nullopt},
        ValueEditCase{"comment_in_the_old_value", ".a { color: red /* x */; }", "color",
                      "color: blue;", std::nullopt},
        ValueEditCase{"comment_in_the_new_value", ".a { color: red; }", "color",
                      "color: /* x */ blue;", std::nullopt},
        ValueEditCase{"escape_in_the_old_value", ".a { color: \\72 ed; }", "color", "color: blue;",
                      std::nullopt},
        ValueEditCase{"escape_in_the_new_value", ".a { color: red; }", "color", "color: \\62 lue;",
                      std::nullopt},
        ValueEditCase{"string_in_the_old_value", ".a { content: \"x\"; }", "content",
                      "content: none;", std::nullopt},
        ValueEditCase{"string_in_the_new_value", ".a { content: none; }", "content",
                      "content: \"x\";", std::nullopt},
        ValueEditCase{"non_ascii_in_the_old_value", ".a { font-family: caf\xc3\xa9; }",
                      "font-family", "font-family: serif;", std::nullopt},
        ValueEditCase{"non_ascii_in_the_new_value", ".a { font-family: serif; }", "font-family",
                      "font-family: caf\xc3\xa9;", std::nullopt},
        ValueEditCase{"parentheses_closing_out_of_order", ".a { top: f(a)) b(; }", "top", "top: 0;",
                      std::nullopt},
        ValueEditCase{"an_empty_new_value", ".a { color: red; }", "color", "color: ;",
                      std::nullopt},
        ValueEditCase{"a_blank_new_value", ".a { color: red }", "color", "color:  ", std::nullopt},
        ValueEditCase{"two_spaces_between_words", ".a { margin: 0; }", "margin", "margin: 0  auto;",
                      std::nullopt},
        ValueEditCase{"a_tab_between_words", ".a { margin: 0; }", "margin", "margin: 0\tauto;",
                      std::nullopt},
        ValueEditCase{"a_hash_inside_a_word", ".a { color: red; }", "color", "color: a#b;",
                      std::nullopt},
        ValueEditCase{"a_dot_before_no_digit", ".a { color: red; }", "color", "color: a.b;",
                      std::nullopt},
        ValueEditCase{"a_percent_after_no_digit", ".a { color: red; }", "color", "color: a%;",
                      std::nullopt},
        ValueEditCase{"a_word_of_dashes", ".a { color: red; }", "color", "color: --;",
                      std::nullopt},
        ValueEditCase{"a_new_text_after_the_value", ".a { color: red; }", "color", "color: blue; ",
                      std::nullopt},
        ValueEditCase{"a_new_value_ending_early", ".a { color: red; }", "color",
                      "color: blue; top: 0;", std::nullopt},
        ValueEditCase{"a_value_alone", ".a { color: red; }", " red", " blue", Edit{" red", " blue"},
                      VALUE},
        ValueEditCase{"a_value_alone_not_plain_words", ".a { color: red; }", " red",
                      " rgb(1, 2, 3)", std::nullopt, VALUE},
        ValueEditCase{"a_value_alone_before_important", ".a { color: red !important; }", " red",
                      " blue", std::nullopt, VALUE}),
    [](const ::testing::TestParamInfo<ValueEditCase>& info) {
      // Names each instance after its row, so a failure reads as `plain_value` rather than an
      // index.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace zavel_transform_cst::transform_ir
