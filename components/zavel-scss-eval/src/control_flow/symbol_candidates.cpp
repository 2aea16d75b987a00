/*
 * Turns Sass symbol facts into call-return candidates by finding the syntax node around each
 * symbol and reading its parameters, arguments, body flow and local bindings. The batch function
 * walks the tree once to build an index of symbol nodes, then fills one candidate per callable
 * fact, in fact order. Small visitors do the reading: they prune subtrees in enter, stop in token
 * once they have their answer, and keep their state in themselves. The offsets they find are
 * checked against the source before text is cut, so a span that does not fit gives no text instead
 * of a broken slice.
 */
#include "zavel-scss-eval/src/control_flow/symbol_candidates.hpp"

#include "green_tree/src/cursor.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-scss-eval/src/static_stylesheet/arguments.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <array>
#include <cassert>

namespace zavel_scss_eval::control_flow::symbol_candidates {

namespace {

using zavel_syntax::SyntaxKind;

// The first two kinds end a value in brace syntax, the Sass ones in indented syntax. One list
// serves both dialects, so callers need not pass the dialect.
bool ends_declaration_value(SyntaxKind kind) {
  return kind == SyntaxKind::Semicolon || kind == SyntaxKind::RightBrace ||
         kind == SyntaxKind::SassIndentedNewline || kind == SyntaxKind::SassDedent ||
         kind == SyntaxKind::SassOptionalSemicolon;
}

// Reads the tokens of one declaration in preorder, trivia included, up to the
// token that ends its value.
struct DeclarationTokenVisitor {
  // The three fields fill strictly in this order, and each one being set moves token() on to the
  // next search. A colon before the name, or a semicolon before the colon, is therefore ignored.
  std::optional<green_tree::CursorToken> name;
  std::optional<uint32_t> value_start;
  std::optional<uint32_t> value_end;

  bool enter(const green_tree::CursorNode&) { return true; }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken& token) {
    const SyntaxKind kind = zavel_syntax::from_raw(token.green.kind());
    if (!name) {
      if (kind == SyntaxKind::ScssVariable) name = token;
    } else if (!value_start) {
      // Only the first colon after the name counts; once value_start is set, the colons inside a
      // map value such as `(a: 1, b: 2)` are plain value tokens.
      if (kind == SyntaxKind::Colon) value_start = token.end;
    } else if (ends_declaration_value(kind)) {
      value_end = token.start;
      // Stopping here keeps the first end found; reading on would let a later terminator overwrite
      // it.
      return false;
    }
    return true;
  }
};

// The size test comes first so that the boundary check never sees an offset past the text. An
// offset equal to the size is accepted, as a value may run to the end of the source.
bool is_boundary_of(std::string_view source, uint32_t offset) {
  return offset <= source.size() && zavel_syntax::utf8::is_boundary(source, offset);
}

}  // namespace

// A named argument such as `$gap: 4px` keeps its name apart and stores only the value as text,
// while a positional `4px` keeps the whole text. The abstract value is computed from the stored
// text in both cases.
std::optional<call_return_nodes::ZavelScssEvalCallArgumentValueV0>
scss_call_argument_value_from_text(std::string_view text) {
  const static_stylesheet::arguments::ScssNamedValueSplit split =
      static_stylesheet::arguments::scss_named_value_from_text(text);
  if (const auto* named = std::get_if<static_stylesheet::arguments::ScssNamedValue>(&split)) {
    return call_return_nodes::ZavelScssEvalCallArgumentValueV0{
        .name = named->name,
        .text = named->value,
        .value = static_stylesheet::arguments::static_scss_argument_abstract_value(named->value)};
  }
  // The split can also be neither named nor positional; such a text gives no argument at all
  // instead of being taken as positional.
  if (!std::holds_alternative<static_stylesheet::arguments::ScssPositionalValue>(split))
    return std::nullopt;
  return call_return_nodes::ZavelScssEvalCallArgumentValueV0{
      .name = std::nullopt,
      .text = std::string(text),
      .value = static_stylesheet::arguments::static_scss_argument_abstract_value(text)};
}

