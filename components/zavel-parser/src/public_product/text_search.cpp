#include "zavel-parser/src/public_product/text_search.hpp"

#include <array>
#include <cassert>
#include <cstdint>
#include <limits>

namespace zavel_parser::public_product {
namespace {

constexpr uint32_t NO_NODE = std::numeric_limits<uint32_t>::max();
constexpr std::size_t NOT_FOUND = std::string_view::npos;

// Up to this many patterns, each is searched on its own: most selector lists
// hold one class or a few, and a few scans of a short header cost less than
// making the trie, whose root table alone is a kilobyte to fill.
constexpr std::size_t MAX_SEPARATE_SEARCHES = 4;

// The trie of the patterns with the links of an Aho-Corasick automaton. The
// root branches on every byte value, so it has a table; any other node
// branches on few, kept as a list of siblings.
class PatternTrie {
public:
  PatternTrie() {
    root_children_.fill(NO_NODE);
    nodes_.emplace_back();
  }

  // The node that spells `pattern`, made as needed.
  uint32_t add(std::string_view pattern) {
    uint32_t node = 0;
    for (const char byte : pattern) {
      const auto value = static_cast<unsigned char>(byte);
      uint32_t next = child(node, value);
      if (next == NO_NODE) next = add_child(node, value);
      node = next;
    }
    if (!nodes_[node].ends_pattern) ++pattern_count_;
    nodes_[node].ends_pattern = true;
    return node;
  }

  // Links every node to its longest proper suffix in the trie and to the
  // nearest pattern along those links, a level at a time: a suffix is
  // shorter, so its node is linked before the nodes it serves.
  void link() {
    std::vector<uint32_t> level;
    for (const uint32_t node : root_children_) {
      if (node != NO_NODE) level.push_back(node);
    }
    std::vector<uint32_t> next_level;
    while (!level.empty()) {
      next_level.clear();
      for (const uint32_t parent : level) {
        for (uint32_t node = nodes_[parent].first_child; node != NO_NODE;
             node = nodes_[node].next_sibling) {
          nodes_[node].suffix = step(nodes_[parent].suffix, nodes_[node].byte);
          const Node& suffix = nodes_[nodes_[node].suffix];
          nodes_[node].pattern_suffix =
              suffix.ends_pattern ? nodes_[node].suffix : suffix.pattern_suffix;
          next_level.push_back(node);
        }
      }
      level.swap(next_level);
    }
  }

  // Reads `text` once, noting where each pattern first ends, and stops once
  // every one has.
  void scan(std::string_view text) {
    std::size_t found = 0;
    uint32_t state = 0;
    for (std::size_t at = 0; at < text.size() && found < pattern_count_; ++at) {
      state = step(state, static_cast<unsigned char>(text[at]));
      // Patterns that end here: this node's, then those of its suffixes.
      // A pattern seen before ended earlier, and so did every suffix of it,
      // so the walk stops at the first one seen.
      uint32_t node = nodes_[state].ends_pattern ? state : nodes_[state].pattern_suffix;
      for (; node != NO_NODE && nodes_[node].first_end == NOT_FOUND;
           node = nodes_[node].pattern_suffix) {
        nodes_[node].first_end = at + 1;
        ++found;
      }
    }
  }

  // Where the pattern of `node` first starts, or npos.
  std::size_t first_start(uint32_t node) const {
    const Node& found = nodes_[node];
    return found.first_end == NOT_FOUND ? NOT_FOUND : found.first_end - found.depth;
  }

private:
  struct Node {
    std::size_t first_end = NOT_FOUND;  // where the node's text first ends in the text
    uint32_t first_child = NO_NODE;
    uint32_t next_sibling = NO_NODE;
    uint32_t suffix = 0;                // the longest proper suffix that is a node
    uint32_t pattern_suffix = NO_NODE;  // the nearest pattern along `suffix` links
    uint32_t depth = 0;
    unsigned char byte = 0;
    bool ends_pattern = false;
  };
  static_assert(sizeof(Node) == 32, "a node per distinct prefix of the names, kept small");

  uint32_t child(uint32_t node, unsigned char byte) const {
    if (node == 0) return root_children_[byte];
    uint32_t at = nodes_[node].first_child;
    while (at != NO_NODE && nodes_[at].byte != byte) at = nodes_[at].next_sibling;
    return at;
  }

  uint32_t add_child(uint32_t node, unsigned char byte) {
    assert(nodes_.size() < NO_NODE && "a node's number fits its links");
    const auto added = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back({.first_end = NOT_FOUND,
                      .first_child = NO_NODE,
                      .next_sibling = node == 0 ? NO_NODE : nodes_[node].first_child,
                      .suffix = 0,
                      .pattern_suffix = NO_NODE,
                      .depth = nodes_[node].depth + 1,
                      .byte = byte,
                      .ends_pattern = false});
    if (node == 0) {
      root_children_[byte] = added;
    } else {
      nodes_[node].first_child = added;
    }
    return added;
  }

  // The longest suffix of (the text of `node`, then `byte`) that is a node.
  // For a child of the root the walk starts and ends at the root, which the
  // child's own suffix must be.
  uint32_t step(uint32_t node, unsigned char byte) const {
    for (;;) {
      const uint32_t next = child(node, byte);
      if (next != NO_NODE) return next;
      if (node == 0) return 0;
      node = nodes_[node].suffix;
    }
  }

  std::vector<Node> nodes_;  // the root first
  std::array<uint32_t, 256> root_children_{};
  std::size_t pattern_count_ = 0;  // distinct patterns, none empty
};

}  // namespace

std::vector<std::size_t> first_occurrences(std::string_view text,
                                           std::span<const std::string_view> patterns) {
  std::vector<std::size_t> starts(patterns.size(), 0);
  if (patterns.size() <= MAX_SEPARATE_SEARCHES) {
    for (std::size_t at = 0; at < patterns.size(); ++at) starts[at] = text.find(patterns[at]);
    return starts;
  }
  // Not reserved for the patterns' bytes: names share their prefixes, so
  // the trie has far fewer nodes.
  PatternTrie trie;
  // An empty pattern stands at 0 without a search, and the root, which
  // would spell it, never counts as a pattern.
  std::vector<uint32_t> nodes(patterns.size());
  for (std::size_t at = 0; at < patterns.size(); ++at) {
    if (!patterns[at].empty()) nodes[at] = trie.add(patterns[at]);
  }
  trie.link();
  trie.scan(text);
  for (std::size_t at = 0; at < patterns.size(); ++at) {
    if (!patterns[at].empty()) starts[at] = trie.first_start(nodes[at]);
  }
  return starts;
}

}  // namespace zavel_parser::public_product
