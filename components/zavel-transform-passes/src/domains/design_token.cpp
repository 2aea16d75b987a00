#include "zavel-transform-passes/src/domains/design_token.hpp"

#include "base/src/fnv1a.hpp"
#include "green_tree/src/arena.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/css_modules_values.hpp"
#include "zavel-transform-passes/src/helpers/caller_values.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <tuple>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zavel_transform_passes::domains::design_token {
namespace {

using helpers::ir_transaction::declaration_rewrite_span;
using helpers::ir_transaction::TransformIrSourceReplacementV0;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;
using zavel_transform_cst::transform_ir::IrDeclarationRewriteV0;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::is_text_range;
namespace functions = zavel_value_lattice::functions;

constexpr std::string_view PASS_ID = "design-token-routing";
constexpr uint8_t AT_RULE_TARGET = 1;

// Bounds on routing one value: nested routes, steps and the text written.
constexpr std::size_t MAX_ROUTE_DEPTH = 32;
constexpr std::size_t MAX_ROUTING_STEPS = std::size_t{1} << 20;
constexpr std::size_t MAX_ROUTED_BYTES = 64 * 1024;

constexpr std::array<std::string_view, 4> ROUTED_PRELUDE_AT_KEYWORDS = {
    "@media", "@supports", "@container", "@custom-media"};

bool is_custom_property_name(std::string_view name) {
  return name.size() > 2 && name.starts_with("--");
}

// The hash of a token name in the route table. Every reference looks its
// name up, and the names are short: FNV-1a reads them in a few steps.
std::size_t name_hash(std::string_view name) {
  base::Fnv1a64 hash;
  hash.add(name);
  return static_cast<std::size_t>(hash.state ^ (hash.state >> 32));
}

// Whether the "(" at `open` of `text` follows `name` (in lower case), in
// any case. Every declaration that calls a function asks, so the bytes are
// folded here rather than through a keyword text.
bool follows_name(std::string_view text, std::size_t open, std::string_view name) {
  if (open < name.size()) return false;
  const std::size_t from = open - name.size();
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (zavel_syntax::keyword::fold_ascii(text[from + i]) != name[i]) return false;
  }
  return true;
}

// Whether `text` may hold a call of var(): a "(" after "var" in any case.
// Most declarations call no function at all, and memchr tells that at once.
bool may_call_var(std::string_view text) {
  for (std::size_t open = text.find('('); open != std::string_view::npos;
       open = text.find('(', open + 1)) {
    if (follows_name(text, open, "var")) return true;
  }
  return false;
}

// Whether `byte` continues a name, so that "var(" after it is no call of var.
bool continues_name(char byte) {
  return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '_' || static_cast<unsigned char>(byte) >= 0x80 || byte == '\\';
}

// Whether `value` calls a function other than var() whose arguments the
// parser checks (calc's count, color-mix's head). Those checks wait while a
// substitution stands among the arguments, so a value routed into them is
// read again.
bool calls_checked_function(std::string_view value) {
  for (std::size_t open = value.find('('); open != std::string_view::npos;
       open = value.find('(', open + 1)) {
    std::size_t start = open;
    while (start > 0 && continues_name(value[start - 1])) --start;
    const std::string_view name = value.substr(start, open - start);
    if (!name.empty() && !CssKeywordText(name).equals("var") &&
        zavel_parser::syntax_helpers::function_traits(name).has_argument_checks) {
      return true;
    }
  }
  return false;
}

// Scans look closer only at a few bytes; a table tells them from the
// others in one step each.
using ByteTable = std::array<bool, 256>;

constexpr ByteTable byte_table(std::string_view bytes, bool non_ascii = false) {
  ByteTable table{};
  for (const char byte : bytes) table[static_cast<unsigned char>(byte)] = true;
  for (std::size_t byte = 0x80; non_ascii && byte < table.size(); ++byte) table[byte] = true;
  return table;
}

bool is_in(const ByteTable& table, char byte) { return table[static_cast<unsigned char>(byte)]; }

// What makes a call's arguments more than its commas can split.
constexpr ByteTable NESTING_BYTES = byte_table("\"'()[]{}", true);

// The index of the ")" that closes a call whose arguments begin at `from`,
// when nothing nested stands before it: no string, bracket or non-ASCII
// byte, as in most calls. None otherwise.
std::optional<std::size_t> flat_call_end(std::string_view value, std::size_t from) {
  for (; from < value.size(); ++from) {
    if (!is_in(NESTING_BYTES, value[from])) continue;
    if (value[from] == ')') return from;
    return std::nullopt;
  }
  return std::nullopt;
}

