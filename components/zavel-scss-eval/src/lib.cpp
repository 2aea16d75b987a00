/*
 * Parses a CSS text into a syntax tree and reads property and value pairs off it, then judges each
 * value text by turning it into an abstract value, rendering that back to text and comparing the
 * two. The report takes this path for every collected declaration and adds counts taken from a
 * separate pass over the stylesheet source. The reflected queries start from the same collected
 * pairs but ask about one value the caller already rendered, accepting a full match or a
 * whole-word occurrence. Nothing is kept between calls: the tree, cursors and collector live
 * inside one collection, and the pairs it returns own their strings.
 */
#include "zavel-scss-eval/src/lib.hpp"

#include "green_tree/src/cursor.hpp"
#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <utility>
#include <variant>

namespace zavel_scss_eval {

using zavel_abstract_value::AbstractCssValueV0;
using zavel_syntax::SyntaxKind;
using zavel_value_lattice::trim_white_space;

namespace {

using Value = AbstractCssValueV0;

bool is_declaration(SyntaxKind kind) {
  return kind == SyntaxKind::Declaration || kind == SyntaxKind::CustomPropertyDeclaration ||
         kind == SyntaxKind::CssModuleComposesDeclaration;
}

bool is_value(SyntaxKind kind) {
  return kind == SyntaxKind::Value || kind == SyntaxKind::ValueList ||
         kind == SyntaxKind::ComponentValueList || kind == SyntaxKind::CustomPropertyValue;
}

bool is_comment(SyntaxKind kind) {
  return kind == SyntaxKind::LineComment || kind == SyntaxKind::BlockComment ||
         kind == SyntaxKind::ScssSilentComment;
}

SyntaxKind kind_of(green_tree::RawKind raw) { return zavel_parser::tree_kinds::kind_of(raw); }

// Calls `on_token(token) -> bool` for the tokens below `node`, in order, until
// it returns false.
template <class OnToken>
void for_each_token(green_tree::TreeCursor& cursor, const green_tree::GreenNode& node,
                    uint32_t start, OnToken&& on_token) {
  // Holds the callback by reference, so what a caller's lambda captures is still there to read
  // once the walk has ended.
  struct Visitor {
    OnToken& on_token;
    bool enter(const green_tree::CursorNode&) { return true; }
    void leave(const green_tree::CursorNode&) {}
    bool token(const green_tree::CursorToken& token) { return on_token(token); }
  };
  cursor.walk(node, start, Visitor{on_token});
}

// The walk over the declarations of one parse. Each declaration's parts are
// read with a cursor of their own, since the outer walk's cursor is busy, and
// the walk goes on below the declaration: nested properties hold
// declarations of their own.
struct DeclarationCollector {
  std::string_view source;
  green_tree::TokenTexts texts;
  // Built from `texts`, so it must stay declared after it: members are initialised in declaration
  // order, and the collector's creation names only `source` and `texts`.
  green_tree::TreeCursor parts{texts};
  std::vector<LegacyDeclarationValue> declarations{};

  bool enter(const green_tree::CursorNode& node) {
    // The pair is pushed before the walk descends, which is what puts an outer declaration ahead
    // of those nested in it.
    if (is_declaration(kind_of(node.green->kind()))) read_declaration(node);
    return true;
  }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken&) { return true; }

  void read_declaration(const green_tree::CursorNode& declaration) {
    const green_tree::GreenNode* name_node = nullptr;
    uint32_t name_start = 0;
    const green_tree::GreenNode* value_node = nullptr;
    uint32_t value_start = 0;
    uint32_t value_end = 0;
    green_tree::for_each_child(
        *declaration.green, declaration.start, texts,
        [&](const green_tree::GreenChild& child, uint32_t start, uint32_t end) {
          const green_tree::GreenNode* node = child.as_node();
          // Tokens between the parts, such as the colon, are passed over; only child nodes can be
          // a name or a value.
          if (node == nullptr) return true;
          const SyntaxKind kind = kind_of(node->kind());
          // The null checks make the first name and the first value win; a later value node
          // neither replaces the first nor extends its range.
          if (name_node == nullptr && kind == SyntaxKind::PropertyName) {
            name_node = node;
            name_start = start;
          } else if (value_node == nullptr && is_value(kind)) {
            value_node = node;
            value_start = start;
            value_end = end;
          }
          return name_node == nullptr || value_node == nullptr;
        });
    if (name_node == nullptr || value_node == nullptr) return;
    std::optional<std::string> name = property_name(*name_node, name_start);
    if (!name || holds_comment(*value_node, value_start)) return;
    // The slice is right only while node positions are offsets into `source`, which is why the
    // collecting walk starts at the parse's own source offset.
    const std::string_view value = source.substr(value_start, value_end - value_start);
    // Only the name is case-folded: `COLOR: Red ` is stored as `color` and `Red`.
    declarations.push_back(
        {.property_name = std::move(*name), .value = std::string(trim_white_space(value))});
  }

