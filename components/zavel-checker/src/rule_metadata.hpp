// The catalogue of the checker's 32 rules: every finding, gate and coverage
// entry names its rule through it. A rule code has three texts that are not
// interchangeable: the code name (what findings carry as `ruleCodeName` and
// what gates and coverage compare), the JSON form (what a `ruleCode` field is
// written as) and the canonical name (what two families report under). The
// code names and the JSON forms are two tables, never derived from each other:
// three codes write a JSON form that differs from their code name, and a
// reader that compares one with the other must find no match for them.
//
// Invariants: the catalogue is built in code on every call and holds no state;
// every text handed out is a constant of the program; every function may be
// called from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zavel_checker::rule_metadata {

/// A checker rule. The numbers are fixed: records and gates carry them.
enum class ZavelCheckerRuleCodeV0 : uint8_t {
  NoUnknownDynamicClass = 0,
  NoImpreciseValue = 1,
  NoImpossibleSelector = 2,
  MissingModule = 3,
  MissingStaticClass = 4,
  MissingTemplatePrefix = 5,
  MissingResolvedClassValues = 6,
  MissingResolvedClassDomain = 7,
  UnusedSelector = 8,
  MissingComposedModule = 9,
  MissingComposedSelector = 10,
  MissingValueModule = 11,
  MissingImportedValue = 12,
  MissingKeyframes = 13,
  MissingCustomProperty = 14,
  MissingSassSymbol = 15,
  UnreachableDeclaration = 16,
  DeadCascadeLayer = 17,
  IacvtProne = 18,
  CircularVar = 19,
  UnspecifiedCascadeTie = 20,
  DesignSystemMdlBudget = 21,
  CascadeDeepConflict = 22,
  CascadeUnreachableRule = 23,
  CascadeSmtViolation = 24,
  DesignerIntentInconsistency = 25,
  StreamingIfdsPrecisionParity = 26,
  RgFlowRelevantOperator = 27,
  ReplicaEnsembleInconsistency = 28,
  CategoricalCascadeEvidenceInconsistency = 29,
  RegisteredPropertyTypeMismatch = 30,
  InvalidPropertyValue = 31,
};

/// The JSON forms, in code order: what a rule code is written as and read
/// from. They are the code names except for the three cascade codes, whose
/// dot becomes a hyphen (and SMT is spelled letter by letter). Reading any
/// other text, a dotted code name included, fails as an unknown variant.
constexpr std::array<std::string_view, 32> enum_texts(ZavelCheckerRuleCodeV0) {
  return {
      "no-unknown-dynamic-class",
      "no-imprecise-value",
      "no-impossible-selector",
      "missing-module",
      "missing-static-class",
      "missing-template-prefix",
      "missing-resolved-class-values",
      "missing-resolved-class-domain",
      "unused-selector",
      "missing-composed-module",
      "missing-composed-selector",
      "missing-value-module",
      "missing-imported-value",
      "missing-keyframes",
      "missing-custom-property",
      "missing-sass-symbol",
      "unreachable-declaration",
      "dead-cascade-layer",
      "iacvt-prone",
      "circular-var",
      "unspecified-cascade-tie",
      "design-system-mdl-budget",
      "cascade-deep-conflict",
      "cascade-unreachable-rule",
      "cascade-s-m-t-violation",
      "designer-intent-inconsistency",
      "streaming-ifds-precision-parity",
      "rg-flow-relevant-operator",
      "replica-ensemble-inconsistency",
      "categorical-cascade-evidence-inconsistency",
      "registered-property-type-mismatch",
      "invalid-property-value",
  };
}

/// The rule code under which the demand-sliced and the multiscale families
/// report. Each value stands for one rule code: 26 plus the value.
enum class ZavelCheckerCanonicalRuleCodeV0 : uint8_t {
  DemandSlicedMonotoneFactPropagationPrecisionParity = 0,
  MultiscaleComplexityHeuristicRelevantOperator = 1,
};

/// What a canonical rule code is written as and read from; each is also the
/// canonical name of the rule code it stands for.
constexpr std::array<std::string_view, 2> enum_texts(ZavelCheckerCanonicalRuleCodeV0) {
  return {"demand-sliced-monotone-fact-propagation-precision-parity",
          "multiscale-complexity-heuristic-relevant-operator"};
}

/// The default severity of a rule's findings.
enum class ZavelCheckerSeverityV0 : uint8_t { Warning = 0, Hint = 1 };

constexpr std::array<std::string_view, 2> enum_texts(ZavelCheckerSeverityV0) {
  return {"warning", "hint"};
}

/// The tier of a rule, fixed per code. The checker carries it for its
/// consumers and decides nothing by it; gates and coverage go by code names.
enum class ZavelCheckerRuleTierV0 : uint8_t { M = 0, S = 1, T = 2, I = 3 };

