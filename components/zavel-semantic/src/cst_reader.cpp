/*
 * Reads texts, spans and class names out of a green syntax tree by walking its tokens with one
 * reusable cursor. The public reads differ in what their visitor collects and when it ends the
 * walk: whole texts run to the last token, while the searches stop once the answer is known.
 * Header reads first pick the rule's child nodes up to its body and then walk those one at a time.
 * Reads that return several matches share MatchTexts, which turns a pass into one string per
 * outermost match.
 */
#include "zavel-semantic/src/cst_reader.hpp"

#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-syntax/src/lib.hpp"

namespace zavel_semantic::cst_reader {

using zavel_syntax::SyntaxKind;

namespace {

SyntaxKind kind_of(const green_tree::GreenNode& node) {
  return zavel_parser::tree_kinds::kind_of(node.kind());
}

// Calls `on_token(token) -> bool` for the tokens below `node`, in order,
// until it returns false.
template <class OnToken>
void for_each_token(green_tree::TreeCursor& cursor, const NodeVisit& node, OnToken&& on_token) {
  // Enters all nodes, so the token callback alone decides when the walk ends; its false is passed
  // straight on to the cursor.
  struct Visitor {
    OnToken& on_token;
    bool enter(const green_tree::CursorNode&) { return true; }
    void leave(const green_tree::CursorNode&) {}
    bool token(const green_tree::CursorToken& token) { return on_token(token); }
  };
  cursor.walk(*node.green, node.start, Visitor{on_token});
}

// Calls `on_child(child)` for the child nodes of `rule` before its body.
template <class OnChild>
void for_each_header_child(const green_tree::TokenTexts& texts, const NodeVisit& rule,
                           OnChild&& on_child) {
  green_tree::for_each_child(
      *rule.green, rule.start, texts,
      [&](const green_tree::GreenChild& child, uint32_t start, uint32_t end) {
        const green_tree::GreenNode* node = child.as_node();
        if (node == nullptr) return true;
        const NodeVisit visit{node, kind_of(*node), start, end};
        // Ends the iteration, so child nodes after the body are not visited either. A rule with no
        // body node has all its child nodes treated as header.
        if (is_rule_body_kind(visit.kind)) return false;
        on_child(visit);
        return true;
      });
}

bool is_class_selector(SyntaxKind kind) { return kind == SyntaxKind::ClassSelector; }

// A walk that hands `on_match` the text of every node that `accepts` says
// yes to (but the walk's root `skipped`), in preorder; a match inside a match
// is part of the outer one's text. The text is gathered from the tokens
// passed between entering and leaving the match.
template <class OnMatch> struct MatchTexts {
  const green_tree::TokenTexts& texts;
  bool (*accepts)(SyntaxKind);
  const green_tree::GreenNode* skipped;
  OnMatch on_match;
  const green_tree::GreenNode* open = nullptr;  // the match being read
  uint32_t open_start = 0;
  std::string text{};

  bool enter(const green_tree::CursorNode& node) {
    // Returns true even for nodes it ignores: the walk must still go below them, to find matches
    // deeper down or to gather the open match's tokens.
    if (open != nullptr || node.green == skipped || !accepts(kind_of(*node.green))) return true;
    open = node.green;
    open_start = node.start;
    text.clear();
    return true;
  }
  void leave(const green_tree::CursorNode& node) {
    // A green node holds no position and may occur at several places in a tree, so pointer and
    // start together identify the open match.
    if (node.green != open || node.start != open_start) return;
    open = nullptr;
    on_match(std::move(text));
    text.clear();
  }
  bool token(const green_tree::CursorToken& token) {
    if (open != nullptr) text += texts.text(token.green);
    return true;
  }
};

template <class OnMatch>
MatchTexts(const green_tree::TokenTexts&, bool (*)(SyntaxKind), const green_tree::GreenNode*,
           OnMatch) -> MatchTexts<OnMatch>;

}  // namespace

NodeVisit visit_of(const green_tree::SyntaxNode& node) {
  const green_tree::TextRange range = node.text_range();
  return NodeVisit{&node.green(), kind_of(node.green()), range.start, range.end};
}

bool is_rule_body_kind(SyntaxKind kind) {
  return kind == SyntaxKind::DeclarationList || kind == SyntaxKind::RuleList ||
         kind == SyntaxKind::SassIndentedBlock;
}

bool never_holds_rules(SyntaxKind kind) {
  return kind == SyntaxKind::Declaration || kind == SyntaxKind::SelectorList;
}

void NodeReader::append_text(const NodeVisit& node, std::string& out) {
  for_each_token(cursor_, node, [&](const green_tree::CursorToken& token) {
    out += texts_.text(token.green);
    return true;
  });
}

std::string NodeReader::text(const NodeVisit& node) {
  std::string out;
  append_text(node, out);
  return out;
}

std::string NodeReader::text_through_stop(const NodeVisit& node, std::string_view stops) {
  std::string out;
  for_each_token(cursor_, node, [&](const green_tree::CursorToken& token) {
    const std::string_view text = texts_.text(token.green);
    out += text;
    // The token is appended before this test, so it is kept whole: with "{" as the stop and the
    // tokens "a", " ", "{" and "b", the result is "a {". An empty set of stops matches nothing and
    // reads the full text.
    return text.find_first_of(stops) == std::string_view::npos;
  });
  return out;
}

std::optional<green_tree::TextRange> NodeReader::first_block_opener(const NodeVisit& node) {
  std::optional<green_tree::TextRange> opener;
  for_each_token(cursor_, node, [&](const green_tree::CursorToken& token) {
    const SyntaxKind kind = zavel_parser::tree_kinds::kind_of(token.green.kind());
    if (kind != SyntaxKind::LeftBrace && kind != SyntaxKind::SassIndent) return true;
    opener = green_tree::TextRange{token.start, token.end};
    return false;
  });
  return opener;
}

std::optional<NodeVisit> NodeReader::first_descendant(const NodeVisit& node,
                                                      bool (*accepts)(SyntaxKind)) {
  struct Visitor {
    const green_tree::GreenNode* root;
    bool (*accepts)(SyntaxKind);
    std::optional<NodeVisit> found;

    bool enter(const green_tree::CursorNode& entered) {
      // After a match further nodes are refused, so the first one in preorder stays and a later
      // one cannot replace it.
      if (found) return false;
      const SyntaxKind kind = kind_of(*entered.green);
      if (entered.green != root && accepts(kind)) {
        found = NodeVisit{entered.green, kind, entered.start, entered.end};
      }
      return true;
    }
    void leave(const green_tree::CursorNode&) {}
    // The walk ends at the first token after the match.
    bool token(const green_tree::CursorToken&) { return !found; }
  };
  Visitor visitor{node.green, accepts, std::nullopt};
  // Passed by name, not as a temporary, because the result is read from the visitor after the
  // walk.
  cursor_.walk(*node.green, node.start, visitor);
  return visitor.found;
}

std::string NodeReader::rule_header_text(const NodeVisit& rule) {
  std::string out;
  // Iterating the children does not use cursor_, which leaves it free for append_text to walk each
  // child from inside the callback.
  for_each_header_child(texts_, rule, [&](const NodeVisit& child) { append_text(child, out); });
  return out;
}

std::vector<std::string> NodeReader::texts_of_descendants(const NodeVisit& node,
                                                          bool (*accepts)(SyntaxKind)) {
  std::vector<std::string> texts;
  MatchTexts visitor{texts_, accepts, node.green,
                     [&](std::string text) { texts.push_back(std::move(text)); }};
  cursor_.walk(*node.green, node.start, visitor);
  return texts;
}

std::vector<std::optional<std::string>> NodeReader::rule_class_names(const NodeVisit& rule) {
  std::vector<std::optional<std::string>> names;
  // No node is skipped here, unlike in texts_of_descendants, because a header child can itself be
  // a class selector and then counts.
  MatchTexts visitor{texts_, &is_class_selector, nullptr, [&](std::string text) {
                       const std::string_view trimmed =
                           zavel_parser::public_product::trim_white_space(text);
                       // ".btn" gives "btn", while "." and an empty text give none. The empty
                       // entry keeps one result per selector, so positions still line up.
                       if (trimmed.size() >= 2 && trimmed.front() == '.') {
                         names.emplace_back(std::string(trimmed.substr(1)));
                       } else {
                         names.emplace_back(std::nullopt);
                       }
                     }};
  // One visitor serves all the walks, so the names add up across the children in header order.
  for_each_header_child(texts_, rule, [&](const NodeVisit& child) {
    cursor_.walk(*child.green, child.start, visitor);
  });
  return names;
}

}  // namespace zavel_semantic::cst_reader
