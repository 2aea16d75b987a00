// The grammar matcher: for each sub-expression, the set of component
// positions where a match that starts at a given position can end, computed
// instead of backtracking. Position p means the first p components are
// consumed; a value matches when the whole syntax, started at 0, can end at
// the component count.
//
// Bounds: a step budget, a reference depth and a position-set size (the
// caller's `MatchLimits`), plus `MAX_MATCH_NESTING` on the recursion of
// `match_expression` itself, which grows with expression depth times
// reference depth times argument depth. The first bound hit is the reported
// stop; a stopped match is never a rejection.
#include "zavel-abstract-value/src/value_grammar.hpp"

#include "zavel-abstract-value/src/registered_property.hpp"
#include "zavel-abstract-value/src/value_grammar/match.hpp"
#include "zavel-spec-audit/src/lib.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/number.hpp"
#include "zavel-value-lattice/src/token_stream.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <variant>

namespace zavel_abstract_value::value_grammar {
namespace {

using registered_property::DeclaredNumericTypeV0;
using registered_property::DeclaredValueClassV0;
using registered_property::DeclaredValueKindV0;
using zavel_spec_audit::SpecGrammarRegistryV0;
using zavel_value_lattice::token_stream::CssValueComponentKindV0;
using DeclaredKind = DeclaredValueKindV0::Kind;

/// A set of positions 0..count as a bitset: one inline word covers values of
/// up to 63 components without allocating, further words follow.
class PositionSet {
public:
  void insert(uint32_t position) {
    if (position < 64) {
      first_ |= uint64_t{1} << position;
      return;
    }
    const std::size_t word = position / 64 - 1;
    if (word >= rest_.size()) rest_.resize(word + 1, 0);
    rest_[word] |= uint64_t{1} << (position % 64);
  }
  bool contains(uint32_t position) const {
    if (position < 64) return (first_ >> position) & 1;
    const std::size_t word = position / 64 - 1;
    return word < rest_.size() && ((rest_[word] >> (position % 64)) & 1);
  }
  void erase(uint32_t position) {
    if (position < 64) {
      first_ &= ~(uint64_t{1} << position);
    } else if (const std::size_t word = position / 64 - 1; word < rest_.size()) {
      rest_[word] &= ~(uint64_t{1} << (position % 64));
    }
  }
  bool empty() const {
    return first_ == 0 &&
           std::all_of(rest_.begin(), rest_.end(), [](uint64_t word) { return word == 0; });
  }
  /// At least `size()`, and cheap: sets are measured after every evaluation,
  /// and almost all hold positions below 64 only.
  std::size_t size_bound() const { return 64 * (1 + rest_.size()); }
  std::size_t size() const {
    std::size_t count = std::popcount(first_);
    for (const uint64_t word : rest_) count += std::popcount(word);
    return count;
  }
  void unite(const PositionSet& other) {
    first_ |= other.first_;
    if (other.rest_.size() > rest_.size()) rest_.resize(other.rest_.size(), 0);
    for (std::size_t i = 0; i < other.rest_.size(); ++i) rest_[i] |= other.rest_[i];
  }
  void clear() {
    first_ = 0;
    rest_.clear();
  }
  /// Calls `visit` with each position in ascending order.
  template <class Visit> void for_each(Visit visit) const {
    visit_word(first_, 0, visit);
    for (std::size_t i = 0; i < rest_.size(); ++i)
      visit_word(rest_[i], static_cast<uint32_t>(64 * (i + 1)), visit);
  }

private:
  template <class Visit> static void visit_word(uint64_t word, uint32_t base, Visit& visit) {
    while (word != 0) {
      visit(base + static_cast<uint32_t>(std::countr_zero(word)));
      word &= word - 1;
    }
  }

  uint64_t first_ = 0;
  std::vector<uint64_t> rest_;  // positions 64 and up, 64 per word
};

/// The positions of a list of at most 63 components, the common case, in one
/// word: trivially copied, so that passing sets around costs nothing.
class SmallPositionSet {
public:
  void insert(uint32_t position) {
    assert(position < 64 && "the list was measured before choosing this set");
    bits_ |= uint64_t{1} << position;
  }
  bool contains(uint32_t position) const { return position < 64 && ((bits_ >> position) & 1); }
  void erase(uint32_t position) {
    if (position < 64) bits_ &= ~(uint64_t{1} << position);
  }
  bool empty() const { return bits_ == 0; }
  std::size_t size_bound() const { return 64; }
  std::size_t size() const { return std::popcount(bits_); }
  void unite(const SmallPositionSet& other) { bits_ |= other.bits_; }
  /// Calls `visit` with each position in ascending order.
  template <class Visit> void for_each(Visit visit) const {
    for (uint64_t word = bits_; word != 0; word &= word - 1)
      visit(static_cast<uint32_t>(std::countr_zero(word)));
  }

private:
  uint64_t bits_ = 0;
};

/// A map that keeps its first `N` entries inline and searches them in order,
/// moving them all into a `std::map` when one more comes: the any-order
/// search holds a handful of states and ends, and runs for most shorthands,
/// so allocating a node per entry would cost more than the search itself.
template <class Key, class Value, std::size_t N> class SmallMap {
public:
  /// The value of `key`, value-initialised when the key is new (the second
  /// member says so). Valid until the next call.
  std::pair<Value*, bool> try_emplace(const Key& key) {
    if (spilled_.empty()) {
      for (std::size_t i = 0; i < inline_size_; ++i) {
        if (inline_[i].first == key) return {&inline_[i].second, false};
      }
      if (inline_size_ < N) {
        inline_[inline_size_] = {key, Value{}};
        return {&inline_[inline_size_++].second, true};
      }
      for (std::pair<Key, Value>& entry : inline_) spilled_.insert(std::move(entry));
    }
    const auto [entry, inserted] = spilled_.try_emplace(key);
    return {&entry->second, inserted};
  }
  std::size_t size() const { return spilled_.empty() ? inline_size_ : spilled_.size(); }

private:
  std::array<std::pair<Key, Value>, N> inline_{};
  std::size_t inline_size_ = 0;
  std::map<Key, Value> spilled_;
};

template <class Set> Set single(uint32_t position) {
  Set set;
  set.insert(position);
  return set;
}

/// The length of the longest component list in `components`, arguments and
/// block contents included: every position a match uses is at most that.
std::size_t longest_component_list(std::span<const CssValueComponentV0> components) {
  // An explicit stack, which a flat value never allocates: values nest as
  // deep as their text.
  std::size_t longest = components.size();
  std::vector<std::span<const CssValueComponentV0>> pending;
  const auto measure = [&](std::span<const CssValueComponentV0> list) {
    for (const CssValueComponentV0& c : list) {
      if (c.children.empty()) continue;
      longest = std::max(longest, c.children.size());
      pending.emplace_back(c.children);
    }
  };
  measure(components);
  while (!pending.empty()) {
    const std::span<const CssValueComponentV0> list = pending.back();
    pending.pop_back();
    measure(list);
  }
  return longest;
}

bool equals_folded(std::string_view left, std::string_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
           return zavel_syntax::keyword::fold_ascii(a) == zavel_syntax::keyword::fold_ascii(b);
         });
}

