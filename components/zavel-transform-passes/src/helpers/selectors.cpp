/*
 * Reads selector text without building a tree: it splits lists at top-level commas, finds where
 * pseudo-class calls close, and extracts class names. The simple readers accept a selector that is
 * one class and nothing more, while the owner readers scan a longer branch for the first class
 * that counts. Those owner readers call each other, a list asking each branch and a branch handing
 * the inside of a scoping call back as a list. Failure anywhere inside makes the whole answer
 * none, so a caller never gets a partial list of names.
 */
#include "zavel-transform-passes/src/helpers/selectors.hpp"

#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/split.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-value-lattice/src/functions.hpp"

namespace zavel_transform_passes::helpers::selectors {
namespace {

using zavel_syntax::utf8::trim_white_space;

// Folds the letters A to Z only; all other bytes, those of non-ASCII characters included, must
// match exactly.
bool ascii_equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Whether ":" + `name` + "(" starts at `offset`, the name in any case.
bool starts_pseudo_call(std::string_view text, uint64_t offset, std::string_view name) {
  // The 2 counts the `:` and the `(`. The offset is tested first because the unsigned subtraction
  // would wrap past the end.
  if (offset >= text.size() || text.size() - offset < name.size() + 2) return false;
  return text[offset] == ':' &&
         ascii_equal_ignoring_case(text.substr(offset + 1, name.size()), name) &&
         text[offset + 1 + name.size()] == '(';
}

// A whole-text ":local(...)" replaced by its trimmed inside, repeatedly.
std::string_view unwrap_local(std::string_view text) {
  text = trim_white_space(text);
  // The `(` of `:local(` is at 6 and the call must close at the very end, so `:local(.a) .b` stays
  // whole. For `:local(.a)`, 10 bytes long, the cut is 2 bytes from 7, giving `.a`. An unclosed
  // call has no end, which compares unequal and stops the loop.
  while (text.size() >= 7 && starts_pseudo_call(text, 0, "local") &&
         values::matching_function_end(text, 6) == text.size()) {
    text = trim_white_space(text.substr(7, text.size() - 8));
  }
  return text;
}

}  // namespace

bool split_css_selector_list_views(std::string_view text, std::vector<std::string_view>& branches) {
  namespace split = zavel_syntax::split;
  // Clearing keeps the vector's capacity, which is what makes reusing one buffer across lists
  // worthwhile.
  branches.clear();
  return split::for_each_top_level_piece<split::TopLevelSplit{
      .separator = ',',
      .nesting = split::PARENTHESES | split::BRACKETS | split::STRINGS,
      .balance = split::Balance::Strict,
      .empty = split::EmptyPiece::Fails}>(
      text, [&](std::string_view branch, std::size_t) { branches.push_back(branch); });
}

std::optional<std::vector<std::string>> split_css_selector_list(std::string_view text) {
  std::vector<std::string_view> views;
  if (!split_css_selector_list_views(text, views)) return std::nullopt;
  // Copies the views, so the result may outlive `text`.
  return std::vector<std::string>(views.begin(), views.end());
}

std::optional<uint64_t> selector_named_pseudo_function_end(std::string_view text, uint64_t offset,
                                                           std::string_view name) {
  if (!starts_pseudo_call(text, offset, name)) return std::nullopt;
  return values::matching_function_end(text, offset + 1 + name.size());
}

std::optional<uint64_t> local_pseudo_function_end(std::string_view text, uint64_t offset) {
  return selector_named_pseudo_function_end(text, offset, "local");
}

std::optional<uint64_t> global_pseudo_function_end(std::string_view text, uint64_t offset) {
  return selector_named_pseudo_function_end(text, offset, "global");
}

std::optional<std::string> simple_class_selector_name(std::string_view text) {
  text = unwrap_local(text);
  if (text.size() < 2 || text[0] != '.') return std::nullopt;
  // An empty optional also compares unequal to the size, so an unreadable name is refused here
  // along with trailing text such as `:hover`.
  if (zavel_syntax::ident::class_selector_name_end(text, 1) != text.size()) return std::nullopt;
  const std::string_view name = text.substr(1);
  // A name with an escape skips the plainness test and is returned with its backslash.
  if (name.find('\\') == std::string_view::npos &&
      !identifiers::css_identifier_text_is_plain(name)) {
    return std::nullopt;
  }
  return std::string(name);
}

std::optional<std::vector<std::string>> simple_class_selector_names(std::string_view text) {
  // The wrapper comes off the whole list here and off each part below, so `:local(.a, .b)` and
  // `.a, :local(.b)` both read as a and b. Repeated names are kept.
  const std::optional<std::vector<std::string>> parts =
      zavel_value_lattice::functions::split_top_level_value_arguments(unwrap_local(text));
  if (!parts || parts->empty()) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& part : *parts) {
    std::optional<std::string> name = simple_class_selector_name(part);
    if (!name) return std::nullopt;
    names.push_back(std::move(*name));
  }
  return names;
}

