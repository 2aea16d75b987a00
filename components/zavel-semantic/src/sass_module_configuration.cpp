/*
 * Reads the `with` clauses of Sass rules into maps of names and values, works out which variables
 * a module lets its users configure, and builds the text keys that tell configured instances
 * apart. Rule text goes from the ordinal lookup through a token search for the parentheses to the
 * list parser; the entries are then reduced to plain values or layered with an incoming
 * configuration. Configurable names come from a walk over forwards that keeps its own stack. The
 * state that outlives a call is the caller's table of applied configurations, so the order of
 * loads matters there.
 */
#include "zavel-semantic/src/sass_module_configuration.hpp"

#include "zavel-parser/src/closed_world/contract.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/summaries.hpp"
#include "zavel-resolver/src/style_identity.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace zavel_semantic::sass_module_graph {

using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::utf8::trim_white_space;

namespace {

// The offsets of the bytes `target` in `text` that lie outside quotes and
// brackets, in order, up to `limit` of them. Quotes are ' and ", closed by
// the same quote unless a backslash escapes it; "(" and "[" open brackets,
// each closed only by its own closer (other closers are ignored). The open
// brackets are a stack of their own, so any nesting is fine.
std::vector<std::size_t> top_level_offsets(std::string_view text, char target,
                                           std::size_t limit = SIZE_MAX) {
  std::vector<std::size_t> offsets;
  std::vector<char> open_brackets;
  char quote = 0;
  // The limit is tested before each byte, so a limit of 1 ends the scan right after the first hit.
  // An unclosed quote or bracket hides every target behind it.
  for (std::size_t i = 0; i < text.size() && offsets.size() < limit; ++i) {
    const char byte = text[i];
    if (quote != 0) {
      if (byte == '\\') {
        // Steps over the escaped byte, so an escaped quote does not end the string. A backslash at
        // the very end moves past the text and the loop stops.
        ++i;
      } else if (byte == quote) {
        quote = 0;
      }
      continue;
    }
    if (byte == '\'' || byte == '"') {
      quote = byte;
    } else if (byte == '(' || byte == '[') {
      open_brackets.push_back(byte);
    } else if ((byte == ')' || byte == ']') && !open_brackets.empty() &&
               open_brackets.back() == (byte == ')' ? '(' : '[')) {
      open_brackets.pop_back();
    } else if (byte == target && open_brackets.empty()) {
      offsets.push_back(i);
    }
  }
  return offsets;
}

bool is_variable_name(std::string_view name) {
  // A bare "$" is too short to be a name.
  if (name.size() < 2 || name.front() != '$') return false;
  return std::all_of(name.begin() + 1, name.end(), [](char byte) {
    return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
           byte == '_' || byte == '-';
  });
}

constexpr std::string_view DEFAULT_FLAG = "!default";

// One trimmed `$name: value` entry, or none when it is malformed.
std::optional<std::pair<std::string, SassModuleVariableOverrideV0>>
parse_override_entry(std::string_view entry, bool allow_default) {
  // Only the first top-level colon divides name from value, so `$a: b:c` gives the name `$a` and
  // the value `b:c`.
  const std::vector<std::size_t> colon = top_level_offsets(entry, ':', 1);
  if (colon.empty()) return std::nullopt;
  const std::string_view name = trim_white_space(entry.substr(0, colon.front()));
  if (!is_variable_name(name)) return std::nullopt;
  std::string_view value = trim_white_space(entry.substr(colon.front() + 1));
  if (value.empty()) return std::nullopt;
  bool is_default = false;
  // The flag is cut off before the search for "!" below, which would otherwise refuse the entry.
  // In `red !default` the last 8 bytes match and `red` is left after trimming; `red ! default`
  // does not match here and is refused below.
  if (allow_default && value.size() >= DEFAULT_FLAG.size() &&
      CssKeywordText(value.substr(value.size() - DEFAULT_FLAG.size())).equals(DEFAULT_FLAG)) {
    value = trim_white_space(value.substr(0, value.size() - DEFAULT_FLAG.size()));
    // `$a: !default` has nothing left once the flag is gone, so it counts as malformed.
    if (value.empty()) return std::nullopt;
    is_default = true;
  }
  // A value that names a variable or carries a flag where none is allowed
  // cannot be read statically.
  if (value.find_first_of("!$;@{}") != std::string_view::npos) return std::nullopt;
  // The key drops the "$" and folds "_" to "-", so `$a_b` and `$a-b` land on the same entry.
  return std::pair{
      fold_sass_symbol_name(name.substr(1)),
      SassModuleVariableOverrideV0{.value = std::string(value), .is_default = is_default}};
}

// The `with` entries of the rule text `rule`; empty without a clause.
SassModuleVariableOverrides overrides_in_rule(std::string_view rule, bool allow_default) {
  const std::optional<std::string_view> clause = parse_sass_module_rule_override_content(rule);
  // A missing clause and a malformed one both end as the empty map, and the caller cannot tell
  // them apart from the result.
  if (!clause) return {};
  return parse_sass_variable_override_list(*clause, allow_default);
}

SassModuleVariableOverrides overrides_of_rule(std::string_view source, std::string_view keyword,
                                              uint64_t ordinal, bool allow_default) {
  const std::optional<std::string_view> rule =
      sass_module_rule_source_at_ordinal(source, keyword, ordinal);
  if (!rule) return {};
  return overrides_in_rule(*rule, allow_default);
}

SassModuleConfiguration values_of(const SassModuleVariableOverrides& overrides) {
  SassModuleConfiguration values;
  // Both maps sort their names the same way, so every insertion belongs at the end and the hint
  // spares a search.
  for (const auto& [name, entry] : overrides) values.emplace_hint(values.end(), name, entry.value);
  return values;
}

}  // namespace

