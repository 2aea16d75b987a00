/*
 * Reads CSS selectors with a simplified model and answers matching questions from it. Text is
 * split into list branches and then into compounds, and a compound becomes a signature of names
 * and specificity; functional arguments lead back into the same compound reader, up to a depth
 * bound. Signatures are compared with elements and with one another, while declarations are looked
 * up in their contexts as plain text. What cannot be read leads to a possible, conservative or
 * fallback answer. The inner steps pass views into the caller's text, which must outlive them.
 */
#include "zavel-cascade/src/selector.hpp"

#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/split.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <limits>

namespace zavel_cascade::selector {
namespace {

namespace utf8 = zavel_syntax::utf8;

constexpr bool is_ascii_letter(uint32_t code_point) {
  return (code_point >= 'a' && code_point <= 'z') || (code_point >= 'A' && code_point <= 'Z');
}

constexpr bool is_ascii_digit(uint32_t code_point) {
  return code_point >= '0' && code_point <= '9';
}

// Code points from U+0080 up include `utf8::INVALID_BYTE`, so a stray byte
// reads as part of a name, as it does in class names.
constexpr bool is_identifier_start(uint32_t code_point) {
  // A digit may continue a name but not start one, so "#a1" reads as an id and "#1a" does not.
  return code_point == '-' || code_point == '_' || is_ascii_letter(code_point) ||
         code_point >= 0x80;
}

constexpr bool is_identifier_continuation(uint32_t code_point) {
  return is_identifier_start(code_point) || is_ascii_digit(code_point);
}

constexpr bool is_combinator(uint32_t code_point) {
  return code_point == '+' || code_point == '>' || code_point == '~';
}

// Where a compound ends inside a complex selector.
constexpr bool is_component_boundary(uint32_t code_point) {
  return utf8::is_white_space(code_point) || is_combinator(code_point);
}

// Where an attribute name ends: the start of an operator or of white space.
constexpr bool is_attribute_name_cut(uint32_t code_point) {
  // "~" and "|" are here because they open the operators "~=" and "|="; "lang|=en" is cut after
  // "lang".
  return utf8::is_white_space(code_point) || code_point == '=' || code_point == '~' ||
         code_point == '|' || code_point == '^' || code_point == '$' || code_point == '*';
}

// The parenthesis and bracket depths of a walk; a closer below zero is
// ignored, so a stray ")" never hides a later delimiter.
struct NestingDepth {
  std::size_t parentheses = 0;
  std::size_t brackets = 0;

  // Callers ask this before `step`, so an opening delimiter is judged at the outer level and its
  // closer at the inner one.
  bool is_top_level() const { return parentheses == 0 && brackets == 0; }

  // The two kinds are counted apart and their pairing is not checked: after "([)" one bracket is
  // still open.
  void step(uint32_t code_point) {
    if (code_point == '(') ++parentheses;
    if (code_point == '[') ++brackets;
    if (code_point == ')' && parentheses > 0) --parentheses;
    if (code_point == ']' && brackets > 0) --brackets;
  }
};

// Calls `visit(code_point, at, length)` for every code point of `text`.
template <class Visit> void for_each_code_point(std::string_view text, Visit&& visit) {
  for (std::size_t at = 0; at < text.size();) {
    // The walk advances by the decoded length, so a character of several bytes is visited once,
    // with `at` on its first byte.
    const utf8::CodePoint code_point = utf8::decode(text, at);
    visit(code_point.value, at, std::size_t{code_point.length});
    at += code_point.length;
  }
}

// Looks only at the white space it removes, so trimming the nested arguments
// of a deep selector costs nothing per level.
std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const utf8::CodePoint first = utf8::decode(text, 0);
    if (!utf8::is_white_space(first.value)) break;
    text.remove_prefix(first.length);
  }
  while (!text.empty()) {
    // White space can take several bytes, so this goes back to the start of the last code point
    // before decoding it.
    std::size_t last = text.size() - 1;
    while (!utf8::is_boundary(text, last)) --last;
    if (!utf8::is_white_space(utf8::decode(text, last).value)) break;
    text.remove_suffix(text.size() - last);
  }
  return text;
}

uint32_t saturating_add(uint32_t a, uint32_t b) {
  // Compares `b` with the room left above `a`, because the plain sum would already have wrapped
  // when tested.
  return b > std::numeric_limits<uint32_t>::max() - a ? std::numeric_limits<uint32_t>::max()
                                                      : a + b;
}