  // The first identifier of a property name, ASCII lower-cased, or its
  // custom property name as written.
  std::optional<std::string> property_name(const green_tree::GreenNode& node, uint32_t start) {
    std::optional<std::string> name;
    for_each_token(parts, node, start, [&](const green_tree::CursorToken& token) {
      const SyntaxKind kind = kind_of(token.green.kind());
      // Tokens of other kinds before the identifier are skipped. If none qualifies, `name` stays
      // empty and the caller drops the declaration.
      if (kind != SyntaxKind::Ident && kind != SyntaxKind::CustomPropertyName) return true;
      name = std::string(texts.text(token.green));
      if (kind == SyntaxKind::Ident) {
        std::ranges::transform(*name, name->begin(), [](char byte) {
          // Plain byte arithmetic keeps this independent of the locale and leaves the bytes of
          // non-ASCII characters untouched.
          return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
        });
      }
      return false;
    });
    return name;
  }

  bool holds_comment(const green_tree::GreenNode& node, uint32_t start) {
    bool found = false;
    for_each_token(parts, node, start, [&](const green_tree::CursorToken& token) {
      // Overwritten for each token, so it is the stop at the first comment that keeps a true
      // answer from being reset by a later token.
      found = is_comment(kind_of(token.green.kind()));
      return !found;
    });
    return found;
  }
};

// The text the engine would write for `value` in an oracle entry.
std::string oracle_rendered_value(const Value& value) {
  // One overload per alternative of `shape`: `std::visit` will not compile if an alternative has
  // none, so a new kind has to be given a text here.
  struct Render {
    std::string operator()(const Value::Bottom&) const { return {}; }
    std::string operator()(const Value::Exact& exact) const { return exact.value; }
    std::string operator()(const Value::FiniteSet& set) const {
      std::string joined;
      for (std::size_t at = 0; at < set.values.size(); ++at) {
        // The separator goes before each member but the first: `a` and `b` give `a | b`, a single
        // member stands alone, and no members give an empty text.
        if (at > 0) joined += " | ";
        joined += set.values[at];
      }
      return joined;
    }
    std::string operator()(const Value::Raw& raw) const { return raw.value; }
    std::string operator()(const Value::Top&) const { return "<top>"; }
  };
  return std::visit(Render{}, value.shape);
}

bool is_word_byte(char byte) {
  // Operators, commas, blanks and parentheses are not in this set and so end a word: `10px` is
  // found in `calc(10px+1px)`.
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '#' || byte == '%' || byte == '-' || byte == '.' ||
         byte == '_';
}

}  // namespace

std::vector<LegacyDeclarationValue>
collect_legacy_declaration_values(std::string_view legacy_css, zavel_syntax::StyleDialect dialect) {
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(legacy_css, dialect);
  const green_tree::TokenTexts texts = parse.token_texts();
  DeclarationCollector collector{.source = legacy_css, .texts = texts};
  green_tree::TreeCursor cursor(texts);
  cursor.walk(*parse.green, parse.source_offset, collector);
  // A member of a local is not moved implicitly on return, so without the explicit move the whole
  // vector would be copied.
  return std::move(collector.declarations);
}

ZavelScssEvalValueOracleV0 evaluate_legacy_declaration_value(LegacyDeclarationValue declaration) {
  Value value =
      zavel_abstract_value::property_value::abstract_css_value_from_text(declaration.value);
  std::string rendered = oracle_rendered_value(value);
  // Has to be computed before the result is built, because `value` and `rendered` are moved into
  // it.
  const bool matches = abstract_css_value_matches_legacy(declaration.value, rendered, value);
  return {.property_name = std::move(declaration.property_name),
          .legacy_value = std::string(trim_white_space(declaration.value)),
          .abstract_value = std::move(value),
          .rendered_value = std::move(rendered),
          .matches_legacy = matches};
}

