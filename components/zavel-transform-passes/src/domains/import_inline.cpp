/*
 * Replaces top-level @import statements with the text supplied for their sources, by edits on an
 * IR or by reading the token list of a sheet. Both routes take the statements in source order,
 * parse each into a rule and let one decider per call choose a text, an empty text or none. That
 * order matters, since the decider remembers which sources a Less call has already inlined. Only
 * after every decision are the CSS imports before a kept one put back to staying, and only then is
 * anything edited. Statements that do not parse or that hold a comment stay as written.
 */
#include "zavel-transform-passes/src/domains/import_inline.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product/source_text.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_map>

namespace zavel_transform_passes::domains::import_inline {
namespace {

using helpers::ir_transaction::TransformIrSourceReplacementV0;
using zavel_parser::public_product::trim_white_space_start;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::keyword::fold_ascii;
using zavel_syntax::keyword::is_ascii_letter;
using zavel_syntax::utf8::trim_white_space;

constexpr std::string_view PASS_LABEL = "import-inline";
constexpr std::string_view PRODUCER_LABEL = "zavel-transform-passes.import-inline";
constexpr std::string_view PLACEHOLDER_PREFIX = "/*__ZAVEL_LESS_INLINE_LITERAL_";
constexpr std::string_view PLACEHOLDER_SUFFIX = "__*/";
constexpr uint8_t AT_RULE_TARGET = 1;

// The options a Less import group may list; "less" and "once" set nothing.
constexpr std::array<std::string_view, 7> LESS_IMPORT_OPTIONS = {
    "css", "less", "once", "inline", "multiple", "optional", "reference"};

bool is_ascii_white_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

bool is_quote(char byte) { return byte == '"' || byte == '\''; }

bool begins_with_folded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         CssKeywordText(text.substr(0, prefix.size())).equals(prefix);
}

// Calls `each` with every comma-separated entry of `options`, trimmed.
template <class Each> void for_each_option(std::string_view options, Each each) {
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = options.find(',', start);
    // At the last entry `comma` is npos and the length runs past the end, which substr cuts to
    // what is left. An empty list still gives one empty entry, and "css," gives "css" and an empty
    // one.
    each(trim_white_space(options.substr(start, comma - start)));
    if (comma == std::string_view::npos) return;
    start = comma + 1;
  }
}

bool is_less_option_group(std::string_view group) {
  for (char byte : group) {
    const bool allowed = is_ascii_letter(byte) || (byte >= '0' && byte <= '9') || byte == '_' ||
                         byte == '-' || byte == ',' || is_ascii_white_space(byte);
    if (!allowed) return false;
  }
  // Every entry has to be a known option, so one unknown or empty entry, as in "(css,)", refuses
  // the whole group and with it the statement.
  bool known = true;
  for_each_option(group, [&known](std::string_view entry) {
    known = known && std::any_of(LESS_IMPORT_OPTIONS.begin(), LESS_IMPORT_OPTIONS.end(),
                                 [entry](std::string_view name) {
                                   return CssKeywordText(entry).equals(name);
                                 });
  });
  return known;
}

// The unquoted url() address, which holds no white space, quote or
// parenthesis.
bool is_plain_address(std::string_view address) {
  return !address.empty() && std::none_of(address.begin(), address.end(), [](char byte) {
    return is_ascii_white_space(byte) || is_quote(byte) || byte == '(' || byte == ')';
  });
}

// Whether `text` begins with the bare keyword "layer": at its end or before
// white space.
bool begins_with_layer_keyword(std::string_view text) {
  // The text after the keyword decides: "layer" and "layer print" match, while "layers" or
  // "layer-x" do not and end up in the media text. The call form "layer(" is not matched here, as
  // the rule parser tries it first.
  if (!begins_with_folded(text, "layer")) return false;
  if (text.size() == 5) return true;
  return zavel_syntax::utf8::is_white_space(zavel_syntax::utf8::decode(text, 5).value);
}

