/*
 * Finds mixin declarations, call statements and accessors in a Less token list and reports them
 * with their offsets in the source. A walk first builds TokenTables in one pass and then steps
 * through the tokens. Declarations and accessors go through collect_at_signatures, which looks for
 * a name and "(" at any token; the two call collectors share walk_call_sites, which also asks for
 * a statement start. The walks find candidates, while a callback from the collector judges them
 * and so decides where the walk resumes or whether the whole source is refused. The tokens must
 * come from the very source text passed beside them, because texts are cut out by token offsets.
 */
#include "zavel-scss-eval/src/less/less_mixins.hpp"

#include "zavel-scss-eval/src/less/less_mixin_arguments.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>

namespace zavel_scss_eval::static_stylesheet::less_mixins {
namespace {

using model::StaticLessMixinAccessor;
using model::StaticLessMixinCall;
using model::StaticLessMixinDeclaration;
using zavel_syntax::SyntaxKind;

// Marks "no such token". It is the largest size_t, so adding 1 wraps to 0; code that steps past a
// found index has to rule NONE out first.
constexpr std::size_t NONE = static_cast<std::size_t>(-1);

std::string_view trim(std::string_view text) { return zavel_syntax::utf8::trim_white_space(text); }

std::size_t skip_trivia(Tokens tokens, std::size_t index) {
  return tokens::static_stylesheet_skip_trivia_tokens(tokens, index);
}

// An index past the end is simply not of the kind, so callers can pass an index that has run off
// the list without a bounds test.
bool is_kind(Tokens tokens, std::size_t index, SyntaxKind kind) {
  return index < tokens.size() && tokens[index].kind == kind;
}

// What every walk asks of the token list, found in one pass: the partner of
// each "(", "[" and "{" (each kind paired on its own), and for each index
// the next ";" and the next statement stop at or after it.
struct TokenTables {
  // The two "next" tables have one entry more than there are tokens. A lookup at close + 1 is then
  // in range even when the ")" is the last token, and reads NONE; the same entry starts off the
  // backward pass below.
  explicit TokenTables(Tokens tokens)
      : partner(tokens.size(), NONE), next_semicolon(tokens.size() + 1, NONE),
        next_stop(tokens.size() + 1, NONE) {
    std::vector<std::size_t> parentheses, brackets, braces;
    // A closer takes the innermost opener of its kind that still waits, and one without an opener
    // is ignored. In "(()" the ")" at index 2 pairs with index 1, while index 0 keeps NONE and
    // later reads as an unclosed group.
    const auto close = [&](std::vector<std::size_t>& open, std::size_t at) {
      if (open.empty()) return;
      partner[open.back()] = at;
      open.pop_back();
    };
    for (std::size_t at = 0; at < tokens.size(); ++at) {
      switch (tokens[at].kind) {
      case SyntaxKind::LeftParen:
        parentheses.push_back(at);
        break;
      case SyntaxKind::RightParen:
        close(parentheses, at);
        break;
      case SyntaxKind::LeftBracket:
        brackets.push_back(at);
        break;
      case SyntaxKind::RightBracket:
        close(brackets, at);
        break;
      case SyntaxKind::LeftBrace:
        braces.push_back(at);
        break;
      case SyntaxKind::RightBrace:
        close(braces, at);
        break;
      default:
        break;
      }
    }
    // Runs from the back, so that entry at + 1 is final when entry at copies it. For the five
    // tokens of ".m();" next_semicolon is 4 at the indices 0 to 4 and NONE at 5.
    for (std::size_t at = tokens.size(); at-- > 0;) {
      const SyntaxKind kind = tokens[at].kind;
      next_semicolon[at] = kind == SyntaxKind::Semicolon ? at : next_semicolon[at + 1];
      // A "}" is a stop so that a signature at the end of a block cannot reach into the next rule:
      // in "a { .m() } b { }" the first stop after the ")" is the "}", not the "{" of b.
      const bool stop = kind == SyntaxKind::Semicolon || kind == SyntaxKind::LeftBrace ||
                        kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassDedent ||
                        kind == SyntaxKind::SassOptionalSemicolon;
      next_stop[at] = stop ? at : next_stop[at + 1];
    }
  }
  // Answers for openers only, since nothing is stored at a closer's index. An unclosed opener and
  // an index past the end both give none.
  std::optional<std::size_t> partner_of(std::size_t index) const {
    if (index >= partner.size() || partner[index] == NONE) return std::nullopt;
    return partner[index];
  }

