/*
 * Turns text into terms or patterns and terms back into text, both with explicit stacks instead of
 * recursion, so deep nesting does not use up the call stack. The reader makes one pass over the
 * bytes and adds a node to `out` only after its children, resolving an operator through the
 * language once its child count is known. Errors carry the byte offset they refer to, except for
 * blank input. The printer walks down from the root and quotes the leaves that `leaf_needs_quotes`
 * selects.
 */
#include "egraph/src/sexpr.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace egraph {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool ends_bare_leaf(char c) { return is_space(c) || c == '(' || c == ')'; }

std::string at_byte(std::string message, std::size_t offset) {
  return std::move(message) + " at byte " + std::to_string(offset);
}

// A lone "?" is too short to be a variable and stays an ordinary leaf.
bool is_variable_text(std::string_view text) { return text.size() > 1 && text.front() == '?'; }

// One reader for terms and patterns: `Out` is `Term` or `Pattern`, and only a
// pattern turns "?x" leaves into variables.
template <class Out> base::Result<Out> read_sexpr(const Language& language, std::string_view text) {
  constexpr bool READS_VARIABLES = std::is_same_v<Out, Pattern>;
  struct Frame {
    std::size_t open_offset = 0;
    // Empty until the list's first leaf is read; that absence is how the loop knows a leaf is in
    // operator position.
    std::optional<std::string_view> op;  // a view into the text
    // All open lists share `pending`. In (f a (g b)) the inner list opens with one entry there, so
    // its children start at 1; when it closes, b is cut off and the new node takes its place next
    // to a.
    std::size_t first_pending = 0;       // this list's children in `pending`
  };
  Out out;
  std::vector<Frame> frames;
  std::vector<Term::Index> pending;
  bool done = false;

  // Places a finished node: as the child of the open list, or as the result.
  auto place = [&](Term::Index node) {
    if (frames.empty()) {
      done = true;
    } else {
      pending.push_back(node);
    }
  };
  auto add_leaf = [&](std::string_view leaf, std::size_t offset) -> base::Result<Term::Index> {
    if constexpr (READS_VARIABLES) {
      if (is_variable_text(leaf)) {
        return out.add_variable(leaf);
      }
    }
    base::Result<NodeHead> head = language.read_node(leaf, 0);
    if (!head) {
      return tl::make_unexpected(at_byte(std::move(head.error()), offset));
    }
    return out.add(head->op, head->leaf);
  };

  std::size_t at = 0;
  while (true) {
    while (at < text.size() && is_space(text[at])) {
      ++at;
    }
    if (at == text.size()) {
      break;
    }
    const std::size_t start = at;
    // Tested after white space is skipped, so trailing blanks are accepted but a second term is
    // not.
    if (done) {
      return tl::make_unexpected(at_byte("text after the term", start));
    }
    const char c = text[at];
    if (c == '(') {
      if (!frames.empty() && !frames.back().op) {
        return tl::make_unexpected(at_byte("a list must begin with its operator", start));
      }
      frames.push_back(
          Frame{.open_offset = start, .op = std::nullopt, .first_pending = pending.size()});
      ++at;
      continue;
    }
    if (c == ')') {
      if (frames.empty()) {
        return tl::make_unexpected(at_byte("unbalanced ')'", start));
      }
      Frame frame = std::move(frames.back());
      frames.pop_back();
      if (!frame.op) {
        return tl::make_unexpected(at_byte("empty list", frame.open_offset));
      }
      const std::span<const Term::Index> children =
          std::span<const Term::Index>(pending).subspan(frame.first_pending);
      // A node without children is written as a bare leaf; "(x)" read as the
      // leaf x would let a malformed term through as a well-formed one.
      if (children.empty()) {
        return tl::make_unexpected(at_byte("a list without children", frame.open_offset));
      }
      // The lookup waits for the closing parenthesis because it takes the number of children.
      base::Result<NodeHead> head = language.read_node(*frame.op, children.size());
      if (!head) {
        return tl::make_unexpected(at_byte(std::move(head.error()), frame.open_offset));
      }
      // Must come before the resize, as `children` is a view into `pending`.
      const Term::Index node = out.add(head->op, head->leaf, children);
      pending.resize(frame.first_pending);
      place(node);
      ++at;
      continue;
    }
    // A leaf, quoted or bare.
    std::string_view leaf;
    if (c == '"') {
      const std::size_t close = text.find('"', at + 1);
      if (close == std::string_view::npos) {
        return tl::make_unexpected(at_byte("unterminated quoted leaf", start));
      }
      // The text between the quotes is taken as it stands, so "" yields an empty leaf.
      leaf = text.substr(at + 1, close - at - 1);
      at = close + 1;
      // Without this check, "a"b would be read as two neighbouring leaves.
      if (at < text.size() && !ends_bare_leaf(text[at])) {
        return tl::make_unexpected(
            at_byte("a quoted leaf must be followed by white space or a parenthesis", at));
      }
    } else {
      while (at < text.size() && !ends_bare_leaf(text[at])) {
        // Quotes cannot be escaped, so a leaf holding one could not always
        // be printed back; only the printer's own quotes are allowed.
        if (text[at] == '"') {
          return tl::make_unexpected(at_byte("a double quote inside a leaf", at));
        }
        ++at;
      }
      leaf = text.substr(start, at - start);
    }
    if (!frames.empty() && !frames.back().op) {
      if (READS_VARIABLES && is_variable_text(leaf)) {
        return tl::make_unexpected(at_byte("a pattern variable cannot head a list", start));
      }
      frames.back().op = leaf;
      continue;
    }
    base::Result<Term::Index> node = add_leaf(leaf, start);
    if (!node) {
      return tl::make_unexpected(std::move(node.error()));
    }
    place(*node);
  }
  if (!frames.empty()) {
    // The innermost open list is the one reported: for (f (g a the offset is 3.
    return tl::make_unexpected(at_byte("unclosed '('", frames.back().open_offset));
  }
  if (!done) {
    return tl::make_unexpected("empty term");
  }
  return out;
}

