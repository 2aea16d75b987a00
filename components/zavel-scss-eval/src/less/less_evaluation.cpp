#include "zavel-scss-eval/src/less/less_evaluation.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/less/less_strings.hpp"
#include "zavel-scss-eval/src/less/less_values.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace zavel_scss_eval::static_stylesheet::less_evaluation {

using declarations::StaticStylesheetByteRange;
using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;

// The names a stretch of tokens uses: variables and rulesets ("@name"),
// mixins (".name", "#name"), and whether "@@" reads any variable at all.
struct UsedNames {
  std::set<std::string, std::less<>> names;
  bool every_variable = false;

  // "@{name}" and "@@" written inside a string's text, and with `bare` a
  // plain "@name" too: Less reads `url(@name)` as the variable.
  void add_string(std::string_view text, bool bare) {
    for (std::size_t at = text.find('@'); at != std::string_view::npos;
         at = text.find('@', at + 1)) {
      if (at + 1 >= text.size()) break;
      if (text[at + 1] == '@') every_variable = true;
      const bool braced = text[at + 1] == '{';
      if (!braced && !bare) continue;
      const std::size_t from = at + (braced ? 2 : 1);
      const std::size_t end = variable_references::static_stylesheet_variable_name_end(text, from);
      if (end > from) names.insert("@" + std::string(text.substr(from, end - from)));
    }
  }

  // The name token `at` of `tokens` stands for, if any.
  void add_token(std::span<const Token> tokens, std::size_t at) {
    const Token& token = tokens[at];
    const std::string_view text = token.text();
    switch (token.kind) {
    case SyntaxKind::LessVariable:
      if (text == "@" || text.starts_with("@@")) {
        every_variable = true;
      } else {
        names.emplace(text);
      }
      break;
    case SyntaxKind::AtKeyword:
    case SyntaxKind::Hash:
      names.emplace(text);
      break;
    case SyntaxKind::Delim:
      if (text == "@") every_variable = true;
      break;
    case SyntaxKind::LessInterpolationStart:
      if (at + 1 < tokens.size() && tokens[at + 1].kind == SyntaxKind::Ident) {
        names.insert("@" + std::string(tokens[at + 1].text()));
      }
      break;
    case SyntaxKind::Dot:
      if (at + 1 < tokens.size() && tokens[at + 1].kind == SyntaxKind::Ident &&
          tokens[at + 1].range.start == token.range.end) {
        names.insert("." + std::string(tokens[at + 1].text()));
      }
      break;
    case SyntaxKind::String:
    case SyntaxKind::BadString:
    case SyntaxKind::LessEscapedString:
      add_string(text, false);
      break;
    case SyntaxKind::Url:
    case SyntaxKind::BadUrl:
      add_string(text, true);
      break;
    default:
      break;
    }
  }
};

// One declaration whose removal may have to be dropped.
struct Removable {
  std::string name;          // "@name", ".name" or "#name"
  bool is_variable = false;  // a variable or ruleset: kept by "@@"
  StaticStylesheetByteRange range;
  std::optional<std::size_t> edit;  // the removal among the edits
  bool must_stay = false;           // whatever names it
};

// Whether `text` calls a Less built-in outside quoted strings. The reducer
// leaves a call as written where it cannot tell its result, and Less may
// refuse such a call (a division outside parentheses is no number to it).
bool holds_less_built_in_call(std::string_view text) {
  const auto& table = less_values::static_less_functions();
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (byte == '"' || byte == '\'') {
      for (++at; at < text.size() && text[at] != byte; ++at) {
        if (text[at] == '\\') ++at;
      }
    } else if (zavel_value_lattice::functions::static_css_function_at(text, at, table)) {
      return true;
    }
  }
  return false;
}