// The index of the first byte of `text` at or after `from` that is one of
// `Bytes`, or the size of `text` when there is none. Where SSE2 is there a
// text of sixteen bytes or more is compared sixteen bytes at a time, its
// last block overlapping the one before; shorter ones go through a table.
template <char... Bytes> std::size_t next_byte_of(std::string_view text, std::size_t from) {
  static constexpr char BYTES[] = {Bytes...};
  static constexpr ByteTable TABLE = byte_table(std::string_view(BYTES, sizeof BYTES));
  if (from >= text.size()) return text.size();
#if defined(__SSE2__)
  if (text.size() >= 16) {
    const auto hits = [&](std::size_t at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      __m128i found = _mm_setzero_si128();
      ((found = _mm_or_si128(found, _mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)))), ...);
      return static_cast<unsigned>(_mm_movemask_epi8(found));
    };
    for (; from + 16 <= text.size(); from += 16) {
      if (const unsigned mask = hits(from)) return from + std::countr_zero(mask);
    }
    if (from == text.size()) return from;
    const std::size_t last = text.size() - 16;
    const unsigned mask = hits(last) >> (from - last);
    return mask != 0 ? from + std::countr_zero(mask) : text.size();
  }
#endif
  while (from < text.size() && !is_in(TABLE, text[from])) ++from;
  return from;
}

// Where a comment opens outside quoted strings: "/*", or in the dialects
// with line comments "//"; also where a brace stands, when `braces` is set.
bool holds_comment_or_brace(std::string_view text, StyleDialect dialect, bool braces) {
  const auto next = [&](std::size_t from) {
    return next_byte_of<'"', '\'', '/', '{', '}'>(text, from);
  };
  for (std::size_t at = next(0); at < text.size(); at = next(at + 1)) {
    const char byte = text[at];
    if (byte == '"' || byte == '\'') {
      at = helpers::values::quoted_string_close(text, at);
      continue;
    }
    if (byte == '{' || byte == '}') {
      if (braces) return true;
      continue;
    }
    if (at + 1 == text.size()) continue;
    if (text[at + 1] == '*') return true;
    if (text[at + 1] == '/' && dialect != StyleDialect::Css) return true;
  }
  return false;
}

// Routes values one after another, reusing its buffers: the state of one
// routing (the names being followed, the budget) starts afresh with each.
class Router {
public:
  explicit Router(const DesignTokenRoutes& routes) : routes_(routes) {}

  // Appends `value` with its routed references to `out` and answers true;
  // answers false with `out` as it was when nothing was routed or a bound
  // was passed. `value` must not view `out`.
  bool route(std::string_view value, std::optional<std::string_view> excluded, std::string& out) {
    start(excluded);
    const std::size_t base = out.size();
    if (route_references(value, 0, out) && !exhausted_) return true;
    out.resize(base);
    return false;
  }

  bool resolve(std::string_view value, std::optional<std::string_view> excluded,
               std::set<std::string, std::less<>>& visited, std::string& out) {
    start(excluded);
    const std::size_t base = out.size();
    if (resolve_further(value, visited, 0, out) && !exhausted_) return true;
    out.resize(base);
    return false;
  }

private:
  void start(std::optional<std::string_view> excluded) {
    excluded_ = excluded;
    steps_ = 0;
    exhausted_ = false;
    following_.clear();
  }

  bool spend(std::size_t steps) {
    steps_ += steps;
    if (steps_ > MAX_ROUTING_STEPS) exhausted_ = true;
    return !exhausted_;
  }

  // The route for `name`, unless it is the excluded name.
  std::optional<DesignTokenRoutes::Route> route_of(std::string_view name) const {
    if (!is_custom_property_name(name) || name == excluded_) return std::nullopt;
    return routes_.find_route(name);
  }

  // A reference inside a routed value is not routed again while that value
  // is being followed: it would lead round the same cycle for ever.
  std::optional<DesignTokenRoutes::Route> routable(std::string_view name) const {
    std::optional<DesignTokenRoutes::Route> route = route_of(name);
    if (route && following_.contains(name)) return std::nullopt;
    return route;
  }