Specificity saturating_add(Specificity a, Specificity b) {
  // Each column stops at its own maximum and nothing carries over, so no number of classes turns
  // into an id.
  return {.ids = saturating_add(a.ids, b.ids),
          .classes = saturating_add(a.classes, b.classes),
          .elements = saturating_add(a.elements, b.elements)};
}

// The index of the first code point at or after byte `byte`, searching from
// `from`. Name ends always fall on code point boundaries.
std::size_t index_at_byte(const SelectorCharacters& characters, std::size_t from,
                          std::size_t byte) {
  while (from < characters.values.size() && characters.starts[from] < byte) ++from;
  // Gives the number of code points when the name reaches the end of the text, which also ends the
  // caller's loop.
  return from;
}

std::string_view slice(const SelectorCharacters& characters, std::size_t begin, std::size_t end) {
  // `starts` has one entry beyond the last code point, so `end` may equal the number of code
  // points.
  return characters.text.substr(characters.starts[begin],
                                characters.starts[end] - characters.starts[begin]);
}

// The index of the ")" that closes the "(" at `open`, counting nested
// parentheses only; none when it is missing.
std::optional<std::size_t> matching_parenthesis(const SelectorCharacters& characters,
                                                std::size_t open) {
  // `open` must index a "(", which raises the depth to 1 before any ")" lowers it. In "(a(b)c)"
  // the inner pair goes to 2 and back to 1, and the last ")" reaches 0.
  std::size_t depth = 0;
  for (std::size_t i = open; i < characters.values.size(); ++i) {
    if (characters.values[i] == '(') ++depth;
    if (characters.values[i] == ')' && --depth == 0) return i;
  }
  return std::nullopt;
}

// The first non-empty piece of an attribute body cut at white space and at
// the operator characters; none when there is none.
std::optional<std::string_view> attribute_name(std::string_view body) {
  // For `data-x="1"` the cut at "=" closes the piece "data-x". For "disabled" no cut comes, and
  // what remains after the walk is the name.
  std::size_t piece_start = 0;
  std::optional<std::string_view> name;
  for_each_code_point(body, [&](uint32_t code_point, std::size_t at, std::size_t length) {
    // A visit cannot stop the walk, so once a name is found the remaining visits do nothing.
    if (name || !is_attribute_name_cut(code_point)) return;
    if (at > piece_start) name = body.substr(piece_start, at - piece_start);
    piece_start = at + length;
  });
  if (!name && piece_start < body.size()) name = body.substr(piece_start);
  return name;
}

// Appends `text[start, end)`, clamped to the text and trimmed, unless empty.
template <class List>
void push_piece(std::string_view text, std::size_t start, std::size_t end, List& list) {
  // `start` is clamped first because the next line uses it as its lower limit. An `end` before
  // `start` gives an empty piece, which is dropped.
  start = std::min(start, text.size());
  end = std::clamp(end, start, text.size());
  const std::string_view piece = trim_white_space(text.substr(start, end - start));
  if (!piece.empty()) list.emplace_back(piece);
}

// The branches of a selector list, as views into `text`.
std::vector<std::string_view> list_branches(std::string_view text) {
  namespace split = zavel_syntax::split;
  // "a:is(b, c), d" gives two branches, because the first comma is nested. "a,,b" gives two as
  // well, and a text of commas alone gives an empty list.
  std::vector<std::string_view> branches;
  split::for_each_top_level_piece<split::TopLevelSplit{.separator = ',',
                                                       .nesting =
                                                           split::PARENTHESES | split::BRACKETS,
                                                       .balance = split::Balance::Lenient,
                                                       .empty = split::EmptyPiece::Skipped}>(
      text, [&](std::string_view branch, std::size_t) { branches.push_back(branch); });
  return branches;
}

// The compound components of a complex selector, as views into `text`.
std::vector<std::string_view> complex_components(std::string_view text) {
  std::vector<std::string_view> components;
  NestingDepth nesting;
  std::size_t start = 0;
  for_each_code_point(text, [&](uint32_t code_point, std::size_t at, std::size_t length) {
    // The combinators are dropped, and the empty pieces between neighbouring boundaries are
    // discarded by `push_piece`: "ul > li:not(.a .b)" gives "ul" and "li:not(.a .b)".
    if (nesting.is_top_level() && is_component_boundary(code_point)) {
      push_piece(text, start, at, components);
      start = at + length;
    }
    nesting.step(code_point);
  });
  // The last compound has no boundary after it and is added here.
  push_piece(text, start, text.size(), components);
  return components;
}

// Copies the pieces, so the public results do not depend on the life of the caller's text.
std::vector<std::string> to_strings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

