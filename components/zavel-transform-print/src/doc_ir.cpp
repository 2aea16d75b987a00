#include "zavel-transform-print/src/doc_ir.hpp"

#include "base/src/hex.hpp"
#include "base/src/saturating.hpp"
#include "base/src/sorted.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/render.hpp"
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_print::doc_ir {

namespace transform_ir = zavel_transform_cst::transform_ir;
using transform_ir::IrNodeKindV0;
using zavel_syntax::StyleDialect;
using Kind = FormatTokenKindV0;

namespace {

// Blocks nested deeper than this print inline, as text inside brackets does:
// the document parser and the layout recurse once per block level, and the
// parser of the sheet gives up at the same depth.
constexpr uint64_t MAX_BLOCK_DEPTH = 512;

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The offsets [first, last) of `text` without the white space at its ends,
// none when it is all white space. A loop over the bytes: the library's
// search for one of a set of bytes looks each byte up in the set anew.
std::optional<std::pair<std::size_t, std::size_t>> trimmed_bounds(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && is_white_space(text[first])) ++first;
  if (first == text.size()) return std::nullopt;
  std::size_t last = text.size();
  while (is_white_space(text[last - 1])) --last;
  return std::pair(first, last);
}

// The kind of each punctuation byte; every other byte is text.
constexpr std::array<std::optional<Kind>, 256> PUNCTUATION_KINDS = [] {
  std::array<std::optional<Kind>, 256> table{};
  const std::pair<char, Kind> punctuation[] = {
      {'{', Kind::OpenBrace},  {'}', Kind::CloseBrace},  {';', Kind::Semicolon},
      {',', Kind::Comma},      {':', Kind::Colon},       {'(', Kind::OpenParen},
      {')', Kind::CloseParen}, {'[', Kind::OpenBracket}, {']', Kind::CloseBracket},
  };
  for (const auto& [c, kind] : punctuation) table[static_cast<uint8_t>(c)] = kind;
  return table;
}();

std::optional<Kind> punctuation_kind(char c) { return PUNCTUATION_KINDS[static_cast<uint8_t>(c)]; }

// The bytes at which a word may end or an interpolation start; a word runs
// over every other byte without the checks below.
constexpr std::array<bool, 256> MAY_END_WORD = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view(" \t\n\f\r\"'{};,:()[]/#@")) {
    table[static_cast<uint8_t>(c)] = true;
  }
  return table;
}();

// The bytes that could open a block or hide one from the tokens, for
// `written_first_block_open`; a prelude runs over every other byte with one
// look each.
constexpr std::array<bool, 256> MAY_HIDE_BLOCK_OPEN = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view("{}\"'\\/`()")) table[static_cast<uint8_t>(c)] = true;
  return table;
}();

// The offset after the byte at `at` of `text`, and after the byte it escapes
// when it is a backslash: an escaped byte is part of the name or string it
// stands in (`.a\{b` is the class `a{b`), never a brace, a quote or any
// other punctuation. The printer's scans of text all step this way.
uint64_t past_byte(std::string_view text, uint64_t at) { return at + (text[at] == '\\' ? 2 : 1); }