  // Appends `value` routed to `out` when a reference in it was routed;
  // otherwise leaves `out` as it was.
  bool route_references(std::string_view value, std::size_t depth, std::string& out) {
    if (depth > MAX_ROUTE_DEPTH || !spend(value.size() + 1)) return false;
    const std::size_t base = out.size();
    std::size_t copied = 0;
    bool routed = false;
    for (std::size_t at = 0; at < value.size() && !exhausted_;) {
      // Only quotes, escapes and a "v" that may open "var(" matter.
      at = next_byte_of<'"', '\'', '\\', 'v', 'V'>(value, at);
      if (at == value.size()) break;
      const char byte = value[at];
      if (byte == '"' || byte == '\'') {
        at = helpers::values::quoted_string_close(value, at) + 1;
        continue;
      }
      if (byte == '\\') {
        at += 2;
        continue;
      }
      if (value.size() - at < 4 || value[at + 3] != '(' || !follows_name(value, at + 3, "var") ||
          (at > 0 && continues_name(value[at - 1]))) {
        ++at;
        continue;
      }
      // Most calls hold nothing nested: their first ")" closes them.
      const std::optional<std::size_t> flat_close = flat_call_end(value, at + 4);
      const std::optional<std::size_t> close =
          flat_close ? flat_close : functions::matching_function_call_end(value, at + 3);
      // The text before the call goes first, for the replacement to follow;
      // it stays written when the call is not routed, so that a value of
      // many unrouted calls copies each byte once.
      if (at > copied) out.append(value.substr(copied, at - copied));
      copied = at;
      const std::size_t before = out.size();
      if (!close ||
          !route_call(value.substr(at, *close + 1 - at), flat_close.has_value(), depth, out)) {
        out.resize(before);
        ++at;
        continue;
      }
      if (out.size() - base > MAX_ROUTED_BYTES) {
        exhausted_ = true;
        break;
      }
      routed = true;
      at = *close + 1;
      copied = at;
    }
    if (!routed || exhausted_) {
      out.resize(base);
      return false;
    }
    if (copied < value.size()) out.append(value.substr(copied));
    return true;
  }

  // Appends the routed text of one whole `var(...)` call, when it is routed.
  // `flat` tells that its arguments hold nothing nested.
  bool route_call(std::string_view call, bool flat, std::size_t depth, std::string& out) {
    const std::vector<std::string_view>* arguments =
        call_arguments(call.substr(4, call.size() - 5), flat);
    if (!arguments || arguments->empty()) return false;
    const std::string_view name = arguments->front();
    const std::optional<DesignTokenRoutes::Route> route = routable(name);
    if (!route) return false;
    const std::string_view value = route->value;
    if (!route->may_reference) {
      // No var() call can stand in the value: following it would only read
      // it once, which is all it costs here; a fallback is dropped.
      if (depth + 2 <= MAX_ROUTE_DEPTH) spend(value.size() + 1);
      out += value;
      return true;
    }
    if (arguments->size() > 1) {
      if (const auto target = parse_single_custom_property_var_reference(value)) {
        // Joined before routing it: routing reads the arguments again.
        std::string fallback;
        for (std::size_t i = 1; i < arguments->size(); ++i) {
          if (i > 1) fallback += ", ";
          fallback += (*arguments)[i];
        }
        out.append("var(").append(*target).append(", ");
        if (!route_references(fallback, depth + 1, out)) out += fallback;
        out += ')';
        return true;
      }
    }
    const auto followed = following_.emplace(name).first;
    std::set<std::string, std::less<>> visited;
    if (!resolve_further(value, visited, depth + 1, out)) out += value;
    following_.erase(followed);
    return true;
  }

  // Appends what `value` resolves to, when anything is to follow.
  bool resolve_further(std::string_view value, std::set<std::string, std::less<>>& visited,
                       std::size_t depth, std::string& out) {
    // A chain of single references is followed in a loop; the text it ends
    // at, when that is no single reference, has its references routed.
    std::optional<std::string_view> reached;
    std::vector<std::string> chain;
    std::string_view current = value;
    std::optional<std::string_view> next;
    while ((next = parse_single_custom_property_var_reference(current))) {
      const std::optional<DesignTokenRoutes::Route> routed = route_of(*next);
      if (!routed || !spend(1) || !visited.emplace(*next).second) break;
      chain.emplace_back(*next);
      current = routed->value;
      reached = current;
    }
    bool resolved = false;
    if (!next) {
      // A name of the chain may be followed already, further out (a route
      // that leads back to one being followed); only the names added here
      // are taken out again, or the outer one would lose its place.
      std::vector<std::set<std::string, std::less<>>::iterator> added;
      for (const std::string& name : chain) {
        const auto [at, inserted] = following_.insert(name);
        if (inserted) added.push_back(at);
      }
      resolved = route_references(current, depth + 1, out);
      for (const auto at : added) following_.erase(at);
    }
    for (const std::string& name : chain) visited.erase(name);
    if (!resolved && reached) {
      out += *reached;
      resolved = true;
    }
    return resolved;
  }

