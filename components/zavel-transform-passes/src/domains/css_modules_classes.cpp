#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"

#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/split.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-cst/src/transform_ir/rename_commit.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/selectors.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

namespace zavel_transform_passes::domains::css_modules_classes {

namespace transform_ir = zavel_transform_cst::transform_ir;
using transform_ir::IrByteSpanV0;
using transform_ir::IrClassNameRenameV0;
using transform_ir::IrNodeKindV0;
using transform_ir::is_text_range;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;
namespace split = zavel_syntax::split;

// A composes value's words: its pieces between runs of White_Space.
constexpr split::TopLevelSplit WORDS{.separator = split::WHITE_SPACE,
                                     .balance = split::Balance::Lenient,
                                     .empty = split::EmptyPiece::Skipped};

// ---- Views -----------------------------------------------------------------

// The block `node` owns when it is written with braces inside the node: an
// indented Sass block or one the parser closed at the end of the text has
// none to read a selector or body by.
static std::optional<transform_ir::IrBlockSpanV0> braced_block(const TransformIrV0& ir,
                                                               const IrNodeV0& node) {
  const auto block = transform_ir::node_block(ir, node);
  const std::string_view source = ir.source;
  if (!block || block->open_start < node.start || block->open_end != block->open_start + 1 ||
      block->close_start < block->open_end || block->close_end != block->close_start + 1 ||
      block->close_end > node.end || node.end > source.size() || source[block->open_start] != '{' ||
      source[block->close_start] != '}') {
    return std::nullopt;
  }
  return block;
}

std::vector<CssModulesScopeWrapperRule>
collect_css_module_scope_blocks_from_ir(const TransformIrV0& ir) {
  std::vector<CssModulesScopeWrapperRule> blocks;
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::Rule) continue;
    const std::optional<std::string_view> selector = style_rule_selector_from_ir(ir, node);
    if (!selector) continue;
    const bool local = CssKeywordText(*selector).equals(":local");
    const bool global = CssKeywordText(*selector).equals(":global");
    if (!local && !global) continue;
    const std::optional<StyleRuleBodyBounds> body = style_rule_body_bounds_from_ir(ir, node);
    if (!body) continue;
    // A wrapper the parser closed at the end of the text is given the "}"
    // of the last rule inside it: its body runs to its end.
    const bool closed_by_child =
        std::ranges::any_of(transform_ir::node_children(ir, node), [&](IrNodeIdV0 child) {
          return !ir.nodes[child].deleted && ir.nodes[child].end > body->end;
        });
    blocks.push_back({.start = node.start,
                      .end = node.end,
                      .body_start = body->start,
                      .body_end = closed_by_child ? node.end : body->end,
                      .global = global});
  }
  std::ranges::sort(blocks, [](const auto& a, const auto& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  return blocks;
}

std::optional<CssModulesScopeWrapperRule>
innermost_css_module_scope_block(std::span<const CssModulesScopeWrapperRule> blocks, uint64_t start,
                                 uint64_t end) {
  const CssModulesScopeWrapperRule* innermost = nullptr;
  for (const CssModulesScopeWrapperRule& block : blocks) {
    if (block.start > start) break;  // sorted by start: no later block holds the span
    if (block.end < end) continue;
    if (!innermost || block.end - block.start < innermost->end - innermost->start) {
      innermost = &block;
    }
  }
  if (!innermost) return std::nullopt;
  return *innermost;
}

bool css_module_span_is_global(std::span<const CssModulesScopeWrapperRule> blocks, uint64_t start,
                               uint64_t end) {
  const auto innermost = innermost_css_module_scope_block(blocks, start, end);
  return innermost && innermost->global;
}

std::optional<std::string_view> style_rule_selector_from_ir(const TransformIrV0& ir,
                                                            const IrNodeV0& node) {
  const auto block = braced_block(ir, node);
  if (!block || !is_text_range(ir.source, node.start, block->open_start)) {
    return std::nullopt;
  }
  return trim_white_space(
      std::string_view(ir.source).substr(node.start, block->open_start - node.start));
}

std::optional<StyleRuleBodyBounds> style_rule_body_bounds_from_ir(const TransformIrV0& ir,
                                                                  const IrNodeV0& node) {
  const auto block = braced_block(ir, node);
  if (!block || !is_text_range(ir.source, block->open_end, block->close_start)) {
    return std::nullopt;
  }
  return StyleRuleBodyBounds{.start = block->open_end, .end = block->close_start};
}

StyleRuleContext style_rule_context_from_ir(const TransformIrV0& ir,
                                            std::optional<IrNodeIdV0> parent) {
  if (parent && *parent < ir.nodes.size()) {
    if (const auto body = style_rule_body_bounds_from_ir(ir, ir.nodes[*parent])) {
      return {.start = body->start == 0 ? 0 : body->start - 1,
              .end = std::min<uint64_t>(body->end + 1, ir.source.size())};
    }
  }
  return {.start = 0, .end = ir.source.size()};
}

std::optional<SimpleRuleSlice> style_rule_slice_from_ir(const TransformIrV0& ir,
                                                        const IrNodeV0& node) {
  if (node.deleted || node.kind != IrNodeKindV0::Rule) return std::nullopt;
  const std::optional<std::string_view> selector = style_rule_selector_from_ir(ir, node);
  const std::optional<StyleRuleBodyBounds> body = style_rule_body_bounds_from_ir(ir, node);
  if (!selector || selector->empty() || !body) return std::nullopt;
  const StyleRuleContext context = style_rule_context_from_ir(ir, node.parent);
  return SimpleRuleSlice{
      .selector = std::string(*selector),
      .block = trim_white_space(
          std::string_view(ir.source).substr(body->start, body->end - body->start)),
      .start = node.start,
      .end = node.end,
      .block_start = body->start - 1,
      .block_end = body->end,
      .context_start = context.start,
      .context_end = context.end,
  };
}

// ---- composes values -------------------------------------------------------

// A name of a composes value written without escapes.
static bool is_plain_name(std::string_view text) {
  return !text.empty() && helpers::identifiers::css_identifier_text_is_plain(text);
}

std::optional<std::string_view> parse_global_composes_part(std::string_view word) {
  constexpr std::string_view OPEN = "global(";
  if (word.size() < OPEN.size() || !CssKeywordText(word.substr(0, OPEN.size())).equals(OPEN)) {
    return std::nullopt;
  }
  const std::optional<uint64_t> close =
      helpers::values::matching_function_end(word, OPEN.size() - 1);
  if (close != word.size()) return std::nullopt;
  std::string_view name = trim_white_space(word.substr(OPEN.size(), word.size() - 1 - OPEN.size()));
  if (name.starts_with('.')) name.remove_prefix(1);
  if (!is_plain_name(name)) return std::nullopt;
  return name;
}

std::optional<std::vector<ComposesValueWord>> local_composes_value_words(std::string_view value) {
  if (value.find(',') != std::string_view::npos) return std::nullopt;
  std::vector<ComposesValueWord> words;
  bool local = true;
  split::for_each_top_level_piece<WORDS>(value, [&](std::string_view word, std::size_t) {
    if (!local) return;
    if (CssKeywordText(word).equals("from") || CssKeywordText(word).equals("global")) {
      local = false;
      return;
    }
    if (const auto name = parse_global_composes_part(word)) {
      words.push_back({.text = word, .global_name = name});
      return;
    }
    if (!is_plain_name(word) && word.find('\\') == std::string_view::npos) {
      local = false;
      return;
    }
    words.push_back({.text = word});
  });
  if (!local) return std::nullopt;
  return words;
}

// ---- Renaming --------------------------------------------------------------

CssModuleClassRenames::CssModuleClassRenames(
    std::span<const TransformClassNameRewriteV0> rewrites) {
  for (const TransformClassNameRewriteV0& rewrite : rewrites) {
    const std::string_view original =
        helpers::identifiers::class_name_without_leading_dot(rewrite.original_name);
    const std::string_view rewritten =
        helpers::identifiers::class_name_without_leading_dot(rewrite.rewritten_name);
    if (original.empty() || rewritten.empty()) continue;
    as_written_.emplace(original, rewritten);
    decoded_.emplace(helpers::identifiers::decoded_css_identifier(original), rewritten);
  }
}

std::optional<std::string_view>
CssModuleClassRenames::rewritten_name_for(std::string_view class_name) const {
  if (const auto hit = as_written_.find(class_name); hit != as_written_.end()) return hit->second;
  const std::optional<std::string> decoded =
      zavel_syntax::ident::decode_css_identifier_escapes(class_name);
  const auto hit = decoded_.find(decoded ? std::string_view(*decoded) : class_name);
  if (hit != decoded_.end()) return hit->second;
  return std::nullopt;
}

std::optional<std::string> rewritten_class_name_for(std::string_view class_name,
                                                    const CssModuleClassRenames& renames) {
  const std::optional<std::string_view> rewritten = renames.rewritten_name_for(class_name);
  if (!rewritten) return std::nullopt;
  return std::string(*rewritten);
}

// Whether `c` may continue a name: an ASCII letter, digit, "-" or "_", a
// byte beyond ASCII, a backslash that starts an escape or U+0000, which the
// tokenizer reads as a name code point.
static bool continues_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '\\' || c == '\0' || static_cast<unsigned char>(c) >= 0x80;
}

