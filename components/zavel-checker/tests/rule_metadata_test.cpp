/*
 * Checks the catalogue of rules and the several texts that stand for one rule code. A code has a
 * code name, a JSON form and, in two cases, a different canonical name; the tests show where these
 * agree and that each text is looked up in its own table only. The catalogue tests then fix the
 * order, ordinals, counts and fields of the descriptors. Code number, position in the list and
 * ordinal are three separate sequences that part ways after the first 21 rules, so a new rule has
 * to be entered in each of them.
 */
#include "zavel-checker/src/rule_metadata.hpp"

#include "base/src/enum_text.hpp"
#include "json_reader/src/json_reader.hpp"
#include "json_record/src/record.hpp"
#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rule_metadata_test {

using namespace zavel_checker::rule_metadata;
using Code = ZavelCheckerRuleCodeV0;

// Every code, in code order.
std::vector<Code> all_codes() {
  std::vector<Code> codes;
  // The cast is right only while the codes run from 0 without gaps and the text table has one
  // entry for each. Index 4, for example, gives MissingStaticClass.
  for (std::size_t i = 0; i < base::ENUM_TEXTS<Code>.size(); ++i) {
    codes.push_back(static_cast<Code>(i));
  }
  return codes;
}

// Goes through the generic record writer and not through rule_code_json_form, so the round-trip
// test can compare the two.
std::string json_of(Code code) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  json_record::write_value(writer, code);
  return writer.take_text();
}

// The code read from `json`, or the reader's failure text.
std::string read_code(std::string_view json, Code& code) {
  // The callback stores the result in the caller's variable, which leaves the return value free
  // for the failure. An empty string therefore means that reading succeeded.
  const auto read = json_reader::read_json_text(
      json, [&](json_reader::JsonReader& reader) { json_record::read_value(reader, code); });
  return read ? std::string() : read.error().reason;
}

// The order of this list is fixed by hand and is not the numeric order of the codes, so both the
// names and the code numbers are compared.
TEST(RuleMetadata, CodeNameListHoldsEveryRuleOnceInCatalogueOrder) {
  const std::vector<std::string_view> names = list_zavel_checker_rule_code_names();
  ASSERT_EQ(names.size(), 32u);
  // A set drops duplicates, so a size equal to the list's proves that no name occurs twice.
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 32u);
  // The 23rd rule is the SMT one (code 24), not the first dotted code (22).
  EXPECT_EQ(names[22], "cascade.smt-violation");
  EXPECT_EQ(rule_code_from_name(names[22]), Code::CascadeSmtViolation);
  EXPECT_EQ(names.front(), "no-unknown-dynamic-class");
  EXPECT_EQ(names.back(), "invalid-property-value");

  const std::vector<ZavelCheckerRuleDescriptorV0> descriptors =
      list_zavel_checker_rule_descriptors();
  // The loop below indexes names with the positions of the descriptors, so the sizes have to agree
  // before it starts.
  ASSERT_EQ(descriptors.size(), names.size());
  std::vector<uint8_t> codes_in_order;
  for (std::size_t i = 0; i < descriptors.size(); ++i) {
    EXPECT_EQ(descriptors[i].code_name, names[i]);
    codes_in_order.push_back(static_cast<uint8_t>(descriptors[i].code));
  }
  // Codes 0 to 20 stand at their own index. After that index 21 holds code 25, index 22 holds 24
  // and index 23 holds 21, while codes 22 and 23 come only at indexes 27 and 28. The last three
  // are in step again.
  const std::vector<uint8_t> expected_codes = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                               11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25,
                                               24, 21, 26, 27, 28, 22, 23, 29, 30, 31};
  EXPECT_EQ(codes_in_order, expected_codes);
}