uint64_t character_count(std::string_view text) {
  return static_cast<uint64_t>(
      std::ranges::count_if(text, [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

// Whether `text` holds no byte above 0x7F, read eight bytes at a time.
bool is_ascii(std::string_view text) {
  uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + sizeof(uint64_t) <= text.size(); i += sizeof(uint64_t)) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + i, sizeof(word));
    seen |= word;
  }
  for (; i < text.size(); ++i) seen |= static_cast<uint8_t>(text[i]);
  return (seen & 0x8080808080808080ULL) == 0;
}

// Cuts one segment; `verbatim_` advances with the position, so the whole cut
// is one pass over the segment and the ranges.
class SegmentTokenizer {
public:
  SegmentTokenizer(std::string_view source, uint64_t end, const FormatTokenizerOptionsV0& options)
      : source_(source), end_(end), options_(options) {}

  std::vector<FormatTokenV0> run(uint64_t start) {
    std::vector<FormatTokenV0> tokens;
    // Real sheets cut into a token every three or four bytes.
    tokens.reserve((end_ - start) / 3);
    uint64_t position = start;
    while (position < end_) {
      const auto [token_end, kind] = next_token(position);
      tokens.push_back({.text = source_.substr(position, token_end - position),
                        .start = position,
                        .end = token_end,
                        .kind = kind});
      position = token_end;
    }
    return tokens;
  }

private:
  // The end of the verbatim range that starts exactly at `position` and may
  // be one token, if any.
  std::optional<uint64_t> verbatim_end_at(uint64_t position) {
    const auto& ranges = options_.verbatim_ranges;
    while (verbatim_ < ranges.size() && ranges[verbatim_].first < position) ++verbatim_;
    if (verbatim_ < ranges.size() && ranges[verbatim_].first == position &&
        ranges[verbatim_].second > position && ranges[verbatim_].second <= end_) {
      return ranges[verbatim_].second;
    }
    return std::nullopt;
  }

  // The next start of a verbatim range after `position` that may be a token.
  uint64_t next_verbatim_start(uint64_t position) const {
    for (std::size_t i = verbatim_; i < options_.verbatim_ranges.size(); ++i) {
      const auto [start, end] = options_.verbatim_ranges[i];
      if (start >= end_) break;
      if (start > position && end > start && end <= end_) return start;
    }
    return end_;
  }

  bool starts_comment(uint64_t position) const {
    if (position + 1 >= end_ || source_[position] != '/') return false;
    if (source_[position + 1] == '*') return true;
    return source_[position + 1] == '/' && options_.dialect != StyleDialect::Css &&
           (position == 0 || source_[position - 1] != ':');
  }

  bool starts_interpolation(uint64_t position) const {
    return (source_[position] == '#' || source_[position] == '@') && position + 1 < end_ &&
           source_[position + 1] == '{';
  }

  // The end of the interpolation at `position`: after its matching `}`
  // (braces nest, a backslash escapes the next byte), or the segment's end.
  uint64_t interpolation_end(uint64_t position) const {
    uint64_t depth = 0;
    uint64_t end = position + 1;
    while (end < end_) {
      const char d = source_[end];
      end = past_byte(source_, end);
      if (d == '{') ++depth;
      if (d == '}' && --depth == 0) break;
    }
    return std::min(end, end_);
  }

  // The end of the escape at `position`, a backslash, in a word: past the
  // byte it escapes, or past up to six hex digits. One white space byte (or a
  // CR LF pair) after hex digits is the escape's own, not a combinator: the
  // word takes it where more white space follows, which then stays apart
  // from it however the printer spaces it. Elsewhere that white space prints
  // as a space or a line break, or is dropped before punctuation, and the
  // escape ends there all the same.
  uint64_t escape_end(uint64_t position) const {
    uint64_t end = position + 1;
    while (end < end_ && end - position <= 6 && base::hex_digit_value(source_[end])) ++end;
    if (end == position + 1) return past_byte(source_, position);
    uint64_t space_end = end;
    if (end + 1 < end_ && source_[end] == '\r' && source_[end + 1] == '\n') {
      space_end = end + 2;
    } else if (end < end_ && is_white_space(source_[end])) {
      space_end = end + 1;
    }
    const bool is_space_after_space =
        space_end > end && space_end < end_ && is_white_space(source_[space_end]);
    return is_space_after_space ? space_end : end;
  }

  std::pair<uint64_t, Kind> next_token(uint64_t position) {
    if (const std::optional<uint64_t> verbatim = verbatim_end_at(position)) {
      return {*verbatim, Kind::Text};
    }
    const char c = source_[position];
    if (is_white_space(c)) {
      uint64_t end = position + 1;
      while (end < end_ && is_white_space(source_[end])) ++end;
      return {end, Kind::Whitespace};
    }
    if (c == '"' || c == '\'') {
      uint64_t end = position + 1;
      while (end < end_ && source_[end] != c) end = past_byte(source_, end);
      return {std::min(end + 1, end_), Kind::Text};
    }
    if (starts_interpolation(position)) return {interpolation_end(position), Kind::Text};
    if (starts_comment(position)) {
      if (source_[position + 1] == '*') {
        const std::size_t close = source_.substr(0, end_).find("*/", position + 2);
        return {close == std::string_view::npos ? end_ : close + 2, Kind::Comment};
      }
      const std::size_t line_feed = source_.substr(0, end_).find('\n', position);
      return {line_feed == std::string_view::npos ? end_ : line_feed, Kind::Comment};
    }
    if (const std::optional<Kind> kind = punctuation_kind(c)) return {position + 1, *kind};
    const uint64_t limit = next_verbatim_start(position);
    // The first byte starts a word: none of the checks below ends one there,
    // and a backslash there escapes the byte after it as anywhere else.
    uint64_t end = position;
    while (end < limit) {
      // An interpolation inside a word (`.a-#{$b}`) stays part of it.
      if (MAY_END_WORD[static_cast<uint8_t>(source_[end])] && starts_interpolation(end)) {
        end = interpolation_end(end);
        continue;
      }
      const char d = source_[end];
      if (MAY_END_WORD[static_cast<uint8_t>(d)] &&
          (is_white_space(d) || d == '"' || d == '\'' || punctuation_kind(d) ||
           starts_comment(end))) {
        break;
      }
      end = d == '\\' ? escape_end(end) : end + 1;
    }
    return {std::min(end, end_), Kind::Text};
  }

  std::string_view source_;
  uint64_t end_;
  const FormatTokenizerOptionsV0& options_;
  std::size_t verbatim_ = 0;
};

/// The source bytes a printed text stands for.
struct FormatAnchorV0 {
  uint64_t source_start = 0;
  uint64_t source_end = 0;
};

enum class FormatDocKindV0 : uint8_t {
  Text,      // `text`, with its `anchor` when it prints source bytes
  Concat,    // children in sequence
  Group,     // children flat when they fit the rest of the line, else in break mode
  Indent,    // children one indent step deeper
  SoftLine,  // a space, or in break mode a line break when what follows does not fit
  HardLine,  // always a line break
};
using DocKind = FormatDocKindV0;

// A node of the document IR. The nodes of one rule's document live in one
// pool, children before their container, and a container names its
// children as a run of the pool: building and laying out a rule allocates
// nothing once the pool has grown to the largest rule, and each container's
// flat width is summed once, when it is made, not again by every group and
// soft line that asks.
struct FormatDocV0 {
  FormatDocKindV0 kind = FormatDocKindV0::Text;
  bool is_anchored = false;  // a text that prints the source bytes it stands for
  // A word that ends in the white space of its last escape (`\7b `): no
  // trim may take that away, and no soft line after it may count it as its
  // own space.
  bool keeps_last_space = false;
  std::string_view text{};   // views the tokens' source or a literal
  FormatAnchorV0 anchor{};
  uint32_t first_child = 0;  // in the pool
  uint32_t child_count = 0;
  std::optional<uint64_t> flat_width{};  // none when a hard line is inside
};

// Documents are made in place at the end of their list. One made aside and
// copied in is written field by field and read back for the copy in wider
// pieces, each of which waits until the writes it spans are done: that wait
// cost as much as the rest of building the document.
void push_text_doc(std::vector<FormatDocV0>& documents, std::string_view text) {
  FormatDocV0& doc = documents.emplace_back();
  doc.text = text;
  doc.flat_width = character_count(text);
}

// The document of `token`; `is_ascii` says its text is, and is then as wide
// as it is long.
void push_token_doc(std::vector<FormatDocV0>& documents, const FormatTokenV0& token,
                    bool is_ascii) {
  FormatDocV0& doc = documents.emplace_back();
  doc.is_anchored = true;
  doc.text = token.text;
  doc.anchor = {.source_start = token.start, .source_end = token.end};
  doc.flat_width = is_ascii ? token.text.size() : character_count(token.text);
}

void push_line_doc(std::vector<FormatDocV0>& documents, DocKind kind) {
  FormatDocV0& doc = documents.emplace_back();
  doc.kind = kind;
  if (kind == DocKind::SoftLine) doc.flat_width = 1;
}

bool is_line(const FormatDocV0& doc) {
  return doc.kind == DocKind::SoftLine || doc.kind == DocKind::HardLine;
}

void remove_trailing_soft_lines(std::vector<FormatDocV0>& documents) {
  while (!documents.empty() && documents.back().kind == DocKind::SoftLine) documents.pop_back();
}

void push_hard_line(std::vector<FormatDocV0>& documents) {
  remove_trailing_soft_lines(documents);
  if (!documents.empty() && documents.back().kind == DocKind::HardLine) return;
  push_line_doc(documents, DocKind::HardLine);
}

// One rule's document: its nodes, and the `Concat` of its top-level sequence.
struct FormatDocument {
  std::vector<FormatDocV0> pool{};
  FormatDocV0 root{};

  std::span<const FormatDocV0> children(const FormatDocV0& doc) const {
    return std::span(pool).subspan(doc.first_child, doc.child_count);
  }

  // A container of `kind` over `children`, after a hard line when
  // `after_hard_line`, which move to the end of the pool.
  FormatDocV0 make_container(DocKind kind, std::span<const FormatDocV0> children,
                             bool after_hard_line = false) {
    const std::size_t first = pool.size();
    if (after_hard_line) push_line_doc(pool, DocKind::HardLine);
    pool.insert(pool.end(), children.begin(), children.end());
    return container_of_tail(kind, first);
  }

  // A container of `kind` over the nodes of the pool from `first` on.
  FormatDocV0 container_of_tail(DocKind kind, std::size_t first) const {
    assert(pool.size() <= UINT32_MAX && "a rule of fewer than 2^32 document nodes");
    FormatDocV0 container{.kind = kind,
                          .first_child = static_cast<uint32_t>(first),
                          .child_count = static_cast<uint32_t>(pool.size() - first),
                          .flat_width = 0};
    for (const FormatDocV0& child : std::span(pool).subspan(first)) {
      if (!child.flat_width) {
        container.flat_width.reset();
      } else if (container.flat_width) {
        container.flat_width = base::saturating_add(*container.flat_width, *child.flat_width);
      }
    }
    return container;
  }
};

// The pending tokens of a statement become one group: spaces become soft
// lines, and punctuation decides where a space may stand. A declaration
// prints as name, colon, one space, value; other colons (selectors, media
// features) get no space after them. One parser prints every rule of a
// sheet and keeps its buffers: a sequence of each block depth and the
// pending tokens.
class DocumentParser {
public:
  explicit DocumentParser(std::span<const uint64_t> colons)
      : colons_(colons), sequences_(MAX_BLOCK_DEPTH + 1) {}

  // The document of `tokens`, which must outlive it, in `document`.
  void parse(std::span<const FormatTokenV0> tokens, FormatDocument& document) {
    tokens_ = tokens;
    // Most rules are ASCII throughout, and their tokens are then as wide as
    // they are long: one look at the rule's bytes instead of a count of the
    // characters of every token. The tokens cover the rule without gaps.
    is_ascii_ = tokens.empty() ||
                is_ascii(std::string_view(tokens.front().text.data(),
                                          tokens.back().text.data() + tokens.back().text.size()));
    document.pool.clear();
    // A token gives a text, a soft line or both, and a block a few nodes
    // more: the pool grows about once, for the largest rule.
    document.pool.reserve(2 * tokens.size() + 1);
    std::size_t position = 0;
    parse_document_sequence(position, 0, document);
    document.root = document.make_container(DocKind::Concat, sequences_[0]);
  }

private:
  // The colons are asked for in source order, as the segments and their
  // tokens come, so one cursor walks the set once; a search per colon would
  // jump about a list larger than the cache.
  bool is_declaration_colon(uint64_t offset) {
    assert((next_colon_ == 0 || colons_[next_colon_ - 1] < offset) && "offsets never fall");
    while (next_colon_ < colons_.size() && colons_[next_colon_] < offset) ++next_colon_;
    return next_colon_ < colons_.size() && colons_[next_colon_] == offset;
  }

  static std::span<const FormatTokenV0* const>
  trim_inline_whitespace(std::span<const FormatTokenV0* const> tokens) {
    while (!tokens.empty() && tokens.front()->kind == Kind::Whitespace) tokens = tokens.subspan(1);
    while (!tokens.empty() && tokens.back()->kind == Kind::Whitespace) {
      tokens = tokens.first(tokens.size() - 1);
    }
    return tokens;
  }

  void flush_inline(std::vector<FormatDocV0>& documents, FormatDocument& document) {
    const std::span<const FormatTokenV0* const> tokens = trim_inline_whitespace(pending_);
    if (tokens.empty()) {
      pending_.clear();
      return;
    }
    // The group's children are written at the end of the pool, where they
    // stay: nothing else is added to it meanwhile.
    std::vector<FormatDocV0>& pool = document.pool;
    const std::size_t first = pool.size();
    const auto drop_trailing_soft_lines = [&] {
      while (pool.size() > first && pool.back().kind == DocKind::SoftLine) pool.pop_back();
    };
    bool suppress_space = false;
    for (const FormatTokenV0* token : tokens) {
      switch (token->kind) {
      case Kind::Whitespace:
        if (!suppress_space && (pool.size() == first || !is_line(pool.back()))) {
          push_line_doc(pool, DocKind::SoftLine);
        }
        suppress_space = false;
        break;
      case Kind::Comma:
        drop_trailing_soft_lines();
        push_token_doc(pool, *token, is_ascii_);
        push_line_doc(pool, DocKind::SoftLine);
        suppress_space = true;
        break;
      case Kind::Colon:
        // A space before any other colon is a descendant combinator
        // (`a :hover`), which must stay.
        if (is_declaration_colon(token->start)) {
          drop_trailing_soft_lines();
          push_token_doc(pool, *token, is_ascii_);
          push_line_doc(pool, DocKind::SoftLine);
        } else {
          push_token_doc(pool, *token, is_ascii_);
        }
        suppress_space = true;
        break;
      case Kind::OpenParen:
      case Kind::OpenBracket:
        // A space before them stays too: `a [x]` is a descendant combinator,
        // and `and (min-width)` would read as a function once joined.
        push_token_doc(pool, *token, is_ascii_);
        suppress_space = true;
        break;
      case Kind::CloseParen:
      case Kind::CloseBracket:
        drop_trailing_soft_lines();
        push_token_doc(pool, *token, is_ascii_);
        suppress_space = false;
        break;
      case Kind::Comment:
        push_token_doc(pool, *token, is_ascii_);
        // A line comment runs to the end of its line: whatever follows it
        // inline would be commented out.
        suppress_space = token->text.starts_with("//");
        if (suppress_space) push_line_doc(pool, DocKind::HardLine);
        break;
      case Kind::Text:
        push_token_doc(pool, *token, is_ascii_);
        // Of the texts only a word that took its escape's white space ends
        // in white space, but for a string the segment cut off, whose white
        // space is its own as well.
        pool.back().keeps_last_space = is_white_space(token->text.back());
        suppress_space = false;
        break;
      case Kind::OpenBrace:
      case Kind::CloseBrace:
      case Kind::Semicolon:
        push_token_doc(pool, *token, is_ascii_);
        suppress_space = false;
        break;
      }
    }
    drop_trailing_soft_lines();
    documents.push_back(document.container_of_tail(DocKind::Group, first));
    pending_.clear();
  }

  static void remove_trailing_lines(std::vector<FormatDocV0>& documents) {
    while (!documents.empty() && is_line(documents.back())) documents.pop_back();
  }

  // A block: " {", its contents one level deeper, "}" on a line of its own;
  // an empty block as " {}".
  void push_block(std::vector<FormatDocV0>& documents, const FormatTokenV0& open,
                  std::size_t& position, uint64_t depth, FormatDocument& document) {
    push_text_doc(documents, " ");
    push_token_doc(documents, open, is_ascii_);
    const FormatTokenV0* closing_brace = parse_document_sequence(position, depth + 1, document);
    std::vector<FormatDocV0>& body = sequences_[depth + 1];
    if (!body.empty()) {
      // The line break that opens the body leads it into the pool, where
      // putting it first in the body would move the whole body up a place.
      documents.push_back(document.make_container(DocKind::Indent, body, true));
      push_line_doc(documents, DocKind::HardLine);
    }
    if (closing_brace != nullptr) {
      push_token_doc(documents, *closing_brace, is_ascii_);
    } else {
      push_text_doc(documents, "}");
    }
  }

  // The documents of the sequence from `position`, in `sequences_[depth]`;
  // the `}` that ended it when nested.
  const FormatTokenV0* parse_document_sequence(std::size_t& position, uint64_t depth,
                                               FormatDocument& document) {
    const bool nested = depth > 0;
    std::vector<FormatDocV0>& documents = sequences_[depth];
    documents.clear();
    uint64_t paren_depth = 0;
    uint64_t bracket_depth = 0;
    uint64_t inline_brace_depth = 0;  // braces past `MAX_BLOCK_DEPTH`, printed inline
    while (position < tokens_.size()) {
      const FormatTokenV0& token = tokens_[position];
      ++position;
      switch (token.kind) {
      case Kind::OpenParen:
        ++paren_depth;
        break;
      case Kind::CloseParen:
        paren_depth -= paren_depth > 0 ? 1 : 0;
        break;
      case Kind::OpenBracket:
        ++bracket_depth;
        break;
      case Kind::CloseBracket:
        bracket_depth -= bracket_depth > 0 ? 1 : 0;
        break;
      default:
        break;
      }
      const bool is_structural = bracket_depth == 0 && inline_brace_depth == 0;
      if (paren_depth > 0 && token.kind != Kind::Comment) {
        pending_.push_back(&token);
      } else if (token.kind == Kind::Comment) {
        if (std::ranges::all_of(pending_, [](auto* t) { return t->kind == Kind::Whitespace; })) {
          pending_.clear();
          push_token_doc(documents, token, is_ascii_);
          push_hard_line(documents);
        } else {
          pending_.push_back(&token);
        }
      } else if (token.kind == Kind::OpenBrace && is_structural && depth < MAX_BLOCK_DEPTH) {
        flush_inline(documents, document);
        push_block(documents, token, position, depth, document);
        const bool ends_here =
            position == tokens_.size() || (nested && tokens_[position].kind == Kind::CloseBrace);
        if (!ends_here) push_hard_line(documents);
        paren_depth = 0;
        bracket_depth = 0;
      } else if (token.kind == Kind::OpenBrace && bracket_depth == 0) {
        ++inline_brace_depth;
        pending_.push_back(&token);
      } else if (token.kind == Kind::CloseBrace && inline_brace_depth > 0 && bracket_depth == 0) {
        --inline_brace_depth;
        pending_.push_back(&token);
      } else if (token.kind == Kind::CloseBrace && is_structural) {
        if (nested) {
          flush_inline(documents, document);
          remove_trailing_lines(documents);
          return &token;
        }
        // A stray `}` at the top level is dropped.
      } else if (token.kind == Kind::Semicolon && is_structural) {
        flush_inline(documents, document);
        push_token_doc(documents, token, is_ascii_);
        push_hard_line(documents);
      } else {
        pending_.push_back(&token);
      }
    }
    flush_inline(documents, document);
    remove_trailing_lines(documents);
    return nullptr;
  }

  std::span<const FormatTokenV0> tokens_;
  bool is_ascii_ = true;  // whether the text of `tokens_` is
  std::span<const uint64_t> colons_;
  std::size_t next_colon_ = 0;  // the first colon at or after the last offset asked for
  // The sequence being built at each block depth, made at once so that a
  // nested sequence never moves the one it lies in; a nested one starts
  // only after its prelude was flushed, so the pending tokens are one list.
  std::vector<std::vector<FormatDocV0>> sequences_;
  std::vector<const FormatTokenV0*> pending_;
};

struct RenderState {
  std::string output{};
  std::vector<RenderedAnchorV0> anchors{};
  uint64_t column = 0;
  uint64_t pending_indent = 0;
  uint64_t line_width = 0;
  uint64_t indent_width = 0;
  // The output up to here ends in white space a word kept, which no trim
  // takes back.
  uint64_t kept_length = 0;

  // Anchored texts can end in white space (a comment that runs to the end of
  // its segment); trimming that away must not leave anchors past the output.
  // Anchors end where the output stood when each was written, and every trim
  // clamps them, so those past the output are the last ones.
  void clamp_anchors() {
    const uint64_t size = output.size();
    for (auto anchor = anchors.rbegin();
         anchor != anchors.rend() && anchor->generated_span_end > size; ++anchor) {
      anchor->generated_span_end = size;
      anchor->generated_span_start = std::min(anchor->generated_span_start, size);
    }
  }
};

void write_newline(uint64_t indent, RenderState& state) {
  while (state.output.size() > state.kept_length &&
         (state.output.back() == ' ' || state.output.back() == '\t')) {
    state.output.pop_back();
  }
  state.clamp_anchors();
  if (state.output.empty() || state.output.back() != '\n') state.output.push_back('\n');
  state.column = 0;
  state.pending_indent = indent;
}

void render_soft_line(bool break_mode, uint64_t indent, uint64_t following_width,
                      RenderState& state) {
  if (break_mode && base::saturating_add(base::saturating_add(following_width, state.column), 1) >
                        state.line_width) {
    write_newline(indent, state);
    return;
  }
  if (state.output.size() > state.kept_length &&
      (state.output.back() == ' ' || state.output.back() == '\n')) {
    return;
  }
  state.output.push_back(' ');
  ++state.column;
}

void render_doc(const FormatDocument& document, const FormatDocV0& doc, bool break_mode,
                uint64_t indent, RenderState& state);

// The flat width of the run after a soft line, up to the next line.
uint64_t following_width(std::span<const FormatDocV0> siblings) {
  uint64_t width = 0;
  for (const FormatDocV0& sibling : siblings) {
    if (is_line(sibling)) break;
    const std::optional<uint64_t> sibling_width = sibling.flat_width;
    if (!sibling_width) break;
    width = base::saturating_add(width, *sibling_width);
  }
  return width;
}

// Writes the text `doc`, with its anchor when it has one. Inline: most
// children are texts, and a call to lay each out cost as much as writing it.
[[gnu::always_inline]] inline void render_text(const FormatDocV0& doc, RenderState& state) {
  if (state.column == 0 && state.pending_indent > 0) {
    state.output.append(state.pending_indent, ' ');
    state.column = state.pending_indent;
  }
  const uint64_t output_start = state.output.size();
  state.output.append(doc.text);
  if (doc.keeps_last_space) state.kept_length = state.output.size();
  state.column = base::saturating_add(state.column, *doc.flat_width);
  if (doc.is_anchored) {
    state.anchors.push_back({.source_span_start = doc.anchor.source_start,
                             .source_span_end = doc.anchor.source_end,
                             .generated_span_start = output_start,
                             .generated_span_end = state.output.size()});
  }
}

void render_children(const FormatDocument& document, std::span<const FormatDocV0> children,
                     bool break_mode, uint64_t indent, RenderState& state) {
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i].kind == DocKind::Text) {
      render_text(children[i], state);
    } else if (children[i].kind == DocKind::SoftLine) {
      // Laid out flat, a soft line is a space whatever follows it.
      const uint64_t width = break_mode ? following_width(children.subspan(i + 1)) : 0;
      render_soft_line(break_mode, indent, width, state);
    } else {
      render_doc(document, children[i], break_mode, indent, state);
    }
  }
}