// The defaults, no specificity and nothing lossy, also serve as the answer for ":where()", whose
// argument is not read.
struct ArgumentReading {
  Specificity specificity{};
  bool lossy = false;
};

// Declared ahead because the reader of arguments and the reader of compounds call each other.
std::optional<SelectorSignature> parse_compound(std::string_view text, std::size_t depth);

// The argument of "is", "not", "has" or "matches" read at nesting `depth`:
// the largest specificity of its branches, and whether any part of it could
// not be modelled. Components past the nesting bound count as unreadable.
ArgumentReading read_selector_list_argument(std::string_view argument, std::size_t depth) {
  const std::vector<std::string_view> branches = list_branches(argument);
  // An empty argument, as in ":is()", has no branch; it adds no specificity and is lossy from the
  // start.
  ArgumentReading reading{.lossy = branches.empty()};
  for (const std::string_view branch : branches) {
    const std::vector<std::string_view> components = complex_components(branch);
    if (components.empty()) reading.lossy = true;
    Specificity branch_specificity{};
    // A branch adds up its compounds and the argument takes the largest branch: ".a, .b .c"
    // compares one class with two and gives two.
    for (const std::string_view component : components) {
      std::optional<SelectorSignature> signature;
      // Compounds inside the argument are one level deeper. At the bound nothing is parsed, which
      // ends the recursion.
      if (depth < MAX_SELECTOR_NESTING_DEPTH) signature = parse_compound(component, depth + 1);
      // A compound that is not fully read adds nothing while its neighbours still count, so the
      // sum may be too low; `lossy` records that.
      if (!signature || signature->lossy) {
        reading.lossy = true;
        continue;
      }
      branch_specificity = saturating_add(branch_specificity, signature->specificity);
    }
    reading.specificity = std::max(reading.specificity, branch_specificity);
  }
  return reading;
}

// A functional pseudo-class met while reading a compound, its argument read
// once the compound's own characters are released.
struct PendingFunctional {
  // Both views point into the compound's text, so entries stay valid after its decoded characters
  // are gone.
  std::string_view name{};
  std::string_view argument{};
  bool is_selector_list = false;  // "is", "not", "has", "matches"; else "where"
};

bool is_nonempty_without_top_level_boundary(std::string_view text) {
  // "a b" and "a>b" are refused, while "a:is(b c)" is accepted because its space is nested.
  NestingDepth nesting;
  bool has_boundary = false;
  for_each_code_point(text, [&](uint32_t code_point, std::size_t, std::size_t) {
    if (nesting.is_top_level() && is_component_boundary(code_point)) has_boundary = true;
    nesting.step(code_point);
  });
  return !text.empty() && !has_boundary;
}

