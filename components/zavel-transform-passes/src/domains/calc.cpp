#include "zavel-transform-passes/src/domains/calc.hpp"

#include "zavel-abstract-value/src/value_grammar.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zavel_transform_passes::domains::calc {
namespace {

using helpers::declarations::SimpleDeclarationSlice;
using zavel_abstract_value::value_grammar::CssValueGrammarVerdictKindV0;

// A math call's range clamps its result ("width: calc(1px - 2px)" is a zero
// width), a literal out of range makes the declaration invalid: keep the call
// when its result is refused by a grammar that accepted the call.
bool grammar_refuses_result(const SimpleDeclarationSlice& declaration, std::string_view reduced) {
  if (declaration.property.starts_with("--")) return false;
  using zavel_abstract_value::value_grammar::validate_standard_property_value_v0;
  const auto verdict = [&](std::string_view value) {
    return validate_standard_property_value_v0(
               declaration.property, helpers::declarations::value_without_important(value))
        .verdict;
  };
  return verdict(reduced) == CssValueGrammarVerdictKindV0::Invalid &&
         verdict(declaration.value) != CssValueGrammarVerdictKindV0::Invalid;
}

// The longest name of the math table ("hypot", "clamp", "round" and the
// like are shorter).
constexpr std::size_t LONGEST_MATH_NAME = 8;

// The bytes a name may hold, one load each: the walk of a value asks about
// every byte of it.
constexpr std::array<bool, 256> NAME_BYTES = [] {
  std::array<bool, 256> bytes{};
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    const auto byte = static_cast<char>(at);
    // NUL reads as U+FFFD, a name character.
    bytes[at] = at >= 0x80 || byte == '\0' || (byte >= 'a' && byte <= 'z') ||
                (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '-' ||
                byte == '_' || byte == '\\';
  }
  return bytes;
}();

bool is_name_byte(char byte) { return NAME_BYTES[static_cast<unsigned char>(byte)]; }

// What the math calls of a value are to the substitution.
enum class MathCalls : uint8_t {
  None,     // no call of the table: the substitution would find nothing
  Joining,  // a call touches a byte its folded number would run into
  Apart,    // calls, none of them joining
};

// The math calls of `value`: whether there are any, and whether one touches
// a byte that its folded number would run into ("calc(1px)-x" would read
// "1px-x" as one dimension, "#calc(1px)" as a hash), which leaves the value
// as written. One pass, with the calls' parentheses matched on a stack and
// quoted strings skipped. Most values with a parenthesis call no math
// function at all, and the substitution need not scan them again.
MathCalls math_calls_of(std::string_view value,
                        const zavel_value_lattice::functions::StaticFunctionTable& table) {
  std::vector<bool> open_calls;  // per open "(": whether a math call opened it
  bool any_call = false;
  std::size_t name_start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char byte = value[i];
    if (byte == '"' || byte == '\'') {
      for (++i; i < value.size() && value[i] != byte; ++i) {
        if (value[i] == '\\') ++i;
      }
      name_start = i + 1;
      continue;
    }
    if (byte == '(') {
      // The call the substitution finds here: a table name ending at this
      // "(" that starts anywhere in the run of name bytes before it.
      bool is_call = false;
      for (std::size_t start = i;
           start > name_start && i - start < LONGEST_MATH_NAME && !is_call;) {
        --start;
        const auto row =
            zavel_value_lattice::functions::static_css_function_at(value, start, table);
        if (!row || start + row->name.size() != i) continue;
        is_call = true;
        const char before = start > 0 ? value[start - 1] : ' ';
        if (is_name_byte(before) || before == '#' || before == '@' || before == '$') {
          return MathCalls::Joining;
        }
      }
      any_call = any_call || is_call;
      open_calls.push_back(is_call);
    } else if (byte == ')' && !open_calls.empty()) {
      const bool closes_call = open_calls.back();
      open_calls.pop_back();
      if (closes_call && i + 1 < value.size() &&
          (is_name_byte(value[i + 1]) || value[i + 1] == '.' || value[i + 1] == '%' ||
           value[i + 1] == '(')) {
        return MathCalls::Joining;
      }
    }
    if (!is_name_byte(byte) && byte != '.') name_start = i + 1;
  }
  return any_call ? MathCalls::Apart : MathCalls::None;
}

