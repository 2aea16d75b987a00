// Selectors without a document tree. One compound selector reduces to a flat
// `SelectorSignature`; with it the module answers four questions: does a
// selector list match an abstract element, and why not (`SelectorMatchWitness`);
// can two compound selectors ever match one element (`SelectorCoMatchVerdict`);
// how closely is a declaration's selector tied to the selectors of a use site
// (`SelectorContextWitness`); and which ancestor of an element is the nearest
// root of a scope whose root selector is given (`AncestorScopeProximity`).
//
// Invariants: every function is pure and total. What the model cannot express
// is an answer inside the result ("unsupported", `lossy`, `Possible`,
// `Conservative`), never an error. White space is the Unicode White_Space set
// throughout. Work is linear in the text times a fixed nesting bound: functional
// pseudo-classes nested deeper than `MAX_SELECTOR_NESTING_DEPTH` are not read
// but count as components the model cannot parse, so the enclosing signature
// is lossy; no call recurses deeper than that bound.
//
// Thread-safe: no state is kept between calls.
#pragma once

#include "zavel-cascade/src/model.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_cascade::selector {

using model::ElementIdentityV0;
using model::ElementSignature;
using model::Specificity;

/// How deep functional pseudo-classes ("is", "not", "has", "matches") may
/// nest inside one another and still be read. A component below that depth is
/// treated as one that does not parse: it adds no specificity and makes the
/// enclosing argument lossy. Real selectors nest a handful of levels; the bound
/// keeps both the call stack and the rescanning of nested arguments fixed.
inline constexpr std::size_t MAX_SELECTOR_NESTING_DEPTH = 32;

/// One functional pseudo-class of a compound selector.
struct SelectorFunctionalPseudoConstraintV0 {
  std::string name{};      // as written, without the colon
  std::string argument{};  // the raw text between the parentheses, not trimmed
  bool operator==(const SelectorFunctionalPseudoConstraintV0&) const = default;
};

/// One compound selector, flattened. The sets are ordered by bytes and hold
/// no repeats. Pseudo-elements are not kept; they count only in `specificity`.
struct SelectorSignature {
  std::string text{};                      // the parsed text (the caller's, trimmed)
  std::optional<std::string> tag{};        // as written; absent for "*" and when there is none
  std::optional<std::string> id{};         // the last one written
  std::set<std::string> classes{};         // as written, escapes kept, without the dot
  std::set<std::string> attributes{};      // names only
  std::set<std::string> pseudo_classes{};  // non-functional ones, without the colon
  std::vector<SelectorFunctionalPseudoConstraintV0> functional_pseudos{};  // source order
  Specificity specificity{};
  bool lossy = false;  // some functional argument is not modelled exactly
  bool operator==(const SelectorSignature&) const = default;
};

/// Callers test for `Match` and `Possible` by value.
enum class SelectorMatchStatus : uint8_t { NoMatch = 0, Possible = 1, Match = 2 };

enum class SelectorMatchReason : uint8_t {
  Universal = 0,     // no constraint at all, nothing failed
  Satisfied = 1,     // constraints, none failed
  SelectorList = 2,  // more than one branch; set on the chosen branch
  TagMismatch = 3,
  IdMismatch = 4,
  MissingClass = 5,
  MissingAttribute = 6,
  MissingPseudoState = 7,
  Unsupported = 8,  // the branch does not parse or carries lossy constraints
};

/// How a selector matches an abstract element.
struct SelectorMatchWitness {
  std::string selector{};  // the whole text as given
  std::vector<std::string> unsupported_branches{};
  std::string branch{};  // the chosen branch
  std::optional<std::string> mismatched_tag{};
  std::optional<std::string> mismatched_id{};
  std::set<std::string> missing_classes{};
  std::set<std::string> missing_attributes{};
  std::set<std::string> missing_pseudo_states{};
  Specificity specificity{};  // the chosen branch's
  bool lossy = false;         // the chosen branch signature's
  SelectorMatchStatus status = SelectorMatchStatus::Match;
  SelectorMatchReason reason = SelectorMatchReason::Universal;
  bool operator==(const SelectorMatchWitness&) const = default;