// For `$a: 1px;` at offset 0 the name spans 0 to 2, the colon ends at 3 and the semicolon starts
// at 7, so the slice 3 to 7 is trimmed to `1px`. A blank value still gives parts, with an empty
// value_text that callers must test for.
std::optional<VariableDeclarationParts>
cst_variable_declaration_parts(std::string_view source, const green_tree::SyntaxNode& node) {
  green_tree::TreeCursor cursor(node.tree().token_texts());
  DeclarationTokenVisitor visitor;
  cursor.walk(node.green(), node.text_range().start, visitor);
  if (!visitor.name || !visitor.value_start) return std::nullopt;
  const uint32_t value_start = *visitor.value_start;
  // Without a terminator inside the node, the value runs to the node's end.
  const uint32_t value_end = visitor.value_end.value_or(node.text_range().end);
  const uint32_t name_start = visitor.name->start;
  const uint32_t name_end = visitor.name->end;
  // Offsets are unsigned, so a reversed range would wrap to a huge length in the subtraction
  // below.
  if (value_end < value_start) return std::nullopt;
  // All four are tested before any substr, which throws for a start past the end and could
  // otherwise cut a character in two.
  for (const uint32_t offset : {name_start, name_end, value_start, value_end}) {
    if (!is_boundary_of(source, offset)) return std::nullopt;
  }
  return VariableDeclarationParts{
      .name = std::string(source.substr(name_start, name_end - name_start)),
      .name_start = name_start,
      .name_end = name_end,
      .value_text = std::string(zavel_value_lattice::trim_white_space(
          source.substr(value_start, value_end - value_start))),
  };
}

namespace {

using call_return_nodes::CallReturnNodeKind;
using call_return_nodes::ScssCallReturnCandidate;
using zavel_parser::facts::ParsedSassSymbolFact;
using zavel_parser::facts::ParsedSassSymbolFactKind;

bool is_loop_kind(SyntaxKind kind) {
  return kind == SyntaxKind::ScssControlEach || kind == SyntaxKind::ScssControlFor ||
         kind == SyntaxKind::ScssControlWhile;
}

bool is_control_kind(SyntaxKind kind) {
  return kind == SyntaxKind::ScssControlIf || kind == SyntaxKind::ScssControlElse ||
         is_loop_kind(kind);
}

// The parenthesised group that opens at the first significant token at or
// after an offset: where its text starts and ends.
struct ArgumentGroupVisitor {
  uint32_t offset = 0;
  bool opened = false;
  // Set when something other than a parenthesis follows the symbol. A group that opens but never
  // closes leaves this false and text_end empty, so the reader has to test both.
  bool refused = false;
  std::size_t depth = 0;
  uint32_t text_start = 0;
  std::optional<uint32_t> text_end;

  // Skips subtrees that end at or before the offset, since no token in them can follow the symbol.
  bool enter(const green_tree::CursorNode& node) { return node.end > offset; }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken& token) {
    if (token.start < offset) return true;
    const SyntaxKind kind = zavel_syntax::from_raw(token.green.kind());
    if (!opened) {
      // White space and comments may stand between the symbol and its parenthesis without refusing
      // the group.
      if (zavel_parser::syntax_helpers::is_trivia(kind)) return true;
      if (kind != SyntaxKind::LeftParen) {
        refused = true;
        return false;
      }
      opened = true;
      depth = 1;
      text_start = token.end;
      return true;
    }
    if (kind == SyntaxKind::LeftParen) ++depth;
    // The decrement happens only for a right parenthesis. In `foo(a, (b, c))` read from offset 3,
    // depth goes 1, 2, 1, 0, so the text is `a, (b, c)`, from 4 to 13, with the inner pair kept.
    if (kind == SyntaxKind::RightParen && --depth == 0) {
      text_end = token.start;
      return false;
    }
    return true;
  }
};

// The start of the first token at or after an offset that ends the
// arguments of an include written without parentheses.
struct IncludeEndVisitor {
  uint32_t offset = 0;
  std::optional<uint32_t> end;

  bool enter(const green_tree::CursorNode& node) { return node.end > offset; }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken& token) {
    if (token.start < offset) return true;
    const SyntaxKind kind = zavel_syntax::from_raw(token.green.kind());
    // The left brace is listed because an include may be followed by a content block, which is not
    // part of its arguments.
    if (kind == SyntaxKind::Semicolon || kind == SyntaxKind::LeftBrace ||
        kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassIndentedNewline ||
        kind == SyntaxKind::SassOptionalSemicolon) {
      end = token.start;
      return false;
    }
    return true;
  }
};

// The walk starts from the node's absolute offset, which makes the positions a visitor sees
// comparable with fact offsets and usable as indexes into the source.
template <class Visitor> void walk_node(const green_tree::SyntaxNode& node, Visitor& visitor) {
  green_tree::TreeCursor cursor(node.tree().token_texts());
  cursor.walk(node.green(), node.text_range().start, visitor);
}