// Whether a record's text can take a statement's place in the host sheet
// without swallowing or breaking what follows it: it lexes cleanly, its
// braces balance, and it holds no @import of its own at the top level,
// which would land after rules.
bool replacement_stands_alone(std::string_view text, StyleDialect dialect) {
  const auto lexed = zavel_parser::parse::lex(text, dialect);
  if (!lexed.diagnostics.empty()) return false;
  // The depth is checked at each closing brace and not just at the end: "} a {" has as many
  // openers as closers, yet its first brace would close a block wrapped around the text.
  std::size_t depth = 0;
  for (const auto& token : lexed.tokens) {
    if (token.kind == SyntaxKind::LeftBrace) {
      ++depth;
    } else if (token.kind == SyntaxKind::RightBrace) {
      if (depth == 0) return false;
      --depth;
    } else if (depth == 0 && token.kind == SyntaxKind::AtKeyword &&
               CssKeywordText(token.text).equals("@import")) {
      return false;
    }
  }
  return depth == 0;
}

bool is_comment(SyntaxKind kind) {
  return kind == SyntaxKind::LineComment || kind == SyntaxKind::BlockComment ||
         kind == SyntaxKind::ScssSilentComment;
}

// The statement reader does not skip comments: one inside a statement could
// hide text from the sheet (a line comment runs to the end of its line)
// that the reader would still take as a modifier, so such a statement stays.
template <class Iterator>
bool tokens_hold_comment(Iterator first, Iterator last) {
  return std::any_of(first, last, [](const auto& token) { return is_comment(token.kind); });
}

// Whether any of `errors` (sorted by start) touches [`start`, `end`).
bool touches_parse_error(std::span<const zavel_transform_cst::transform_ir::IrByteSpanV0> errors,
                         uint64_t start, uint64_t end) {
  // The search finds the first error that starts at or after `start`, and the one before it may
  // still reach in. For a statement at [10, 30), an error at [5, 11) touches it, while one at [5,
  // 10) or [30, 31) does not.
  const auto first = std::lower_bound(errors.begin(), errors.end(), std::pair(start, uint64_t{0}));
  if (first != errors.end() && first->first < end) return true;
  return first != errors.begin() && std::prev(first)->second > start;
}

// The decision for each import of one call: the records by source (the
// first record of a source wins), and the sources a Less call has inlined.
class ImportDecider {
public:
  ImportDecider(StyleDialect dialect, std::span<const TransformImportInlineV0> inlines,
                std::vector<TransformLessInlineLiteralPlaceholderV0>* placeholders)
      : dialect_(dialect), is_less_(dialect == StyleDialect::Less), inlines_(inlines),
        placeholders_(placeholders) {
    // emplace leaves a key that is already there alone, which is what lets the first record of a
    // source win. The keys are views into the caller's records, so those must outlive the decider.
    records_.reserve(inlines.size());
    for (std::size_t i = 0; i < inlines.size(); ++i) {
      records_.emplace(std::string_view(inlines[i].import_source), i);
    }
  }

  /// The text that replaces the statement, or none when it stays.
  std::optional<std::string> decide(const CssImportRule& rule) {
    // This comes before the lookup: a Less import marked "css" is written again as a plain import
    // even when a record exists for its source.
    if (is_less_ && rule.css) return normalize_css_passthrough_import_rule(rule);
    const auto record = records_.find(std::string_view(rule.source));
    if (record == records_.end()) {
      // The empty string and none differ here: an optional Less import without a record is removed
      // from the sheet, any other import without one stays.
      if (is_less_ && rule.optional) return std::string();
      return std::nullopt;
    }
    const std::string& replacement = inlines_[record->second].replacement_css;
    // The check reads the record as supplied, before the reference filter or a placeholder changes
    // the text, so a literal that is to be set aside must pass it too.
    if (!replacement_stands_alone(replacement, dialect_)) return std::nullopt;
    std::string text = is_less_ && rule.reference
                           ? filter_less_reference_import_replacement(replacement)
                           : replacement;
    // The marker takes the list's size before the push as its number, which keeps the markers of
    // one list distinct. Without a list the literal goes into the sheet directly.
    if (placeholders_ && is_less_ && rule.inline_literal) {
      std::string marker = std::string(PLACEHOLDER_PREFIX) + std::to_string(placeholders_->size()) +
                           std::string(PLACEHOLDER_SUFFIX);
      placeholders_->push_back({marker, std::move(text)});
      text = std::move(marker);
    }
    // A Less source is inlined once: later imports of it get an empty text, which wrapping may
    // still turn into blocks with nothing inside. An import marked "multiple" skips the insertion
    // as well, so it neither looks at nor adds to the sources seen. Calls must come in source
    // order for the first import to be the one that keeps its text.
    if (is_less_ && !rule.multiple && !seen_.insert(rule.source).second) text.clear();
    return wrap_import_replacement(rule, text);
  }

private:
  StyleDialect dialect_;
  bool is_less_;
  std::span<const TransformImportInlineV0> inlines_;
  std::vector<TransformLessInlineLiteralPlaceholderV0>* placeholders_;
  std::unordered_map<std::string_view, std::size_t> records_;
  std::set<std::string> seen_;
};