void render_doc(const FormatDocument& document, const FormatDocV0& doc, bool break_mode,
                uint64_t indent, RenderState& state) {
  switch (doc.kind) {
  case DocKind::Text:
    render_text(doc, state);
    return;
  case DocKind::Concat:
    render_children(document, document.children(doc), break_mode, indent, state);
    return;
  case DocKind::Indent:
    render_children(document, document.children(doc), break_mode,
                    base::saturating_add(indent, state.indent_width), state);
    return;
  case DocKind::Group: {
    const std::optional<uint64_t> width = doc.flat_width;
    const uint64_t room = state.line_width > state.column ? state.line_width - state.column : 0;
    render_children(document, document.children(doc), !width || room < *width, indent, state);
    return;
  }
  case DocKind::SoftLine:
    render_soft_line(break_mode, indent, 0, state);
    return;
  case DocKind::HardLine:
    write_newline(indent, state);
    return;
  }
  assert(false && "every document kind has a layout rule");
}

// A lookup written front to back in one pass: stretch after stretch, each
// entry made non-decreasing and bounded by the printed length as it is
// written (all but the first, which stays as it is). Entries are appended
// to room made at once, never zeroed first: a lookup holds eight bytes per
// byte of the sheet, and zeroing it first had it written twice, the second
// time after it had left the cache.
class LookupWriter {
public:
  LookupWriter(uint64_t source_length, uint64_t printed_length)
      : entry_count_(source_length + 1), printed_length_(printed_length) {
    lookup_.reserve(entry_count_);
  }