  // The top-level arguments of a call's `inner` text as
  // `split_top_level_value_arguments` reads them, into `arguments_`; none
  // when it refuses them. A `flat` text (ASCII bytes that open no string or
  // bracket, most calls) splits at its commas alone and needs no scan of
  // nesting.
  const std::vector<std::string_view>* call_arguments(std::string_view inner, bool flat) {
    arguments_.clear();
    if (!flat) {
      const auto segments = zavel_value_lattice::split_top_level_value_arguments(inner, 0);
      if (!segments) return nullptr;
      for (const auto& segment : *segments) arguments_.push_back(segment.text);
      return &arguments_;
    }
    for (std::size_t start = 0;;) {
      const std::size_t comma = inner.find(',', start);
      const std::string_view argument = trim_white_space(
          inner.substr(start, comma == std::string_view::npos ? inner.npos : comma - start));
      if (argument.empty()) return nullptr;  // an empty argument is refused
      arguments_.push_back(argument);
      if (comma == std::string_view::npos) return &arguments_;
      start = comma + 1;
    }
  }

  const DesignTokenRoutes& routes_;
  std::optional<std::string_view> excluded_;
  std::vector<std::string_view> arguments_;
  std::set<std::string, std::less<>> following_;
  std::size_t steps_ = 0;
  bool exhausted_ = false;
};

// `declaration_value_without_important` for a value already trimmed.
std::optional<std::string_view> value_without_important(std::string_view trimmed) {
  // Both markers end in "t"; most values do not.
  if (trimmed.empty() || zavel_syntax::keyword::fold_ascii(trimmed.back()) != 't') {
    return std::nullopt;
  }
  constexpr std::string_view MARKER = "!important";
  if (trimmed.size() >= MARKER.size() &&
      CssKeywordText(trimmed.substr(trimmed.size() - MARKER.size())).equals(MARKER)) {
    return trim_white_space(trimmed.substr(0, trimmed.size() - MARKER.size()));
  }
  constexpr std::string_view SPACED = "! important";
  if (trimmed.size() >= SPACED.size() &&
      CssKeywordText(trimmed.substr(trimmed.size() - SPACED.size())).equals(SPACED)) {
    return trim_white_space(trimmed.substr(0, trimmed.size() - SPACED.size()));
  }
  return std::nullopt;
}

// A declaration node's text read for routing.
struct DeclarationView {
  // As written: the IR places a rewritten declaration's value through the
  // text it shares with the old one, which a respelt property would cut.
  std::string_view property{};
  std::string_view value{};
  uint64_t start = 0;  // the trimmed text, from the node's start
  uint64_t end = 0;
  bool important = false;
};

std::optional<DeclarationView> declaration_view(std::string_view text, StyleDialect dialect) {
  const std::string_view trimmed = trim_white_space(text);
  std::string_view body = trimmed;
  while (!body.empty() && body.back() == ';')
    body = trim_white_space(body.substr(0, body.size() - 1));
  if (holds_comment_or_brace(body, dialect, true)) return std::nullopt;
  const std::size_t colon = body.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view property = trim_white_space(body.substr(0, colon));
  const std::string_view value = trim_white_space(body.substr(colon + 1));
  if (property.empty() || value.empty()) return std::nullopt;
  DeclarationView view{.property = property,
                       .value = value,
                       .start = static_cast<uint64_t>(trimmed.data() - text.data())};
  view.end = view.start + trimmed.size();
  if (const auto without = value_without_important(value)) {
    view.value = *without;
    view.important = true;
  }
  return view;
}

// The prelude of a routed at-rule node: from its keyword's end to the first
// ";" or "{" outside strings and comments, or the node's end.
std::optional<std::pair<uint64_t, uint64_t>> prelude_span(std::string_view source,
                                                          const IrNodeV0& node) {
  const auto keyword =
      css_modules_values::ir_at_rule_keyword_with_end(source, node.start, node.end);
  if (!keyword || !at_rule_prelude_can_route_design_tokens(keyword->first)) return std::nullopt;
  for (uint64_t at = keyword->second; at < node.end; ++at) {
    const char byte = source[at];
    if (byte == '"' || byte == '\'') {
      at = helpers::values::quoted_string_close(source.substr(0, node.end), at);
    } else if (byte == '/' && at + 1 < node.end && source[at + 1] == '*') {
      const std::size_t close = source.substr(0, node.end).find("*/", at + 2);
      at = close == std::string_view::npos ? node.end : close + 1;
    } else if (byte == ';' || byte == '{') {
      return std::pair(keyword->second, at);
    }
  }
  return std::pair(keyword->second, node.end);
}