SassModuleVariableOverrides parse_sass_variable_override_list(std::string_view text,
                                                              bool allow_default) {
  SassModuleVariableOverrides overrides;
  std::size_t start = 0;
  std::vector<std::size_t> ends = top_level_offsets(text, ',');
  // The end of the text closes the last piece. For `$a: 1, $b: f(2, 3),` the ends are 5, 18 and
  // 19: the comma inside the parentheses is not among them, and the piece after the final comma is
  // empty and skipped.
  ends.push_back(text.size());
  for (const std::size_t end : ends) {
    const std::string_view segment = trim_white_space(text.substr(start, end - start));
    start = end + 1;
    if (segment.empty()) continue;
    auto entry = parse_override_entry(segment, allow_default);
    // Entries already parsed are dropped along with the bad one, so a half-read clause never
    // configures a module.
    if (!entry) return {};
    // Assigns rather than merely inserts, because the last value has to win even across spellings:
    // `$a_b: 1, $a-b: 2` leaves "2" under `a-b`.
    overrides.insert_or_assign(std::move(entry->first), std::move(entry->second));
  }
  return overrides;
}

std::optional<std::string_view> parse_sass_module_rule_override_content(std::string_view rule) {
  const std::vector<zavel_parser::lex::Token> tokens =
      zavel_parser::parse::tokenize(rule, zavel_syntax::StyleDialect::Scss).tokens;
  const auto with = std::find_if(tokens.begin(), tokens.end(), [](const auto& token) {
    return CssKeywordText(token.text()).equals("with");
  });
  if (with == tokens.end()) return std::nullopt;
  const auto open = std::find_if(with + 1, tokens.end(), [](const auto& token) {
    return token.kind == SyntaxKind::LeftParen;
  });
  if (open == tokens.end()) return std::nullopt;
  // Counts the parentheses opened inside the clause. In `with ($a: (1 2))` the inner "(" raises it
  // to 1, the inner ")" brings it back to 0, and the next ")" closes the clause.
  uint64_t depth = 0;
  for (auto close = open + 1; close != tokens.end(); ++close) {
    if (close->kind == SyntaxKind::LeftParen) ++depth;
    if (close->kind != SyntaxKind::RightParen) continue;
    if (depth > 0) {
      --depth;
      continue;
    }
    if (close == open + 1) return std::nullopt;
    // Token ranges are byte offsets into `rule`, so this is a slice of the caller's text and must
    // not outlive it.
    return rule.substr(open->range.end, close->range.start - open->range.end);
  }
  return std::nullopt;
}