// Equal bounds give an empty view, which is not the same as none. The result points into source
// and must not outlive it.
std::optional<std::string_view> source_slice(std::string_view source, uint32_t start,
                                             uint32_t end) {
  if (end < start || !is_boundary_of(source, start) || !is_boundary_of(source, end)) {
    return std::nullopt;
  }
  return source.substr(start, end - start);
}

std::vector<call_return_nodes::ZavelScssEvalCallArgumentValueV0>
argument_values(const std::optional<std::vector<std::string>>& texts) {
  std::vector<call_return_nodes::ZavelScssEvalCallArgumentValueV0> values;
  // Absent texts and an empty list both end as no arguments; the candidate does not record which
  // it was.
  if (!texts) return values;
  for (const std::string& text : *texts) {
    // A text that yields no value is skipped, so an index in the result is not necessarily the
    // argument's place in the call.
    if (auto value = scss_call_argument_value_from_text(text)) values.push_back(std::move(*value));
  }
  return values;
}

// Whether a declaration's body holds control flow, and loops among it.
struct BodyFlowVisitor {
  bool has_control_flow = false;
  bool has_loop = false;

  bool enter(const green_tree::CursorNode& node) {
    const SyntaxKind kind = zavel_syntax::from_raw(node.green->kind());
    has_control_flow = has_control_flow || is_control_kind(kind);
    has_loop = has_loop || is_loop_kind(kind);
    // A loop sets both flags at once, as every loop kind is also a control kind, so nothing
    // further can change the answer and the walk may stop. An `@if` sets only the first flag and
    // the search goes on for a loop below or after it.
    return !has_loop;
  }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken&) { return !has_loop; }
};

// The variable declarations of a function's body with the range of the
// innermost control rule around each.
struct LocalBindingVisitor {
  // Must be the very cursor that drives the walk: its depth() is what ties path and control_depths
  // to the node being visited.
  const green_tree::TreeCursor& cursor;
  std::string_view source;
  green_tree::TextRange declaration;
  green_tree::RedPath path;
  std::vector<green_tree::TextRange> controls;  // open control rules, innermost last
  // Parallel to controls: entry n is the depth at which controls[n] was entered. Both are pushed
  // and popped together.
  std::vector<std::size_t> control_depths;
  std::vector<call_return_nodes::ZavelScssEvalCallLocalBindingV0> bindings;

  bool enter(const green_tree::CursorNode& node) {
    // Done for every node, not just declarations, because red_node() is built from the path and
    // needs the ancestors on it.
    path.enter(cursor.depth(), node);
    const SyntaxKind kind = zavel_syntax::from_raw(node.green->kind());
    if (is_control_kind(kind)) {
      controls.push_back({node.start, node.end});
      control_depths.push_back(cursor.depth());
    } else if (kind == SyntaxKind::ScssVariableDeclaration) {
      add(path.red_node());
    }
    return true;
  }
  void leave(const green_tree::CursorNode&) {
    // leave is called for other nodes too, so the depth decides whether the node being left is the
    // innermost open control rule. Popping without this test would close a rule while its later
    // children are still being read.
    if (!control_depths.empty() && control_depths.back() == cursor.depth()) {
      control_depths.pop_back();
      controls.pop_back();
    }
  }
  bool token(const green_tree::CursorToken&) { return true; }

  void add(const green_tree::SyntaxNode& node) {
    std::optional<VariableDeclarationParts> parts = cst_variable_declaration_parts(source, node);
    // A binding needs a non-empty value and a name lying inside the declaration being read.
    if (!parts || parts->value_text.empty() || parts->name_start < declaration.start ||
        parts->name_end > declaration.end) {
      return;
    }
    // In a function spanning 0 to 100 with an `@if` at 20 to 60, a variable set at 30 gets the
    // scope 20 to 60, and one set at 70 gets 0 to 100.
    const green_tree::TextRange scope = controls.empty() ? declaration : controls.back();
    // Computed before the push below, which moves value_text out of parts.
    zavel_abstract_value::AbstractCssValueV0 value =
        static_stylesheet::arguments::static_scss_return_abstract_value(parts->value_text);
    bindings.push_back({.name = std::move(parts->name),
                        .source_span_start = parts->name_start,
                        .source_span_end = parts->name_end,
                        .scope_span_start = scope.start,
                        .scope_span_end = scope.end,
                        .value_text = std::move(parts->value_text),
                        .value = std::move(value)});
  }
};