  // Entries `from`..`to` (the last only when `is_last`, else the next
  // stretch writes it), from `first` towards `last` linearly (never
  // downwards: a target below `first` keeps `first`). Requires `from` to be
  // the next entry. Inline: a stretch is a token or the white space after
  // one, a few entries, and the call cost as much as writing them.
  [[gnu::always_inline]] void interpolate(uint64_t from, uint64_t to, uint64_t first,
                                          uint64_t last, bool is_last) {
    assert(from == lookup_.size() && to >= from && "stretches follow each other");
    const uint64_t length = to - from;
    const uint64_t count = is_last ? length + 1 : length;
    if (count == 0) return;
    // A stretch never falls, so an entry raised to the one before it is
    // raised to the last entry before the stretch: each entry is clamped
    // against that floor alone, not against its neighbour, and the loops
    // below carry no dependency from entry to entry.
    assert(lookup_.size() + count <= entry_count_ && "a lookup of one entry per source offset");
    const bool is_first = lookup_.empty();
    const uint64_t floor = is_first ? first : lookup_.back();
    const auto clamped = [&](uint64_t entry) {
      return std::min(printed_length_, std::max(entry, floor));
    };
    // A stretch of one entry (a one-byte token, the one space between two)
    // is its first entry alone, whatever its rise.
    if (count == 1) {
      lookup_.push_back(is_first ? first : clamped(first));
      return;
    }
    const uint64_t rise = last <= first ? 0 : last - first;
    // Most spans print as long as they were written (every anchored token),
    // and there each step is the index itself.
    const bool needs_no_clamp =
        first >= floor && first <= printed_length_ && count - 1 <= printed_length_ - first;
    if (rise == length && needs_no_clamp) {
      // Nothing to clamp: neither below the floor nor past the printed end.
      for (uint64_t i = 0; i < count; ++i) lookup_.push_back(first + i);
    } else if (rise == length) {
      for (uint64_t i = 0; i < count; ++i) {
        lookup_.push_back(clamped(base::saturating_add(first, i)));
      }
    } else {
      // Step i is rise * i / length rounded down, carried from step to step
      // as a quotient and a remainder: exact, with no product to overflow
      // and no division per byte.
      // A stretch of two entries or more has a length.
      const uint64_t quotient = rise / length;
      const uint64_t remainder = rise % length;
      uint64_t step = 0;
      uint64_t carried = 0;  // remainder * i modulo length
      for (uint64_t i = 0; i < count; ++i) {
        lookup_.push_back(clamped(base::saturating_add(first, step)));
        step += quotient;
        carried += remainder;
        if (carried >= length) {
          carried -= length;
          ++step;
        }
      }
    }
    // The very first entry of the lookup is not bounded.
    if (is_first) lookup_.front() = first;
  }

