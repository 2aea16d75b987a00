// The "syntax" descriptor of @property rules and the values written for
// registered custom properties: a syntax string parsed into what the engine
// supports (the universal syntax, alternatives of data types and identifiers
// with an optional "+" or "#" multiplier) with the rest kept as unsupported
// text; whether a registration needs an initial value; and the coarse class of
// one declared value text (a length, a number, a colour, a keyword, a
// CSS-wide keyword ...), which the value grammar matcher and the typed values
// build on.
//
// Invariants: nothing here fails: what is not supported becomes an
// `Unsupported` record keeping its text, what fits no class is unclassified.
// Pure functions, any thread (the specification vocabulary they consult is
// built once per process).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_parser::lex {
struct Token;
}

namespace zavel_abstract_value::registered_property {

enum class RegisteredPropertySyntaxMultiplierV0 : uint8_t { One, Plus, Hash };
constexpr std::array<std::string_view, 3> enum_texts(RegisteredPropertySyntaxMultiplierV0) {
  return {"one", "plus", "hash"};
}

/// A data type of the syntax, or (`Ident`) a literal identifier kept with its
/// case in `RegisteredPropertySyntaxBaseV0::ident`.
enum class RegisteredPropertySyntaxBaseKindV0 : uint8_t {
  Length,
  Percentage,
  LengthPercentage,
  Number,
  Integer,
  Color,
  Image,
  Url,
  Angle,
  Time,
  Resolution,
  TransformFunction,
  TransformList,
  CustomIdent,
  QuotedString,
  Ident,
};
constexpr std::array<std::string_view, 16> enum_texts(RegisteredPropertySyntaxBaseKindV0) {
  return {"length",        "percentage",  "lengthPercentage",
          "number",        "integer",     "color",
          "image",         "url",         "angle",
          "time",          "resolution",  "transformFunction",
          "transformList", "customIdent", "quotedString",
          "ident"};
}

struct RegisteredPropertySyntaxBaseV0 {
  RegisteredPropertySyntaxBaseKindV0 kind = RegisteredPropertySyntaxBaseKindV0::Length;
  std::string ident;  // `Ident` only
  bool operator==(const RegisteredPropertySyntaxBaseV0&) const = default;
};

struct RegisteredPropertySyntaxComponentV0 {
  RegisteredPropertySyntaxBaseV0 base;
  RegisteredPropertySyntaxMultiplierV0 multiplier = RegisteredPropertySyntaxMultiplierV0::One;
  bool operator==(const RegisteredPropertySyntaxComponentV0&) const = default;
};

/// One alternative: a sequence of components, or (when `unsupported`) the
/// trimmed text of an alternative the engine does not support.
struct RegisteredPropertySyntaxAlternativeV0 {
  std::vector<RegisteredPropertySyntaxComponentV0> components;
  std::optional<std::string> unsupported;
  bool operator==(const RegisteredPropertySyntaxAlternativeV0&) const = default;
};

struct RegisteredPropertySyntaxV0 {
  enum class Kind : uint8_t { Universal, Supported, Unsupported };
  friend constexpr std::array<std::string_view, 3> enum_texts(Kind) {
    return {"universal", "supported", "unsupported"};
  }
  Kind kind = Kind::Unsupported;
  std::vector<RegisteredPropertySyntaxAlternativeV0> alternatives;  // `Supported`
  std::string source;                                               // `Unsupported`: as passed in
  bool operator==(const RegisteredPropertySyntaxV0&) const = default;
};

RegisteredPropertySyntaxV0 parse_registered_property_syntax_v0(std::string_view syntax);
/// True unless the syntax is the universal one ("*", quoted or not).
bool registered_property_syntax_requires_initial_value_v0(std::string_view syntax);

/// Writes the externally tagged JSON form: "universal", {"supported":
/// {"alternatives": [...]}} or {"unsupported": {"source": ...}}.
void write_registered_property_syntax(const RegisteredPropertySyntaxV0& syntax,
                                      json_writer::JsonSink& sink);

enum class DeclaredNumericTypeV0 : uint8_t { Length, Percentage, Angle, Time, Resolution };
constexpr std::array<std::string_view, 5> enum_texts(DeclaredNumericTypeV0) {
  return {"length", "percentage", "angle", "time", "resolution"};
}

/// The JSON name of `type`; a view of a constant.
std::string_view declared_numeric_type_name(DeclaredNumericTypeV0 type);
std::optional<DeclaredNumericTypeV0> declared_numeric_type_from_name(std::string_view name);

struct DeclaredValueKindV0 {
  enum class Kind : uint8_t {
    Dimension,
    Number,
    Integer,
    HexColor,
    ColorFunction,
    NamedColor,
    Url,
    Image,
    Transform,
    QuotedString,
    Identifier,
    CssWide,
  };
  Kind kind = Kind::Identifier;
  DeclaredNumericTypeV0 numeric_type = DeclaredNumericTypeV0::Length;  // `Dimension` only
  std::string text;  // `NamedColor` and `Identifier`: the trimmed value
  bool operator==(const DeclaredValueKindV0&) const = default;
};

/// The class of a declared value without its text, for callers that test
/// only the kind: matching asks it of every component it tries.
struct DeclaredValueClassV0 {
  DeclaredValueKindV0::Kind kind = DeclaredValueKindV0::Kind::Identifier;
  DeclaredNumericTypeV0 numeric_type = DeclaredNumericTypeV0::Length;  // `Dimension` only
  bool operator==(const DeclaredValueClassV0&) const = default;
};

/// The class of one declared value text; absent when it fits none (empty,
/// var()/env()/attr(), functions of no known family, unknown forms).
std::optional<DeclaredValueKindV0>
classify_registered_property_declared_value_v0(std::string_view value);

/// `classify_registered_property_declared_value_v0(value)` without its text:
/// the same kind and numeric type, absent exactly when that is absent.
std::optional<DeclaredValueClassV0>
classify_registered_property_declared_value_class_v0(std::string_view value);

/// Whether the class of `value` is `CssWide` ("inherit", "unset", ...),
/// decided without classifying the value further.
bool is_css_wide_keyword_value(std::string_view value);

bool is_css_number_token(std::string_view text);
bool is_css_integer_token(std::string_view text);
bool is_literal_css_ident(std::string_view text);
bool is_color_function_head(std::string_view lower_name);
bool is_image_function_head(std::string_view lower_name);
bool is_transform_function_head(std::string_view lower_name);
bool is_named_color(std::string_view lower_text);
/// Whether `text` from its first "(" (at `open`) on is one call: parentheses
/// nest properly and close for the last time at its last character.
bool is_single_function_call(std::string_view text, std::size_t open);
bool is_container_query_length_dimension(std::string_view text);
/// The first unit of `units` that `text` (lower-cased by the caller) ends
/// with, after a number token: the number's text and the unit.
std::optional<std::pair<std::string_view, std::string_view>>
parse_number_with_unit(std::string_view text, const std::vector<std::string_view>& units);

/// A half-open byte range of a source.
struct SourceSpanV0 {
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const SourceSpanV0&) const = default;
};

