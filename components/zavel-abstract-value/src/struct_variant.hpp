// How read failures name a variant of a tagged record expected as an
// object: "struct variant <Type>::<Variant>", the variant's name being its
// kind label with an upper-case first letter (labels are the names in camel
// case).
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace zavel_abstract_value::struct_variant {

inline std::string name(std::string_view type_name, std::string_view tag) {
  std::string variant(tag);
  if (!variant.empty()) {
    variant[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(variant[0])));
  }
  return "struct variant " + std::string(type_name) + "::" + variant;
}

}  // namespace zavel_abstract_value::struct_variant
