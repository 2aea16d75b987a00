#include "zavel-parser/src/public_product/syntax_index.hpp"

#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-parser/src/public_product/span_search.hpp"
#include "zavel-parser/src/public_product/subtree_walker.hpp"

#include "green_tree/src/green.hpp"
#include "zavel-parser/src/cst.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/kind_set.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <span>
#include <utility>

namespace zavel_parser::public_product::syntax_index {
namespace {

using spans::ParserByteSpanV0;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

// -- Kinds ----------------------------------------------------------------------

bool is_indexed_declaration(SyntaxKind kind) {
  return kind == SyntaxKind::Declaration || kind == SyntaxKind::CustomPropertyDeclaration;
}

// The at-rules whose header becomes a wrapper: every at-rule except those
// that only name a layer or re-anchor selectors.
bool is_condition_at_rule(SyntaxKind kind) {
  static const zavel_syntax::KindSet CONDITION_AT_RULES([](SyntaxKind kind) {
    return cst::is_at_rule_kind(kind) && kind != SyntaxKind::LayerRule &&
           kind != SyntaxKind::NestRule && kind != SyntaxKind::ScssAtRootRule;
  });
  return CONDITION_AT_RULES.contains(kind);
}

bool is_selector_list(SyntaxKind kind) {
  return kind == SyntaxKind::SelectorList || kind == SyntaxKind::BogusSelectorList ||
         kind == SyntaxKind::RelativeSelectorList;
}

bool is_selector(SyntaxKind kind) {
  return kind == SyntaxKind::Selector || kind == SyntaxKind::BogusSelector ||
         kind == SyntaxKind::RelativeSelector;
}

bool is_comment(SyntaxKind kind) {
  return kind == SyntaxKind::LineComment || kind == SyntaxKind::BlockComment ||
         kind == SyntaxKind::ScssSilentComment;
}

// -- Headers and selectors ------------------------------------------------------

// The source from the node's start to its first `{`. None when an indented
// Sass block opens first: the body is then indented, and a brace further in
// belongs to a nested rule, not to this header. (An indent token alone, as
// in a header broken inside parentheses, opens no body.)
std::optional<std::string_view> block_header_text(std::string_view source, SubtreeWalker& walker,
                                                  const NodeVisit& node) {
  struct FirstBrace {
    std::optional<uint32_t> start;
    bool indented = false;
    bool enter(const NodeVisit& inner) {
      indented = indented || inner.kind == SyntaxKind::SassIndentedBlock;
      return !indented;
    }
    void leave(const NodeVisit&) {}
    bool token(const TokenVisit& token) {
      if (indented) return false;
      if (token.kind == SyntaxKind::LeftBrace) start = token.start;
      return !start;
    }
  } brace;
  walker.walk(node, brace);
  if (!brace.start) return std::nullopt;
  return source_slice(source, node.start, *brace.start);
}

// The trimmed, non-empty texts of the selectors of the rule's first selector
// list.
std::vector<std::string> selector_members_for_rule(std::string_view source, SubtreeWalker& walker,
                                                   const NodeVisit& rule) {
  std::vector<std::string> members;
  std::optional<NodeVisit> list;
  walker.for_each_child_node(rule, [&](const NodeVisit& child) {
    if (is_selector_list(child.kind)) list = child;
    return !list;
  });
  if (!list) return members;
  walker.for_each_child_node(*list, [&](const NodeVisit& child) {
    if (!is_selector(child.kind)) return true;
    const std::optional<std::string_view> text = source_slice(source, child.start, child.end);
    if (!text) return true;
    if (const std::string_view selector = trim_white_space(*text); !selector.empty()) {
      members.emplace_back(selector);
    }
    return true;
  });
  return members;
}

// The one selector of an `@at-root` header ("@at-root .x" gives ".x"); none
// for a bare "@at-root" or a query such as "@at-root (without: media)".
std::optional<std::vector<std::string>> at_root_selector_members(std::string_view header) {
  const std::optional<std::string_view> rest =
      CssKeywordText(trim_white_space_start(header)).strip_prefix("@at-root");
  if (!rest) return std::nullopt;
  constexpr std::string_view SEPARATORS = "\t\n\f\r ";
  if (!rest->empty() && SEPARATORS.find(rest->front()) == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view selector = trim_white_space(*rest);
  if (selector.empty() || selector.starts_with('(')) return std::nullopt;
  return std::vector<std::string>{std::string(selector)};
}

// Whether the header names a layer or re-anchors selectors rather than
// stating a condition.
bool is_non_condition_wrapper_header(std::string_view header) {
  const CssKeywordText text(trim_white_space_start(header));
  for (const std::string_view keyword : {"@layer", "@at-root", "@nest"}) {
    const std::optional<std::string_view> rest = text.strip_prefix(keyword);
    if (rest && (rest->empty() || white_space_length_at(*rest, 0) > 0)) return true;
  }
  return false;
}

// -- Declarations ---------------------------------------------------------------

// Reads one declaration from its tokens, fed in document order. Reused for
// every declaration of a walk, so its buffers are allocated once.
class DeclarationReader {
public:
  /// Without `keeps_value`, every fact's value is left empty.
  explicit DeclarationReader(bool keeps_value) : keeps_value_(keeps_value) {}

  void start(const NodeVisit& node) {
    property_.clear();
    value_.clear();
    node_ = node;
    end_ = node.end;
    value_start_.reset();
    terminator_start_.reset();
    important_start_.reset();
  }

  void read(std::string_view source, const TokenVisit& token) {
    if (token.parent_kind == SyntaxKind::ImportantAnnotation && !important_start_) {
      important_start_ = token.start;
    }
    // Only the declaration's own `;` ends it: a value may hold semicolons
    // nested in a function, as `if(cond: a; else: b)` does.
    const bool is_terminator = token.is_root_child && syntax_helpers::is_semicolon_like(token.kind);
    if (is_terminator && token.kind == SyntaxKind::Semicolon) end_ = std::min(end_, token.start);
    if (!value_start_) {
      if (token.kind == SyntaxKind::Colon) {
        value_start_ = token.end;
      } else {
        append(property_, source, token);
      }
      return;
    }
    if (is_terminator && !terminator_start_) terminator_start_ = token.start;
    // The terminator and the annotation end the value, and are no part of it.
    if (terminator_start_ || important_start_ || !keeps_value_) return;
    append(value_, source, token);
  }

  bool has_colon() const { return value_start_.has_value(); }
  bool has_important() const { return important_start_.has_value(); }

  // The fact without its contexts and source order; none without a colon or
  // with an empty property.
  std::optional<ParserDeclarationSyntaxFactV0> finish() const {
    if (!value_start_) return std::nullopt;
    std::string property(trim_white_space(property_));
    if (property.empty()) return std::nullopt;
    std::ranges::transform(property, property.begin(), zavel_syntax::keyword::fold_ascii);
    const uint32_t limit = terminator_start_.value_or(node_.end);
    const uint32_t value_end =
        important_start_ && *important_start_ < limit ? *important_start_ : limit;
    return ParserDeclarationSyntaxFactV0{
        .property = std::move(property),
        .value = std::string(trim_white_space(value_)),
        .selector_contexts = {},
        .wrapper_at_rules = {},
        .byte_span = {.start = node_.start, .end = end_},
        .value_byte_span = {.start = *value_start_, .end = value_end},
        .source_order = 0,
        .important = important_start_.has_value(),
    };
  }

private:
  // A comment reads as one space, and adds nothing after white space.
  static void append(std::string& buffer, std::string_view source, const TokenVisit& token) {
    if (is_comment(token.kind)) {
      if (white_space_length_before(buffer, buffer.size()) == 0) buffer.push_back(' ');
      return;
    }
    if (const std::optional<std::string_view> text = source_slice(source, token.start, token.end)) {
      buffer.append(*text);
    }
  }

  bool keeps_value_ = true;
  std::string property_;
  std::string value_;
  NodeVisit node_;
  uint32_t end_ = 0;                          // the node's end, or the start of its own `;`
  std::optional<uint32_t> value_start_;       // the end of the colon, once seen
  std::optional<uint32_t> terminator_start_;  // after the colon
  std::optional<uint32_t> important_start_;
};

// -- The index walk -------------------------------------------------------------

// The tokens without which a subtree gives nothing to the index: a fact
// needs a colon, a CSS Modules block starts with a colon or `@value`, every
// other indexed rule is an at-rule, and a parameter list opens with a `(`.
// Fed the nodes of a preorder walk, whose starts never decrease, so that
// each test costs constant time over the walk.
class IndexedTokenCursor {
public:
  explicit IndexedTokenCursor(std::span<const parse::SyntaxTokenView> tokens) {
    for (const parse::SyntaxTokenView& token : tokens) {
      if (token.kind == SyntaxKind::Colon || token.kind == SyntaxKind::AtKeyword ||
          token.kind == SyntaxKind::LeftParen) {
        tokens_.push_back(token);
      }
    }
  }

  // Whether such a token lies inside the node. The tree is lossless and
  // these tokens are never empty, so the tokens below a node are exactly
  // those inside its range.
  bool holds_indexed_token(const NodeVisit& node) {
    while (next_ < tokens_.size() && tokens_[next_].start < node.start) ++next_;
    return next_ < tokens_.size() && tokens_[next_].end <= node.end;
  }

private:
  std::vector<parse::SyntaxTokenView> tokens_;
  std::size_t next_ = 0;  // the first token that starts at or after the last node
};

enum class WalkScope : uint8_t {
  // Declarations only; a declaration's subtree is not entered.
  Declarations,
  // Every node, with the spans of the full index.
  FullIndex,
  // As the full index, but no declaration gets its value or contexts.
  SpansOnly,
};

// One walk over the tree that keeps the selector contexts and wrappers of
// the enclosing nodes on two stacks and copies them into each fact.
class IndexBuilder {
public:
  // A walk given `declaration_offsets` lists only the declarations whose
  // nodes hold one of them.
  IndexBuilder(std::string_view source, const parse::ParseResult& result, WalkScope scope,
               ProductSyntaxIndexV0& index,
               std::optional<std::span<const uint64_t>> declaration_offsets = std::nullopt)
      : source_(source), result_(result), scope_(scope), index_(index),
        declaration_offsets_(declaration_offsets), tree_walker_(result.token_texts()),
        scan_walker_(result.token_texts()), declaration_(scope != WalkScope::SpansOnly) {
    // Only the spans walk skips subtrees by their tokens: it runs on a parse
    // made with its token views. The other walks run on parses that may not
    // hold them yet, and making them costs more than the skipping saves.
    if (scope == WalkScope::SpansOnly) indexed_tokens_.emplace(result.token_views());
  }

  void run() {
    walk();
    finish();
  }

  void walk() { tree_walker_.walk_nodes(root_node_visit(result_), *this); }

  // Completes the index once the walk is over; reads nothing of the parse.
  void finish() {
    if (scope_ != WalkScope::SpansOnly) return;
    index_.declarations.reserve(spans_only_.size());
    for (SpansOnlyDeclaration& declaration : spans_only_) {
      index_.declarations.push_back({
          .property = std::move(declaration.property),
          .value = {},
          .selector_contexts = {},
          .wrapper_at_rules = {},
          .byte_span = declaration.byte_span,
          .value_byte_span = declaration.value_byte_span,
          .source_order = index_.declarations.size(),
          .important = declaration.important,
      });
    }
    spans_only_ = {};
  }

  bool enter(const NodeVisit& node) {
    // Nothing below a node without such a token gives a fact or a span, nor
    // reads the context the node would open.
    if (indexed_tokens_ && !indexed_tokens_->holds_indexed_token(node)) return false;
    if (scope_ != WalkScope::Declarations) record_spans(node);
    uint8_t pushed = 0;
    if (is_indexed_declaration(node.kind)) {
      read_declaration(node);
      if (scope_ == WalkScope::Declarations) return false;
    } else if (scope_ != WalkScope::SpansOnly) {
      pushed = push_context(node);
    }
    pushes_.push_back(pushed);
    return true;
  }

  void leave(const NodeVisit&) {
    const uint8_t pushed = pushes_.back();
    pushes_.pop_back();
    if (pushed & PUSHED_WRAPPER) wrappers_.pop_back();
    if (pushed & PUSHED_CONTEXT) selector_contexts_.pop_back();
  }

private:
  static constexpr uint8_t PUSHED_CONTEXT = 1;
  static constexpr uint8_t PUSHED_WRAPPER = 2;

  // What a fact holds besides its empty fields when the walk keeps spans
  // only. The facts are made from these at their final count once the walk
  // is over, so that the list of facts, half of whose bytes are those empty
  // fields, never grows by doubling while the parse is held.
  struct SpansOnlyDeclaration {
    std::string property;
    ParserByteSpanV0 byte_span;
    ParserByteSpanV0 value_byte_span;
    bool important = false;
  };

  // Pushes the selector context or the wrapper the node opens, if any;
  // returns what it pushed.
  uint8_t push_context(const NodeVisit& node) {
    if (std::optional<ParserDeclarationSelectorContextV0> context = selector_context(node)) {
      selector_contexts_.push_back(std::move(*context));
      return PUSHED_CONTEXT;
    }
    std::optional<std::string> wrapper = wrapper_header(node);
    if (!wrapper || (!wrappers_.empty() && wrappers_.back() == *wrapper)) return 0;
    wrappers_.push_back(std::move(*wrapper));
    return PUSHED_WRAPPER;
  }

  void read_declaration(const NodeVisit& node) {
    if (declaration_offsets_) {
      // Declarations are met in the order of their starts, and an offset
      // before one's start is in no later one.
      const std::span<const uint64_t> offsets = *declaration_offsets_;
      while (next_offset_ < offsets.size() && offsets[next_offset_] < node.start) ++next_offset_;
      if (next_offset_ == offsets.size() || offsets[next_offset_] >= node.end) return;
    }
    declaration_.start(node);
    feed_declaration(node);
    std::optional<ParserDeclarationSyntaxFactV0> fact = declaration_.finish();
    if (!fact) return;
    if (scope_ == WalkScope::SpansOnly) {
      spans_only_.push_back({.property = std::move(fact->property),
                             .byte_span = fact->byte_span,
                             .value_byte_span = fact->value_byte_span,
                             .important = fact->important});
      return;
    }
    fact->selector_contexts = selector_contexts_;
    fact->wrapper_at_rules = wrappers_;
    fact->source_order = index_.declarations.size();
    index_.declarations.push_back(std::move(*fact));
  }

  // Feeds the declaration's tokens to the reader. Past the colon, a walk
  // that keeps no value reads only the declaration's own tokens (its
  // terminator) and the first `!important`, which may stand inside the
  // value's subtrees but always starts with a `!`: only the subtrees whose
  // text holds that byte are entered, until the annotation is found.
  void feed_declaration(const NodeVisit& node) {
    const auto read = [&](const TokenVisit& token) {
      declaration_.read(source_, token);
      return true;
    };
    if (scope_ != WalkScope::SpansOnly) {
      scan_walker_.for_each_token(node, read);
      return;
    }
    // Tokens below a child are no tokens of the declaration itself.
    const auto read_below = [&](TokenVisit token) {
      token.is_root_child = false;
      declaration_.read(source_, token);
      return !declaration_.has_colon() || !declaration_.has_important();
    };
    struct AnnotationSearch {
      std::string_view source;
      decltype(read_below)& read;
      bool enter(const NodeVisit& inner) {
        return source.substr(inner.start, inner.end - inner.start).find('!') !=
               std::string_view::npos;
      }
      void leave(const NodeVisit&) {}
      bool token(const TokenVisit& token) { return read(token); }
    } search{source_, read_below};
    scan_walker_.for_each_child(node, read, [&](const NodeVisit& child) {
      if (!declaration_.has_colon()) {
        scan_walker_.for_each_token(child, read_below);
      } else if (!declaration_.has_important()) {
        scan_walker_.walk(child, search);
      }
      return true;
    });
  }

  // The context of a style rule with selectors; none for any other node.
  std::optional<ParserDeclarationSelectorContextV0> selector_context(const NodeVisit& node) {
    if (node.kind == SyntaxKind::Rule || node.kind == SyntaxKind::NestRule) {
      std::vector<std::string> members = selector_members_for_rule(source_, scan_walker_, node);
      if (members.empty()) return std::nullopt;
      return ParserDeclarationSelectorContextV0{.selectors = std::move(members), .at_root = false};
    }
    if (node.kind != SyntaxKind::ScssAtRootRule) return std::nullopt;
    const std::optional<std::string_view> header = block_header_text(source_, scan_walker_, node);
    if (!header) return std::nullopt;
    std::optional<std::vector<std::string>> members = at_root_selector_members(*header);
    if (!members) return std::nullopt;
    return ParserDeclarationSelectorContextV0{.selectors = std::move(*members), .at_root = true};
  }

  // The normalized header of a condition at-rule; none for any other node.
  std::optional<std::string> wrapper_header(const NodeVisit& node) {
    if (!is_condition_at_rule(node.kind)) return std::nullopt;
    const std::optional<std::string_view> header = block_header_text(source_, scan_walker_, node);
    if (!header) return std::nullopt;
    std::string normalized = collapse_white_space(*header);
    if (normalized.empty() || is_non_condition_wrapper_header(normalized)) return std::nullopt;
    return normalized;
  }

  void record_spans(const NodeVisit& node) {
    switch (node.kind) {
    case SyntaxKind::CssModuleExportBlock:
    case SyntaxKind::CssModuleImportBlock:
      index_.css_module_values.push_back(
          {.value_span = css_module_value_span(node), .rule_span = node.span()});
      return;
    case SyntaxKind::ScssForwardRule:
      index_.sass_forward_rule_spans.push_back(node.span());
      return;
    case SyntaxKind::KeyframesRule:
      index_.keyframes_rule_spans.push_back(node.span());
      return;
    case SyntaxKind::ScssMixinDeclaration:
    case SyntaxKind::ScssFunctionDeclaration:
      if (std::optional<ParserByteSpanV0> parameters = parameter_span(node)) {
        index_.sass_callable_parameter_spans.push_back(*parameters);
      }
      return;
    default:
      return;
    }
  }

  std::optional<ParserByteSpanV0> css_module_value_span(const NodeVisit& node) {
    std::optional<uint32_t> value_start;
    uint32_t value_end = node.end;
    scan_walker_.for_each_token(node, [&](const TokenVisit& token) {
      if (!value_start) {
        if (token.kind == SyntaxKind::Colon) value_start = token.end;
        return true;
      }
      if (!syntax_helpers::is_semicolon_like(token.kind)) return true;
      value_end = token.start;
      return false;
    });
    if (!value_start || value_end < *value_start) return std::nullopt;
    return ParserByteSpanV0{.start = *value_start, .end = value_end};
  }

  // Between the first top-level `(` and its `)`; none when the body's `{`
  // comes first or the list is not closed.
  std::optional<ParserByteSpanV0> parameter_span(const NodeVisit& node) {
    std::size_t depth = 0;
    uint32_t list_start = 0;
    std::optional<ParserByteSpanV0> parameters;
    scan_walker_.for_each_token(node, [&](const TokenVisit& token) {
      switch (token.kind) {
      case SyntaxKind::LeftBrace:
        return depth != 0;
      case SyntaxKind::LeftParen:
        if (depth == 0) list_start = token.end;
        if (depth != std::numeric_limits<std::size_t>::max()) ++depth;
        return true;
      case SyntaxKind::RightParen:
        if (depth == 1) {
          parameters = ParserByteSpanV0{.start = list_start, .end = token.start};
          return false;
        }
        if (depth > 0) --depth;
        return true;
      default:
        return true;
      }
    });
    return parameters;
  }

  std::string_view source_;
  const parse::ParseResult& result_;
  WalkScope scope_;
  ProductSyntaxIndexV0& index_;
  std::optional<std::span<const uint64_t>> declaration_offsets_;  // none: every declaration
  std::size_t next_offset_ = 0;  // the first of them at or after the last declaration's start
  // The walk over the whole tree, and the short scans of single nodes it
  // makes on the way; each keeps its own stack.
  SubtreeWalker tree_walker_;
  SubtreeWalker scan_walker_;
  std::optional<IndexedTokenCursor> indexed_tokens_;  // none in a declarations-only walk
  DeclarationReader declaration_;
  std::vector<SpansOnlyDeclaration> spans_only_;  // in a spans-only walk
  std::vector<ParserDeclarationSelectorContextV0> selector_contexts_;
  std::vector<std::string> wrappers_;
  // What each entered node pushed, so that leaving it pops exactly that.
  std::vector<uint8_t> pushes_;
};

}  // namespace

class SpansIndexReader::Builder {
public:
  Builder(std::string_view source, const parse::ParseResult& result,
          std::span<const uint64_t> declaration_offsets)
      : builder(source, result, WalkScope::SpansOnly, index, declaration_offsets) {}