std::vector<call_return_nodes::ZavelScssEvalCallLocalBindingV0>
local_binding_values(std::string_view source, const green_tree::SyntaxNode& declaration) {
  green_tree::TreeCursor cursor(declaration.tree().token_texts());
  LocalBindingVisitor visitor{.cursor = cursor,
                              .source = source,
                              .declaration = declaration.text_range(),
                              .path = {},
                              .controls = {},
                              .control_depths = {},
                              .bindings = {}};
  // The path needs its starting node before the walk makes the first enter call.
  visitor.path.start(declaration);
  cursor.walk(declaration.green(), declaration.text_range().start, visitor);
  return std::move(visitor.bindings);
}

// None marks a fact that is no callable symbol. The batch function uses this answer both to count
// candidates and to choose them, so the two cannot disagree.
std::optional<CallReturnNodeKind> node_kind_of(ParsedSassSymbolFactKind kind) {
  switch (kind) {
  case ParsedSassSymbolFactKind::VariableDeclaration:
  case ParsedSassSymbolFactKind::VariableReference:
    return std::nullopt;
  case ParsedSassSymbolFactKind::MixinDeclaration:
    return CallReturnNodeKind::MixinDeclaration;
  case ParsedSassSymbolFactKind::MixinInclude:
    return CallReturnNodeKind::MixinInclude;
  case ParsedSassSymbolFactKind::FunctionDeclaration:
    return CallReturnNodeKind::FunctionDeclaration;
  case ParsedSassSymbolFactKind::FunctionCall:
    return CallReturnNodeKind::FunctionCall;
  }
  assert(false && "every fact kind is handled");
  return std::nullopt;
}

// The syntax node each kind of candidate reads.
SyntaxKind syntax_kind_of(CallReturnNodeKind kind) {
  // node_kind_of never yields FunctionReturn, so that case serves only to keep the switch
  // complete. Each kind returned here must also be listed in SYMBOL_NODE_KINDS, or the index has
  // no slot for it.
  switch (kind) {
  case CallReturnNodeKind::MixinDeclaration:
    return SyntaxKind::ScssMixinDeclaration;
  case CallReturnNodeKind::FunctionDeclaration:
    return SyntaxKind::ScssFunctionDeclaration;
  case CallReturnNodeKind::FunctionCall:
    return SyntaxKind::FunctionCall;
  case CallReturnNodeKind::MixinInclude:
  case CallReturnNodeKind::FunctionReturn:
    return SyntaxKind::ScssIncludeRule;
  }
  assert(false && "every node kind is handled");
  return SyntaxKind::ScssIncludeRule;
}

// A kind's position here is its slot in entries_, and the array's size sets the number of slots.
constexpr std::array<SyntaxKind, 4> SYMBOL_NODE_KINDS{
    SyntaxKind::ScssMixinDeclaration, SyntaxKind::ScssFunctionDeclaration, SyntaxKind::FunctionCall,
    SyntaxKind::ScssIncludeRule};

// The outermost nodes of each symbol node kind, in document order: nodes of
// one kind nest or stand apart, so the first node of a kind in preorder that
// covers a span is the outermost one that does, and the outermost ones never
// overlap.
class SymbolNodeIndex {
public:
  explicit SymbolNodeIndex(const green_tree::SyntaxNode& root) {
    green_tree::TreeCursor cursor(root.tree().token_texts());
    Visitor visitor{.cursor = cursor, .path = {}, .index = *this};
    visitor.path.start(root);
    cursor.walk(root.green(), root.text_range().start, visitor);
  }

  std::optional<green_tree::SyntaxNode> covering(SyntaxKind kind, uint32_t start,
                                                 uint32_t end) const {
    const std::vector<Entry>& entries = entries_[slot(kind)];
    // Finds the last entry that starts at or before the span; as entries are sorted and disjoint,
    // no other can cover it. With entries 10 to 30 and 40 to 80, the span 45 to 50 finds the
    // second, while 32 to 35 lands on the first, which ends too early, and gives none.
    const auto after = std::ranges::upper_bound(entries, start, {}, &Entry::start);
    if (after == entries.begin()) return std::nullopt;
    const Entry& entry = *std::prev(after);
    if (entry.end < end) return std::nullopt;
    return entry.node;
  }

private:
  struct Entry {
    uint32_t start = 0;
    uint32_t end = 0;
    green_tree::SyntaxNode node;
  };
  struct Visitor {
    const green_tree::TreeCursor& cursor;
    green_tree::RedPath path;
    SymbolNodeIndex& index;

