#include "zavel-transform-passes/src/domains/css_modules_values.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"
#include "zavel-transform-passes/src/helpers/caller_values.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/color_names.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace zavel_transform_passes::domains::css_modules_values {
namespace {

using helpers::css_modules_imports::collect_static_css_modules_value_import_statements;
using helpers::css_modules_values::collect_static_local_css_modules_value_definitions;
using helpers::css_modules_values::is_comment_kind;
using helpers::source_rewrite::SourceReplacementView;
using runtime::lex_cache::LexToken;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::AsciiLowerCased;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;

// A composed value this long is no value anyone wrote: definitions that use
// each other twice over would otherwise double it at every step. Chains of
// definitions deeper than this are not resolved, which bounds the stack.
constexpr std::size_t MAX_RESOLVED_VALUE_BYTES = 64 * 1024;
constexpr std::size_t MAX_RESOLUTION_DEPTH = 256;

// The units a static number may carry, lower-cased.
constexpr std::array<std::string_view, 19> LITERAL_UNITS = {
    "%",  "s",  "ch", "cm",  "em",  "fr",   "in",   "ms",   "pc",  "pt",
    "px", "vh", "vw", "deg", "rem", "dppx", "turn", "vmax", "vmin"};

// Media feature names, lower-cased: in a prelude they name a feature, never
// a @value.
constexpr std::array<std::string_view, 30> MEDIA_FEATURE_NAMES = {
    "grid",
    "color",
    "hover",
    "width",
    "height",
    "update",
    "pointer",
    "any-hover",
    "scripting",
    "block-size",
    "monochrome",
    "resolution",
    "any-pointer",
    "color-gamut",
    "color-index",
    "inline-size",
    "orientation",
    "aspect-ratio",
    "display-mode",
    "dynamic-range",
    "forced-colors",
    "overflow-block",
    "inverted-colors",
    "overflow-inline",
    "prefers-contrast",
    "video-dynamic-range",
    "prefers-color-scheme",
    "prefers-reduced-data",
    "prefers-reduced-motion",
    "prefers-reduced-transparency",
};

constexpr std::array<std::string_view, 5> VALUE_PRELUDE_AT_KEYWORDS = {
    "@media", "@scope", "@supports", "@container", "@custom-media"};

bool is_significant(SyntaxKind kind) {
  return kind != SyntaxKind::Whitespace && !is_comment_kind(kind);
}

// Whether the identifier at `index` names a function: "(" follows at once.
bool is_function_name(const LexTokenList& tokens, std::size_t index) {
  return index + 1 < tokens.size() && tokens[index + 1].kind == SyntaxKind::LeftParen;
}

// Whether the identifier at `index` may be a use of a @value name: not the
// name of a function call, whose meaning a value put in its place would lose.
bool is_value_identifier(const LexTokenList& tokens, std::size_t index) {
  return tokens[index].kind == SyntaxKind::Ident && !is_function_name(tokens, index);
}

bool has_literal_unit(std::string_view unit) {
  const AsciiLowerCased lowered(unit);
  return std::ranges::find(LITERAL_UNITS, lowered.view()) != LITERAL_UNITS.end();
}

template <class Value>
using TextMap = std::unordered_map<std::string, Value, helpers::collections::TransparentTextHash,
                                   std::equal_to<>>;
using TextSet =
    std::unordered_set<std::string, helpers::collections::TransparentTextHash, std::equal_to<>>;

// Whether the trimmed `value`, whose tokens are [`first`, `last`) of
// `tokens`, is a static literal.
bool is_static_literal(std::string_view value, const LexTokenList& tokens, std::size_t first,
                       std::size_t last) {
  if (zavel_value_lattice::color::parse_static_hex_color(value)) return true;
  if (zavel_value_lattice::color_names::parse_basic_named_srgb_color(value)) return true;
  if (const auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(value)) {
    if (number->unit.empty() || has_literal_unit(number->unit)) return true;
  }
  std::array<LexToken, 2> significant{};
  std::size_t count = 0;
  std::string spelled;
  for (std::size_t at = first; at < last; ++at) {
    const LexToken token = tokens[at];
    if (!is_significant(token.kind)) continue;
    if (count == 2) return false;
    significant[count++] = token;
    spelled += token.text;
  }
  if (count == 1) {
    const SyntaxKind kind = significant[0].kind;
    return (kind == SyntaxKind::Ident || kind == SyntaxKind::Hash) && spelled == value;
  }
  return count == 2 &&
         (significant[0].kind == SyntaxKind::Dot || significant[0].kind == SyntaxKind::Colon) &&
         significant[1].kind == SyntaxKind::Ident && spelled == value;
}

// The index of the first token that starts at or after `offset`, searched
// for from `from`, before which every token starts before it: steps that
// double, then a search within the last one, so offsets asked for in order
// cost what lies between them rather than a search of the whole list each.
std::size_t token_at_offset(const LexTokenList& tokens, uint64_t offset, std::size_t from = 0) {
  std::size_t low = from;
  std::size_t high = from;
  for (std::size_t step = 1; high < tokens.size() && tokens[high].range.start < offset; step *= 2) {
    low = high + 1;
    high = from + step;
  }
  high = std::min(high, tokens.size());
  return static_cast<std::size_t>(
      std::lower_bound(tokens.begin() + static_cast<std::ptrdiff_t>(low),
                       tokens.begin() + static_cast<std::ptrdiff_t>(high), offset,
                       [](const LexToken& token, uint64_t at) { return token.range.start < at; }) -
      tokens.begin());
}

// Resolves names of one set of unique definitions, each once: a name's text
// does not depend on who asks, since any name reached again while it is
// being resolved lies on a cycle and resolves for nobody.
class ValueResolver {
public:
  // With `source_tokens`, the tokens of the text the definitions were read
  // from, their values are read from it instead of lexed again.
  ValueResolver(const UniqueCssModulesValueDefinitions& definitions, StyleDialect dialect,
                std::span<const std::string> stack, const LexTokenList* source_tokens = nullptr)
      : definitions_(definitions), dialect_(dialect), source_tokens_(source_tokens),
        active_(stack.begin(), stack.end()) {
    if (source_tokens_) find_value_tokens();
  }

  const std::optional<std::string>& resolve(std::string_view name) {
    if (const auto known = memo_.find(name); known != memo_.end()) return known->second;
    const auto definition = definitions_.find(name);
    if (definition == definitions_.end()) return NONE;
    return resolve(*definition);
  }

  /// The text of the definition `entry` of the unique definitions.
  const std::optional<std::string>&
  resolve(const UniqueCssModulesValueDefinitions::value_type& entry) {
    const std::string_view name = entry.first;
    if (const auto known = memo_.find(name); known != memo_.end()) return known->second;
    if (active_.contains(name) || active_.size() >= MAX_RESOLUTION_DEPTH) return NONE;
    std::string key(name);
    active_.insert(key);
    std::optional<std::string> text = resolve_definition(entry.second);
    active_.erase(key);
    return memo_.emplace(std::move(key), std::move(text)).first->second;
  }

private:
  std::optional<std::string> resolve_definition(const StaticCssModulesValueDefinition& definition) {
    runtime::lex_cache::SharedLexTokens lexed;
    const LexTokenList* tokens = source_tokens_;
    std::size_t first = 0;
    std::size_t last = 0;
    if (tokens) {
      const auto found = std::lower_bound(
          value_tokens_.begin(), value_tokens_.end(), definition.value_start,
          [](const ValueTokens& value, uint64_t start) { return value.start < start; });
      if (found != value_tokens_.end() && found->start == definition.value_start) {
        first = found->first;
        last = found->last;
      } else {
        first = token_at_offset(*tokens, definition.value_start);
        last = token_at_offset(*tokens, definition.value_end, first);
      }
    } else {
      lexed = runtime::lex_cache::active_lex_tokens(definition.value, dialect_);
      tokens = lexed.get();
      last = tokens->size();
    }
    std::string composed;
    bool uses = false;
    for (std::size_t at = first; at < last; ++at) {
      const LexToken token = (*tokens)[at];
      if (!is_value_identifier(*tokens, at) || !definitions_.contains(token.text)) {
        composed += token.text;
        continue;
      }
      const std::optional<std::string>& used = resolve(token.text);
      if (!used) return std::nullopt;
      composed += *used;
      uses = true;
      if (composed.size() > MAX_RESOLVED_VALUE_BYTES) return std::nullopt;
    }
    if (!uses) {
      if (!is_static_literal(definition.value, *tokens, first, last)) return std::nullopt;
      return definition.value;
    }
    return std::string(trim_white_space(composed));
  }