  GeneratedOffsetLookupV0 take() && { return std::move(lookup_); }

private:
  GeneratedOffsetLookupV0 lookup_;  // the entries written so far, from the first
  uint64_t entry_count_ = 0;
  uint64_t printed_length_ = 0;
};

// The lookup through anchors taken in order of source span, as they come:
// an anchor that starts before the one before it ends, or runs past the
// source, is skipped; anchored spans and the gaps before them are filled.
class AnchorLookupWriter {
public:
  AnchorLookupWriter(uint64_t source_length, uint64_t printed_length)
      : lookup_(source_length, printed_length), source_length_(source_length),
        printed_length_(printed_length) {}

  void add(const RenderedAnchorV0& anchor) {
    if (anchor.source_span_start < source_cursor_ || anchor.source_span_end > source_length_ ||
        anchor.source_span_end < anchor.source_span_start) {
      return;
    }
    lookup_.interpolate(source_cursor_, anchor.source_span_start, output_cursor_,
                        anchor.generated_span_start, false);
    lookup_.interpolate(anchor.source_span_start, anchor.source_span_end,
                        anchor.generated_span_start, anchor.generated_span_end, false);
    source_cursor_ = anchor.source_span_end;
    output_cursor_ = anchor.generated_span_end;
  }

  // The lookup, the gap after the last anchor filled up to the printed end.
  GeneratedOffsetLookupV0 take() && {
    lookup_.interpolate(source_cursor_, source_length_, output_cursor_, printed_length_, true);
    return std::move(lookup_).take();
  }

private:
  LookupWriter lookup_;
  uint64_t source_length_ = 0;
  uint64_t printed_length_ = 0;
  uint64_t source_cursor_ = 0;
  uint64_t output_cursor_ = 0;
};

bool is_structured(IrNodeKindV0 kind) {
  return kind == IrNodeKindV0::Rule || kind == IrNodeKindV0::AtRule ||
         kind == IrNodeKindV0::Declaration || kind == IrNodeKindV0::Selector;
}

bool is_verbatim_leaf(IrNodeKindV0 kind) {
  return kind == IrNodeKindV0::Value || kind == IrNodeKindV0::UrlValue;
}

// The offset of the first colon of `text` outside quoted strings and not
// escaped (`b\:c: d` names the property `b:c`).
std::optional<uint64_t> first_unquoted_colon(std::string_view text) {
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); i = past_byte(text, i)) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ':') {
      return i;
    }
  }
  return std::nullopt;
}

// One top-level rule reprinted: the text that replaces its segment of the
// source, with its anchors relative to that text. Once marked, the text is
// the IR's, at `replacement_index` of its table.
struct FormatEditV0 {
  std::string replacement{};
  std::vector<RenderedAnchorV0> anchors{};
  transform_ir::IrTextIndexV0 replacement_index = 0;
  transform_ir::IrNodeIdV0 node = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  std::optional<uint64_t> block_open{};  // see `written_first_block_open`
};

// Where `text`, the replacement printed for the segment of `root`, opens its
// first block, when the printing alone tells it as the text's tokens would,
// so that rendering need not lex the text again: where the root's own `{`
// printed, after white space and with its block's `}` printed too, when
// nothing before it could open a block or hide one from the tokens (a brace,
// a quote, a backslash, a slash, a backtick or a parenthesis left open).
// None otherwise, and rendering reads the tokens. `anchors` are the text's,
// in source order.
std::optional<uint64_t> written_first_block_open(const transform_ir::TransformIrV0& ir,
                                                 transform_ir::IrNodeIdV0 root,
                                                 std::span<const RenderedAnchorV0> anchors,
                                                 std::string_view text) {
  const std::optional<transform_ir::IrBlockSpanV0> block =
      transform_ir::node_block(ir, ir.nodes[root]);
  if (!block) return std::nullopt;
  // Where the source's `brace` at `offset` printed, the same byte there.
  const auto printed_brace = [&](uint64_t offset, char brace) -> std::optional<uint64_t> {
    if (offset >= ir.source.size() || ir.source[offset] != brace) return std::nullopt;
    const auto anchor =
        std::ranges::lower_bound(anchors, offset, {}, &RenderedAnchorV0::source_span_start);
    if (anchor == anchors.end() || anchor->source_span_start != offset ||
        anchor->generated_span_start >= text.size() ||
        text[anchor->generated_span_start] != brace) {
      return std::nullopt;
    }
    return anchor->generated_span_start;
  };
  const std::optional<uint64_t> open = printed_brace(block->open_start, '{');
  if (!open || *open == 0 || !is_white_space(text[*open - 1]) ||
      !printed_brace(block->close_start, '}')) {
    return std::nullopt;
  }
  uint64_t paren_depth = 0;
  for (const char c : text.substr(0, *open)) {
    if (!MAY_HIDE_BLOCK_OPEN[static_cast<uint8_t>(c)]) continue;
    switch (c) {
    case '{':
    case '}':
    case '"':
    case '\'':
    case '\\':
    case '/':
    case '`':
      return std::nullopt;
    case '(':
      ++paren_depth;
      break;
    case ')':
      if (paren_depth == 0) return std::nullopt;
      --paren_depth;
      break;
    default:
      break;
    }
  }
  if (paren_depth != 0) return std::nullopt;
  return open;
}

// The starts of the tokens that stand outside every brace pair.
std::vector<uint64_t> top_level_token_starts(std::span<const FormatTokenV0> tokens) {
  std::vector<uint64_t> starts;
  uint64_t depth = 0;
  for (const FormatTokenV0& token : tokens) {
    if (token.kind == Kind::CloseBrace) depth -= depth > 0 ? 1 : 0;
    if (depth == 0) starts.push_back(token.start);
    if (token.kind == Kind::OpenBrace) ++depth;
  }
  return starts;
}