/// One parameter of a native CSS function declaration ("--name <syntax>:
/// default"), split from its tokens.
struct NativeCssFunctionParameterV0 {
  /// The parsed syntax text; absent when there is none.
  std::optional<RegisteredPropertySyntaxV0> syntax;
  std::string name;
  std::optional<std::string> syntax_text;
  std::optional<std::string> default_text;
  /// From the name to the end of the parameter's last token that is not
  /// white space or a comment.
  SourceSpanV0 span;
  SourceSpanV0 name_span;
  bool operator==(const NativeCssFunctionParameterV0&) const = default;
};

/// The text of `source` from the first of the `token_count` tokens at
/// `tokens` in `[first, end)` that is not white space, a comment or an
/// indented-syntax line break to the end of the last such token, trimmed; a
/// view into `source`. Absent when the range holds no such token or the text
/// is empty. `end` past the tokens counts as their end.
std::optional<std::string_view>
trimmed_source_between_tokens(std::string_view source, const zavel_parser::lex::Token* tokens,
                              std::size_t token_count, std::size_t first, std::size_t end);

/// The parameter written by the tokens `[first, end)` of `source`: its name
/// (the first token past white space and comments, which must begin with
/// "--"), the syntax between the name and the first colon outside brackets
/// (or the range's end) and the default value after that colon. Absent when
/// the range holds no name.
std::optional<NativeCssFunctionParameterV0>
split_native_css_function_parameter(std::string_view source, const zavel_parser::lex::Token* tokens,
                                    std::size_t token_count, std::size_t first, std::size_t end);

}  // namespace zavel_abstract_value::registered_property