  // The tokens of each definition's value among the source tokens, found
  // in one walk over the definitions in source order.
  void find_value_tokens() {
    value_tokens_.reserve(definitions_.size());
    for (const auto& [name, definition] : definitions_) {
      value_tokens_.push_back({definition.value_start, definition.value_end, 0, 0});
    }
    std::ranges::sort(value_tokens_, {}, &ValueTokens::start);
    std::size_t at = 0;
    for (ValueTokens& value : value_tokens_) {
      value.first = at = token_at_offset(*source_tokens_, value.start, at);
      value.last = token_at_offset(*source_tokens_, value.end, at);
    }
  }

  struct ValueTokens {
    uint64_t start = 0;  // of the value, as the definition gives it
    uint64_t end = 0;
    std::size_t first = 0;  // the indexes of its tokens
    std::size_t last = 0;
  };

  static inline const std::optional<std::string> NONE{};
  const UniqueCssModulesValueDefinitions& definitions_;
  StyleDialect dialect_;
  const LexTokenList* source_tokens_;
  TextSet active_;
  TextMap<std::optional<std::string>> memo_;
  std::vector<ValueTokens> value_tokens_;  // by start
};

// The text that replaces each name, and which of those names each text
// itself uses: a use replaced by such a text still needs that name. Every
// name is set before the first lookup. Most identifiers of a sheet name no
// value, and a module may name thousands that its uses reach in no order,
// so what a lookup reads is kept small enough to stay in cache: a table of
// hashes, most misses settled by its one slot, then one compact record per
// name and the names and texts side by side in one buffer. What is read
// once per name (whether a text reads as a value, the names it uses) lies
// apart.
class ValueTexts {
public:
  /// A name that has a text.
  using Id = uint32_t;

  explicit ValueTexts(StyleDialect dialect) : dialect_(dialect) {}

  void set(std::string_view name, std::string_view text) {
    const std::size_t hash = name_hash(name);
    if (const std::optional<Id> known = find(name, hash)) {
      Key& key = keys_[*known];
      key.text_offset = static_cast<uint32_t>(bytes_.size());
      key.text_size = static_cast<uint32_t>(text.size());
      bytes_.append(text);
      return;
    }
    keys_.push_back({.hash = static_cast<uint32_t>(hash),
                     .name_offset = static_cast<uint32_t>(bytes_.size()),
                     .name_size = static_cast<uint32_t>(name.size()),
                     .text_offset = static_cast<uint32_t>(bytes_.size() + name.size()),
                     .text_size = static_cast<uint32_t>(text.size())});
    bytes_.append(name).append(text);
    reads_as_value_.push_back(Unread);
    names_used_.emplace_back();
    if (keys_.size() * 2 > slots_.size()) {
      slots_.assign(std::max<std::size_t>(16, slots_.size() * 2), Slot{});
      for (Id id = 0; id < keys_.size(); ++id) place(id);
    } else {
      place(static_cast<Id>(keys_.size() - 1));
    }
  }
  bool empty() const { return keys_.empty(); }

  /// The name `name` is kept as; none when it has no text.
  std::optional<Id> find(std::string_view name) const { return find(name, name_hash(name)); }

  /// `name` as the key it is kept under; none when it has no text.
  std::optional<std::string_view> name(std::string_view name) const {
    const std::optional<Id> id = find(name);
    if (!id) return std::nullopt;
    return name_of(*id);
  }
  std::string_view name_of(Id id) const {
    return std::string_view(bytes_).substr(keys_[id].name_offset, keys_[id].name_size);
  }
  std::string_view text_of(Id id) const {
    return std::string_view(bytes_).substr(keys_[id].text_offset, keys_[id].text_size);
  }

  /// Whether the text of `id` may stand as a declaration's value, read once.
  bool reads_as_declaration_value(Id id) {
    uint8_t& reads = reads_as_value_[id];
    if (reads == Unread) {
      reads = helpers::caller_values::value_reads_as_declaration_value(text_of(id), dialect_)
                  ? Reads
                  : DoesNotRead;
    }
    return reads == Reads;
  }

  /// The names with a text that the text of `id` uses, read once.
  std::span<const std::string_view> names_used_by(Id id) {
    std::optional<std::vector<std::string_view>>& used = names_used_[id];
    if (!used) {
      used.emplace();
      const auto lexed = runtime::lex_cache::active_lex_tokens(text_of(id), dialect_);
      for (const LexToken token : *lexed) {
        if (token.kind != SyntaxKind::Ident) continue;
        if (const auto named = this->name(token.text)) used->push_back(*named);
      }
    }
    return *used;
  }

private:
  // Where a name and its text lie in `bytes_`.
  struct Key {
    uint32_t hash = 0;
    uint32_t name_offset = 0;
    uint32_t name_size = 0;
    uint32_t text_offset = 0;
    uint32_t text_size = 0;
  };
  struct Slot {
    uint32_t hash = 0;
    uint32_t key = 0;  // one past the key's index; 0 for an empty slot
  };
  enum : uint8_t { Unread, Reads, DoesNotRead };

  // Names are short, and most identifiers asked for have none: a loop over
  // the bytes hashes them in fewer steps than the library's hash, and the
  // final mix spreads them over the low bits the table reads.
  static std::size_t name_hash(std::string_view name) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : name)
      hash = (hash ^ static_cast<unsigned char>(byte)) * 0x100000001b3ULL;
    hash ^= hash >> 32;
    hash *= 0xd6e8feb86659fd93ULL;
    hash ^= hash >> 32;
    return static_cast<std::size_t>(hash);
  }

  std::optional<Id> find(std::string_view name, std::size_t hash) const {
    if (slots_.empty()) return std::nullopt;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot slot = slots_[at];
      if (slot.key == 0) return std::nullopt;
      if (slot.hash == static_cast<uint32_t>(hash) && name_of(slot.key - 1) == name) {
        return slot.key - 1;
      }
    }
  }

  void place(Id id) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = keys_[id].hash & mask;
    while (slots_[at].key != 0) at = (at + 1) & mask;
    slots_[at] = {keys_[id].hash, id + 1};
  }

  StyleDialect dialect_;
  std::string bytes_;  // each name followed by its text, and texts set again
  std::vector<Key> keys_;
  std::vector<Slot> slots_;  // a power of two of them, at most half full
  std::vector<uint8_t> reads_as_value_;
  std::vector<std::optional<std::vector<std::string_view>>> names_used_;
};

// One planned replacement of uses, with the identifier tokens it replaces:
// `count` entries of the plan's token list from `first`. Its text lies in
// the plan's buffer: a module of many uses plans as many edits, and a text
// of their own each would be as many allocations to fill and free.
struct UseEdit {
  uint64_t start = 0;
  uint64_t end = 0;
  uint32_t text_offset = 0;
  uint32_t text_size = 0;
  uint32_t first = 0;
  uint32_t count = 0;
};

// One identifier token a use replaces, and the entry of its name.
struct ReplacedToken {
  std::size_t token = 0;
  ValueTexts::Id entry = 0;
};

// The planned replacements of uses, their texts and the tokens they replace.
struct UsePlan {
  std::vector<UseEdit> edits{};
  std::string texts{};
  std::vector<ReplacedToken> replaced_tokens{};

  // Ends the text of an edit begun at `offset` of `texts`.
  void add(uint64_t start, uint64_t end, std::size_t offset, std::size_t first, std::size_t count) {
    edits.push_back({.start = start,
                     .end = end,
                     .text_offset = static_cast<uint32_t>(offset),
                     .text_size = static_cast<uint32_t>(texts.size() - offset),
                     .first = static_cast<uint32_t>(first),
                     .count = static_cast<uint32_t>(count)});
  }
  std::string_view text_of(const UseEdit& edit) const {
    return std::string_view(texts).substr(edit.text_offset, edit.text_size);
  }
};

// Whether the token at `index` begins a statement: only white space and
// comments lie between it and the start, a ";" or a brace. An at-keyword
// after other text is part of that text (a selector the parser recovers).
bool begins_statement(const LexTokenList& tokens, std::size_t index) {
  for (std::size_t at = index; at > 0;) {
    const SyntaxKind kind = tokens[--at].kind;
    if (kind == SyntaxKind::Whitespace || is_comment_kind(kind)) continue;
    return kind == SyntaxKind::Semicolon || kind == SyntaxKind::LeftBrace ||
           kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassIndentedNewline;
  }
  return true;
}

