/*
 * Builds two parallel tables indexed by raw kind and sized to the largest kind given; kinds 1 and
 * 2 give three entries, entry 0 empty.
 */
#include "green_tree/src/texts.hpp"

#include <algorithm>

namespace green_tree {

FixedTexts::FixedTexts(std::span<const FixedText> texts) {
  const auto last = std::ranges::max_element(texts, {}, &FixedText::kind);
  const std::size_t size = last == texts.end() ? 0 : std::size_t{last->kind} + 1;
  lengths_.resize(size);
  texts_.resize(size);
  for (const FixedText& fixed : texts) {
    texts_[fixed.kind] = fixed.text;
    lengths_[fixed.kind] = static_cast<uint32_t>(fixed.text.size());
  }
}

}  // namespace green_tree
