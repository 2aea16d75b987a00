// Token texts and lengths: what turns the token children of a green tree,
// which store only a kind and a text key, into texts and byte ranges.
//
// Invariant: measuring a token is a load or two and never a call: a token
// with a key is measured by its interner's texts, one without by its kind's
// entry in the language's table of fixed texts.
#pragma once

#include "green_tree/src/green.hpp"
#include "green_tree/src/interner.hpp"

#include <cassert>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace green_tree {

/// A kind whose tokens all have one text, which they then do not store.
struct FixedText {
  RawKind kind = 0;
  std::string_view text;  // static
};

/// A language's fixed texts as a table by raw kind: the only thing the
/// library needs to know about kinds. Build one per language and keep it for
/// the life of the program: trees borrow it. Immutable after construction;
/// thread-safe.
class FixedTexts {
public:
  /// The table of `texts`; every kind not among them has no fixed text.
  explicit FixedTexts(std::span<const FixedText> texts);

  FixedTexts(const FixedTexts&) = delete;
  FixedTexts& operator=(const FixedTexts&) = delete;

  /// The length of the fixed text of `kind`; 0 when it has none.
  uint32_t length(RawKind kind) const { return kind < lengths_.size() ? lengths_[kind] : 0; }
  /// `length(kind)` by kind, for every kind up to the last with a fixed text.
  std::span<const uint32_t> lengths() const { return lengths_; }

  /// The fixed text of `kind`; empty when it has none. The view is static.
  std::string_view text(RawKind kind) const {
    return kind < texts_.size() ? texts_[kind] : std::string_view();
  }

private:
  // Apart, so that the lengths every walk reads share few cache lines.
  std::vector<uint32_t> lengths_;
  std::vector<std::string_view> texts_;
};

/// Where the texts of a tree's tokens come from: the interner for tokens
/// with a key, the fixed texts for the others. A small value that borrows
/// both, which must outlive it, and reads the interner as it stands when
/// the value is made: make it once the tree is built. Thread-safe.
class TokenTexts {
public:
  /// Without an interner (`interner` null), tokens with a key read as empty.
  TokenTexts(const Interner* interner, const FixedTexts& fixed)
      : interned_(interner != nullptr ? interner->texts() : std::span<const std::string_view>()),
        fixed_lengths_(fixed.lengths()), fixed_(&fixed) {}

  /// The token's text; empty when its key names no text. The view lives as
  /// long as the interner, or is static.
  std::string_view text(GreenChild token) const {
    assert(!token.is_node() && "only tokens have their own text");
    if (const TextKey key = token.token_key(); key != 0) {
      // Key 0 is handled above; every other key k is text k - 1, if any.
      return key <= interned_.size() ? interned_[key - 1] : std::string_view();
    }
    return fixed_->text(token.kind());
  }

  /// The length of `text(token)`: a load or two, for it is asked of every
  /// token a walk passes.
  uint32_t token_length(GreenChild token) const {
    assert(!token.is_node() && "only tokens have their own text");
    if (const TextKey key = token.token_key(); key != 0) {
      return key <= interned_.size() ? static_cast<uint32_t>(interned_[key - 1].size()) : 0;
    }
    const RawKind kind = token.kind();
    return kind < fixed_lengths_.size() ? fixed_lengths_[kind] : 0;
  }

  /// The length of a child's text: a node's own, or its token text's.
  uint32_t length(GreenChild child) const {
    if (const GreenNode* node = child.as_node()) return node->text_len();
    return token_length(child);
  }

private:
  // What the interner and the table hold, copied out, so that a walk keeps
  // them in registers.
  std::span<const std::string_view> interned_;
  std::span<const uint32_t> fixed_lengths_;
  const FixedTexts* fixed_;
};

}  // namespace green_tree