// A hash of a text read eight bytes at a time, the last eight overlapping
// the ones before: for the texts of a sheet, which are longer than names.
uint32_t text_hash(std::string_view text) {
  constexpr uint64_t MULTIPLIER = 0x9E3779B97F4A7C15;
  const auto load = [&]<typename Word>(std::size_t at, Word) {
    Word word;
    std::memcpy(&word, text.data() + at, sizeof word);
    return uint64_t{word};
  };
  const std::size_t size = text.size();
  uint64_t hash = size * MULTIPLIER;
  const auto mix = [&](uint64_t word) {
    hash = (hash ^ word) * MULTIPLIER;
    hash ^= hash >> 29;
  };
  if (size >= 8) {
    for (std::size_t at = 0; at + 8 < size; at += 8) mix(load(at, uint64_t{}));
    mix(load(size - 8, uint64_t{}));
  } else if (size >= 4) {
    mix(load(0, uint32_t{}) | load(size - 4, uint32_t{}) << 32);
  } else if (size > 0) {
    mix(uint64_t{static_cast<unsigned char>(text[0])} |
        uint64_t{static_cast<unsigned char>(text[size / 2])} << 8 |
        uint64_t{static_cast<unsigned char>(text[size - 1])} << 16);
  }
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// What the text of a declaration node plans: the new text of its trimmed
// span, and how much of the node's text stays before and after it; an
// empty `routed` when nothing is routed. The text itself follows the plan
// in memory.
struct PlannedDeclaration {
  std::string_view routed{};
  uint64_t kept_lead = 0;
  uint64_t kept_tail = 0;
};

// The distinct declaration texts of a sheet and their plans. Some sheets
// repeat most of their declaration texts and others hardly any, so a text
// costs one slot of an open-addressed table, grown at half full, and a plan
// in an arena with a copy of the text right behind it and the routed text
// after that: a node is compared with that copy, in the line its plan
// starts, rather than with the text's first occurrence somewhere in a large
// source, and its rewrite views the routed text without owning it.
class DeclarationPlans {
public:
  // The plan of `text` (whose `text_hash` is `hash`), and whether it was
  // added now, empty.
  std::pair<PlannedDeclaration*, bool> find_or_add(std::string_view text, uint32_t hash) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      Slot& at = slots_[slot];
      if (at.plan == nullptr) {
        at = {hash, static_cast<uint32_t>(text.size()), add(text)};
        ++size_;
        return {at.plan, true};
      }
      if (at.hash == hash && at.size == text.size() && text_of(at.plan, text.size()) == text) {
        return {at.plan, false};
      }
    }
  }

  // Brings the slot of a text with `hash` closer, for a lookup soon.
  void prefetch(uint32_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }

  // Brings the plan in the first slot of `hash` closer, once that slot is.
  void prefetch_plan(uint32_t hash) const {
    if (const PlannedDeclaration* plan = slots_[hash & (slots_.size() - 1)].plan) {
      __builtin_prefetch(plan);
    }
  }

  // A copy of `text` that lives as long as the plans.
  std::string_view copy(std::string_view text) {
    if (text.empty()) return {};
    char* bytes = static_cast<char*>(arena_.allocate(text.size(), 1));
    std::memcpy(bytes, text.data(), text.size());
    return {bytes, text.size()};
  }

  // The text of `plan`, of `size` bytes.
  static std::string_view text_of(const PlannedDeclaration* plan, std::size_t size) {
    return {reinterpret_cast<const char*>(plan + 1), size};
  }

private:
  // A text of up to 4 GiB; the size tells most texts of one hash apart
  // without reading their plans.
  struct Slot {
    uint32_t hash = 0;
    uint32_t size = 0;
    PlannedDeclaration* plan = nullptr;  // none when empty
  };

  PlannedDeclaration* add(std::string_view text) {
    void* bytes =
        arena_.allocate(sizeof(PlannedDeclaration) + text.size(), alignof(PlannedDeclaration));
    auto* plan = new (bytes) PlannedDeclaration{};
    std::memcpy(plan + 1, text.data(), text.size());
    return plan;
  }

  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& moved : old) {
      if (moved.plan == nullptr) continue;
      std::size_t slot = moved.hash & mask;
      while (slots_[slot].plan != nullptr) slot = (slot + 1) & mask;
      slots_[slot] = moved;
    }
  }

  green_tree::Arena arena_;
  std::vector<Slot> slots_ = std::vector<Slot>(64);
  std::size_t size_ = 0;
};

