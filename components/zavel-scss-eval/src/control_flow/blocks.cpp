#include "zavel-scss-eval/src/control_flow/blocks.hpp"

#include "base/src/enum_text.hpp"
#include "green_tree/src/cursor.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-syntax/src/kind_set.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <cctype>
#include <cstddef>
#include <utility>

namespace zavel_scss_eval::control_flow::blocks {

namespace {

using model::ControlFlowBlockKind;
using model::ZavelScssEvalControlFlowBlockV0;
using zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;

bool is_ascii_if(std::string_view text) {
  const auto lower = [](char byte) { return static_cast<char>(byte | 0x20); };
  return text.size() >= 2 && lower(text[0]) == 'i' && lower(text[1]) == 'f';
}

// `source[start, end)` when that is a slice between code points, else none.
std::optional<std::string_view> source_slice(std::string_view source, uint32_t start,
                                             uint32_t end) {
  if (start > end || end > source.size()) return std::nullopt;
  if (!zavel_syntax::utf8::is_boundary(source, start) ||
      !zavel_syntax::utf8::is_boundary(source, end)) {
    return std::nullopt;
  }
  return source.substr(start, end - start);
}

std::string trimmed_slice(std::string_view source, uint32_t start, uint32_t end) {
  const std::optional<std::string_view> slice = source_slice(source, start, end);
  return slice ? std::string(zavel_value_lattice::trim_white_space(*slice)) : std::string();
}

// What a node of `kind` makes in `dialect`: a control rule of a block kind,
// a candidate `if()` call, or nothing.
enum class Construct : uint8_t { None, ControlRule, IfCall };

struct ConstructKind {
  Construct construct = Construct::None;
  ControlFlowBlockKind block_kind = ControlFlowBlockKind::BranchIf;
};

ConstructKind construct_kind(K kind, StyleDialect dialect) {
  if (dialect == StyleDialect::Scss || dialect == StyleDialect::Sass) {
    switch (kind) {
    case K::ScssControlIf:
      return {Construct::ControlRule, ControlFlowBlockKind::BranchIf};
    case K::ScssControlElse:
      return {Construct::ControlRule, ControlFlowBlockKind::BranchElse};
    case K::ScssControlEach:
    case K::ScssControlFor:
    case K::ScssControlWhile:
      return {Construct::ControlRule, ControlFlowBlockKind::Loop};
    default:
      return {};
    }
  }
  if (dialect != StyleDialect::Css) return {};
  switch (kind) {
  case K::WhenRule:
  case K::IfRule:
    return {Construct::ControlRule, ControlFlowBlockKind::BranchIf};
  case K::ElseRule:
    return {Construct::ControlRule, ControlFlowBlockKind::BranchElse};
  case K::FunctionCall:
  case K::IfFunction:
    return {Construct::IfCall, ControlFlowBlockKind::BranchIf};
  default:
    return {};
  }
}

// The kinds that can make a block in some dialect: asked of every node, so
// one load rules out all the others.
constexpr zavel_syntax::KindSet CONSTRUCT_KINDS{
    K::ScssControlIf,    K::ScssControlElse, K::ScssControlEach, K::ScssControlFor,
    K::ScssControlWhile, K::WhenRule,        K::IfRule,          K::ElseRule,
    K::FunctionCall,     K::IfFunction};

constexpr zavel_syntax::KindSet HEADER_END_KINDS{K::Semicolon, K::LeftBrace, K::SassIndent,
                                                 K::SassOptionalSemicolon};

constexpr zavel_syntax::KindSet TRIVIA_KINDS{K::Whitespace, K::LineComment, K::BlockComment,
                                             K::SassIndentedNewline};

struct TokenSpan {
  uint32_t start = 0;
  uint32_t end = 0;
};

// A construct whose node the walk is inside. The tokens it waits for are
// the first of their kind in its subtree; a construct entered later has
// seen only tokens that every construct open below it in the stack has seen
// too, so those that still wait for a token form a suffix of the stack, and
// each token fills that suffix once.
struct OpenConstruct {
  const green_tree::GreenNode* green = nullptr;
  uint32_t start = 0;
  uint32_t end = 0;
  K kind = K::Unknown;
  ConstructKind construct{};
  std::size_t slot = 0;  // its place among the blocks, kept in node order
  // Control rules: the at-keyword and where the header ends.
  std::optional<TokenSpan> at_keyword{};
  std::string_view at_keyword_text{};
  std::optional<uint32_t> header_end{};
  // `if()` calls: the first two tokens that are no trivia, and how many
  // right parentheses the walk had met when it entered the node.
  uint8_t leading_count = 0;
  bool leading_is_if_call = true;
  TokenSpan leading_ident{};
  TokenSpan leading_paren{};
  uint64_t right_parens_before = 0;
};

class BlockVisitor {
public:
  BlockVisitor(std::string_view source, StyleDialect dialect, const green_tree::TokenTexts& texts)
      : source_(source), dialect_(dialect), texts_(texts) {}

