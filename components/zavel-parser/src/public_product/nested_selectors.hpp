// Resolution of a style rule's header against the class branches of the rule
// that encloses it ("&__title" inside ".card" stands for card__title), and the
// nested-safety class of the result: whether renaming the parent class keeps
// the nested rule's meaning ("flat", "bemSuffixSafe" or "nestedUnsafe").
//
// Invariant: pure text functions. They read byte strings, keep no state and
// never fail; texts are cut only at ASCII delimiters, so every cut falls on a
// code-point boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::public_product {

/// One class name a rule's selector stands for.
struct SelectorBranch {
  /// The class name without the dot, as written (escapes kept); for a suffix
  /// branch, the parent's name followed by the suffix.
  std::string name;
  /// Where the name (or the suffix) was found, relative to the haystack given
  /// to the resolver; `end` is exclusive. 32-bit, as a parse's offsets are: a
  /// long selector list gives a branch per selector.
  uint32_t start = 0;
  uint32_t end = 0;
  /// 0 for a class written in the header; the parent's depth plus 1 for a
  /// suffix branch.
  uint32_t depth = 0;
  /// For a class written in the header: the rule has no parent branches and
  /// the last compound of its group names exactly one class. For a suffix
  /// branch: the parent's flag.
  bool simple_root = false;
  bool operator==(const SelectorBranch&) const = default;
};

/// The nested-safety classes; static texts.
inline constexpr std::string_view NESTED_SAFETY_FLAT = "flat";
inline constexpr std::string_view NESTED_SAFETY_BEM_SUFFIX_SAFE = "bemSuffixSafe";
inline constexpr std::string_view NESTED_SAFETY_NESTED_UNSAFE = "nestedUnsafe";

/// The branches of a whole header: the header is split at commas outside
/// parentheses and brackets, and the branches of every group are listed in
/// group order. `haystack` is the source text from the header's first byte to
/// the end of the source; `header` is the trimmed header text; `parents` are
/// the enclosing rule's branches (empty at top level). Offsets in the result
/// are relative to `haystack`, so the caller adds the header's source offset.
/// An empty header is one empty group and yields nothing.
std::vector<SelectorBranch> resolve_selector_header_text(std::string_view haystack,
                                                         std::string_view header,
                                                         std::span<const SelectorBranch> parents);

/// The branches of one comma-separated `group` of `header`, resolved against
/// `parents`. Only the group's last compound counts (a white space before
/// "&", "." or ":", or a "+", ">" or "~", outside parentheses and brackets,
/// starts a new one). A group beginning with ":global" yields nothing.
///
/// A last compound of "&" directly followed by "-", "_", an ASCII digit or an
/// ASCII letter is a suffix: it yields one branch per parent, in parent order,
/// named the parent's name followed by the suffix's leading identifier (up to
/// the first code point that cannot continue an unescaped CSS identifier), so
/// "&__e:hover" under card gives card__e. With no parents a suffix yields
/// nothing. Any other last compound yields its class names in text order,
/// each at depth 0.
///
/// Spans are found by text search: the first occurrence of the header in the
/// haystack plus the first occurrence of the suffix (or class name) in the
/// header; [0, length) when either search fails. So in ".ab.a" the branch a
/// starts where ab does.
std::vector<SelectorBranch> resolve_selector_group_text(std::string_view haystack,
                                                        std::string_view header,
                                                        std::string_view group,
                                                        std::span<const SelectorBranch> parents);

/// The nested-safety class of a rule: one of the three constants above.
/// `header` is the rule's header text; only the number of `branches` is read;
/// `has_multiple_parents` is true when the enclosing rule has more than one
/// branch.
///
/// A rule without branches, and a top-level rule without "&", is "flat". A
/// rule whose header is "&" followed by "__" or "--" under exactly one parent
/// that is a simple root, yielding one branch, is "bemSuffixSafe"; so is "&--"
/// under parents that are all suffix branches themselves. Everything else is
/// "nestedUnsafe".
std::string_view classify_nested_safety(std::string_view header,
                                        std::span<const SelectorBranch> branches,
                                        std::span<const SelectorBranch> parents,
                                        bool has_multiple_parents);

}  // namespace zavel_parser::public_product
