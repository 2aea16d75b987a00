#include "zavel-value-lattice/src/token_stream.hpp"

#include "zavel-parser/src/lex.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace zavel_value_lattice::token_stream {
namespace {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;

// Functions and blocks open a level each; the reader recurses once per level,
// so a value nested deeper than this is refused instead of exhausting the
// stack (and a refused tree is never built, so none is destroyed deeply).
constexpr std::size_t MAX_NESTING_DEPTH = 256;

// White space, comments, the indented syntax's line breaks, and whatever the
// tokenizer adds that covers no text.
bool is_skipped(const Token& token) {
  return zavel_syntax::is_trivia(token.kind) || token.kind == SyntaxKind::SassIndentedNewline ||
         token.range.start == token.range.end;
}

bool is_closing(SyntaxKind kind) {
  return kind == SyntaxKind::RightParen || kind == SyntaxKind::RightBracket ||
         kind == SyntaxKind::RightBrace;
}

// The kind of a component read from one token that opens nothing;
// `ident_text` tells whether the token's text reads as an identifier.
CssValueComponentKindV0 preserved_token_kind(const Token& token, bool ident_text) {
  switch (token.kind) {
  case SyntaxKind::Number:
    return CssValueComponentKindV0::Number;
  case SyntaxKind::Percentage:
    return CssValueComponentKindV0::Percentage;
  case SyntaxKind::Dimension:
    return CssValueComponentKindV0::Dimension;
  case SyntaxKind::Hash:
    return CssValueComponentKindV0::Hash;
  case SyntaxKind::String:
    return CssValueComponentKindV0::QuotedString;
  case SyntaxKind::Url:
    return CssValueComponentKindV0::Url;
  case SyntaxKind::Comma:
    return CssValueComponentKindV0::Comma;
  case SyntaxKind::Slash:
    return CssValueComponentKindV0::Slash;
  default:
    return ident_text ? CssValueComponentKindV0::Ident : CssValueComponentKindV0::Other;
  }
}

using Components = std::vector<CssValueComponentV0>;

// Storage kept for reuse holds at most a few times what the last value
// needed, so that a long value read once is not held for good. Inlined: it
// runs for every component read.
template <class Storage> [[gnu::always_inline]] inline void trim_storage(Storage& storage) {
  if (storage.capacity() > 4 * storage.size() + 16) [[unlikely]]
    storage.shrink_to_fit();
}

// One pass over the tokens of one value; `next_` only moves forward.
class ComponentStreamParser {
public:
  ComponentStreamParser(std::string_view text, const std::vector<Token>& tokens,
                        uint32_t base_offset)
      : text_(text), tokens_(tokens), base_offset_(base_offset) {}

  // The components up to and including `closing` (the end of the tokens
  // when none), `depth` levels inside the value, written over `out`: its
  // components are reused in place and those left over are dropped.
  std::optional<ComponentStreamError> parse_until(std::optional<SyntaxKind> closing,
                                                  std::size_t depth, Components& out) {
    if (out.capacity() == 0) {
      // A list takes at most one component per remaining token; one
      // allocation instead of a series of regrowths (values are read by the
      // million). Inner lists, mostly a few arguments, reserve no more than
      // `INNER_RESERVE` so that nesting cannot multiply the memory reserved.
      constexpr std::size_t INNER_RESERVE = 8;
      const std::size_t remaining = tokens_.size() - next_;
      out.reserve(depth == 0 ? remaining : std::min(remaining, INNER_RESERVE));
    }
    std::size_t count = 0;
    const auto next_component = [&]() -> CssValueComponentV0& {
      if (count == out.size()) out.emplace_back();
      return out[count++];
    };
    while (true) {
      while (next_ < tokens_.size() && is_skipped(tokens_[next_])) ++next_;
      if (next_ == tokens_.size()) {
        if (!closing) {
          out.resize(count);
          trim_storage(out);
          return std::nullopt;
        }
        const uint32_t end = offset(text_.size());
        return ComponentStreamError{.message = "missing closing token " +
                                               std::string(zavel_syntax::kind_name(*closing)) +
                                               " in CSS value",
                                    .start = end,
                                    .end = end};
      }
      const Token& token = tokens_[next_];
      if (closing && token.kind == *closing) {
        ++next_;
        out.resize(count);
        trim_storage(out);
        return std::nullopt;
      }
      if (is_closing(token.kind)) return error("mismatched closing token in CSS value", token);
      ++next_;
      std::optional<std::pair<SyntaxKind, CssValueComponentKindV0>> opened = opening(token);
      const bool ident_text = !opened && is_ident_text(token.text());
      const bool call = ident_text && next_ < tokens_.size() &&
                        tokens_[next_].kind == SyntaxKind::LeftParen &&
                        tokens_[next_].range.start == token.range.end;
      if (call) {
        opened = {SyntaxKind::RightParen, CssValueComponentKindV0::Function};
        ++next_;
      }
      if (!opened) {
        CssValueComponentV0& component = next_component();
        fill(component, token.range.start, token.range.end,
             preserved_token_kind(token, ident_text));
        component.name.clear();
        trim_storage(component.name);
        component.children.clear();
        trim_storage(component.children);
        continue;
      }
      if (depth == MAX_NESTING_DEPTH) {
        return error("CSS value nests too deeply", tokens_[next_ - 1]);
      }
      // Held by reference: the read below fills its own list, not `out`.
      CssValueComponentV0& component = next_component();
      if (auto failure = parse_until(opened->first, depth + 1, component.children)) return failure;
      fill(component, token.range.start, tokens_[next_ - 1].range.end, opened->second);
      component.name.clear();
      if (call) {
        component.name.assign(token.text());
        for (char& byte : component.name) byte = zavel_syntax::keyword::fold_ascii(byte);
      }
      trim_storage(component.name);
    }
  }

private:
  // The closing kind and component kind of a token that opens a block.
  static std::optional<std::pair<SyntaxKind, CssValueComponentKindV0>> opening(const Token& token) {
    switch (token.kind) {
    case SyntaxKind::LeftParen:
      return std::pair{SyntaxKind::RightParen, CssValueComponentKindV0::ParenBlock};
    case SyntaxKind::LeftBracket:
      return std::pair{SyntaxKind::RightBracket, CssValueComponentKindV0::BracketBlock};
    case SyntaxKind::LeftBrace:
      return std::pair{SyntaxKind::RightBrace, CssValueComponentKindV0::BraceBlock};
    default:
      return std::nullopt;
    }
  }