// A node inside an edited rule whose printed text differs from its source
// text, and that printed text.
struct NodeReprint {
  transform_ir::IrNodeIdV0 node = 0;
  std::string text{};
};

// The first of `anchors` whose `key` is not below `offset`, searched from
// `hint`, where the search before ended: the offsets asked for mostly lie a
// token or two past the last ones.
template <uint64_t RenderedAnchorV0::*key>
std::size_t anchor_at_or_after(std::span<const RenderedAnchorV0> anchors, uint64_t offset,
                               std::size_t hint) {
  return base::first_where_near(anchors, hint,
                                [offset](const RenderedAnchorV0& anchor) {
                                  return anchor.*key >= offset;
                                });
}

// Rendering finds the nodes of a replaced rule in its replacement text by
// their own text. A node the printer respaced is found only when it is
// replaced too, by exactly the text it printed as: the output from the anchor
// of its first token to that of its last. A node whose ends fall inside a
// token or in white space keeps its text. Each edit is read as soon as it is
// printed, while its text and anchors are still in the cache.
class ReprintFinder {
public:
  explicit ReprintFinder(const transform_ir::TransformIrV0& ir) : ir_(ir) {}

  // The reprints of the nodes inside `edit`, which follows the edits added
  // before it.
  void add(const FormatEditV0& edit) {
    // The anchors of one edit are in output order, which is source order.
    // Anchors of tokens that do not overlap are in order of their ends too,
    // and are then searched in place.
    std::span<const RenderedAnchorV0> by_end = edit.anchors;
    if (!std::ranges::is_sorted(by_end, {}, &RenderedAnchorV0::source_span_end)) {
      sorted_by_end_.assign(edit.anchors.begin(), edit.anchors.end());
      std::ranges::sort(sorted_by_end_, {}, &RenderedAnchorV0::source_span_end);
      by_end = sorted_by_end_;
    }
    // The nodes ask for offsets in order of their starts, a token or two on
    // from the one before, so each search starts where the last one ended.
    std::size_t start_hint = 0;
    std::size_t end_hint = 0;
    const auto output_start = [&](uint64_t offset) -> std::optional<uint64_t> {
      const std::span<const RenderedAnchorV0> anchors = edit.anchors;
      start_hint =
          anchor_at_or_after<&RenderedAnchorV0::source_span_start>(anchors, offset, start_hint);
      if (start_hint == anchors.size() || anchors[start_hint].source_span_start != offset) {
        return std::nullopt;
      }
      return anchors[start_hint].generated_span_start;
    };
    const auto output_end = [&](uint64_t offset) -> std::optional<uint64_t> {
      end_hint = anchor_at_or_after<&RenderedAnchorV0::source_span_end>(by_end, offset, end_hint);
      if (end_hint == by_end.size() || by_end[end_hint].source_span_end != offset) {
        return std::nullopt;
      }
      return by_end[end_hint].generated_span_end;
    };
    assert((next_node_ == 0 || ir_.nodes[next_node_ - 1].start < edit.start) && "edits in order");
    while (next_node_ < ir_.nodes.size() && ir_.nodes[next_node_].start < edit.start) ++next_node_;
    const auto first = ir_.nodes.begin() + static_cast<std::ptrdiff_t>(next_node_);
    for (auto node = first; node != ir_.nodes.end() && node->start < edit.end; ++node) {
      // Selectors are placed by the prelude of their rule, never by their own
      // text; a replaced selector would be printed in place of the whole list.
      if (node->id == edit.node || node->end > edit.end || node->kind == IrNodeKindV0::Selector) {
        continue;
      }
      // A span may carry white space at its ends; its printed text then
      // takes the white space the output has there, which may be none.
      const std::string_view written =
          std::string_view(ir_.source).substr(node->start, node->end - node->start);
      const std::optional<std::pair<std::size_t, std::size_t>> bounds = trimmed_bounds(written);
      if (!bounds) continue;
      const auto [first, last] = *bounds;
      std::optional<uint64_t> start = output_start(node->start + first);
      std::optional<uint64_t> end = output_end(node->start + last);
      if (!start || !end || *end < *start) continue;
      const std::string_view output = edit.replacement;
      while (first > 0 && *start > 0 && is_white_space(output[*start - 1])) --*start;
      while (last < written.size() && *end < output.size() && is_white_space(output[*end])) ++*end;
      const std::string_view printed = output.substr(*start, *end - *start);
      if (printed == written) continue;
      reprints_.push_back({.node = node->id, .text = std::string(printed)});
    }
  }

  std::vector<NodeReprint> take() && { return std::move(reprints_); }

private:
  const transform_ir::TransformIrV0& ir_;
  // Lowering lists the nodes in order of start and the edits come in that
  // order, so one cursor finds each edit's first node, where a search per
  // edit would jump about a list larger than the cache.
  std::size_t next_node_ = 0;
  std::vector<RenderedAnchorV0> sorted_by_end_;
  std::vector<NodeReprint> reprints_;
};

// The text materialising the committed `ir` prints, or none where it would
// refuse. The printer keeps the text and drops the IR, so the IR is not
// rebased onto it: that would parse the printed sheet again for its blocks
// only to throw them away. For a sheet without parse errors and a commit
// without splices, the refusals are exactly those of printing: an origin or
// source span that is no valid range, a node printing cannot place, and a
// visible node it did not print. The thread's telemetry counts the
// materialisation and its refresh as materialising does. The text is made
// with room for `expected_length` bytes, what the edits add up to.
std::optional<std::string>
printed_source_of_committed_ir(const transform_ir::TransformIrV0& ir,
                               std::span<const transform_ir::WrittenBlockOpen> written_opens,
                               uint64_t expected_length) {
  assert(ir.parse_error_count == 0 && ir.parse_error_spans.empty() &&
         "a sheet with parse errors falls back before its transaction");
  if (!transform_ir::validate_node_origins(ir)) return std::nullopt;
  transform_ir::RenderedSpanTableV0 spans(ir.nodes.size());
  std::string printed;
  printed.reserve(expected_length);
  if (!transform_ir::render_roots_with_spans(ir, printed, spans, written_opens)) {
    return std::nullopt;
  }
  // Lowering lists every parent before its children, and the transaction
  // adds no node, so one pass in id order decides what a deletion hides.
  // A byte a node, not a bit: the walk reads and writes one entry a node.
  std::vector<uint8_t> hidden(ir.nodes.size());
  for (const transform_ir::IrNodeV0& node : ir.nodes) {
    assert((!node.parent || *node.parent < node.id) && "a parent listed before its children");
    hidden[node.id] = (node.deleted || (node.parent && hidden[*node.parent] != 0)) ? 1 : 0;
    if (!spans[node.id] && hidden[node.id] == 0) return std::nullopt;
  }
  // No refresh runs: it would recount the nodes of an IR that is dropped
  // here. Its counter still counts one, as the print's telemetry always has.
  transform_ir::count_transform_ir_event(transform_ir::TransformIrTelemetryCounter::Materializations);
  transform_ir::count_transform_ir_event(
      transform_ir::TransformIrTelemetryCounter::MetadataRefreshes);
  return printed;
}

PrettyPrintResultV0 stable_result(std::string_view source, PrettyFormatReportV0 report,
                                  PrettyFallbackReasonV0 reason) {
  report.fallback_node_count = report.covered_node_count;
  report.fallback_reasons = {std::string(pretty_fallback_reason_text(reason))};
  GeneratedOffsetLookupV0 identity(source.size() + 1);
  for (uint64_t i = 0; i < identity.size(); ++i) identity[i] = i;
  return {.text = std::string(source), .lookup = std::move(identity), .report = std::move(report)};
}

}  // namespace

