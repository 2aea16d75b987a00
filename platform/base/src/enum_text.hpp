// Enumerations that leave a record as fixed texts. An enumeration takes part
// by declaring, in its own namespace (or as a hidden friend of the class that
// holds it), a function found by argument-dependent lookup that lists the
// texts of its enumerators in enumerator order:
//
//   enum class DirtyReason : uint8_t { NewNode, InputDigestChanged };
//   constexpr std::array<std::string_view, 2> enum_texts(DirtyReason) {
//     return {"newNode", "inputDigestChanged"};
//   }
//
// The enumerators must be numbered 0 to N-1, as they are when none is given
// a value. The list is the one definition of the texts: a name function of
// the enumeration, the record writers and the record readers all read it.
#pragma once

#include <cassert>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace base {

template <class Enum>
concept TextEnum = std::is_enum_v<Enum> && requires(Enum value) {
  enum_texts(value);
};

/// The texts of `Enum`'s enumerators, held once for the whole program so that
/// looking one up copies nothing.
template <TextEnum Enum> inline constexpr auto ENUM_TEXTS = enum_texts(Enum{});

/// The text of `value`.
template <TextEnum Enum> constexpr std::string_view enum_text(Enum value) {
  const auto index = static_cast<std::size_t>(value);
  assert(index < ENUM_TEXTS<Enum>.size() && "an enumerator without a text");
  return ENUM_TEXTS<Enum>[index];
}

/// The enumerator whose text is `text`, compared byte for byte; none when no
/// enumerator has it.
template <TextEnum Enum> constexpr std::optional<Enum> enum_from_text(std::string_view text) {
  for (std::size_t i = 0; i < ENUM_TEXTS<Enum>.size(); ++i) {
    if (ENUM_TEXTS<Enum>[i] == text) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

}  // namespace base