  // `component` made to cover bytes `start` to `end` of the text, with
  // `kind`; its name and children are the caller's.
  void fill(CssValueComponentV0& component, uint32_t start, uint32_t end,
            CssValueComponentKindV0 kind) const {
    component.text.assign(text_.substr(start, end - start));
    trim_storage(component.text);
    component.kind = kind;
    component.start = offset(start);
    component.end = offset(end);
  }

  ComponentStreamError error(std::string message, const Token& token) const {
    return ComponentStreamError{.message = std::move(message),
                                .start = offset(token.range.start),
                                .end = offset(token.range.end)};
  }

  uint32_t offset(std::size_t in_text) const {
    return base_offset_ + static_cast<uint32_t>(in_text);
  }

  std::string_view text_;
  const std::vector<Token>& tokens_;
  uint32_t base_offset_;
  std::size_t next_ = 0;
};

}  // namespace

std::optional<ComponentStreamError>
read_css_value_components(std::string_view text, uint32_t base_offset, Components& components) {
  // Values are read by the million, mostly a few tokens each: one token
  // buffer per thread serves them all, unless one value made it large.
  constexpr std::size_t MAX_KEPT_TOKENS = 1024;
  thread_local std::vector<Token> buffer;
  zavel_parser::lex::Tokenizer<> tokenizer(text, zavel_syntax::StyleDialect::Css, nullptr,
                                           zavel_parser::lex::SourceStart::Value,
                                           std::move(buffer));
  tokenizer.tokenize();
  std::optional<ComponentStreamError> error;
  if (!tokenizer.diagnostics().empty()) {
    error = ComponentStreamError{.message = std::string(tokenizer.diagnostics().front().message),
                                 .start = base_offset,
                                 .end = base_offset + static_cast<uint32_t>(text.size())};
  } else {
    error = ComponentStreamParser(text, tokenizer.tokens(), base_offset)
                .parse_until(std::nullopt, 0, components);
  }
  if (error) components.clear();
  buffer = tokenizer.take_tokens();
  // A new vector, not `{}`, which would keep the capacity.
  if (buffer.capacity() > MAX_KEPT_TOKENS) buffer = std::vector<Token>();
  return error;
}

std::variant<std::vector<CssValueComponentV0>, ComponentStreamError>
css_value_component_stream(std::string_view text, uint32_t base_offset) {
  Components components;
  if (auto error = read_css_value_components(text, base_offset, components)) return *error;
  return components;
}

bool is_ident_text(std::string_view text) {
  // Asked of every token of every value read: one table lookup per byte.
  enum : uint8_t { STARTS = 1, CONTINUES = 2 };
  static constexpr std::array<uint8_t, 256> NAME_BYTES = [] {
    std::array<uint8_t, 256> bytes{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      if (byte == '-' || byte == '_' ||
          zavel_syntax::keyword::is_ascii_letter(static_cast<char>(byte)) || byte >= 0x80) {
        bytes[byte] = STARTS | CONTINUES;
      } else if ((byte >= '0' && byte <= '9') || byte == '\\') {
        bytes[byte] = CONTINUES;
      }
    }
    return bytes;
  }();
  if (text.empty() || !(NAME_BYTES[static_cast<unsigned char>(text.front())] & STARTS))
    return false;
  return std::all_of(text.begin() + 1, text.end(), [](char byte) {
    return (NAME_BYTES[static_cast<unsigned char>(byte)] & CONTINUES) != 0;
  });
}

}  // namespace zavel_value_lattice::token_stream