// One top-level @import of a sheet and what becomes of it; `replacement` is
// none for one that stays as written (also one that does not parse).
struct PlannedImport {
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t node = 0;  // the IR node, in the IR variants
  // An empty string is a decision too: it takes the statement out, where none leaves it in place.
  std::optional<std::string> replacement{};
};

// In CSS an @import after a rule is ignored. Inlining an import puts rules
// where it stood, so every import before one that stays stays as well.
void keep_imports_before_a_kept_one(std::vector<PlannedImport>& imports, StyleDialect dialect) {
  if (dialect != StyleDialect::Css) return;
  bool later_stays = false;
  // Walking backwards lets one flag do the work. With imports A, B and C of which only B stays, C
  // is passed first and keeps its replacement, B sets the flag, and A loses its replacement.
  for (auto it = imports.rbegin(); it != imports.rend(); ++it) {
    if (!it->replacement) {
      later_stays = true;
    } else if (later_stays) {
      it->replacement.reset();
    }
  }
}

}  // namespace

// `text` starts just after the opening parenthesis, which is why the depth begins at one. In
// "a(b))c" the inner pair closes at 3 and the answer is 4. Parentheses inside strings do not
// count, and an unclosed string or call gives none.
std::optional<std::size_t> matching_function_close_index(std::string_view text) {
  std::size_t depth = 1;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (is_quote(byte)) {
      at = helpers::values::quoted_string_close(text, at);
      if (at >= text.size()) return std::nullopt;
    } else if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      if (depth == 1) return at;
      --depth;
    }
  }
  return std::nullopt;
}

// The value is a copy without its quotes, in which a backslash is dropped and the byte after it
// kept, so an escaped quote does not end the string. The second part is a view of what follows the
// closing quote. A string that is not closed, or that ends on a backslash, gives none.
std::optional<std::pair<std::string, std::string_view>>
parse_quoted_css_string_prefix(std::string_view text) {
  if (text.empty() || !is_quote(text.front())) return std::nullopt;
  const char quote = text.front();
  std::string value;
  for (std::size_t at = 1; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte == '\\') {
      if (++at == text.size()) return std::nullopt;
      value += text[at];
    } else if (byte == quote) {
      return std::pair(std::move(value), text.substr(at + 1));
    } else {
      value += byte;
    }
  }
  return std::nullopt;
}

std::optional<std::pair<std::string, std::string_view>>
parse_function_prefix(std::string_view text, std::string_view name) {
  // White space may stand before the name but not between the name and its parenthesis, so
  // "supports (x)" is no match and is left for the caller to read as something else.
  const std::string_view rest = trim_white_space_start(text);
  if (!begins_with_folded(rest, name) || rest.size() == name.size() || rest[name.size()] != '(') {
    return std::nullopt;
  }
  const std::string_view after_open = rest.substr(name.size() + 1);
  const auto close = matching_function_close_index(after_open);
  if (!close) return std::nullopt;
  return std::pair(std::string(after_open.substr(0, *close)), after_open.substr(*close + 1));
}

bool less_import_option_list_contains(std::string_view options, std::string_view name) {
  bool found = false;
  for_each_option(options, [&found, name](std::string_view entry) {
    found = found || CssKeywordText(entry).equals(name);
  });
  return found;
}