// Reads the simple selectors of the compound `text` into `signature` and
// lists its functional pseudo-classes in `functionals`, unread; false when
// the model cannot read the compound.
bool read_simple_selectors(std::string_view text, SelectorSignature& signature,
                           std::vector<PendingFunctional>& functionals) {
  const SelectorCharacters characters = decode_selector_characters(text);
  const std::vector<uint32_t>& values = characters.values;
  const std::size_t count = values.size();
  Specificity& counts = signature.specificity;
  const auto add = [](uint32_t& counter) { counter = saturating_add(counter, 1); };

  // Each case moves `i` past what it has read or gives up, so the loop ends. `i` counts code
  // points, not bytes.
  for (std::size_t i = 0; i < count;) {
    const uint32_t code_point = values[i];
    if (code_point == '#') {
      const std::optional<SelectorIdentifier> id = read_identifier(characters, i + 1);
      if (!id) return false;
      signature.id = std::string(id->text);
      add(counts.ids);
      i = id->next;
    } else if (code_point == '*') {
      // "*" constrains nothing and has no specificity.
      ++i;
    } else if (code_point == '.') {
      // The class name reader works in bytes, and "." takes one, hence the plus one. The end it
      // reports is turned back into a code point index below.
      const std::size_t name_start = characters.starts[i] + 1;
      const std::optional<std::size_t> name_end =
          zavel_syntax::ident::class_selector_name_end(text, name_start);
      if (!name_end) return false;
      // The set holds a repeated name once, but the count rises each time, because ".a.a" weighs
      // two classes in CSS.
      signature.classes.emplace(text.substr(name_start, *name_end - name_start));
      add(counts.classes);
      i = index_at_byte(characters, i + 1, *name_end);
    } else if (code_point == ':' && i + 1 < count && values[i + 1] == ':') {
      // A pseudo-element counts as an element and is not kept.
      const std::optional<SelectorIdentifier> name = read_identifier(characters, i + 2);
      if (!name) return false;
      add(counts.elements);
      // An argument is not consumed here: in "::part(x)" the "(" is met on the next round and
      // makes the compound unreadable.
      i = name->next;
    } else if (code_point == ':') {
      const std::optional<SelectorIdentifier> name = read_identifier(characters, i + 1);
      if (!name) return false;
      // Without a parenthesis this is a plain state such as ":hover", which weighs as much as a
      // class.
      if (name->next >= count || values[name->next] != '(') {
        signature.pseudo_classes.emplace(name->text);
        add(counts.classes);
        i = name->next;
        continue;
      }
      const std::optional<std::size_t> close = matching_parenthesis(characters, name->next);
      if (!close) return false;
      const zavel_syntax::keyword::CssKeywordText keyword(name->text);
      const bool is_selector_list = keyword.equals("is") || keyword.equals("not") ||
                                    keyword.equals("has") || keyword.equals("matches");
      // Other functional pseudo-classes, such as ":nth-child(2)", make the whole compound
      // unreadable instead of being passed over.
      if (!is_selector_list && !keyword.equals("where")) return false;
      // The pseudo-class itself adds no specificity; `parse_compound` adds what its argument
      // contributes.
      functionals.push_back({.name = name->text,
                             .argument = slice(characters, name->next + 1, *close),
                             .is_selector_list = is_selector_list});
      i = *close + 1;
    } else if (code_point == '[') {
      const auto close = std::find(values.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   values.end(), uint32_t{']'});
      if (close == values.end()) return false;
      const std::size_t close_index = static_cast<std::size_t>(close - values.begin());
      const std::optional<std::string_view> name =
          attribute_name(trim_white_space(slice(characters, i + 1, close_index)));
      if (!name) return false;
      // The name alone is kept. That a value was tested too is found later from the signature's
      // text, by `has_attribute_value_test`.
      signature.attributes.emplace(*name);
      add(counts.classes);
      i = close_index + 1;
    } else if (is_identifier_start(code_point)) {
      // A compound has at most one tag, so "a[b]c" is refused at the "c".
      if (signature.tag) return false;
      const std::optional<SelectorIdentifier> tag = read_identifier(characters, i);
      if (!tag) return false;
      signature.tag = std::string(tag->text);
      add(counts.elements);
      i = tag->next;
    } else {
      // Characters without a case of their own end the reading, among them a comma or a stray ")".
      return false;
    }
  }
  return true;
}

// Reads the compound `text` at functional nesting `depth` (0 for the
// caller's own text). Arguments are read last, after the compound's buffers
// are gone and before its own texts are copied, so a deep nest holds views
// only while it descends.
std::optional<SelectorSignature> parse_compound(std::string_view text, std::size_t depth) {
  if (!is_nonempty_without_top_level_boundary(text)) return std::nullopt;
  SelectorSignature signature;
  std::vector<PendingFunctional> functionals;
  if (!read_simple_selectors(text, signature, functionals)) return std::nullopt;
  for (const PendingFunctional& functional : functionals) {
    // `depth` is passed on unchanged, as the argument reader adds one for the compounds inside.
    const ArgumentReading reading = functional.is_selector_list
                                        ? read_selector_list_argument(functional.argument, depth)
                                        : ArgumentReading{};
    // "a:not(.b):is(#c)" adds up to one element from the tag, one class and one id.
    signature.specificity = saturating_add(signature.specificity, reading.specificity);
    signature.lossy = signature.lossy || reading.lossy;
  }
  for (const PendingFunctional& functional : functionals) {
    signature.functional_pseudos.push_back(
        {.name = std::string(functional.name), .argument = std::string(functional.argument)});
  }
  // Kept because the co-match checks scan the source text for constraints that the other fields do
  // not record.
  signature.text = std::string(text);
  return signature;
}

// Whether some "[" has no later "]", or its body up to the first "]" holds
// white space or an operator character. One pass from the end, so a text of
// many "[" stays linear.
bool has_attribute_value_test(const SelectorCharacters& characters) {
  bool has_close = false;
  bool cut_before_close = false;
  // Read from the right, "[a=b]" meets "]", which clears the flag, then "=", which sets it, and
  // "[" then reports a test. In "[a]" nothing sets the flag.
  for (std::size_t i = characters.values.size(); i-- > 0;) {
    const uint32_t code_point = characters.values[i];
    if (code_point == ']') {
      has_close = true;
      // Forgets cuts to the right of this "]", such as a space or "*" after the attribute, because
      // a body ends at its nearest "]".
      cut_before_close = false;
    } else if (code_point == '[') {
      if (!has_close || cut_before_close) return true;
    } else if (is_attribute_name_cut(code_point)) {
      cut_before_close = true;
    }
  }
  return false;
}

