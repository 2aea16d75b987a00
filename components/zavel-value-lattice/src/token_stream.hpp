// A CSS value as a tree of component values: preserved tokens, functions with
// their arguments and simple blocks, read with the style tokenizer as plain
// CSS. The value grammar matcher walks this tree instead of raw text.
//
// Invariants: white space and comments never become components; every
// function and block owns the components between its brackets and its text
// runs from its first character to the end of its closing token; offsets are
// in the caller's coordinates (its base offset plus the offset in the text);
// the first structural error ends the read and no partial tree is returned.
// Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_value_lattice::token_stream {

enum class CssValueComponentKindV0 : uint8_t {
  Ident,
  Number,
  Percentage,
  Dimension,
  Hash,
  QuotedString,
  Url,
  Function,
  ParenBlock,
  BracketBlock,
  BraceBlock,
  Comma,
  Slash,
  Other,
};

struct CssValueComponentV0 {
  std::string text;
  CssValueComponentKindV0 kind = CssValueComponentKindV0::Other;
  uint32_t start = 0;
  uint32_t end = 0;
  /// `Function` only: the name folded to ASCII lower case.
  std::string name;
  /// `Function`: its arguments; the three blocks: their children; else empty.
  std::vector<CssValueComponentV0> children;
  bool operator==(const CssValueComponentV0&) const = default;
};

struct ComponentStreamError {
  std::string message;
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const ComponentStreamError&) const = default;
};

/// The top-level components of `text`, whose first byte is at `base_offset`
/// in the caller's coordinates, or the first structural error.
std::variant<std::vector<CssValueComponentV0>, ComponentStreamError>
css_value_component_stream(std::string_view text, uint32_t base_offset);

/// `css_value_component_stream` read into `components`, whose storage is
/// reused: the list, and the texts, names and argument lists of the
/// components it already holds. A reader of many values keeps one list and
/// allocates little once it has grown. On an error `components` is left
/// empty.
std::optional<ComponentStreamError>
read_css_value_components(std::string_view text, uint32_t base_offset,
                          std::vector<CssValueComponentV0>& components);

/// Not empty; "-", "_", an ASCII letter or a non-ASCII character first; then
/// only those, ASCII digits and "\".
bool is_ident_text(std::string_view text);

}  // namespace zavel_value_lattice::token_stream
