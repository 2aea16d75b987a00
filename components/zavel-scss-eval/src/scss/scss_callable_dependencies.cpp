/*
 * Walks the SCSS tokens of a value text and reports which functions it calls. One shared walk
 * finds the calls and hands each name to a visitor, whose false return ends the walk; the three
 * tests differ only in what their visitor collects or compares. The walk is purely lexical, so a
 * name counts as called whether or not a function of that name exists.
 */
#include "zavel-scss-eval/src/scss/scss_callable_dependencies.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"
#include "zavel-syntax/src/keyword.hpp"

namespace zavel_scss_eval::static_stylesheet::scss_callable_dependencies {

namespace {

using zavel_syntax::SyntaxKind;

// Calls `visit` with the text of each called identifier in `value`, in
// order, until it returns false.
template <class Visit> void for_each_called_name(std::string_view value, Visit visit) {
  const auto tokens = zavel_parser::parse::tokenize(value, zavel_syntax::StyleDialect::Scss).tokens;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::Ident) continue;
    const std::size_t next = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    // Only the identifier is consumed, not its argument list, so nested calls are visited as well:
    // "f(g(1))" gives "f", then "g".
    if (next >= tokens.size() || tokens[next].kind != SyntaxKind::LeftParen) continue;
    if (!visit(tokens[at].text())) return;
  }
}

bool is_native_if(std::string_view name) {
  return zavel_syntax::keyword::CssKeywordText(name).equals("if");
}

}  // namespace

std::vector<std::string>
static_scss_callable_names_in_value(std::string_view value,
                                    const std::unordered_set<std::string>& known) {
  std::vector<std::string> names;
  for_each_called_name(value, [&](std::string_view name) {
    // Tested before `known`, so a stylesheet function that is itself named "if" is not reported
    // either.
    if (is_native_if(name)) return true;
    std::string canonical = static_stylesheet::variables::canonical_scss_callable_name(name);
    if (known.contains(canonical)) names.push_back(std::move(canonical));
    return true;
  });
  return names;
}

bool static_scss_function_value_contains_callable_to(std::string_view value,
                                                     std::string_view function) {
  const std::string wanted = static_stylesheet::variables::canonical_scss_callable_name(function);
  bool found = false;
  for_each_called_name(value, [&](std::string_view name) {
    // Each call overwrites `found`, so the walk has to stop at the first match; going on would let
    // a later, different name reset it to false.
    found = static_stylesheet::variables::canonical_scss_callable_name(name) == wanted;
    return !found;
  });
  return found;
}

bool static_scss_function_value_contains_any_callable(std::string_view value) {
  bool found = false;
  for_each_called_name(value, [&](std::string_view name) {
    found = !is_native_if(name);
    return !found;
  });
  return found;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_callable_dependencies