/// The value types decided on one component without the registry.
enum class BuiltinType : uint8_t {
  Url,
  Image,
  Time,
  Angle,
  Resolution,
  Percentage,
  Length,
  LengthPercentage,
  Zero,
  Number,
  Integer,
  AlphaValue,
  String,
  HexColor,
  NamedColor,
  TransformFunction,
  Ident,
  CustomIdent,
  DashedIdent,
  HashToken,
  CommaToken,
  FunctionToken,
  DimensionToken,
  Flex,
  AnyRun,  // any-value, whole-value, declaration-value: every non-empty run to the end
};

std::optional<BuiltinType> builtin_type(std::string_view name) {
  static constexpr std::pair<std::string_view, BuiltinType> TYPES[] = {
      {"url", BuiltinType::Url},
      {"url-token", BuiltinType::Url},
      {"image", BuiltinType::Image},
      {"time", BuiltinType::Time},
      {"angle", BuiltinType::Angle},
      {"resolution", BuiltinType::Resolution},
      {"percentage", BuiltinType::Percentage},
      {"percentage-token", BuiltinType::Percentage},
      {"length", BuiltinType::Length},
      {"length-percentage", BuiltinType::LengthPercentage},
      {"zero", BuiltinType::Zero},
      {"number", BuiltinType::Number},
      {"number-token", BuiltinType::Number},
      {"integer", BuiltinType::Integer},
      {"alpha-value", BuiltinType::AlphaValue},
      {"string", BuiltinType::String},
      {"string-token", BuiltinType::String},
      {"hex-color", BuiltinType::HexColor},
      {"named-color", BuiltinType::NamedColor},
      {"transform-function", BuiltinType::TransformFunction},
      {"ident", BuiltinType::Ident},
      {"ident-token", BuiltinType::Ident},
      {"custom-ident", BuiltinType::CustomIdent},
      {"dashed-ident", BuiltinType::DashedIdent},
      {"custom-property-name", BuiltinType::DashedIdent},
      {"hash-token", BuiltinType::HashToken},
      {"comma-token", BuiltinType::CommaToken},
      {"function-token", BuiltinType::FunctionToken},
      {"dimension-token", BuiltinType::DimensionToken},
      // The registry defines <flex> in prose only: a dimension in "fr".
      {"flex", BuiltinType::Flex},
      {"any-value", BuiltinType::AnyRun},
      {"whole-value", BuiltinType::AnyRun},
      {"declaration-value", BuiltinType::AnyRun},
  };
  for (const auto& [type_name, type] : TYPES) {
    if (type_name == name) return type;
  }
  return std::nullopt;
}

bool is_dimension_of(const std::optional<DeclaredValueClassV0>& k, DeclaredNumericTypeV0 type) {
  return k && k->kind == DeclaredKind::Dimension && k->numeric_type == type;
}

bool is_kind(const std::optional<DeclaredValueClassV0>& k, DeclaredKind kind) {
  return k && k->kind == kind;
}

/// Whether the single component `c` is of the built-in type (`AnyRun` is
/// decided by the caller); `declared()` gives the declared-value class of
/// `c`'s text.
template <class Declared>
bool builtin_accepts(BuiltinType type, const CssValueComponentV0& c, Declared declared) {
  switch (type) {
  case BuiltinType::Url:
    return is_kind(declared(), DeclaredKind::Url);
  case BuiltinType::Image: {
    const auto k = declared();
    return is_kind(k, DeclaredKind::Url) || is_kind(k, DeclaredKind::Image);
  }
  case BuiltinType::Time:
    return is_dimension_of(declared(), DeclaredNumericTypeV0::Time);
  case BuiltinType::Angle:
    return is_dimension_of(declared(), DeclaredNumericTypeV0::Angle);
  case BuiltinType::Resolution:
    return is_dimension_of(declared(), DeclaredNumericTypeV0::Resolution);
  case BuiltinType::Percentage:
    return is_dimension_of(declared(), DeclaredNumericTypeV0::Percentage);
  case BuiltinType::Length:
    return is_unitless_zero(c) || is_dimension_of(declared(), DeclaredNumericTypeV0::Length);
  case BuiltinType::LengthPercentage: {
    if (is_unitless_zero(c)) return true;
    const auto k = declared();
    return is_dimension_of(k, DeclaredNumericTypeV0::Length) ||
           is_dimension_of(k, DeclaredNumericTypeV0::Percentage);
  }
  case BuiltinType::Zero: {
    const auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(c.text);
    return number && number->value == 0;
  }
  case BuiltinType::Number: {
    const auto k = declared();
    return is_kind(k, DeclaredKind::Number) || is_kind(k, DeclaredKind::Integer);
  }
  case BuiltinType::Integer:
    return is_kind(declared(), DeclaredKind::Integer);
  case BuiltinType::AlphaValue: {
    const auto k = declared();
    return is_kind(k, DeclaredKind::Number) || is_kind(k, DeclaredKind::Integer) ||
           is_dimension_of(k, DeclaredNumericTypeV0::Percentage);
  }
  case BuiltinType::String:
    return is_kind(declared(), DeclaredKind::QuotedString);
  case BuiltinType::HexColor:
    return is_kind(declared(), DeclaredKind::HexColor);
  case BuiltinType::NamedColor:
    return is_kind(declared(), DeclaredKind::NamedColor);
  case BuiltinType::TransformFunction:
    return is_kind(declared(), DeclaredKind::Transform);
  case BuiltinType::Ident:
    return c.kind == CssValueComponentKindV0::Ident;
  case BuiltinType::CustomIdent:
    return c.kind == CssValueComponentKindV0::Ident && !is_kind(declared(), DeclaredKind::CssWide);
  case BuiltinType::DashedIdent:
    return c.kind == CssValueComponentKindV0::Ident && c.text.size() > 1 &&
           c.text.starts_with("--");
  case BuiltinType::HashToken:
    return c.kind == CssValueComponentKindV0::Hash;
  case BuiltinType::CommaToken:
    return c.kind == CssValueComponentKindV0::Comma;
  case BuiltinType::FunctionToken:
    return c.kind == CssValueComponentKindV0::Function;
  case BuiltinType::DimensionToken:
    return c.kind == CssValueComponentKindV0::Dimension;
  case BuiltinType::Flex: {
    const auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(c.text);
    return c.kind == CssValueComponentKindV0::Dimension && number &&
           equals_folded(number->unit, "fr");
  }
  case BuiltinType::AnyRun:
    break;
  }
  assert(false && "AnyRun is decided by the caller");
  return false;
}

