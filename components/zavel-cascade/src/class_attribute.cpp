/*
 * Scans a class attribute once from left to right, cuts it into tokens and keeps the first token
 * of each canonical key, then turns the collected keys into a sorted support set.
 */
#include "zavel-cascade/src/class_attribute.hpp"

#include "zavel-syntax/src/ident.hpp"

#include <unordered_set>

namespace zavel_cascade::class_attribute {
namespace {

// The separators of a DOM token list; vertical tab is not one of them.
bool is_token_separator(char byte) {
  return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ';
}

}  // namespace

std::optional<DomClassTokenizationV0>
tokenize_dom_class_attribute_v0(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  DomClassTokenizationV0 tokenization;
  std::unordered_set<std::string> seen;
  std::size_t at = 0;
  while (at < text->size()) {
    if (is_token_separator((*text)[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < text->size() && !is_token_separator((*text)[at])) ++at;
    std::string key =
        zavel_syntax::ident::ClassNameV0::from_raw(std::string(text->substr(start, at - start)))
            .canonical_key();
    // A repeated key is dropped whole: "a b a" gives the keys a and b with the ranges [0, 1) and
    // [2, 3).
    if (!seen.insert(key).second) continue;
    // The index is read before the key is appended below, so it is the position the key is about
    // to take.
    tokenization.occurrences.push_back(
        {.start = start, .end = at, .key_index = tokenization.keys.size()});
    tokenization.keys.push_back(std::move(key));
  }
  return tokenization;
}

TokenSupportV0 token_support_v0(const DomClassTokenizationV0& tokenization) {
  std::set<std::string> keys(tokenization.keys.begin(), tokenization.keys.end());
  // Braced initialisers run in order, so must copies the set before may takes it over.
  return {.must = keys, .may = std::move(keys)};
}

}  // namespace zavel_cascade::class_attribute