// Whether `c` is a white space that closes a hex escape.
static bool is_escape_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whether `name` ends with a backslash and one to six hex digits: a hex
// escape that the next white space, or the next hex digit, would continue.
static bool ends_with_open_hex_escape(std::string_view name) {
  const std::size_t backslash = name.rfind('\\');
  if (backslash == std::string_view::npos) return false;
  const std::string_view digits = name.substr(backslash + 1);
  if (digits.empty() || digits.size() > 6 || !std::ranges::all_of(digits, [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
      })) {
    return false;
  }
  // An even run of backslashes before it escapes none of them.
  const std::size_t run_start = name.find_last_not_of('\\', backslash);
  const std::size_t run =
      backslash - (run_start == std::string_view::npos ? std::size_t{0} : run_start + 1) + 1;
  return run % 2 == 1;
}

// Where the unquoted url token that starts at byte `at` of `text` ends:
// past its first ")" outside escapes, or at the end of the text. None
// unless "url(" (ASCII case folded) starts there after no name byte and
// no quote follows its white space, which makes it a function.
static std::optional<std::size_t> unquoted_url_end(std::string_view text, std::size_t at) {
  constexpr std::string_view URL = "url(";
  if (text.size() - at < URL.size() || !CssKeywordText(text.substr(at, URL.size())).equals(URL) ||
      (at > 0 && continues_name(text[at - 1]))) {
    return std::nullopt;
  }
  std::size_t end = at + URL.size();
  while (end < text.size() && is_escape_white_space(text[end])) ++end;
  if (end < text.size() && (text[end] == '"' || text[end] == '\'')) return std::nullopt;
  for (; end < text.size(); ++end) {
    if (text[end] == '\\') {
      ++end;
    } else if (text[end] == ')') {
      return end + 1;
    }
  }
  return text.size();
}