std::vector<FormatTokenV0> tokenize_format_segment(std::string_view source, uint64_t start,
                                                   uint64_t end,
                                                   const FormatTokenizerOptionsV0& options) {
  end = std::min<uint64_t>(end, source.size());
  return SegmentTokenizer(source, end, options).run(std::min(start, end));
}

GeneratedOffsetLookupV0 generated_lookup_from_anchors(uint64_t source_length,
                                                      uint64_t printed_length,
                                                      std::vector<RenderedAnchorV0> anchors) {
  // The printer hands its anchors over in source order already.
  const auto source_span = [](const RenderedAnchorV0& anchor) {
    return std::pair(anchor.source_span_start, anchor.source_span_end);
  };
  if (!std::ranges::is_sorted(anchors, {}, source_span)) {
    std::ranges::stable_sort(anchors, {}, source_span);
  }
  AnchorLookupWriter lookup(source_length, printed_length);
  for (const RenderedAnchorV0& anchor : anchors) lookup.add(anchor);
  return std::move(lookup).take();
}

std::string_view pretty_fallback_reason_text(PrettyFallbackReasonV0 reason) {
  switch (reason) {
  case PrettyFallbackReasonV0::IndentedSass:
    return "indented-sass-stable-fallback";
  case PrettyFallbackReasonV0::ParseError:
    return "parse-error-stable-fallback";
  case PrettyFallbackReasonV0::NoStructuredRoot:
    return "no-structured-root-stable-fallback";
  case PrettyFallbackReasonV0::EditPlan:
    return "edit-plan-stable-fallback";
  case PrettyFallbackReasonV0::Transaction:
    return "transaction-stable-fallback";
  case PrettyFallbackReasonV0::Materialization:
    return "materialization-stable-fallback";
  }
  assert(false && "every fallback reason has a text");
  return {};
}

PrettyPrintResultV0 render_pretty_css_through_transform_ir(std::string_view source,
                                                           StyleDialect dialect,
                                                           std::string_view source_path,
                                                           uint64_t line_width,
                                                           uint64_t indent_width) {
  return render_pretty_css_of_lowered_ir(
      source, transform_ir::lowering::lower_transform_ir_from_source(source, dialect, source_path),
      dialect, line_width, indent_width);
}

