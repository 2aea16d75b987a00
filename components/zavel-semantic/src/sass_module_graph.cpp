/*
 * Finds module rules in Sass source text, converts variable names between their inner and
 * forwarded forms, and follows module edges to the members a stylesheet can see. The text half
 * slices top-level rules out of the token stream, and ordinals are positions in that list. The
 * graph half indexes the import and forward edges by module and walks them with an explicit stack,
 * filtering and prefixing members at every step back up. A walk keeps finished results between
 * calls and shares its set of expanding modules with the caller, which is how cycles are noticed.
 */
#include "zavel-semantic/src/sass_module_graph.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

namespace zavel_semantic::sass_module_graph {

using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

// Sass treats "_" and "-" in names as equal; folding to one spelling lets names be compared and
// used as map keys byte by byte.
std::string fold_sass_symbol_name(std::string_view name) {
  std::string folded(name);
  std::replace(folded.begin(), folded.end(), '_', '-');
  return folded;
}

SassSymbolKeyV0 sass_symbol_key(std::string_view kind, std::optional<std::string> namespace_name,
                                std::string name) {
  // Folds the member name but stores the namespace as it was given.
  std::replace(name.begin(), name.end(), '_', '-');
  return {.kind = kind, .namespace_name = std::move(namespace_name), .name = std::move(name)};
}

std::string normalize_sass_variable_name(std::string_view name) {
  // The trim has to come first, or a "$" behind a space would be missed: ` $a_b ` becomes `a-b`.
  // At most one "$" is removed.
  name = zavel_syntax::utf8::trim_white_space(name);
  if (name.starts_with('$')) name.remove_prefix(1);
  return fold_sass_symbol_name(name);
}

bool sass_variable_names_equal(std::string_view left, std::string_view right) {
  return normalize_sass_variable_name(left) == normalize_sass_variable_name(right);
}

std::string apply_sass_forward_prefix(const std::optional<std::string>& prefix,
                                      std::string_view name) {
  if (!prefix) return std::string(name);
  // A prefix without "*" is simply put in front, so `btn-` and `btn-*` both turn `gap` into
  // `btn-gap`. Otherwise the name takes the place of every "*".
  if (prefix->find('*') == std::string::npos) return *prefix + std::string(name);
  std::string exposed;
  for (const char byte : *prefix) {
    if (byte == '*') {
      exposed += name;
    } else {
      exposed += byte;
    }
  }
  return exposed;
}

static std::string_view without_leading(std::string_view text, char sigil) {
  const std::size_t first = text.find_first_not_of(sigil);
  // Text made up of the sigil alone, or empty text, has no first other byte; `substr` would throw
  // on that position, so the empty view is returned instead.
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

bool sass_forward_filter_name_matches_symbol(std::string_view filter_name,
                                             const std::optional<std::string>& prefix,
                                             std::string_view member_kind,
                                             std::string_view member_name) {
  // The caller passes the name without its prefix, as the prefix is put on here. With `btn-*`, the
  // member `gap` matches the filters `btn-gap` and `$btn-gap`.
  const std::string exposed = apply_sass_forward_prefix(prefix, member_name);
  if (filter_name == exposed || without_leading(filter_name, '$') == exposed) return true;
  // A leading "@" in a filter is ignored only for members other than variables.
  if (member_kind == "variable") return false;
  return without_leading(filter_name, '@') == exposed;
}

bool sass_forward_visibility_allows(const SassModuleGraphEdgeFactV0& edge,
                                    std::string_view member_kind, std::string_view member_name) {
  if (!edge.visibility_filter_kind) return true;
  const auto matches = [&](const std::string& filter_name) {
    return sass_forward_filter_name_matches_symbol(filter_name, edge.forward_prefix, member_kind,
                                                   member_name);
  };
  const auto& names = edge.visibility_filter_names;
  // An empty list follows from the algorithms: `show` with no names lets nothing through, and
  // `hide` with no names lets everything through. An unknown filter kind lets everything through
  // as well.
  if (*edge.visibility_filter_kind == "show")
    return std::any_of(names.begin(), names.end(), matches);
  if (*edge.visibility_filter_kind == "hide")
    return std::none_of(names.begin(), names.end(), matches);
  return true;
}

static std::vector<zavel_parser::lex::Token> scss_tokens(std::string_view text) {
  return zavel_parser::parse::tokenize(text, zavel_syntax::StyleDialect::Scss).tokens;
}

static bool names_a_source(SyntaxKind kind) {
  return kind == SyntaxKind::String || kind == SyntaxKind::Url;
}

// Collects the rules that stand outside all braces, end in a semicolon and contain a string or URL
// token. The results are views into `source`, which must outlive them, and their positions are the
// ordinals used by the lookups. From `@use "a"; @forward "b" as b-*;` the keyword `@forward`
// yields one slice, `@forward "b" as b-*;`, with ordinal 0.
std::vector<std::string_view> sass_module_rule_sources(std::string_view source,
                                                       std::string_view keyword) {
  const std::vector<zavel_parser::lex::Token> tokens = scss_tokens(source);
  const CssKeywordText wanted(keyword);
  std::vector<std::string_view> rules;
  uint64_t depth = 0;
  std::size_t index = 0;
  while (index < tokens.size()) {
    const zavel_parser::lex::Token& token = tokens[index];
    if (token.kind == SyntaxKind::LeftBrace) ++depth;
    // A closing brace without an opener is ignored; the unsigned depth would otherwise wrap and
    // hide every rule after it.
    if (token.kind == SyntaxKind::RightBrace && depth > 0) --depth;
    if (token.kind != SyntaxKind::AtKeyword || depth != 0 || !wanted.equals(token.text())) {
      ++index;
      continue;
    }
    bool has_source = false;
    std::size_t end = index + 1;
    while (end < tokens.size() && tokens[end].kind != SyntaxKind::Semicolon &&
           tokens[end].kind != SyntaxKind::LeftBrace &&
           tokens[end].kind != SyntaxKind::RightBrace) {
      has_source = has_source || names_a_source(tokens[end].kind);
      ++end;
    }
    if (end == tokens.size()) break;
    if (tokens[end].kind != SyntaxKind::Semicolon) {
      // A block rule. Every at-keyword before the brace would run into the
      // same brace, so the walk resumes there rather than rescanning.
      index = end;
      continue;
    }
    // A rule without a string or URL is passed over and takes up no ordinal.
    if (has_source) {
      // The slice runs from the at-keyword through the semicolon, which the prefix reader relies
      // on as one of its stops.
      rules.push_back(source.substr(token.range.start, tokens[end].range.end - token.range.start));
    }
    index = end + 1;
  }
  return rules;
}

std::optional<std::string_view> sass_module_rule_source_at_ordinal(std::string_view source,
                                                                   std::string_view keyword,
                                                                   uint64_t ordinal) {
  // Tokenizes the whole source on every call. Code that needs many ordinals of one source does
  // better to fetch the list once.
  const std::vector<std::string_view> rules = sass_module_rule_sources(source, keyword);
  if (ordinal >= rules.size()) return std::nullopt;
  return rules[ordinal];
}

static bool is_prefix_pattern_byte(char byte) {
  return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
         byte == '*' || byte == '-' || byte == '_';
}

static bool ends_prefix(const zavel_parser::lex::Token& token) {
  if (token.kind == SyntaxKind::Semicolon) return true;
  // These words open the other clauses of a `@forward`, so the `as` pattern ends where one of them
  // stands.
  const CssKeywordText text(token.text());
  return text.equals("show") || text.equals("hide") || text.equals("with");
}

std::optional<std::string> derive_sass_forward_export_prefix_at_ordinal(std::string_view source,
                                                                        uint64_t ordinal) {
  const std::optional<std::string_view> rule =
      sass_module_rule_source_at_ordinal(source, "@forward", ordinal);
  if (!rule) return std::nullopt;
  return derive_sass_forward_export_prefix(*rule);
}

// Cuts the `as` pattern out of a single rule: `@forward "b" as btn-* show $btn-gap;` gives
// `btn-*`.
std::optional<std::string> derive_sass_forward_export_prefix(std::string_view rule) {
  const std::vector<zavel_parser::lex::Token> tokens = scss_tokens(rule);
  const auto url = std::find_if(tokens.begin(), tokens.end(),
                                [](const auto& token) { return names_a_source(token.kind); });
  if (url == tokens.end()) return std::nullopt;
  // The search starts behind the source token, so nothing ahead of it can be taken for the `as`
  // clause.
  const auto as = std::find_if(url + 1, tokens.end(), [](const auto& token) {
    return CssKeywordText(token.text()).equals("as");
  });
  if (as == tokens.end()) return std::nullopt;
  const auto first = std::find_if(
      as + 1, tokens.end(), [](const auto& token) { return token.kind != SyntaxKind::Whitespace; });
  if (first == tokens.end()) return std::nullopt;
  // The first token of the pattern is not tested itself, so a prefix whose first token is `show`,
  // `hide` or `with` does not end before it begins.
  const auto stop = std::find_if(first + 1, tokens.end(), ends_prefix);
  const std::size_t end = stop == tokens.end() ? rule.size() : stop->range.start;
  // Sliced from the raw rule rather than taken from one token, because a pattern can span several.
  const std::string_view pattern = zavel_syntax::utf8::trim_white_space(
      rule.substr(first->range.start, end - first->range.start));
  // Without a "*", or with any other byte such as an inner space, the clause counts as no prefix
  // at all.
  if (pattern.find('*') == std::string_view::npos ||
      !std::all_of(pattern.begin(), pattern.end(), is_prefix_pattern_byte)) {
    return std::nullopt;
  }
  return std::string(pattern);
}

std::optional<std::string>
sass_forward_internal_variable_name_for_exposed_name(std::string_view exposed_name,
                                                     const std::optional<std::string>& prefix) {
  // The inverse of the prefixing above, done on normalised text so that `btn_*` still matches
  // `btn-gap`: the part before the star becomes `btn-`, the part after it is empty, and `gap` is
  // left.
  const std::string exposed = normalize_sass_variable_name(exposed_name);
  if (!prefix) return exposed;
  const std::size_t star = prefix->find('*');
  if (star == std::string::npos) return std::nullopt;
  const std::string before =
      normalize_sass_variable_name(std::string_view(*prefix).substr(0, star));
  const std::string after =
      normalize_sass_variable_name(std::string_view(*prefix).substr(star + 1));
  if (!exposed.starts_with(before)) return std::nullopt;
  std::string_view rest = std::string_view(exposed).substr(before.size());
  if (!after.empty()) {
    // The ending is looked for only in what remains after the start was removed, so the two cannot
    // share bytes. With `a-*-a`, the name `a-a` leaves `a`, which does not end in `-a`, and there
    // is no internal name.
    if (!rest.ends_with(after)) return std::nullopt;
    rest.remove_suffix(after.size());
  }
  // An exposed name that is nothing but the prefix stands for no variable.
  if (rest.empty()) return std::nullopt;
  return normalize_sass_variable_name(rest);
}

bool sass_forward_variable_visibility_allows(std::optional<std::string_view> visibility_kind,
                                             const std::vector<std::string>& visibility_names,
                                             std::string_view exposed_name) {
  // An absent kind compares unequal to both words, so a forward without a filter lets everything
  // through, as does an unknown kind.
  if (visibility_kind != "show" && visibility_kind != "hide") return true;
  const bool listed =
      std::any_of(visibility_names.begin(), visibility_names.end(), [&](const std::string& name) {
        return sass_variable_names_equal(exposed_name, name);
      });
  // One comparison serves both kinds: `show` wants the name listed, and `hide` wants it not
  // listed. Here `exposed_name` must already carry the prefix, unlike in the edge-based test
  // above.
  return listed == (visibility_kind == "show");
}

SassVariableValues filter_sass_forward_exports(SassVariableValues exports,
                                               std::optional<std::string_view> visibility_kind,
                                               const std::vector<std::string>& visibility_names) {
  // The keys are compared with the list as they stand, so exports that are to be matched by
  // exposed name must be prefixed before they get here.
  std::erase_if(exports, [&](const auto& entry) {
    return !sass_forward_variable_visibility_allows(visibility_kind, visibility_names, entry.first);
  });
  return exports;
}

SassVariableValues prefix_sass_forward_exports(const SassVariableValues& exports,
                                               const std::optional<std::string>& prefix) {
  if (!prefix) return exports;
  SassVariableValues prefixed;
  for (const auto& [name, value] : exports) {
    prefixed.insert_or_assign(apply_sass_forward_prefix(prefix, name), value);
  }
  return prefixed;
}

namespace detail {
namespace {

using Edge = SassModuleGraphEdgeFactV0;

// The `@import` and `@forward` edges of each module, in the given order:
// the edges through which a module passes members on.
using PassingEdges = std::map<std::string_view, std::vector<const Edge*>, std::less<>>;

// The index stores pointers to the elements of `edges`, so that vector must stay alive and
// unchanged while the index is in use. `@use` edges are left out because a module does not pass on
// what it merely uses.
PassingEdges passing_edges_by_module(const std::vector<Edge>& edges) {
  PassingEdges passing;
  for (const Edge& edge : edges) {
    if (edge.kind == "sassImport" || edge.kind == "sassForward") {
      passing[edge.from_style_path].push_back(&edge);
    }
  }
  return passing;
}

// Expands edges into the members they reach, depth first with a stack of its
// own. A module is expanded once per chain; its members are remembered only
// when no cycle was cut below it, since only then do they not depend on the
// chain that reached it (a cut below a module means that module lies on a
// cycle, and any chain reaching it again would see the cut elsewhere). This
// keeps a diamond-shaped graph from being expanded once per path.
class MemberWalk {
public:
  // `declared`, `resolver` and `expanding` are held by reference and `edges` by pointers into it,
  // so all four must outlive the walk.
  MemberWalk(const std::vector<Edge>& edges, const SassDeclaredMemberTable& declared,
             const VisibleSymbolsSource& resolver, std::set<std::string>& expanding)
      : passing_(passing_edges_by_module(edges)), declared_(declared), resolver_(resolver),
        expanding_(expanding) {}

  // Can be called again and again on one walk: the stack is empty between calls while the
  // remembered modules stay. The filter and prefix of `top` itself are not applied, since its
  // members go straight into the answer.
  SassExportedMembers members_through(const Edge& top) {
    answer_.clear();
    enter(top);
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.next < frame.passing.size()) {
        frame.current = frame.passing[frame.next++];
        enter(*frame.current);  // may grow the stack: `frame` is not used after this
        continue;
      }
      // Popped before delivery, so that the members go to the parent frame. The module leaves the
      // expanding set at the same time and may be met again through another chain.
      Frame done = std::move(stack_.back());
      stack_.pop_back();
      expanding_.erase(done.module);
      // Has to copy before the next line moves the members away.
      if (!done.cut) remembered_.emplace(done.module, done.members);
      deliver(std::move(done.members), done.cut);
    }
    return std::move(answer_);
  }

private:
  struct Frame {
    std::string module;
    // Views a vector inside the index, which does not change after construction, so it stays valid
    // when frames move.
    std::span<const Edge* const> passing;
    std::size_t next = 0;
    const Edge* current = nullptr;  // the passing edge being expanded
    SassExportedMembers members;
    // Set when a cycle was cut at this module or anywhere below it; such a member set may be
    // incomplete and is not remembered.
    bool cut = false;
  };

  // Every branch either delivers once or pushes a frame that delivers once when it finishes, so
  // the parent gets exactly one answer per edge. Unresolved edges answer with no members and no
  // cut.
  void enter(const Edge& edge) {
    // Tested before the status, so a built-in module never needs a resolved path. Dropping the 5
    // bytes of "sass:" turns "sass:math" into "math".
    if (edge.source.starts_with("sass:")) {
      deliver(resolver_.builtin_sass_symbol_exports(std::string_view(edge.source).substr(5)),
              false);
    } else if (edge.status == "resolved" && edge.resolved_style_path) {
      const std::string& target = *edge.resolved_style_path;
      // The caller may have put modules into this set beforehand; they are cut here just like
      // those the walk entered itself.
      if (expanding_.contains(target)) {
        deliver({}, true);
      } else if (const auto hit = remembered_.find(target); hit != remembered_.end()) {
        deliver(hit->second, false);
      } else {
        expanding_.insert(target);
        stack_.push_back(Frame{
            .module = target, .passing = passing_of(target), .members = declared_members(target)});
      }
    } else if (edge.status == "external") {
      deliver(resolver_.external_module_exports(edge), false);
    } else {
      deliver({}, false);
    }
  }

  // Hands the members reached through the current edge of the frame below
  // (or the walk's answer, for the edge it started from) to that frame.
  void deliver(SassExportedMembers members, bool cut) {
    if (stack_.empty()) {
      answer_ = std::move(members);
      return;
    }
    Frame& frame = stack_.back();
    // The cut is passed on even when no members come with it, so every module above the cycle
    // learns that its result depends on the chain.
    frame.cut = frame.cut || cut;
    const Edge& through = *frame.current;
    const bool is_forward = through.kind == "sassForward";
    for (const SassExportedMemberV0& member : members) {
      // The test gets the name without this edge's prefix, because it adds that prefix itself;
      // prefixing first would apply it twice.
      if (!sass_forward_visibility_allows(through, member.kind, member.name)) continue;
      frame.members.insert(SassExportedMemberV0{
          .kind = member.kind,
          .name = is_forward ? apply_sass_forward_prefix(through.forward_prefix, member.name)
                             : member.name});
    }
  }

  std::span<const Edge* const> passing_of(std::string_view module) const {
    const auto found = passing_.find(module);
    if (found == passing_.end()) return {};
    return found->second;
  }

  SassExportedMembers declared_members(std::string_view module) const {
    const auto found = declared_.find(module);
    if (found == declared_.end()) return {};
    return SassExportedMembers(found->second.begin(), found->second.end());
  }

  PassingEdges passing_;
  const SassDeclaredMemberTable& declared_;
  const VisibleSymbolsSource& resolver_;
  std::set<std::string>& expanding_;
  std::map<std::string, SassExportedMembers, std::less<>> remembered_;
  std::vector<Frame> stack_;
  SassExportedMembers answer_;
};

}  // namespace

SassExportedMembers exported_members(const SassModuleGraphEdgeFactV0& edge,
                                     const std::vector<SassModuleGraphEdgeFactV0>& edges,
                                     const SassDeclaredMemberTable& declared,
                                     const VisibleSymbolsSource& resolver,
                                     std::set<std::string>& expanding) {
  // Builds the edge index anew and forgets its results afterwards, so this suits a single edge.
  // Whatever the walk adds to `expanding` it has removed again by the time it returns.
  return MemberWalk(edges, declared, resolver, expanding).members_through(edge);
}

std::set<SassSymbolKeyV0> visible_keys(std::string_view module_path,
                                       const std::vector<SassModuleGraphEdgeFactV0>& edges,
                                       const SassDeclaredMemberTable& declared,
                                       const VisibleSymbolsSource& resolver) {
  std::set<SassSymbolKeyV0> keys;
  if (const auto own = declared.find(module_path); own != declared.end()) {
    for (const SassExportedMemberV0& member : own->second) {
      keys.insert(sass_symbol_key(member.kind, std::nullopt, member.name));
    }
  }
  std::set<std::string> expanding;
  // One walk serves all edges, so a module reached through several of them is not expanded again
  // once its members are remembered.
  MemberWalk walk(edges, declared, resolver, expanding);
  for (const Edge& edge : edges) {
    if (edge.from_style_path != module_path) continue;
    std::optional<std::string> namespace_name;
    // A `@use` with a namespace needs a known kind and a name, or it is skipped. Wildcard uses and
    // imports go on without a namespace, so their members appear as if declared here.
    if (edge.kind == "sassUse" && edge.namespace_kind != "wildcard") {
      const bool named = edge.namespace_kind == "default" || edge.namespace_kind == "alias";
      if (!named || !edge.namespace_name) continue;
      namespace_name = edge.namespace_name;
    } else if (edge.kind != "sassImport" && edge.kind != "sassUse") {
      // Forwards end up here: what a module forwards is offered to its users but is not visible
      // inside the module.
      continue;
    }
    for (const SassExportedMemberV0& member : walk.members_through(edge)) {
      keys.insert(sass_symbol_key(member.kind, namespace_name, member.name));
    }
  }
  return keys;
}

}  // namespace detail

}  // namespace zavel_semantic::sass_module_graph