    bool enter(const green_tree::CursorNode& node) {
      path.enter(cursor.depth(), node);
      const SyntaxKind kind = zavel_syntax::from_raw(node.green->kind());
      const auto found = std::ranges::find(SYMBOL_NODE_KINDS, kind);
      if (found == SYMBOL_NODE_KINDS.end()) return true;
      std::vector<Entry>& entries = index.entries_[slot(kind)];
      // A node nested in the last kept one starts before that one's end and is skipped; one that
      // starts exactly at the end is a neighbour and is kept. The comparison is per kind, so a
      // call inside a function declaration still gets its entry.
      if (entries.empty() || entries.back().end <= node.start) {
        entries.push_back({.start = node.start, .end = node.end, .node = path.red_node()});
      }
      // The walk goes on below kept nodes as well, since they may contain nodes of the other
      // kinds.
      return true;
    }
    void leave(const green_tree::CursorNode&) {}
    bool token(const green_tree::CursorToken&) { return true; }
  };

  // An unlisted kind would give the array's size, one past the last slot, so callers must pass a
  // listed kind.
  static std::size_t slot(SyntaxKind kind) {
    return static_cast<std::size_t>(std::ranges::find(SYMBOL_NODE_KINDS, kind) -
                                    SYMBOL_NODE_KINDS.begin());
  }

  std::array<std::vector<Entry>, SYMBOL_NODE_KINDS.size()> entries_;
};

// Fills `candidate`, a fresh one in its list: candidates are large, and one
// filled where it stays is never moved.
void fill_candidate_from_fact(ScssCallReturnCandidate& candidate, std::string_view source,
                              const ParsedSassSymbolFact& fact, CallReturnNodeKind kind,
                              const SymbolNodeIndex& index) {
  candidate.kind = kind;
  candidate.name = fact.name;
  candidate.namespace_name = fact.namespace_name;
  candidate.source_span_start = fact.start;
  candidate.source_span_end = fact.end;
  const std::optional<green_tree::SyntaxNode> node =
      index.covering(syntax_kind_of(kind), fact.start, fact.end);
  // The candidate survives without a node: it keeps its kind, name and span, and its parameters,
  // arguments and flow flags stay at their defaults.
  if (!node) return;
  if (call_return_nodes::is_declaration_kind(kind)) {
    if (const auto texts = cst_parenthesized_argument_texts_after_symbol(source, *node, fact.end)) {
      for (const std::string& text : *texts) {
        std::optional<std::string> name =
            static_stylesheet::arguments::scss_parameter_name_from_text(text);
        // A text without a parameter name is left out of both lists, which keeps parameter_names
        // and parameter_values equal in length and order.
        if (!name) continue;
        // Copied here because the next statement moves the name away.
        candidate.parameter_names.push_back(*name);
        call_return_nodes::ZavelScssEvalCallParameterValueV0 parameter{.name = std::move(*name)};
        const static_stylesheet::arguments::ScssNamedValueSplit split =
            static_stylesheet::arguments::scss_named_value_from_text(text);
        // `$gap: 4px` gives the parameter a default text and value; a plain `$gap` is no named
        // value and leaves both unset.
        if (const auto* named = std::get_if<static_stylesheet::arguments::ScssNamedValue>(&split)) {
          parameter.default_value_text = named->value;
          parameter.default_value =
              static_stylesheet::arguments::static_scss_argument_abstract_value(named->value);
        }
        candidate.parameter_values.push_back(std::move(parameter));
      }
    }
    BodyFlowVisitor flow;
    walk_node(*node, flow);
    candidate.body_has_control_flow = flow.has_control_flow;
    candidate.body_has_loop_control_flow = flow.has_loop;
    // Local bindings are gathered for functions only; a mixin's candidate leaves the list empty.
    if (kind == CallReturnNodeKind::FunctionDeclaration) {
      candidate.local_binding_values = local_binding_values(source, *node);
    }
    return;
  }
  // The covering node may be an outer call: for `b` in `a(b(1))` the index returns the whole
  // `a(...)`. Starting from fact.end is what selects the right group, here `1`.
  std::optional<std::vector<std::string>> texts =
      cst_parenthesized_argument_texts_after_symbol(source, *node, fact.end);
  // Reached whenever the parenthesised read gave nothing, for includes only. A function call in
  // that state simply has no arguments.
  if (!texts && kind == CallReturnNodeKind::MixinInclude) {
    IncludeEndVisitor end{.offset = fact.end, .end = std::nullopt};
    walk_node(*node, end);
    // If no terminator follows the symbol inside the node, the text runs to the node's end.
    if (const auto text =
            source_slice(source, fact.end, end.end.value_or(node->text_range().end))) {
      texts = static_stylesheet::arguments::split_scss_call_arguments(*text);
    }
  }
  candidate.argument_values = argument_values(texts);
}

}  // namespace