std::optional<CssImportRule> parse_css_import_rule(std::string_view text) {
  const std::string_view statement = trim_white_space(text);
  if (!helpers::identifiers::begins_with_at_keyword(statement, "@import")) return std::nullopt;
  // "@import" takes seven bytes. Closing semicolons are dropped before the source is read, so that
  // a semicolon found later can only be one inside the statement.
  std::string_view rest = trim_white_space(statement.substr(7));
  while (!rest.empty() && rest.back() == ';') rest.remove_suffix(1);
  rest = trim_white_space(rest);
  if (rest.empty()) return std::nullopt;

  CssImportRule rule;
  // Option groups may follow one another and their flags add up. They are read in every dialect,
  // but the decider acts on them only for Less.
  while (!rest.empty() && rest.front() == '(') {
    const auto close = matching_function_close_index(rest.substr(1));
    if (!close) return std::nullopt;
    const std::string_view group = trim_white_space(rest.substr(1, *close));
    if (group.empty() || !is_less_option_group(group)) return std::nullopt;
    rule.css = rule.css || less_import_option_list_contains(group, "css");
    rule.inline_literal = rule.inline_literal || less_import_option_list_contains(group, "inline");
    rule.multiple = rule.multiple || less_import_option_list_contains(group, "multiple");
    rule.optional = rule.optional || less_import_option_list_contains(group, "optional");
    rule.reference = rule.reference || less_import_option_list_contains(group, "reference");
    // `close` counts from after the opening parenthesis, so two more bytes pass both. For "(css)
    // x" it is 3, and the rest begins at offset 5.
    rest = trim_white_space_start(rest.substr(*close + 2));
  }

  if (!rest.empty() && is_quote(rest.front())) {
    auto quoted = parse_quoted_css_string_prefix(rest);
    if (!quoted) return std::nullopt;
    rule.source = std::move(quoted->first);
    rest = quoted->second;
  } else if (begins_with_folded(rest, "url(")) {
    // The four bytes of "url(" are skipped, so for "url(a.css) print" `close` is 5 and the rest
    // begins at 4 + 5 + 1 = 10.
    const auto close = matching_function_close_index(rest.substr(4));
    if (!close) return std::nullopt;
    const std::string_view inside = trim_white_space(rest.substr(4, *close));
    // A quoted address must fill the parentheses alone. With more text after the string it is not
    // taken, and its quotes then fail the plain form as well, so the statement does not parse.
    auto quoted = parse_quoted_css_string_prefix(inside);
    if (quoted && trim_white_space(quoted->second).empty()) {
      rule.source = std::move(quoted->first);
    } else if (is_plain_address(inside)) {
      rule.source = std::string(inside);
    } else {
      return std::nullopt;
    }
    rest = rest.substr(4 + *close + 1);
  } else {
    return std::nullopt;
  }

  rest = trim_white_space(rest);
  // A statement ends at its first ";" and has no block: a brace or an inner
  // ";" after the source means the text runs on into other statements,
  // which no modifier may swallow.
  if (rest.find_first_of("{};") != std::string_view::npos) return std::nullopt;
  // Each round takes one modifier off the front, in either order, and a repeated one overwrites
  // the earlier. What no modifier matches becomes the media text: "layer(base) supports(display:
  // grid) print" gives the layer "base", the condition "(display: grid)" and the media "print".
  while (true) {
    if (auto layer = parse_function_prefix(rest, "layer")) {
      rule.layer = std::string(trim_white_space(layer->first));
      rest = trim_white_space(layer->second);
    } else if (begins_with_layer_keyword(rest)) {
      // An empty layer name stands for a layer without a name, which is not the same as having no
      // layer. Both "layer" and "layer()" give it.
      rule.layer = std::string();
      rest = trim_white_space(rest.substr(5));
    } else if (auto supports = parse_function_prefix(rest, "supports")) {
      // The parentheses of the call are put back, so the stored condition can follow "@supports"
      // or "supports" directly.
      rule.supports = "(" + std::string(trim_white_space(supports->first)) + ")";
      rest = trim_white_space(supports->second);
    } else {
      if (!rest.empty()) rule.media = std::string(rest);
      return rule;
    }
  }
}