  bool enter(const green_tree::CursorNode& node) {
    const K kind = zavel_parser::tree_kinds::kind_of(node.green->kind());
    if (!CONSTRUCT_KINDS.contains(kind)) return true;
    const ConstructKind construct = construct_kind(kind, dialect_);
    if (construct.construct == Construct::None) return true;
    open_.push_back(OpenConstruct{.green = node.green,
                                  .start = node.start,
                                  .end = node.end,
                                  .kind = kind,
                                  .construct = construct,
                                  .slot = slots_.size(),
                                  .right_parens_before = right_parens_seen_});
    slots_.push_back(NO_BLOCK);
    return true;
  }

  bool token(const green_tree::CursorToken& token) {
    if (open_.empty()) return true;
    const K kind = zavel_parser::tree_kinds::kind_of(token.green.kind());
    const TokenSpan span{token.start, token.end};
    if (kind == K::AtKeyword) {
      for (; awaiting_keyword_ < open_.size(); ++awaiting_keyword_) {
        open_[awaiting_keyword_].at_keyword = span;
        open_[awaiting_keyword_].at_keyword_text = texts_.text(token.green);
      }
    }
    if (HEADER_END_KINDS.contains(kind)) {
      for (; awaiting_header_end_ < open_.size(); ++awaiting_header_end_) {
        open_[awaiting_header_end_].header_end = token.start;
      }
    }
    if (kind == K::RightParen) {
      ++right_parens_seen_;
      last_right_paren_ = span;
    }
    if (!TRIVIA_KINDS.contains(kind) && awaiting_leading_ < open_.size()) {
      note_leading_token(kind, span, texts_.text(token.green));
    }
    return true;
  }

  void leave(const green_tree::CursorNode& node) {
    if (open_.empty() || open_.back().green != node.green || open_.back().start != node.start) {
      return;
    }
    OpenConstruct construct = std::move(open_.back());
    open_.pop_back();
    awaiting_keyword_ = std::min(awaiting_keyword_, open_.size());
    awaiting_header_end_ = std::min(awaiting_header_end_, open_.size());
    awaiting_leading_ = std::min(awaiting_leading_, open_.size());
    std::optional<ZavelScssEvalControlFlowBlockV0> block =
        construct.construct.construct == Construct::ControlRule ? control_rule_block(construct)
                                                                : if_call_block(construct);
    if (!block) return;
    slots_[construct.slot] = static_cast<uint32_t>(made_.size());
    made_.push_back(std::move(*block));
  }

  // The blocks made, in node order. A construct the grammar wraps twice (a
  // call node around the `if()` node, both over the same text) makes one
  // block: a block with the key of the block before it is left out.
  std::vector<ZavelScssEvalControlFlowBlockV0> take_blocks() {
    std::vector<ZavelScssEvalControlFlowBlockV0> blocks;
    blocks.reserve(made_.size());
    for (const uint32_t slot : slots_) {
      if (slot == NO_BLOCK) continue;
      ZavelScssEvalControlFlowBlockV0& block = made_[slot];
      if (!blocks.empty() && blocks.back().node_key == block.node_key) continue;
      blocks.push_back(std::move(block));
    }
    return blocks;
  }

private:
  // The first two tokens of an `if()` call that are no trivia: "if" (two
  // bytes, ASCII case ignored) and "(".
  void note_leading_token(K kind, TokenSpan span, std::string_view text) {
    for (std::size_t at = awaiting_leading_; at < open_.size(); ++at) {
      OpenConstruct& construct = open_[at];
      if (construct.leading_count == 0) {
        construct.leading_ident = span;
        construct.leading_is_if_call = kind == K::Ident && text.size() == 2 && is_ascii_if(text) &&
                                       source_slice(source_, span.start, span.end).has_value();
      } else {
        construct.leading_paren = span;
        construct.leading_is_if_call = construct.leading_is_if_call && kind == K::LeftParen;
      }
      ++construct.leading_count;
    }
    while (awaiting_leading_ < open_.size() && open_[awaiting_leading_].leading_count == 2) {
      ++awaiting_leading_;
    }
  }