// Both directions are checked: the three listed codes have two different texts, and the loop over
// all codes shows that no other code does.
TEST(RuleMetadata, JsonFormsDifferFromCodeNamesOnlyForTheThreeCascadeCodes) {
  struct Case {
    Code code;
    std::string_view json_form;
    std::string_view code_name;
  };
  // The JSON form replaces the dot with a hyphen, and for the SMT rule it also separates the three
  // letters, giving s-m-t.
  const Case differing[] = {
      {Code::CascadeDeepConflict, "cascade-deep-conflict", "cascade.deep-conflict"},
      {Code::CascadeUnreachableRule, "cascade-unreachable-rule", "cascade.unreachable-rule"},
      {Code::CascadeSmtViolation, "cascade-s-m-t-violation", "cascade.smt-violation"},
  };
  for (const Case& c : differing) {
    SCOPED_TRACE(c.code_name);
    EXPECT_EQ(rule_code_json_form(c.code), c.json_form);
    EXPECT_EQ(rule_code_name(c.code), c.code_name);
    // Comparing a written `ruleCode` with code names finds nothing.
    EXPECT_EQ(rule_code_from_name(c.json_form), std::nullopt);
  }
  for (const Code code : all_codes()) {
    SCOPED_TRACE(rule_code_name(code));
    const bool is_differing = code == Code::CascadeDeepConflict ||
                              code == Code::CascadeUnreachableRule ||
                              code == Code::CascadeSmtViolation;
    EXPECT_EQ(rule_code_json_form(code) != rule_code_name(code), is_differing);
  }
}

TEST(RuleMetadata, EveryTextRoundTripsThroughItsOwnTable) {
  for (const Code code : all_codes()) {
    SCOPED_TRACE(rule_code_name(code));
    EXPECT_EQ(rule_code_from_name(rule_code_name(code)), code);
    EXPECT_EQ(base::enum_from_text<Code>(rule_code_json_form(code)), code);
    const std::string json = json_of(code);
    EXPECT_EQ(json, "\"" + std::string(rule_code_json_form(code)) + "\"");
    // Starts at the first code, so for any later code a reader that reported success without
    // storing anything would fail the comparison below.
    Code read = Code::NoUnknownDynamicClass;
    EXPECT_EQ(read_code(json, read), "");
    EXPECT_EQ(read, code);
  }
}

// A refused text must also give a helpful reason, which quotes the text and lists the accepted
// forms.
TEST(RuleMetadata, ReadingARuleCodeRefusesAnythingButAJsonForm) {
  // A dotted code name, a wrong use of capitals and an empty text, each with its JSON quotes.
  const std::string_view refused[] = {"\"cascade.smt-violation\"", "\"Missing-Module\"", "\"\""};
  for (const std::string_view json : refused) {
    SCOPED_TRACE(json);
    Code read = Code::NoUnknownDynamicClass;
    const std::string failure = read_code(json, read);
    // Takes off the two quotes, since the reason shows the bare text. For the empty text the size
    // is 2, so the length is 0 and the result is empty.
    const std::string text(json.substr(1, json.size() - 2));
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix. The full list of forms after it is not compared.
    EXPECT_EQ(failure.rfind("unknown variant `" + text +
                                "`, expected one of `no-unknown-dynamic-class`, "
                                "`no-imprecise-value`, ",
                            0),
              0u)
        << failure;
    EXPECT_NE(failure.find("`cascade-s-m-t-violation`"), std::string::npos) << failure;
  }
  // Code names match exactly, too.
  for (const std::string_view name : {"Missing-Module", "", "cascade.smt-violation "}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(rule_code_from_name(name), std::nullopt);
  }
}

// The canonical list runs parallel to the list of code names, and only two entries differ.
TEST(RuleMetadata, CanonicalNamesReplaceTwoCodeNames) {
  const std::vector<std::string_view> names = list_zavel_checker_rule_code_names();
  const std::vector<std::string_view> canonical = list_zavel_checker_canonical_rule_code_names();
  ASSERT_EQ(canonical.size(), names.size());
  std::vector<std::size_t> differing_positions;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Adds 1 to report positions counted from 1, so 25 and 26 here are the indexes 24 and 25 used
    // just below.
    if (names[i] != canonical[i]) differing_positions.push_back(i + 1);
  }
  EXPECT_EQ(differing_positions, (std::vector<std::size_t>{25, 26}));
  EXPECT_EQ(canonical[24], "demand-sliced-monotone-fact-propagation-precision-parity");
  EXPECT_EQ(canonical[25], "multiscale-complexity-heuristic-relevant-operator");

  using Canonical = ZavelCheckerCanonicalRuleCodeV0;
  struct Case {
    Canonical canonical;
    Code code;
  };
  // Each pair is followed in both directions, from the canonical code to the rule code and from
  // the rule code back to the canonical name.
  const Case cases[] = {
      {Canonical::DemandSlicedMonotoneFactPropagationPrecisionParity,
       Code::StreamingIfdsPrecisionParity},
      {Canonical::MultiscaleComplexityHeuristicRelevantOperator, Code::RgFlowRelevantOperator},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::enum_text(c.canonical));
    EXPECT_EQ(rule_code_of_canonical(c.canonical), c.code);
    EXPECT_EQ(canonical_rule_code_name(c.code), base::enum_text(c.canonical));
    EXPECT_EQ(base::enum_from_text<Canonical>(base::enum_text(c.canonical)), c.canonical);
    // A canonical name is neither a code name nor a JSON form.
    EXPECT_EQ(rule_code_from_name(base::enum_text(c.canonical)), std::nullopt);
    EXPECT_EQ(base::enum_from_text<Code>(base::enum_text(c.canonical)), std::nullopt);
  }
}