  /// The witness of a text the model cannot parse: `selector` and `branch`
  /// are the text, which is also the one unsupported branch; specificity 0,
  /// `lossy`, `Possible`, `Unsupported`.
  static SelectorMatchWitness unsupported(std::string_view text);
};

/// Every non-zero verdict is a possible overlap; `Exact` means both sides were
/// modelled without loss.
enum class SelectorCoMatchVerdict : uint8_t { Disjoint = 0, Conservative = 1, Exact = 2 };

enum class SelectorContextCertainty : uint8_t { None = 0, Possible = 1, Certain = 2 };

enum class SelectorContextKind : uint8_t {
  None = 0,
  NoSelector = 1,
  Root = 2,
  ExactSelector = 3,
  CompoundComponent = 4,
  UnmodelledFallback = 5,
};

/// How closely a declaration's selector fits the selector contexts of a use
/// site. `strength` runs from 0 to 3, higher is closer.
struct SelectorContextWitness {
  std::optional<std::string> selector{};  // the declaration selector
  std::optional<std::string> context{};   // the context that decided
  std::size_t strength = 0;
  bool resolved = false;  // set for every kind but `None`
  SelectorContextCertainty certainty = SelectorContextCertainty::None;
  SelectorContextKind kind = SelectorContextKind::None;
  bool operator==(const SelectorContextWitness&) const = default;
};

/// `Unavailable` is never produced here; the query layer sets it when it
/// cannot build the ancestor chain at all.
enum class AncestorScopeStatus : uint8_t {
  MatchedAncestor = 0,
  ChainIncomplete = 1,
  Unavailable = 2,
  Ambiguous = 3,
  NoMatchingAncestor = 4,
};

/// The nearest ancestor that a scope-root selector matches.
struct AncestorScopeProximity {
  std::optional<ElementIdentityV0> root{};
  std::optional<uint32_t> distance{};  // index in the chain, 0 nearest; saturates
  std::size_t examined = 0;            // index plus one when found, else the chain's length
  AncestorScopeStatus status = AncestorScopeStatus::NoMatchingAncestor;
  bool operator==(const AncestorScopeProximity&) const = default;
};

/// A text read as an array of code points. A byte that starts no well-formed
/// UTF-8 sequence is a code point of its own (`zavel_syntax::utf8`), so every
/// byte of the text lies in exactly one entry.
struct SelectorCharacters {
  std::string_view text{};            // not owned
  std::vector<uint32_t> values{};     // one per code point
  std::vector<std::size_t> starts{};  // the byte where each starts, then `text.size()`
};

/// Decodes `text`; the result views it, so `text` must outlive it.
SelectorCharacters decode_selector_characters(std::string_view text);

/// An identifier read from `SelectorCharacters`.
struct SelectorIdentifier {
  std::string_view text{};  // a view into the characters' text
  std::size_t next = 0;     // the index of the first code point not taken
};

/// Reads an identifier at code point `index`: none when `index` is at or past
/// the end or the code point there is not "-", "_", an ASCII letter or from
/// U+0080 up; otherwise it and every following one of those or an ASCII digit.
/// Escapes are not recognised.
std::optional<SelectorIdentifier> read_identifier(const SelectorCharacters& characters,
                                                  std::size_t index);

/// The branches of a selector list: split at "," outside parentheses and
/// brackets, each trimmed, empty ones dropped. Quotes are not special.
std::vector<std::string> split_selector_list(std::string_view text);

/// The compound components of a complex selector: split at white space, "+",
/// ">" and "~" outside parentheses and brackets. The combinators are dropped,
/// so their kind is not recorded.
std::vector<std::string> split_complex_selector_components(std::string_view text);

