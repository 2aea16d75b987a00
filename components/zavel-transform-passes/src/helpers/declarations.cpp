#include "zavel-transform-passes/src/helpers/declarations.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <memory>

namespace zavel_transform_passes::helpers::declarations {
namespace {

using zavel_syntax::SyntaxKind;

// Whether `c` is a byte above U+0020 and below U+0080, which no white
// space is.
bool is_plain_byte(char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x80; }

// Whether the text of a token trims to nothing: most start with a plain
// byte, and are told so without trimming. Inline: the walks ask it of the
// first token of every value.
[[gnu::always_inline]] inline bool is_blank(std::string_view token_text) {
  if (!token_text.empty() && is_plain_byte(token_text.front())) return false;
  return zavel_syntax::utf8::trim_white_space(token_text).empty();
}

// The texts of tokens [first, end) trimmed of white space, a view into the
// list's storage or into `scratch`; empty when blank.
std::string_view trimmed_token_text(const LexTokenList& tokens, std::size_t first, std::size_t end,
                                    std::string& scratch) {
  if (first >= end) return {};
  // The texts of tokens lexed together lie side by side, so the value is
  // one view of them; only where a spliced list joins runs of tokens lexed
  // apart are the texts copied together.
  std::optional<std::string_view> text = tokens.adjacent_text(first, end);
  if (!text) {
    scratch.clear();
    for (std::size_t at = first; at < end; ++at) scratch += tokens[at].text;
    text = scratch;
  }
  // Most values start and end with a plain byte: nothing to trim.
  if (!text->empty() && is_plain_byte(text->front()) && is_plain_byte(text->back())) return *text;
  return zavel_syntax::utf8::trim_white_space(*text);
}

// The same as an owned text; none when blank.
std::optional<std::string> trimmed_token_text(const LexTokenList& tokens, std::size_t first,
                                              std::size_t end) {
  std::string scratch;
  const std::string_view text = trimmed_token_text(tokens, first, end, scratch);
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// What a walk makes of a token: one table load tells every kind apart, and
// most tokens are plain parts of a value.
enum class TokenClass : uint8_t {
  Plain,
  Whitespace,
  Comment,
  Important,
  Colon,
  Semicolon,
  LeftBrace,
  RightBrace,
  Name,  // an identifier or a custom property: plain in a value
};

constexpr std::array<TokenClass, zavel_syntax::SYNTAX_KIND_RAW_LIMIT> TOKEN_CLASSES = [] {
  std::array<TokenClass, zavel_syntax::SYNTAX_KIND_RAW_LIMIT> classes{};
  const auto set = [&](SyntaxKind kind, TokenClass c) {
    classes[zavel_syntax::into_raw(kind)] = c;
  };
  set(SyntaxKind::Whitespace, TokenClass::Whitespace);
  set(SyntaxKind::LineComment, TokenClass::Comment);
  set(SyntaxKind::BlockComment, TokenClass::Comment);
  set(SyntaxKind::ScssSilentComment, TokenClass::Comment);
  set(SyntaxKind::Important, TokenClass::Important);
  set(SyntaxKind::Colon, TokenClass::Colon);
  set(SyntaxKind::Semicolon, TokenClass::Semicolon);
  set(SyntaxKind::LeftBrace, TokenClass::LeftBrace);
  set(SyntaxKind::RightBrace, TokenClass::RightBrace);
  set(SyntaxKind::Ident, TokenClass::Name);
  set(SyntaxKind::CustomPropertyName, TokenClass::Name);
  return classes;
}();

TokenClass class_of(SyntaxKind kind) {
  const uint32_t raw = zavel_syntax::into_raw(kind);
  return raw < TOKEN_CLASSES.size() ? TOKEN_CLASSES[raw] : TokenClass::Plain;
}

// What a declaration candidate, a name at `i`, comes to.
struct Candidate {
  std::optional<SimpleDeclarationTokens> declaration;
  std::size_t resume = 0;  // where the walk goes on
};

// The candidate at `i` of a block whose own tokens run up to `right`; with
// `closing_brace_ends`, a `}` of the block's own ends it there (a walk that
// does not know where its block ends), where a walk that knows takes any
// `}` before `right` for one it cannot read. A candidate whose value holds
// a comment or is blank is none. Inline: the walks call it for every name
// in a block, and a call with its returned record costs as much as reading
// a short value.
[[gnu::always_inline]] inline Candidate read_candidate(const LexTokenList& tokens, std::size_t i,
                                                       std::size_t right, bool closing_brace_ends) {
  std::size_t colon = i + 1;
  while (colon < right && tokens[colon].kind == SyntaxKind::Whitespace) ++colon;
  if (colon >= right || tokens[colon].kind != SyntaxKind::Colon)
    return {.declaration = std::nullopt, .resume = i + 1};
  // The block's end, as far as a colon just before it tells.
  const auto ends_at = [&](std::size_t at) {
    return at == right ||
           (closing_brace_ends && at < right && tokens[at].kind == SyntaxKind::RightBrace);
  };
  // One walk of the value's tokens finds where it ends, whether it holds a
  // comment or "!important", whether it is blank (its joined text trims to
  // nothing; tokens split the text at code points, so each is judged on its
  // own, and the first that is not blank settles it), and its last token
  // that is no white space.
  std::size_t k = colon + 1;
  std::size_t last = k;  // after that token; the colon's next when there is none
  std::size_t end_of_value = right;
  bool commented = false;
  bool important = false;
  bool blank = true;
  for (; k < right; ++k) {
    // A token's text is read only while the value may still be blank.
    const TokenClass token_class = class_of(tokens[k].kind);
    // Most tokens of a value are plain parts of it: told apart first, with
    // no dispatch on the kinds that end or spoil a value.
    if (token_class == TokenClass::Plain || token_class == TokenClass::Name) {
      if (blank) blank = is_blank(tokens[k].text);
      last = k + 1;
      continue;
    }
    switch (token_class) {
    case TokenClass::Plain:
    case TokenClass::Name:
      assert(false && "plain and name tokens are read before the switch");
      break;
    case TokenClass::Whitespace:
      continue;
    case TokenClass::Semicolon:
      end_of_value = k;
      break;
    case TokenClass::RightBrace:
      if (closing_brace_ends) {
        end_of_value = k;
        break;
      }
      [[fallthrough]];
    case TokenClass::LeftBrace:
      // Every candidate before `k` meets the same token: resume there,
      // which keeps a long run of "a:a:a:..." linear.
      return {.declaration = std::nullopt, .resume = k};
    case TokenClass::Colon:
      if (ends_at(k + 1)) return {.declaration = std::nullopt, .resume = k};
      break;
    case TokenClass::Comment:
      commented = true;
      break;
    case TokenClass::Important:
      important = true;
      break;
    }
    if (end_of_value != right) break;
    if (blank) blank = is_blank(tokens[k].text);
    last = k + 1;
  }
  if (commented || blank) return {.declaration = std::nullopt, .resume = i + 1};
  k = end_of_value;
  const bool has_semicolon = k < right && tokens[k].kind == SyntaxKind::Semicolon;
  // Without a semicolon the declaration ends at its last value token: the
  // white space before the "}" is not its own (a rewrite keeps it).
  const uint64_t end = has_semicolon       ? tokens[k].range.end
                       : last == colon + 1 ? tokens[i].range.end
                                           : tokens[last - 1].range.end;
  const std::size_t next = has_semicolon ? k + 1 : k;
  return {.declaration = SimpleDeclarationTokens{.property = i,
                                                 .colon = colon,
                                                 .value_end = k,
                                                 .end = end,
                                                 .next_token_index = next,
                                                 .important = important},
          .resume = next};
}

// The walk of one block; `right_brace_of` answers for a nested `{`. Each
// declaration goes to `take(declaration)`.
template <class RightBraceOf, class Take>
void walk_declarations(const LexTokenList& tokens, std::size_t left, std::size_t right,
                       RightBraceOf right_brace_of, Take take) {
  right = std::min(right, tokens.size());
  std::size_t i = left + 1;
  while (i < right) {
    switch (class_of(tokens[i].kind)) {
    case TokenClass::LeftBrace: {
      const std::optional<std::size_t> match = right_brace_of(i);
      i = match ? *match + 1 : i + 1;
      continue;
    }
    case TokenClass::Name: {
      const Candidate candidate = read_candidate(tokens, i, right, false);
      if (candidate.declaration) take(*candidate.declaration);
      i = candidate.resume;
      continue;
    }
    default:
      ++i;
      continue;
    }
  }
}

// The slice of `declaration`, the `index`th of its block; none when its
// value is blank.
std::optional<SimpleDeclarationSlice>
slice_of(const LexTokenList& tokens, const SimpleDeclarationTokens& declaration, uint32_t index) {
  std::optional<std::string> value =
      trimmed_token_text(tokens, declaration.colon + 1, declaration.value_end);
  if (!value) return std::nullopt;
  return simple_declaration_slice_with_value(tokens, declaration, index, std::move(*value));
}

// The walk of one block, its declarations appended to `slices`.
template <class RightBraceOf>
void collect_declarations(const LexTokenList& tokens, std::size_t left, std::size_t right,
                          RightBraceOf right_brace_of,
                          std::vector<SimpleDeclarationSlice>& slices) {
  uint32_t index = 0;
  walk_declarations(tokens, left, right, right_brace_of,
                    [&](const SimpleDeclarationTokens& declaration) {
                      slices.push_back(simple_declaration_slice(tokens, declaration, index++));
                    });
}

// The answer for a nested `{` in a walk of the block that entry `block` of
// `blocks` opens. The walk meets the braces nested in the block in order,
// each one's entry where the block before it in the walk ends, so each
// nested block is skipped in one step.
class NestedBraces {
public:
  NestedBraces(std::span<const tokens::BraceBlock> blocks, std::size_t block)
      : blocks_(blocks), nested_(block + 1) {}

  std::optional<std::size_t> operator()(std::size_t open) {
    if (nested_ >= blocks_.size() || blocks_[nested_].left != open) {
      const auto opens_before = [](const tokens::BraceBlock& b, std::size_t at) {
        return b.left < at;
      };
      nested_ = static_cast<std::size_t>(
          std::lower_bound(blocks_.begin(), blocks_.end(), open, opens_before) - blocks_.begin());
      if (nested_ >= blocks_.size() || blocks_[nested_].left != open) return std::nullopt;
    }
    const tokens::BraceBlock& found = blocks_[nested_];
    nested_ = found.next;
    if (found.right == tokens::NO_MATCHING_BRACE) return std::nullopt;
    return found.right;
  }

private:
  std::span<const tokens::BraceBlock> blocks_;
  std::size_t nested_;
};

// The walk of one block, where each of its declarations lies appended to
// `declarations`.
template <class RightBraceOf>
void read_declaration_tokens(const LexTokenList& tokens, std::size_t left, std::size_t right,
                             RightBraceOf right_brace_of,
                             std::vector<SimpleDeclarationTokens>& declarations) {
  walk_declarations(tokens, left, right, right_brace_of,
                    [&](const SimpleDeclarationTokens& found) { declarations.push_back(found); });
}

}  // namespace

std::vector<SimpleDeclarationTokens>
collect_simple_declaration_tokens_in_block(const LexTokenList& tokens, std::size_t left,
                                           std::size_t right) {
  std::vector<SimpleDeclarationTokens> declarations;
  read_declaration_tokens(
      tokens, left, right,
      [&](std::size_t open) { return tokens::matching_right_brace_index(tokens, open); },
      declarations);
  return declarations;
}

std::vector<SimpleDeclarationSlice> collect_simple_declarations_in_block(const LexTokenList& tokens,
                                                                         std::size_t left,
                                                                         std::size_t right) {
  std::vector<SimpleDeclarationSlice> slices;
  collect_declarations(
      tokens, left, right,
      [&](std::size_t open) { return tokens::matching_right_brace_index(tokens, open); }, slices);
  return slices;
}

std::vector<SimpleDeclarationSlice> collect_simple_declarations_in_brace_block(
    const LexTokenList& tokens, std::span<const tokens::BraceBlock> blocks, std::size_t block) {
  std::vector<SimpleDeclarationSlice> slices;
  collect_declarations(tokens, blocks[block].left, blocks[block].right, NestedBraces(blocks, block),
                       slices);
  return slices;
}

namespace {

constexpr uint32_t NO_BLOCK = std::numeric_limits<uint32_t>::max();

}  // namespace

// Every `{` of a list in order and every declaration of the blocks that
// `}` closes, those of each block side by side.
struct BlockReading {
  struct Brace {
    std::size_t left = 0;
    std::size_t right = tokens::NO_MATCHING_BRACE;
    uint32_t parent = NO_BLOCK;  // the `{` enclosing it
    uint32_t first = 0;          // its first entry of `declarations`
    uint32_t count = 0;
  };
  std::vector<Brace> braces;
  std::vector<SimpleDeclarationTokens> declarations;
  // While reading: the brace each declaration belongs to, the braces not
  // closed yet, and room for the declarations put in order of their brace.
  std::vector<uint32_t> owners;
  std::vector<uint32_t> open;
  std::vector<SimpleDeclarationTokens> ordered;