// Where the parser reads an @value statement: from its at-keyword to the
// first ";" or the end of the text, braces and all. A statement the
// collectors leave out (a brace before its ";") is still one, so the
// blocks and preludes inside it are its text: an edit there would add a
// ";" that ends the statement early. In order, apart.
class ValueStatementExtents {
public:
  explicit ValueStatementExtents(const LexTokenList& tokens) {
    for (std::size_t at = 0; at < tokens.size(); ++at) {
      if (tokens[at].kind != SyntaxKind::AtKeyword ||
          !CssKeywordText(tokens[at].text).equals("@value") || !begins_statement(tokens, at)) {
        continue;
      }
      std::size_t end = at + 1;
      while (end < tokens.size() && tokens[end].kind != SyntaxKind::Semicolon &&
             tokens[end].kind != SyntaxKind::SassOptionalSemicolon) {
        ++end;
      }
      extents_.emplace_back(tokens[at].range.start,
                            end < tokens.size() ? tokens[end].range.end : tokens.back().range.end);
      at = end;
    }
  }

  bool holds(uint64_t offset) const {
    const auto after = std::upper_bound(
        extents_.begin(), extents_.end(), offset,
        [](uint64_t at, const std::pair<uint64_t, uint64_t>& extent) { return at < extent.first; });
    return after != extents_.begin() && offset < std::prev(after)->second;
  }

private:
  std::vector<std::pair<uint64_t, uint64_t>> extents_;
};

// The edits of the preludes that may use @value names.
void plan_prelude_uses(const LexTokenList& tokens, const ValueStatementExtents& statements,
                       ValueTexts& values, UsePlan& plan, StyleDialect dialect) {
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const LexToken keyword = tokens[at];
    if (keyword.kind != SyntaxKind::AtKeyword ||
        !at_rule_prelude_can_reference_css_modules_values(keyword.text) ||
        !begins_statement(tokens, at) || statements.holds(keyword.range.start)) {
      continue;
    }
    std::size_t end = at + 1;
    while (end < tokens.size() && tokens[end].kind != SyntaxKind::Semicolon &&
           tokens[end].kind != SyntaxKind::LeftBrace &&
           tokens[end].kind != SyntaxKind::RightBrace) {
      ++end;
    }
    if (end == tokens.size()) break;
    const std::size_t first_edit = plan.edits.size();
    const std::size_t first_token = plan.replaced_tokens.size();
    const std::size_t first_text = plan.texts.size();
    std::string written;
    for (std::size_t use = at; use < end; ++use) {
      const std::optional<ValueTexts::Id> entry = use > at && is_value_identifier(tokens, use)
                                                      ? values.find(tokens[use].text)
                                                      : std::nullopt;
      if (!entry ||
          !query_prelude_ident_is_css_modules_value_reference(tokens, use, at + 1, keyword.text)) {
        written += tokens[use].text;
        continue;
      }
      const std::string_view text = values.text_of(*entry);
      written += text;
      const std::size_t offset = plan.texts.size();
      plan.texts += text;
      plan.add(tokens[use].range.start, tokens[use].range.end, offset, plan.replaced_tokens.size(),
               1);
      plan.replaced_tokens.push_back({use, *entry});
    }
    // A text that suits a value need not suit a condition: the prelude is
    // written only when it still reads as one.
    if (plan.edits.size() != first_edit &&
        !helpers::caller_values::at_rule_prelude_reads_cleanly(
            written, tokens[end].kind == SyntaxKind::LeftBrace, dialect)) {
      plan.edits.resize(first_edit);
      plan.replaced_tokens.resize(first_token);
      plan.texts.resize(first_text);
    }
    at = end - 1;  // an at-keyword inside this prelude opens none of its own
  }
}

// The edits of the simple declarations whose values use a name. The
// blocks are read one at a time: a module of many rules keeps no copy of
// all its declarations.
void plan_declaration_uses(const LexTokenList& tokens, const ValueStatementExtents& statements,
                           ValueTexts& values, UsePlan& plan) {
  std::string value;
  helpers::declarations::SimpleDeclarationBlockReader blocks(tokens);
  while (const auto block = blocks.next()) {
    for (const auto& declaration : block->declarations) {
      const std::size_t at_property = declaration.property;
      if (statements.holds(tokens[at_property].range.start)) continue;
      const std::size_t first_token = plan.replaced_tokens.size();
      value.clear();
      for (std::size_t at = declaration.colon + 1;
           at < tokens.size() && tokens[at].range.end <= declaration.end; ++at) {
        const LexToken token = tokens[at];
        if (token.kind == SyntaxKind::Semicolon) break;
        const std::optional<ValueTexts::Id> entry =
            is_value_identifier(tokens, at) ? values.find(token.text) : std::nullopt;
        if (!entry || !values.reads_as_declaration_value(*entry)) {
          value += token.text;
          continue;
        }
        value += values.text_of(*entry);
        plan.replaced_tokens.push_back({at, *entry});
      }
      if (plan.replaced_tokens.size() == first_token) continue;
      // The property as written: an ICSS ":export" entry is named by it, and
      // names compare case-sensitively there.
      const LexToken property_token = tokens[at_property];
      const std::string_view property = property_token.text;
      const std::string_view written = trim_white_space(value);
      const std::size_t offset = plan.texts.size();
      plan.texts.append(property).append(": ").append(written).push_back(';');
      plan.add(property_token.range.start, declaration.end, offset, first_token,
               plan.replaced_tokens.size() - first_token);
    }
  }
}

// Where an offset lies among the @value statements the collectors read.
class StatementIndex {
public:
  struct Place {
    bool in_statement = false;
    // The definition whose value holds the offset, if any.
    const StaticCssModulesValueDefinition* definition_value = nullptr;
  };

  StatementIndex(std::span<const StaticCssModulesValueDefinition> definitions,
                 std::span<const StaticCssModulesValueImportStatement> imports) {
    for (const auto& definition : definitions) {
      spans_.push_back({definition.start, definition.end, &definition});
    }
    for (const auto& statement : imports)
      spans_.push_back({statement.start, statement.end, nullptr});
    std::sort(spans_.begin(), spans_.end(),
              [](const Span& a, const Span& b) { return a.start < b.start; });
  }

  Place place_of(uint64_t offset) const {
    const auto after =
        std::upper_bound(spans_.begin(), spans_.end(), offset,
                         [](uint64_t at, const Span& span) { return at < span.start; });
    return place_before(static_cast<std::size_t>(after - spans_.begin()), offset);
  }

  /// `place_of` for offsets asked for in ascending order, `next` starting at
  /// 0: it moves over the statements once instead of searching them each.
  Place place_of_ascending(uint64_t offset, std::size_t& next) const {
    while (next < spans_.size() && spans_[next].start <= offset) ++next;
    return place_before(next, offset);
  }

private:
  // The place of `offset` given `after`, the first statement that starts
  // after it.
  Place place_before(std::size_t after, uint64_t offset) const {
    if (after == 0) return {};
    const Span& span = spans_[after - 1];
    if (offset >= span.end) return {};
    const auto* definition = span.definition;
    const bool in_value =
        definition && offset >= definition->value_start && offset < definition->value_end;
    return {true, in_value ? definition : nullptr};
  }

  struct Span {
    uint64_t start = 0;
    uint64_t end = 0;
    const StaticCssModulesValueDefinition* definition = nullptr;
  };
  std::vector<Span> spans_;
};

// Follows the tokens of a CSS sheet, one at a time, while they keep to a
// shape the parser reads without a diagnostic: the sheet's top-level @value
// definitions as the collector read them, and style rules whose selector
// lists name classes and types and whose blocks hold only declarations of
// names and numbers, trivia anywhere between. The common module needs no
// parse to be trusted this way. A name before "(" is turned down at the "(",
// which nothing here admits.
class PlainCssShape {
public:
  explicit PlainCssShape(std::span<const StaticCssModulesValueDefinition> definitions)
      : definitions_(definitions) {}