/// Appends `text[start, end)`, trimmed, to `list` unless it is empty. The
/// bounds are clamped to the text.
void push_selector_component(std::string_view text, std::size_t start, std::size_t end,
                             std::vector<std::string>& list);

/// The signature of one compound selector, after trimming `text`; none when
/// the model cannot read it (empty, a combinator at depth zero, an unknown
/// functional pseudo-class, an escape in an id or type name, stray punctuation).
std::optional<SelectorSignature> parse_simple_selector_signature(std::string_view text);

/// The same without trimming: leading or trailing white space gives none.
std::optional<SelectorSignature> parse_simple_selector_signature_inner(std::string_view text);

/// The element that has exactly the parts `signature` asks for and nothing
/// else: every field exact, so a selector asking for anything more does not
/// match it.
ElementSignature exact_element_of(const SelectorSignature& signature);

/// Whether co-matching must treat `signature` as modelled with loss: an
/// attribute with a value test or an unclosed "[", a functional
/// pseudo-class, a ":" not followed by a plain pseudo-class name, or a
/// pseudo-element. Decided on the signature's text.
bool selector_signature_has_lossy_co_match_constraints(const SelectorSignature& signature);

/// Can the two compound selectors match one element? `Disjoint` only when
/// both name different types or different ids (byte comparison, no case
/// folding); classes, attributes and pseudo-classes never separate them.
SelectorCoMatchVerdict selector_signature_co_match_verdict(const SelectorSignature& a,
                                                           const SelectorSignature& b);

/// The verdict of two texts, each trimmed and parsed; `Conservative` when
/// either does not parse.
SelectorCoMatchVerdict selector_co_match_verdict(std::string_view a, std::string_view b);

/// Matches one compound branch against `element`. A missing part is `NoMatch`
/// when the element's matching field is exact, else `Possible`; lossy
/// constraints turn any answer into `Possible` / `Unsupported`.
SelectorMatchWitness selector_match_branch_witness(std::string_view branch,
                                                   const ElementSignature& element);

/// Matches a selector list: the best branch (`Match` before `Possible` before
/// the rest, then greatest specificity, a later branch winning a tie), with
/// `selector` set to the whole text; with several branches the reason is
/// `SelectorList` and `unsupported_branches` holds the other branches' lists.
SelectorMatchWitness selector_match_witness(std::string_view selector,
                                            const ElementSignature& element);

/// The context witness of one declaration selector against the use-site
/// `contexts`: ":root" (1), a context equal to it (3), a compound component of
/// a context equal to it (2), an unreadable context as a fallback (1,
/// `Possible`), or unresolved (0). `selector` is always `declaration`.
SelectorContextWitness
selector_context_witness_for_declaration(std::string_view declaration,
                                         std::span<const std::string> contexts);

/// Which texts read as one compound selector (`parse_simple_selector_signature`
/// gives one), each text read once: for a caller that weighs the same
/// selectors against many use sites. One thread at a time.
class SelectorReadability {
public:
  bool is_simple(std::string_view text);

private:
  std::map<std::string, bool, std::less<>> known_;
};

/// The strongest witness among the declaration's selectors, the first of
/// equals winning; no selectors at all give strength 1, `Certain`,
/// `NoSelector`. When every witness has strength 0 the answer names no selector.
SelectorContextWitness selector_context_witness(std::span<const std::string> declarations,
                                                std::span<const std::string> contexts);

/// The same, reading selectors through `readability`.
SelectorContextWitness selector_context_witness(std::span<const std::string> declarations,
                                                std::span<const std::string> contexts,
                                                SelectorReadability& readability);

/// The nearest of `ancestors` (nearest first) that `root_selector` matches.
/// `Possible` answers on the way make a miss `Ambiguous`; an incomplete chain
/// makes any miss `ChainIncomplete`.
AncestorScopeProximity scope_proximity_from_ancestor_signatures(
    std::string_view root_selector,
    std::span<const std::pair<ElementIdentityV0, ElementSignature>> ancestors, bool chain_complete);

}  // namespace zavel_cascade::selector
