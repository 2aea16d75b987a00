#include "zavel-parser/src/public_product/nested_selectors.hpp"

#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-parser/src/public_product/text_search.hpp"

#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace zavel_parser::public_product {
namespace {

namespace ident = zavel_syntax::ident;

// The white space bytes of CSS syntax; the only ones that separate compounds.
bool is_selector_white_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

bool is_ascii_letter(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}
bool is_ascii_digit(char byte) { return byte >= '0' && byte <= '9'; }

// Parenthesis and bracket depths of a left-to-right scan, never below 0.
struct NestingDepths {
  std::size_t parentheses = 0;
  std::size_t brackets = 0;

  void step(char byte) {
    if (byte == '(') ++parentheses;
    if (byte == ')' && parentheses > 0) --parentheses;
    if (byte == '[') ++brackets;
    if (byte == ']' && brackets > 0) --brackets;
  }
  bool is_top_level() const { return parentheses == 0 && brackets == 0; }
};

// A set of bytes, so that a scan skips every byte it has no use for with one
// lookup: most of a header is names.
using ByteSet = std::array<bool, 256>;

constexpr ByteSet byte_set(std::string_view bytes) {
  ByteSet set{};
  for (const char byte : bytes) set[static_cast<unsigned char>(byte)] = true;
  return set;
}

// What `for_each_top_level_group` and `last_compound` act on: the nesting
// brackets, and the comma or the combinators and selector white space.
constexpr ByteSet GROUP_SCAN_BYTES = byte_set("()[],");
constexpr ByteSet COMPOUND_SCAN_BYTES = byte_set("()[]+>~ \t\n\f\r");

// The first byte of `text` at or after `at` that `bytes` holds, or the end.
std::size_t find_byte_of(std::string_view text, std::size_t at, const ByteSet& bytes) {
  while (at < text.size() && !bytes[static_cast<unsigned char>(text[at])]) ++at;
  return at;
}

// Calls `on_group(group)` for the comma-separated groups of `header`, commas
// inside parentheses or brackets excluded; always at least once.
template <class OnGroup>
void for_each_top_level_group(std::string_view header, OnGroup&& on_group) {
  NestingDepths depths;
  std::size_t group_start = 0;
  for (std::size_t at = find_byte_of(header, 0, GROUP_SCAN_BYTES); at < header.size();
       at = find_byte_of(header, at + 1, GROUP_SCAN_BYTES)) {
    depths.step(header[at]);
    if (header[at] == ',' && depths.is_top_level()) {
      on_group(header.substr(group_start, at - group_start));
      group_start = at + 1;
    }
  }
  on_group(header.substr(group_start));
}

// The last compound of a trimmed group, trimmed. A white space starts a new
// compound only when a selector stands before it and "&", "." or ":" after it,
// so "div .x" ends with ".x" while ".a div" stays whole. The group being
// trimmed, a selector stands before every white space in it.
std::string_view last_compound(std::string_view group) {
  std::size_t compound_start = 0;
  NestingDepths depths;
  for (std::size_t at = find_byte_of(group, 0, COMPOUND_SCAN_BYTES); at < group.size();
       at = find_byte_of(group, at + 1, COMPOUND_SCAN_BYTES)) {
    const char byte = group[at];
    depths.step(byte);
    if (!depths.is_top_level()) continue;
    if (byte == '+' || byte == '>' || byte == '~') {
      compound_start = at + 1;
    } else if (is_selector_white_space(byte)) {
      const std::string_view after = trim_white_space_start(group.substr(at + 1));
      if (after.starts_with('&') || after.starts_with('.') || after.starts_with(':')) {
        compound_start = at + 1;
      }
    }
  }
  return trim_white_space(group.substr(compound_start));
}

// The suffix of a compound "&suffix": the text right after the "&" when it
// begins like the continuation of a class name. A space after the "&" makes
// what follows a descendant, not part of the parent's name. Less joins the
// parent as often as "&" stands ("&&-a" under ".x" is ".x.x-a"): the suffix
// extends the last one.
std::optional<std::string_view> nesting_suffix(std::string_view compound) {
  if (!compound.starts_with('&')) return std::nullopt;
  const std::size_t after = compound.find_first_not_of('&');
  if (after == std::string_view::npos) return std::nullopt;
  const char first = compound[after];
  if (first == '-' || first == '_' || is_ascii_digit(first) || is_ascii_letter(first)) {
    return compound.substr(after);
  }
  return std::nullopt;
}

// The length of the identifier that `suffix` begins with, read as the
// continuation of a name: "-", "_", ASCII letters and digits, code points from
// U+0080 up and valid escapes. What follows (":hover", ".x", "[attr]") is
// selector text, not part of the class name.
std::size_t identifier_continuation_length(std::string_view suffix) {
  std::size_t at = 0;
  while (at < suffix.size()) {
    const char byte = suffix[at];
    if (byte == '\\') {
      const std::optional<std::size_t> escape_end =
          ident::css_identifier_escape_sequence_end(suffix, at);
      if (!escape_end) break;
      at = *escape_end;
    } else if (byte == '-' || byte == '_' || is_ascii_letter(byte) || is_ascii_digit(byte) ||
               static_cast<unsigned char>(byte) >= 0x80) {
      at += zavel_syntax::utf8::decode(suffix, at).length;
    } else {
      break;
    }
  }
  return at;
}

// Where a branch's span is found: by the first occurrence in the header of
// its suffix, or for a class of its name, `length` bytes long.
struct BranchText {
  std::string_view suffix;  // a view into the group; empty for a class
  uint32_t length = 0;
};

// Appends the branches of one group to `branches`, and what locates each to
// `texts`; see `resolve_selector_group_text`.
void append_group_branches(std::vector<SelectorBranch>& branches, std::vector<BranchText>& texts,
                           std::string_view group, std::span<const SelectorBranch> parents) {
  group = trim_white_space(group);
  if (group.starts_with(":global")) return;
  const std::string_view compound = last_compound(group);

  if (const std::optional<std::string_view> suffix = nesting_suffix(compound)) {
    const std::string_view name_part = suffix->substr(0, identifier_continuation_length(*suffix));
    for (const SelectorBranch& parent : parents) {
      std::string name;
      name.reserve(parent.name.size() + name_part.size());
      name.append(parent.name).append(name_part);
      branches.push_back({.name = std::move(name),
                          .start = 0,
                          .end = 0,
                          .depth = parent.depth + 1,
                          .simple_root = parent.simple_root});
      texts.push_back({.suffix = *suffix, .length = static_cast<uint32_t>(name_part.size())});
    }
    return;
  }

  std::vector<ident::ClassSelectorNameV0> names = ident::class_selector_names(compound);
  const bool simple_root = parents.empty() && names.size() == 1;
  for (ident::ClassSelectorNameV0& found : names) {
    std::string name = std::move(found.name).into_raw();
    texts.push_back({.suffix = {}, .length = static_cast<uint32_t>(name.size())});
    branches.push_back(
        {.name = std::move(name), .start = 0, .end = 0, .depth = 0, .simple_root = simple_root});
  }
}

// The branches of the groups that `for_each_group` hands to its callback,
// each placed where its text first occurs in `header` plus where the header
// first occurs in `haystack`, or at [0, length) when either is missing. The
// searches are made once for the whole header, not once per branch: a list
// of n classes would otherwise cost n times its length.
template <class ForEachGroup>
std::vector<SelectorBranch> resolve_groups(std::string_view haystack, std::string_view header,
                                           std::span<const SelectorBranch> parents,
                                           ForEachGroup for_each_group) {
  std::vector<SelectorBranch> branches;
  std::vector<BranchText> texts;
  for_each_group(
      [&](std::string_view group) { append_group_branches(branches, texts, group, parents); });
  if (branches.empty()) return branches;
  // The names are read only now that no append moves them.
  std::vector<std::string_view> searched(branches.size());
  for (std::size_t at = 0; at < branches.size(); ++at) {
    // A suffix is never empty: it begins like the rest of a name.
    searched[at] =
        texts[at].suffix.empty() ? std::string_view(branches[at].name) : texts[at].suffix;
  }
  const std::vector<std::size_t> text_at = first_occurrences(header, searched);
  const std::size_t header_at = haystack.find(header);
  for (std::size_t at = 0; at < branches.size(); ++at) {
    const bool is_found =
        header_at != std::string_view::npos && text_at[at] != std::string_view::npos;
    branches[at].start = is_found ? static_cast<uint32_t>(header_at + text_at[at]) : 0;
    branches[at].end = branches[at].start + texts[at].length;
  }
  return branches;
}

}  // namespace