SassModuleConfiguration
derive_sass_module_rule_variable_overrides_at_ordinal(std::string_view source,
                                                      std::string_view keyword, uint64_t ordinal) {
  // With the flag disallowed, a single `!default` entry empties the whole configuration.
  return values_of(overrides_of_rule(source, keyword, ordinal, false));
}

SassModuleVariableOverrides
derive_sass_module_forward_variable_overrides_at_ordinal(std::string_view source,
                                                         uint64_t ordinal) {
  return overrides_of_rule(source, "@forward", ordinal, true);
}

SassModuleConfiguration
derive_sass_module_forward_variable_override_values_at_ordinal(std::string_view source,
                                                               uint64_t ordinal) {
  // The default flags are lost here, which is why the layering for a forward starts from the full
  // entries and not from this map.
  return values_of(derive_sass_module_forward_variable_overrides_at_ordinal(source, ordinal));
}

SassModuleConfiguration derive_sass_module_forward_effective_variable_overrides_at_ordinal(
    std::string_view source, uint64_t ordinal, const SassModuleConfiguration& incoming,
    const std::optional<std::string>& prefix, std::optional<std::string_view> visibility_kind,
    const std::vector<std::string>& visibility_names, const SassConfigurableNames& configurable) {
  return derive_sass_forward_effective_variable_overrides(
      derive_sass_module_forward_variable_overrides_at_ordinal(source, ordinal), incoming, prefix,
      visibility_kind, visibility_names, configurable);
}

std::string summarize_sass_module_configuration_signature(const SassModuleConfiguration& config) {
  if (config.empty())
    return zavel_parser::closed_world::contract::ConfigurationHashV0::none().value;
  // Entries come in map order, so the order in which a clause was written does not show. `a` set
  // to `1` and `b-c` set to `red` give "with|1:a=1:1|3:b-c=3:red".
  std::string signature = "with";
  for (const auto& [name, value] : config) {
    signature += '|';
    signature += std::to_string(name.size());
    signature += ':';
    signature += name;
    signature += '=';
    signature += std::to_string(value.size());
    signature += ':';
    signature += value;
  }
  return signature;
}

std::string summarize_sass_module_instance_identity_key(std::string_view module_path,
                                                        const SassModuleConfiguration& config) {
  // Uses the same canonical path as the table of applied configurations, so spellings that share
  // an identity share a key. The identity `a.scss` without a configuration gives
  // "path:6:a.scss|with:none".
  const std::string identity =
      zavel_resolver::style_resolution::canonicalize_zavel_resolver_style_identity_path(
          module_path);
  return "path:" + std::to_string(identity.size()) + ":" + identity + "|" +
         summarize_sass_module_configuration_signature(config);
}

bool sass_module_configuration_variables_are_valid(const SassModuleConfiguration& config,
                                                   const SassConfigurableNames& configurable) {
  return std::all_of(config.begin(), config.end(),
                     [&](const auto& entry) { return configurable.contains(entry.first); });
}

std::optional<SassModuleConfiguration>
resolve_sass_module_effective_variable_overrides(std::string_view module_path,
                                                 const SassModuleConfiguration& requested,
                                                 SassAppliedConfigurations& applied) {
  // `try_emplace` leaves an existing record untouched, so neither a repeated load nor a
  // conflicting one changes what the first load fixed.
  const auto [found, inserted] = applied.try_emplace(
      zavel_resolver::style_resolution::canonicalize_zavel_resolver_style_identity_path(
          module_path),
      requested);
  // After a first load with `a` set to `1`, an empty request gets that configuration back, while
  // `a` set to `2` is a conflict. An empty first load is recorded too, so any later non-empty
  // request conflicts with it.
  if (inserted || requested.empty() || requested == found->second) return found->second;
  return std::nullopt;
}