// Whether every statement of a variable declaration has a value the
// resolvers can give from the declaration's scope: each name it reads
// resolves ("@name", "$name" and "@{name}" in a string), the value that wins
// resolves as a whole (so no cycle runs through it) and calls no built-in
// the reducer left, and the statements it overrides call none. What cannot
// be told is taken as not evaluating.
bool static_less_variable_declaration_evaluates(
    const std::pair<std::size_t, std::string>& key,
    const declarations::StaticStylesheetVariableDeclaration& declaration,
    const less_variables::StaticLessLookupContext& module) {
  const std::size_t scope = key.first;
  const std::string& name = key.second;
  less_variables::StaticLessActiveSet active;
  const auto winner =
      less_variables::resolve_static_less_variable_value_in_scope(name, scope, module, active);
  if (!winner || holds_less_built_in_call(winner->text)) return false;
  const auto resolves = [&](std::string_view reference) {
    less_variables::StaticLessActiveSet fresh;
    return reference.starts_with('$')
               ? less_variables::resolve_static_less_property_value_in_scope_with_position(
                     reference, scope, module, fresh, 0)
                     .has_value()
               : less_variables::resolve_static_less_variable_value_in_scope(reference, scope,
                                                                             module, fresh)
                     .has_value();
  };
  for (const StaticStylesheetByteRange& range : declaration.ranges) {
    if (range.end > module.source.size() || range.start > range.end) return false;
    const std::string_view statement = module.source.substr(range.start, range.end - range.start);
    const std::size_t colon = statement.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view value = statement.substr(colon + 1);
    if (&range != &declaration.ranges.back() && holds_less_built_in_call(value)) return false;
    const auto variables =
        variable_references::collect_static_stylesheet_variable_references_with_options(
            value, {.less = true, .admit_less_property = true});
    const auto properties =
        variable_references::collect_static_less_property_variable_references(value);
    if (!variables || !properties) return false;
    for (const auto& reference : *variables) {
      if (!resolves(reference.name)) return false;
    }
    for (const auto& reference : *properties) {
      if (!resolves(reference.name)) return false;
    }
    UsedNames interpolated;
    interpolated.add_string(value, false);
    if (interpolated.every_variable) return false;
    for (const std::string& reference : interpolated.names) {
      if (!resolves(reference)) return false;
    }
  }
  return true;
}

