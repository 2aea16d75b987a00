#include "zavel-scss-eval/src/less/less_mixin_values.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/less/less_detached_rulesets.hpp"
#include "zavel-scss-eval/src/less/less_evaluation.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variable_references.hpp"
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <set>

namespace zavel_scss_eval::static_stylesheet::less_mixin_values {
namespace {

using variable_references::StaticStylesheetVariableReference;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;
using Lookup = StaticLessBodyPropertyValue;
using less_values::StaticLessValueText;

std::string_view trim(std::string_view text) { return zavel_syntax::utf8::trim_white_space(text); }

std::string reduce(std::string text) {
  return less_values::reduce_static_less_value_with_escape_flag(std::move(text)).text;
}

std::optional<std::vector<StaticStylesheetVariableReference>>
variable_references_of(std::string_view text) {
  return variable_references::collect_static_stylesheet_variable_references_with_options(
      text, {.less = true, .admit_less_property = true});
}

bool splice_is_safe(std::string_view value) {
  const std::string_view trimmed = trim(value);
  return trimmed.find_first_of(";{}") == std::string_view::npos &&
         value_eval::static_scss_bang_usage_is_comparison_only(trimmed);
}

// A variable as a body sees it: the call's values, then the namespace's,
// then the module from the call's scope.
std::optional<StaticLessValueText>
bound_value(std::string_view name, const StaticLessBindings& bindings,
            const StaticLessBindings& outer_bindings, std::size_t scope,
            const less_variables::StaticLessLookupContext& module) {
  if (const auto found = bindings.find(name); found != bindings.end()) return found->second;
  if (const auto found = outer_bindings.find(name); found != outer_bindings.end()) {
    return found->second;
  }
  // A ruleset passed as a value stays a name; the call that runs it reads it.
  if (static_less_value_is_detached_ruleset_reference(name, scope, module.scopes,
                                                      module.detached_rulesets)) {
    return StaticLessValueText{.text = std::string(name)};
  }
  less_variables::StaticLessActiveSet active;
  return less_variables::resolve_static_less_variable_value_in_scope(name, scope, module, active);
}

// The properties declared in a body, with the scopes of its nested blocks.
struct BodyProperties {
  std::vector<scopes::StaticStylesheetScope> scopes;
  declarations::StaticLessPropertyDeclarationMap properties;
};

struct BodyLookup {
  const BodyProperties& body;
  const StaticLessBindings& scoped_values;
  const StaticLessMixinRenderContext& context;
  std::size_t call_scope = 0;
};

Lookup unsupported() { return {.kind = Lookup::Kind::Unsupported, .value = {}}; }

Lookup property_by_name(std::string_view key, std::size_t body_scope, const BodyLookup& lookup,
                        std::set<std::pair<std::size_t, std::string>>& active) {
  std::optional<std::size_t> at = body_scope;
  const std::string* declared = nullptr;
  std::size_t found_scope = 0;
  for (; at && *at < lookup.body.scopes.size(); at = lookup.body.scopes[*at].parent) {
    const auto found = lookup.body.properties.find({*at, std::string(key)});
    if (found == lookup.body.properties.end()) continue;
    declared = &found->second;
    found_scope = *at;
    break;
  }
  if (!declared) return {.kind = Lookup::Kind::NotFound, .value = {}};
  // Each nesting step holds one key, so the set's size is the depth.
  if (active.size() >= less_variables::STATIC_LESS_RESOLUTION_DEPTH_LIMIT) return unsupported();
  const auto [held, inserted] = active.insert({found_scope, std::string(key)});
  if (!inserted) return unsupported();
  const auto answer = [&]() -> Lookup {
    const std::string_view value = trim(*declared);
    const auto references = variable_references_of(value);
    const auto properties =
        variable_references::collect_static_less_property_variable_references(value);
    if (!references || !properties) return unsupported();
    if (references->empty() && properties->empty()) {
      if (!safety::static_stylesheet_literal_value_is_safe(value)) return unsupported();
      return {.kind = Lookup::Kind::Found, .value = reduce(std::string(value))};
    }
    if (!splice_is_safe(value)) return unsupported();
    const auto& module = lookup.context.module;
    bool escaped = false;
    auto text = less_variables::splice_static_less_references(
        value, *references, escaped, module.memo,
        [&](const StaticStylesheetVariableReference& reference) {
          return bound_value(reference.name, lookup.scoped_values, lookup.context.outer_bindings,
                             lookup.call_scope, module);
        });
    if (!text) return unsupported();
    const auto nested =
        variable_references::collect_static_less_property_variable_references(*text);
    if (!nested) return unsupported();
    text = less_variables::splice_static_less_references(
        *text, *nested, escaped, nullptr,
        [&](const StaticStylesheetVariableReference& reference)
            -> std::optional<StaticLessValueText> {
          Lookup inner = property_by_name(reference.name, found_scope, lookup, active);
          if (inner.kind == Lookup::Kind::Found) {
            return StaticLessValueText{.text = std::move(inner.value)};
          }
          if (inner.kind == Lookup::Kind::Unsupported) return std::nullopt;
          less_variables::StaticLessActiveSet fresh;
          return less_variables::resolve_static_less_property_value_in_scope_with_position(
              reference.name, lookup.call_scope, module, fresh, reference.start);
        });
    // A property's value is text to print; an escape in it would need the
    // flag the lookup does not carry.
    if (!text || escaped) return unsupported();
    if (static_less_value_is_detached_ruleset_reference(*text, lookup.call_scope,
                                                        lookup.context.module.scopes,
                                                        lookup.context.module.detached_rulesets)) {
      return {.kind = Lookup::Kind::Found, .value = std::string(trim(*text))};
    }
    if (!safety::static_stylesheet_literal_value_is_safe(*text)) return unsupported();
    return {.kind = Lookup::Kind::Found, .value = reduce(std::move(*text))};
  }();
  active.erase(held);
  return answer;
}

}  // namespace

StaticLessMixinRenderContext make_static_less_mixin_render_context(
    std::string_view source, std::span<const model::StaticLessMixinDeclaration> declarations,
    less_variables::StaticLessLookupContext module, StaticLessBindings outer_bindings) {
  StaticLessMixinRenderContext context{.source = source,
                                       .mixin_declarations = declarations,
                                       .module = module,
                                       .outer_bindings = std::move(outer_bindings),
                                       .declarations_by_name = {}};
  for (std::size_t at = 0; at < declarations.size(); ++at) {
    context.declarations_by_name[names::canonical_static_less_mixin_name(declarations[at].name)]
        .push_back(at);
  }
  return context;
}

std::optional<StaticLessValueText> resolve_static_less_mixin_value_text_with_bindings(
    std::string_view value, const StaticLessBindings& bindings,
    const StaticLessBindings& outer_bindings, std::size_t scope,
    const less_variables::StaticLessLookupContext& module) {
  const auto references = variable_references_of(value);
  const auto properties =
      variable_references::collect_static_less_property_variable_references(value);
  if (!references || !properties) return std::nullopt;
  if (references->empty() && properties->empty()) {
    if (!safety::static_stylesheet_literal_value_is_safe(value)) return std::nullopt;
    return less_values::reduce_static_less_value_with_escape_flag(std::string(value));
  }
  if (!splice_is_safe(value)) return std::nullopt;
  bool escaped = false;
  auto text = less_variables::splice_static_less_references(
      value, *references, escaped, module.memo,
      [&](const StaticStylesheetVariableReference& reference) {
        return bound_value(reference.name, bindings, outer_bindings, scope, module);
      });
  if (!text) return std::nullopt;
  const auto spliced_properties =
      variable_references::collect_static_less_property_variable_references(*text);
  if (!spliced_properties) return std::nullopt;
  if (!spliced_properties->empty()) {
    less_variables::StaticLessActiveSet active;
    auto resolved = less_variables::resolve_static_less_property_value_text_with_position(
        *text, scope, module, active, 0);
    if (!resolved) return std::nullopt;
    escaped = escaped || resolved->escaped;
    text = std::move(resolved->text);
  }
  if (static_less_value_is_detached_ruleset_reference(*text, scope, module.scopes,
                                                      module.detached_rulesets)) {
    return StaticLessValueText{.text = std::string(trim(*text))};
  }
  if (!safety::static_stylesheet_literal_value_is_safe(*text)) return std::nullopt;
  // An escape spliced in is final: reducing again would read it as a word.
  if (escaped) return StaticLessValueText{.text = std::move(*text), .escaped = true};
  return less_values::reduce_static_less_value_with_escape_flag(std::move(*text));
}

std::optional<std::string> resolve_static_less_mixin_value_with_bindings(
    std::string_view value, const StaticLessBindings& bindings,
    const StaticLessBindings& outer_bindings, std::size_t scope,
    const less_variables::StaticLessLookupContext& module) {
  auto resolved = resolve_static_less_mixin_value_text_with_bindings(value, bindings,
                                                                     outer_bindings, scope, module);
  if (!resolved) return std::nullopt;
  return std::move(resolved->text);
}

bool static_less_value_is_detached_ruleset_reference(
    std::string_view value, std::size_t scope,
    std::span<const scopes::StaticStylesheetScope> scopes,
    std::span<const model::StaticLessDetachedRulesetDeclaration> declarations) {
  const std::string_view name = trim(value);
  return !declarations.empty() && name.starts_with('@') &&
         less_detached_rulesets::find_static_less_detached_ruleset_declaration(
             name, scope, scopes, declarations) != nullptr;
}

std::optional<std::vector<model::StaticLessMixinBodyLocalDeclaration>>
collect_static_less_mixin_body_local_declarations(std::string_view body) {
  const auto facts = zavel_parser::parse::collect_style_facts(body, StyleDialect::Less);
  const less_evaluation::StaticLessDynamicValues less;
  std::vector<model::StaticLessMixinBodyLocalDeclaration> locals;
  for (const auto& fact : facts.variables) {
    if (fact.kind != zavel_parser::facts::ParsedVariableFactKind::LessDeclaration ||
        variable_references::static_stylesheet_variable_reference_is_named_argument_label(
            body, fact.start, fact.end)) {
      continue;
    }
    auto declaration = declarations::extract_static_stylesheet_variable_declaration(
        body, fact.start, fact.end, StyleDialect::Less, true);
    if (!declaration || !safety::static_stylesheet_less_declaration_value_is_removal_safe(
                            declaration->value, less)) {
      return std::nullopt;
    }
    model::StaticLessMixinBodyLocalDeclaration local{.name = fact.name,
                                                     .value = std::move(declaration->value),
                                                     .ranges = {},
                                                     .position = fact.start};
    for (const auto& range : declaration->ranges) local.ranges.emplace_back(range.start, range.end);
    locals.push_back(std::move(local));
  }
  std::stable_sort(locals.begin(), locals.end(), [](const auto& left, const auto& right) {
    return left.position < right.position;
  });
  return locals;
}

std::optional<StaticLessBindings>
static_less_mixin_body_scoped_values(std::string_view body, std::size_t scope,
                                     const StaticLessBindings& bindings,
                                     const StaticLessMixinRenderContext& context) {
  const auto locals = collect_static_less_mixin_body_local_declarations(body);
  if (!locals) return std::nullopt;
  StaticLessBindings values = bindings;
  for (const auto& local : *locals) {
    auto value = resolve_static_less_mixin_value_text_with_bindings(
        local.value, values, context.outer_bindings, scope, context.module);
    if (!value) return std::nullopt;
    values[local.name] = std::move(*value);
  }
  return values;
}

StaticLessBodyPropertyValue
static_less_body_property_value(std::string_view body, std::string_view name,
                                const StaticLessBindings& scoped_values, std::size_t scope,
                                const StaticLessMixinRenderContext& context) {
  if (!safety::static_stylesheet_property_name_is_safe(name)) return unsupported();
  const auto tokens = zavel_parser::parse::tokenize(body, StyleDialect::Less).tokens;
  auto body_scopes = scopes::collect_static_stylesheet_scopes(body, StyleDialect::Less);
  if (!body_scopes) return unsupported();
  auto properties = declarations::collect_static_less_property_declarations_with_body_start(
      body, tokens, *body_scopes, true);
  if (!properties) return unsupported();
  const BodyProperties declared{.scopes = std::move(*body_scopes),
                                .properties = std::move(*properties)};
  std::set<std::pair<std::size_t, std::string>> active;
  return property_by_name("$" + std::string(name), 0,
                          BodyLookup{.body = declared,
                                     .scoped_values = scoped_values,
                                     .context = context,
                                     .call_scope = scope},
                          active);
}

std::optional<std::vector<std::pair<std::size_t, std::size_t>>>
collect_static_less_mixin_body_declaration_value_ranges(std::string_view text) {
  // A closing ";" after the text ends a last declaration written without
  // one; no range reaches past the text.
  const std::string closed = std::string(text) + ";";
  const auto tokens = zavel_parser::parse::tokenize(closed, StyleDialect::Less).tokens;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  bool statement_start = true;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const SyntaxKind kind = tokens[at].kind;
    if (tokens::is_static_stylesheet_trivia(kind)) continue;
    const bool starts = statement_start;
    statement_start = kind == SyntaxKind::Semicolon || kind == SyntaxKind::LeftBrace ||
                      kind == SyntaxKind::RightBrace;
    if (!starts || (kind != SyntaxKind::Ident && kind != SyntaxKind::CustomPropertyName)) continue;
    const std::size_t colon = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    if (colon >= tokens.size() || tokens[colon].kind != SyntaxKind::Colon) continue;
    const auto end =
        tokens::static_stylesheet_value_end_token_until(tokens, colon + 1, tokens.size());
    if (!end) return std::nullopt;
    const std::size_t start = tokens[colon].range.end;
    const std::size_t stop = std::min<std::size_t>(tokens[*end].range.start, text.size());
    const std::string_view value = text.substr(start, stop - start);
    const std::string_view trimmed = trim(value);
    const std::size_t offset = start + static_cast<std::size_t>(trimmed.data() - value.data());
    ranges.emplace_back(offset, offset + trimmed.size());
    at = *end;
    statement_start = true;
  }
  return ranges;
}