TEST(RuleMetadata, MTierListNamesTheFirstThreeCodes) {
  EXPECT_EQ(list_zavel_checker_m_tier_rule_code_names(),
            (std::vector<std::string_view>{"no-unknown-dynamic-class", "no-imprecise-value",
                                           "no-impossible-selector"}));
}

TEST(RuleMetadata, CatalogueCountsByField) {
  using Descriptor = ZavelCheckerRuleDescriptorV0;
  struct Case {
    std::string_view what;
    std::function<std::string_view(const Descriptor&)> text_of;
    std::string_view text;
    std::size_t count;
  };
  // A rule with no preset or more than one gives "several", which no case counts. As 15 and 17 add
  // up to all 32 rules, each rule must have exactly one preset.
  const auto preset = [](const Descriptor& d) {
    return d.preset_names.size() == 1 ? d.preset_names[0] : std::string_view("several");
  };
  const auto scope = [](const Descriptor& d) { return d.scope_name; };
  const auto severity = [](const Descriptor& d) { return d.severity_name; };
  const auto tier = [](const Descriptor& d) { return d.tier_name; };
  const auto fix_kind = [](const Descriptor& d) { return d.fix_kind_name; };
  // The counts for each field add up to 32, for example 3 + 7 + 15 + 7 for the tiers, so no rule
  // can hold a text missing from the table. Adding a rule therefore raises one count in each of
  // the five groups.
  const Case cases[] = {
      {"preset", preset, "strict", 15},
      {"preset", preset, "recommended", 17},
      {"scope", scope, "source", 8},
      {"scope", scope, "style", 24},
      {"severity", severity, "warning", 20},
      {"severity", severity, "hint", 12},
      {"tier", tier, "m-tier", 3},
      {"tier", tier, "s-tier", 7},
      {"tier", tier, "t-tier", 15},
      {"tier", tier, "i-tier", 7},
      {"fix kind", fix_kind, "codeAction", 7},
      {"fix kind", fix_kind, "autofix", 0},
      {"fix kind", fix_kind, "none", 25},
  };
  const std::vector<Descriptor> descriptors = list_zavel_checker_rule_descriptors();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::string(c.text));
    std::size_t count = 0;
    // The comparison yields a boolean, which adds 1 for a match and 0 otherwise.
    for (const Descriptor& descriptor : descriptors) count += c.text_of(descriptor) == c.text;
    EXPECT_EQ(count, c.count);
  }
}

TEST(RuleMetadata, DescriptionsAreOneReportSentence) {
  for (const ZavelCheckerRuleDescriptorV0& descriptor : list_zavel_checker_rule_descriptors()) {
    SCOPED_TRACE(descriptor.code_name);
    EXPECT_TRUE(descriptor.description.starts_with("Report "));
    EXPECT_TRUE(descriptor.description.ends_with("."));
    // Looks for a full stop followed by a space, which would begin a second sentence. A dot inside
    // a name is still allowed.
    EXPECT_EQ(descriptor.description.find(". "), std::string_view::npos);
  }
}

TEST(RuleMetadata, OrdinalsFollowTheCodeExceptAmongTheLastRules) {
  std::vector<uint16_t> last_ordinals;
  for (const ZavelCheckerRuleDescriptorV0& descriptor : list_zavel_checker_rule_descriptors()) {
    const auto code = static_cast<uint16_t>(descriptor.code);
    // For these codes the ordinal is simply one higher, so code 4 has ordinal 5. Later codes have
    // no such formula and are collected in catalogue order.
    if (code <= 20) {
      EXPECT_EQ(descriptor.ordinal, code + 1) << descriptor.code_name;
    } else {
      last_ordinals.push_back(descriptor.ordinal);
    }
  }
  // Read beside the codes 25, 24, 21, 26, 27, 28, 22, 23, 29, 30, 31 of the catalogue: code 25 has
  // ordinal 22, and code 27 has ordinal 28. The numbers 22 to 32 each occur once.
  EXPECT_EQ(last_ordinals, (std::vector<uint16_t>{22, 23, 24, 25, 28, 29, 26, 27, 30, 31, 32}));
}

