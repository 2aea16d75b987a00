#include "zavel-parser/src/facts/animations.hpp"

#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <span>

namespace zavel_parser::facts::animations {
namespace {

using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

constexpr std::string_view ANIMATION = "animation";
constexpr std::string_view ANIMATION_NAME = "animation-name";

// Words that are no keyframes name wherever a name may stand.
constexpr std::array<std::string_view, 6> RESERVED_NAMES = {
    "none", "initial", "inherit", "unset", "revert", "revert-layer",
};

// The words of the `animation` shorthand that set something other than the
// name: timing functions, iteration count, direction, fill and play state,
// composition, and `auto` of the duration.
constexpr std::array<std::string_view, 21> SHORTHAND_KEYWORDS = {
    "ease",     "ease-in",    "ease-out", "ease-in-out", "linear",    "step-start",
    "step-end", "infinite",   "normal",   "reverse",     "alternate", "alternate-reverse",
    "running",  "paused",     "forwards", "backwards",   "both",      "replace",
    "add",      "accumulate", "auto",
};

bool equals_any(std::string_view text, std::span<const std::string_view> words) {
  const CssKeywordText keyword(text);
  for (std::string_view word : words) {
    if (keyword.equals(word)) return true;
  }
  return false;
}

// "@keyframes" in any letter case, or a vendor form such as
// "@-webkit-keyframes".
bool is_keyframes_at_keyword(std::string_view text) {
  if (!text.starts_with('@')) return false;
  if (CssKeywordText(text.substr(1)).equals("keyframes")) return true;
  if (!text.starts_with("@-")) return false;
  const std::size_t hyphen = text.find('-', 2);
  return hyphen != std::string_view::npos &&
         CssKeywordText(text.substr(hyphen + 1)).equals("keyframes");
}

// Whether the token at `index` is glued to an interpolation, so that it is
// only a piece of a name built at compile time.
bool touches_interpolation(std::span<const lex::Token> tokens, std::size_t index) {
  if (index > 0) {
    const SyntaxKind before = tokens[index - 1].kind;
    if (before == SyntaxKind::ScssInterpolationEnd || before == SyntaxKind::LessInterpolationEnd) {
      return true;
    }
  }
  if (index + 1 < tokens.size()) {
    const SyntaxKind after = tokens[index + 1].kind;
    if (after == SyntaxKind::ScssInterpolationStart ||
        after == SyntaxKind::LessInterpolationStart) {
      return true;
    }
  }
  return false;
}

// Whether the prelude of an at-rule ends at `index`: its block, the end of
// its statement, or the end of the tokens.
bool ends_prelude_at(std::span<const lex::Token> tokens, std::size_t index) {
  if (index >= tokens.size()) return true;
  const SyntaxKind kind = tokens[index].kind;
  return kind == SyntaxKind::Eof || syntax_helpers::is_prelude_terminator(kind) ||
         syntax_helpers::closes_enclosing_block(kind);
}

// Whether a top-level token of an `animation` value can be the name: every
// other component of the shorthand is a number, a dimension, a function or
// one of its keywords.
bool is_shorthand_name_candidate(std::span<const lex::Token> tokens, std::size_t index) {
  const lex::Token& token = tokens[index];
  if (token.kind == SyntaxKind::String) return true;
  if (token.kind != SyntaxKind::Ident) return false;
  if (touches_interpolation(tokens, index)) return false;
  const CssKeywordText word(token.text());
  if (word.equals("s") || word.equals("ms")) return false;
  const std::size_t next = scan::next_significant(tokens, index + 1);
  if (next < tokens.size() && tokens[next].kind == SyntaxKind::LeftParen) return false;
  return !equals_any(token.text(), SHORTHAND_KEYWORDS);
}

class AnimationFactSink {
public:
  // The references in the value that starts at `first`, up to the end of
  // its statement. `is_shorthand` selects the `animation` reading over the
  // `animation-name` one.
  void scan_value(std::span<const lex::Token> tokens, std::size_t first, bool is_shorthand) {
    syntax_helpers::BracketDepth depth;
    for (std::size_t i = first; i < tokens.size(); ++i) {
      const lex::Token& token = tokens[i];
      if (depth.is_top_level() && syntax_helpers::is_statement_end(token.kind)) return;
      depth.step(token.kind);
      if (!depth.is_top_level()) continue;
      const bool is_candidate =
          is_shorthand ? is_shorthand_name_candidate(tokens, i) : !touches_interpolation(tokens, i);
      if (is_candidate) push(ParsedAnimationFactKind::AnimationReference, token);
    }
  }