// Scans left to right and returns at the first owner: `.card .title` gives card, and
// `div:not(.x).b` gives b because the `:not` call is jumped over.
std::optional<std::vector<std::string>> selector_branch_owner_class_names(std::string_view text) {
  text = trim_white_space(text);
  // An escape may spell any name, or hide a combinator or a comma: such a
  // branch is not read, so that no caller drops it for a name it misread.
  if (text.empty() || text.find('\\') != std::string_view::npos) return std::nullopt;
  char quote = 0;
  uint64_t parens = 0;
  uint64_t brackets = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (quote != 0) {
      // A quote needs no escape handling, since text with a backslash was refused above.
      if (c == quote) quote = 0;
      ++at;
      continue;
    }
    if (c == ':' && parens == 0 && brackets == 0) {
      if (const auto end = global_pseudo_function_end(text, at)) {
        at = *end;
        continue;
      }
      for (std::string_view scoping : {"local", "is", "where"}) {
        if (const auto end = selector_named_pseudo_function_end(text, at, scoping)) {
          const std::size_t open = at + 1 + scoping.size();
          // `end` lies past the `)`, so the inside is two bytes shorter than `end - open`: for
          // `:is(.a)`, open is 3 and end is 7, giving 2 bytes from 4. This call settles the
          // branch: if its list has no owner the answer is none, and the text after it is not
          // read.
          return selector_list_owner_class_names(text.substr(open + 1, *end - open - 2));
        }
      }
      // `:not` names classes the element lacks and `:has` classes of other elements, so neither
      // can own the branch.
      std::optional<uint64_t> skipped = selector_named_pseudo_function_end(text, at, "not");
      if (!skipped) skipped = selector_named_pseudo_function_end(text, at, "has");
      if (skipped) {
        at = *skipped;
        continue;
      }
    }
    switch (c) {
    case '(':
      ++parens;
      break;
    case ')':
      // The counters are unsigned; without the test a stray `)` would wrap the count and hide
      // every later class.
      if (parens > 0) --parens;
      break;
    case '[':
      ++brackets;
      break;
    case ']':
      if (brackets > 0) --brackets;
      break;
    case '"':
    case '\'':
      quote = c;
      break;
    case '.':
      // Skips dots inside an attribute test or the arguments of other calls, as in `:nth-child(2n
      // of .a)`.
      if (parens == 0 && brackets == 0) {
        const std::optional<std::size_t> end =
            zavel_syntax::ident::class_selector_name_end(text, at + 1);
        // A dot with no readable name after it fails the branch instead of letting a later class
        // own it.
        if (!end || *end == at + 1) return std::nullopt;
        return std::vector<std::string>{std::string(text.substr(at + 1, *end - at - 1))};
      }
      break;
    default:
      break;
    }
    ++at;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> selector_list_owner_class_names(std::string_view text) {
  const std::optional<std::vector<std::string>> branches = split_css_selector_list(text);
  if (!branches) return std::nullopt;
  std::vector<std::string> names;
  for (const std::string& branch : *branches) {
    std::optional<std::vector<std::string>> owners = selector_branch_owner_class_names(branch);
    // One branch without an owner fails the list: `.a, div` gives none, while `.a .x, .a .y, .b`
    // gives a and b.
    if (!owners) return std::nullopt;
    for (std::string& name : *owners) collections::push_unique_string(names, std::move(name));
  }
  if (names.empty()) return std::nullopt;
  return names;
}

}  // namespace zavel_transform_passes::helpers::selectors