std::string_view reference_category(VdsReferenceKind kind) {
  switch (kind) {
  case VdsReferenceKind::Type:
    return "types";
  case VdsReferenceKind::Property:
    return "properties";
  case VdsReferenceKind::FunctionReference:
    return "functions";
  }
  return "types";
}

struct MatchStop {
  enum class Kind : uint8_t { Limit, Defect };
  Kind kind = Kind::Limit;
  MatchLimitKindV0 limit_kind = MatchLimitKindV0::Steps;
  std::optional<std::string> label;
  uint64_t limit = 0;
  std::string code;
  std::string message;
  uint32_t offset = 0;
};

using Components = std::span<const CssValueComponentV0>;

/// What one reference stands for: a built-in type decided on components
/// without the registry, or what the registry gave for it, its parsed
/// grammar or the defect that every use of the reference records.
struct ResolvedReference {
  std::optional<BuiltinType> builtin;
  std::shared_ptr<const VdsExpression> grammar;
  std::optional<MatchStop> defect;
};

/// The resolutions of references against the process-wide registry with
/// pinned parsing, shared by every match: both are immutable, so one answer
/// per (kind, name) serves the whole process. Entries are never removed, so
/// their addresses stay valid.
struct SharedReferenceCache {
  std::shared_mutex mutex;
  /// One map per `VdsReferenceKind`, keyed by the reference name.
  std::array<std::unordered_map<std::string, ResolvedReference, NameHash, std::equal_to<>>, 3>
      by_kind;  // GUARDED_BY(mutex)
};

SharedReferenceCache& shared_reference_cache() {
  static SharedReferenceCache cache;
  return cache;
}

/// A direct-mapped memo from expression nodes to what was derived from them:
/// the same few nodes are evaluated over and over. Valid while both the nodes
/// and the derived values live.
template <class Value, std::size_t SLOTS> class NodeMemo {
public:
  const Value* find(const VdsExpression* node) const {
    const Slot& slot = slots_[index(node)];
    return slot.node == node ? slot.value : nullptr;
  }
  void insert(const VdsExpression* node, const Value* value) {
    slots_[index(node)] = {node, value};
  }

private:
  struct Slot {
    const VdsExpression* node = nullptr;
    const Value* value = nullptr;
  };
  static std::size_t index(const VdsExpression* node) {
    return (reinterpret_cast<std::uintptr_t>(node) / sizeof(VdsExpression)) % SLOTS;
  }
  std::array<Slot, SLOTS> slots_{};
};

/// A 64-bit filter of names folded to ASCII lower case: one bit per name, so
/// a clear bit proves a name absent and a set bit proves nothing.
uint64_t name_bit(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (const char byte : name) {
    hash = (hash ^ static_cast<unsigned char>(zavel_syntax::keyword::fold_ascii(byte))) *
           1099511628211ull;
  }
  return uint64_t{1} << (hash >> 58);
}

constexpr uint16_t kind_bit(CssValueComponentKindV0 kind) {
  return static_cast<uint16_t>(1u << static_cast<unsigned>(kind));
}

/// What an expression node can start with, over-approximated: a node that is
/// not `nullable` and whose sets exclude a component cannot match from that
/// component, and evaluating it there visits only nodes that fail the same
/// way. `hops` and `nesting` bound how deep that failing evaluation would go
/// in grammar references and `match_expression` calls, so that skipping it
/// never hides a depth stop. `known` false: nothing is proven.
struct FirstComponents {
  bool known = false;
  bool nullable = true;
  uint16_t kinds = 0;         // bit per `CssValueComponentKindV0`
  bool any_ident = false;     // else an `Ident` first is one of `idents`
  uint64_t idents = 0;        // `name_bit` of each keyword
  bool any_function = false;  // else a `Function` first is named in `functions`
  uint64_t functions = 0;     // `name_bit` of each function name
  uint32_t hops = 0;
  uint32_t nesting = 0;

  static FirstComponents of_kinds(uint16_t kinds) {
    return {.known = true,
            .nullable = false,
            .kinds = kinds,
            .any_ident = true,
            .idents = 0,
            .any_function = true,
            .functions = 0,
            .hops = 0,
            .nesting = 1};
  }
  /// Adds what `other` can start with, and its depths.
  void unite(const FirstComponents& other) {
    known = known && other.known;
    kinds |= other.kinds;
    any_ident = any_ident || other.any_ident;
    idents |= other.idents;
    any_function = any_function || other.any_function;
    functions |= other.functions;
    hops = std::max(hops, other.hops);
    nesting = std::max(nesting, other.nesting);
  }
  /// `bit()`: the `name_bit` of `c`'s text (`Ident`) or name (`Function`).
  template <class Bit> bool accepts(const CssValueComponentV0& c, Bit bit) const {
    if ((kinds & kind_bit(c.kind)) == 0) return false;
    if (c.kind == CssValueComponentKindV0::Ident && !any_ident) return (idents & bit()) != 0;
    if (c.kind == CssValueComponentKindV0::Function && !any_function)
      return (functions & bit()) != 0;
    return true;
  }
};