namespace {

// The selector text inside a ":local(" being copied: where it ends (the
// ")"), whether it ends in an open hex escape, and the string and bracket
// state of its own, since its text is read as a selector of its own.
struct SelectorFrame {
  std::size_t end = 0;
  bool ends_in_open_escape = false;
  char quote = 0;  // none outside strings
  uint64_t bracket_depth = 0;
};

}  // namespace

using helpers::source_rewrite::SourceReplacementView;

// What a selector's edits are: class names renamed alone, which leave every
// other byte where it was, or some that drop a wrapper's text or add the
// space closing an escape.
enum class SelectorEdits : uint8_t { None, NamesOnly, Structural };

static SelectorEdits joined(SelectorEdits a, SelectorEdits b) { return std::max(a, b); }

// The edits that `rewrite_class_selectors_in_selector` makes of `selector`,
// appended to `edits` by start, their offsets moved by `offset`; their texts
// are views of `renames` or empty.
static SelectorEdits append_class_selector_edits(std::string_view selector,
                                                 const CssModuleClassRenames& renames,
                                                 uint64_t offset,
                                                 std::vector<SourceReplacementView>& edits) {
  constexpr std::size_t GLOBAL_OPEN = std::string_view(":global(").size();
  constexpr std::size_t LOCAL_OPEN = std::string_view(":local(").size();
  SelectorEdits kind = SelectorEdits::None;
  // The last byte the rewritten selector holds so far, none at its start.
  std::optional<char> last;
  const auto drop = [&](std::size_t start, std::size_t end) {
    edits.push_back({offset + start, offset + end, {}});
    kind = SelectorEdits::Structural;
  };
  // The ")" of an unwrapped wrapper goes, but one after a hex escape
  // becomes the space that closes it: dropped, it would let a white space
  // or hex digit after it join the escape (":global(.\\61) b" is no ".ab").
  const auto close_wrapper = [&](std::size_t close, bool ends_in_open_escape) {
    edits.push_back({offset + close, offset + close + 1, ends_in_open_escape ? " " : ""});
    kind = SelectorEdits::Structural;
    if (ends_in_open_escape) last = ' ';
  };
  // Frames instead of recursion: ":local(" may nest as deep as the text is
  // long.
  std::vector<SelectorFrame> frames{{.end = selector.size()}};
  std::size_t at = 0;
  while (true) {
    SelectorFrame& frame = frames.back();
    if (at == frame.end) {
      if (frames.size() == 1) break;
      const bool ends_in_open_escape = frame.ends_in_open_escape;
      frames.pop_back();
      close_wrapper(at, ends_in_open_escape);  // the ")" of the ":local(" just read
      ++at;
      continue;
    }
    const std::string_view text = selector.substr(0, frame.end);
    const char c = text[at];
    if (frame.quote != 0) {
      if (c == '\\' && at + 1 < text.size()) {
        last = text[at + 1];
        at += 2;
        continue;
      }
      if (c == frame.quote) frame.quote = 0;
      last = c;
      ++at;
      continue;
    }
    // An unquoted "url(" is one token up to its ")": nothing in it is a
    // class or a wrapper ("url(:global(k).c" holds neither).
    if (c == 'u' || c == 'U') {
      if (const std::optional<std::size_t> end = unquoted_url_end(text, at)) {
        last = text[*end - 1];
        at = *end;
        continue;
      }
    }
    // "::global(" starts a pseudo-element, no wrapper.
    if (c == ':' && frame.bracket_depth == 0 && (at == 0 || text[at - 1] != ':')) {
      const auto global_end = helpers::selectors::global_pseudo_function_end(text, at);
      const auto end =
          global_end ? global_end : helpers::selectors::local_pseudo_function_end(text, at);
      // Unwrapped, "X" would join a name right after the ")" (":local(.a)b"
      // is no ".ab"), or a name starting it would join what comes before
      // (".:global(a)" is no ".a"), and a blank one would leave nothing to
      // select by: such a wrapper is kept as written.
      const std::size_t open = at + (global_end ? GLOBAL_OPEN : LOCAL_OPEN);
      // A hex escape before the wrapper would take a white space it starts
      // with (".\\61:global( .b)" is no ".a .b").
      const bool joins_before =
          open < text.size() &&
          ((last && (continues_name(*last) || *last == '.' || *last == '#') &&
            continues_name(text[open])) ||
           (is_escape_white_space(text[open]) && ends_with_open_hex_escape(text.substr(0, at))));
      // A "/" and a "*" meeting where a parenthesis went would open a
      // comment (":global(/)*.r" is no "/*.r").
      const bool opens_comment =
          end &&
          ((*end < text.size() && text[*end] == '*' && *end - 1 > open && text[*end - 2] == '/') ||
           (last == '/' && open < text.size() && text[open] == '*'));
      if (end && ((*end < text.size() && continues_name(text[*end])) || joins_before ||
                  opens_comment || trim_white_space(text.substr(open, *end - 1 - open)).empty())) {
        last = text[*end - 1];
        at = *end;
        continue;
      }
      const bool ends_in_open_escape =
          end && ends_with_open_hex_escape(text.substr(open, *end - 1 - open));
      if (global_end) {
        drop(at, at + GLOBAL_OPEN);
        last = text[*global_end - 2];
        close_wrapper(*global_end - 1, ends_in_open_escape);
        at = *global_end;
        continue;
      }
      if (end) {
        drop(at, at + LOCAL_OPEN);
        at += LOCAL_OPEN;
        frames.push_back({.end = *end - 1, .ends_in_open_escape = ends_in_open_escape});
        continue;
      }
    }
    if (c == '"' || c == '\'') {
      frame.quote = c;
    } else if (c == '.' && frame.bracket_depth == 0) {
      const std::optional<std::size_t> end =
          zavel_syntax::ident::class_selector_name_end(text, at + 1);
      if (!end || *end == at + 1) {
        last = c;
        ++at;
        continue;
      }
      const std::optional<std::string_view> rewritten =
          renames.rewritten_name_for(text.substr(at + 1, *end - at - 1));
      last = text[*end - 1];
      if (rewritten) {
        edits.push_back({offset + at + 1, offset + *end, *rewritten});
        kind = joined(kind, SelectorEdits::NamesOnly);
        last = rewritten->back();
        // A trimmed name may end in a hex escape whose closing space it
        // lost ("\\61 "): without one, a white space or hex digit after the
        // name would join it.
        if (ends_with_open_hex_escape(*rewritten)) {
          edits.push_back({offset + *end, offset + *end, " "});
          kind = SelectorEdits::Structural;
          last = ' ';
        }
      }
      at = *end;
      continue;
    } else if (c == '[') {
      ++frame.bracket_depth;
    } else if (c == ']' && frame.bracket_depth > 0) {
      --frame.bracket_depth;
    }
    last = c;
    ++at;
  }
  return kind;
}

