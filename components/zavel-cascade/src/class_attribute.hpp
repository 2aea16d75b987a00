// The class names a DOM class attribute gives an element: the attribute's
// tokens reduced to canonical class keys (escapes decoded, so that "a\:b" and
// the class written "a:b" in a selector are one key), each key once, and the
// set of keys the attribute supports.
//
// Invariants: keys are unique and in order of first occurrence; every
// occurrence names the token that introduced its key, by byte range into the
// attribute text. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_cascade::class_attribute {

/// The token that first gave a key: bytes [start, end) of the attribute text.
struct DomClassTokenOccurrenceV0 {
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  uint64_t key_index = 0;
  bool operator==(const DomClassTokenOccurrenceV0&) const = default;
};

/// An attribute's distinct canonical class keys and where each first occurs.
struct DomClassTokenizationV0 {
  std::vector<std::string> keys{};                       // first-occurrence order
  std::vector<DomClassTokenOccurrenceV0> occurrences{};  // one per key, same order
  bool operator==(const DomClassTokenizationV0&) const = default;
};

/// The class keys an attribute certainly gives ("must") and may give
/// ("may"). Written with those keys, each an array in ascending byte order.
struct TokenSupportV0 {
  std::set<std::string> must{};
  std::set<std::string> may{};
  bool operator==(const TokenSupportV0&) const = default;
};

/// Splits the text at runs of tab, line feed, form feed, carriage return and
/// space (no other character separates), decodes each token's CSS escapes and
/// keeps the first token of each canonical class key. None only for no text;
/// an empty or all-blank text gives an empty tokenization.
std::optional<DomClassTokenizationV0>
tokenize_dom_class_attribute_v0(std::optional<std::string_view> text);

/// A static attribute gives all of its keys for certain: the key set, as
/// both "must" and "may".
TokenSupportV0 token_support_v0(const DomClassTokenizationV0& tokenization);

void write_json(json_writer::JsonSink& sink, const TokenSupportV0& support);

}  // namespace zavel_cascade::class_attribute
