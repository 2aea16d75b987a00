// Dialect extensions: the hook through which a dialect classifies the
// variable-like names the tokenizer reads, and the at-rule name tables that
// decide how the parser reads an at-rule.
//
// Invariant: an extension is a type with static operations only; the
// tokenizer is a template over it, so no call goes through a virtual table or
// a function object.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zavel_parser::extension {

/// The interface every dialect extension provides. An extension derives from
/// it and may hide `classify_variable_token` with its own static function.
/// Stateless and thread-safe.
struct DialectExtension {
  /// The variable kind of `text` read in `dialect`: `ScssVariable` for `Scss`
  /// and `Sass` when the text begins with "$", `LessVariable` for `Less` when
  /// it begins with "@"; none for `Css`, for an empty text and otherwise.
  static std::optional<zavel_syntax::SyntaxKind>
  classify_variable_token(zavel_syntax::StyleDialect dialect, std::string_view text);
};

/// The only extension: adds nothing to what `DialectExtension` provides.
struct BuiltinDialectExtension : DialectExtension {};

/// What the tokenizer requires of its extension parameter.
template <class E>
concept DialectExtensionType = requires(zavel_syntax::StyleDialect dialect, std::string_view text) {
  {
    E::classify_variable_token(dialect, text)
    } -> std::same_as<std::optional<zavel_syntax::SyntaxKind>>;
};

/// How the body of an at-rule is read after its prelude.
enum class AtRuleBodyForm : uint8_t {
  NestedRules = 0,       // `{`, a rule list, `}`
  DeclarationBlock = 1,  // a declaration block
  KeyframeBlocks = 2,    // `{`, keyframe blocks, `}`
  Statement = 3,         // no block; one that is there anyway is kept as flat tokens
};

/// What an at-rule's name makes of it: the node kind that holds it and its body form.
struct AtRuleSpec {
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::AtRule;
  AtRuleBodyForm body_form = AtRuleBodyForm::Statement;
  bool operator==(const AtRuleSpec&) const = default;
};

/// The CSS at-rule named by `at_keyword` (the "@" included), compared with
/// ASCII letters folded; vendor keyframes ("@-webkit-keyframes") included.
/// None for any other name, the empty text and "@".
std::optional<AtRuleSpec> at_rule_spec(std::string_view at_keyword);

/// The body form of an at-rule that has no node of its own but whose block
/// browsers read as rules or declarations: `@document` and `@viewport`,
/// retired from the standards yet still in published style sheets, bare or
/// vendor-prefixed ("@-moz-document", "@-ms-viewport"); letters in any case.
/// `Statement` for every other name, whose block stays flat tokens.
AtRuleBodyForm legacy_at_rule_body_form(std::string_view at_keyword);

/// The SCSS and indented-Sass at-rule named by `at_keyword`, compared
/// exactly; none for any other name.
std::optional<AtRuleSpec> scss_at_rule_spec(std::string_view at_keyword);

}  // namespace zavel_parser::extension