  std::vector<std::size_t> partner;
  std::vector<std::size_t> next_semicolon;
  std::vector<std::size_t> next_stop;
};

// Whether `index` begins a statement: nothing significant before it, or a
// ";" or "{" (a "}" does not start one: Less reads `} .m();` as a selector).
bool at_statement_start(Tokens tokens, std::size_t index) {
  for (std::size_t at = index; at-- > 0;) {
    if (tokens::is_static_stylesheet_trivia(tokens[at].kind)) continue;
    return tokens[at].kind == SyntaxKind::Semicolon || tokens[at].kind == SyntaxKind::LeftBrace;
  }
  return true;
}

// The source between the end of token `open` and the start of token `close`.
std::string_view group_text(std::string_view source, Tokens tokens, std::size_t open,
                            std::size_t close) {
  const std::size_t start = tokens[open].range.end;
  // The token close has to stand after open: the length is unsigned, and a smaller end would wrap
  // to a huge one.
  return source.substr(start, tokens[close].range.start - start);
}

StaticLessMixinCallImportance importance_of(std::string_view source, Tokens tokens,
                                            std::size_t close, std::size_t semicolon) {
  // NONE must not reach group_text, which would index the tokens with it.
  if (semicolon == NONE) return StaticLessMixinCallImportance::Unsupported;
  // The suffix is cut from the source and not from the tokens, so a comment between ")" and ";" is
  // part of it and makes the call unsupported.
  const std::string_view suffix = trim(group_text(source, tokens, close, semicolon));
  if (suffix.empty()) return StaticLessMixinCallImportance::Plain;
  return static_less_mixin_call_suffix_is_supported(suffix)
             ? StaticLessMixinCallImportance::Important
             : StaticLessMixinCallImportance::Unsupported;
}

}  // namespace

// A hash is one token that already carries its "#"; a class name is two tokens, and the "." is put
// back in front of the name. For ".m(" at index 0 the answer is ".m" and 2.
std::optional<std::pair<std::string, std::size_t>>
static_less_namespace_name_at(Tokens tokens, std::size_t index) {
  if (index >= tokens.size()) return std::nullopt;
  const zavel_parser::lex::Token& token = tokens[index];
  if (token.kind == SyntaxKind::Hash) {
    const std::string_view text = token.text();
    if (text.size() < 2 || text[0] != '#' ||
        !safety::static_less_mixin_name_part_is_safe(text.substr(1))) {
      return std::nullopt;
    }
    return std::pair{std::string(text), index + 1};
  }
  if (token.kind != SyntaxKind::Dot) return std::nullopt;
  // Trivia may stand between the "." and the name, so the index returned is not always index + 2.
  const std::size_t name = skip_trivia(tokens, index + 1);
  if (name >= tokens.size() || (tokens[name].kind != SyntaxKind::Ident &&
                                tokens[name].kind != SyntaxKind::CustomPropertyName)) {
    return std::nullopt;
  }
  if (!safety::static_less_mixin_name_part_is_safe(tokens[name].text())) return std::nullopt;
  return std::pair{"." + std::string(tokens[name].text()), name + 1};
}

// Reuses the pair of the name lookup and changes its index from the one after the name to that of
// the "(". With one trivia token between them, as in ".m (", the name ends at 2 and the answer is
// 3.
std::optional<std::pair<std::string, std::size_t>>
static_less_mixin_signature_at(Tokens tokens, std::size_t index) {
  auto name = static_less_namespace_name_at(tokens, index);
  if (!name) return std::nullopt;
  const std::size_t open = skip_trivia(tokens, name->second);
  if (!is_kind(tokens, open, SyntaxKind::LeftParen)) return std::nullopt;
  name->second = open;
  return name;
}

// Scans forward without tables and stops at the first ";" wherever it stands, even inside a block
// that follows. For ".m() { a: b; }" the suffix is thus "{ a: b", which is unsupported.
std::pair<std::optional<std::size_t>, StaticLessMixinCallImportance>
static_less_mixin_call_semicolon_and_importance(std::string_view source, Tokens tokens,
                                                std::size_t close) {
  for (std::size_t at = close + 1; at < tokens.size(); ++at) {
    if (tokens[at].kind == SyntaxKind::Semicolon) {
      return {at, importance_of(source, tokens, close, at)};
    }
  }
  return {std::nullopt, StaticLessMixinCallImportance::Unsupported};
}

bool static_less_mixin_call_suffix_is_supported(std::string_view suffix) {
  return suffix.empty() || zavel_syntax::keyword::CssKeywordText(suffix).equals("!important");
}

namespace {

// A mixin name and its parenthesised group, by token index.
struct Signature {
  std::size_t first = 0;
  std::string name;
  std::size_t open = 0;   // the "("
  std::size_t close = 0;  // its ")"
};

// Walks the mixin signatures from the first token, collecting `Item`s:
// `visit` (the tables, the signature, the list) answers the index to go on
// from, or none to refuse the source. None when refused or a "(" is never
// closed.
template <class Item, class Visit>
std::optional<std::vector<Item>> collect_at_signatures(Tokens tokens, Visit&& visit) {
  const TokenTables tables(tokens);
  std::vector<Item> items;
  for (std::size_t at = 0; at < tokens.size();) {
    auto found = static_less_mixin_signature_at(tokens, at);
    if (!found) {
      ++at;
      continue;
    }
    const auto close = tables.partner_of(found->second);
    if (!close) return std::nullopt;
    const Signature signature{
        .first = at, .name = std::move(found->first), .open = found->second, .close = *close};
    // The index answered has to be greater than at, or the loop would not end. Answering first + 1
    // lets the walk look inside the group just seen; a later index jumps over it.
    const std::optional<std::size_t> next = visit(tables, signature, items);
    if (!next) return std::nullopt;
    at = *next;
  }
  return items;
}

// Stable, by (start, end).
template <class Item> void sort_by_range(std::vector<Item>& items) {
  std::stable_sort(items.begin(), items.end(), [](const Item& left, const Item& right) {
    return std::pair(left.start, left.end) < std::pair(right.start, right.end);
  });
}

// One walk over the call statements, shared by the call collector and the
// unsupported-suffix collector. `on_call` gets each statement whose suffix
// is read (plain or namespaced) and answers false to refuse the source.
struct CallSite {
  std::optional<std::string> namespace_name;
  // Empty for "#ns > .m();" and "#ns() > .m();" alike. Like arguments below, it is a view into the
  // source, so a site must not outlive that text.
  std::string_view namespace_arguments;
  std::string name;
  std::string_view arguments;
  std::size_t first = 0;      // token index of the first token
  std::size_t close = 0;      // token index of the call's ")"
  std::size_t semicolon = 0;  // token index of the ";"
  StaticLessMixinCallImportance importance = StaticLessMixinCallImportance::Plain;
};

// Steers the walk. Taken resumes after the call's ";". Skipped tries the plain form at the same
// token if the site was namespaced, and otherwise moves on by one token. Refused ends the walk,
// and the collector then answers none.
enum class SiteAnswer : uint8_t { Taken, Skipped, Refused };

// At a statement start the namespaced form is tried first, then the plain one. For "#ns(1) >
// .m(2);" the namespaced site has the name ".m", the arguments "2" and the namespace arguments
// "1", and its first token is the "#ns".
template <class OnCall>
bool walk_call_sites(std::string_view source, Tokens tokens, bool split_namespaced,
                     OnCall&& on_call) {
  const TokenTables tables(tokens);
  const auto site_at =
      [&](std::size_t first, std::optional<std::string> space, std::string_view space_arguments,
          const std::pair<std::string, std::size_t>& signature, std::size_t close) {
        // Looked up from behind the ")", so a ";" that separates arguments, as in ".m(a; b);",
        // does not end the call.
        const std::size_t semicolon = tables.next_semicolon[close + 1];
        return CallSite{.namespace_name = std::move(space),
                        .namespace_arguments = space_arguments,
                        .name = signature.first,
                        .arguments = group_text(source, tokens, signature.second, close),
                        .first = first,
                        .close = close,
                        .semicolon = semicolon,
                        .importance = importance_of(source, tokens, close, semicolon)};
      };
  for (std::size_t at = 0; at < tokens.size();) {
    const bool statement = at_statement_start(tokens, at);
    if (statement) {
      if (const auto space = static_less_namespace_name_at(tokens, at)) {
        std::size_t next = skip_trivia(tokens, space->second);
        std::string_view space_arguments;
        bool ok = true;
        if (is_kind(tokens, next, SyntaxKind::LeftParen)) {
          const auto close = tables.partner_of(next);
          ok = close.has_value();
          if (ok) {
            space_arguments = group_text(source, tokens, next, *close);
            // The call collector asks for this split and the suffix collector does not. A list
            // that fails it refuses nothing: ok turns false, no namespaced site is formed, and the
            // plain form gets its turn.
            ok = !split_namespaced ||
                 less_mixin_arguments::split_static_less_mixin_arguments_with_options(
                     space_arguments, false);
            next = skip_trivia(tokens, *close + 1);
          }
        }
        std::optional<std::pair<std::string, std::size_t>> signature;
        if (ok && is_kind(tokens, next, SyntaxKind::GreaterThan)) {
          signature = static_less_mixin_signature_at(tokens, skip_trivia(tokens, next + 1));
        }
        // An unclosed "(" behind the ">" does not refuse the source as it does in the plain form
        // below; close stays empty and the walk goes on.
        const auto close = signature ? tables.partner_of(signature->second) : std::nullopt;
        if (close) {
          const CallSite site = site_at(at, space->first, space_arguments, *signature, *close);
          const SiteAnswer answer = on_call(site);
          if (answer == SiteAnswer::Refused) return false;
          if (answer == SiteAnswer::Taken) {
            // Taken may only be answered for a site that has a ";". With NONE this index would
            // wrap to 0 and the walk would start over.
            at = site.semicolon + 1;
            continue;
          }
        }
      }
    }
    // Namespaced statements that were skipped arrive here too. In "#ns > .m();" no "(" follows
    // "#ns", so the walk moves on, and ".m" later fails the statement test because a ">" stands
    // before it.
    const auto signature = static_less_mixin_signature_at(tokens, at);
    if (!signature || !statement) {
      ++at;
      continue;
    }
    const auto close = tables.partner_of(signature->second);
    if (!close) return false;
    const CallSite site = site_at(at, std::nullopt, {}, *signature, *close);
    const SiteAnswer answer = on_call(site);
    if (answer == SiteAnswer::Refused) return false;
    // After a skip the walk enters the arguments and what follows them, which is how calls inside
    // a declaration's body are reached.
    at = answer == SiteAnswer::Taken ? site.semicolon + 1 : at + 1;
  }
  return true;
}

}  // namespace

std::optional<std::vector<StaticLessMixinCall>>
collect_static_less_mixin_calls(std::string_view source, Tokens tokens) {
  std::vector<StaticLessMixinCall> calls;
  const bool walked = walk_call_sites(source, tokens, true, [&](const CallSite& site) {
    // Comes before the split because declarations arrive here as well: for ".m(@a) { b: c; }" the
    // text up to the ";" is "{ b: c", no supported suffix. Splitting first could refuse the whole
    // source over a parameter list.
    if (site.importance == StaticLessMixinCallImportance::Unsupported) return SiteAnswer::Skipped;
    auto arguments =
        less_mixin_arguments::split_static_less_mixin_arguments_with_options(site.arguments, false);
    if (!arguments) {
      // A namespaced form that does not read falls back to the plain form.
      return site.namespace_name ? SiteAnswer::Skipped : SiteAnswer::Refused;
    }
    // The range takes in the whole statement, namespace and ";" included: "#ns > .m();" at the
    // start of the source gets 0 and 11.
    StaticLessMixinCall call{.namespace_name = site.namespace_name,
                             .namespace_arguments = {},
                             .name = site.name,
                             .arguments = std::move(*arguments),
                             .start = tokens[site.first].range.start,
                             .end = tokens[site.semicolon].range.end,
                             .important =
                                 site.importance == StaticLessMixinCallImportance::Important};
    if (site.namespace_name) {
      // A parenthesised namespace list was already split by the walk, from the same text and with
      // the same option, because this collector passes true for split_namespaced. With false
      // there, this dereference would rest on no earlier test.
      call.namespace_arguments =
          *less_mixin_arguments::split_static_less_mixin_arguments_with_options(
              site.namespace_arguments, false);
    }
    calls.push_back(std::move(call));
    return SiteAnswer::Taken;
  });
  if (!walked) return std::nullopt;
  sort_by_range(calls);
  return calls;
}

std::optional<std::vector<std::pair<uint64_t, uint64_t>>>
collect_static_less_unsupported_mixin_call_suffix_ranges(std::string_view source, Tokens tokens) {
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  // Arguments are not split here, so a list that does not read cannot spoil the answer. This
  // callback never refuses; none comes only from an unclosed "(" in a plain call.
  const bool walked = walk_call_sites(source, tokens, false, [&](const CallSite& site) {
    // Unsupported also stands for a missing ";", which has to be ruled out before the semicolon
    // indexes the tokens and before Taken sends the walk past it.
    if (site.semicolon == NONE || site.importance != StaticLessMixinCallImportance::Unsupported) {
      return SiteAnswer::Skipped;
    }
    // For ".m() foo;" at the start of the source this is 0 and 9.
    ranges.emplace_back(tokens[site.first].range.start, tokens[site.semicolon].range.end);
    return SiteAnswer::Taken;
  });
  if (!walked) return std::nullopt;
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

std::optional<std::vector<StaticLessMixinAccessor>>
collect_static_less_mixin_accessors(std::string_view source, Tokens tokens) {
  auto accessors = collect_at_signatures<StaticLessMixinAccessor>(
      tokens,
      [&](const TokenTables& tables, const Signature& signature,
          std::vector<StaticLessMixinAccessor>& found) -> std::optional<std::size_t> {
        const std::size_t open = skip_trivia(tokens, signature.close + 1);
        // Without a "[" this is no accessor, but its arguments may hold one, so the walk goes on
        // just one token later.
        if (!is_kind(tokens, open, SyntaxKind::LeftBracket)) return signature.first + 1;
        const auto bracket = tables.partner_of(open);
        if (!bracket) return std::nullopt;
        auto arguments = less_mixin_arguments::split_static_less_mixin_arguments_with_options(
            group_text(source, tokens, signature.open, signature.close), false);
        if (!arguments) return std::nullopt;
        const std::string_view lookup = trim(group_text(source, tokens, open, *bracket));
        if (!safety::static_less_variable_name_is_safe(lookup) &&
            !safety::static_less_mixin_name_part_is_safe(lookup)) {
          return std::nullopt;
        }
        found.push_back({.name = signature.name,
                         .lookup = std::string(lookup),
                         .arguments = std::move(*arguments),
                         .start = tokens[signature.first].range.start,
                         .end = tokens[*bracket].range.end});
        // Resumes behind the "]", so an accessor in the arguments of another gets no entry of its
        // own: ".m(.n()[@b])[@a]" yields the outer one, with the inner left in its arguments.
        return *bracket + 1;
      });
  if (accessors) sort_by_range(*accessors);
  return accessors;
}

std::optional<std::vector<StaticLessMixinDeclaration>>
collect_static_less_mixin_declarations(std::string_view source, Tokens tokens) {
  // The list is in source order without a sort, because the walk only moves forward.
  return collect_at_signatures<StaticLessMixinDeclaration>(
      tokens,
      [&](const TokenTables& tables, const Signature& signature,
          std::vector<StaticLessMixinDeclaration>& found) -> std::optional<std::size_t> {
        // The first stop behind the ")" tells a declaration from the rest: a "{" opens a body,
        // while any other stop means a call or a value.
        const std::size_t brace = tables.next_stop[signature.close + 1];
        if (brace == NONE || tokens[brace].kind != SyntaxKind::LeftBrace)
          return signature.first + 1;
        const std::size_t after = skip_trivia(tokens, signature.close + 1);
        std::optional<std::string> guard;
        // Something other than trivia stands before the "{", and it has to be a guard. The index
        // after cannot have passed brace, since a "{" is not trivia.
        if (after != brace) {
          if (tokens[after].kind != SyntaxKind::Ident ||
              !zavel_syntax::keyword::CssKeywordText(tokens[after].text()).equals("when")) {
            return std::nullopt;
          }
          // The guard text keeps its keyword: ".m(@a) when (@a > 0) {" gives "when (@a > 0)".
          const std::size_t start = tokens[after].range.start;
          guard = std::string(trim(source.substr(start, tokens[brace].range.start - start)));
        }
        const auto end = tables.partner_of(brace);
        // An unclosed "{" drops this candidate and not the source, unlike an unclosed "(".
        if (!end) return signature.first + 1;
        auto parameters = less_mixin_arguments::collect_static_less_mixin_parameters(
            source, tokens, signature.open + 1, signature.close);
        if (!parameters) return std::nullopt;
        // Two ranges are kept: start and end span the declaration, the body range leaves out both
        // braces. For ".m() { a: b }" at offset 0 they are 0 to 13 and 6 to 12.
        found.push_back({.name = signature.name,
                         .parameters = std::move(*parameters),
                         .guard = std::move(guard),
                         .start = tokens[signature.first].range.start,
                         .end = tokens[*end].range.end,
                         .body_start = tokens[brace].range.end,
                         .body_end = tokens[*end].range.start});
        return *end + 1;
      });
}

}  // namespace zavel_scss_eval::static_stylesheet::less_mixins