static bool is_blank(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

// Whether [`start`, `end`) of `source` is a declaration's whole value: a
// ":" before it and the value's end after it, with blanks between.
static bool stands_as_whole_value(std::string_view source, std::size_t start, std::size_t end) {
  while (start > 0 && is_blank(source[start - 1])) --start;
  while (end < source.size() && is_blank(source[end])) ++end;
  return start > 0 && source[start - 1] == ':' &&
         (end == source.size() || source[end] == ';' || source[end] == '}' || source[end] == '!');
}

// How far back a reference looks for the ":" of its declaration; past it
// the reference is taken as standing elsewhere, and stays as written.
constexpr std::size_t DECLARATION_LOOKBACK_LIMIT = 4096;

// Whether `start` of `source`, outside parentheses, lies in a declaration's
// value: a ":" before it in its statement. An at-rule's prelude reads a
// value as media query text, which Less reads back otherwise.
static bool stands_in_declaration_value(std::string_view source, std::size_t start) {
  std::size_t depth = 0;
  const std::size_t stop =
      start > DECLARATION_LOOKBACK_LIMIT ? start - DECLARATION_LOOKBACK_LIMIT : 0;
  for (std::size_t at = start; at > stop; --at) {
    const char byte = source[at - 1];
    if (byte == ')') {
      ++depth;
    } else if (byte == '(') {
      if (depth == 0) return false;
      --depth;
    } else if (depth == 0 && byte == ':') {
      return true;
    } else if (byte == ';' || byte == '{' || byte == '}') {
      return false;
    }
  }
  return false;
}

// What a reference off a whole declaration value writes for `value`, or
// none; see static_less_reference_splice_text.
static std::optional<std::string>
splice_text_where_it_stands(bool in_parentheses, less_values::StaticLessValueText value) {
  // The reducer keeps an escape as written where unwrapping it would read
  // otherwise: such a text is a string to Less as well.
  const bool holds_escape =
      value.text.find("~\"") != std::string::npos || value.text.find("~'") != std::string::npos;
  if (!in_parentheses) {
    if (value.escaped || holds_escape) return std::nullopt;
    return std::move(value.text);
  }
  return less_variables::static_less_parenthesised_splice_text(std::move(value));
}

std::optional<std::string>
StaticLessDynamicValues::preserve_static_less_dynamic_escaped_string_value(
    std::string_view value) const {
  auto kept = less_strings::preserve_static_less_dynamic_escaped_string_value(value);
  if (!kept) return std::nullopt;
  return std::move(kept->text);
}

std::optional<std::pair<std::string, std::size_t>>
static_less_indirect_variable_reference_at(std::string_view source, std::size_t position) {
  if (position + 2 >= source.size() || source.compare(position, 2, "@@") != 0) return std::nullopt;
  const std::size_t end =
      variable_references::static_stylesheet_variable_name_end(source, position + 2);
  if (end == position + 2) return std::nullopt;
  return std::pair{std::string(source.substr(position, end - position)), end};
}

bool static_less_variable_reference_is_indirect_inner(std::string_view source,
                                                      std::size_t position) {
  return position > 0 && position <= source.size() && source[position - 1] == '@';
}

std::optional<std::string>
static_less_reference_splice_text(std::string_view source, std::size_t start, std::size_t end,
                                  bool in_parentheses, less_values::StaticLessValueText value) {
  if (!in_parentheses && stands_as_whole_value(source, start, end)) return std::move(value.text);
  if (!in_parentheses && !stands_in_declaration_value(source, start)) return std::nullopt;
  const bool escaped = value.escaped;
  auto text = splice_text_where_it_stands(in_parentheses, std::move(value));
  if (!text ||
      !less_variables::static_less_splice_stands_apart(source, start, end, *text, escaped)) {
    return std::nullopt;
  }
  return text;
}

std::optional<StaticLessIndirectReferenceEdits>
collect_static_less_indirect_variable_reference_edits(
    std::string_view source, const less_variables::StaticLessLookupContext& context,
    const declarations::StaticStylesheetByteRangeSet& excluded) {
  StaticLessIndirectReferenceEdits result;
  variable_references::ParenthesisDepthScanner depths(source);
  std::size_t at = 0;
  while (at < source.size()) {
    const char byte = source[at];
    if (byte == '"' || byte == '\'') {
      ++at;
      while (at < source.size() && source[at] != byte) at += source[at] == '\\' ? 2 : 1;
      ++at;
      continue;
    }
    if (source.compare(at, 2, "/*") == 0) {
      const std::size_t close = source.find("*/", at + 2);
      if (close == std::string_view::npos) return std::nullopt;
      at = close + 2;
      continue;
    }
    if (source.compare(at, 2, "//") == 0) {
      const std::size_t line_end = source.find('\n', at + 2);
      at = line_end == std::string_view::npos ? source.size() : line_end;
      continue;
    }
    const auto reference = static_less_indirect_variable_reference_at(source, at);
    if (!reference) {
      ++at;
      continue;
    }
    const auto& [name, end] = *reference;
    if (!excluded.contains(at)) {
      const auto scope = scopes::static_stylesheet_innermost_scope(context.scopes, at);
      if (!scope) return std::nullopt;
      less_variables::StaticLessActiveSet active;
      auto value = less_variables::resolve_static_less_variable_value_in_scope(name, *scope,
                                                                               context, active);
      if (!value) return std::nullopt;
      auto text = static_less_reference_splice_text(source, at, end, depths.depth_at(end) > 0,
                                                    std::move(*value));
      if (text) {
        result.replacements.push_back(reports::resolved_replacement_value(name, at, end, *text));
        result.edits.push_back({.replacement = std::move(*text), .start = at, .end = end});
      }
      result.covered.push_back({.start = at, .end = end});
    }
    at = end;
  }
  return result;
}

std::vector<edits::StaticStylesheetEvaluationEdit> keep_static_less_declarations_still_named(
    std::span<const Token> tokens, std::vector<edits::StaticStylesheetEvaluationEdit> edits,
    const less_variables::StaticLessLookupContext& module,
    std::span<const model::StaticLessMixinDeclaration> mixins) {
  std::vector<Removable> removable;
  for (const auto& [key, declaration] : module.variables) {
    // Less evaluates every variable statement it meets, used or not: one
    // whose value it cannot evaluate stops it, and must stay for it to.
    const bool evaluates = static_less_variable_declaration_evaluates(key, declaration, module);
    for (const StaticStylesheetByteRange& range : declaration.ranges) {
      removable.push_back({.name = key.second,
                           .is_variable = true,
                           .range = range,
                           .edit = {},
                           .must_stay = !evaluates});
    }
  }
  for (const auto& declaration : module.detached_rulesets) {
    removable.push_back({.name = declaration.name,
                         .is_variable = true,
                         .range = {.start = declaration.start, .end = declaration.end},
                         .edit = {},
                         .must_stay = false});
  }
  for (const auto& declaration : mixins) {
    removable.push_back({.name = names::canonical_static_less_mixin_name(declaration.name),
                         .is_variable = false,
                         .range = {.start = declaration.start, .end = declaration.end},
                         .edit = {},
                         .must_stay = false});
  }
  // Which edits remove a declaration: an empty replacement over exactly its
  // range. Everything else any edit covers is gone from the output.
  std::map<std::pair<std::size_t, std::size_t>, std::vector<std::size_t>> by_range;
  for (std::size_t at = 0; at < removable.size(); ++at) {
    by_range[{removable[at].range.start, removable[at].range.end}].push_back(at);
  }
  std::vector<StaticStylesheetByteRange> replaced;
  std::vector<StaticStylesheetByteRange> covered;
  UsedNames used;
  for (std::size_t at = 0; at < edits.size(); ++at) {
    const auto& edit = edits[at];
    covered.push_back({.start = edit.start, .end = edit.end});
    const auto found =
        edit.replacement.empty() ? by_range.find({edit.start, edit.end}) : by_range.end();
    if (found != by_range.end()) {
      for (const std::size_t index : found->second) removable[index].edit = at;
      continue;
    }
    replaced.push_back({.start = edit.start, .end = edit.end});
    if (edit.replacement.empty()) continue;
    const auto inserted =
        zavel_parser::parse::tokenize(edit.replacement, zavel_syntax::StyleDialect::Less).tokens;
    for (std::size_t index = 0; index < inserted.size(); ++index) used.add_token(inserted, index);
  }
  const declarations::StaticStylesheetByteRangeSet all_edits(std::move(covered));
  const declarations::StaticStylesheetByteRangeSet other_edits(std::move(replaced));
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (!tokens::is_static_stylesheet_trivia(tokens[at].kind) &&
        !all_edits.contains(tokens[at].range.start)) {
      used.add_token(tokens, at);
    }
  }
  std::multimap<std::string, std::size_t, std::less<>> by_name;
  for (std::size_t at = 0; at < removable.size(); ++at) {
    if (removable[at].edit) by_name.emplace(removable[at].name, at);
  }
  std::vector<bool> applies(edits.size(), true);
  std::set<std::string, std::less<>> settled;
  bool every_variable_settled = false;
  // Keeping a declaration makes its text stay: what it names is read in
  // turn, each declaration at most once.
  const auto keep = [&](std::size_t index, UsedNames& next) {
    Removable& declaration = removable[index];
    if (!declaration.edit || !applies[*declaration.edit]) return;
    applies[*declaration.edit] = false;
    const auto first = std::lower_bound(
        tokens.begin(), tokens.end(), declaration.range.start,
        [](const Token& token, std::size_t start) { return token.range.start < start; });
    for (auto it = first; it != tokens.end() && it->range.start < declaration.range.end; ++it) {
      const std::size_t at = static_cast<std::size_t>(it - tokens.begin());
      if (!tokens::is_static_stylesheet_trivia(it->kind) &&
          !other_edits.contains(it->range.start)) {
        next.add_token(tokens, at);
      }
    }
  };
  for (std::size_t at = 0; at < removable.size(); ++at) {
    if (removable[at].must_stay) keep(at, used);
  }
  while (!used.names.empty() || (used.every_variable && !every_variable_settled)) {
    UsedNames next;
    if (used.every_variable && !every_variable_settled) {
      every_variable_settled = true;
      for (std::size_t at = 0; at < removable.size(); ++at) {
        if (removable[at].is_variable) keep(at, next);
      }
    }
    for (const std::string& name : used.names) {
      if (!settled.insert(name).second) continue;
      const auto [from, to] = by_name.equal_range(name);
      for (auto it = from; it != to; ++it) keep(it->second, next);
    }
    next.every_variable = next.every_variable && !every_variable_settled;
    used = std::move(next);
  }
  std::vector<edits::StaticStylesheetEvaluationEdit> result;
  result.reserve(edits.size());
  for (std::size_t at = 0; at < edits.size(); ++at) {
    if (applies[at]) result.push_back(std::move(edits[at]));
  }
  return result;
}

}  // namespace zavel_scss_eval::static_stylesheet::less_evaluation