constexpr uint16_t EVERY_KIND = 0x3fff;
constexpr uint16_t NUMERIC_KINDS = kind_bit(CssValueComponentKindV0::Number) |
                                   kind_bit(CssValueComponentKindV0::Percentage) |
                                   kind_bit(CssValueComponentKindV0::Dimension);
/// Components whose text holds a bracket, which the declared-value classifier
/// reads as calls of any family; `Other` is whatever the tokenizer gives
/// that no kind names, so every classified type keeps it.
constexpr uint16_t BRACKETED_KINDS =
    kind_bit(CssValueComponentKindV0::Url) | kind_bit(CssValueComponentKindV0::Function) |
    kind_bit(CssValueComponentKindV0::ParenBlock) |
    kind_bit(CssValueComponentKindV0::BracketBlock) |
    kind_bit(CssValueComponentKindV0::BraceBlock) | kind_bit(CssValueComponentKindV0::Other);

/// The kinds a component of built-in `type` may have: the types decided by
/// the declared-value classifier keep every kind whose text it may read so.
uint16_t builtin_first_kinds(BuiltinType type) {
  using K = CssValueComponentKindV0;
  switch (type) {
  case BuiltinType::Url:
  case BuiltinType::Image:
  case BuiltinType::TransformFunction:
    return BRACKETED_KINDS;
  case BuiltinType::Time:
  case BuiltinType::Angle:
  case BuiltinType::Resolution:
  case BuiltinType::Percentage:
  case BuiltinType::Length:
  case BuiltinType::LengthPercentage:
  case BuiltinType::Number:
  case BuiltinType::Integer:
  case BuiltinType::AlphaValue:
    return NUMERIC_KINDS | BRACKETED_KINDS;
  case BuiltinType::Zero:
    return NUMERIC_KINDS | kind_bit(K::Other);
  case BuiltinType::String:
    return kind_bit(K::QuotedString) | kind_bit(K::Other);
  case BuiltinType::HexColor:
    return kind_bit(K::Hash) | kind_bit(K::Other);
  case BuiltinType::NamedColor:
    return kind_bit(K::Ident) | kind_bit(K::Other);
  case BuiltinType::Ident:
  case BuiltinType::CustomIdent:
  case BuiltinType::DashedIdent:
    return kind_bit(K::Ident);
  case BuiltinType::HashToken:
    return kind_bit(K::Hash);
  case BuiltinType::CommaToken:
    return kind_bit(K::Comma);
  case BuiltinType::FunctionToken:
    return kind_bit(K::Function);
  case BuiltinType::DimensionToken:
  case BuiltinType::Flex:
    return kind_bit(K::Dimension);
  case BuiltinType::AnyRun:
    return EVERY_KIND;
  }
  return EVERY_KIND;
}

/// A comma in a sequence, which may go when the item before it consumed
/// nothing.
bool is_comma(const VdsExpression& item) {
  return item.kind == VdsExpression::Kind::Literal && item.text == ",";
}

/// How deep the derivation of `FirstComponents` recurses through nodes and
/// references; a node past it proves nothing.
constexpr uint32_t MAX_FIRST_COMPONENTS_NESTING = 192;

/// Any-order groups with more items that can match nothing than this prove
/// nothing: their search from one position visits a state per subset of
/// them, which could meet a small state limit.
constexpr std::size_t MAX_NULLABLE_ANY_ORDER_ITEMS = 5;

/// The smallest state limit under which skipping is sound: a skipped
/// evaluation holds at most 2^MAX_NULLABLE_ANY_ORDER_ITEMS states at once.
constexpr uint32_t MIN_STATES_FOR_SKIPPING = 64;