// The layer goes innermost, then the supports condition, with the media query outermost. A text
// "a{}" with the layer "base" and the media "print" becomes "@media print { @layer base { a{} }
// }". Without modifiers an empty text stays empty, and the callers rely on that to spot a removal.
std::string wrap_import_replacement(const CssImportRule& rule, std::string_view text) {
  std::string wrapped(text);
  if (rule.layer) {
    wrapped = (rule.layer->empty() ? std::string("@layer { ") : "@layer " + *rule.layer + " { ") +
              wrapped + " }";
  }
  if (rule.supports) wrapped = "@supports " + *rule.supports + " { " + wrapped + " }";
  if (rule.media) wrapped = "@media " + *rule.media + " { " + wrapped + " }";
  return wrapped;
}

// The statement is built from the parsed rule, so a url() source comes out as a quoted string and
// the option groups vanish: "@import (css) url(a.css) print;" becomes "@import "a.css" print;".
// Quotes and backslashes of the source are escaped again, since parsing took their escapes away.
std::string normalize_css_passthrough_import_rule(const CssImportRule& rule) {
  std::string statement = "@import \"";
  for (char byte : rule.source) {
    if (byte == '"' || byte == '\\') statement += '\\';
    statement += byte;
  }
  statement += '"';
  if (rule.layer) statement += rule.layer->empty() ? " layer" : " layer(" + *rule.layer + ")";
  if (rule.supports) statement += " supports" + *rule.supports;
  if (rule.media) statement += " " + *rule.media;
  statement += ';';
  return statement;
}

// What remains is the top-level statements that begin with "@" or "$", have a colon of their own
// and hold no brace. From "@c: red; .a { color: @c; } @d: 1px;" the result is "@c: red; @d: 1px;".
std::string filter_less_reference_import_replacement(std::string_view text) {
  std::string kept;
  std::size_t depth = 0;
  std::size_t statement_start = 0;
  const auto end_statement = [&](std::size_t end) {
    const std::string_view statement =
        trim_white_space(text.substr(statement_start, end - statement_start));
    // The start moves on before any of the early returns, so a statement that is dropped does not
    // become part of the next one.
    statement_start = end;
    if (statement.find_first_of("{}") != std::string_view::npos) return;
    if (statement.empty() || (statement.front() != '@' && statement.front() != '$')) return;
    // A ":" of the statement's own, not one inside a string or an argument.
    std::size_t nesting = 0;
    bool has_colon = false;
    for (std::size_t at = 0; at < statement.size() && !has_colon; ++at) {
      const char byte = statement[at];
      if (is_quote(byte)) {
        at = helpers::values::quoted_string_close(statement, at);
      } else if (byte == '(' || byte == '[') {
        ++nesting;
      } else if (byte == ')' || byte == ']') {
        // The count is unsigned, so a closing bracket without an opener leaves it at zero where it
        // would otherwise wrap around and hide every later colon.
        nesting = nesting == 0 ? 0 : nesting - 1;
      } else {
        has_colon = byte == ':' && nesting == 0;
      }
    }
    if (!has_colon) return;
    if (!kept.empty()) kept += ' ';
    kept.append(statement);
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (is_quote(byte)) {
      at = helpers::values::quoted_string_close(text, at);
    } else if (byte == '(' || byte == '[' || byte == '{') {
      ++depth;
    } else if (byte == ')' || byte == ']' || byte == '}') {
      depth = depth == 0 ? 0 : depth - 1;
      // A block ends its statement too, so a variable right after it is
      // read as a statement of its own.
      if (byte == '}' && depth == 0) end_statement(at + 1);
    } else if (byte == ';' && depth == 0) {
      // The end lies past the semicolon, so a kept statement carries its own terminator and can be
      // joined to the next with just a space.
      end_statement(at + 1);
    }
  }
  return kept;
}