// Whether some ":" not followed by ":" is followed by no name, or by a name
// and "(".
bool has_unmodelled_pseudo_class(const SelectorCharacters& characters) {
  const std::vector<uint32_t>& values = characters.values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The first colon of "::" is passed over; the second is then judged like a single one.
    if (values[i] != ':' || (i + 1 < values.size() && values[i + 1] == ':')) continue;
    const std::optional<SelectorIdentifier> name = read_identifier(characters, i + 1);
    if (!name || (name->next < values.size() && values[name->next] == '(')) return true;
  }
  return false;
}

// The most specific witness among `witnesses` whose status passes `accept`;
// a later one wins a tie.
template <class Accept>
const SelectorMatchWitness* most_specific(const std::vector<SelectorMatchWitness>& witnesses,
                                          Accept accept) {
  // Points into `witnesses`, so the vector must not change while the result is used. It stays null
  // when no status is accepted.
  const SelectorMatchWitness* best = nullptr;
  for (const SelectorMatchWitness& witness : witnesses) {
    if (accept(witness.status) && (!best || witness.specificity >= best->specificity)) {
      best = &witness;
    }
  }
  return best;
}

// Records each name of `wanted` missing from `present`; the status falls to
// `NoMatch` when `present` is complete or it already had, else to `Possible`.
void check_names(const std::set<std::string>& wanted, const std::set<std::string>& present,
                 bool present_is_exact, SelectorMatchReason reason, std::set<std::string>& missing,
                 SelectorMatchWitness& witness) {
  for (const std::string& name : wanted) {
    if (present.contains(name)) continue;
    missing.insert(name);
    // A name missing from an inexact set turns `Match` into `Possible`. One missing from an exact
    // set gives `NoMatch`, which later calls keep.
    witness.status = witness.status != SelectorMatchStatus::NoMatch && !present_is_exact
                         ? SelectorMatchStatus::Possible
                         : SelectorMatchStatus::NoMatch;
    // Overwritten at each missing name, so with several failures the reason tells of the last one,
    // while the sets of missing names keep them all.
    witness.reason = reason;
  }
}

SelectorContextWitness context_witness(std::string_view declaration, std::string_view context,
                                       std::size_t strength, SelectorContextCertainty certainty,
                                       SelectorContextKind kind) {
  // Serves the cases in which a context was found, so `resolved` is fixed to true.
  return {.selector = std::string(declaration),
          .context = std::string(context),
          .strength = strength,
          .resolved = true,
          .certainty = certainty,
          .kind = kind};
}

}  // namespace

SelectorMatchWitness SelectorMatchWitness::unsupported(std::string_view text) {
  // An unreadable selector might still match, so the status is `Possible` and not `NoMatch`. No
  // specificity is set, since none was read.
  return {.selector = std::string(text),
          .unsupported_branches = {std::string(text)},
          .branch = std::string(text),
          .lossy = true,
          .status = SelectorMatchStatus::Possible,
          .reason = SelectorMatchReason::Unsupported};
}

SelectorCharacters decode_selector_characters(std::string_view text) {
  // The result holds a view of `text`, which must live as long as the result is used.
  SelectorCharacters characters{.text = text};
  // The byte count is an upper bound for the number of code points, so neither vector has to grow
  // during the walk.
  characters.values.reserve(text.size());
  characters.starts.reserve(text.size() + 1);
  for_each_code_point(text, [&](uint32_t code_point, std::size_t at, std::size_t) {
    characters.values.push_back(code_point);
    characters.starts.push_back(at);
  });
  // The extra entry gives the last code point an end: a one-byte and then a two-byte character
  // have the starts 0, 1 and 3.
  characters.starts.push_back(text.size());
  return characters;
}

std::optional<SelectorIdentifier> read_identifier(const SelectorCharacters& characters,
                                                  std::size_t index) {
  const std::vector<uint32_t>& values = characters.values;
  // An index past the end gives none, so callers may ask for `i + 1` or `i + 2` without a check of
  // their own.
  if (index >= values.size() || !is_identifier_start(values[index])) return std::nullopt;
  std::size_t next = index + 1;
  while (next < values.size() && is_identifier_continuation(values[next])) ++next;
  // `next` is the index after the name and equals the number of code points when the name ends the
  // text.
  return SelectorIdentifier{.text = slice(characters, index, next), .next = next};
}