  // The keyframes name and animation references of one node's tokens.
  void scan_tokens(std::span<const lex::Token> tokens) {
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const lex::Token& token = tokens[i];
      if (token.kind == SyntaxKind::Ident) {
        const CssKeywordText word(token.text());
        const bool is_name_property = word.equals(ANIMATION_NAME);
        if (!is_name_property && !word.equals(ANIMATION)) continue;
        const std::size_t colon = scan::next_significant(tokens, i + 1);
        if (colon < tokens.size() && tokens[colon].kind == SyntaxKind::Colon) {
          scan_value(tokens, colon + 1, !is_name_property);
        }
      } else if (token.kind == SyntaxKind::AtKeyword && is_keyframes_at_keyword(token.text())) {
        // Only a prelude of one name names the keyframes; Sass passes any
        // other (`a b`, `$a`) through as written.
        const std::size_t name = scan::next_significant(tokens, i + 1);
        if (name < tokens.size() && !touches_interpolation(tokens, name) &&
            ends_prelude_at(tokens, scan::next_significant(tokens, name + 1))) {
          push(ParsedAnimationFactKind::KeyframesDeclaration, tokens[name]);
        }
      }
    }
  }

  std::vector<ParsedAnimationFact> take() && { return std::move(facts_); }

private:
  void push(ParsedAnimationFactKind kind, const lex::Token& token) {
    if (std::optional<std::string_view> name = animation_name_from_token(token)) {
      push_animation_fact(facts_, seen_, kind, *name, token.range.start, token.range.end);
    }
  }

  std::vector<ParsedAnimationFact> facts_;
  AnimationFactKeys seen_;
};

}  // namespace

std::vector<ParsedAnimationFact>
collect_animation_facts_from_cst(std::string_view source, const parse::ParseResult& result) {
  return collect_animation_facts_from_cst(source, result, scan::take_census(source, result));
}

std::vector<ParsedAnimationFact> collect_animation_facts_from_cst(std::string_view source,
                                                                  const parse::ParseResult& result,
                                                                  const scan::TokenCensus& census) {
  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  // Where a fact can start: a property name an animation value follows, or
  // a keyframes at-keyword.
  std::vector<uint32_t> keyframes;
  for (const uint32_t index : census.at_keywords) {
    if (is_keyframes_at_keyword(token_from_view(source, views[index]).text())) {
      keyframes.push_back(views[index].start);
    }
  }
  std::vector<uint32_t> openers;
  std::ranges::merge(keyframes, census.animation_properties, std::back_inserter(openers));
  if (openers.empty()) return {};

  AnimationFactSink sink;
  std::vector<lex::Token> tokens;
  // Only nodes around an opener can give a fact. A declaration inside a
  // keyframes rule is read twice, once with the rule; the keys keep its
  // facts single.
  scan::walk_nodes_holding(result, openers, [&](const scan::WalkedNode& node) {
    if (node.is(SyntaxKind::Declaration) || node.is(SyntaxKind::KeyframesRule)) {
      scan::tokens_in_range(source, views, node.range, tokens);
      sink.scan_tokens(tokens);
    }
    return true;
  });
  return std::move(sink).take();
}

std::optional<std::string_view> animation_name_from_token(const lex::Token& token) {
  if (token.kind != SyntaxKind::Ident && token.kind != SyntaxKind::String) return std::nullopt;
  std::string_view name = token.text();
  const auto is_quote = [](char c) { return c == '"' || c == '\''; };
  while (!name.empty() && is_quote(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_quote(name.back())) name.remove_suffix(1);
  if (name.empty() || equals_any(name, RESERVED_NAMES)) return std::nullopt;
  return name;
}

void push_animation_fact(std::vector<ParsedAnimationFact>& facts, AnimationFactKeys& seen,
                         ParsedAnimationFactKind kind, std::string_view name, uint32_t start,
                         uint32_t end) {
  if (!seen.emplace(std::string(name), kind, start, end).second) return;
  facts.push_back({.name = std::string(name), .start = start, .end = end, .kind = kind});
}

}  // namespace zavel_parser::facts::animations