  std::optional<ZavelScssEvalControlFlowBlockV0>
  control_rule_block(const OpenConstruct& construct) const {
    if (!construct.at_keyword || construct.at_keyword_text.empty()) return std::nullopt;
    const TokenSpan keyword = *construct.at_keyword;
    const uint32_t header_end = construct.header_end.value_or(construct.end);
    std::string header = trimmed_slice(source_, keyword.end, header_end);
    const ControlFlowBlockKind block_kind = construct.construct.block_kind;
    uint64_t successor_count = 2;
    if (construct.kind == K::ElseRule) {
      successor_count = 1;
    } else if (construct.kind == K::ScssControlElse) {
      successor_count = scss_else_if_header_condition(header) ? 2 : 1;
    }
    return ZavelScssEvalControlFlowBlockV0{
        .node_key = scss_eval_stable_node_key(SCSS_CONTROL_FAMILY, base::enum_text(block_kind),
                                              keyword.start, construct.end),
        .kind = block_kind,
        .at_rule_name = std::string(construct.at_keyword_text),
        .header_text = std::move(header),
        .source_span_start = keyword.start,
        .source_span_end = construct.end,
        .successor_count = successor_count,
        .has_back_edge = block_kind == ControlFlowBlockKind::Loop};
  }

  std::optional<ZavelScssEvalControlFlowBlockV0>
  if_call_block(const OpenConstruct& construct) const {
    if (construct.leading_count < 2 || !construct.leading_is_if_call) return std::nullopt;
    if (right_parens_seen_ == construct.right_parens_before) return std::nullopt;
    const uint32_t start = construct.leading_ident.start;
    const uint32_t end = last_right_paren_.end;
    return ZavelScssEvalControlFlowBlockV0{
        .node_key = scss_eval_stable_node_key(
            CSS_VALUE_CONTROL_FAMILY, base::enum_text(ControlFlowBlockKind::BranchIf), start, end),
        .kind = ControlFlowBlockKind::BranchIf,
        .at_rule_name = "if()",
        .header_text = trimmed_slice(source_, construct.leading_paren.end, last_right_paren_.start),
        .source_span_start = start,
        .source_span_end = end,
        .successor_count = 2,
        .has_back_edge = false};
  }

  std::string_view source_;
  StyleDialect dialect_;
  const green_tree::TokenTexts& texts_;
  std::vector<OpenConstruct> open_;
  // open_[awaiting_keyword_..] have met no at-keyword yet, and likewise for
  // the header end and the two leading tokens.
  std::size_t awaiting_keyword_ = 0;
  std::size_t awaiting_header_end_ = 0;
  std::size_t awaiting_leading_ = 0;
  uint64_t right_parens_seen_ = 0;
  TokenSpan last_right_paren_{};
  // One per construct entered, in node order: the position of its block
  // among `made_`, which holds them in the order they were left. Most
  // constructs entered (every function call of a CSS value) make no block,
  // so a slot holds no more than an index.
  static constexpr uint32_t NO_BLOCK = UINT32_MAX;
  std::vector<uint32_t> slots_;
  std::vector<ZavelScssEvalControlFlowBlockV0> made_;
};

}  // namespace

model::StableNodeKeyV0 scss_eval_stable_node_key(std::string_view family, std::string_view kind,
                                                 uint64_t start, uint64_t end) {
  std::string key;
  key.reserve(family.size() + kind.size() + 24);
  key.append(family).append(":").append(kind).append("@");
  key.append(std::to_string(start)).append("..").append(std::to_string(end));
  return key;
}

std::optional<std::string> scss_else_if_header_condition(std::string_view header) {
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(header);
  if (trimmed.size() < 3 || !is_ascii_if(trimmed)) return std::nullopt;
  // Sass reads the word "if" and then a condition, so anything that cannot
  // continue the word ends it: white space, but also «(», a comment, «$» or
  // a quote glued to it («@else if($c)»). A name character makes another
  // word («iffy», «if-x»), and so does an escape.
  const char32_t next = zavel_syntax::utf8::decode(trimmed, 2).value;
  const bool continues_word = next == '-' || next == '_' || next == '\\' ||
                              (next < 0x80 && std::isalnum(static_cast<int>(next)) != 0) ||
                              (next >= 0x80 && !zavel_syntax::utf8::is_white_space(next));
  if (continues_word) return std::nullopt;
  return std::string(zavel_value_lattice::trim_white_space(trimmed.substr(2)));
}

std::vector<ZavelScssEvalControlFlowBlockV0>
collect_scss_control_flow_blocks(const green_tree::SyntaxNode& root, std::string_view source,
                                 StyleDialect dialect) {
  if (dialect == StyleDialect::Less) return {};
  const green_tree::TokenTexts texts = root.tree().token_texts();
  BlockVisitor visitor(source, dialect, texts);
  green_tree::TreeCursor cursor(texts);
  cursor.walk(root.green(), root.text_range().start, visitor);
  return visitor.take_blocks();
}

}  // namespace zavel_scss_eval::control_flow::blocks
