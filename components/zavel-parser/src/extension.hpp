// Dialect extensions of the tokenizer: the hook through which a dialect
// classifies the variable-like names the tokenizer reads.
//
// Invariant: an extension is a type with static operations only; the
// tokenizer is a template over it, so no call goes through a virtual table or
// a function object.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <concepts>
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

}  // namespace zavel_parser::extension