PrettyPrintResultV0 render_pretty_css_of_lowered_ir(std::string_view source,
                                                    transform_ir::TransformIrV0 ir,
                                                    StyleDialect dialect, uint64_t line_width,
                                                    uint64_t indent_width) {
  PrettyFormatReportV0 report{.line_width = line_width,
                              .indent_width = indent_width,
                              .covered_node_count = ir.nodes.size()};
  std::vector<uint64_t> declaration_colons;
  std::vector<std::pair<uint64_t, uint64_t>> verbatim_ranges;
  for (const transform_ir::IrNodeV0& node : ir.nodes) {
    const std::string_view text =
        std::string_view(ir.source).substr(node.start, node.end - node.start);
    if (is_structured(node.kind)) ++report.structured_node_count;
    if (is_verbatim_leaf(node.kind)) {
      ++report.verbatim_leaf_count;
      if (const auto bounds = trimmed_bounds(text)) {
        verbatim_ranges.emplace_back(node.start + bounds->first, node.start + bounds->second);
      }
    }
    if (node.kind == IrNodeKindV0::Declaration) {
      if (const std::optional<uint64_t> colon = first_unquoted_colon(text)) {
        declaration_colons.push_back(node.start + *colon);
      }
    }
  }
  if (dialect == StyleDialect::Sass) {
    return stable_result(source, std::move(report), PrettyFallbackReasonV0::IndentedSass);
  }
  if (ir.parse_error_count != 0) {
    return stable_result(source, std::move(report), PrettyFallbackReasonV0::ParseError);
  }

  // Lowering lists the nodes in order of start, so both lists mostly come
  // sorted, and sorting them again would cost more than the check.
  if (!std::ranges::is_sorted(declaration_colons)) std::ranges::sort(declaration_colons);
  // Of the ranges that start at one offset, the longest.
  const auto longest_first = [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  };
  if (!std::ranges::is_sorted(verbatim_ranges, longest_first)) {
    std::ranges::sort(verbatim_ranges, longest_first);
  }
  verbatim_ranges.erase(
      std::unique(verbatim_ranges.begin(), verbatim_ranges.end(),
                  [](const auto& a, const auto& b) { return a.first == b.first; }),
      verbatim_ranges.end());

  // The sheet is cut into tokens once; each segment is a run of them.
  const FormatTokenizerOptionsV0 tokenizer_options{.dialect = dialect,
                                                   .verbatim_ranges = verbatim_ranges};
  const std::vector<FormatTokenV0> tokens =
      tokenize_format_segment(source, 0, source.size(), tokenizer_options);
  const std::vector<uint64_t> top_level_starts = top_level_token_starts(tokens);

  // Rules and at-rules that start outside every block start the segments.
  // Other roots (a top-level variable, a rule in the body of a mixin that no
  // node holds) are printed as part of the segment they lie in.
  std::vector<transform_ir::IrNodeIdV0> roots;
  std::vector<transform_ir::IrNodeIdV0> inner_roots;
  // Roots come in order of start, each a few tokens past the one before, so
  // each search starts where the last one ended.
  std::size_t top_level_hint = 0;
  for (const transform_ir::IrNodeIdV0 id : ir.roots) {
    const transform_ir::IrNodeV0& node = ir.nodes[id];
    const bool is_rule = node.kind == IrNodeKindV0::Rule || node.kind == IrNodeKindV0::AtRule;
    top_level_hint =
        base::first_where_near(std::span<const uint64_t>(top_level_starts), top_level_hint,
                               [&](uint64_t start) { return start >= node.start; });
    const bool is_top_level =
        top_level_hint < top_level_starts.size() && top_level_starts[top_level_hint] == node.start;
    (is_rule && is_top_level ? roots : inner_roots).push_back(id);
  }
  // Roots come in order of start; only roots sharing a span could come out
  // of the sort in another order, so the sort is left out only where every
  // span is past the one before.
  const auto root_span = [&](transform_ir::IrNodeIdV0 id) {
    return std::pair(ir.nodes[id].start, ir.nodes[id].end);
  };
  const auto not_after = [&](transform_ir::IrNodeIdV0 a, transform_ir::IrNodeIdV0 b) {
    return !(root_span(a) < root_span(b));
  };
  if (std::ranges::adjacent_find(roots, not_after) != roots.end()) {
    std::ranges::sort(roots, {}, root_span);
  }

  // The first token at or after `offset`. Segments follow each other, so
  // the offsets asked for never fall and one cursor walks the tokens once,
  // where a search per segment would jump about a list larger than the cache.
  std::size_t next_token = 0;
  const auto token_at = [&](uint64_t offset) {
    assert((next_token == 0 || tokens[next_token - 1].start < offset) && "offsets never fall");
    while (next_token < tokens.size() && tokens[next_token].start < offset) ++next_token;
    return next_token;
  };
  std::vector<FormatEditV0> edits;
  edits.reserve(roots.size());
  // The source with each edited segment replaced: the length printing gives.
  uint64_t printed_length = source.size();
  DocumentParser parser(declaration_colons);
  FormatDocument document;
  ReprintFinder reprint_finder(ir);
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const uint64_t start = i == 0 ? 0 : ir.nodes[roots[i]].start;
    const uint64_t end = i + 1 < roots.size() ? ir.nodes[roots[i + 1]].start : source.size();
    if (!transform_ir::is_text_range(source, start, end)) continue;
    const std::size_t first_token = token_at(start);
    const std::span<const FormatTokenV0> segment =
        std::span(tokens).subspan(first_token, token_at(end) - first_token);
    parser.parse(segment, document);
    RenderState rendered{.line_width = line_width, .indent_width = indent_width};
    // Printing mostly adds indentation and line breaks to a rule.
    rendered.output.reserve(end - start + (end - start) / 2);
    rendered.anchors.reserve(segment.size());
    render_doc(document, document.root, true, 0, rendered);
    std::string& text = rendered.output;
    while (text.size() > rendered.kept_length && (text.back() == ' ' || text.back() == '\t' ||
                                                  text.back() == '\n' || text.back() == '\r')) {
      text.pop_back();
    }
    rendered.clamp_anchors();
    text.append(i + 1 < roots.size() ? "\n\n" : "\n");
    const std::optional<uint64_t> block_open =
        written_first_block_open(ir, roots[i], rendered.anchors, text);
    printed_length += text.size();
    printed_length -= end - start;
    edits.push_back({.replacement = std::move(text),
                     .anchors = std::move(rendered.anchors),
                     .node = roots[i],
                     .start = start,
                     .end = end,
                     .block_open = block_open});
    reprint_finder.add(edits.back());
  }
  if (edits.empty()) {
    return stable_result(source, std::move(report), PrettyFallbackReasonV0::NoStructuredRoot);
  }
  report.edit_count = edits.size();

  std::vector<NodeReprint> reprints = std::move(reprint_finder).take();
  // The sheet's IR is dropped unless the commit succeeds, so the transaction
  // takes it over instead of copying it. Every mark adds an origin: with
  // room for them made, the sheet's origins are not moved again to grow.
  transform_ir::IrTransactionV0 transaction = transform_ir::IrTransactionV0::taking_over(
      ir, "pretty-format", 0, source.size(), edits.size() + reprints.size() + inner_roots.size());
  // Each replacement moves into the IR, where the walk below reads it: a
  // text stays at its index in the IR's table whatever is marked later.
  for (FormatEditV0& edit : edits) {
    if (!transaction.mark_node_covering_span(edit.node, std::move(edit.replacement), false,
                                             edit.start, edit.end)) {
      return stable_result(source, std::move(report), PrettyFallbackReasonV0::EditPlan);
    }
    edit.replacement_index = *transaction.working().nodes[edit.node].replacement_index;
  }
  for (NodeReprint& reprint : reprints) {
    if (!transaction.mark_node_synthesized(reprint.node, std::move(reprint.text), false)) {
      return stable_result(source, std::move(report), PrettyFallbackReasonV0::EditPlan);
    }
  }
  // The replacements print the other roots' text already; rendered again in
  // their own places they would print twice. They are deleted after the
  // reprints, since reprinting one (a rule in an `@each` body) marks it
  // anew and would bring it back.
  for (const transform_ir::IrNodeIdV0 id : inner_roots) {
    if (!transaction.delete_node(id)) {
      return stable_result(source, std::move(report), PrettyFallbackReasonV0::EditPlan);
    }
  }
  if (!std::move(transaction).commit()) {
    return stable_result(source, std::move(report), PrettyFallbackReasonV0::Transaction);
  }
  // Rendering places each rule's selectors before its first block, which
  // the printer tells where it put.
  std::vector<transform_ir::WrittenBlockOpen> written_opens;
  for (const FormatEditV0& edit : edits) {
    if (edit.block_open) written_opens.push_back({.root = edit.node, .open = *edit.block_open});
  }
  if (!std::ranges::is_sorted(written_opens, {}, &transform_ir::WrittenBlockOpen::root)) {
    std::ranges::sort(written_opens, {}, &transform_ir::WrittenBlockOpen::root);
  }
  std::optional<std::string> printed =
      printed_source_of_committed_ir(ir, written_opens, printed_length);
  if (!printed) {
    return stable_result(source, std::move(report), PrettyFallbackReasonV0::Materialization);
  }

  // The printed text is the segments one after another: each edited one as
  // its replacement, one left without an edit as it was. Anything else would
  // make the anchors lie, so it counts as a failed materialisation.
  // Walks the printed text segment by segment: `check(at, piece)` for each
  // piece that must stand at `at` (a stretch left without an edit as it
  // was, an edit as its replacement), `visit(anchor)` for each anchor in
  // printing order (such a stretch as one, then each edit's own, moved to
  // where the edit printed). Gives the length the pieces add up to.
  const auto walk_segments = [&](auto&& check, auto&& visit) {
    uint64_t output_offset = 0;
    uint64_t source_offset = 0;
    const auto keep_unedited = [&](uint64_t until) {
      if (until <= source_offset) return;
      const uint64_t length = until - source_offset;
      check(output_offset, source.substr(source_offset, length));
      visit(RenderedAnchorV0{source_offset, until, output_offset, output_offset + length});
      output_offset += length;
    };
    for (const FormatEditV0& edit : edits) {
      keep_unedited(edit.start);
      const std::string_view replacement = ir.replacement_texts[edit.replacement_index];
      check(output_offset, replacement);
      for (const RenderedAnchorV0& anchor : edit.anchors) {
        visit(RenderedAnchorV0{.source_span_start = anchor.source_span_start,
                               .source_span_end = anchor.source_span_end,
                               .generated_span_start = anchor.generated_span_start + output_offset,
                               .generated_span_end = anchor.generated_span_end + output_offset});
      }
      output_offset += replacement.size();
      source_offset = edit.end;
    }
    keep_unedited(source.size());
    return output_offset;
  };
  // The printed text is the segments one after another. Anything else would
  // make the anchors lie, so it counts as a failed materialisation.
  // Anchors in source order, as the printer makes them, go into the lookup
  // in the walk that checks the text; others are walked again and sorted
  // first.
  bool is_concatenation = true;
  bool is_in_source_order = true;
  std::pair<uint64_t, uint64_t> previous_span{0, 0};
  AnchorLookupWriter writer(source.size(), printed->size());
  const uint64_t concatenated_length = walk_segments(
      [&](uint64_t at, std::string_view piece) {
        is_concatenation =
            is_concatenation && std::string_view(*printed).substr(at, piece.size()) == piece;
      },
      [&](const RenderedAnchorV0& anchor) {
        const std::pair span(anchor.source_span_start, anchor.source_span_end);
        is_in_source_order = is_in_source_order && !(span < previous_span);
        previous_span = span;
        if (is_in_source_order) writer.add(anchor);
      });
  if (!is_concatenation || concatenated_length != printed->size()) {
    return stable_result(source, std::move(report), PrettyFallbackReasonV0::Materialization);
  }
  GeneratedOffsetLookupV0 lookup;
  if (is_in_source_order) {
    lookup = std::move(writer).take();
  } else {
    std::vector<RenderedAnchorV0> anchors;
    walk_segments([](uint64_t, std::string_view) {},
                  [&](const RenderedAnchorV0& anchor) { anchors.push_back(anchor); });
    lookup = generated_lookup_from_anchors(source.size(), printed->size(), std::move(anchors));
  }
  return {.text = std::move(*printed), .lookup = std::move(lookup), .report = std::move(report)};
}

}  // namespace zavel_transform_print::doc_ir