  /// Takes the next token; false once the tokens left the shape.
  bool step(const LexToken& token) {
    const SyntaxKind kind = token.kind;
    if (expect_ == Expect::SelectorName) {
      if (kind != SyntaxKind::Ident) return false;
      expect_ = Expect::Selector;
      filled_ = true;
      return true;
    }
    if (!is_significant(kind)) return true;
    switch (expect_) {
    case Expect::Statement:
      if (kind == SyntaxKind::AtKeyword) {
        // Only a definition the collector read.
        if (next_definition_ == definitions_.size() ||
            token.range.start != definitions_[next_definition_++].start) {
          return false;
        }
        expect_ = Expect::DefinitionName;
        return true;
      }
      return start_selector_name(kind);
    case Expect::DefinitionName:
      if (kind != SyntaxKind::Ident || CssKeywordText(token.text).equals("from")) return false;
      expect_ = Expect::DefinitionColon;
      return true;
    case Expect::DefinitionColon:
    case Expect::Colon:
      if (kind != SyntaxKind::Colon) return false;
      expect_ = expect_ == Expect::Colon ? Expect::Value : Expect::DefinitionValue;
      filled_ = false;
      return true;
    case Expect::DefinitionValue:
      if (kind == SyntaxKind::Semicolon && filled_) {
        expect_ = Expect::Statement;
        return true;
      }
      return take_value(kind);
    case Expect::SelectorName:
      return false;
    case Expect::Selector:
      if (kind == SyntaxKind::Comma && filled_) {
        filled_ = false;
        return true;
      }
      if (kind == SyntaxKind::LeftBrace && filled_) {
        expect_ = Expect::Property;
        return true;
      }
      return start_selector_name(kind);
    case Expect::Property:
      if (kind == SyntaxKind::RightBrace) {
        expect_ = Expect::Statement;
        return true;
      }
      if (kind != SyntaxKind::Ident || token.text.starts_with("--")) return false;
      expect_ = Expect::Colon;
      return true;
    case Expect::Value:
      if ((kind == SyntaxKind::Semicolon || kind == SyntaxKind::RightBrace) && filled_) {
        expect_ = kind == SyntaxKind::Semicolon ? Expect::Property : Expect::Statement;
        return true;
      }
      return take_value(kind);
    }
    return false;
  }

  /// Whether the tokens taken end where the shape may: between statements,
  /// every definition met.
  bool complete() const {
    return expect_ == Expect::Statement && next_definition_ == definitions_.size();
  }

private:
  enum class Expect : uint8_t {
    Statement,
    DefinitionName,
    DefinitionColon,
    DefinitionValue,
    SelectorName,  // straight after a ".", no trivia between
    Selector,
    Property,
    Colon,
    Value,
  };

  // A type name, or the "." of a class name, in a selector list.
  bool start_selector_name(SyntaxKind kind) {
    if (kind == SyntaxKind::Dot) {
      expect_ = Expect::SelectorName;
      return true;
    }
    if (kind != SyntaxKind::Ident) return false;
    expect_ = Expect::Selector;
    filled_ = true;
    return true;
  }

  bool take_value(SyntaxKind kind) {
    if (kind != SyntaxKind::Ident && kind != SyntaxKind::Number && kind != SyntaxKind::Dimension &&
        kind != SyntaxKind::Percentage) {
      return false;
    }
    filled_ = true;
    return true;
  }

  std::span<const StaticCssModulesValueDefinition> definitions_;
  std::size_t next_definition_ = 0;
  Expect expect_ = Expect::Statement;
  // In a selector list, whether a name ends it so far; in a value, whether
  // it has a token.
  bool filled_ = false;
};

// What the tokens of a sheet alone tell of how the parser reads it.
enum class TokenReading : uint8_t {
  // Lexer-level trouble: a bad string or url, an unclosed comment, a stray
  // byte (which the lexer reads as a delimiter other than "#" or "!"), or
  // braces, parentheses or brackets that do not pair up.
  Recovers,
  // A CSS sheet of the plain shape, read without a diagnostic.
  Clean,
  // Only a parse tells.
  Unknown,
};

// Reads `tokens` of a sheet in `dialect` with the top-level @value
// `definitions` in one walk.
TokenReading read_tokens(const LexTokenList& tokens, StyleDialect dialect,
                         std::span<const StaticCssModulesValueDefinition> definitions) {
  std::vector<SyntaxKind> open;
  PlainCssShape shape(definitions);
  bool plain = dialect == StyleDialect::Css;
  for (const LexToken token : tokens) {
    plain = plain && shape.step(token);
    switch (token.kind) {
    case SyntaxKind::BadString:
    case SyntaxKind::BadUrl:
      return TokenReading::Recovers;
    case SyntaxKind::BlockComment:
      if (token.text.size() < 4 || !token.text.ends_with("*/")) return TokenReading::Recovers;
      break;
    case SyntaxKind::Delim:
      if (token.text != "#" && token.text != "!") return TokenReading::Recovers;
      break;
    case SyntaxKind::LeftBrace:
    case SyntaxKind::LeftParen:
    case SyntaxKind::LeftBracket:
      open.push_back(token.kind);
      break;
    case SyntaxKind::RightBrace:
    case SyntaxKind::RightParen:
    case SyntaxKind::RightBracket: {
      const SyntaxKind opener = token.kind == SyntaxKind::RightBrace   ? SyntaxKind::LeftBrace
                                : token.kind == SyntaxKind::RightParen ? SyntaxKind::LeftParen
                                                                       : SyntaxKind::LeftBracket;
      if (open.empty() || open.back() != opener) return TokenReading::Recovers;
      open.pop_back();
      break;
    }
    default:
      break;
    }
  }
  if (!open.empty()) return TokenReading::Recovers;
  return plain && shape.complete() ? TokenReading::Clean : TokenReading::Unknown;
}

// Whether the parser reads `source` without a diagnostic. Where it recovers
// (uneven indentation, a declaration straight inside a top-level @media, a
// selector it cannot read), a rewrite may change what the recovery reads,
// which tokens alone cannot tell.
bool parses_cleanly(std::string_view source, StyleDialect dialect) {
  return zavel_parser::parse::parse_only(source, dialect).diagnostics.empty();
}

// The definitions and import statements among tokens [first, last), read
// in one walk.
void read_value_statements(const LexTokenList& tokens, std::size_t first, std::size_t last,
                           std::vector<StaticCssModulesValueDefinition>& definitions,
                           std::vector<StaticCssModulesValueImportStatement>& imports) {
  for (const auto statement :
       helpers::css_modules_values::top_level_value_statements(tokens, first, last)) {
    if (auto definition = helpers::css_modules_values::read_static_css_modules_value_definition(
            tokens, statement)) {
      definitions.push_back(std::move(*definition));
    } else if (auto read =
                   helpers::css_modules_imports::read_static_css_modules_value_import_statement(
                       tokens, statement)) {
      imports.push_back(std::move(*read));
    }
  }
}

// What a statement on [start, end) of `source` leaves when it goes: nothing,
// or one space where the bytes on both sides would otherwise touch and could
// read as one token ("/" and "*", a name and a name).
std::string_view gap_for(std::string_view source, uint64_t start, uint64_t end) {
  const auto is_space = [](char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
  };
  if (start == 0 || end >= source.size() || is_space(source[start - 1]) || is_space(source[end])) {
    return {};
  }
  return " ";
}

// The statement "@value <bindings> <clause>;" keeping the bindings for which
// `keep` holds; empty when none is kept.
template <class Keep>
std::string import_statement_keeping(const StaticCssModulesValueImportStatement& statement,
                                     Keep keep) {
  std::string kept;
  for (const auto& binding : statement.bindings) {
    if (!keep(binding.local_name)) continue;
    kept += kept.empty() ? "@value " : ", ";
    kept += binding.source;
  }
  if (kept.empty()) return kept;
  return kept + " " + statement.source_clause + ";";
}

// Whether `source` may hold an @value statement: its keyword is a token
// "@value" in any case, so a text without those bytes holds none.
bool may_hold_value_statement(std::string_view source) {
  for (std::size_t at = source.find('@'); at != std::string_view::npos;
       at = source.find('@', at + 1)) {
    if (zavel_syntax::keyword::CssKeywordText(source.substr(at, 6)).equals("@value")) return true;
  }
  return false;
}

}  // namespace

UniqueCssModulesValueDefinitions unique_static_css_modules_value_definitions_by_name(
    std::span<const StaticCssModulesValueDefinition> definitions) {
  std::unordered_map<std::string_view, std::size_t> counts;
  for (const auto& definition : definitions) ++counts[definition.name];
  UniqueCssModulesValueDefinitions unique;
  for (const auto& definition : definitions) {
    if (counts[definition.name] == 1) unique.emplace(definition.name, definition);
  }
  return unique;
}

std::optional<std::string>
resolve_static_css_modules_value_definition(std::string_view name, StyleDialect dialect,
                                            const UniqueCssModulesValueDefinitions& definitions,
                                            std::vector<std::string>& stack) {
  ValueResolver resolver(definitions, dialect, stack);
  return resolver.resolve(name);
}

std::vector<TransformCssModuleValueResolutionV0>
resolve_static_css_modules_local_value_resolutions_from_source(std::string_view source,
                                                               StyleDialect dialect) {
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  const UniqueCssModulesValueDefinitions unique =
      unique_static_css_modules_value_definitions_by_name(
          collect_static_local_css_modules_value_definitions(*tokens));
  ValueResolver resolver(unique, dialect, {}, tokens.get());
  std::vector<TransformCssModuleValueResolutionV0> resolutions;
  for (const auto& entry : unique) {
    if (const std::optional<std::string>& text = resolver.resolve(entry)) {
      resolutions.push_back({entry.first, *text});
    }
  }
  return resolutions;
}