// Whether every url() of `value` still stands in `routed`. The IR keeps a
// node for each url() of a declaration, and printing places that node in
// the declaration's new text; a route that drops one (a fallback holding
// it) would fail the commit, and with it every other route of the sheet.
bool keeps_every_url(std::string_view value, std::string_view routed) {
  for (std::size_t open = value.find('('); open != std::string_view::npos;
       open = value.find('(', open + 1)) {
    if (!follows_name(value, open, "url")) continue;
    const std::optional<std::size_t> close = functions::matching_function_call_end(value, open);
    if (!close) return false;
    if (routed.find(value.substr(open - 3, *close + 4 - open)) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

// The declaration rewrites of a sheet, by span, with the plans whose texts
// they view, and whether the sheet has a live at-rule (whose prelude may be
// routed after them).
struct DeclarationRewrites {
  DeclarationPlans plans;
  std::vector<IrDeclarationRewriteV0> rewrites;
  bool at_rules = false;
};

// How far ahead of the node it reads the planning walk asks for nodes.
constexpr std::size_t NODES_AHEAD = 16;

void plan_declarations(const TransformIrV0& ir, StyleDialect dialect,
                       const DesignTokenRoutes& routes, DeclarationRewrites& out) {
  const std::string_view source = ir.source;
  // One pass over the nodes, which are far larger than what is read of
  // them, gathers the declarations that may route and notes the at-rules;
  // the plans are looked up after it, while the nodes no longer stream
  // through the caches.
  struct Candidate {
    IrNodeIdV0 id = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    const PlannedDeclaration* plan = nullptr;
  };
  std::vector<Candidate> candidates;
  // As many as there are nodes at most: reserved so, the vector is never
  // copied as it grows, and only the pages it fills are touched.
  candidates.reserve(ir.nodes.size());
  const std::size_t count = ir.nodes.size();
  for (IrNodeIdV0 id = 0; id < count; ++id) {
    const IrNodeV0& node = ir.nodes[id];
    // The walk waits on memory more than it computes: the lines of a node
    // some way ahead are asked for now (a node spans two), which the
    // hardware alone does not do soon enough.
    if (id + NODES_AHEAD < count) {
      const auto* ahead = reinterpret_cast<const char*>(&ir.nodes[id + NODES_AHEAD]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + sizeof(IrNodeV0) - 1);
    }
    if (node.deleted) continue;
    if (node.kind == IrNodeKindV0::AtRule) out.at_rules = true;
    if (node.kind != IrNodeKindV0::Declaration || !is_text_range(source, node.start, node.end)) {
      continue;
    }
    // A declaration without a var() call has nothing to route; most have
    // none, and they are told apart before reading them further.
    if (!may_call_var(source.substr(node.start, node.end - node.start))) continue;
    candidates.push_back({.id = id, .start = node.start, .end = node.end});
  }
  if (candidates.empty()) return;

  Router router(routes);
  std::string text;  // the declaration being written, its buffer reused
  // Sheets repeat declarations ("color: var(--brand);" rule after rule),
  // and what one plans follows from its text alone: each distinct text is
  // read and routed once.
  DeclarationPlans& planned = out.plans;
  const auto plan = [&](PlannedDeclaration& plan, std::string_view node_text) {
    const std::optional<DeclarationView> view = declaration_view(node_text, dialect);
    if (!view) return;
    std::optional<std::string_view> excluded;
    if (is_custom_property_name(view->property)) excluded = view->property;
    text.clear();
    text.append(view->property).append(": ");
    if (!router.route(view->value, excluded, text)) return;
    const std::string_view routed = std::string_view(text).substr(view->property.size() + 2);
    if (!keeps_every_url(view->value, routed) ||
        (calls_checked_function(routed) &&
         !helpers::caller_values::value_reads_as_declaration_value(routed, dialect))) {
      return;
    }
    if (view->important) text += "!important";
    text += ';';
    plan.routed = planned.copy(text);
    plan.kept_lead = view->start;
    plan.kept_tail = node_text.size() - view->end;
  };
  const auto text_at = [&](std::size_t k) {
    return source.substr(candidates[k].start, candidates[k].end - candidates[k].start);
  };
  // The table is larger than the nearest caches: each text's slot is asked
  // for some texts ahead of its lookup and the plan it holds half as far
  // ahead, so the lookups wait for memory side by side rather than one
  // after another.
  constexpr std::size_t AHEAD = 16;
  std::array<uint32_t, AHEAD> hashes{};
  for (std::size_t k = 0; k < std::min(AHEAD, candidates.size()); ++k) {
    hashes[k] = text_hash(text_at(k));
    planned.prefetch(hashes[k]);
  }
  // The new plans with the sizes of their texts, in the order of their
  // records in the arena.
  std::vector<std::pair<PlannedDeclaration*, std::size_t>> fresh;
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    const std::string_view node_text = text_at(k);
    const uint32_t hash = hashes[k % AHEAD];
    if (k + AHEAD < candidates.size()) {
      hashes[k % AHEAD] = text_hash(text_at(k + AHEAD));
      planned.prefetch(hashes[k % AHEAD]);
    }
    if (k + AHEAD / 2 < candidates.size()) planned.prefetch_plan(hashes[(k + AHEAD / 2) % AHEAD]);
    const auto [known, added] = planned.find_or_add(node_text, hash);
    if (added) fresh.emplace_back(known, node_text.size());
    candidates[k].plan = known;
  }
  // The new texts are routed after all lookups rather than as each is met,
  // from their copies, which lie one after another: the route table then
  // has the caches to itself.
  for (const auto& [known, size] : fresh) plan(*known, DeclarationPlans::text_of(known, size));
  std::vector<IrDeclarationRewriteV0>& rewrites = out.rewrites;
  rewrites.reserve(candidates.size());
  bool sorted = true;
  for (const Candidate& candidate : candidates) {
    const PlannedDeclaration& known = *candidate.plan;
    if (known.routed.empty()) continue;
    const IrDeclarationRewriteV0 rewrite{.node = candidate.id,
                                         .span = {candidate.start, candidate.end},
                                         .text = known.routed,
                                         .kept_lead = known.kept_lead,
                                         .kept_tail = known.kept_tail};
    // Declarations rarely nest, so node order is mostly span order already.
    if (!rewrites.empty() &&
        declaration_rewrite_span(rewrite) < declaration_rewrite_span(rewrites.back())) {
      sorted = false;
    }
    rewrites.push_back(rewrite);
  }
  if (!sorted) {
    std::ranges::stable_sort(rewrites, [](const auto& a, const auto& b) {
      return declaration_rewrite_span(a) < declaration_rewrite_span(b);
    });
  }
}

std::vector<TransformIrSourceReplacementV0>
plan_preludes(const TransformIrV0& ir, StyleDialect dialect, const DesignTokenRoutes& routes) {
  std::vector<std::tuple<uint64_t, uint64_t, uint64_t>> preludes;  // keyword, prelude start, end
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::AtRule) continue;
    const auto span = prelude_span(ir.source, node);
    if (!span) continue;
    const std::string_view text =
        std::string_view(ir.source).substr(node.start, span->first - node.start);
    const std::size_t keyword = text.find('@');
    if (keyword == std::string_view::npos) continue;
    preludes.emplace_back(node.start + keyword, span->first, span->second);
  }
  std::sort(preludes.begin(), preludes.end());
  Router router(routes);
  std::vector<TransformIrSourceReplacementV0> edits;
  for (const auto& [keyword_start, start, end] : preludes) {
    const std::string_view source = ir.source;
    const std::string_view prelude = source.substr(start, end - start);
    if (holds_comment_or_brace(prelude, dialect, false)) continue;
    // The keyword and the routed prelude, as the rule would read.
    std::string written(source.substr(keyword_start, start - keyword_start));
    if (!router.route(prelude, std::nullopt, written)) continue;
    const bool block = end < source.size() && source[end] == '{';
    if (!helpers::caller_values::at_rule_prelude_reads_cleanly(written, block, dialect)) continue;
    edits.push_back({written.substr(start - keyword_start), start, end, AT_RULE_TARGET});
  }
  return edits;
}

}  // namespace

