// Where each of many texts first occurs in one text, found (beyond a
// handful of them) in one pass over it: a selector list of n classes asks where each of its n names first
// stands in the list, and a search per name from the list's start would cost
// n times the list.
//
// Invariant: the answers are exactly those of `std::string_view::find`.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_parser::public_product {

/// For each of `patterns`, in order, `text.find(pattern)`: the offset where it
/// first occurs, npos where it does not occur, 0 for an empty one. Beyond a
/// handful, repeated patterns are searched once. Time linear in the text and in the patterns'
/// total length (with at most one step per byte value a node of their trie
/// branches on); memory that of the trie, a node per distinct prefix. The
/// scan stops once every pattern is found. A handful of patterns are each
/// searched on their own, which for so few is the cheaper way.
std::vector<std::size_t> first_occurrences(std::string_view text,
                                           std::span<const std::string_view> patterns);

}  // namespace zavel_parser::public_product