TEST(RuleMetadata, DescriptorsHoldEveryFieldWithItsText) {
  using Tier = ZavelCheckerRuleTierV0;
  using Scope = ZavelCheckerRuleScopeV0;
  using Severity = ZavelCheckerSeverityV0;
  using Fix = ZavelCheckerFixKindV0;
  const std::vector<ZavelCheckerRuleDescriptorV0> descriptors =
      list_zavel_checker_rule_descriptors();
  // Whole descriptors are compared, so each enum value is checked together with its text. The
  // preset byte 0 goes with recommended and 1 with strict.
  const ZavelCheckerRuleDescriptorV0 expected[] = {
      {.code = Code::MissingStaticClass,
       .code_name = "missing-static-class",
       .tier = Tier::S,
       .tier_name = "s-tier",
       .ordinal = 5,
       .scope = Scope::Source,
       .scope_name = "source",
       .severity = Severity::Warning,
       .severity_name = "warning",
       .fix_kind = Fix::CodeAction,
       .fix_kind_name = "codeAction",
       .presets = {0},
       .preset_names = {"recommended"},
       .description = "Report static class names that do not exist in the target CSS Module."},
      {.code = Code::RgFlowRelevantOperator,
       .code_name = "rg-flow-relevant-operator",
       .tier = Tier::I,
       .tier_name = "i-tier",
       .ordinal = 28,
       .scope = Scope::Style,
       .scope_name = "style",
       .severity = Severity::Hint,
       .severity_name = "hint",
       .fix_kind = Fix::None,
       .fix_kind_name = "none",
       .presets = {1},
       .preset_names = {"strict"},
       .description = "Report RG-flow coupling spectra whose relevant operator indicates "
                      "unstable cascade sensitivity."},
      {.code = Code::CascadeDeepConflict,
       .code_name = "cascade.deep-conflict",
       .tier = Tier::S,
       .tier_name = "s-tier",
       .ordinal = 26,
       .scope = Scope::Style,
       .scope_name = "style",
       .severity = Severity::Warning,
       .severity_name = "warning",
       .fix_kind = Fix::None,
       .fix_kind_name = "none",
       .presets = {0},
       .preset_names = {"recommended"},
       .description = "Report cascade conflict clusters whose GRN attractor basin indicates a "
                      "stable deep conflict."},
  };
  // Positions in the catalogue, counted from 1 and in the order of the expected rows. They are not
  // ordinals: the RG-flow rule stands 26th with ordinal 28, and the deep conflict stands 28th with
  // ordinal 26.
  const std::size_t positions[] = {5, 26, 28};
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].code_name);
    EXPECT_EQ(descriptors[positions[i] - 1], expected[i]);
  }
}

// Only the code, two flags, the fix kind, the presets and the description are passed in; name,
// tier and ordinal have to follow from the code. Since no catalogue rule uses autofix, this is
// also where that text is checked.
TEST(RuleMetadata, BuilderTakesIdentityFromTheCodeAndNamesEveryPresetByte) {
  const ZavelCheckerRuleDescriptorV0 built =
      rule(Code::CascadeUnreachableRule, false, false, ZavelCheckerFixKindV0::Autofix, {1, 0, 7},
           "Report nothing.");
  EXPECT_EQ(built.code_name, "cascade.unreachable-rule");
  EXPECT_EQ(built.tier, ZavelCheckerRuleTierV0::I);
  EXPECT_EQ(built.tier_name, "i-tier");
  EXPECT_EQ(built.ordinal, 27);
  EXPECT_EQ(built.scope_name, "source");
  EXPECT_EQ(built.severity_name, "warning");
  EXPECT_EQ(built.fix_kind_name, "autofix");
  EXPECT_EQ(built.presets, (std::vector<uint8_t>{1, 0, 7}));
  // Order and repeats are kept, one name for each byte. Byte 0 is recommended, while 1 and 7 both
  // become strict.
  EXPECT_EQ(built.preset_names, (std::vector<std::string_view>{"strict", "recommended", "strict"}));
  EXPECT_EQ(built.description, "Report nothing.");
  // With no preset bytes there are no names either; nothing is filled in by default.
  EXPECT_TRUE(rule(Code::MissingModule, true, true, ZavelCheckerFixKindV0::None, {}, "")
                  .preset_names.empty());
}

}  // namespace rule_metadata_test