std::vector<SelectorBranch> resolve_selector_header_text(std::string_view haystack,
                                                         std::string_view header,
                                                         std::span<const SelectorBranch> parents) {
  return resolve_groups(haystack, header, parents,
                        [&](auto on_group) { for_each_top_level_group(header, on_group); });
}

std::vector<SelectorBranch> resolve_selector_group_text(std::string_view haystack,
                                                        std::string_view header,
                                                        std::string_view group,
                                                        std::span<const SelectorBranch> parents) {
  return resolve_groups(haystack, header, parents, [&](auto on_group) { on_group(group); });
}

std::string_view classify_nested_safety(std::string_view header,
                                        std::span<const SelectorBranch> branches,
                                        std::span<const SelectorBranch> parents,
                                        bool has_multiple_parents) {
  if (branches.empty()) return NESTED_SAFETY_FLAT;
  if (parents.empty() && header.find('&') == std::string_view::npos) return NESTED_SAFETY_FLAT;
  header = trim_white_space(header);
  if (!header.starts_with('&')) return NESTED_SAFETY_NESTED_UNSAFE;
  const std::string_view rest = trim_white_space_start(header.substr(1));

  const bool is_single_suffix_of_simple_root = branches.size() == 1 && parents.size() == 1 &&
                                               !has_multiple_parents && parents.front().simple_root;
  if (is_single_suffix_of_simple_root && (rest.starts_with("__") || rest.starts_with("--"))) {
    return NESTED_SAFETY_BEM_SUFFIX_SAFE;
  }
  // A modifier of suffix branches ("&__e { &--m {} }") stays a modifier of
  // each of them, however many there are.
  const bool are_all_suffix_branches =
      std::ranges::all_of(parents, [](const SelectorBranch& parent) { return parent.depth >= 1; });
  if (rest.starts_with("--") && !parents.empty() && are_all_suffix_branches) {
    return NESTED_SAFETY_BEM_SUFFIX_SAFE;
  }
  return NESTED_SAFETY_NESTED_UNSAFE;
}

}  // namespace zavel_parser::public_product