void push_selector_component(std::string_view text, std::size_t start, std::size_t end,
                             std::vector<std::string>& list) {
  // The offsets are in bytes and may lie beyond the text; the list receives an owned, trimmed
  // copy.
  push_piece(text, start, end, list);
}

std::vector<std::string> split_selector_list(std::string_view text) {
  return to_strings(list_branches(text));
}

std::vector<std::string> split_complex_selector_components(std::string_view text) {
  return to_strings(complex_components(text));
}

std::optional<SelectorSignature> parse_simple_selector_signature(std::string_view text) {
  // The trimming is done here alone. The inner function takes its text as it stands and refuses a
  // surrounding space as a compound boundary.
  return parse_simple_selector_signature_inner(trim_white_space(text));
}

std::optional<SelectorSignature> parse_simple_selector_signature_inner(std::string_view text) {
  return parse_compound(text, 0);
}

ElementSignature exact_element_of(const SelectorSignature& signature) {
  // Builds the element that has what the signature names and nothing more. Its parts are marked
  // exact, so an absent name gives `NoMatch`: the element made from ".a" is known to lack the
  // class "b". Functional pseudo-classes are not carried over.
  return {.tag = signature.tag,
          .id = signature.id,
          .classes = signature.classes,
          .attributes = signature.attributes,
          .pseudo_states = signature.pseudo_classes,
          .classes_are_exact = true,
          .attributes_are_exact = true,
          .pseudo_states_are_exact = true,
          .tag_is_exact = true,
          .id_is_exact = true};
}

bool selector_signature_has_lossy_co_match_constraints(const SelectorSignature& signature) {
  // The cheap tests come first, and the text is decoded only when they find nothing.
  if (!signature.functional_pseudos.empty()) return true;
  if (signature.text.find("::") != std::string::npos) return true;
  const SelectorCharacters characters = decode_selector_characters(signature.text);
  return has_attribute_value_test(characters) || has_unmodelled_pseudo_class(characters);
}

SelectorCoMatchVerdict selector_signature_co_match_verdict(const SelectorSignature& a,
                                                           const SelectorSignature& b) {
  // Conflicting tags or ids settle the answer before the lossy check, since further constraints
  // can only narrow a match. A side that names no tag or no id causes no conflict there.
  if (a.tag && b.tag && *a.tag != *b.tag) return SelectorCoMatchVerdict::Disjoint;
  if (a.id && b.id && *a.id != *b.id) return SelectorCoMatchVerdict::Disjoint;
  if (selector_signature_has_lossy_co_match_constraints(a) ||
      selector_signature_has_lossy_co_match_constraints(b)) {
    return SelectorCoMatchVerdict::Conservative;
  }
  // Differing classes do not separate two signatures: "a.b" and "a.c" arrive here, because one
  // element may carry both classes.
  return SelectorCoMatchVerdict::Exact;
}

SelectorCoMatchVerdict selector_co_match_verdict(std::string_view a, std::string_view b) {
  const std::optional<SelectorSignature> left = parse_simple_selector_signature(a);
  const std::optional<SelectorSignature> right = parse_simple_selector_signature(b);
  // Also the answer for "a b" and "a, b", which do not read as one compound.
  if (!left || !right) return SelectorCoMatchVerdict::Conservative;
  return selector_signature_co_match_verdict(*left, *right);
}

SelectorMatchWitness selector_match_branch_witness(std::string_view branch,
                                                   const ElementSignature& element) {
  const std::optional<SelectorSignature> signature = parse_simple_selector_signature(branch);
  if (!signature) return SelectorMatchWitness::unsupported(branch);
  // False for "*", whose match is then reported as `Universal`.
  const bool is_constrained = signature->tag || signature->id || !signature->classes.empty() ||
                              !signature->attributes.empty() ||
                              !signature->pseudo_classes.empty() ||
                              !signature->functional_pseudos.empty();
  SelectorMatchWitness witness{
      .selector = std::string(branch),
      .branch = std::string(branch),
      .specificity = signature->specificity,
      .lossy = signature->lossy,
      .status = SelectorMatchStatus::Match,
      .reason = is_constrained ? SelectorMatchReason::Satisfied : SelectorMatchReason::Universal,
  };
  // Comparing optionals also gives a mismatch when the element has no tag recorded; `tag_is_exact`
  // then decides between `NoMatch` and `Possible`.
  if (signature->tag && element.tag != signature->tag) {
    witness.status =
        element.tag_is_exact ? SelectorMatchStatus::NoMatch : SelectorMatchStatus::Possible;
    witness.reason = SelectorMatchReason::TagMismatch;
    witness.mismatched_tag = signature->tag;
  }
  if (signature->id && element.id != signature->id) {
    // Keeps a `NoMatch` from the tag even when the id alone would leave the case open.
    witness.status = element.id_is_exact || witness.status == SelectorMatchStatus::NoMatch
                         ? SelectorMatchStatus::NoMatch
                         : SelectorMatchStatus::Possible;
    witness.reason = SelectorMatchReason::IdMismatch;
    witness.mismatched_id = signature->id;
  }
  check_names(signature->classes, element.classes, element.classes_are_exact,
              SelectorMatchReason::MissingClass, witness.missing_classes, witness);
  check_names(signature->attributes, element.attributes, element.attributes_are_exact,
              SelectorMatchReason::MissingAttribute, witness.missing_attributes, witness);
  check_names(signature->pseudo_classes, element.pseudo_states, element.pseudo_states_are_exact,
              SelectorMatchReason::MissingPseudoState, witness.missing_pseudo_states, witness);
  // A constraint the model does not read could decide either way.
  if (selector_signature_has_lossy_co_match_constraints(*signature)) {
    witness.status = SelectorMatchStatus::Possible;
    witness.reason = SelectorMatchReason::Unsupported;
    witness.unsupported_branches.emplace_back(branch);
  }
  return witness;
}