std::optional<std::string>
resolve_static_less_mixin_body_declaration_values(std::string_view text) {
  const auto ranges = collect_static_less_mixin_body_declaration_value_ranges(text);
  if (!ranges) return std::nullopt;
  std::vector<edits::StaticStylesheetEvaluationEdit> changes;
  for (const auto& [start, end] : *ranges) {
    const std::string_view value = text.substr(start, end - start);
    std::string reduced = reduce(std::string(value));
    if (reduced == value) continue;
    changes.push_back({.replacement = std::move(reduced), .start = start, .end = end});
  }
  return edits::apply_static_stylesheet_evaluation_edits(text, std::move(changes));
}

std::optional<std::string> apply_static_less_mixin_call_importance(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t semicolon = text.find(';'); semicolon != std::string_view::npos;
       semicolon = text.find(';', from)) {
    const std::string_view piece = trim(text.substr(from, semicolon - from));
    from = semicolon + 1;
    if (piece.empty()) continue;
    if (!value_eval::static_scss_bang_usage_is_comparison_only(piece)) return std::nullopt;
    if (!out.empty()) out += ' ';
    out.append(piece);
    out += " !important;";
  }
  if (!trim(text.substr(from)).empty()) return std::nullopt;
  return out;
}

std::optional<std::string>
static_less_mixin_arguments_value(const scss_argument_binding::StaticScssBoundArguments& bound) {
  std::string out;
  for (const auto& [name, value] : bound) {
    if (!safety::static_less_mixin_argument_value_is_safe(value)) return std::nullopt;
    if (!out.empty()) out += ' ';
    out += value;
  }
  return out;
}

}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_values