SassConfigurableNames
filter_sass_forward_configurable_variable_names(const SassConfigurableNames& names,
                                                const std::optional<std::string>& prefix,
                                                std::optional<std::string_view> visibility_kind,
                                                const std::vector<std::string>& visibility_names) {
  SassConfigurableNames exposed_names;
  for (const std::string& name : names) {
    // The prefix goes on before the visibility test, because show and hide lists hold exposed
    // names: `gap` under `btn-*` is looked up as `btn-gap`.
    const std::string exposed = apply_sass_forward_prefix(prefix, name);
    if (!sass_forward_variable_visibility_allows(visibility_kind, visibility_names, exposed)) {
      continue;
    }
    // Normalised after prefixing, since the prefix may bring in an "_" of its own: `btn_*` and
    // `gap` give `btn-gap`.
    exposed_names.insert(normalize_sass_variable_name(exposed));
  }
  return exposed_names;
}

SassModuleConfiguration derive_sass_forward_effective_variable_overrides(
    const SassModuleVariableOverrides& clause, const SassModuleConfiguration& incoming,
    const std::optional<std::string>& prefix, std::optional<std::string_view> visibility_kind,
    const std::vector<std::string>& visibility_names, const SassConfigurableNames& configurable) {
  // Later layers overwrite earlier ones. With the clause `$a: 1 !default, $b: 2`, no prefix or
  // filter, and an incoming `a` of 5 and `b` of 9 that the target accepts, the result holds `a` as
  // 5 and `b` as 2. Only incoming entries are checked against `configurable`; those of the clause
  // go in unchecked.
  SassModuleConfiguration handed_on;
  for (const auto& [name, entry] : clause) {
    if (entry.is_default) handed_on.insert_or_assign(name, entry.value);
  }
  for (const auto& [exposed, value] : incoming) {
    // Visibility is judged on the exposed name but acceptance on the internal one, so both are
    // needed. There is no internal name when the exposed one does not fit the prefix, and the
    // entry is then not meant for this target.
    std::optional<std::string> internal =
        sass_forward_internal_variable_name_for_exposed_name(exposed, prefix);
    if (!internal ||
        !sass_forward_variable_visibility_allows(visibility_kind, visibility_names, exposed) ||
        !configurable.contains(*internal)) {
      continue;
    }
    handed_on.insert_or_assign(std::move(*internal), value);
  }
  for (const auto& [name, entry] : clause) {
    if (!entry.is_default) handed_on.insert_or_assign(name, entry.value);
  }
  return handed_on;
}

