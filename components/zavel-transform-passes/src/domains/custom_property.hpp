// Custom properties whose value one style sheet fixes statically: the
// environment of its top-level `:root` rules and `@property` initial values,
// the parser of one value text into a `CascadeValue`, and the token-window
// pass "custom-property-static-resolve" that writes those values in place of
// the var() calls that name them.
//
// Invariants: a name enters the environment only when nothing else in the
// sheet may give it another value: a declaration of it anywhere but directly
// in a top-level `:root` rule (inside an at-rule, a nested rule, a keyframe
// step, or one the simple-declaration reader cannot read) keeps it out, and
// so do a second declaration, an important one and a second registration.
// The pass replaces a call only by text that renders the same: a call whose
// name the sheet declares but the environment lacks stays as written; at-rule
// preludes and custom-property declarations are never rewritten; past
// `MAX_STATIC_FALLBACK_DEPTH` nested fallbacks a value is not static, so no
// input exhausts the stack. Pure functions of their inputs, any thread;
// lexing goes through the calling thread's lex cache.
#pragma once

#include "zavel-cascade/src/custom_property_least_fixed_point.hpp"
#include "zavel-cascade/src/model.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::custom_property {

using helpers::rules::SimpleRuleSlice;
using helpers::source_rewrite::RewriteResult;
using runtime::lex_cache::LexTokenList;
using zavel_cascade::custom_property_least_fixed_point::CustomPropertyEnvironment;
using zavel_cascade::model::CascadeValue;
using zavel_syntax::StyleDialect;

/// How many var() fallbacks may nest inside one another in a static value.
inline constexpr std::size_t MAX_STATIC_FALLBACK_DEPTH = 32;

/// One `@property` rule.
struct CustomPropertyRegistrationRule {
  std::string name{};                   // trimmed, "--" first
  std::optional<std::string> syntax{};  // the first non-important descriptor of each name
  std::optional<std::string> inherits{};
  std::optional<std::string> initial_value{};
  uint64_t start = 0;  // of the at-keyword
  uint64_t end = 0;    // of the closing brace
  bool operator==(const CustomPropertyRegistrationRule&) const = default;
};

// ---- Values -----------------------------------------------------------------

/// The value of one custom-property value text: "initial" for the keyword
/// initial, "inherit" for inherit, unset, revert and revert-layer (trimmed,
/// ASCII case folded); none when it calls env() or attr() outside quoted
/// strings, or holds a var() call that is unclosed or whose arguments do not
/// parse; a var value when it is one whole call; a composite of the calls and
/// the literal text between them when it holds calls; else the text as a
/// literal, untrimmed.
std::optional<CascadeValue> parse_static_custom_property_env_value(std::string_view text);

/// The var value of one call's trimmed arguments: the first names the
/// property ("--" and at least one more byte, as written); the others,
/// joined with ", ", are the fallback, which must parse as a static value.
/// None without arguments, for another first argument, a fallback that is
/// not static, or more than `MAX_STATIC_FALLBACK_DEPTH` nested fallbacks.
std::optional<CascadeValue> parse_static_var_arguments(std::span<const std::string> arguments);

/// Whether a call of `name` (ASCII case folded) begins at byte `position` of
/// `text`: the name is followed by "(", and the byte before it, if any, is no
/// ASCII letter or digit, "-", "_" or non-ASCII byte, so that it is not the
/// tail of a longer name ("myenv(").
bool css_function_name_starts_at(std::string_view text, std::size_t position,
                                 std::string_view name);

/// The text of a static value: a literal's text, or a composite's parts
/// rendered one after the other; none for every other value and for a
/// composite with such a part.
std::optional<std::string> render_static_cascade_value(const CascadeValue& value);

// ---- The environment ----------------------------------------------------------

/// The `@property` rules of `tokens` at any depth, in source order: an
/// at-keyword "@property" (ASCII case folded), white space, a custom-property
/// name, and a block whose braces match before any ";" or "}".
std::vector<CustomPropertyRegistrationRule>
collect_custom_property_registration_rules(const LexTokenList& tokens);

/// Every custom-property name the sheet of `tokens` declares, at any depth
/// and in any form (a name and a ":", or a registration), unique and sorted.
std::vector<std::string> collect_declared_custom_property_names(const LexTokenList& tokens);

/// The static root environment of the sheet of `tokens`, whose top-level
/// ordinary rules are `rules` (`collect_top_level_ordinary_rule_slices` of
/// them): each name declared exactly once, not important, directly in the
/// top-level rules whose whole selector is ":root" (ASCII case folded), with
/// a value that parses, and declared nowhere else in the sheet; then each
/// name registered once with the universal syntax "*", valid inherits and an
/// initial value that parses, when no such rule declares it. A name both
/// declared there and registered stays only when the registration has the
/// universal syntax and inherits: the root's value is then every element's.
CustomPropertyEnvironment
collect_static_root_custom_property_env(const LexTokenList& tokens,
                                        std::span<const SimpleRuleSlice> rules);

// ---- Substitution ---------------------------------------------------------------

/// `text` (a declaration value) with each var() call outside quoted strings
/// whose arguments parse and whose value, substituted against `resolved`,
/// renders, replaced by that text; a call that does not is kept whole, the
/// calls inside it too, and an unclosed one ends the scan. A replacement
/// that would join the text around it into other tokens ("var(--n)px"), or
/// that is not balanced text, is not made. None when nothing was replaced.
std::optional<std::string>
substitute_static_custom_property_references_in_value(std::string_view text,
                                                      const CustomPropertyEnvironment& resolved);

/// True for "@media", "@scope", "@supports", "@container" and
/// "@custom-media", ASCII case folded: the at-rules whose preludes may read
/// custom properties. The pass leaves their preludes as written (a condition
/// that fails by its var() could start to apply); readers of uses ask.
bool at_rule_prelude_can_reference_custom_properties(std::string_view at_keyword);

/// The "custom-property-static-resolve" pass over one whole sheet: every
/// simple declaration of a style rule (at any depth; not of a descriptor
/// at-rule such as @font-face, whose descriptors take no var()) other than a
/// custom property's, whose value has a call replaced, written again as the
/// property, ": ", the value and ";". A declaration whose new value the value
/// grammar refuses keeps its calls: a browser would make it invalid at
/// computed-value time, not drop it. In the preprocessor dialects, which
/// evaluate ordinary values but not custom properties', only values of plain
/// words, numbers and colours are written in. The count is the number of
/// declarations rewritten; with nothing to replace, the source unchanged and
/// 0.
RewriteResult substitute_static_css_custom_properties_with_lexer(std::string_view source,
                                                                 StyleDialect dialect);

}  // namespace zavel_transform_passes::domains::custom_property
