/*
 * Reads what a style module offers its importers: nothing for CSS, the block given by the Sass
 * source for SCSS and indented Sass, and lists scanned from the text for Less. Less text is first
 * cut into trimmed statements without their comments; each one is then tried as a detached
 * ruleset, a variable and a mixin, in that order, and the lists are sorted last. Two scanners with
 * different nesting rules share the work: the splitter counts braces and parentheses, while
 * `walk_top_level` counts parentheses and square brackets and looks straight through braces.
 * Helpers hand on views, so the scanned text must outlive them.
 */
#include "zavel-sif/src/generator.hpp"

#include "zavel-syntax/src/split.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <tuple>

namespace zavel_sif::generator {
namespace {

namespace split = zavel_syntax::split;

std::string_view trim(std::string_view text) { return zavel_syntax::utf8::trim_white_space(text); }

// ASCII only: a name with a backslash escape or a non-ASCII byte fails here and so is not
// exported. There is no rule for the first character, so "1a" passes as well.
bool is_identifier_character(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
}

bool is_identifier(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_identifier_character);
}

// `sigil` and one or more identifier characters: "@name", ".name".
bool is_sigil_name(std::string_view text, std::string_view sigils) {
  return text.size() > 1 && sigils.find(text.front()) != std::string_view::npos &&
         is_identifier(text.substr(1));
}

bool is_ascii_white_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

std::string_view strip_trailing_semicolons(std::string_view text) {
  text = trim(text);
  while (text.ends_with(';')) text.remove_suffix(1);
  // Trimmed again because the cut can uncover white space: "@dr : { a: 1; } ;;" loses ";;" and
  // then the space before it.
  return trim(text);
}

// A value as exports write it: its canonical CSS text when it has one, else
// as written; absent when empty.
std::optional<std::string> value_repr(std::string_view value) {
  const std::string_view trimmed = trim(value);
  // Two kinds of "no value" differ here: an empty canonical text means absent, while no canonical
  // text falls back to the trimmed source. "10.50000px" comes out as "10.5px".
  if (auto canonical = zavel_value_lattice::canonicalize_css_value(trimmed)) {
    if (!canonical->empty()) return canonical;
    return std::nullopt;
  }
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Calls `at_top(index)` for each byte outside quotes and at depth 0 of "()"
// and "[]" until it answers false. A backslash in a quote takes the next
// byte; a closer never takes the depth below 0.
template <class Visit> void walk_top_level(std::string_view text, Visit&& at_top) {
  char quote = 0;
  // One counter serves "()" and "[]", so either closer ends either opener. Braces are not counted:
  // in ".btn { color: red; }" the first ":" found is the one after "color". Callers depend on
  // their name checks to turn such a cut down, as ".btn { color" is no name.
  std::size_t depth = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char byte = text[at];
    if (quote) {
      if (byte == '\\') {
        // Can step past the end when the backslash is the last byte; the loop condition then ends
        // the walk.
        ++at;
      } else if (byte == quote) {
        quote = 0;
      }
      continue;
    }
    if (byte == '"' || byte == '\'') {
      quote = byte;
    } else if (byte == '(' || byte == '[') {
      depth = depth == static_cast<std::size_t>(-1) ? depth : depth + 1;
    } else if (byte == ')' || byte == ']') {
      depth = depth == 0 ? 0 : depth - 1;
    } else if (depth == 0 && !at_top(at)) {
      return;
    }
  }
}

// Finds neither quotes nor brackets, whatever `byte` is, since the walk never hands those over.
bool holds_top_level(std::string_view text, char byte) {
  bool found = false;
  walk_top_level(text, [&](std::size_t at) {
    found = text[at] == byte;
    return !found;
  });
  return found;
}

// Parameters as `walk_top_level` reads them: Less separates them by ";" when
// one stands at the top of the list, else by ",".
constexpr split::TopLevelSplit parameter_split(char separator) {
  // Has to be a constant expression because the result is a template argument; `parameters_of`
  // therefore branches between two instantiations. The nesting must agree with `walk_top_level`,
  // or the ";" that selects the separator might not be one the split cuts at.
  return {.separator = separator,
          .nesting = split::PARENTHESES | split::BRACKETS | split::STRINGS,
          .depth = split::Depth::Shared,
          .balance = split::Balance::Lenient,
          .empty = split::EmptyPiece::Skipped};
}

std::vector<ZavelSifParameterV1> parameters_of(std::string_view text) {
  std::vector<ZavelSifParameterV1> parameters;
  const auto add = [&](std::string_view piece, std::size_t) {
    // Noted before the dots are cut, since the bare name no longer shows it: "@rest..." is stored
    // as "@rest" with `variadic` set.
    const bool variadic = piece.size() > 2 && piece.ends_with("...");
    while (piece.ends_with("...")) piece.remove_suffix(3);
    piece = trim(piece);
    std::string_view name = piece;
    std::optional<std::string> default_value;
    if (const auto colon = top_level_character_index(piece)) {
      name = trim(piece.substr(0, *colon));
      default_value = value_repr(piece.substr(*colon + 1));
    }
    // Drops what binds no name: "(dark; @c)" yields only "@c", and "(...)" is empty once its dots
    // are cut, so it yields an empty list.
    if (!is_sigil_name(name, "@")) return;
    parameters.push_back({.name = std::string(name),
                          .default_value_repr = std::move(default_value),
                          .variadic = variadic});
  };
  // Decided on the whole list before any cut. "@a: 1, 2; @b" has a top-level ";", so the default
  // of "@a" is "1, 2"; "@a: 1, @b: f(1, 2)" has none and is cut at its first comma only, the other
  // being nested.
  if (holds_top_level(text, ';')) {
    split::for_each_top_level_piece<parameter_split(';')>(text, add);
  } else {
    split::for_each_top_level_piece<parameter_split(',')>(text, add);
  }
  return parameters;
}

// A statement read up to its first top-level ":", as a ruleset or a
// variable looks at it.
struct NamedStatement {
  std::string_view name;   // trimmed text before the ":"
  std::string_view value;  // trimmed text after it
};

// The result points into `statement` and must not outlive it. Only the first top-level ":" cuts,
// so later ones stay in the value. The "@" check also turns down rules whose first ":" lies in
// their body.
std::optional<NamedStatement> named_statement(std::string_view statement) {
  const std::string_view text = strip_trailing_semicolons(statement);
  const auto colon = top_level_character_index(text);
  if (!colon) return std::nullopt;
  const std::string_view name = trim(text.substr(0, *colon));
  if (!is_sigil_name(name, "@")) return std::nullopt;
  return NamedStatement{.name = name, .value = trim(text.substr(*colon + 1))};
}

// The body of `@name: { body }`, trimmed.
std::optional<std::string_view> ruleset_body(const NamedStatement& statement) {
  if (!statement.value.starts_with('{')) return std::nullopt;
  // For "{ }" this leaves "}", and then an empty body, which still counts as a ruleset. A lone "{"
  // leaves nothing and is turned down below.
  const std::string_view block = trim(statement.value.substr(1));
  if (!block.ends_with('}')) return std::nullopt;
  return trim(block.substr(0, block.size() - 1));
}

std::optional<ZavelLifLessMixinExportV1> mixin_of(std::string_view statement) {
  // Without a block there is nothing to export, which leaves out calls such as ".m();".
  const std::size_t brace = statement.find('{');
  if (brace == std::string_view::npos) return std::nullopt;
  const std::string_view head = trim(statement.substr(0, brace));
  // Needs a plain space on both sides: "#ns() when (@mode = dark)" is guarded, ".m()when (@a)" is
  // not. In the second case the rest after the matching ")" is never looked at.
  const std::size_t when = head.find(" when ");
  const std::string_view selector =
      trim(when == std::string_view::npos ? head : head.substr(0, when));
  ZavelLifLessMixinExportV1 mixin{
      .name = {}, .parameters = {}, .guarded = when != std::string_view::npos};
  std::string_view name;
  if (const std::size_t open = selector.find('('); open != std::string_view::npos) {
    // The partner of this "(" and not simply the next ")", so a default such as "f(1, 2)" stays
    // inside the list. ".m(@a { }" has no partner and exports nothing.
    const auto close = zavel_value_lattice::functions::matching_function_call_end(selector, open);
    if (!close) return std::nullopt;
    name = trim(selector.substr(0, open));
    mixin.parameters = parameters_of(selector.substr(open + 1, *close - open - 1));
  } else {
    // The name runs to the first white space or the end, and the check below judges it: ".a, .b"
    // gives ".a," and ".a:hover" stays whole, and both fail on a character no identifier has.
    const auto end = std::find_if(selector.begin(), selector.end(), is_ascii_white_space);
    name = selector.substr(0, static_cast<std::size_t>(end - selector.begin()));
  }
  if (!is_sigil_name(name, ".#")) return std::nullopt;
  mixin.name = std::string(name);
  return mixin;
}

// The names a ruleset's body defines: properties, variables and property
// references written before a top-level ":".
std::vector<std::string> member_names_of(const std::vector<std::string>& members) {
  std::vector<std::string> names;
  for (const std::string& member : members) {
    const std::string_view text = strip_trailing_semicolons(member);
    const auto colon = top_level_character_index(text);
    if (!colon) continue;
    const std::string_view name = trim(text.substr(0, *colon));
    // 0 when no "$" leads, npos when the name is empty or all "$". Both are excluded before
    // `substr`, which throws for npos.
    const std::size_t dollars = name.find_first_not_of('$');
    // A nested rule fails all three forms: for ".nested { a: b; }" the name tested is ".nested {
    // a".
    const bool is_member =
        is_identifier(name) || is_sigil_name(name, "@") ||
        (dollars != 0 && dollars != std::string_view::npos && is_identifier(name.substr(dollars)));
    if (is_member) names.emplace_back(name);
  }
  // `unique` removes only neighbours that are equal, so the sort has to come first. Byte order
  // puts "$prop" before "@size" before "color".
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// A name declared twice is kept twice: "@a: 1px; @b: red; @a: 2px;" gives "@a" with 1px, "@a" with
// 2px, then "@b".
template <class Export> void sort_by_name(std::vector<Export>& exports) {
  std::stable_sort(exports.begin(), exports.end(),
                   [](const Export& left, const Export& right) { return left.name < right.name; });
}

enum class CharacterClass : uint8_t { Other, WhiteSpace, Punctuation };

// The class of every byte for the statement scanner: the punctuation it
// reads (quotes, braces, parentheses, ";", "/") and ASCII white space.
constexpr std::array<CharacterClass, 256> CHARACTER_CLASSES = [] {
  // Value-initialised to 0, which is `Other`, so bytes not listed below need no entry.
  std::array<CharacterClass, 256> classes{};
  for (const char byte : std::string_view(" \t\n\r\f")) {
    classes[static_cast<unsigned char>(byte)] = CharacterClass::WhiteSpace;
  }
  for (const char byte : std::string_view("\"'{}();/")) {
    classes[static_cast<unsigned char>(byte)] = CharacterClass::Punctuation;
  }
  return classes;
}();

}  // namespace

std::vector<std::string> split_static_less_statements(std::string_view text) {
  std::vector<std::string> statements;
  std::string current;
  std::size_t copied = 0;  // the text before is in `current` or dropped
  const auto copy_to = [&](std::size_t end) {
    current.append(text.substr(copied, end - copied));
    copied = end;
  };
  // A statement no comment interrupted is copied once, from the text.
  const auto finish = [&](std::size_t end) {
    // Also taken when a comment stood at the very start of the statement: nothing was appended
    // then, and `copied` is already behind the comment.
    if (current.empty()) {
      const std::string_view statement = trim(text.substr(copied, end - copied));
      if (!statement.empty()) statements.emplace_back(statement);
      copied = end;
      return;
    }
    copy_to(end);
    const std::string_view statement = trim(current);
    if (!statement.empty()) statements.emplace_back(statement);
    current.clear();
  };
  char quote = 0;
  std::size_t depth = 0;        // of braces
  std::size_t parentheses = 0;  // a ";" inside them separates parameters
  bool statement_start = true;  // nothing but white space since the last ";", "{" or "}"
  std::size_t at = 0;
  while (at < text.size()) {
    if (quote) {
      // To the closing quote, a backslash taking the next byte.
      while (at < text.size() && text[at] != quote) at += text[at] == '\\' ? 2 : 1;
      quote = 0;
      // Steps over the closing quote. With an unclosed one, `at` goes past the end of the text
      // here.
      ++at;
      continue;
    }
    // Most bytes are neither punctuation the scan reads nor white space.
    const CharacterClass kind = CHARACTER_CLASSES[static_cast<unsigned char>(text[at])];
    if (kind != CharacterClass::Punctuation) {
      statement_start = statement_start && kind == CharacterClass::WhiteSpace;
      ++at;
      continue;
    }
    const char byte = text[at];
    const char next = at + 1 < text.size() ? text[at + 1] : 0;
    const bool block_comment = byte == '/' && next == '*';
    // "//" is tested only at a statement's start, so "url(//cdn/x.png)" keeps its text. The test
    // comes before quotes are handled, so the apostrophe in "// don't" opens no string.
    // `statement_start` is left as it was, so one comment can follow another.
    if (block_comment || (statement_start && byte == '/' && next == '/')) {
      copy_to(at);
      const std::size_t end = block_comment ? text.find("*/", at + 2) : text.find('\n', at + 2);
      // An unclosed block comment drops the rest of the text. A line comment leaves its newline in
      // place as white space.
      at = end == std::string_view::npos ? text.size() : end + (block_comment ? 2 : 0);
      copied = at;
      continue;
    }
    // Advanced before the cases, so that `finish(at)` takes in the "}" or ";" itself.
    ++at;
    if (byte == '"' || byte == '\'') {
      quote = byte;
      statement_start = false;
    } else if (byte == '{') {
      ++depth;
      statement_start = true;
    } else if (byte == '}') {
      // Depth 0 is a closer with no opener, which ends a statement as "e }" does. Clearing
      // `parentheses` keeps the unclosed "(" of ".m(@a { }" from hiding each ";" that follows the
      // rule.
      if (depth <= 1) {
        depth = 0;
        parentheses = 0;
        finish(at);
      } else {
        --depth;
      }
      statement_start = true;
    } else if (byte == '(') {
      ++parentheses;
      statement_start = false;
    } else if (byte == ')') {
      parentheses = parentheses == 0 ? 0 : parentheses - 1;
      statement_start = false;
    } else if (byte == ';') {
      if (depth == 0 && parentheses == 0) finish(at);
      // Set even where the ";" cuts nothing, so line comments between the declarations of a body
      // are recognised too.
      statement_start = true;
    } else {
      statement_start = false;  // a "/" that opens no comment
    }
  }
  // Text after the last cut is a statement of its own, like "k" in "a; k". The clamp is for an
  // unclosed quote, which leaves `at` beyond the end.
  finish(std::min(at, text.size()));
  return statements;
}

std::vector<StaticLessStatementScan> scan_static_less_statements(std::string_view source) {
  std::vector<StaticLessStatementScan> scans;
  for (std::string& statement : split_static_less_statements(source)) {
    StaticLessStatementScan scan{.text = std::move(statement), .members = {}};
    if (const auto parts = static_less_detached_ruleset_parts(scan.text)) {
      scan.members = split_static_less_statements(parts->second);
    }
    scans.push_back(std::move(scan));
  }
  return scans;
}

std::optional<std::size_t> top_level_character_index(std::string_view text) {
  std::optional<std::size_t> found;
  walk_top_level(text, [&](std::size_t at) {
    if (text[at] != ':') return true;
    found = at;
    return false;
  });
  return found;
}

std::optional<std::pair<std::string, std::string>>
static_less_detached_ruleset_parts(std::string_view statement) {
  const auto named = named_statement(statement);
  const auto body = named ? ruleset_body(*named) : std::nullopt;
  if (!body) return std::nullopt;
  // Copies, so the pair stays valid after the statement is moved or destroyed.
  return std::pair{std::string(named->name), std::string(*body)};
}

ZavelLifExportsV1 parse_static_less_lif_exports_v1(std::string_view source) {
  ZavelLifExportsV1 exports;
  for (const std::string& statement : split_static_less_statements(source)) {
    const auto named = named_statement(statement);
    // The ruleset form goes first because its "@name:" also opens a variable. A value that starts
    // with "{" but lacks the last "}" is refused by both branches and then by `mixin_of`, whose
    // names need "." or "#".
    if (const auto body = named ? ruleset_body(*named) : std::nullopt) {
      exports.less_detached_rulesets.push_back(
          {.name = std::string(named->name),
           .member_names = member_names_of(split_static_less_statements(*body))});
    } else if (named && !named->value.starts_with('{')) {
      exports.less_variables.push_back(
          {.name = std::string(named->name), .value_repr = value_repr(named->value)});
    } else if (auto mixin = mixin_of(statement)) {
      exports.less_mixins.push_back(std::move(*mixin));
    }
  }
  sort_by_name(exports.less_variables);
  sort_by_name(exports.less_mixins);
  // Unlike `sort_by_name`, equal names are ordered by their member names here; source order
  // decides only when both are equal.
  std::stable_sort(exports.less_detached_rulesets.begin(), exports.less_detached_rulesets.end(),
                   [](const auto& left, const auto& right) {
                     return std::tie(left.name, left.member_names) <
                            std::tie(right.name, right.member_names);
                   });
  return exports;
}

ZavelLifExportsV1 generate_static_zavel_lif_exports_v1(std::string_view, std::string_view source,
                                                       zavel_syntax::StyleDialect dialect,
                                                       const StaticSassExportsSource& sass) {
  switch (dialect) {
  case zavel_syntax::StyleDialect::Css:
    return {};
  case zavel_syntax::StyleDialect::Scss:
  case zavel_syntax::StyleDialect::Sass:
    return {.sass = sass.parse_static_sass_exports_from_facts_v1(source, dialect),
            .less_variables = {},
            .less_mixins = {},
            .less_detached_rulesets = {}};
  case zavel_syntax::StyleDialect::Less:
    return parse_static_less_lif_exports_v1(source);
  }
  // Reached only by a value outside the enumerators listed. With NDEBUG the assert is gone and the
  // exports are empty.
  assert(false && "every dialect is handled above");
  return {};
}

}  // namespace zavel_sif::generator