namespace detail {
namespace {

// One `@forward` of a module as its parsed facts give it.
struct ForwardRule {
  std::string source;
  uint64_t ordinal = 0;  // among the module's forwards, resolved or not
  std::optional<std::string_view> visibility_kind;
  std::vector<std::string> visibility_names;
};

std::vector<ForwardRule> forward_rules(std::string_view source) {
  zavel_parser::summaries::ZavelParserStyleFactsSummaryV0 summary =
      zavel_parser::summaries::summarize_zavel_parser_style_facts(source,
                                                                  zavel_syntax::StyleDialect::Scss);
  std::vector<ForwardRule> rules;
  for (auto& edge : summary.body.sass_module_edges) {
    if (edge.kind != "sassForward") continue;
    // The ordinal is the number of forwards collected so far; other edges do not advance it. The
    // walk below uses it as an index into the `@forward` rule texts.
    rules.push_back(ForwardRule{.source = std::move(edge.source),
                                .ordinal = rules.size(),
                                .visibility_kind = edge.visibility_filter_kind,
                                .visibility_names = std::move(edge.visibility_filter_names)});
  }
  return rules;
}

// A module whose configurable names are being gathered.
struct Frame {
  // The key held in the set of expanding modules while this frame is on the stack. `path` keeps
  // the spelling the module was reached by, from which its forwards are resolved.
  std::string identity;
  std::string path;
  std::string_view source;  // the caller's text or a workspace source
  std::vector<ForwardRule> forwards;
  // The `@forward` rule texts of `source` by ordinal, found in one pass, so
  // that each forward expanded does not read the whole module again.
  std::vector<std::string_view> forward_texts;
  std::size_t next = 0;  // the forward after the one being expanded
  // Starts as the module's own names and grows with each forward that delivers, so it is complete
  // only when the frame is popped.
  SassConfigurableNames names;
};

}  // namespace

SassConfigurableNames configurable_names(std::string_view module_path, std::string_view source,
                                         const SassWorkspaceSources& workspace_sources,
                                         const ConfigurationSource& context) {
  // Holds the modules of the current chain, not all those seen. If A forwards B and C, and both
  // forward D, then D is expanded twice, and its names arrive under the prefix and filter of each
  // route.
  std::set<std::string> expanding;
  std::vector<Frame> stack;
  SassConfigurableNames answer;
  // Adds what the forward just expanded exposes to the module below it.
  const auto deliver = [&](const SassConfigurableNames& names) {
    if (stack.empty()) {
      answer = names;
      return;
    }
    Frame& frame = stack.back();
    // `next` was advanced before the target was entered, so the forward being delivered is the one
    // before it.
    const ForwardRule& forward = frame.forwards[frame.next - 1];
    SassConfigurableNames open = names;
    std::optional<std::string> prefix;
    // Parsed forwards and scanned rule texts are paired by ordinal. A forward without a text at
    // its ordinal is treated as having no clause and no prefix.
    if (forward.ordinal < frame.forward_texts.size()) {
      const std::string_view rule = frame.forward_texts[forward.ordinal];
      for (const auto& [name, entry] : overrides_in_rule(rule, true)) {
        // A plain entry fixes the variable, so users further up can no longer set it; one with
        // `!default` stays open. These are names inside the target, so they must go before the
        // prefix is applied.
        if (!entry.is_default) open.erase(name);
      }
      prefix = derive_sass_forward_export_prefix(rule);
    }
    frame.names.merge(filter_sass_forward_configurable_variable_names(
        open, prefix, forward.visibility_kind, forward.visibility_names));
  };
  const auto enter = [&](std::string_view path, std::string_view text) {
    std::string identity =
        zavel_resolver::style_resolution::canonicalize_zavel_resolver_style_identity_path(path);
    if (!expanding.insert(identity).second) {
      // The module is already on this chain. An empty delivery closes the cycle, and the entry in
      // `expanding` stays, as it belongs to the frame further down.
      deliver({});
      return;
    }
    stack.push_back(
        Frame{.identity = std::move(identity),
              .path = std::string(path),
              .source = text,
              .forwards = forward_rules(text),
              .forward_texts = sass_module_rule_sources(text, "@forward"),
              .names = context.own_configurable_names(text, zavel_syntax::dialect_for_path(path))});
  };
  enter(module_path, source);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < frame.forwards.size()) {
      const ForwardRule& forward = frame.forwards[frame.next++];
      const std::optional<std::string> target =
          context.resolve_style_module_source(frame.path, forward.source);
      // A forward that does not resolve, or that leads to no workspace source, adds nothing;
      // `next` has already moved on, so the loop takes the following one.
      if (!target) continue;
      const auto found = workspace_sources.find(*target);
      if (found == workspace_sources.end()) continue;
      enter(found->first, found->second);  // may grow the stack: `frame` is not used after this
      continue;
    }
    // The frame is taken off before delivery so that the forwarding module is on top to receive
    // the names, or the stack is empty and they become the answer.
    Frame done = std::move(stack.back());
    stack.pop_back();
    expanding.erase(done.identity);
    deliver(done.names);
  }
  return answer;
}

}  // namespace detail

}  // namespace zavel_semantic::sass_module_graph