DesignTokenRoutes::DesignTokenRoutes(std::span<const TransformDesignTokenRouteV0> routes,
                                     StyleDialect dialect) {
  // At most three quarters full: a search meets an empty slot soon, mostly
  // in the cache line it started in.
  std::size_t capacity = 16;
  while (3 * capacity < 4 * routes.size()) capacity *= 2;
  slots_.resize(capacity);
  for (const TransformDesignTokenRouteV0& route : routes) {
    const std::string_view name = trim_white_space(route.token_name);
    const std::string_view value = trim_white_space(route.routed_value);
    if (!is_custom_property_name(name)) continue;
    const std::size_t hash = name_hash(name);
    const std::size_t slot = slot_of(name, hash);
    if (slots_[slot].record != 0) continue;
    // Most route values are colours, lengths and single references, which
    // the byte test takes without lexing them.
    if (!helpers::caller_values::value_is_plain_words(value) &&
        (!helpers::caller_values::caller_value_is_spliceable(value, dialect) ||
         !helpers::caller_values::value_reads_as_declaration_value(value, dialect))) {
      continue;
    }
    const RecordHeader header{.name_size = name.size(),
                              .value_size = value.size(),
                              .may_reference = value.find_first_of("vV") != std::string_view::npos};
    slots_[slot] = {.hash = static_cast<uint32_t>(hash),
                    .name_size = static_cast<uint32_t>(name.size()),
                    .record = records_.size() + 1};
    records_.append(reinterpret_cast<const char*>(&header), sizeof header);
    records_.append(name).append(value);
    ++size_;
  }
}

std::string_view DesignTokenRoutes::name_at(uint64_t record) const {
  RecordHeader header;
  std::memcpy(&header, records_.data() + record - 1, sizeof header);
  return std::string_view(records_).substr(record - 1 + sizeof header, header.name_size);
}