// `text` with `edits` (by start, offsets of `text` moved by `offset`)
// applied; none without edits.
static std::optional<std::string> applied(std::string_view text, uint64_t offset,
                                          std::vector<SourceReplacementView> edits) {
  if (edits.empty()) return std::nullopt;
  for (SourceReplacementView& edit : edits) {
    edit.start -= offset;
    edit.end -= offset;
  }
  return helpers::source_rewrite::replace_source_range_views(text, edits).text;
}

std::optional<std::string>
rewrite_class_selectors_in_selector(std::string_view selector,
                                    const CssModuleClassRenames& renames) {
  std::vector<SourceReplacementView> edits;
  append_class_selector_edits(selector, renames, 0, edits);
  return applied(selector, 0, std::move(edits));
}

static bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// The edits that `rewrite_supports_selector_functions` makes of `prelude`,
// appended to `edits` as `append_class_selector_edits` appends them; none,
// with `edits` as they were, when a "selector(" does not close.
static std::optional<SelectorEdits>
append_supports_selector_edits(std::string_view prelude, const CssModuleClassRenames& renames,
                               uint64_t offset, std::vector<SourceReplacementView>& edits) {
  constexpr std::string_view SELECTOR = "selector";
  const std::size_t given = edits.size();
  SelectorEdits kind = SelectorEdits::None;
  char quote = 0;
  for (std::size_t at = 0; at < prelude.size();) {
    const char c = prelude[at];
    if (quote != 0) {
      if (c == '\\' && at + 1 < prelude.size()) {
        at += 2;
        continue;
      }
      if (c == quote) quote = 0;
      ++at;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      ++at;
      continue;
    }
    const bool starts_function =
        prelude.size() - at > SELECTOR.size() &&
        CssKeywordText(prelude.substr(at, SELECTOR.size())).equals(SELECTOR) &&
        prelude[at + SELECTOR.size()] == '(' && (at == 0 || !is_name_byte(prelude[at - 1]));
    if (!starts_function) {
      ++at;
      continue;
    }
    const std::size_t open = at + SELECTOR.size();
    const std::optional<uint64_t> end = helpers::values::matching_function_end(prelude, open);
    if (!end) {
      edits.resize(given);
      return std::nullopt;
    }
    kind = joined(kind, append_class_selector_edits(prelude.substr(open + 1, *end - open - 2),
                                                    renames, offset + open + 1, edits));
    at = *end;
  }
  return kind;
}

std::optional<std::string>
rewrite_supports_selector_functions(std::string_view prelude,
                                    const CssModuleClassRenames& renames) {
  std::vector<SourceReplacementView> edits;
  append_supports_selector_edits(prelude, renames, 0, edits);
  return applied(prelude, 0, std::move(edits));
}

std::optional<std::string> rewrite_local_composes_value(std::string_view value,
                                                        const CssModuleClassRenames& renames) {
  const std::optional<std::vector<ComposesValueWord>> words = local_composes_value_words(value);
  if (!words) return std::nullopt;
  std::string out;
  bool changed = false;
  for (const ComposesValueWord& word : *words) {
    if (!out.empty()) out += ' ';
    const std::optional<std::string_view> rewritten =
        word.global_name ? std::nullopt : renames.rewritten_name_for(word.text);
    out += rewritten ? *rewritten : word.text;
    changed = changed || rewritten.has_value();
  }
  if (!changed) return std::nullopt;
  return out;
}