RewriteResult resolve_static_css_modules_values_with_lexer(
    std::string_view source, StyleDialect dialect,
    std::span<const TransformCssModuleValueResolutionV0> resolutions) {
  // With no definition, import or caller's value there is no name to
  // resolve, and most sheets are read no further than one byte search.
  if (resolutions.empty() && !may_hold_value_statement(source)) {
    return {.text = std::string(source), .count = 0};
  }
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  const LexTokenList& tokens = *shared;
  std::vector<StaticCssModulesValueDefinition> definitions;
  std::vector<StaticCssModulesValueImportStatement> imports;
  read_value_statements(tokens, 0, tokens.size(), definitions, imports);
  const UniqueCssModulesValueDefinitions unique =
      unique_static_css_modules_value_definitions_by_name(definitions);

  // The text of every name: the resolved local ones, then the caller's,
  // which win.
  ValueTexts values(dialect);
  std::unordered_set<std::string_view> resolved_locally;
  ValueResolver resolver(unique, dialect, {}, &tokens);
  for (const auto& entry : unique) {
    if (const std::optional<std::string>& text = resolver.resolve(entry)) {
      values.set(entry.first, *text);
      resolved_locally.insert(entry.first);
    }
  }
  for (const TransformCssModuleValueResolutionV0& resolution : resolutions) {
    if (!resolution.local_name.empty() &&
        helpers::caller_values::caller_value_is_spliceable(resolution.resolved_value, dialect)) {
      values.set(resolution.local_name, resolution.resolved_value);
    }
  }
  // Where the parser recovers, what an edit does to the text around it
  // cannot be told from tokens: such a sheet is left as written.
  const TokenReading reading =
      values.empty() ? TokenReading::Recovers : read_tokens(tokens, dialect, definitions);
  if (reading == TokenReading::Recovers) return {.text = std::string(source), .count = 0};

  UsePlan uses;
  const ValueStatementExtents extents(tokens);
  plan_prelude_uses(tokens, extents, values, uses, dialect);
  plan_declaration_uses(tokens, extents, values, uses);
  const auto by_start = [](const UseEdit& a, const UseEdit& b) { return a.start < b.start; };
  if (!std::is_sorted(uses.edits.begin(), uses.edits.end(), by_start)) {
    std::stable_sort(uses.edits.begin(), uses.edits.end(), by_start);
  }

  // A name stays defined or bound when a use of it is left unreplaced, when
  // a text written in place of a use names it, or when a definition that
  // stays uses it.
  std::vector<bool> replaced(tokens.size(), false);
  std::unordered_set<std::string_view> needed;
  std::vector<SourceReplacementView> edits;
  uint64_t applied_end = 0;
  edits.reserve(uses.edits.size() + definitions.size() + imports.size());
  for (const UseEdit& use : uses.edits) {
    if (use.start < applied_end) continue;
    applied_end = use.end;
    for (std::size_t i = use.first; i < use.first + use.count; ++i) {
      const ReplacedToken& token = uses.replaced_tokens[i];
      replaced[token.token] = true;
      for (const std::string_view name : values.names_used_by(token.entry)) needed.insert(name);
    }
    edits.push_back({use.start, use.end, uses.text_of(use)});
  }
  const StatementIndex statements(definitions, imports);
  std::unordered_map<std::string_view, std::vector<std::string_view>> used_by_definition;
  std::size_t next_statement = 0;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const LexToken token = tokens[at];
    if (token.kind != SyntaxKind::Ident || replaced[at]) continue;
    const std::optional<std::string_view> name = values.name(token.text);
    if (!name) continue;
    const StatementIndex::Place place =
        statements.place_of_ascending(token.range.start, next_statement);
    if (!place.in_statement) {
      needed.insert(*name);
    } else if (place.definition_value) {
      used_by_definition[place.definition_value->name].push_back(*name);
    }
  }
  std::vector<std::string_view> pending;
  for (const auto& definition : definitions) {
    if (!resolved_locally.contains(definition.name) || needed.contains(definition.name)) {
      pending.push_back(definition.name);
    }
  }
  std::unordered_set<std::string_view> staying(pending.begin(), pending.end());
  while (!pending.empty()) {
    const std::string_view name = pending.back();
    pending.pop_back();
    for (const std::string_view used : used_by_definition[name]) {
      needed.insert(used);
      if (staying.insert(used).second) pending.push_back(used);
    }
  }

  // The uses are in order of start; the statement edits join them in order,
  // each after the uses that start where it does, so the rewrite need not
  // sort them all.
  const std::size_t use_edits = edits.size();
  for (const auto& definition : definitions) {
    if (!staying.contains(definition.name)) {
      edits.push_back(
          {definition.start, definition.end, gap_for(source, definition.start, definition.end)});
    }
  }
  const auto keep = [&](const std::string& name) {
    return !values.name(name) || needed.contains(name);
  };
  // Reserved whole: the edits view the statements kept.
  std::vector<std::string> kept_statements;
  kept_statements.reserve(imports.size());
  for (const auto& statement : imports) {
    if (std::ranges::all_of(statement.local_names, keep)) continue;
    std::string kept = import_statement_keeping(statement, keep);
    if (kept.empty()) {
      edits.push_back(
          {statement.start, statement.end, gap_for(source, statement.start, statement.end)});
      continue;
    }
    edits.push_back(
        {statement.start, statement.end, kept_statements.emplace_back(std::move(kept))});
  }
  const auto by_replacement_start = [](const SourceReplacementView& a,
                                       const SourceReplacementView& b) {
    return a.start < b.start;
  };
  const auto statement_edits = edits.begin() + static_cast<std::ptrdiff_t>(use_edits);
  if (!std::is_sorted(statement_edits, edits.end(), by_replacement_start)) {
    std::stable_sort(statement_edits, edits.end(), by_replacement_start);
  }
  std::inplace_merge(edits.begin(), statement_edits, edits.end(), by_replacement_start);
  // Told last, and only for a sheet that would change: a parse costs as
  // much as the rest of the pass.
  if (edits.empty() || (reading == TokenReading::Unknown && !parses_cleanly(source, dialect))) {
    return {.text = std::string(source), .count = 0};
  }
  return helpers::source_rewrite::replace_source_range_views(source, edits);
}

bool at_rule_prelude_can_reference_css_modules_values(std::string_view at_keyword) {
  const CssKeywordText keyword(at_keyword);
  return std::ranges::any_of(VALUE_PRELUDE_AT_KEYWORDS,
                             [&](std::string_view name) { return keyword.equals(name); });
}

bool query_prelude_ident_is_css_modules_value_reference(const LexTokenList& tokens,
                                                        std::size_t index,
                                                        std::size_t prelude_start,
                                                        std::string_view at_keyword) {
  const std::string_view text = tokens[index].text;
  if (CssKeywordText(at_keyword).equals("@scope")) return !CssKeywordText(text).equals("to");
  const AsciiLowerCased lowered(text);
  if (std::ranges::find(MEDIA_FEATURE_NAMES, lowered.view()) != MEDIA_FEATURE_NAMES.end()) {
    return false;
  }
  const auto is_comparison = [](SyntaxKind kind) {
    return kind == SyntaxKind::Equals || kind == SyntaxKind::GreaterThan ||
           kind == SyntaxKind::LessThan;
  };
  for (std::size_t at = index; at > prelude_start;) {
    const SyntaxKind kind = tokens[--at].kind;
    if (!is_significant(kind)) continue;
    if (kind == SyntaxKind::Colon || is_comparison(kind)) return true;
    break;
  }
  for (std::size_t at = index + 1; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    if (!is_significant(kind) || kind == SyntaxKind::SassIndentedNewline) continue;
    return is_comparison(kind);
  }
  return false;
}

// ---- IR views, reachability and tree shaking ---------------------------------