DesignTokenRoutes::Route DesignTokenRoutes::route_at(uint64_t record) const {
  RecordHeader header;
  std::memcpy(&header, records_.data() + record - 1, sizeof header);
  return {.value = std::string_view(records_).substr(record - 1 + sizeof header + header.name_size,
                                                     header.value_size),
          .may_reference = header.may_reference};
}

std::size_t DesignTokenRoutes::slot_of(std::string_view name, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const Slot& at = slots_[slot];
    if (at.record == 0) return slot;
    if (at.hash == static_cast<uint32_t>(hash) &&
        at.name_size == static_cast<uint32_t>(name.size()) && name_at(at.record) == name) {
      return slot;
    }
  }
}

std::optional<DesignTokenRoutes::Route> DesignTokenRoutes::find_route(std::string_view name) const {
  const Slot& slot = slots_[slot_of(name, name_hash(name))];
  if (slot.record == 0) return std::nullopt;
  return route_at(slot.record);
}

std::optional<std::string_view> DesignTokenRoutes::find(std::string_view name) const {
  const std::optional<Route> route = find_route(name);
  if (!route) return std::nullopt;
  return route->value;
}

std::optional<std::string>
route_design_token_references_in_value(std::string_view value, const DesignTokenRoutes& routes,
                                       std::optional<std::string_view> excluded) {
  std::string routed;
  if (!Router(routes).route(value, excluded, routed)) return std::nullopt;
  return routed;
}

std::optional<std::string>
resolve_nested_design_token_route_value(std::string_view value, const DesignTokenRoutes& routes,
                                        std::optional<std::string_view> excluded,
                                        std::set<std::string, std::less<>>& visited) {
  std::string resolved;
  if (!Router(routes).resolve(value, excluded, visited, resolved)) return std::nullopt;
  return resolved;
}

std::optional<std::string_view> parse_single_custom_property_var_reference(std::string_view text) {
  const std::optional<std::string_view> inner =
      functions::parse_whole_function_value_inner(text, "var");
  if (!inner) return std::nullopt;
  const auto arguments = zavel_value_lattice::split_top_level_value_arguments(*inner, 0);
  if (!arguments || arguments->size() != 1) return std::nullopt;
  const std::string_view name = trim_white_space(*inner);
  if (!is_custom_property_name(name)) return std::nullopt;
  return name;
}

std::optional<std::string_view> declaration_value_without_important(std::string_view value) {
  return value_without_important(trim_white_space(value));
}

bool at_rule_prelude_can_route_design_tokens(std::string_view at_keyword) {
  const CssKeywordText keyword(at_keyword);
  return std::ranges::any_of(ROUTED_PRELUDE_AT_KEYWORDS,
                             [&](std::string_view name) { return keyword.equals(name); });
}

IrHelperResult<uint64_t> route_design_token_values_with_ir_transaction_on_ir(
    TransformIrV0& ir, StyleDialect dialect, std::span<const TransformDesignTokenRouteV0> routes) {
  // Where the parser recovered, an edit may change how the text around it
  // reads; such a sheet is left as written.
  if (ir.parse_error_count != 0 || !ir.parse_error_spans.empty()) return 0;
  const DesignTokenRoutes index(routes, dialect);
  if (index.empty()) return 0;
  // A prelude and a declaration inside its block cannot be replaced in one
  // transaction (the rule's new text would have to place the changed
  // declaration), so the declarations go first and the preludes are read
  // again from the text they left. Each commit leaves the IR as it was when
  // it fails; a failing prelude commit puts back the IR from before the
  // declarations, which is copied only when there are at-rules whose
  // preludes could be routed: value edits add no node, so without an
  // at-rule before them there is none after.
  using helpers::ir_transaction::OnPrintingFailure;
  DeclarationRewrites declarations;
  plan_declarations(ir, dialect, index, declarations);
  const bool may_route_preludes = declarations.at_rules;
  std::optional<TransformIrV0> before;
  uint64_t total = 0;
  if (!declarations.rewrites.empty()) {
    if (may_route_preludes) before = ir;
    const auto rewritten = helpers::ir_transaction::rewrite_ir_declarations_in_ir(
        ir, PASS_ID, declarations.rewrites, OnPrintingFailure::RestoreIr);
    if (!rewritten) return rewritten;
    total = *rewritten;
  }
  if (!may_route_preludes) return total;
  const std::vector<TransformIrSourceReplacementV0> prelude_edits =
      plan_preludes(ir, dialect, index);
  if (prelude_edits.empty()) return total;
  const auto preludes = helpers::ir_transaction::replace_ir_node_spans_in_ir(
      ir, PASS_ID, prelude_edits, OnPrintingFailure::RestoreIr);
  if (!preludes) {
    if (before) ir = std::move(*before);
    return preludes;
  }
  return total + *preludes;
}

}  // namespace zavel_transform_passes::domains::design_token