// Finds a single node without building an index. Preorder visits parents first, so the match is
// the outermost node of that kind covering the span, and the search does not descend into it.
std::optional<green_tree::SyntaxNode> scss_symbol_node(const green_tree::SyntaxNode& root,
                                                       zavel_syntax::SyntaxKind kind,
                                                       uint32_t start, uint32_t end) {
  struct Visitor {
    const green_tree::TreeCursor& cursor;
    green_tree::RedPath path;
    SyntaxKind kind;
    uint32_t start;
    uint32_t end;
    std::optional<green_tree::SyntaxNode> found;

    bool enter(const green_tree::CursorNode& node) {
      // Nothing below a node that does not cover the span covers it.
      if (found || node.start > start || node.end < end) return false;
      path.enter(cursor.depth(), node);
      if (zavel_syntax::from_raw(node.green->kind()) != kind) return true;
      found = path.red_node();
      return false;
    }
    void leave(const green_tree::CursorNode&) {}
    // Once the node is found, no further token is worth visiting.
    bool token(const green_tree::CursorToken&) { return !found; }
  };
  green_tree::TreeCursor cursor(root.tree().token_texts());
  Visitor visitor{cursor, {}, kind, start, end, std::nullopt};
  visitor.path.start(root);
  cursor.walk(root.green(), root.text_range().start, visitor);
  return std::move(visitor.found);
}

// None covers several cases: no parenthesis directly after the symbol, a group left unclosed,
// offsets that do not fit the source, or a text the splitter refuses. Callers cannot tell them
// apart.
std::optional<std::vector<std::string>>
cst_parenthesized_argument_texts_after_symbol(std::string_view source,
                                              const green_tree::SyntaxNode& node, uint32_t offset) {
  ArgumentGroupVisitor group{.offset = offset, .text_end = std::nullopt};
  walk_node(node, group);
  if (group.refused || !group.text_end) return std::nullopt;
  const std::optional<std::string_view> text =
      source_slice(source, group.text_start, *group.text_end);
  if (!text) return std::nullopt;
  return static_stylesheet::arguments::split_scss_call_arguments(*text);
}

std::optional<ScssCallReturnCandidate> call_return_candidate_from_sass_symbol_cst(
    std::string_view source, const ParsedSassSymbolFact& fact, const green_tree::SyntaxNode& root) {
  // Goes through the batch function with a span of one, so both give the same candidate. Each call
  // indexes the whole tree again, which makes the batch function the one to use for many facts.
  std::vector<ScssCallReturnCandidate> candidates =
      call_return_candidates_from_sass_symbols_cst(source, std::span(&fact, 1), root);
  if (candidates.empty()) return std::nullopt;
  return std::move(candidates.front());
}

std::vector<ScssCallReturnCandidate>
call_return_candidates_from_sass_symbols_cst(std::string_view source,
                                             std::span<const ParsedSassSymbolFact> facts,
                                             const green_tree::SyntaxNode& root) {
  std::vector<ScssCallReturnCandidate> candidates;
  const auto callable_count = std::ranges::count_if(
      facts, [](const ParsedSassSymbolFact& fact) { return node_kind_of(fact.kind).has_value(); });
  // Returns before the index is built, so a source with only variable facts is spared the tree
  // walk.
  if (callable_count == 0) return candidates;
  const SymbolNodeIndex index(root);
  // The exact count is reserved, so emplace_back never reallocates: the reference being filled
  // stays valid and earlier candidates stay where they are.
  candidates.reserve(static_cast<std::size_t>(callable_count));
  for (const ParsedSassSymbolFact& fact : facts) {
    if (const std::optional<CallReturnNodeKind> kind = node_kind_of(fact.kind)) {
      fill_candidate_from_fact(candidates.emplace_back(), source, fact, *kind, index);
    }
  }
  return candidates;
}

}  // namespace zavel_scss_eval::control_flow::symbol_candidates