void append_leaf(std::string& out, std::string_view leaf) {
  if (leaf_needs_quotes(leaf)) {
    out += '"';
    out += leaf;
    out += '"';
  } else {
    out += leaf;
  }
}

}  // namespace

base::Result<Term> read_term(const Language& language, std::string_view text) {
  return read_sexpr<Term>(language, text);
}

base::Result<Pattern> read_pattern(const Language& language, std::string_view text) {
  return read_sexpr<Pattern>(language, text);
}

bool leaf_needs_quotes(std::string_view leaf) {
  // An empty leaf would vanish if printed bare, and blanks or parentheses would split it. The
  // reader accepts braces and percent signs bare, yet they are quoted too.
  return leaf.empty() || leaf.find_first_of("() \t\n{}%") != std::string_view::npos;
}

std::string print_term(const Language& language, const Term& term) {
  std::string out;
  if (term.empty()) {
    return out;
  }
  // Each frame is an open list and the position of its next child.
  std::vector<std::pair<Term::Index, std::size_t>> frames;
  auto open = [&](Term::Index node) {
    // A leaf is finished once its text is out; only a node with children leaves a frame for the
    // loop to close.
    const bool is_list = !term.children(node).empty();
    if (is_list) {
      out += '(';
      frames.emplace_back(node, 0);
    }
    append_leaf(out, language.node_text(term.op(node), term.leaf(node)));
  };
  open(term.root());
  while (!frames.empty()) {
    auto& [node, next] = frames.back();
    const std::span<const Term::Index> children = term.children(node);
    if (next == children.size()) {
      out += ')';
      frames.pop_back();
      continue;
    }
    // `next` must advance before `open` runs, which may grow `frames` and so invalidate the
    // references `node` and `next`.
    const Term::Index child = children[next++];
    out += ' ';
    open(child);
  }
  return out;
}

}  // namespace egraph