  // Whether the buffers are small enough for a thread to keep.
  bool small(std::size_t capacity) const {
    return braces.capacity() <= capacity && declarations.capacity() <= capacity &&
           ordered.capacity() <= capacity && owners.capacity() <= capacity &&
           open.capacity() <= capacity;
  }

  void clear() {
    braces.clear();
    declarations.clear();
    owners.clear();
    open.clear();
    ordered.clear();
  }

  // One walk over the tokens: each block's own tokens are read as
  // `walk_declarations` reads them, a nested block's in turn where its `{`
  // stands. A block nothing closes is walked all the same, its declarations
  // left out.
  void read(const LexTokenList& tokens) {
    const std::size_t n = tokens.size();
    bool in_order = true;
    std::size_t i = 0;
    while (i < n) {
      switch (class_of(tokens[i].kind)) {
      case TokenClass::LeftBrace:
        braces.push_back({.left = i, .parent = open.empty() ? NO_BLOCK : open.back()});
        open.push_back(static_cast<uint32_t>(braces.size() - 1));
        ++i;
        continue;
      case TokenClass::RightBrace:
        // One that closes nothing is read past, as outside any block.
        if (!open.empty()) {
          braces[open.back()].right = i;
          open.pop_back();
        }
        ++i;
        continue;
      case TokenClass::Name: {
        if (open.empty()) break;
        const Candidate candidate = read_candidate(tokens, i, n, true);
        i = candidate.resume;
        if (!candidate.declaration) continue;
        const uint32_t owner = open.back();
        in_order = in_order && (owners.empty() || owners.back() <= owner);
        owners.push_back(owner);
        declarations.push_back(*candidate.declaration);
        ++braces[owner].count;
        continue;
      }
      default:
        break;
      }
      ++i;
    }
    uint32_t first = 0;
    for (Brace& brace : braces) {
      brace.first = first;
      first += brace.count;
    }
    if (in_order) return;
    // A block's declarations after a block nested in it come after that
    // block's: each is put in place by its brace.
    ordered.resize(declarations.size());
    std::vector<uint32_t>& next = open;  // the walk is done with it
    next.clear();
    for (const Brace& brace : braces) next.push_back(brace.first);
    for (std::size_t d = 0; d < declarations.size(); ++d) {
      ordered[next[owners[d]]++] = declarations[d];
    }
    declarations.swap(ordered);
  }
};

namespace {

// The buffers readers are done with, kept for the next reader of the
// thread: the passes read every root window of a sheet, each with a reader
// of its own, and would otherwise allocate them afresh for every window. A
// reading grown large (of a whole sheet) is let go of, so that what a
// thread keeps stays small.
constexpr std::size_t KEPT_READING_CAPACITY = 4096;
thread_local std::vector<std::unique_ptr<BlockReading>> spare_readings;

}  // namespace

SimpleDeclarationBlockReader::SimpleDeclarationBlockReader(const LexTokenList& tokens) {
  if (spare_readings.empty()) {
    reading_ = std::make_unique<BlockReading>();
  } else {
    reading_ = std::move(spare_readings.back());
    spare_readings.pop_back();
  }
  reading_->read(tokens);
}

SimpleDeclarationBlockReader::~SimpleDeclarationBlockReader() {
  if (!reading_->small(KEPT_READING_CAPACITY)) return;
  reading_->clear();
  spare_readings.push_back(std::move(reading_));
}

std::optional<SimpleDeclarationBlockReader::Block> SimpleDeclarationBlockReader::next() {
  const std::vector<BlockReading::Brace>& braces = reading_->braces;
  while (block_ < braces.size()) {
    const BlockReading::Brace& brace = braces[block_++];
    if (brace.right == tokens::NO_MATCHING_BRACE || brace.count == 0) continue;
    // A block whose enclosing `{` nothing closes is not held by it, nor by
    // any block around that one, which nothing closes either.
    const bool outermost =
        brace.parent == NO_BLOCK || braces[brace.parent].right == tokens::NO_MATCHING_BRACE;
    return Block{.left = brace.left,
                 .right = brace.right,
                 .declarations = std::span<const SimpleDeclarationTokens>(
                     reading_->declarations.data() + brace.first, brace.count),
                 .outermost = outermost};
  }
  return std::nullopt;
}

std::string_view declaration_property(const LexTokenList& tokens,
                                      const SimpleDeclarationTokens& declaration,
                                      std::string& scratch) {
  const LexToken property = tokens[declaration.property];
  const std::string_view text = property.text;
  if (property.kind != SyntaxKind::Ident ||
      std::none_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return text;
  }
  scratch = ascii::ascii_lowercase(text);
  return scratch;
}

std::string_view declaration_value(const LexTokenList& tokens,
                                   const SimpleDeclarationTokens& declaration,
                                   std::string& scratch) {
  return trimmed_token_text(tokens, declaration.colon + 1, declaration.value_end, scratch);
}

SimpleDeclarationSlice
simple_declaration_slice_with_value(const LexTokenList& tokens,
                                    const SimpleDeclarationTokens& declaration, uint32_t index,
                                    std::string value) {
  const LexToken property = tokens[declaration.property];
  return SimpleDeclarationSlice{.property = property.kind == SyntaxKind::Ident
                                                ? ascii::ascii_lowercase(property.text)
                                                : std::string(property.text),
                                .value = std::move(value),
                                .start = property.range.start,
                                .end = declaration.end,
                                .index = index,
                                .important = declaration.important,
                                .next_token_index = declaration.next_token_index};
}

SimpleDeclarationSlice simple_declaration_slice(const LexTokenList& tokens,
                                                const SimpleDeclarationTokens& declaration,
                                                uint32_t index) {
  std::optional<SimpleDeclarationSlice> slice = slice_of(tokens, declaration, index);
  return slice ? std::move(*slice) : SimpleDeclarationSlice{};
}

std::vector<SimpleDeclarationSlice>
simple_declaration_slices(const LexTokenList& tokens,
                          std::span<const SimpleDeclarationTokens> declarations) {
  std::vector<SimpleDeclarationSlice> slices;
  slices.reserve(declarations.size());
  for (const SimpleDeclarationTokens& declaration : declarations) {
    slices.push_back(
        simple_declaration_slice(tokens, declaration, static_cast<uint32_t>(slices.size())));
  }
  return slices;
}

bool declaration_value_holds(const LexTokenList& tokens, const SimpleDeclarationTokens& declaration,
                             char c) {
  if (declaration.colon + 1 >= declaration.value_end) return false;
  // Tokens lexed together are one text, searched at once.
  if (const std::optional<std::string_view> text =
          tokens.adjacent_text(declaration.colon + 1, declaration.value_end)) {
    return text->find(c) != std::string_view::npos;
  }
  for (std::size_t at = declaration.colon + 1; at < declaration.value_end; ++at) {
    if (tokens[at].text.find(c) != std::string_view::npos) return true;
  }
  return false;
}

std::string_view value_without_important(std::string_view value) {
  const std::size_t bang = value.rfind('!');
  if (bang == std::string_view::npos ||
      !zavel_syntax::keyword::CssKeywordText(
           zavel_syntax::utf8::trim_white_space(value.substr(bang + 1)))
           .equals("important")) {
    return value;
  }
  return zavel_syntax::utf8::trim_white_space(value.substr(0, bang));
}

bool declaration_ranges_are_adjacent(const LexTokenList& tokens,
                                     std::span<const SimpleDeclarationSlice> declarations) {
  for (std::size_t d = 1; d < declarations.size(); ++d) {
    const uint64_t from = declarations[d - 1].end;
    const uint64_t to = declarations[d].start;
    auto token =
        std::lower_bound(tokens.begin(), tokens.end(), from,
                         [](const LexToken& t, uint64_t at) { return t.range.start < at; });
    for (; token != tokens.end() && token->range.start < to; ++token) {
      if (token->range.end <= to && token->kind != SyntaxKind::Whitespace) return false;
    }
  }
  return true;
}

std::string format_replacement_declaration_like_source(std::string_view source,
                                                       const SimpleDeclarationSlice& declaration,
                                                       std::string_view value) {
  // The offsets come from tokens, which start and end on code point
  // boundaries; a stray continuation byte after the ";" is a code point of
  // its own, so only the range itself is checked.
  std::string_view text;
  if (declaration.start <= declaration.end && declaration.end <= source.size()) {
    text = source.substr(declaration.start, declaration.end - declaration.start);
  }
  std::string_view separator = ":";
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon + 1 < text.size() &&
      zavel_syntax::utf8::is_white_space(zavel_syntax::utf8::decode(text, colon + 1).value)) {
    separator = ": ";
  }
  std::string out = declaration.property;
  out += separator;
  out += value;
  if (zavel_syntax::utf8::trim_white_space(text).ends_with(';')) out += ';';
  return out;
}

}  // namespace zavel_transform_passes::helpers::declarations