std::string restore_less_inline_literal_placeholders(
    std::string_view text, std::span<const TransformLessInlineLiteralPlaceholderV0> placeholders) {
  std::string restored(text);
  for (const auto& placeholder : placeholders) {
    // An empty marker would be found at the same offset again and again, and the loop below would
    // not end.
    if (placeholder.marker.empty()) continue;
    std::string next;
    std::size_t from = 0;
    for (std::size_t at = restored.find(placeholder.marker); at != std::string::npos;
         at = restored.find(placeholder.marker, from)) {
      // The search runs over the old text while the new one is built, so a literal that contains
      // its own marker is not expanded again. Markers of later placeholders inside it are, since
      // each round starts from the previous result.
      next.append(restored, from, at - from);
      next += placeholder.literal;
      from = at + placeholder.marker.size();
    }
    next.append(restored, from);
    restored = std::move(next);
  }
  return restored;
}

IrHelperResult<uint64_t>
inline_css_imports_with_ir_transaction_on_ir(TransformIrV0& ir, StyleDialect dialect,
                                             std::span<const TransformImportInlineV0> inlines) {
  using zavel_transform_cst::transform_ir::IrNodeKindV0;
  std::vector<PlannedImport> imports;
  for (const auto& node : ir.nodes) {
    // A node with a parent lies inside another rule, so only live at-rules at the root are
    // considered.
    if (node.deleted || node.parent || node.kind != IrNodeKindV0::AtRule) continue;
    const std::string_view text =
        std::string_view(ir.source).substr(node.start, node.end - node.start);
    if (!helpers::identifiers::begins_with_at_keyword(trim_white_space_start(text), "@import")) {
      continue;
    }
    imports.push_back({node.start, node.end, node.id, std::nullopt});
  }
  // The decider's memory of sources and the walk over kept imports both depend on source order, so
  // the sort must come before either.
  std::sort(imports.begin(), imports.end(), [](const PlannedImport& a, const PlannedImport& b) {
    return std::pair(a.start, a.end) < std::pair(b.start, b.end);
  });
  // Where the parser recovered, a node's text may run over several
  // statements; such an import stays as written.
  std::vector<zavel_transform_cst::transform_ir::IrByteSpanV0> errors = ir.parse_error_spans;
  std::sort(errors.begin(), errors.end());
  // No placeholder list is passed, so on this path a Less literal goes into the sheet as its own
  // text.
  ImportDecider decider(dialect, inlines, nullptr);
  for (PlannedImport& planned : imports) {
    if (touches_parse_error(errors, planned.start, planned.end)) continue;
    const std::string_view statement =
        std::string_view(ir.source).substr(planned.start, planned.end - planned.start);
    const auto rule = parse_css_import_rule(statement);
    if (!rule) continue;
    const auto lexed = zavel_parser::parse::lex(statement, dialect);
    // The comment check lexes the statement by itself and covers all of its tokens, including
    // those before the source.
    if (!tokens_hold_comment(lexed.tokens.begin(), lexed.tokens.end())) {
      planned.replacement = decider.decide(*rule);
    }
  }
  keep_imports_before_a_kept_one(imports, dialect);

  // Every target is known before the first commit: insertions go by span,
  // removals by node id, which the insertions' commit leaves valid.
  std::vector<TransformIrSourceReplacementV0> insertions;
  std::vector<zavel_transform_cst::transform_ir::IrNodeIdV0> removals;
  for (PlannedImport& planned : imports) {
    if (!planned.replacement) continue;
    // An empty replacement has no roots to insert, so the import's node is deleted by its id
    // instead.
    if (planned.replacement->empty()) {
      removals.push_back(planned.node);
    } else {
      insertions.push_back(
          {std::move(*planned.replacement), planned.start, planned.end, AT_RULE_TARGET});
    }
  }
  if (insertions.empty() && removals.empty()) return 0;
  // A commit whose printing fails stands, and the removals commit after the
  // insertions: either may need the IR back as it was.
  TransformIrV0 before = ir;
  const auto inserted = helpers::ir_transaction::replace_ir_nodes_with_inserted_ir_roots_in_ir(
      ir, PASS_LABEL, insertions, dialect);
  if (!inserted) {
    ir = std::move(before);
    return tl::make_unexpected(inserted.error());
  }
  const auto removed = helpers::ir_transaction::delete_ir_nodes_in_ir(ir, PASS_LABEL, removals);
  if (!removed) {
    ir = std::move(before);
    return tl::make_unexpected(removed.error());
  }
  return *inserted + *removed;
}

