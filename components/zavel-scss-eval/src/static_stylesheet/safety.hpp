// Whether a text is plain enough for the static evaluator to substitute or
// remove it: names, values, whole declarations and mixin bodies. A
// replacement is made only where the text involved has a shape that it
// cannot break.
//
// Invariants: each predicate reads one text and nothing else (the Less
// declaration test also asks the Less evaluator one question, through an
// interface the caller passes). Only ASCII characters are tested; every
// other byte is an ordinary character. Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::safety {

/// What the Less evaluator answers about a value the static evaluator must
/// keep as written. Immutable; any thread.
class LessDynamicValues {
public:
  virtual ~LessDynamicValues() = default;
  /// `value` unchanged when it is a Less escaped string ("~" and one quoted
  /// string) whose content interpolates ("@{"), so that it stays
  /// unevaluated; none otherwise.
  virtual std::optional<std::string>
  preserve_static_less_dynamic_escaped_string_value(std::string_view value) const = 0;
};

/// Whether any byte of `bytes` stands in `text` outside quoted strings (a
/// backslash in a string escapes the next byte; one at the very end ends the
/// scan).
bool static_stylesheet_holds_outside_strings(std::string_view text, std::string_view bytes);

/// Non-empty and only ASCII letters, digits, "-" and "_".
bool static_scss_callable_name_is_safe(std::string_view name);
bool static_stylesheet_property_name_is_safe(std::string_view name);
bool static_less_mixin_name_part_is_safe(std::string_view name);

/// "@" followed by one or more ASCII letters, digits, "-" and "_".
bool static_less_variable_name_is_safe(std::string_view name);

/// The trimmed text is non-empty, holds none of "$", ";", "@", "{", "}"
/// (quoted or not) and uses "!" only in "!=".
bool static_stylesheet_literal_value_is_safe(std::string_view value);

/// As the literal test, but "$" and "@" are allowed: the references of a
/// composite value are about to be replaced.
bool static_stylesheet_composite_value_is_safe(std::string_view value);

/// Whether replacing the variable reference from `start` to `end` of `text`
/// by `value` (its resolved text) leaves what sass makes of `text`: sass
/// reads a reference as one operand, while the replacement is read again as
/// written. Refused: a blank value; a "/" beside the reference (sass divides
/// where an operand is a variable and keeps a slash between literals), and a
/// value holding a "/" outside strings, which a variable holds divided; a
/// reference in the value of a custom property, which sass writes as is; a
/// sign written against the reference after an operand ("1 -$a" subtracts,
/// "1 -2" is a list) or before a signed value ("--1"); a value with a top-level
/// comma that is not a whole statement value (in a call it would add
/// arguments); a value with top-level white space beside an operator. In the
/// indented syntax `newline_ends_statement` lets a line break end the value.
bool static_scss_reference_replacement_keeps_meaning(std::string_view text, std::size_t start,
                                                     std::size_t end, std::string_view value,
                                                     bool newline_ends_statement);

/// Non-empty, no "..." (a rest argument), and none of ";", "{", "}".
bool static_less_mixin_argument_value_is_safe(std::string_view value);

/// No ";", "{" or "}" outside quoted strings, and "!" only in "!=" anywhere,
/// strings included: removing such a declaration statement removes exactly
/// one statement and no flag.
bool static_stylesheet_scss_declaration_value_is_removal_safe(std::string_view value);

/// An escaped string the Less evaluator keeps (see `LessDynamicValues`), or
/// none of "!", ";", "{", "}" outside quoted strings.
bool static_stylesheet_less_declaration_value_is_removal_safe(std::string_view value,
                                                              const LessDynamicValues& less);

/// No braces, and none of the at-rules that make a body more than
/// declarations ("@content", "@mixin", "@function", "@return", "@if",
/// "@for", "@each", "@while", as plain substrings, ASCII case folded).
bool static_scss_mixin_body_is_static_declaration_subset(std::string_view body);

/// No braces, and none of "when", ":extend", "@plugin", "@import" as plain
/// substrings, ASCII case folded.
bool static_less_mixin_body_is_static_declaration_subset(std::string_view body);

}  // namespace zavel_scss_eval::static_stylesheet::safety