std::optional<CssModuleDeclarationIrViewV0>
composes_declaration_from_body_segment(std::string_view body, uint64_t body_offset,
                                       uint64_t segment_start, uint64_t segment_end) {
  if (segment_start > segment_end || segment_end > body.size()) return std::nullopt;
  const std::string_view segment = body.substr(segment_start, segment_end - segment_start);
  const std::string_view declaration = trim_white_space(segment);
  if (declaration.empty()) return std::nullopt;
  std::string_view text = declaration;
  while (text.ends_with(';')) text.remove_suffix(1);
  text = trim_white_space(text);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos ||
      !CssKeywordText(trim_white_space(text.substr(0, colon))).equals("composes")) {
    return std::nullopt;
  }
  const std::string_view value = trim_white_space(text.substr(colon + 1));
  if (value.empty()) return std::nullopt;
  const uint64_t start = body_offset + static_cast<uint64_t>(declaration.data() - body.data());
  return CssModuleDeclarationIrViewV0{.property = "composes",
                                      .value = std::string(value),
                                      .start = start,
                                      .end = start + declaration.size()};
}

bool less_rule_selector_is_mixin_definition(std::string_view selector) {
  selector = trim_white_space(selector);
  if (selector.empty() || (selector[0] != '#' && selector[0] != '.')) return false;
  const std::optional<std::size_t> name_end =
      zavel_syntax::ident::class_selector_name_end(selector, 1);
  if (!name_end || *name_end == 1) return false;
  std::size_t open = *name_end;
  while (open < selector.size() &&
         zavel_syntax::utf8::is_white_space(zavel_syntax::utf8::decode(selector, open).value)) {
    open += zavel_syntax::utf8::decode(selector, open).length;
  }
  if (open == selector.size() || selector[open] != '(') return false;
  const std::optional<uint64_t> close = helpers::values::matching_function_end(selector, open);
  if (!close) return false;
  const std::string_view rest = trim_white_space(selector.substr(*close));
  return rest.empty() ||
         CssKeywordText(rest.substr(0, std::min<std::size_t>(rest.size(), 4))).equals("when");
}

// ---- The pass --------------------------------------------------------------

// The numbering of the IR-transaction helpers' node kinds.
constexpr uint8_t STYLE_RULE_TARGET = 0;
constexpr uint8_t AT_RULE_TARGET = 1;
constexpr uint8_t SELECTOR_TARGET = 2;
constexpr uint8_t DECLARATION_TARGET = 3;

static std::string_view source_from_text(std::string_view source, uint64_t start, uint64_t end) {
  return source.substr(start, end - start);
}

static std::string_view source_from(const TransformIrV0& ir, uint64_t start, uint64_t end) {
  return source_from_text(ir.source, start, end);
}

namespace {

// The prelude of a live @scope or @supports node: from the keyword's end to
// its block's "{", untrimmed. None for other at-rules and for one without a
// braced block.
struct SelectorPrelude {
  bool supports = false;  // else @scope
  uint64_t start = 0;
  uint64_t end = 0;
};

}  // namespace

static std::optional<SelectorPrelude> selector_prelude_of(const TransformIrV0& ir,
                                                          const IrNodeV0& node) {
  constexpr std::string_view SCOPE = "@scope";
  constexpr std::string_view SUPPORTS = "@supports";
  const auto block = braced_block(ir, node);
  if (!block || !is_text_range(ir.source, node.start, block->open_start)) return std::nullopt;
  const std::string_view head = source_from(ir, node.start, block->open_start);
  const uint64_t keyword_start = node.start + transform_ir::leading_white_space_length(head);
  const std::string_view text = source_from(ir, keyword_start, block->open_start);
  // As written in the prelude's own grammar, the keyword needs no word
  // boundary after it.
  const auto begins_with = [&](std::string_view keyword) {
    return text.size() >= keyword.size() &&
           CssKeywordText(text.substr(0, keyword.size())).equals(keyword);
  };
  const bool scope = begins_with(SCOPE);
  if (!scope && !begins_with(SUPPORTS)) return std::nullopt;
  return SelectorPrelude{.supports = !scope,
                         .start = keyword_start + (scope ? SCOPE : SUPPORTS).size(),
                         .end = block->open_start};
}

// The composes declarations of a flat, comment-free rule body on
// [`start`, `end`) of `source`: one per segment up to and including a ";",
// and the text after the last one.
static void append_composes_edits(std::string_view source, StyleRuleBodyBounds body,
                                  const CssModuleClassRenames& renames,
                                  std::vector<TransformIrSourceReplacementV0>& edits) {
  const std::string_view text = source.substr(body.start, body.end - body.start);
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '{' || c == '}' || (c == '/' && at + 1 < text.size() && text[at + 1] == '*')) return;
  }
  for (std::size_t segment_start = 0; segment_start < text.size();) {
    const std::size_t semicolon = text.find(';', segment_start);
    const std::size_t segment_end =
        semicolon == std::string_view::npos ? text.size() : semicolon + 1;
    const auto declaration =
        composes_declaration_from_body_segment(text, body.start, segment_start, segment_end);
    segment_start = segment_end;
    if (!declaration) continue;
    if (auto value = rewrite_local_composes_value(declaration->value, renames)) {
      edits.push_back({.text = "composes: " + *value + ";",
                       .start = declaration->start,
                       .end = declaration->end,
                       .target_kind = DECLARATION_TARGET});
    }
  }
}

