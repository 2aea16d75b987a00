/*
 * Makes red nodes on demand over a green tree and counts the references that keep them alive. A
 * step down allocates one node, which holds a reference to its parent; a step up only takes
 * another reference to a parent that already exists. Green nodes hold no offsets, so the
 * navigation methods work out a child's start from a known offset and the lengths of green
 * children, then pass index and start together to `child_node` or `child_element`. `RedPath`
 * records the same pair for each depth of a walk and turns the pairs into nodes through
 * `child_node` when asked.
 */
#include "green_tree/src/red.hpp"

#include <cassert>

namespace green_tree {

// ---------------------------------------------------------------------------
// SyntaxNode

void SyntaxNode::release(const detail::RedNodeData* data) {
  // A loop rather than a recursion: dropping the last handle into a deep
  // branch frees the whole branch.
  while (data != nullptr && data->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    // Read before the delete frees it. The next round drops the reference this node held on its
    // parent: losing the last handle to a grandchild of the root can free it and its parent, then
    // stops at the root, whose count the tree keeps above zero.
    const detail::RedNodeData* parent = data->parent;
    delete data;
    data = parent;
  }
}

std::optional<SyntaxNode> SyntaxNode::parent() const {
  if (data_->parent == nullptr) return std::nullopt;
  // The private constructor adopts a reference without counting it, so one is taken first.
  retain(data_->parent);
  return SyntaxNode(data_->parent);
}

SyntaxNode SyntaxNode::child_node(uint32_t index, uint32_t start) const {
  const GreenNode* green = data_->green->children()[index].as_node();
  assert(green != nullptr && "the child is a node");
  // This reference belongs to the new node's `parent` field; the new node's own count starts at 1,
  // which the returned handle adopts. Each call allocates, so two calls for one child give
  // separate data that only `operator==` sees as equal.
  retain(data_);
  return SyntaxNode(new detail::RedNodeData{.index_in_parent = index,
                                            .offset = start,
                                            .green = green,
                                            .parent = data_,
                                            .tree = data_->tree});
}

SyntaxElement SyntaxNode::child_element(uint32_t index, uint32_t start) const {
  if (green().children()[index].is_node()) return child_node(index, start);
  return SyntaxToken(*this, index, start);
}

std::optional<SyntaxNode> SyntaxNode::node_from(uint32_t index, uint32_t start, int step) const {
  const auto children = green().children();
  const TokenTexts& texts = tree().token_texts();
  // Going backwards, the step from index 0 wraps around to the largest unsigned value, which fails
  // this test and ends the loop.
  for (; index < children.size(); index += step) {
    if (children[index].is_node()) return child_node(index, start);
    if (step > 0) {
      start += texts.length(children[index]);
    } else if (index > 0) {
      // Stepping back lands on the start of the child before, so that child's length is taken off,
      // not this one's: with tokens of 3 and 2 bytes at 10 and 13, going from index 1 to 0 gives
      // 13 - 3 = 10.
      start -= texts.length(children[index - 1]);
    }
  }
  return std::nullopt;
}

std::vector<SyntaxElement> SyntaxNode::children_with_tokens() const {
  std::vector<SyntaxElement> out;
  out.reserve(child_count());
  uint32_t index = 0;
  for_each_child(green(), data_->offset, tree().token_texts(),
                 [&](const GreenChild&, uint32_t start, uint32_t) {
                   out.push_back(child_element(index++, start));
                   return true;
                 });
  return out;
}

std::vector<SyntaxNode> SyntaxNode::children() const {
  std::vector<SyntaxNode> out;
  uint32_t index = 0;
  for_each_child(green(), data_->offset, tree().token_texts(),
                 [&](const GreenChild& child, uint32_t start, uint32_t) {
                   if (child.is_node()) out.push_back(child_node(index, start));
                   // Tokens count too, as `child_node` expects the position among all children.
                   ++index;
                   return true;
                 });
  return out;
}

std::optional<SyntaxElement> SyntaxNode::child_or_token(uint32_t index) const {
  const auto children = green().children();
  if (index >= children.size()) return std::nullopt;
  uint32_t start = data_->offset;
  const TokenTexts& texts = tree().token_texts();
  for (uint32_t before = 0; before < index; ++before) start += texts.length(children[before]);
  return child_element(index, start);
}

std::optional<SyntaxNode> SyntaxNode::first_child() const {
  return node_from(0, data_->offset, +1);
}

std::optional<SyntaxNode> SyntaxNode::next_sibling() const {
  const std::optional<SyntaxNode> up = parent();
  if (!up) return std::nullopt;
  // The next child starts where this node ends. For a last child the index is past the end, and
  // `node_from` returns none without reading a child.
  return up->node_from(index() + 1, text_range().end, +1);
}

std::optional<SyntaxNode> SyntaxNode::prev_sibling() const {
  const std::optional<SyntaxNode> up = parent();
  if (!up || index() == 0) return std::nullopt;
  const uint32_t previous = index() - 1;
  return up->node_from(
      previous, data_->offset - tree().token_texts().length(up->green().children()[previous]), -1);
}

std::optional<SyntaxElement> SyntaxNode::next_sibling_or_token() const {
  const std::optional<SyntaxNode> up = parent();
  if (!up) return std::nullopt;
  const uint32_t next = index() + 1;
  // `child_element` indexes the children unchecked, so the end is caught here.
  if (next >= up->child_count()) return std::nullopt;
  return up->child_element(next, text_range().end);
}

std::optional<SyntaxElement> SyntaxNode::prev_sibling_or_token() const {
  const std::optional<SyntaxNode> up = parent();
  if (!up || index() == 0) return std::nullopt;
  const uint32_t previous = index() - 1;
  return up->child_element(
      previous, data_->offset - tree().token_texts().length(up->green().children()[previous]));
}

std::string SyntaxNode::text() const {
  struct Texts {
    const TokenTexts& texts;
    std::string out;
    bool enter(const CursorNode&) { return true; }
    void leave(const CursorNode&) {}
    bool token(const CursorToken& token) {
      out.append(texts.text(token.green));
      return true;
    }
  } visitor{tree().token_texts(), {}};
  visitor.out.reserve(green().text_len());
  TreeCursor(tree().token_texts()).walk(green(), data_->offset, visitor);
  // A member of a local is not moved implicitly on return; without the move the string would be
  // copied.
  return std::move(visitor.out);
}

bool SyntaxNode::operator==(const SyntaxNode& other) const {
  const detail::RedNodeData* a = data_;
  const detail::RedNodeData* b = other.data_;
  // Two handles made apart for one node hold equal data all the way up.
  for (; a != b; a = a->parent, b = b->parent) {
    // Handles at different depths run out of parents at different times, hence the null tests.
    // Reaching a shared ancestor ends the loop early, as everything above it is the same.
    if (a == nullptr || b == nullptr || a->green != b->green || a->offset != b->offset ||
        a->index_in_parent != b->index_in_parent || a->tree != b->tree) {
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// SyntaxToken

std::string_view SyntaxToken::text() const { return parent_.tree().token_texts().text(green()); }

TextRange SyntaxToken::text_range() const {
  return {start_, start_ + parent_.tree().token_texts().token_length(green())};
}

// ---------------------------------------------------------------------------
// SyntaxElement

std::optional<SyntaxNode> SyntaxElement::as_node() const {
  if (!is_node()) return std::nullopt;
  return node_or_parent_;
}

std::optional<SyntaxToken> SyntaxElement::as_token() const {
  if (is_node()) return std::nullopt;
  return SyntaxToken(node_or_parent_, child_index_, token_start_);
}

RawKind SyntaxElement::kind() const {
  if (is_node()) return node_or_parent_.kind();
  // Reads the green child directly, sparing the reference count that building a token would touch.
  return node_or_parent_.green().children()[child_index_].kind();
}

TextRange SyntaxElement::text_range() const {
  if (is_node()) return node_or_parent_.text_range();
  return as_token()->text_range();
}

// ---------------------------------------------------------------------------
// SyntaxTree

SyntaxTree::SyntaxTree(std::shared_ptr<const GreenNode> green,
                       std::shared_ptr<const Interner> interner, const FixedTexts& fixed,
                       uint32_t root_offset)
    : green_(std::move(green)), interner_(std::move(interner)), texts_(interner_.get(), fixed),
      root_(new detail::RedNodeData{.offset = root_offset, .green = green_.get(), .tree = this}) {
  assert(green_ && "a red tree needs a green root");
}

// Handles may outlive the tree: the root's data then stays until the last of them goes, and
// `release` follows only parent pointers, not the tree or green ones.
SyntaxTree::~SyntaxTree() { SyntaxNode::release(root_); }

std::shared_ptr<const SyntaxTree> SyntaxTree::new_root(std::shared_ptr<const GreenNode> green,
                                                       std::shared_ptr<const Interner> interner,
                                                       const FixedTexts& fixed,
                                                       uint32_t root_offset) {
  // The constructor is private, so `std::make_shared` could not call it.
  return std::shared_ptr<const SyntaxTree>(
      new SyntaxTree(std::move(green), std::move(interner), fixed, root_offset));
}

// ---------------------------------------------------------------------------
// RedPath

void RedPath::start(SyntaxNode root) {
  if (levels_.empty()) grow();
  // Braced initializers run left to right, so index and start are read before `root` is moved
  // from.
  levels_[0] = {.index = root.index(), .start = root.text_range().start, .red = std::move(root)};
  depth_ = 0;
}

void RedPath::grow() { levels_.resize(levels_.empty() ? 16 : 2 * levels_.size()); }

SyntaxNode RedPath::red_node() {
  assert(!levels_.empty() && levels_[0].red && "a path starts at its root");
  // Climbs from the node entered last to the nearest level already made; level 0 always stops it,
  // as `start` fills it. With depth 3 and levels 0 and 1 made, the loop below makes 2, then 3.
  // They stay in their levels, so asking again allocates nothing.
  std::size_t made = depth_;
  while (!levels_[made].red) --made;
  for (; made < depth_; ++made) {
    Level& below = levels_[made + 1];
    below.red = levels_[made].red->child_node(below.index, below.start);
  }
  return *levels_[depth_].red;
}

}  // namespace green_tree