SelectorMatchWitness selector_match_witness(std::string_view selector,
                                            const ElementSignature& element) {
  const std::vector<std::string> branches = split_selector_list(selector);
  // A text without any branch, empty or made of commas, counts as unsupported and not as a failed
  // match.
  if (branches.empty()) return SelectorMatchWitness::unsupported(selector);
  std::vector<SelectorMatchWitness> witnesses;
  witnesses.reserve(branches.size());
  for (const std::string& branch : branches) {
    witnesses.push_back(selector_match_branch_witness(branch, element));
  }
  // Status goes before specificity: a matching ".a" is chosen over a more specific "#b" that does
  // not match.
  const SelectorMatchWitness* chosen = most_specific(
      witnesses, [](SelectorMatchStatus status) { return status == SelectorMatchStatus::Match; });
  if (!chosen) {
    chosen = most_specific(witnesses, [](SelectorMatchStatus status) {
      return status == SelectorMatchStatus::Possible;
    });
  }
  // Reached when neither a match nor a possible match exists. There is at least one branch, so
  // `chosen` is set before it is dereferenced.
  if (!chosen) chosen = most_specific(witnesses, [](SelectorMatchStatus) { return true; });

  SelectorMatchWitness result = *chosen;
  // The witness now speaks for the full selector, while `branch` still names the branch it came
  // from.
  result.selector = std::string(selector);
  if (witnesses.size() > 1) {
    result.reason = SelectorMatchReason::SelectorList;
    result.unsupported_branches.clear();
    for (const SelectorMatchWitness& other : witnesses) {
      if (&other == chosen) continue;
      result.unsupported_branches.insert(result.unsupported_branches.end(),
                                         other.unsupported_branches.begin(),
                                         other.unsupported_branches.end());
    }
  }
  return result;
}