/// One match; `Set` holds positions, `SmallPositionSet` when every list of
/// the value has fewer than 64 components, else `PositionSet`.
template <class Set> class MatchContext {
public:
  MatchContext(const SpecGrammarRegistryV0& registry, MatchLimits limits, bool use_pinned_cache,
               bool accept_standard_functions, bool expression_is_pinned)
      : registry_(registry), limits_(limits), use_pinned_cache_(use_pinned_cache),
        accept_standard_functions_(accept_standard_functions),
        shares_resolutions_(use_pinned_cache &&
                            &registry == &zavel_spec_audit::spec_grammar_registry()),
        // First components are derived once per thread for nodes that live
        // for the process, and a recognised standard function may stand for
        // what they exclude.
        skips_(shares_resolutions_ && !accept_standard_functions &&
               limits.max_states >= MIN_STATES_FOR_SKIPPING),
        expression_is_pinned_(expression_is_pinned) {}

  const std::optional<MatchStop>& stop() const { return stop_; }

  /// The end positions of `expression` matched over `components` from
  /// `start`, `depth` grammar references deep.
  Set match_expression(const VdsExpression& expression, Components components, uint32_t start,
                       uint32_t depth) {
    if (skips_ && (depth > 0 || expression_is_pinned_) &&
        cannot_start(expression, components, start, depth)) {
      return {};
    }
    if (++steps_ > limits_.max_steps) {
      record_limit(MatchLimitKindV0::Steps, std::nullopt, limits_.max_steps);
      return {};
    }
    if (nesting_ >= MAX_MATCH_NESTING) {
      record_limit(MatchLimitKindV0::Depth, std::nullopt, MAX_MATCH_NESTING);
      return {};
    }
    ++nesting_;
    Set result = match_node(expression, components, start, depth);
    --nesting_;
    return cap_states(std::move(result));
  }

private:
  void record_limit(MatchLimitKindV0 kind, std::optional<std::string> label, uint64_t limit) {
    if (stop_) return;
    stop_.emplace();
    stop_->limit_kind = kind;
    stop_->label = std::move(label);
    stop_->limit = limit;
  }
  void record_defect(std::string code, std::string message, uint32_t offset) {
    if (stop_) return;
    stop_.emplace();
    stop_->kind = MatchStop::Kind::Defect;
    stop_->code = std::move(code);
    stop_->message = std::move(message);
    stop_->offset = offset;
  }

  /// Whether `expression`, a node of a pinned grammar, provably matches
  /// nothing from `start` and its evaluation there would stop nothing.
  bool cannot_start(const VdsExpression& expression, Components components, uint32_t start,
                    uint32_t depth) {
    thread_local NodeMemo<FirstComponents, 512> memo;
    const FirstComponents* first = memo.find(&expression);
    if (!first) {
      first = &first_components(expression, 0);
      memo.insert(&expression, first);
    }
    if (!first->known || first->nullable || depth + first->hops > limits_.max_depth ||
        nesting_ + first->nesting > MAX_MATCH_NESTING) {
      return false;
    }
    if (start >= components.size()) return true;
    const CssValueComponentV0& c = components[start];
    return !first->accepts(c, [&] { return component_name_bit(c); });
  }

  /// The `name_bit` of an `Ident`'s text or a `Function`'s name: the nodes
  /// tried at one position ask it of the same component in a row.
  uint64_t component_name_bit(const CssValueComponentV0& c) {
    NameBitSlot& slot =
        name_bit_memo_[(reinterpret_cast<std::uintptr_t>(&c) / sizeof(CssValueComponentV0)) %
                       name_bit_memo_.size()];
    if (slot.component != &c) {
      slot.component = &c;
      slot.bit = name_bit(c.kind == CssValueComponentKindV0::Function ? c.name : c.text);
    }
    return slot.bit;
  }

  /// The first components of `node`, derived once per thread: nodes of
  /// pinned grammars live for the process. `level` counts the derivations
  /// open on the stack; a node met again while open proves nothing.
  const FirstComponents& first_components(const VdsExpression& node, uint32_t level) {
    thread_local std::unordered_map<const VdsExpression*, FirstComponents> derived;
    const auto [entry, inserted] = derived.try_emplace(&node);
    if (!inserted) return entry->second;
    // Held by reference: the derivation below inserts, which may rehash.
    FirstComponents& first = entry->second;
    if (level < MAX_FIRST_COMPONENTS_NESTING) first = derive_first(node, level + 1);
    return first;
  }

  FirstComponents derive_first(const VdsExpression& node, uint32_t level) {
    using Kind = VdsExpression::Kind;
    const auto child = [&](const VdsExpression& item) { return first_components(item, level); };
    FirstComponents first{.known = true, .nullable = false};
    switch (node.kind) {
    case Kind::Literal:
      if (node.text == ",")
        return FirstComponents::of_kinds(kind_bit(CssValueComponentKindV0::Comma));
      if (node.text == "/")
        return FirstComponents::of_kinds(kind_bit(CssValueComponentKindV0::Slash));
      if (!zavel_value_lattice::token_stream::is_ident_text(node.text))
        return FirstComponents::of_kinds(EVERY_KIND);
      first = FirstComponents::of_kinds(kind_bit(CssValueComponentKindV0::Ident));
      first.any_ident = false;
      first.idents = name_bit(node.text);
      return first;
    case Kind::Function:
      first = FirstComponents::of_kinds(kind_bit(CssValueComponentKindV0::Function));
      first.any_function = false;
      first.functions = name_bit(node.text);
      return first;
    case Kind::Reference:
      return reference_first(node, level);
    case Kind::Sequence:
      // An elided comma lets the next item start where the comma would.
      for (const VdsExpression& item : node.items) {
        first.unite(child(item));
        if (!child(item).nullable && !is_comma(item)) break;
      }
      first.nullable =
          std::all_of(node.items.begin(), node.items.end(), [&](const VdsExpression& item) {
            return child(item).nullable || is_comma(item);
          });
      break;
    case Kind::AllInAnyOrder:
    case Kind::OneOrMoreInAnyOrder: {
      std::size_t nullable_items = 0;
      for (const VdsExpression& item : node.items) {
        first.unite(child(item));
        nullable_items += child(item).nullable ? 1 : 0;
        first.nullable = first.nullable || child(item).nullable;
      }
      if (node.items.size() >= 64 || nullable_items > MAX_NULLABLE_ANY_ORDER_ITEMS)
        return FirstComponents{};
      break;
    }
    case Kind::Choice:
      for (const VdsExpression& item : node.items) {
        first.unite(child(item));
        first.nullable = first.nullable || child(item).nullable;
      }
      break;
    case Kind::Repeat:
    case Kind::Required:
      first.unite(child(node.items.front()));
      first.nullable =
          node.kind == Kind::Required || node.min == 0 || child(node.items.front()).nullable;
      break;
    }
    ++first.nesting;
    return first;
  }

  FirstComponents reference_first(const VdsExpression& reference, uint32_t level) {
    const ResolvedReference& resolved = shared_resolution(reference);
    if (resolved.builtin) return FirstComponents::of_kinds(builtin_first_kinds(*resolved.builtin));
    if (resolved.defect) return {};
    FirstComponents first = first_components(*resolved.grammar, level);
    ++first.hops;
    ++first.nesting;
    if (reference.reference_kind == VdsReferenceKind::FunctionReference) {
      // A grammar without its own wrapper is the body of the named call.
      std::string_view name = reference.text;
      while (name.ends_with("()")) name.remove_suffix(2);
      first.kinds |= kind_bit(CssValueComponentKindV0::Function);
      first.functions |= name_bit(name);
    }
    return first;
  }

  Set cap_states(Set set) {
    if (set.size_bound() <= limits_.max_states || set.size() <= limits_.max_states) return set;
    record_limit(MatchLimitKindV0::States, std::nullopt, limits_.max_states);
    return {};
  }

  Set match_node(const VdsExpression& expression, Components components, uint32_t start,
                 uint32_t depth) {
    const CssValueComponentV0* c = start < components.size() ? &components[start] : nullptr;
    switch (expression.kind) {
    case VdsExpression::Kind::Literal:
      return c && equals_folded(c->text, expression.text) ? single<Set>(start + 1) : Set{};
    case VdsExpression::Kind::Reference:
      return match_reference(expression, components, start, depth);
    case VdsExpression::Kind::Function:
      return c && match_function(expression.text, expression.items.front(), *c, depth)
                 ? single<Set>(start + 1)
                 : Set{};
    case VdsExpression::Kind::Sequence:
      return match_sequence(expression.items, components, start, depth);
    case VdsExpression::Kind::AllInAnyOrder:
    case VdsExpression::Kind::OneOrMoreInAnyOrder:
      return match_any_order(expression.items,
                             expression.kind == VdsExpression::Kind::AllInAnyOrder, components,
                             start, depth);
    case VdsExpression::Kind::Choice: {
      Set result;
      for (const VdsExpression& alternative : expression.items) {
        result.unite(match_expression(alternative, components, start, depth));
      }
      return result;
    }
    case VdsExpression::Kind::Repeat:
      return match_repeat(expression, components, start, depth);
    case VdsExpression::Kind::Required: {
      Set result = match_expression(expression.items.front(), components, start, depth);
      result.erase(start);
      return result;
    }
    }
    assert(false && "every expression kind is matched above");
    return {};
  }

  /// Whether `c` is a call of `name` whose arguments all match `body`.
  bool match_function(std::string_view name, const VdsExpression& body,
                      const CssValueComponentV0& c, uint32_t depth) {
    if (c.kind != CssValueComponentKindV0::Function || !equals_folded(c.name, name)) return false;
    const Components arguments(c.children);
    return match_expression(body, arguments, 0, depth)
        .contains(static_cast<uint32_t>(arguments.size()));
  }

  Set match_reference(const VdsExpression& reference, Components components, uint32_t start,
                      uint32_t depth) {
    const CssValueComponentV0* c = start < components.size() ? &components[start] : nullptr;
    if (accept_standard_functions_ &&
        reference.reference_kind != VdsReferenceKind::FunctionReference && c &&
        c->kind == CssValueComponentKindV0::Function &&
        is_recognized_standard_function_name(c->name)) {
      return single<Set>(start + 1);
    }
    const ResolvedReference& resolved = resolution(reference, depth);
    if (const std::optional<BuiltinType> type = resolved.builtin) {
      Set result;
      if (*type == BuiltinType::AnyRun) {
        for (auto end = start + 1; end <= components.size(); ++end) result.insert(end);
      } else if (c &&
                 builtin_accepts(
                     *type, *c, [&]() -> const auto& { return declared_class(*c); }) &&
                 numeric_range_accepts(reference.range, c->text)) {
        result.insert(start + 1);
      }
      return result;
    }
    if (depth >= limits_.max_depth) {
      record_limit(MatchLimitKindV0::Depth, reference.text, limits_.max_depth);
      return {};
    }
    if (const std::optional<MatchStop>& defect = resolved.defect) {
      record_defect(defect->code, defect->message, defect->offset);
      return {};
    }
    const VdsExpression* grammar = resolved.grammar.get();
    if (reference.reference_kind != VdsReferenceKind::FunctionReference) {
      return match_expression(*grammar, components, start, depth + 1);
    }
    // Function syntaxes in the registry usually include their own wrapper
    // ("calc( <calc-sum> )"); the others are the body of the named call.
    Set result = match_expression(*grammar, components, start, depth + 1);
    if (!result.empty() || !c) return result;
    std::string_view name = reference.text;
    while (name.ends_with("()")) name.remove_suffix(2);
    return match_function(name, *grammar, *c, depth + 1) ? single<Set>(start + 1) : Set{};
  }

  /// The declared-value class of `c`'s text: choices among built-in types
  /// ask it of the same component many times in a row.
  const std::optional<DeclaredValueClassV0>& declared_class(const CssValueComponentV0& c) {
    DeclaredSlot& slot =
        declared_memo_[(reinterpret_cast<std::uintptr_t>(&c) / sizeof(CssValueComponentV0)) %
                       declared_memo_.size()];
    if (slot.component != &c) {
      slot.component = &c;
      slot.declared =
          registered_property::classify_registered_property_declared_value_class_v0(c.text);
    }
    return slot.declared;
  }

  /// What `reference` stands for, resolved once per match, or once per
  /// process when the process-wide registry is read with pinned parsing.
  const ResolvedReference& resolution(const VdsExpression& reference, uint32_t depth) {
    if (shares_resolutions_ && (depth > 0 || expression_is_pinned_)) {
      // Below the first reference every node is in a pinned grammar, as is
      // every node of a pinned expression, and pinned grammars and shared
      // resolutions live for the process: this thread's memo of them stays
      // valid from match to match.
      thread_local NodeMemo<ResolvedReference, 512> pinned_memo;
      if (const ResolvedReference* known = pinned_memo.find(&reference)) return *known;
      const ResolvedReference* resolved = &shared_resolution(reference);
      pinned_memo.insert(&reference, resolved);
      return *resolved;
    }
    // A node of the caller's tree outlives the match, not more.
    if (!memo_) memo_.emplace();
    if (const ResolvedReference* known = memo_->find(&reference)) return *known;
    const ResolvedReference* resolved =
        shares_resolutions_ ? &shared_resolution(reference) : &own_resolution(reference);
    memo_->insert(&reference, resolved);
    return *resolved;
  }

  const ResolvedReference& own_resolution(const VdsExpression& reference) {
    const auto key = std::make_pair(reference.reference_kind, std::string_view(reference.text));
    auto cached = reference_cache_.find(key);
    if (cached == reference_cache_.end())
      cached = reference_cache_.emplace(key, resolve(reference)).first;
    return cached->second;
  }

  /// Resolves outside the lock, since resolving may parse through the pinned
  /// cache; when two threads resolve the same reference, the first stays.
  const ResolvedReference& shared_resolution(const VdsExpression& reference) const {
    SharedReferenceCache& cache = shared_reference_cache();
    auto& by_name = cache.by_kind[static_cast<std::size_t>(reference.reference_kind)];
    {
      std::shared_lock lock(cache.mutex);
      if (const auto found = by_name.find(std::string_view(reference.text)); found != by_name.end())
        return found->second;
    }
    ResolvedReference resolved = resolve(reference);
    std::unique_lock lock(cache.mutex);
    return by_name.try_emplace(reference.text, std::move(resolved)).first->second;
  }

  ResolvedReference resolve(const VdsExpression& reference) const {
    if (reference.reference_kind == VdsReferenceKind::Type) {
      if (const std::optional<BuiltinType> type = builtin_type(reference.text))
        return {.builtin = type, .grammar = nullptr, .defect = std::nullopt};
    }
    const std::string_view category = reference_category(reference.reference_kind);
    const auto defect = [](std::string code, std::string message, uint32_t offset) {
      ResolvedReference resolved;
      resolved.defect.emplace();
      resolved.defect->kind = MatchStop::Kind::Defect;
      resolved.defect->code = std::move(code);
      resolved.defect->message = std::move(message);
      resolved.defect->offset = offset;
      return resolved;
    };
    const zavel_spec_audit::SpecGrammarEntryV0* entry = registry_.entry(category, reference.text);
    if (!entry) {
      return defect("unknownGrammarReference",
                    "unknown " + std::string(category) + " reference <" + reference.text + ">", 0);
    }
    if (!entry->syntax) {
      return defect("missingReferencedGrammar",
                    std::string(category) + " reference <" + reference.text + "> has no syntax", 0);
    }
    PinnedVdsExpression parsed;
    if (use_pinned_cache_) {
      parsed = cached_pinned_vds_expression(*entry->syntax);
    } else if (VdsParseResult result = VdsParser::parse(*entry->syntax);
               auto* expression = std::get_if<VdsExpression>(&result)) {
      parsed = std::make_shared<const VdsExpression>(std::move(*expression));
    } else {
      parsed = std::get<VdsParseError>(std::move(result));
    }
    if (const auto* error = std::get_if<VdsParseError>(&parsed)) {
      return defect(error->code, "referenced grammar <" + reference.text + ">: " + error->message,
                    error->offset);
    }
    return {.builtin = std::nullopt,
            .grammar = std::get<std::shared_ptr<const VdsExpression>>(std::move(parsed)),
            .defect = std::nullopt};
  }

  Set match_sequence(const std::vector<VdsExpression>& items, Components components, uint32_t start,
                     uint32_t depth) {
    // States (position, previous item consumed nothing), as two sets.
    Set after_item = single<Set>(start);
    Set after_empty;
    for (const VdsExpression& item : items) {
      const bool elidable = is_comma(item);
      Set next_item;
      Set next_empty;
      const auto advance = [&](uint32_t position) {
        match_expression(item, components, position, depth).for_each([&](uint32_t end) {
          (end == position ? next_empty : next_item).insert(end);
        });
      };
      after_item.for_each([&](uint32_t position) {
        if (!elidable && after_empty.contains(position)) return;  // matched once, below
        advance(position);
      });
      after_empty.for_each([&](uint32_t position) {
        if (elidable) {
          next_item.insert(position);  // a comma after an item that consumed nothing may go
        } else {
          advance(position);
        }
      });
      if (next_item.size_bound() + next_empty.size_bound() > limits_.max_states &&
          next_item.size() + next_empty.size() > limits_.max_states) {
        record_limit(MatchLimitKindV0::States, std::nullopt, limits_.max_states);
        return {};
      }
      if (next_item.empty() && next_empty.empty()) return {};
      after_item = std::move(next_item);
      after_empty = std::move(next_empty);
    }
    after_item.unite(after_empty);
    return after_item;
  }

  Set match_any_order(const std::vector<VdsExpression>& items, bool all, Components components,
                      uint32_t start, uint32_t depth) {
    if (items.size() >= 64) {
      record_limit(MatchLimitKindV0::States, std::nullopt, limits_.max_states);
      return {};
    }
    const uint64_t every = (uint64_t{1} << items.size()) - 1;
    // Ends of one item from one position do not depend on the items used, so
    // each (item, position) is matched once per search.
    SmallMap<std::pair<uint32_t, uint32_t>, Set, 16> ends;
    SmallMap<std::pair<uint32_t, uint64_t>, std::monostate, 16> visited;
    // The states to visit, on a stack per thread that searches nested in
    // this one leave as they found it: this search's part starts at `base`.
    thread_local std::vector<std::pair<uint32_t, uint64_t>> pending;
    const std::size_t base = pending.size();
    pending.emplace_back(start, 0);
    Set result;
    while (pending.size() > base) {
      const auto [position, used] = pending.back();
      pending.pop_back();
      if (!visited.try_emplace({position, used}).second) continue;
      if (visited.size() > limits_.max_states) {
        pending.resize(base);
        record_limit(MatchLimitKindV0::States, std::nullopt, limits_.max_states);
        return result;
      }
      if (all ? used == every : used != 0) result.insert(position);
      for (uint32_t i = 0; i < items.size(); ++i) {
        if (used & (uint64_t{1} << i)) continue;
        const auto [found, fresh] = ends.try_emplace({i, position});
        if (fresh) *found = match_expression(items[i], components, position, depth);
        found->for_each([&, position = position, used = used](uint32_t end) {
          if (end > position || (all && end == position))
            pending.emplace_back(end, used | (uint64_t{1} << i));
        });
      }
    }
    return result;
  }

  Set match_repeat(const VdsExpression& repeat, Components components, uint32_t start,
                   uint32_t depth) {
    const auto count = static_cast<uint64_t>(components.size());
    const uint64_t bound = repeat.max.value_or(count + 1);
    Set result;
    if (repeat.min == 0) result.insert(start);
    Set current = single<Set>(start);
    for (uint64_t iteration = 1; iteration <= bound; ++iteration) {
      Set next;
      current.for_each([&](uint32_t position) {
        uint32_t from = position;
        if (repeat.comma_separated && iteration >= 2) {
          if (position >= count || components[position].kind != CssValueComponentKindV0::Comma)
            return;
          ++from;
        }
        match_expression(repeat.items.front(), components, from, depth).for_each([&](uint32_t end) {
          if (end > from) next.insert(end);  // each repetition consumes something
        });
      });
      next = cap_states(std::move(next));
      if (next.empty()) break;
      if (iteration >= repeat.min) result.unite(next);
      current = std::move(next);
    }
    return result;
  }

  const SpecGrammarRegistryV0& registry_;
  MatchLimits limits_;
  bool use_pinned_cache_ = false;
  bool accept_standard_functions_ = false;
  bool shares_resolutions_ = false;    // resolutions go to the process-wide cache
  bool skips_ = false;                 // nodes that cannot start here are skipped
  bool expression_is_pinned_ = false;  // the matched expression lives for the process
  std::optional<MatchStop> stop_;
  uint32_t steps_ = 0;
  uint32_t nesting_ = 0;  // `match_expression` calls open on the stack
  /// Keyed by the reference node's name, which outlives the match: it lives
  /// in the caller's expression or in a grammar this cache holds.
  std::map<std::pair<VdsReferenceKind, std::string_view>, ResolvedReference> reference_cache_;
  /// Made on first use: matches of pinned expressions never need it, and
  /// clearing its slots would cost them more than some whole matches.
  std::optional<NodeMemo<ResolvedReference, 64>> memo_;
  struct DeclaredSlot {
    const CssValueComponentV0* component = nullptr;
    std::optional<DeclaredValueClassV0> declared;
  };
  std::array<DeclaredSlot, 8> declared_memo_;
  struct NameBitSlot {
    const CssValueComponentV0* component = nullptr;
    uint64_t bit = 0;
  };
  std::array<NameBitSlot, 8> name_bit_memo_;
};