// Whether a name of the math table, in any case, is the whole run of name
// bytes right before some "(" of `text`, with no regard to strings or
// comments: every value that `math_calls_of` finds calls in, none joining,
// is a piece of the text holding such a name (a call's name is never the
// tail of a longer run, and a value starts after a colon or white space), so
// a text without one has nothing to fold. Most root rules of a sheet are
// told so by a byte search, without lexing them. Few names before a "(" end
// in a byte that ends a name of the table, and only those of a name's length
// are looked up.
bool writes_a_math_call(std::string_view text) {
  const zavel_value_lattice::functions::StaticFunctionTable& table =
      zavel_value_lattice::number::static_math_function_table();
  static const std::array<bool, 256> ENDS_A_NAME = [&] {
    std::array<bool, 256> ends{};
    for (const zavel_value_lattice::functions::StaticFunctionRow& row : table.rows()) {
      // The look-up folds ASCII letters.
      const auto last = static_cast<unsigned char>(row.name.back());
      ends[static_cast<unsigned char>(std::tolower(last))] = true;
      ends[static_cast<unsigned char>(std::toupper(last))] = true;
    }
    return ends;
  }();
  static const std::array<bool, LONGEST_MATH_NAME + 1> IS_A_NAME_LENGTH = [&] {
    std::array<bool, LONGEST_MATH_NAME + 1> lengths{};
    for (const zavel_value_lattice::functions::StaticFunctionRow& row : table.rows()) {
      if (row.name.size() <= LONGEST_MATH_NAME) lengths[row.name.size()] = true;
    }
    return lengths;
  }();
  for (std::size_t open = text.find('('); open != std::string_view::npos;
       open = text.find('(', open + 1)) {
    if (open == 0 || !ENDS_A_NAME[static_cast<unsigned char>(text[open - 1])]) continue;
    std::size_t start = open;
    while (start > 0 && open - start <= LONGEST_MATH_NAME && is_name_byte(text[start - 1])) --start;
    const std::size_t length = open - start;
    if (length <= LONGEST_MATH_NAME && IS_A_NAME_LENGTH[length] &&
        table.find(text.substr(start, length))) {
      return true;
    }
  }
  return false;
}

}  // namespace

RewriteResult reduce_css_calc_with_lexer(std::string_view text,
                                         zavel_syntax::StyleDialect dialect) {
  const zavel_value_lattice::functions::StaticFunctionTable& table =
      zavel_value_lattice::number::static_math_function_table();
  if (!writes_a_math_call(text)) return {.text = std::string(text), .count = 0};
  const runtime::lex_cache::SharedLexTokens tokens =
      runtime::lex_cache::active_lex_tokens(text, dialect);
  std::string scratch;
  return helpers::declarations::rewrite_declaration_values(
      text, *tokens, dialect,
      // Without a parenthesis there is no call to fold, and most values have
      // none; most of the rest name no math function before a "(", which a
      // byte search tells before the value's calls are matched: all are told
      // before the value is read into a slice.
      [&](const helpers::declarations::SimpleDeclarationTokens& declaration) {
        if (!helpers::declarations::declaration_value_holds(*tokens, declaration, '(')) {
          return false;
        }
        const std::string_view value =
            helpers::declarations::declaration_value(*tokens, declaration, scratch);
        return writes_a_math_call(value) && math_calls_of(value, table) == MathCalls::Apart;
      },
      [&](const SimpleDeclarationSlice& declaration) -> std::optional<std::string> {
        std::optional<std::string> reduced = zavel_value_lattice::functions::
            substitute_static_css_function_references_in_value_until_stable(declaration.value,
                                                                            table);
        if (!reduced || grammar_refuses_result(declaration, *reduced)) return std::nullopt;
        return reduced;
      });
}

}  // namespace zavel_transform_passes::domains::calc