bool abstract_css_value_matches_legacy(std::string_view legacy_value, std::string_view rendered,
                                       const Value& value) {
  using zavel_abstract_value::property_value::abstract_css_values_canonically_equal;
  const std::string_view legacy = trim_white_space(legacy_value);
  struct Match {
    std::string_view legacy;
    std::string_view rendered;
    bool operator()(const Value::Bottom&) const { return legacy.empty(); }
    bool operator()(const Value::Exact&) const {
      return legacy == rendered || abstract_css_values_canonically_equal(legacy, rendered);
    }
    // The joined text in `rendered` is not consulted, since a declaration holds one value: members
    // `red` and `blue` match a legacy `blue` although they render as `red | blue`.
    bool operator()(const Value::FiniteSet& set) const {
      return std::ranges::any_of(set.values, [&](const std::string& member) {
        return abstract_css_values_canonically_equal(member, legacy);
      });
    }
    bool operator()(const Value::Raw&) const { return legacy == rendered; }
    bool operator()(const Value::Top&) const { return false; }
  };
  return std::visit(Match{legacy, rendered}, value.shape);
}

bool legacy_declaration_value_contains_rendered_value(std::string_view legacy_value,
                                                      std::string_view rendered) {
  const std::string_view legacy = trim_white_space(legacy_value);
  const std::string_view needle = trim_white_space(rendered);
  // An empty needle is found at every offset and would be accepted between two non-word bytes, as
  // after the comma in `1px, 2px`, so it is answered before the search.
  if (needle.empty()) return legacy.empty();
  // Each search starts one byte past the previous occurrence, not past its
  // end, so an occurrence that overlaps a rejected one is still seen.
  for (std::size_t at = legacy.find(needle); at != std::string_view::npos;
       at = legacy.find(needle, at + 1)) {
    const std::size_t after = at + needle.size();
    // The test for offset 0 comes first so that `at - 1` cannot wrap. For `10px` in `110px 10px`,
    // the hit at 1 is rejected for the `1` before it; the next, at 6, follows a blank and ends the
    // text, so it counts.
    const bool is_bounded_before = at == 0 || !is_word_byte(legacy[at - 1]);
    const bool is_bounded_after = after == legacy.size() || !is_word_byte(legacy[after]);
    if (is_bounded_before && is_bounded_after) return true;
  }
  return false;
}

bool abstract_css_value_reflected_in_legacy_css(std::string_view legacy_css,
                                                zavel_syntax::StyleDialect dialect,
                                                std::string_view rendered, const Value& value) {
  // Parses the CSS anew on each call; the temporary vector lives until the inner call returns, so
  // the span over it stays valid.
  return abstract_css_value_reflected_in_legacy_declarations(
      collect_legacy_declaration_values(legacy_css, dialect), rendered, value);
}

bool abstract_css_value_reflected_in_legacy_declarations(
    std::span<const LegacyDeclarationValue> declarations, std::string_view rendered,
    const Value& value) {
  return std::ranges::any_of(declarations, [&](const LegacyDeclarationValue& declaration) {
    // The second test ignores the kind of `value`, which makes this looser than the per-value
    // verdict: a raw `10px` does not match `0 10px auto` but is reflected in it.
    return abstract_css_value_matches_legacy(declaration.value, rendered, value) ||
           legacy_declaration_value_contains_rendered_value(declaration.value, rendered);
  });
}

ZavelScssEvalOracleReportV0 summarize_zavel_scss_eval_oracle(std::string_view source,
                                                             zavel_syntax::StyleDialect dialect,
                                                             std::string_view legacy_css) {
  const zavel_parser::facts::ParsedStyleFacts facts =
      zavel_parser::parse::collect_style_facts(source, dialect);
  // The reference count depends on the numeric order of the fact kinds: inserting or reordering an
  // enumerator there would change it without a compile error.
  ZavelScssEvalOracleReportV0 report{
      .dialect = dialect,
      .source_variable_fact_count = facts.variables.size(),
      .source_variable_reference_count = static_cast<uint64_t>(std::ranges::count_if(
          facts.variables,
          [](const auto& fact) { return static_cast<uint8_t>(fact.kind) % 2 == 1; })),
      .values = {}};
  std::vector<LegacyDeclarationValue> declarations =
      collect_legacy_declaration_values(legacy_css, dialect);
  report.values.reserve(declarations.size());
  for (LegacyDeclarationValue& declaration : declarations) {
    // Each declaration is consumed here, its name moved into the record, so `declarations` must
    // not be read after this loop.
    report.values.push_back(evaluate_legacy_declaration_value(std::move(declaration)));
  }
  return report;
}

}  // namespace zavel_scss_eval