// `edits` split between the outermost of `whole` (rule spans sorted by
// start, the outer of two at one start first) and the rest, dropping those
// of a rule whose text `reads_as_before` refuses: a whole rule's
// edits are applied to its text, since the printer, which finds a child of
// a rewritten rule by its selector, cannot drop a wrapper's braces in the
// same commit as those of a wrapper around it, nor find a nested selector
// whose text was renamed.
template <class ReadsAsBefore>
static CssModuleClassNameEditsV0
split_at_whole_rules(std::string_view source, std::span<const IrByteSpanV0> whole,
                     std::vector<TransformIrSourceReplacementV0> edits,
                     ReadsAsBefore reads_as_before) {
  std::ranges::stable_sort(edits, {}, &TransformIrSourceReplacementV0::start);
  CssModuleClassNameEditsV0 split;
  std::vector<helpers::source_rewrite::SourceReplacementView> inside;
  auto edit = edits.begin();
  for (std::size_t at = 0; at < whole.size();) {
    const auto [start, end] = whole[at];
    for (; edit != edits.end() && edit->start < start; ++edit)
      split.outside.push_back(std::move(*edit));
    inside.clear();
    for (; edit != edits.end() && edit->end <= end; ++edit) {
      inside.push_back({edit->start - start, edit->end - start, edit->text});
    }
    std::string text = helpers::source_rewrite::replace_source_range_views(
                           source_from_text(source, start, end), inside)
                           .text;
    if (trim_white_space(text).empty()) text.clear();
    if (reads_as_before(whole[at], text)) {
      split.relowered.push_back(
          {.text = std::move(text), .start = start, .end = end, .target_kind = STYLE_RULE_TARGET});
    }
    while (at < whole.size() && whole[at].first < end) ++at;  // the rules inside it
  }
  for (; edit != edits.end(); ++edit) split.outside.push_back(std::move(*edit));
  return split;
}

// Whether `selector` holds a "{" that opens no interpolation ("@{", "#{"):
// then it runs to a block the parser's recovery gave its rule, which is
// left as written, its body too.
static bool selector_runs_over_a_block(std::string_view selector) {
  for (std::size_t brace = selector.find('{'); brace != std::string_view::npos;
       brace = selector.find('{', brace + 1)) {
    if (brace == 0 || (selector[brace - 1] != '@' && selector[brace - 1] != '#')) return true;
  }
  return false;
}

// Whether the selector of rule `node` of `ir`, up to its "{" at `open`,
// written as `text`, leaves the outermost node around the rule (the rule
// itself at the top level), lowered alone, with no more parse errors than
// as it is. Only unwrapping can make it worse, as a wrapper of no selector
// does (":global(><)"), or one whose selector the text around it reads
// otherwise once unwrapped: in a rule's block SCSS and Less read
// "/.dark {}" with an error more than ":global(/.dark) {}". The parser
// reads such a rule with an error already: a clean sheet is not asked.
static bool renamed_selector_reads_no_worse(const TransformIrV0& ir, const IrNodeV0& node,
                                            uint64_t open, std::string_view text,
                                            StyleDialect dialect) {
  const std::string_view selector = source_from(ir, node.start, open);
  if (!CssKeywordText(selector).contains(":global(") &&
      !CssKeywordText(selector).contains(":local(")) {
    return true;
  }
  const IrNodeV0* outermost = &node;
  while (outermost->parent && *outermost->parent < ir.nodes.size())
    outermost = &ir.nodes[*outermost->parent];
  const auto errors = [&](std::string_view written) {
    return transform_ir::lowering::lower_transform_ir_from_source(written, dialect,
                                                                  "css-modules-class-hashing")
        .parse_error_count;
  };
  const std::string renamed = std::string(source_from(ir, outermost->start, node.start)) +
                              std::string(text) +
                              std::string(source_from(ir, open, outermost->end));
  return errors(renamed) <= errors(source_from(ir, outermost->start, outermost->end));
}

std::vector<bool> css_module_rules_with_nested_selectors_from_ir(const TransformIrV0& ir) {
  std::vector<bool> nested(ir.nodes.size(), false);
  for (const IrNodeV0& node : ir.nodes) {
    if (node.deleted || node.kind != IrNodeKindV0::Selector || !node.parent) continue;
    const IrNodeV0& selector = ir.nodes[*node.parent];
    if (selector.kind == IrNodeKindV0::Selector && selector.parent) nested[*selector.parent] = true;
  }
  return nested;
}

