/*
 * Tests vendor prefixing from its data up to its passes. The embedded matrix text is parsed once
 * into three tables of rules, for properties, values and declarations, and the lookups over them
 * supply the adding pass with prefixed synonyms for @supports conditions, declarations and
 * keyframes, as far as a policy allows each vendor. The removing pass goes the other way, dropping
 * a prefixed declaration that has an equal unprefixed peer; it relies on a separate fixed table,
 * which is checked here against the matrix. Its candidates are also compared across several entry
 * points, with and without the byte filter that saves lexing.
 */
#include "zavel-transform-passes/src/domains/vendor_prefix.hpp"

#include "zavel-transform-passes/src/lib.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include "zavel-transform-passes/tests/pass_case.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::vendor_prefix {
namespace vendor_prefix_test {
namespace {

using zavel_syntax::StyleDialect;
using Strings = std::vector<std::string>;

// Default policy of the prefixing rows. A vendor left out of a policy is off, so a row that names
// its own policy narrows this one.
constexpr TransformVendorPrefixPolicyV0 ALL{.webkit = true, .moz = true, .ms = true};

TEST(VendorPrefixMatrix, EmbeddedTextReadsIntoTheThreeTables) {
  // The byte size and the row counts pin the embedded text, so any edit to the matrix has to be
  // followed here.
  EXPECT_EQ(embedded_vendor_prefix_matrix_text().size(), 4170u);
  const VendorPrefixMatrixV0& matrix = vendor_prefix_matrix();
  ASSERT_EQ(matrix.property_rules.size(), 36u);
  ASSERT_EQ(matrix.value_rules.size(), 5u);
  ASSERT_EQ(matrix.declaration_rules.size(), 5u);
  // Compares addresses, not contents: two calls must return the same object.
  EXPECT_EQ(&matrix, &vendor_prefix_matrix()) << "read once and shared";

  // The first and the last row together show that the reader got from one end of the property rows
  // to the other and kept their order.
  EXPECT_EQ(matrix.property_rules.front(),
            (VendorPrefixPropertyRuleV0{"appearance", {"-webkit-appearance", "-moz-appearance"}}));
  EXPECT_EQ(matrix.property_rules.back(),
            (VendorPrefixPropertyRuleV0{
                "user-select", {"-webkit-user-select", "-moz-user-select", "-ms-user-select"}}));
  EXPECT_EQ(matrix.value_rules[2],
            (VendorPrefixValueRuleV0{
                "display", "inline-flex", {"-webkit-inline-box", "-ms-inline-flexbox"}}));
  EXPECT_EQ(matrix.value_rules[4],
            (VendorPrefixValueRuleV0{"position", "sticky", {"-webkit-sticky"}}));
  // A list spread over lines, with a trailing comma, reads as a one-line one.
  EXPECT_EQ(matrix.declaration_rules[3],
            (VendorPrefixDeclarationRuleV0{"flex-direction",
                                           {{"-webkit-box-orient", "flex-direction-orient"},
                                            {"-webkit-box-direction", "flex-direction-direction"},
                                            {"-webkit-flex-direction", "identity"},
                                            {"-ms-flex-direction", "identity"}}}));
  // An entry pairs a prefixed property with a mode, the rule that turns the standard value into
  // the prefixed one. The identity mode copies the value; flex-align maps it to older keywords.
  EXPECT_EQ(matrix.declaration_rules[1],
            (VendorPrefixDeclarationRuleV0{
                "align-self",
                {{"-webkit-align-self", "identity"}, {"-ms-flex-item-align", "flex-align"}}}));
}

// The stale-prefix table is fixed in the code; it names exactly the prefixes
// of the matrix's property rows.
TEST(VendorPrefixMatrix, StaleTableMirrorsThePropertyRows) {
  // Collects distinct prefixes while checking each one against the fixed table. The lookup returns
  // a single name, so two rows with different names cannot share a prefix.
  std::set<std::string> prefixed;
  for (const VendorPrefixPropertyRuleV0& rule : vendor_prefix_matrix().property_rules) {
    for (const std::string& prefix : rule.prefixes) {
      prefixed.insert(prefix);
      EXPECT_EQ(stale_vendor_prefix_unprefixed_property(prefix), rule.name) << prefix;
    }
  }
  EXPECT_EQ(prefixed.size(), 50u);
  // The lookup is exact and does not fold case, so a caller has to lower-case the name first.
  // -webkit-box-orient is unknown here because it belongs to a declaration rule, not to a property
  // row.
  for (const std::string_view other : {"transform", "-webkit-box-orient", "-webkit-box",
                                       "-o-transform", "-WEBKIT-transform", ""}) {
    EXPECT_EQ(stale_vendor_prefix_unprefixed_property(other), std::nullopt) << other;
  }
}

// The rows of a matrix, one a line: "property NAME [PREFIXES]", "value
// PROPERTY VALUE [PREFIXES]", "declaration PROPERTY [PREFIXED=MODE ...]".
std::string rows_of(const VendorPrefixMatrixV0& matrix) {
  const auto list = [](const Strings& items) {
    // The size is above 1 once something follows the bracket, so the first item gets no space
    // before it. Items are written without quotes or escapes, which lets a stray quote inside an
    // item show up in the expected text.
    std::string out = "[";
    for (const std::string& item : items) out += (out.size() > 1 ? " " : "") + item;
    return out + "]";
  };
  std::string out;
  for (const auto& row : matrix.property_rules)
    out += "property " + row.name + " " + list(row.prefixes) + "\n";
  for (const auto& row : matrix.value_rules) {
    out += "value " + row.property + " " + row.value + " " + list(row.prefixes) + "\n";
  }
  for (const auto& row : matrix.declaration_rules) {
    // Entries become plain strings so that the same list writer serves them. Nothing is trimmed:
    // the mode of "-x-p: identity" keeps its leading space and prints as "-x-p= identity".
    Strings entries;
    for (const auto& entry : row.entries)
      entries.push_back(entry.prefixed_property + "=" + entry.mode);
    out += "declaration " + row.property + " " + list(entries) + "\n";
  }
  return out;
}

TEST(VendorPrefixMatrix, ReaderQuirks) {
  struct Case {
    std::string_view name;
    std::string_view text;
    std::string_view expected;
  };
  // The reader knows only a small part of TOML, and these rows fix how it treats the rest. A row
  // lacking a required key is dropped, while missing or unreadable prefixes just give an empty
  // list. A repeated key overrides the earlier one, so name "b" replaces "a". Commas split a list
  // before quotes are looked at: "-x,-y" falls into two halves with one quote each, and both are
  // discarded.
  const Case cases[] = {
      {"value row without a value is dropped",
       "[[value]]\nproperty = \"display\"\nprefixes = [\"-x\"]\n", ""},
      {"unquoted value is no string, so the row is dropped",
       "[[value]]\nproperty = \"display\"\nvalue = flex\n", ""},
      {"prefixes written as a string give an empty list",
       "[[property]]\nname = \"a\"\nprefixes = \"-x-a\"\n", "property a []\n"},
      {"a comment after a one-line list swallows lines up to one ending in ]",
       "[[property]]\nname = \"a\"\nprefixes = [\"-x-a\"] # c\nname = \"b\"\n"
       "prefixes = [\"-y-a\"]\nname = \"c\"\n",
       // One item, read from its first quote to its last.
       "property c [-x-a\"] # c name = \"b\" prefixes = [\"-y-a]\n"},
      {"a comment after a string makes it unreadable", "[[property]]\nname = \"a\" # c\n", ""},
      {"a comma inside a quoted item splits it and both halves go",
       "[[property]]\nname = \"a\"\nprefixes = [\"-x,-y\", \"-z\"]\n", "property a [-z]\n"},
      {"header keys, unknown keys and lines without = leave no trace",
       "schema_version = \"0\"\nname = \"x\"\n[[property]]\nname = \"a\"\nmode = \"q\"\njunk\n"
       "# note\r\nname = \"b\"\r\n",
       "property b []\n"},
      {"entry items are split at their first colon, untrimmed; one without is dropped",
       "[[declaration]]\nproperty = \"p\"\nentries = [\"-x-p: identity\", \"none\", \"-y:a:b\"]",
       "declaration p [-x-p= identity -y=a:b]\n"},
      {"a list never closed is read as one statement",
       "[[property]]\nname = \"a\"\nprefixes = [\"-x-a\",\n\"-y-a\"", "property a []\n"},
      {"rows keep the order of the text, kinds apart",
       "[[value]]\nproperty = \"p\"\nvalue = \"v\"\n[[property]]\nname = \"n\"\n"
       "[[property]]\nname = \"n\"\nprefixes = [\"-x-n\"]",
       "property n []\nproperty n [-x-n]\nvalue p v []\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows_of(parse_vendor_prefix_matrix(c.text)), c.expected) << c.name;
  }
  // A string runs from the first quote to the last, so an inner quote is kept. A lone quote would
  // have to serve as both ends and gives nothing. In an array, unquoted and empty items are
  // skipped, and text without brackets gives an empty list, not an error.
  EXPECT_EQ(parse_toml_string(" \"a\"b\" "), "a\"b");
  EXPECT_EQ(parse_toml_string("\""), std::nullopt);
  EXPECT_EQ(parse_toml_string_array("[\"a\", b, , \"c\",]"), (Strings{"a", "c"}));
  EXPECT_EQ(parse_toml_string_array("\"a\""), Strings{});
}

TEST(VendorPrefixMatrix, ValueAndEntryLookups) {
  // Spans have no equality operator, so the forms are copied into a vector to be compared.
  const auto values = [](std::string_view property, std::string_view value) {
    const std::span<const std::string> forms = prefixed_values_for(property, value);
    return Strings(forms.begin(), forms.end());
  };
  // The value is trimmed and its case ignored, but !important is not stripped. The pass shows the
  // same further down: display:flex !important gains no synonyms.
  EXPECT_EQ(values("display", " Flex "), (Strings{"-webkit-box", "-ms-flexbox"}));
  EXPECT_EQ(values("display", "flex !important"), Strings{});
  EXPECT_EQ(values("DISPLAY", "flex"), Strings{}) << "the property is compared as given";
  EXPECT_EQ(values("position", "sticky"), Strings{"-webkit-sticky"});

  struct Case {
    std::string_view mode;
    std::string_view value;
    std::optional<std::string_view> expected;
  };
  // No result means that the prefixed property has no counterpart for the value, so no declaration
  // is written for it. Space-between maps to justify under flex-pack but to nothing under
  // flex-align. An unknown mode, here flex-algin, also gives nothing instead of copying the value.
  const Case cases[] = {
      {"flex-pack", "space-evenly", "distribute"},
      {"flex-pack", "left", "start"},
      {"flex-pack", "space-between", "justify"},
      {"flex-align", "space-between", std::nullopt},
      {"flex-align", "flex-end", "end"},
      {"flex-direction-orient", "column", "vertical"},
      {"flex-direction-direction", "row-reverse", "reverse"},
      {"identity", "whatever", "whatever"},
      {"flex-algin", "center", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vendor_prefix_entry_value(c.mode, c.value), c.expected) << c.mode << " " << c.value;
  }
  const TransformVendorPrefixPolicyV0 moz{.moz = true};
  EXPECT_TRUE(vendor_prefix_policy_allows(moz, "-moz-columns"));
  EXPECT_FALSE(vendor_prefix_policy_allows(moz, "-webkit-columns"));
  EXPECT_FALSE(vendor_prefix_policy_allows(moz, "-ms-transform"));
  // An unprefixed name passes although only one vendor is on.
  EXPECT_TRUE(vendor_prefix_policy_allows(moz, "display"));
}

// Rows fill these fields by position, so their order matters, and a row that sets the dialect must
// write the policy too.
struct PrefixCase {
  std::string_view source;
  std::string_view expected;
  // Left unset, the count is not checked; a 0 is checked and demands that nothing was changed.
  std::optional<uint64_t> count = std::nullopt;
  TransformVendorPrefixPolicyV0 policy = ALL;
  StyleDialect dialect = StyleDialect::Css;
};

void check_prefixing(const PrefixCase& c) {
  SCOPED_TRACE(c.source);
  const RewriteResult result =
      add_css_vendor_prefixes_with_lexer_and_policy(c.source, c.dialect, c.policy);
  EXPECT_EQ(result.text, c.expected);
  if (c.count) {
    EXPECT_EQ(result.count, *c.count);
  }
}

TEST(VendorPrefixing, AddsSupportsAlternatives) {
  // The original condition is kept whole and joined with "or" to one test per allowed prefix. The
  // count goes up once per rule, however many alternatives it gains: display: flex gains two and
  // counts 1. Only a condition made of a single unprefixed feature in front of a block qualifies,
  // so "not", "and", selector() and a statement ending in a semicolon stay as they are.
  const PrefixCase cases[] = {
      {"@supports (display: flex){a{b:c}}",
       "@supports ((display: flex) or (display: -webkit-box) or (display: -ms-flexbox)) {a{b:c}}",
       1},
      {"@supports ((transform: none)) {}",
       "@supports (((transform: none)) or (-webkit-transform: none) or (-ms-transform: none)) {}",
       1},
      {"@SUPPORTS (user-select: none) {}",
       "@SUPPORTS ((user-select: none) or (-webkit-user-select: none)) {}",
       1,
       {.webkit = true}},
      // Nothing a single feature could gain, or no single feature at all.
      {"@supports not (display: flex) {}", "@supports not (display: flex) {}", 0},
      {"@supports (display: block) {}", "@supports (display: block) {}", 0},
      {"@supports (-webkit-x: y) {}", "@supports (-webkit-x: y) {}", 0},
      {"@supports (--x: y) {}", "@supports (--x: y) {}", 0},
      {"@supports (display: flex) and (gap: 1px) {}", "@supports (display: flex) and (gap: 1px) {}",
       0},
      {"@supports selector(a:b) {}", "@supports selector(a:b) {}", 0},
      {"@supports display: flex {}", "@supports display: flex {}", 0},
      {"@supports (display: flex);", "@supports (display: flex);", 0},
      {"@supports (transform:'x\n) {}", "@supports (transform:'x\n) {}", 0},
      {"@supports (display: flex) {} @supports (display: -webkit-box) {}",
       "@supports ((display: flex) or (display: -webkit-box) or (display: -ms-flexbox)) {} "
       "@supports (display: -webkit-box) {}",
       1},
  };
  for (const PrefixCase& c : cases) check_prefixing(c);
}

TEST(VendorPrefixing, InsertsDeclarationSynonymsTheBlockLacks) {
  // Synonyms go in front of the original, so the standard declaration comes last and wins where
  // both are understood. Each inserted declaration counts one. A prefixed property already in the
  // block, before or after, is not added again, though the other vendors' forms still are. For
  // space-evenly, the two pack properties get distribute and -webkit-justify-content gets the
  // value unchanged, which makes three. Space-between has no flex-align form, so align-items gains
  // only its identity copy.
  const PrefixCase cases[] = {
      {"a{transform: rotate(1deg)}",
       "a{-webkit-transform: rotate(1deg); -ms-transform: rotate(1deg); transform: rotate(1deg)}",
       2},
      {"a{transform:x;columns:2}", "a{transform:x;-moz-columns: 2; columns:2}", 1, {.moz = true}},
      {"a{-webkit-transform:x;transform:x}", "a{-webkit-transform:x;-ms-transform: x; transform:x}",
       1},
      {"a{transform:x;-webkit-transform:y}", "a{-ms-transform: x; transform:x;-webkit-transform:y}",
       1},
      {"a{transform:x !important}",
       "a{-webkit-transform: x !important; -ms-transform: x !important; transform:x !important}",
       2},
      {"a{display:FLEX}", "a{display: -webkit-box; display: -ms-flexbox; display:FLEX}", 2},
      {"a{display:flex !important}", "a{display:flex !important}", 0},
      {"a{display:-webkit-box;display:flex}",
       "a{display:-webkit-box;display: -ms-flexbox; display:flex}", 1},
      {"a{align-self:CENTER}",
       "a{-webkit-align-self: center; -ms-flex-item-align: center; align-self:CENTER}", 2},
      {"a{justify-content: space-evenly}",
       "a{-webkit-box-pack: distribute; -webkit-justify-content: space-evenly; "
       "-ms-flex-pack: distribute; justify-content: space-evenly}",
       3},
      {"a{align-items: space-between}",
       "a{-webkit-align-items: space-between; align-items: space-between}", 1},
      {"a{flex-direction:column}",
       "a{-webkit-box-orient: vertical; -webkit-box-direction: normal; -webkit-flex-direction: "
       "column; -ms-flex-direction: column; flex-direction:column}",
       4},
      {"a{-webkit-box-pack:JUSTIFY;justify-content:space-between}",
       "a{-webkit-box-pack:JUSTIFY;-webkit-justify-content: space-between; -ms-flex-pack: justify; "
       "justify-content:space-between}",
       2},
      // Only keywords are lower-cased: another case would name another
      // custom property.
      {"a{flex-wrap:var(--Wrap)}",
       "a{-webkit-flex-wrap: var(--Wrap); -ms-flex-wrap: var(--Wrap); flex-wrap:var(--Wrap)}", 2},
      {"a{transform:x;transform:y}",
       "a{-webkit-transform: x; -ms-transform: x; transform:x;-webkit-transform: y; "
       "-ms-transform: y; transform:y}",
       4},
      {"a{b{transform:x}}", "a{b{-webkit-transform: x; -ms-transform: x; transform:x}}", 2},
      {"a{color:red}", "a{color:red}", 0},
      // A copied unterminated string would read on into the original, and
      // interpolation braces would pair with others.
      {"a{transform:'x\n;}", "a{transform:'x\n;}", 0},
      {"a{transform:rotate(#{$x})}",
       "a{-webkit-transform: rotate(#{$x}); -ms-transform: "
       "rotate(#{$x}); transform:rotate(#{$x})}",
       2, ALL, StyleDialect::Scss},
      {".m() { a@{ @a : 1px;transform:y}}", ".m() { a@{ @a : 1px;transform:y}}", 0, ALL,
       StyleDialect::Less},
  };
  for (const PrefixCase& c : cases) check_prefixing(c);
}

TEST(VendorPrefixing, CopiesKeyframesForWebKit) {
  // The copy stands before the original and is made only if the policy allows WebKit and no
  // prefixed rule of that name exists. That search ignores case, so K covers k, but a quoted 'k'
  // and a bare k count as different names. In the last row the count of 3 is one copy plus two
  // synonyms.
  const PrefixCase cases[] = {
      {"@keyframes k{to{color:red}}",
       "@-webkit-keyframes k{to{color:red}} @keyframes k{to{color:red}}", 1},
      {"@keyframes k{to{color:red}}", "@keyframes k{to{color:red}}", 0, {.moz = true}},
      {"@-WEBKIT-keyframes K{} @keyframes k{}", "@-WEBKIT-keyframes K{} @keyframes k{}", 0},
      {"@keyframes 'k'{} @-webkit-keyframes k{}",
       "@-webkit-keyframes 'k'{} @keyframes 'k'{} @-webkit-keyframes k{}", 1},
      {"@keyframes k;", "@keyframes k;", 0},
      {"@keyframes k{to{content:'x\n}}", "@keyframes k{to{content:'x\n}}", 0},
      {"@keyframes {}", "@keyframes {}", 0},
      // The copy holds the keyframe as it was; the original gains synonyms.
      {"@keyframes k{to{transform:x}}",
       "@-webkit-keyframes k{to{transform:x}} @keyframes k{to{-webkit-transform: x; "
       "-ms-transform: x; transform:x}}",
       3},
  };
  for (const PrefixCase& c : cases) check_prefixing(c);
}

TEST(VendorPrefixing, WithoutAnyPrefixChangesNothing) {
  // The source holds a condition, a declaration and a keyframes rule, each of which would gain
  // something under the full policy. The empty braces switch every vendor off.
  const PrefixCase cases[] = {
      {"@supports (display:flex){a{transform:x}} @keyframes k{}",
       "@supports (display:flex){a{transform:x}} @keyframes k{}",
       0,
       {}},
  };
  for (const PrefixCase& c : cases) check_prefixing(c);
}

TEST(StalePrefixRemoval, RemovesPrefixedDeclarationsWithAnIdenticalPeer) {
  // A prefixed declaration goes only if its own block holds the unprefixed one with the same value
  // and the same importance, in either order. Values are compared with case, so X and x differ,
  // and a comment in either declaration keeps both. Pairs such as display:-webkit-box with
  // display:flex stay, since the table covers prefixed property names, not prefixed values. If the
  // prefixed declaration comes last, the semicolon before it remains.
  const testing::PassCase cases[] = {
      {"a{-webkit-transform:x; transform:x}", "a{ transform:x}", 1},
      {"a{transform:x;-WEBKIT-TRANSFORM:x}", "a{transform:x;}", 1},
      {"a{tab-size:4;-Moz-Tab-Size:4}", "a{tab-size:4;}", 1},
      {"a{color:red;-webkit-filter:x;transform:y;margin:0;filter:x}",
       "a{color:red;transform:y;margin:0;filter:x}", 1},
      {"a{-webkit-transform:x !important;transform:x}",
       "a{-webkit-transform:x !important;transform:x}", 0},
      {"a{-webkit-transform:X;transform:x}", "a{-webkit-transform:X;transform:x}", 0},
      // Values are compared as white-space stripping and number
      // compression will write them, so a second run finds no peer more.
      {"a{-webkit-transform:f(1,2);transform:f( 1 , 2 )}", "a{transform:f( 1 , 2 )}", 1},
      {"a{-moz-column-gap:0.25rem!important;column-gap:.25rem  !important}",
       "a{column-gap:.25rem  !important}", 1},
      {"a{-webkit-transform:a  +0.50px;transform:a .5px}", "a{transform:a .5px}", 1},
      // Where they would still differ, both stay: a space before "(" or
      // between words is kept, and a sign that joins "n" is no number's.
      {"a{-webkit-transform:f (1);transform:f(1)}", "a{-webkit-transform:f (1);transform:f(1)}", 0},
      {"a{-webkit-transform:a b;transform:ab}", "a{-webkit-transform:a b;transform:ab}", 0},
      {"a{-webkit-transform:n+1;transform:n1}", "a{-webkit-transform:n+1;transform:n1}", 0},
      {"a{-webkit-user-select:none;-ms-user-select:none;user-select:none}", "a{user-select:none}",
       2},
      {"a{-webkit-box-orient:vertical;flex-direction:column}",
       "a{-webkit-box-orient:vertical;flex-direction:column}", 0},
      {"a{display:-webkit-box;display:flex}", "a{display:-webkit-box;display:flex}", 0},
      {"a{-webkit-transform:x}b{transform:x}", "a{-webkit-transform:x}b{transform:x}", 0},
      {"a{transform:x;b{-webkit-transform:x}}", "a{transform:x;b{-webkit-transform:x}}", 0},
      {"a{-webkit-transform:x/*c*/;transform:x}", "a{-webkit-transform:x/*c*/;transform:x}", 0},
      {"a{-webkit-transform:x;transform:x/*c*/}", "a{-webkit-transform:x;transform:x/*c*/}", 0},
  };
  for (const testing::PassCase& c : cases) {
    testing::check_pass_case(remove_stale_css_vendor_prefixes_with_lexer, c);
  }
}

TEST(StalePrefixRemoval, CandidatesNameBothDeclarations) {
  constexpr std::string_view SOURCE = "a{transform:x; -ms-transform:x !important; "
                                      "transform:x !important; -moz-tab-size:4}";
  // Offsets are bytes, the end is exclusive and the semicolon is included: -ms-transform starts at
  // 15, its text ends at 41 and the semicolon brings the end to 42. The peer is the second
  // transform, at 43, because the first one is not important. The value keeps its !important
  // although a separate flag repeats it. -moz-tab-size has no peer in the block and gives no
  // candidate.
  const std::vector<StaleVendorPrefixRemovalProofCandidateV0> expected = {
      {.prefixed_property = "-ms-transform",
       .value = "x !important",
       .unprefixed_property = "transform",
       .prefixed_start = 15,
       .prefixed_end = 42,
       .peer_start = 43,
       .peer_end = 66,
       .important = true}};
  EXPECT_EQ(
      collect_stale_vendor_prefix_removal_proof_candidates_with_lexer(SOURCE, StyleDialect::Css),
      expected);
  // The component's entry and the e-graph's collector answer alike.
  EXPECT_EQ(
      collect_stale_vendor_prefix_removal_proof_candidates_from_source(SOURCE, StyleDialect::Css),
      expected);
  EXPECT_EQ(stale_vendor_prefix_candidate_collector()
                .collect_stale_vendor_prefix_removal_proof_candidates_from_source(
                    SOURCE, StyleDialect::Scss),
            expected);
}

// A text is lexed for candidates only when its bytes write a name of the
// table as a whole run of letters and hyphens; that must never skip a text
// the tokens would find one in.
TEST(StalePrefixRemoval, SkipsOnlyTextsWithoutACandidate) {
  struct SkipCase {
    std::string_view source;
    StyleDialect dialect = StyleDialect::Css;
  };
  // The rows vary what surrounds a prefixed name: white space, a comment, a longer name, a digit,
  // an escape, interpolation, a block never closed. Some have a candidate and some have none; a
  // row does not say which, as only agreement is tested.
  const SkipCase cases[] = {
      {"a{-webkit-transform:x;transform:x}"},
      {"a{transform:x;-WEBKIT-TRANSFORM:x}"},
      {"a{tab-size:4;-Moz-Tab-Size:4}"},
      {"a{-ms-transform:x}b{transform:x}"},
      {"a{transform:x;-ms-transform:x}"},
      {"a{transform:x;-ms-transform :x}"},
      {"a{transform:x;-ms-transform/**/:x}"},
      {"a{transform:x;\n-webkit-transform\n:x}"},
      {"a{transform-origin:x;-webkit-transform-origin:x}"},
      {"a{transform2:x;-webkit-transform2:x}"},
      {"a{transform:x;-webkit-transforms:x}"},
      {"a{transform:x;-webkit-transfor\\6d:x}"},
      {"a{transform:x;x-webkit-transform:x}"},
      {"a{transform:x;--webkit-transform:x}"},
      {"a{width:1px;font-weight:1;-moz-tab-size:4;tab-size:4}"},
      {"a{transform:x;-webkit-transform#{$i}:x}", StyleDialect::Scss},
      {"a{transform:x;-webkit-transform@{i}:x}", StyleDialect::Less},
      {"a{transform:x;-webkit-transform:x"},
      {"-ms-transform"},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.source);
    // The first call may stop at the byte filter, while the second is handed the tokens directly
    // and so cannot skip the text. A name the filter misses would show as an empty list against a
    // filled one.
    EXPECT_EQ(collect_stale_vendor_prefix_removal_proof_candidates_with_lexer(c.source, c.dialect),
              collect_stale_vendor_prefix_removal_proof_candidates(
                  *runtime::lex_cache::active_lex_tokens(c.source, c.dialect)));
  }
}

}  // namespace
}  // namespace vendor_prefix_test
}  // namespace zavel_transform_passes::domains::vendor_prefix