  ProductSyntaxIndexV0 index;
  IndexBuilder builder;  // fills `index`
};

SpansIndexReader::SpansIndexReader(std::string_view source, const parse::ParseResult& result,
                                   std::span<const uint64_t> declaration_offsets)
    : builder_(std::make_unique<Builder>(source, result, declaration_offsets)) {}

SpansIndexReader::~SpansIndexReader() = default;

void SpansIndexReader::read() { builder_->builder.walk(); }

ProductSyntaxIndexV0 SpansIndexReader::take() && {
  builder_->builder.finish();
  return std::move(builder_->index);
}

ProductSyntaxIndexV0 ProductSyntaxIndexV0::from_parse(std::string_view source,
                                                      const parse::ParseResult& result) {
  ProductSyntaxIndexV0 index;
  IndexBuilder(source, result, WalkScope::FullIndex, index).run();
  return index;
}

ProductSyntaxIndexV0 ProductSyntaxIndexV0::spans_from_parse(std::string_view source,
                                                            const parse::ParseResult& result) {
  ProductSyntaxIndexV0 index;
  IndexBuilder(source, result, WalkScope::SpansOnly, index).run();
  return index;
}

std::vector<ParserDeclarationSyntaxFactV0>
ProductSyntaxIndexV0::declarations_from_parse(std::string_view source,
                                              const parse::ParseResult& result) {
  ProductSyntaxIndexV0 index;
  IndexBuilder(source, result, WalkScope::Declarations, index).run();
  return std::move(index.declarations);
}

std::optional<std::string> ProductSyntaxIndexV0::css_module_value_text(std::string_view source,
                                                                       uint64_t offset) const {
  const CssModuleValueEntryV0* entry =
      innermost_containing(std::span(css_module_values), offset,
                           [](const CssModuleValueEntryV0& value) { return value.rule_span; });
  if (entry == nullptr) return std::nullopt;
  return trimmed_source_text(source, entry->value_span);
}

const ParserDeclarationSyntaxFactV0*
ProductSyntaxIndexV0::innermost_declaration(uint64_t offset) const {
  return innermost_containing(
      std::span(declarations), offset,
      [](const ParserDeclarationSyntaxFactV0& fact) { return fact.byte_span; });
}

std::optional<std::string> ProductSyntaxIndexV0::declaration_value_text(std::string_view source,
                                                                        uint64_t offset) const {
  const ParserDeclarationSyntaxFactV0* declaration = innermost_declaration(offset);
  if (declaration == nullptr) return std::nullopt;
  return trimmed_source_text(source, declaration->value_byte_span);
}

std::vector<ParserDeclarationSyntaxFactV0>
collect_parser_declaration_syntax_facts(std::string_view source,
                                        zavel_syntax::StyleDialect dialect) {
  const parse::ParseResult result =
      parse::parse_entry_point(source, dialect, parse::ParseEntryPoint::Stylesheet);
  return ProductSyntaxIndexV0::declarations_from_parse(source, result);
}

}  // namespace zavel_parser::public_product::syntax_index