// The edits of `css_module_class_name_edits_from_ir`, each judged alone;
// without `unwrap`, none that drops a wrapper or adds a space (a selector
// or prelude with one is left as written).
static CssModuleClassNameEditsV0 class_name_edits(const TransformIrV0& ir, StyleDialect dialect,
                                                  const CssModuleClassRenames& renames,
                                                  CssModuleClassNameCommit commit, bool unwrap) {
  const std::string_view source = ir.source;
  const std::vector<CssModulesScopeWrapperRule> blocks =
      collect_css_module_scope_blocks_from_ir(ir);
  std::vector<TransformIrSourceReplacementV0> edits;
  std::vector<IrClassNameRenameV0> names;
  std::vector<IrByteSpanV0> whole;
  for (const CssModulesScopeWrapperRule& block :
       unwrap ? std::span(blocks) : std::span<const CssModulesScopeWrapperRule>()) {
    whole.emplace_back(block.start, block.end);
    edits.push_back(
        {.start = block.start, .end = block.body_start, .target_kind = STYLE_RULE_TARGET});
    edits.push_back({.start = block.body_end, .end = block.end, .target_kind = STYLE_RULE_TARGET});
  }
  // The live rules and at-rules by span: a rule before those inside it.
  std::vector<const IrNodeV0*> nodes;
  for (const IrNodeV0& node : ir.nodes) {
    if (!node.deleted && (node.kind == IrNodeKindV0::Rule || node.kind == IrNodeKindV0::AtRule)) {
      nodes.push_back(&node);
    }
  }
  std::ranges::sort(nodes, [](const IrNodeV0* a, const IrNodeV0* b) {
    return std::pair(a->start, a->end) < std::pair(b->start, b->end);
  });
  // The end of the rules rewritten whole met so far: a node starting
  // before it lies inside one, whose text takes its edits.
  uint64_t whole_until = 0;
  auto next_wrapper = blocks.begin();
  // The edits of the selector or prelude at hand.
  std::vector<SourceReplacementView> pieces;
  // Takes `pieces` as names renamed in place, when they are names alone and
  // the commit allows it.
  const auto renamed_in_place = [&](SelectorEdits kind, const IrNodeV0& node) {
    if (commit != CssModuleClassNameCommit::InPlaceNames || kind != SelectorEdits::NamesOnly ||
        node.start < whole_until ||
        !std::ranges::all_of(pieces, [&](const SourceReplacementView& piece) {
          return transform_ir::is_in_place_class_name_rename(
              source, {.start = piece.start, .end = piece.end, .text = piece.text});
        })) {
      return false;
    }
    for (const SourceReplacementView& piece : pieces)
      names.push_back({.start = piece.start, .end = piece.end, .text = piece.text});
    return true;
  };
  std::vector<StyleRuleBodyBounds> local_bodies;
  const std::vector<bool> nested_selectors = css_module_rules_with_nested_selectors_from_ir(ir);
  for (const IrNodeV0* node : nodes) {
    for (; next_wrapper != blocks.end() && next_wrapper->start <= node->start; ++next_wrapper)
      whole_until = std::max(whole_until, next_wrapper->end);
    pieces.clear();
    if (node->kind == IrNodeKindV0::AtRule) {
      const std::optional<SelectorPrelude> prelude = selector_prelude_of(ir, *node);
      if (!prelude || css_module_span_is_global(blocks, prelude->start, prelude->end)) continue;
      const std::string_view text = source.substr(prelude->start, prelude->end - prelude->start);
      const std::optional<SelectorEdits> kind =
          prelude->supports ? append_supports_selector_edits(text, renames, prelude->start, pieces)
                            : append_class_selector_edits(text, renames, prelude->start, pieces);
      if (!kind || *kind == SelectorEdits::None ||
          (!unwrap && *kind == SelectorEdits::Structural) || renamed_in_place(*kind, *node)) {
        continue;
      }
      edits.push_back({.text = *applied(text, prelude->start, pieces),
                       .start = prelude->start,
                       .end = prelude->end,
                       .target_kind = AT_RULE_TARGET});
      continue;
    }
    // Every rule's selector, whatever its body holds: each edit ends at its
    // own "{", so a nested rule's edit never overlaps its parent's.
    if (css_module_span_is_global(blocks, node->start, node->end)) continue;
    const std::optional<std::string_view> selector = style_rule_selector_from_ir(ir, *node);
    const std::optional<StyleRuleBodyBounds> body = style_rule_body_bounds_from_ir(ir, *node);
    if (!selector || selector->empty() || !body ||
        (ir.parse_error_count != 0 && selector_runs_over_a_block(*selector))) {
      continue;
    }
    local_bodies.push_back(*body);
    if (dialect == StyleDialect::Less && less_rule_selector_is_mixin_definition(*selector))
      continue;
    const auto selector_start = static_cast<uint64_t>(selector->data() - source.data());
    const SelectorEdits kind =
        append_class_selector_edits(*selector, renames, selector_start, pieces);
    if (kind == SelectorEdits::None || (!unwrap && kind == SelectorEdits::Structural)) continue;
    if (renamed_in_place(kind, *node)) continue;
    // The edit runs to the "{", its text keeping the white space around the
    // selector, which a "," before the "{" may need (".a, {" reads as a
    // rule, ".a,{" not).
    const uint64_t selector_end = selector_start + selector->size();
    const uint64_t open = body->start - 1;
    std::string text = std::string(source_from(ir, node->start, selector_start)) +
                       *applied(*selector, selector_start, pieces) +
                       std::string(source_from(ir, selector_end, open));
    if (ir.parse_error_count != 0 &&
        !renamed_selector_reads_no_worse(ir, *node, open, text, dialect)) {
      continue;
    }
    edits.push_back({.text = std::move(text),
                     .start = node->start,
                     .end = open,
                     .target_kind = SELECTOR_TARGET});
    if (nested_selectors[node->id]) {
      whole.emplace_back(node->start, node->end);
      whole_until = std::max(whole_until, node->end);
    }
  }
  for (const StyleRuleBodyBounds body : local_bodies)
    append_composes_edits(source, body, renames, edits);
  std::ranges::sort(whole, [](const IrByteSpanV0& a, const IrByteSpanV0& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  });
  // A rule lowered again from a text with a parse error in it could come
  // out as other rules than it was, and the contents of a wrapper may be no
  // list of rules at all (":local { a: b }"): then it is left as written,
  // with all inside it. Wrappers are few; the many rules with nested
  // selectors are lowered again only where they hold an error.
  const auto reads_as_before = [&](IrByteSpanV0 span, std::string_view text) {
    const auto errors_inside =
        std::ranges::count_if(ir.parse_error_spans, [&](const IrByteSpanV0& error) {
          return error.first <= span.second && span.first <= error.second;
        });
    const bool wrapper = std::ranges::any_of(blocks, [&](const CssModulesScopeWrapperRule& block) {
      return block.start == span.first && block.end == span.second;
    });
    if (errors_inside == 0 && !wrapper) return true;
    // A wrapper whose contents the parser read as anything but rules
    // (":local { a: b }") may read otherwise unwrapped.
    const auto is_rule = [](const IrNodeV0& node) {
      return node.kind == IrNodeKindV0::Rule || node.kind == IrNodeKindV0::AtRule;
    };
    for (const IrNodeV0* node : nodes) {
      if (!wrapper || node->start != span.first || node->end != span.second) continue;
      for (const IrNodeIdV0 child : transform_ir::node_children(ir, *node)) {
        const IrNodeV0& read = ir.nodes[child];
        if (!read.deleted && read.kind != IrNodeKindV0::Selector && !is_rule(read)) return false;
      }
    }
    const auto lower = [&](std::string_view text) {
      return transform_ir::lowering::lower_transform_ir_from_source(text, dialect,
                                                                    "css-modules-class-hashing");
    };
    if (ir.parse_error_count == 0) {
      const TransformIrV0 lowered = lower(text);
      return lowered.parse_error_count == 0 &&
             std::ranges::all_of(
                 lowered.nodes, [&](const IrNodeV0& node) { return node.parent || is_rule(node); });
    }
    // In a sheet the parser recovers in, the text is read where it stands,
    // in the whole sheet: there recovery may join it to a neighbour (a
    // declaration without its ";", a stray "}") or read it as a declaration
    // in a block ("o: .t{}") where alone it is a rule. The nodes it lowers
    // to must be rules inside it, held by the rule that held it.
    std::optional<uint64_t> parent_start;
    uint64_t parent_width = 0;
    for (const IrNodeV0* node : nodes) {
      if (node->start <= span.first && span.second <= node->end &&
          std::pair(node->start, node->end) != span &&
          (!parent_start || node->end - node->start < parent_width)) {
        parent_start = node->start;
        parent_width = node->end - node->start;
      }
    }
    const TransformIrV0 lowered =
        lower(std::string(source.substr(0, span.first)) + std::string(text) +
              std::string(source.substr(span.second)));
    const uint64_t text_end = span.first + text.size();
    bool stays_a_rule = wrapper;
    for (const IrNodeV0& node : lowered.nodes) {
      if (node.start < span.first || node.start >= text_end) continue;
      const IrNodeV0* above = node.parent ? &lowered.nodes[*node.parent] : nullptr;
      if (above && above->start >= span.first) continue;
      if (!is_rule(node) || node.end > text_end || (above && !is_rule(*above)) ||
          (above ? std::optional(above->start) : std::nullopt) != parent_start) {
        return false;
      }
      stays_a_rule = true;
    }
    return stays_a_rule && lowered.parse_error_count <= ir.parse_error_count;
  };
  CssModuleClassNameEditsV0 split =
      split_at_whole_rules(source, whole, std::move(edits), reads_as_before);
  split.names = std::move(names);
  return split;
}

