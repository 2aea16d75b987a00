/*
 * Keeps the rules in one constant table and answers lookups about them from it. A second table,
 * computed at compile time, turns a code into its row's position, and code names, tiers and
 * ordinals are fetched that way. Descriptors are made by sending each row through the public
 * builder, and the two full name lists are then mapped from those descriptors, so all three share
 * the table's order. JSON forms and canonical names come from the enum texts instead, with the
 * canonical codes tied to rule codes by a fixed offset.
 */
#include "zavel-checker/src/rule_metadata.hpp"

#include "base/src/enum_text.hpp"

#include <cassert>
#include <cstddef>
#include <utility>

namespace zavel_checker::rule_metadata {

namespace {

using Code = ZavelCheckerRuleCodeV0;
using Tier = ZavelCheckerRuleTierV0;
using Scope = ZavelCheckerRuleScopeV0;
using Severity = ZavelCheckerSeverityV0;
using Fix = ZavelCheckerFixKindV0;
using Preset = ZavelCheckerRulePresetV0;

// One rule of the catalogue. The code name, tier and ordinal belong to the
// code; the rest is what the catalogue hands the builder for it.
struct CatalogueRow {
  // Its number indexes the position table, so it has to stay below `RULE_COUNT` and be unique
  // among the rows.
  Code code;
  // The text that name lookup compares against. It may hold a dot, as in "cascade.deep-conflict",
  // where the JSON form has a hyphen.
  std::string_view code_name;
  Tier tier;
  // Counts from 1 and has to be written out, because neither the code nor the row's place yields
  // it: CascadeDeepConflict is code 22, stands at position 27 and has ordinal 26.
  uint16_t ordinal;
  Scope scope;
  Severity severity;
  Fix fix_kind;
  Preset preset;
  // Descriptors borrow this view without copying the characters, so it has to point at text that
  // lasts as long as the program, as the literals below do.
  std::string_view description;
};

// Sizes the table and both arrays of the check below. With one row too few, the last element would
// be zero-filled and repeat code 0 of the first row, which the check for repeated codes rejects;
// one row too many does not fit the array and fails to compile.
constexpr std::size_t RULE_COUNT = 32;

// Every rule once, in the order the descriptor list gives them. The ordinals
// of the inference rules near the end do not follow that order.
constexpr std::array<CatalogueRow, RULE_COUNT> CATALOGUE{{
    {Code::NoUnknownDynamicClass, "no-unknown-dynamic-class", Tier::M, 1, Scope::Source,
     Severity::Warning, Fix::None, Preset::Recommended,
     "Report dynamic class expressions whose abstract value cannot be proven against the selector "
     "universe."},
    {Code::NoImpreciseValue, "no-imprecise-value", Tier::M, 2, Scope::Source, Severity::Hint,
     Fix::None, Preset::Strict,
     "Report class value domains whose selector projection remains inferred or possible instead "
     "of exact."},
    {Code::NoImpossibleSelector, "no-impossible-selector", Tier::M, 3, Scope::Source,
     Severity::Warning, Fix::None, Preset::Strict,
     "Report finite dynamic class values that project to no selector and therefore cannot "
     "match."},
    {Code::MissingModule, "missing-module", Tier::S, 4, Scope::Source, Severity::Warning,
     Fix::CodeAction, Preset::Recommended,
     "Report unresolved CSS Module imports from source files."},
    {Code::MissingStaticClass, "missing-static-class", Tier::S, 5, Scope::Source, Severity::Warning,
     Fix::CodeAction, Preset::Recommended,
     "Report static class names that do not exist in the target CSS Module."},
    {Code::MissingTemplatePrefix, "missing-template-prefix", Tier::S, 6, Scope::Source,
     Severity::Warning, Fix::None, Preset::Recommended,
     "Report template-literal class prefixes that match no target selector."},
    {Code::MissingResolvedClassValues, "missing-resolved-class-values", Tier::S, 7, Scope::Source,
     Severity::Warning, Fix::None, Preset::Recommended,
     "Report finite dynamic class values that resolve outside the selector set."},
    {Code::MissingResolvedClassDomain, "missing-resolved-class-domain", Tier::S, 8, Scope::Source,
     Severity::Warning, Fix::None, Preset::Recommended,
     "Report dynamic class domains that cannot be proven against known selectors."},
    {Code::UnusedSelector, "unused-selector", Tier::T, 9, Scope::Style, Severity::Hint, Fix::None,
     Preset::Strict, "Report CSS Module selectors with no indexed source references."},
    {Code::MissingComposedModule, "missing-composed-module", Tier::T, 10, Scope::Style,
     Severity::Warning, Fix::CodeAction, Preset::Recommended,
     "Report unresolved composes-from module specifiers."},
    {Code::MissingComposedSelector, "missing-composed-selector", Tier::T, 11, Scope::Style,
     Severity::Warning, Fix::CodeAction, Preset::Recommended,
     "Report composed class names missing from the resolved target module."},
    {Code::MissingValueModule, "missing-value-module", Tier::T, 12, Scope::Style, Severity::Warning,
     Fix::CodeAction, Preset::Recommended, "Report unresolved Sass/CSS @value module specifiers."},
    {Code::MissingImportedValue, "missing-imported-value", Tier::T, 13, Scope::Style,
     Severity::Warning, Fix::CodeAction, Preset::Recommended,
     "Report @value names missing from the resolved target module."},
    {Code::MissingKeyframes, "missing-keyframes", Tier::T, 14, Scope::Style, Severity::Warning,
     Fix::CodeAction, Preset::Recommended,
     "Report animation names that do not resolve to local @keyframes."},
    {Code::MissingCustomProperty, "missing-custom-property", Tier::T, 15, Scope::Style,
     Severity::Warning, Fix::None, Preset::Strict,
     "Report CSS custom property references with no indexed declaration."},
    {Code::MissingSassSymbol, "missing-sass-symbol", Tier::T, 16, Scope::Style, Severity::Warning,
     Fix::None, Preset::Recommended,
     "Report unresolved Sass/Less variable, mixin, and function references."},
    {Code::UnreachableDeclaration, "unreachable-declaration", Tier::T, 17, Scope::Style,
     Severity::Hint, Fix::None, Preset::Strict,
     "Report declarations that are always outranked by another declaration with the same "
     "selector and property."},
    {Code::DeadCascadeLayer, "dead-cascade-layer", Tier::T, 18, Scope::Style, Severity::Hint,
     Fix::None, Preset::Strict,
     "Report cascade layers whose declarations are all outranked by declarations from other "
     "layers."},
    {Code::IacvtProne, "iacvt-prone", Tier::T, 19, Scope::Style, Severity::Warning, Fix::None,
     Preset::Recommended,
     "Report declarations whose var() references may produce an "
     "invalid-at-computed-value-time result."},
    {Code::CircularVar, "circular-var", Tier::T, 20, Scope::Style, Severity::Warning, Fix::None,
     Preset::Recommended,
     "Report custom property dependency cycles that make participating variables "
     "guaranteed-invalid."},
    {Code::UnspecifiedCascadeTie, "unspecified-cascade-tie", Tier::T, 21, Scope::Style,
     Severity::Hint, Fix::None, Preset::Strict,
     "Report same-selector same-property declaration pairs that rely on source order as the "
     "final cascade tie-breaker."},
    {Code::DesignerIntentInconsistency, "designer-intent-inconsistency", Tier::I, 22, Scope::Style,
     Severity::Hint, Fix::None, Preset::Strict,
     "Report variational designer-intent posterior evidence that disagrees with deterministic "
     "cascade facts."},
    {Code::CascadeSmtViolation, "cascade.smt-violation", Tier::S, 23, Scope::Style,
     Severity::Warning, Fix::None, Preset::Strict,
     "Report cascade proof obligations whose opt-in SMT backend rejects the L1 cascade proof "
     "primitive."},
    {Code::DesignSystemMdlBudget, "design-system-mdl-budget", Tier::I, 24, Scope::Style,
     Severity::Hint, Fix::None, Preset::Strict,
     "Report design-system compression candidates whose MDL budget is worse than the configured "
     "canonical fallback."},
    {Code::StreamingIfdsPrecisionParity, "streaming-ifds-precision-parity", Tier::I, 25,
     Scope::Style, Severity::Hint, Fix::None, Preset::Strict,
     "Report streaming IFDS results that fail exact parity with the batch hypergraph oracle."},
    {Code::RgFlowRelevantOperator, "rg-flow-relevant-operator", Tier::I, 28, Scope::Style,
     Severity::Hint, Fix::None, Preset::Strict,
     "Report RG-flow coupling spectra whose relevant operator indicates unstable cascade "
     "sensitivity."},
    {Code::ReplicaEnsembleInconsistency, "replica-ensemble-inconsistency", Tier::I, 29,
     Scope::Style, Severity::Hint, Fix::None, Preset::Strict,
     "Report replica-ensemble cross-file inconsistency reports that recommend investigation."},
    {Code::CascadeDeepConflict, "cascade.deep-conflict", Tier::S, 26, Scope::Style,
     Severity::Warning, Fix::None, Preset::Recommended,
     "Report cascade conflict clusters whose GRN attractor basin indicates a stable deep "
     "conflict."},
    {Code::CascadeUnreachableRule, "cascade.unreachable-rule", Tier::I, 27, Scope::Style,
     Severity::Hint, Fix::None, Preset::Strict,
     "Report cascade rules that the GRN state model proves unreachable under the current fixture "
     "slice."},
    {Code::CategoricalCascadeEvidenceInconsistency, "categorical-cascade-evidence-inconsistency",
     Tier::I, 30, Scope::Style, Severity::Hint, Fix::None, Preset::Strict,
     "Report cascade primitive-to-role mappings whose categorical functor fails identity or "
     "composition preservation."},
    {Code::RegisteredPropertyTypeMismatch, "registered-property-type-mismatch", Tier::T, 31,
     Scope::Style, Severity::Warning, Fix::None, Preset::Recommended,
     "Report custom property declarations whose values definitely do not match their same-file "
     "@property syntax registration."},
    {Code::InvalidPropertyValue, "invalid-property-value", Tier::T, 32, Scope::Style,
     Severity::Warning, Fix::None, Preset::Recommended,
     "Report standard property declarations whose value is provably outside the pinned property "
     "grammar."},
}};

// Compares only the number of texts with the number of rows. A new rule therefore needs its
// enumerator, its JSON text and its row together, and the text has to sit at the index equal to
// the code.
static_assert(base::ENUM_TEXTS<Code>.size() == RULE_COUNT, "a JSON form for every rule");

// The catalogue position of each code, so that a code finds its row without
// a search; building it checks that the catalogue holds every code once.
constexpr std::array<uint8_t, RULE_COUNT> POSITION_OF_CODE = [] {
  // Indexed by code and holding row positions, the reverse of the loop below, which runs over
  // positions. One byte per entry is enough for positions 0 to 31.
  std::array<uint8_t, RULE_COUNT> positions{};
  std::array<bool, RULE_COUNT> is_seen{};
  for (std::size_t position = 0; position < RULE_COUNT; ++position) {
    const auto code = static_cast<std::size_t>(CATALOGUE[position].code);
    // A throw reached during constant evaluation is a compile error, so a bad table never gets
    // into a build. The range test comes first to keep `is_seen` from being indexed past its end.
    // As there are exactly 32 rows, 32 codes in range without a repeat also means that no code is
    // left out.
    if (code >= RULE_COUNT || is_seen[code]) throw "the catalogue must hold every code once";
    is_seen[code] = true;
    // For CascadeDeepConflict this sets positions[22] to 27.
    positions[code] = static_cast<uint8_t>(position);
  }
  return positions;
}();

// Takes two array reads, code to position and position to row. The reference points into the
// constant table, so it and the texts in the row stay valid after the call.
const CatalogueRow& row_of(Code code) {
  const auto index = static_cast<std::size_t>(code);
  // Callers must pass one of the declared enumerators, for instance not a number cast from
  // unchecked input. The assert tests this only in builds without NDEBUG.
  assert(index < RULE_COUNT && "a rule code outside the catalogue");
  return CATALOGUE[POSITION_OF_CODE[index]];
}

// The builder takes scope and severity as flags; the enumerators line up
// with them (false is the first).
static_assert(static_cast<uint8_t>(Scope::Style) == 1 && static_cast<uint8_t>(Severity::Hint) == 1);

// Walks freshly built descriptors so that the result has their order and length, which lets a
// caller match lists by index. The descriptors are gone on return; the names survive because they
// refer to constant text and not to the descriptors.
std::vector<std::string_view>
map_descriptor_codes(std::string_view (*name_of)(ZavelCheckerRuleCodeV0)) {
  std::vector<std::string_view> names;
  names.reserve(RULE_COUNT);
  for (const ZavelCheckerRuleDescriptorV0& descriptor : list_zavel_checker_rule_descriptors()) {
    names.push_back(name_of(descriptor.code));
  }
  return names;
}

}  // namespace

// Only three fields are read from the row. Scope, severity, fix kind, presets and description
// follow the arguments, so a caller can get a descriptor that differs from the catalogue entry of
// the same code.
ZavelCheckerRuleDescriptorV0 rule(ZavelCheckerRuleCodeV0 code, bool is_style, bool is_hint,
                                  ZavelCheckerFixKindV0 fix_kind, std::vector<uint8_t> presets,
                                  std::string_view description) {
  const CatalogueRow& row = row_of(code);
  // False converts to 0 and true to 1, giving Source or Style here and Warning or Hint on the next
  // line. Reordering either enum would swap the meaning, which the assertion above guards against.
  const auto scope = static_cast<Scope>(is_style);
  const auto severity = static_cast<Severity>(is_hint);
  std::vector<std::string_view> preset_names;
  preset_names.reserve(presets.size());
  // The names have to be made here, while `presets` still holds its bytes, because the return
  // statement moves it away. Bytes {0, 7} give "recommended" and "strict"; an empty list gives no
  // names.
  for (const uint8_t preset : presets) preset_names.push_back(preset_name(preset));
  // Designated initializers have to follow the declaration order of the descriptor's members, so a
  // new field goes at the same place in both.
  return {
      .code = code,
      .code_name = row.code_name,
      .tier = row.tier,
      .tier_name = base::enum_text(row.tier),
      .ordinal = row.ordinal,
      .scope = scope,
      .scope_name = base::enum_text(scope),
      .severity = severity,
      .severity_name = base::enum_text(severity),
      .fix_kind = fix_kind,
      .fix_kind_name = base::enum_text(fix_kind),
      .presets = std::move(presets),
      .preset_names = std::move(preset_names),
      .description = description,
  };
}

std::vector<ZavelCheckerRuleDescriptorV0> list_zavel_checker_rule_descriptors() {
  std::vector<ZavelCheckerRuleDescriptorV0> descriptors;
  descriptors.reserve(RULE_COUNT);
  for (const CatalogueRow& row : CATALOGUE) {
    // The row's enumerators become flags that `rule` turns back into the same enumerators; nothing
    // is lost as long as scope and severity have two values each. The braces wrap the row's single
    // preset in a list of one byte.
    descriptors.push_back(rule(row.code, row.scope == Scope::Style, row.severity == Severity::Hint,
                               row.fix_kind, {static_cast<uint8_t>(row.preset)}, row.description));
  }
  return descriptors;
}

std::vector<std::string_view> list_zavel_checker_rule_code_names() {
  return map_descriptor_codes(rule_code_name);
}

// Differs from the code name list at two positions only: 24, where
// "streaming-ifds-precision-parity" is replaced, and 25, where "rg-flow-relevant-operator" is.
std::vector<std::string_view> list_zavel_checker_canonical_rule_code_names() {
  return map_descriptor_codes(canonical_rule_code_name);
}

// Written out by hand and not filtered by tier, so a further M-tier row in the catalogue would not
// appear here by itself.
std::vector<std::string_view> list_zavel_checker_m_tier_rule_code_names() {
  return {rule_code_name(Code::NoUnknownDynamicClass), rule_code_name(Code::NoImpreciseValue),
          rule_code_name(Code::NoImpossibleSelector)};
}

std::string_view rule_code_name(ZavelCheckerRuleCodeV0 code) { return row_of(code).code_name; }

// Reads the enum's own text table and not the catalogue row: CascadeSmtViolation gives
// "cascade-s-m-t-violation" here but "cascade.smt-violation" as its code name.
std::string_view rule_code_json_form(ZavelCheckerRuleCodeV0 code) { return base::enum_text(code); }

// Inverts `rule_code_of_canonical` by trying every canonical code, which keeps the offset in one
// place. Code 27 fails against 26 at i = 0 and matches at i = 1; code 5 matches neither and falls
// through to "missing-template-prefix".
std::string_view canonical_rule_code_name(ZavelCheckerRuleCodeV0 code) {
  for (std::size_t i = 0; i < base::ENUM_TEXTS<ZavelCheckerCanonicalRuleCodeV0>.size(); ++i) {
    const auto canonical = static_cast<ZavelCheckerCanonicalRuleCodeV0>(i);
    if (rule_code_of_canonical(canonical) == code) return base::enum_text(canonical);
  }
  return rule_code_name(code);
}

// Compares whole texts, case included, row by row. "cascade.deep-conflict" finds its code, while
// "cascade-deep-conflict" and an empty text reach the end and give no code.
std::optional<ZavelCheckerRuleCodeV0> rule_code_from_name(std::string_view name) {
  for (const CatalogueRow& row : CATALOGUE) {
    if (row.code_name == name) return row.code;
  }
  return std::nullopt;
}

// Works only while the two rule codes are neighbours in the same order as the canonical ones: 26 +
// 0 is StreamingIfdsPrecisionParity and 26 + 1 is RgFlowRelevantOperator. A third canonical value
// would land on 28, ReplicaEnsembleInconsistency.
ZavelCheckerRuleCodeV0 rule_code_of_canonical(ZavelCheckerCanonicalRuleCodeV0 code) {
  return static_cast<Code>(static_cast<uint8_t>(Code::StreamingIfdsPrecisionParity) +
                           static_cast<uint8_t>(code));
}

std::string_view preset_name(uint8_t preset) {
  // The byte is tested and not cast, so a value such as 7 becomes Strict and never reaches the
  // text lookup as an undeclared enumerator.
  return base::enum_text(preset == 0 ? Preset::Recommended : Preset::Strict);
}

}  // namespace zavel_checker::rule_metadata