IrHelperResult<std::pair<std::string, uint64_t>>
inline_css_imports_with_ir_transaction(std::string_view source, StyleDialect dialect,
                                       std::span<const TransformImportInlineV0> inlines) {
  // The sheet goes through an IR of its own: the edits are made there and its source text is what
  // comes back. A refusal gives only the error.
  TransformIrV0 ir = zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, dialect, PRODUCER_LABEL);
  const auto count = inline_css_imports_with_ir_transaction_on_ir(ir, dialect, inlines);
  if (!count) return tl::make_unexpected(count.error());
  return std::pair(std::move(ir.source), *count);
}

RewriteResult inline_css_imports_with_lexer_mode(
    std::string_view source, StyleDialect dialect, std::span<const TransformImportInlineV0> inlines,
    std::vector<TransformLessInlineLiteralPlaceholderV0>* placeholders) {
  // The shared handle is held for the whole function because `tokens` is a reference into the list
  // it points at.
  const runtime::lex_cache::SharedLexTokens shared =
      runtime::lex_cache::active_lex_tokens(source, dialect);
  const runtime::lex_cache::LexTokenList& tokens = *shared;
  ImportDecider decider(dialect, inlines, placeholders);
  std::vector<PlannedImport> imports;
  std::size_t depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const auto& token = tokens[i];
    if (token.kind == SyntaxKind::LeftBrace) {
      ++depth;
      continue;
    }
    if (token.kind == SyntaxKind::RightBrace) {
      // A closing brace without an opener leaves the depth at zero, so imports after it still
      // count as top level.
      depth = depth == 0 ? 0 : depth - 1;
      continue;
    }
    if (depth != 0 || token.kind != SyntaxKind::AtKeyword || i + 1 == tokens.size() ||
        !CssKeywordText(token.text).equals("@import")) {
      continue;
    }
    std::size_t end = i + 1;
    while (end < tokens.size() && tokens[end].kind != SyntaxKind::Semicolon &&
           tokens[end].kind != SyntaxKind::LeftBrace &&
           tokens[end].kind != SyntaxKind::RightBrace) {
      ++end;
    }
    if (end == tokens.size()) {
      // A last statement closed by the end of the sheet: it stays.
      imports.push_back({token.range.start, source.size(), 0, std::nullopt});
      break;
    }
    // A brace came before any semicolon, so this is no import statement and is not recorded. `i`
    // is left where it is, so that the loop reaches the brace itself and keeps the depth right.
    if (tokens[end].kind != SyntaxKind::Semicolon) continue;
    PlannedImport planned{token.range.start, tokens[end].range.end, 0, std::nullopt};
    const auto rule =
        parse_css_import_rule(source.substr(planned.start, planned.end - planned.start));
    const auto first = tokens.begin() + static_cast<std::ptrdiff_t>(i);
    // The range includes the semicolon: with `i` at 4 and `end` at 9 it spans 9 + 1 - 4 = 6
    // tokens.
    if (rule && !tokens_hold_comment(first, first + static_cast<std::ptrdiff_t>(end + 1 - i))) {
      planned.replacement = decider.decide(*rule);
    }
    // A statement that does not parse is recorded as well, since as one that stays it holds back
    // the CSS imports before it.
    imports.push_back(std::move(planned));
    // The loop's own step then moves past the semicolon, so the recorded ranges are in source
    // order and do not overlap.
    i = end;
  }
  keep_imports_before_a_kept_one(imports, dialect);
  std::vector<helpers::source_rewrite::SourceReplacement> replacements;
  for (PlannedImport& planned : imports) {
    if (planned.replacement) {
      replacements.push_back({planned.start, planned.end, std::move(*planned.replacement)});
    }
  }
  return helpers::source_rewrite::replace_source_ranges(source, replacements);
}

}  // namespace zavel_transform_passes::domains::import_inline