constexpr std::array<std::string_view, 4> enum_texts(ZavelCheckerRuleTierV0) {
  return {"m-tier", "s-tier", "t-tier", "i-tier"};
}

/// Where a rule reports: in script and markup sources, or in style sheets.
enum class ZavelCheckerRuleScopeV0 : uint8_t { Source = 0, Style = 1 };

constexpr std::array<std::string_view, 2> enum_texts(ZavelCheckerRuleScopeV0) {
  return {"source", "style"};
}

/// The kind of fix a rule offers.
enum class ZavelCheckerFixKindV0 : uint8_t { None = 0, CodeAction = 1, Autofix = 2 };

constexpr std::array<std::string_view, 3> enum_texts(ZavelCheckerFixKindV0) {
  return {"none", "codeAction", "autofix"};
}

/// The preset a rule belongs to. A preset byte is read leniently: 0 is
/// "recommended" and every other byte "strict".
enum class ZavelCheckerRulePresetV0 : uint8_t { Recommended = 0, Strict = 1 };

constexpr std::array<std::string_view, 2> enum_texts(ZavelCheckerRulePresetV0) {
  return {"recommended", "strict"};
}

/// One rule as the catalogue describes it; in memory only. Each enumerated
/// field is held with its text, so that a consumer never looks a text up.
/// The texts are constants of the program, the description included as long
/// as the builder was given a constant.
struct ZavelCheckerRuleDescriptorV0 {
  ZavelCheckerRuleCodeV0 code = ZavelCheckerRuleCodeV0::NoUnknownDynamicClass;
  std::string_view code_name{};
  ZavelCheckerRuleTierV0 tier = ZavelCheckerRuleTierV0::M;
  std::string_view tier_name{};
  uint16_t ordinal = 0;
  ZavelCheckerRuleScopeV0 scope = ZavelCheckerRuleScopeV0::Source;
  std::string_view scope_name{};
  ZavelCheckerSeverityV0 severity = ZavelCheckerSeverityV0::Warning;
  std::string_view severity_name{};
  ZavelCheckerFixKindV0 fix_kind = ZavelCheckerFixKindV0::None;
  std::string_view fix_kind_name{};
  std::vector<uint8_t> presets{};
  std::vector<std::string_view> preset_names{};  // one per preset byte, same order
  std::string_view description{};
  bool operator==(const ZavelCheckerRuleDescriptorV0&) const = default;
};

/// Builds the descriptor of `code`. Its code name, tier and ordinal are the
/// code's own and come from the catalogue, whatever the other arguments say;
/// `is_style` chooses the "style" scope over "source", `is_hint` the "hint"
/// severity over "warning"; `presets` is kept as given, each byte named as
/// `preset_name` names it. `description` is borrowed and must outlive the
/// descriptor.
ZavelCheckerRuleDescriptorV0 rule(ZavelCheckerRuleCodeV0 code, bool is_style, bool is_hint,
                                  ZavelCheckerFixKindV0 fix_kind, std::vector<uint8_t> presets,
                                  std::string_view description);

/// The 32 descriptors in catalogue order, which is not code order.
std::vector<ZavelCheckerRuleDescriptorV0> list_zavel_checker_rule_descriptors();

/// The code names of the descriptors, in catalogue order.
std::vector<std::string_view> list_zavel_checker_rule_code_names();

/// The canonical names of the descriptors, in catalogue order: the code names
/// but for the two rules that report under a canonical rule code.
std::vector<std::string_view> list_zavel_checker_canonical_rule_code_names();

/// The code names of the three M-tier rules, codes 0, 1 and 2 in that order.
std::vector<std::string_view> list_zavel_checker_m_tier_rule_code_names();

/// The code name of `code`, which findings carry and gates compare.
std::string_view rule_code_name(ZavelCheckerRuleCodeV0 code);

/// The JSON form of `code`, which a `ruleCode` field is written as
/// (`base::enum_from_text` reads it back).
std::string_view rule_code_json_form(ZavelCheckerRuleCodeV0 code);

/// The canonical name of `code`: its code name, or for codes 26 and 27 the
/// text of the canonical rule code that stands for it.
std::string_view canonical_rule_code_name(ZavelCheckerRuleCodeV0 code);

/// The code whose code name is exactly `name`; none for any other text, so a
/// JSON form that differs from its code name names no code here.
std::optional<ZavelCheckerRuleCodeV0> rule_code_from_name(std::string_view name);

/// The rule code a canonical rule code stands for: 26 plus its value.
ZavelCheckerRuleCodeV0 rule_code_of_canonical(ZavelCheckerCanonicalRuleCodeV0 code);

/// The name of a preset byte: "recommended" for 0, "strict" for any other.
std::string_view preset_name(uint8_t preset);

}  // namespace zavel_checker::rule_metadata