struct PinnedCache {
  std::shared_mutex mutex;
  std::unordered_map<std::string, PinnedVdsExpression> entries;  // GUARDED_BY(mutex)
};

PinnedCache& pinned_cache() {
  static PinnedCache cache;
  return cache;
}

}  // namespace

PinnedVdsExpression cached_pinned_vds_expression(std::string_view syntax) {
  PinnedCache& cache = pinned_cache();
  const std::string key(syntax);
  {
    std::shared_lock lock(cache.mutex);
    if (const auto found = cache.entries.find(key); found != cache.entries.end())
      return found->second;
  }
  PinnedVdsExpression parsed;
  if (VdsParseResult result = VdsParser::parse(syntax);
      auto* expression = std::get_if<VdsExpression>(&result)) {
    parsed = std::make_shared<const VdsExpression>(std::move(*expression));
  } else {
    parsed = std::get<VdsParseError>(std::move(result));
  }
  std::unique_lock lock(cache.mutex);
  return cache.entries.try_emplace(key, std::move(parsed)).first->second;
}

namespace {

template <class Set>
CssValueValidationV0 match_with(std::string_view syntax, Components components,
                                const SpecGrammarRegistryV0& registry, MatchLimits limits,
                                const VdsExpression& expression, bool use_pinned_cache,
                                bool accept_standard_functions, bool expression_is_pinned) {
  MatchContext<Set> context(registry, limits, use_pinned_cache, accept_standard_functions,
                            expression_is_pinned);
  const auto count = static_cast<uint32_t>(components.size());
  // One record, filled in whatever the outcome, so that it is returned
  // without a move: its strings are moved one by one otherwise.
  CssValueValidationV0 validation;
  validation.syntax.assign(syntax);
  if (context.match_expression(expression, components, 0, 0).contains(count)) {
    validation.kind = CssValueValidationV0::Kind::Matched;
    validation.component_count = count;
    return validation;
  }
  const std::optional<MatchStop>& stop = context.stop();
  if (stop && stop->kind == MatchStop::Kind::Defect) {
    validation.kind = CssValueValidationV0::Kind::Defect;
    validation.offset = stop->offset;
    validation.code = stop->code;
    validation.message = stop->message;
    return validation;
  }
  if (!components.empty()) {
    validation.span_start = components.front().start;
    validation.span_end = components.back().end;
  }
  validation.kind = CssValueValidationV0::Kind::Rejected;
  if (stop) {
    validation.kind = CssValueValidationV0::Kind::Inconclusive;
    validation.limit_kind = stop->limit_kind;
    validation.limit = stop->limit;
    validation.label = stop->label;
  }
  return validation;
}

}  // namespace