// The source of `ir` with every edit of `edits` applied.
static std::string edited_source(const TransformIrV0& ir, const CssModuleClassNameEditsV0& edits) {
  std::vector<SourceReplacementView> all;
  for (const IrClassNameRenameV0& name : edits.names)
    all.push_back({name.start, name.end, name.text});
  for (const auto* list : {&edits.outside, &edits.relowered}) {
    for (const TransformIrSourceReplacementV0& edit : *list)
      all.push_back({edit.start, edit.end, edit.text});
  }
  std::ranges::stable_sort(all, {}, &SourceReplacementView::start);
  return helpers::source_rewrite::replace_source_range_views(ir.source, all).text;
}

CssModuleClassNameEditsV0 css_module_class_name_edits_from_ir(const TransformIrV0& ir,
                                                              StyleDialect dialect,
                                                              const CssModuleClassRenames& renames,
                                                              CssModuleClassNameCommit commit) {
  CssModuleClassNameEditsV0 edits = class_name_edits(ir, dialect, renames, commit, true);
  if (ir.parse_error_count == 0) return edits;
  // Where the parser recovers, edits each judged alone may still read worse
  // together (two wrappers unwrapped in one rule, a renamed neighbour): the
  // sheet is then renamed without unwrapping, or else left as written.
  const auto reads_no_worse = [&](const CssModuleClassNameEditsV0& judged) {
    return judged == CssModuleClassNameEditsV0{} ||
           transform_ir::lowering::lower_transform_ir_from_source(
               edited_source(ir, judged), dialect, "css-modules-class-hashing")
                   .parse_error_count <= ir.parse_error_count;
  };
  if (reads_no_worse(edits)) return edits;
  edits = class_name_edits(ir, dialect, renames, commit, false);
  if (reads_no_worse(edits)) return edits;
  return {};
}

}  // namespace zavel_transform_passes::domains::css_modules_classes