namespace {

using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::is_text_range;
namespace transform_ir = zavel_transform_cst::transform_ir;

constexpr std::string_view PASS_ID = "tree-shake-value";
constexpr std::string_view VALUE_SYMBOL = "cssModuleValue";
constexpr std::string_view EXPORT_SYMBOL = "cssModuleIcssExport";
constexpr std::string_view DEFINITION_REASON =
    "CSS Modules value definition was absent from transitive value references and the "
    "closed-style-world reachable value set";
constexpr std::string_view IMPORT_REASON =
    "imported CSS Modules value binding was absent from transitive value references and the "
    "closed-style-world reachable value set";
constexpr std::string_view EXPORT_REASON =
    "ICSS export declaration was absent from the closed-style-world reachable value export set";
constexpr std::string_view DEFINITION_FACT = "css-module-value-definition";
constexpr std::string_view IMPORT_FACT = "css-module-value-import";
constexpr std::string_view EXPORT_FACT = "css-module-value-export";

constexpr std::array<std::string_view, 6> DESCRIPTOR_AT_KEYWORDS = {
    "@page", "@property", "@font-face", "@color-profile", "@counter-style", "@font-palette-values"};

// The helpers' number of the at-rule node kind.
constexpr uint8_t AT_RULE_TARGET = 1;

uint8_t target_number(CssModulesValueEditTarget target) { return static_cast<uint8_t>(target); }

// A style rule the views read as a whole: no nested rule or at-rule, a
// selector and a body, and no comment in the body.
std::optional<SimpleRuleSlice> leaf_rule_slice(const TransformIrV0& ir, const IrNodeV0& node) {
  if (node.kind != IrNodeKindV0::Rule ||
      css_modules_composes::css_module_rule_holds_live_rule(ir, node)) {
    return std::nullopt;
  }
  std::optional<SimpleRuleSlice> slice = css_modules_classes::style_rule_slice_from_ir(ir, node);
  if (!slice || slice->block.empty() || slice->block.find("/*") != std::string_view::npos) {
    return std::nullopt;
  }
  return slice;
}

// The declaration views of the live declaration children of `node`, by start.
std::vector<CssModulesValueDeclarationIrViewV0>
declaration_views_of(const TransformIrV0& ir, const IrNodeV0& node, std::size_t* declarations) {
  std::vector<CssModulesValueDeclarationIrViewV0> views;
  for (const IrNodeIdV0 child : transform_ir::node_children(ir, node)) {
    if (child >= ir.nodes.size() || ir.nodes[child].deleted ||
        ir.nodes[child].kind != IrNodeKindV0::Declaration) {
      continue;
    }
    ++*declarations;
    const IrNodeV0& declaration = ir.nodes[child];
    if (auto view =
            css_modules_value_declaration_view(ir.source, declaration.start, declaration.end)) {
      views.push_back(std::move(*view));
    }
  }
  std::sort(views.begin(), views.end(), [](const auto& a, const auto& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  return views;
}

std::optional<CssModulesIcssExportRule> export_rule_of(const TransformIrV0& ir,
                                                       const IrNodeV0& node) {
  const std::optional<SimpleRuleSlice> slice = leaf_rule_slice(ir, node);
  if (!slice || !CssKeywordText(slice->selector).equals(":export")) return std::nullopt;
  std::size_t declarations = 0;
  CssModulesIcssExportRule rule{.entries = declaration_views_of(ir, node, &declarations),
                                .start = node.start,
                                .end = node.end};
  if (rule.entries.empty()) return std::nullopt;
  rule.whole_body = rule.entries.size() == declarations;
  return rule;
}

bool is_value_statement_node(const TransformIrV0& ir, const IrNodeV0& node) {
  if (node.kind != IrNodeKindV0::AtRule || node.parent) return false;
  const auto keyword = ir_at_rule_keyword_with_end(ir.source, node.start, node.end);
  return keyword && CssKeywordText(keyword->first).equals("@value");
}

// Tokens [first, last) of `tokens` that lie in [`start`, `end`).
std::pair<std::size_t, std::size_t> token_range(const LexTokenList& tokens, uint64_t start,
                                                uint64_t end) {
  const std::size_t first = token_at_offset(tokens, start);
  std::size_t last = token_at_offset(tokens, end);
  return {first, std::max(first, last)};
}

// How the identifiers inside a node count as uses.
enum class Judge : uint8_t {
  Counts,     // every one, descendants included
  Ignored,    // none, descendants included
  Own,        // those of its own text; its rules and at-rules judge their own
  Statement,  // a @value statement: by the statements read from it
  Export,     // an ":export" rule: by its entries
  Condition,  // a condition with a block: its prelude by what the block keeps
};

struct NodeJudgement {
  Judge judge = Judge::Counts;
  uint64_t prelude_end = 0;  // Condition: where the block opens
  std::size_t export_rule = 0;
  bool dead = false;  // nothing inside it is kept
};

// Reads which identifiers of one IR are uses that the closed world keeps.
class ReachabilityWalk {
public:
  ReachabilityWalk(const TransformIrV0& ir, const CssModulesValueIrModuleV0& module,
                   const CssModulesValueClosedWorldV0& world, const ClosedWorldRuleQueries& queries)
      : ir_(ir), module_(module), world_(world), queries_(queries),
        statements_(module.definitions, module.imports) {}

  // The names reached, before closing over the definitions, and the uses of
  // each definition.
  void run(const LexTokenList& tokens, std::vector<std::string>& reached,
           std::map<std::string, std::vector<std::string>, std::less<>>& graph) {
    std::unordered_set<std::string_view> known(module_.known_names.begin(),
                                               module_.known_names.end());
    const std::vector<IrNodeIdV0> order = live_nodes_in_document_order(ir_);
    judge_nodes(order);
    bool ordered = true;
    for (std::size_t i = 1; i < order.size() && ordered; ++i) {
      ordered = ir_.nodes[order[i - 1]].start <= ir_.nodes[order[i]].start;
    }
    std::vector<IrNodeIdV0> open;
    std::size_t next = 0;
    for (std::size_t at = 0; at < tokens.size(); ++at) {
      const LexToken token = tokens[at];
      if (token.kind != SyntaxKind::Ident || !known.contains(token.text)) continue;
      const std::string name(token.text);
      if (!ordered) {
        reached.push_back(name);
        continue;
      }
      while (next < order.size() && ir_.nodes[order[next]].start <= token.range.start) {
        const IrNodeV0& node = ir_.nodes[order[next]];
        while (!open.empty() && ir_.nodes[open.back()].end <= node.start) open.pop_back();
        open.push_back(order[next++]);
      }
      while (!open.empty() && ir_.nodes[open.back()].end < token.range.end) open.pop_back();
      if (open.empty() || ir_.nodes[open.back()].start > token.range.start) {
        reached.push_back(name);
        continue;
      }
      const IrNodeV0& innermost = ir_.nodes[open.back()];
      switch (verdict(judgements_[innermost.id], token.range.start)) {
      case Verdict::Use:
        reached.push_back(name);
        break;
      case Verdict::NotUse:
        break;
      case Verdict::DefinitionUse: {
        const auto* definition = statements_.place_of(token.range.start).definition_value;
        if (definition->name != name) graph[definition->name].push_back(name);
        break;
      }
      }
    }
  }

private:
  enum class Verdict : uint8_t { Use, NotUse, DefinitionUse };

  Verdict verdict(const NodeJudgement& judgement, uint64_t offset) const {
    switch (judgement.judge) {
    case Judge::Counts:
    case Judge::Own:
      return Verdict::Use;
    case Judge::Ignored:
      return Verdict::NotUse;
    case Judge::Statement: {
      const StatementIndex::Place place = statements_.place_of(offset);
      if (place.definition_value) return Verdict::DefinitionUse;
      return place.in_statement ? Verdict::NotUse : Verdict::Use;
    }
    case Judge::Export: {
      const CssModulesIcssExportRule& rule = module_.export_rules[judgement.export_rule];
      for (const auto& entry : rule.entries) {
        if (offset < entry.start || offset >= entry.end) continue;
        if (offset < entry.value_start) return Verdict::NotUse;
        return std::ranges::find(world_.value_names, entry.written_property) !=
                       world_.value_names.end()
                   ? Verdict::Use
                   : Verdict::NotUse;
      }
      return offset < judgement.prelude_end ? Verdict::NotUse : Verdict::Use;
    }
    case Judge::Condition:
      return offset >= judgement.prelude_end || !judgement.dead ? Verdict::Use : Verdict::NotUse;
    }
    return Verdict::Use;
  }

  void judge_nodes(const std::vector<IrNodeIdV0>& order) {
    judgements_.assign(ir_.nodes.size(), {});
    counted_keyframes_ = counted_keyframes();
    wrappers_ = css_modules_classes::collect_css_module_scope_blocks_from_ir(ir_);
    for (const IrNodeIdV0 id : order) {
      const IrNodeV0& node = ir_.nodes[id];
      const std::optional<IrNodeIdV0> parent = node.parent;
      const bool has_parent = parent && *parent < ir_.nodes.size();
      if (has_parent) {
        const NodeJudgement& above = judgements_[*parent];
        if (above.judge != Judge::Own && above.judge != Judge::Condition) {
          judgements_[id] = above;
          continue;
        }
        if (node.kind != IrNodeKindV0::Rule && node.kind != IrNodeKindV0::AtRule) {
          judgements_[id] = {Judge::Counts};
          continue;
        }
      }
      judgements_[id] = own_judgement(node);
    }
    // Bottom up: a condition whose block keeps nothing is dead.
    std::vector<bool> keeps_something(ir_.nodes.size(), false);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      const IrNodeV0& node = ir_.nodes[*it];
      NodeJudgement& judgement = judgements_[*it];
      judgement.dead = judgement.judge == Judge::Ignored ||
                       (judgement.judge == Judge::Condition && !keeps_something[*it]);
      const bool counts = node.kind == IrNodeKindV0::Rule || node.kind == IrNodeKindV0::AtRule ||
                          node.kind == IrNodeKindV0::Declaration;
      if (counts && !judgement.dead && node.parent && *node.parent < ir_.nodes.size()) {
        keeps_something[*node.parent] = true;
      }
    }
  }

  NodeJudgement own_judgement(const IrNodeV0& node) const {
    if (node.kind == IrNodeKindV0::Rule) {
      const std::optional<SimpleRuleSlice> slice = leaf_rule_slice(ir_, node);
      if (!slice) return {Judge::Own};
      const auto export_rule = std::ranges::find_if(
          module_.export_rules, [&](const auto& rule) { return rule.start == node.start; });
      if (export_rule != module_.export_rules.end() &&
          CssKeywordText(slice->selector).equals(":export")) {
        return {.judge = Judge::Export,
                .prelude_end = slice->block_start,
                .export_rule =
                    static_cast<std::size_t>(export_rule - module_.export_rules.begin())};
      }
      const bool kept = queries_.rule_slice_matches_reachable_class_context(*slice, wrappers_,
                                                                            world_.class_names);
      return {kept ? Judge::Counts : Judge::Ignored};
    }
    if (node.kind != IrNodeKindV0::AtRule) return {Judge::Counts};
    if (is_value_statement_node(ir_, node)) return {Judge::Statement};
    const auto counted = counted_keyframes_.find({node.start, node.end});
    if (counted != counted_keyframes_.end())
      return {counted->second ? Judge::Counts : Judge::Ignored};
    const auto keyword = ir_at_rule_keyword_with_end(ir_.source, node.start, node.end);
    const auto block = transform_ir::node_block(ir_, node);
    if (!keyword || !block) return {Judge::Own};
    if (descriptor_at_rule_can_reference_css_modules_values(keyword->first)) return {Judge::Counts};
    if (at_rule_prelude_can_reference_css_modules_values(keyword->first)) {
      return {.judge = Judge::Condition, .prelude_end = block->open_start};
    }
    return {Judge::Own};
  }

  std::map<std::pair<uint64_t, uint64_t>, bool> counted_keyframes() const {
    std::map<std::pair<uint64_t, uint64_t>, bool> counted;
    const auto rules = queries_.collect_keyframes_rules_from_ir(ir_);
    if (rules.empty()) return counted;
    const auto referenced =
        queries_.collect_referenced_keyframe_names_from_ir(ir_, world_.class_names);
    // Named as the keyframes tree shaking names them, as identifiers: a
    // rule it keeps counts here.
    const auto names_rule = [](std::span<const std::string> names, const std::string& rule_name) {
      return std::ranges::any_of(names, [&](const std::string& name) {
        return helpers::identifiers::css_identifier_names_match(name, rule_name);
      });
    };
    for (const auto& rule : rules) {
      const bool named = referenced && (names_rule(*referenced, rule.name) ||
                                        names_rule(world_.keyframe_names, rule.name));
      counted[{rule.start, rule.end}] = !referenced || named;
    }
    return counted;
  }

  const TransformIrV0& ir_;
  const CssModulesValueIrModuleV0& module_;
  const CssModulesValueClosedWorldV0& world_;
  const ClosedWorldRuleQueries& queries_;
  StatementIndex statements_;
  std::vector<NodeJudgement> judgements_;
  std::map<std::pair<uint64_t, uint64_t>, bool> counted_keyframes_;
  std::vector<CssModulesScopeWrapperRule> wrappers_;
};

bool contains_name(std::span<const std::string> names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// The node kind a planned edit's target names.
std::optional<IrNodeKindV0> node_kind_of_target(uint8_t target) {
  switch (static_cast<CssModulesValueEditTarget>(target)) {
  case CssModulesValueEditTarget::ExportDeclaration:
    return IrNodeKindV0::Declaration;
  case CssModulesValueEditTarget::ValueDefinition:
  case CssModulesValueEditTarget::ValueImport:
    return IrNodeKindV0::AtRule;
  case CssModulesValueEditTarget::ExportRule:
    return IrNodeKindV0::Rule;
  }
  return std::nullopt;
}

}  // namespace

std::vector<IrNodeIdV0> live_nodes_in_document_order(const TransformIrV0& ir) {
  std::vector<IrNodeIdV0> order;
  std::vector<IrNodeIdV0> stack;
  const auto push_live = [&](std::span<const IrNodeIdV0> ids) {
    std::vector<IrNodeIdV0> valid;
    for (const IrNodeIdV0 id : ids) {
      if (id < ir.nodes.size() && !ir.nodes[id].deleted) valid.push_back(id);
    }
    const std::vector<IrNodeIdV0> sorted = transform_ir::nodes_in_document_order(ir, valid);
    stack.insert(stack.end(), sorted.rbegin(), sorted.rend());
  };
  push_live(ir.roots);
  std::vector<bool> seen(ir.nodes.size(), false);
  while (!stack.empty()) {
    const IrNodeIdV0 id = stack.back();
    stack.pop_back();
    if (seen[id]) continue;
    seen[id] = true;
    order.push_back(id);
    push_live(transform_ir::node_children(ir, ir.nodes[id]));
  }
  return order;
}

std::optional<CssModulesValueDeclarationIrViewV0>
css_modules_value_declaration_view(std::string_view source, uint64_t start, uint64_t end) {
  if (!is_text_range(source, start, end)) return std::nullopt;
  const std::string_view node = source.substr(start, end - start);
  std::string_view text = trim_white_space(node);
  while (!text.empty() && text.back() == ';')
    text = trim_white_space(text.substr(0, text.size() - 1));
  if (text.find("/*") != std::string_view::npos) return std::nullopt;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view property = trim_white_space(text.substr(0, colon));
  const std::string_view value = trim_white_space(text.substr(colon + 1));
  if (property.empty() || value.empty()) return std::nullopt;
  std::string lowered(property);
  if (!property.starts_with("--")) {
    for (char& byte : lowered) byte = zavel_syntax::keyword::fold_ascii(byte);
  }
  const uint64_t text_start = start + static_cast<uint64_t>(text.data() - node.data());
  return CssModulesValueDeclarationIrViewV0{.property = std::move(lowered),
                                            .written_property = std::string(property),
                                            .value = std::string(value),
                                            .start = start,
                                            .end = end,
                                            .value_start = text_start + colon + 1};
}

CssModulesValueIrModuleV0 read_css_modules_value_ir_module(const TransformIrV0& ir,
                                                           StyleDialect dialect) {
  CssModulesValueIrModuleV0 module;
  if (ir.parse_error_count != 0 || !ir.parse_error_spans.empty()) return module;
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(ir.source, dialect);
  for (const IrNodeIdV0 id : live_nodes_in_document_order(ir)) {
    const IrNodeV0& node = ir.nodes[id];
    if (is_value_statement_node(ir, node)) {
      const auto [first, last] = token_range(*tokens, node.start, node.end);
      read_value_statements(*tokens, first, last, module.definitions, module.imports);
    } else if (auto rule = export_rule_of(ir, node)) {
      module.export_rules.push_back(std::move(*rule));
    }
  }
  std::unordered_set<std::string_view> known;
  for (const auto& definition : module.definitions) {
    if (known.insert(definition.name).second) module.known_names.push_back(definition.name);
  }
  for (const auto& statement : module.imports) {
    for (const std::string& name : statement.local_names) {
      if (known.insert(name).second) module.known_names.push_back(name);
    }
  }
  return module;
}

std::optional<std::pair<std::string_view, uint64_t>>
ir_at_rule_keyword_with_end(std::string_view source, uint64_t start, uint64_t end) {
  if (!is_text_range(source, start, end)) return std::nullopt;
  const std::string_view node = source.substr(start, end - start);
  const std::size_t at = node.find_first_not_of(" \t\n\r\f");
  if (at == std::string_view::npos || node[at] != '@') return std::nullopt;
  const std::size_t stop = std::min(node.find_first_of(" \t\n\r\f(;{", at), node.size());
  return std::pair(node.substr(at, stop - at), start + stop);
}

bool descriptor_at_rule_can_reference_css_modules_values(std::string_view at_keyword) {
  const CssKeywordText keyword(at_keyword);
  return std::ranges::any_of(DESCRIPTOR_AT_KEYWORDS,
                             [&](std::string_view name) { return keyword.equals(name); });
}

std::vector<std::string> collect_reachable_css_modules_value_names_from_ir(
    const TransformIrV0& ir, const CssModulesValueIrModuleV0& module,
    const CssModulesValueClosedWorldV0& world, StyleDialect dialect,
    const ClosedWorldRuleQueries& queries) {
  std::vector<std::string> seeds(world.value_names.begin(), world.value_names.end());
  std::map<std::string, std::vector<std::string>, std::less<>> graph;
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(ir.source, dialect);
  ReachabilityWalk(ir, module, world, queries).run(*tokens, seeds, graph);
  return close_css_modules_value_dependency_graph(seeds, graph);
}

std::vector<std::string> close_css_modules_value_dependency_graph(
    std::span<const std::string> seeds,
    const std::map<std::string, std::vector<std::string>, std::less<>>& graph) {
  return helpers::collections::close_name_graph(seeds, graph);
}

CssModulesValueTreeShakePlanV0 collect_tree_shake_css_modules_value_replacements_from_ir(
    const TransformIrV0& ir, StyleDialect dialect, std::span<const std::string> value_names,
    std::span<const std::string> keyframe_names, std::span<const std::string> class_names,
    const ClosedWorldRuleQueries& queries) {
  CssModulesValueTreeShakePlanV0 plan;
  const CssModulesValueIrModuleV0 module = read_css_modules_value_ir_module(ir, dialect);
  if (module.definitions.empty() && module.imports.empty() && module.export_rules.empty()) {
    return plan;
  }
  const std::vector<std::string> reachable = collect_reachable_css_modules_value_names_from_ir(
      ir, module, {value_names, keyframe_names, class_names}, dialect, queries);
  const auto is_reachable = [&](std::string_view name) {
    return std::binary_search(reachable.begin(), reachable.end(), name);
  };
  std::unordered_map<std::string_view, std::size_t> definitions_of;
  for (const auto& definition : module.definitions) ++definitions_of[definition.name];
  const auto remove = [&](std::string_view name, std::string_view symbol, std::string_view reason,
                          uint64_t start, uint64_t end) {
    plan.candidates.push_back({.name = std::string(name),
                               .symbol_kind = symbol,
                               .reason = reason,
                               .start = start,
                               .end = end});
  };
  const auto edit = [&](std::string text, uint64_t start, uint64_t end,
                        CssModulesValueEditTarget target) {
    plan.edits.push_back({std::move(text), start, end, target_number(target)});
  };

  for (const auto& definition : module.definitions) {
    if (definitions_of[definition.name] != 1 || is_reachable(definition.name)) continue;
    remove(definition.name, VALUE_SYMBOL, DEFINITION_REASON, definition.start, definition.end);
    edit("", definition.start, definition.end, CssModulesValueEditTarget::ValueDefinition);
  }
  for (const auto& statement : module.imports) {
    bool removes = false;
    for (const auto& binding : statement.bindings) {
      if (is_reachable(binding.local_name)) continue;
      remove(binding.local_name, VALUE_SYMBOL, IMPORT_REASON, binding.start, binding.end);
      removes = true;
    }
    if (!removes) continue;
    edit(import_statement_keeping(statement,
                                  [&](const std::string& name) { return is_reachable(name); }),
         statement.start, statement.end, CssModulesValueEditTarget::ValueImport);
  }
  for (const auto& rule : module.export_rules) {
    std::vector<const CssModulesValueDeclarationIrViewV0*> unexported;
    for (const auto& entry : rule.entries) {
      if (contains_name(value_names, entry.written_property)) continue;
      remove(entry.written_property, EXPORT_SYMBOL, EXPORT_REASON, entry.start, entry.end);
      unexported.push_back(&entry);
    }
    if (rule.whole_body && unexported.size() == rule.entries.size()) {
      edit("", rule.start, rule.end, CssModulesValueEditTarget::ExportRule);
      continue;
    }
    for (const auto* entry : unexported) {
      edit("", entry->start, entry->end, CssModulesValueEditTarget::ExportDeclaration);
    }
  }
  return plan;
}

IrHelperResult<IrNodeIdV0>
css_modules_value_deletion_node_id(const TransformIrV0& ir,
                                   const TransformIrSourceReplacementV0& edit) {
  return helpers::ir_transaction::IrDeletionTargets(ir, {&edit, 1}, node_kind_of_target).find(edit);
}

IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
tree_shake_css_modules_values_with_ir_transaction_on_ir(TransformIrV0& ir, StyleDialect dialect,
                                                        std::span<const std::string> value_names,
                                                        std::span<const std::string> keyframe_names,
                                                        std::span<const std::string> class_names,
                                                        const ClosedWorldRuleQueries& queries) {
  CssModulesValueTreeShakePlanV0 plan = collect_tree_shake_css_modules_value_replacements_from_ir(
      ir, dialect, value_names, keyframe_names, class_names, queries);
  std::stable_sort(plan.edits.begin(), plan.edits.end(),
                   [](const auto& a, const auto& b) { return a.start < b.start; });
  const helpers::ir_transaction::IrDeletionTargets targets(ir, plan.edits, node_kind_of_target);
  std::vector<TransformIrSourceReplacementV0> replacements;
  std::vector<IrNodeIdV0> deletions;
  uint64_t kept_end = 0;
  for (TransformIrSourceReplacementV0& edit : plan.edits) {
    if (edit.start < kept_end) continue;
    kept_end = edit.end;
    const bool is_import =
        edit.target_kind == target_number(CssModulesValueEditTarget::ValueImport);
    if (!edit.text.empty() && !is_import) {
      return tl::make_unexpected(
          helpers::ir_transaction::missing_ir_deletion_target(ir, edit, std::nullopt));
    }
    IrHelperResult<IrNodeIdV0> node = targets.find(edit);
    if (!node) return tl::make_unexpected(std::move(node.error()));
    if (edit.text.empty()) {
      deletions.push_back(*node);
    } else {
      replacements.push_back({std::move(edit.text), edit.start, edit.end, AT_RULE_TARGET});
    }
  }
  if (replacements.empty() && deletions.empty()) return std::move(plan.candidates);
  // The rewrites commit before the deletions, which go by node id: that
  // commit leaves ids as they are. Either commit may be refused after the
  // other stood, so the IR the pass found is kept until both did.
  TransformIrV0 before = ir;
  if (!replacements.empty()) {
    const auto replaced =
        helpers::ir_transaction::replace_ir_nodes_in_ir(ir, PASS_ID, replacements);
    if (!replaced) {
      ir = std::move(before);
      return tl::make_unexpected(replaced.error());
    }
  }
  if (!deletions.empty()) {
    const auto deleted = helpers::ir_transaction::delete_ir_nodes_in_ir(ir, PASS_ID, deletions);
    if (!deleted) {
      ir = std::move(before);
      return tl::make_unexpected(deleted.error());
    }
  }
  return std::move(plan.candidates);
}

std::vector<CssModulesValueSemanticFactV0>
collect_css_modules_value_semantic_facts_from_ir(const TransformIrV0& ir, StyleDialect dialect) {
  const CssModulesValueIrModuleV0 module = read_css_modules_value_ir_module(ir, dialect);
  std::vector<CssModulesValueSemanticFactV0> facts;
  for (const auto& definition : module.definitions) {
    facts.push_back(
        {definition.name, definition.value, DEFINITION_FACT, definition.start, definition.end});
  }
  for (const auto& statement : module.imports) {
    for (const auto& binding : statement.bindings) {
      facts.push_back({binding.local_name, binding.source + " " + statement.source_clause,
                       IMPORT_FACT, binding.start, binding.end});
    }
  }
  for (const auto& rule : module.export_rules) {
    for (const auto& entry : rule.entries) {
      facts.push_back({entry.written_property, entry.value, EXPORT_FACT, entry.start, entry.end});
    }
  }
  std::sort(facts.begin(), facts.end(), [](const auto& a, const auto& b) {
    return std::tie(a.kind, a.name, a.start) < std::tie(b.kind, b.name, b.start);
  });
  return facts;
}

}  // namespace zavel_transform_passes::domains::css_modules_values