CssValueValidationV0
match_components_with_expression(std::string_view syntax, Components components,
                                 const SpecGrammarRegistryV0& registry, MatchLimits limits,
                                 const VdsExpression& expression, bool use_pinned_cache,
                                 bool accept_standard_functions, bool expression_is_pinned) {
  return longest_component_list(components) < 64
             ? match_with<SmallPositionSet>(syntax, components, registry, limits, expression,
                                            use_pinned_cache, accept_standard_functions,
                                            expression_is_pinned)
             : match_with<PositionSet>(syntax, components, registry, limits, expression,
                                       use_pinned_cache, accept_standard_functions,
                                       expression_is_pinned);
}

CssValueValidationV0 match_css_value_grammar_components_with_expression_v0(
    std::string_view syntax, Components components, const SpecGrammarRegistryV0& registry,
    MatchLimits limits, const VdsExpression& expression, bool use_pinned_cache) {
  return match_components_with_expression(syntax, components, registry, limits, expression,
                                          use_pinned_cache, false, false);
}

CssValueValidationV0 grammar_defect(std::string_view syntax, uint32_t offset, std::string_view code,
                                    std::string_view message) {
  CssValueValidationV0 validation;
  validation.kind = CssValueValidationV0::Kind::Defect;
  validation.syntax = std::string(syntax);
  validation.offset = offset;
  validation.code = std::string(code);
  validation.message = std::string(message);
  return validation;
}