namespace {

// The witness of one declaration selector, with `is_simple(text)` telling
// whether a text reads as one compound selector.
template <class IsSimple>
SelectorContextWitness witness_for_declaration(std::string_view declaration,
                                               std::span<const std::string> contexts,
                                               IsSimple&& is_simple) {
  // Settled before the contexts are looked at, so ":root" resolves even when there are none.
  if (declaration == ":root") {
    return {.selector = std::string(declaration),
            .strength = 1,
            .resolved = true,
            .certainty = SelectorContextCertainty::Certain,
            .kind = SelectorContextKind::Root};
  }
  // A pass of its own, so that an exact match in a later context beats a component match in an
  // earlier one.
  for (const std::string& context : contexts) {
    if (context == declaration) {
      return context_witness(declaration, context, 3, SelectorContextCertainty::Certain,
                             SelectorContextKind::ExactSelector);
    }
  }
  // Points into `contexts` at the first uncertain one, which is used only after no context has
  // given a certain answer.
  const std::string* fallback = nullptr;
  if (!is_simple(declaration)) {
    // A declaration that is not one compound cannot be found among components, so the first
    // context stands as a possible one.
    if (!contexts.empty()) fallback = &contexts.front();
  } else {
    for (const std::string& context : contexts) {
      const std::vector<std::string_view> branches = list_branches(context);
      bool is_unreadable = branches.empty();
      for (const std::string_view branch : branches) {
        const std::vector<std::string_view> components = complex_components(branch);
        is_unreadable = is_unreadable || components.empty();
        for (const std::string_view component : components) {
          // Components are compared as text, so ".b" is not found in ".a.b", nor ".a.b" in ".b.a".
          if (component == declaration) {
            return context_witness(declaration, context, 2, SelectorContextCertainty::Certain,
                                   SelectorContextKind::CompoundComponent);
          }
          // The flag is tested first, so a context known to be unreadable costs no more parsing.
          // The loop still goes on, because a later component may equal the declaration.
          is_unreadable = is_unreadable || !is_simple(component);
        }
      }
      if (is_unreadable && !fallback) fallback = &context;
    }
  }
  if (fallback) {
    return context_witness(declaration, *fallback, 1, SelectorContextCertainty::Possible,
                           SelectorContextKind::UnmodelledFallback);
  }
  // The other fields keep their defaults, as no context was found for this declaration.
  return {.selector = std::string(declaration)};
}

template <class IsSimple>
SelectorContextWitness strongest_witness(std::span<const std::string> declarations,
                                         std::span<const std::string> contexts,
                                         IsSimple&& is_simple) {
  // Without a selector nothing restricts the context, so the answer is certain, with the same
  // strength as ":root".
  if (declarations.empty()) {
    return {.strength = 1,
            .resolved = true,
            .certainty = SelectorContextCertainty::Certain,
            .kind = SelectorContextKind::NoSelector};
  }
  SelectorContextWitness best;
  for (const std::string& declaration : declarations) {
    SelectorContextWitness witness = witness_for_declaration(declaration, contexts, is_simple);
    // The strict comparison keeps the first of equally strong witnesses. An unresolved one has the
    // default strength and does not replace `best`, so when none resolves the result carries no
    // selector text.
    if (witness.strength > best.strength) best = std::move(witness);
  }
  return best;
}

bool reads_as_compound(std::string_view text) {
  return parse_simple_selector_signature(text).has_value();
}

}  // namespace

SelectorContextWitness
selector_context_witness_for_declaration(std::string_view declaration,
                                         std::span<const std::string> contexts) {
  return witness_for_declaration(declaration, contexts, reads_as_compound);
}

bool SelectorReadability::is_simple(std::string_view text) {
  // Negative answers are stored too, so a text is parsed once whether or not it reads as a
  // compound.
  if (const auto found = known_.find(text); found != known_.end()) return found->second;
  return known_.emplace(std::string(text), reads_as_compound(text)).first->second;
}

SelectorContextWitness selector_context_witness(std::span<const std::string> declarations,
                                                std::span<const std::string> contexts) {
  return strongest_witness(declarations, contexts, reads_as_compound);
}

SelectorContextWitness selector_context_witness(std::span<const std::string> declarations,
                                                std::span<const std::string> contexts,
                                                SelectorReadability& readability) {
  // Runs the same search, with the answers shared among declarations, contexts and later calls
  // that pass the same `readability`.
  return strongest_witness(declarations, contexts,
                           [&](std::string_view text) { return readability.is_simple(text); });
}

AncestorScopeProximity scope_proximity_from_ancestor_signatures(
    std::string_view root_selector,
    std::span<const std::pair<ElementIdentityV0, ElementSignature>> ancestors,
    bool chain_complete) {
  bool saw_possible = false;
  for (std::size_t index = 0; index < ancestors.size(); ++index) {
    const SelectorMatchWitness witness =
        selector_match_witness(root_selector, ancestors[index].second);
    // The walk ends at the first match and takes its index as the distance: a match on the third
    // ancestor gives distance 2 with 3 examined.
    if (witness.status == SelectorMatchStatus::Match) {
      constexpr std::size_t MAX_DISTANCE = std::numeric_limits<uint32_t>::max();
      // The cap comes before the cast to 32 bits, so a larger index cannot wrap into a small
      // distance.
      return {.root = ancestors[index].first,
              .distance = static_cast<uint32_t>(std::min(index, MAX_DISTANCE)),
              .examined = index + 1,
              .status = AncestorScopeStatus::MatchedAncestor};
    }
    saw_possible = saw_possible || witness.status == SelectorMatchStatus::Possible;
  }
  AncestorScopeStatus status =
      saw_possible ? AncestorScopeStatus::Ambiguous : AncestorScopeStatus::NoMatchingAncestor;
  // Ancestors beyond the known chain could still match, so this replaces both answers above. A
  // match has already returned and keeps its status.
  if (!chain_complete) status = AncestorScopeStatus::ChainIncomplete;
  return {.examined = ancestors.size(), .status = status};
}

}  // namespace zavel_cascade::selector