bool is_unitless_zero(const CssValueComponentV0& component) {
  if (component.kind != CssValueComponentKindV0::Number) return false;
  const auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(component.text);
  return number && number->unit.empty() && number->value == 0;
}

NumericRange::NumericRange(std::optional<std::string> min, std::optional<std::string> max)
    : min_(std::move(min)), max_(std::move(max)) {
  const auto value = [](const std::optional<std::string>& text) -> std::optional<double> {
    return text ? zavel_value_lattice::number::parse_decimal(*text) : std::nullopt;
  };
  min_value_ = value(min_);
  max_value_ = value(max_);
}

bool numeric_range_accepts(const std::optional<NumericRange>& range, std::string_view text) {
  if (!range) return true;
  const auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(text);
  return number && range->accepts(number->value);
}

bool is_deferred_css_function_name(std::string_view name) {
  static constexpr std::string_view DEFERRED[] = {"var", "env", "attr", "calc",
                                                  "min", "max", "clamp"};
  return std::find(std::begin(DEFERRED), std::end(DEFERRED), name) != std::end(DEFERRED);
}

std::span<const std::string> recognized_standard_function_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const zavel_spec_audit::SpecGrammarEntryV0& entry :
         zavel_spec_audit::spec_grammar_registry().entries("functions")) {
      if (entry.boundary.classification !=
              zavel_spec_audit::SpecGrammarBoundaryClassificationV0::InBoundary ||
          !entry.name.ends_with("()")) {
        continue;
      }
      std::string name = entry.name.substr(0, entry.name.size() - 2);
      if (name.starts_with('-') || is_deferred_css_function_name(name)) continue;
      out.push_back(std::move(name));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }();
  return names;
}

bool is_recognized_standard_function_name(std::string_view name) {
  const std::span<const std::string> names = recognized_standard_function_names();
  return std::binary_search(names.begin(), names.end(), name, std::less<>());
}

}  // namespace zavel_abstract_value::value_grammar
