/*
 * Records where one source declares its variables, mixins and functions, and answers what is known
 * about a name at an offset. A walk over the tokens builds the scope tree, from which the bindings
 * object derives the depth of each scope. Variable declarations are then pushed one by one with
 * their scope and indexed by name. A lookup finds the innermost scope at the offset, lists its
 * ancestors, and tests the scope of the latest binding against that list. Values pushed as text
 * are evaluated when first read, once per binding, so a name that is not asked for need not be
 * evaluated.
 */
#include "zavel-scss-eval/src/control_flow/lexical.hpp"

#include "green_tree/src/cursor.hpp"
#include "zavel-parser/src/cst.hpp"
#include "zavel-parser/src/facts/sass.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/header_values.hpp"
#include "zavel-scss-eval/src/control_flow/symbol_candidates.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

namespace zavel_scss_eval::control_flow::lexical {

namespace {

using zavel_abstract_value::AbstractCssValueV0;
using zavel_syntax::SyntaxKind;

// Opens a scope at every `{` and indent token and closes the innermost open
// one at every `}` and dedent token.
struct ScopeVisitor {
  std::vector<LexicalScssScope> scopes;
  // Indices into `scopes` of the scopes still open, innermost last. The root must be pushed before
  // the walk, since the code reads the last element without a test.
  std::vector<uint32_t> open;
  bool balanced = true;

  bool enter(const green_tree::CursorNode&) { return true; }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken& token) {
    const SyntaxKind kind = zavel_syntax::from_raw(token.green.kind());
    if (kind == SyntaxKind::LeftBrace || kind == SyntaxKind::SassIndent) {
      // A scope begins behind its opening token and provisionally ends with the source, until its
      // closing token is met. Scopes are appended as they open, so a parent has a lower index than
      // its children and the starts ascend, which the constructor and the binary search rely on.
      scopes.push_back({.parent = open.back(), .start = token.end, .end = scopes.front().end});
      open.push_back(static_cast<uint32_t>(scopes.size() - 1));
    } else if (kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassDedent) {
      // The root stays open: a closing token that would close it has no
      // opening one.
      if (open.size() == 1) {
        // Records the failure as well as ending the walk: the root alone is still open here, which
        // would otherwise look like a balanced source.
        balanced = false;
        return false;
      }
      // The closing token is left outside. With "{" at 1 and "}" at 3, the scope runs from 2 up to
      // but not including 3.
      scopes[open.back()].end = token.start;
      open.pop_back();
    }
    return true;
  }
};

// Gives three answers. No declaration at all is a definite no, one at or before the offset is a
// yes, and one that only comes later is undecided. With a first position of 30, offset 30 gives
// yes and offset 20 gives no answer.
ExistenceAnswer existence_from_first_position(std::optional<uint32_t> first_position,
                                              uint32_t offset) {
  if (!first_position) return false;
  if (*first_position <= offset) return true;
  return std::nullopt;
}

// The scopes of a parsed source, and the parts of its SCSS variable
// declarations in document order.
struct LexicalSource {
  std::optional<std::vector<LexicalScssScope>> scopes;
  std::vector<symbol_candidates::VariableDeclarationParts> declarations;
};

LexicalSource read_lexical_source(std::string_view source,
                                  const zavel_parser::parse::ParseResult& parse) {
  LexicalSource read{.scopes = collect_lexical_scss_scopes_from_cst(
                         static_cast<uint32_t>(source.size()), parse.syntax()->root()),
                     .declarations = {}};
  // Without scopes no declaration can be placed, so the list stays empty and the callers test
  // `scopes` alone.
  if (!read.scopes) return read;
  const zavel_parser::cst::ParsedCst cst = parse.cst();
  for (const zavel_parser::cst::VariableDeclarationCstNode& node : cst.variable_declarations()) {
    const green_tree::SyntaxNode syntax = node.syntax();
    // The tree lists variable declarations of other kinds too; only the SCSS kind is kept.
    if (zavel_syntax::from_raw(syntax.kind()) != SyntaxKind::ScssVariableDeclaration) continue;
    if (auto parts = symbol_candidates::cst_variable_declaration_parts(source, syntax)) {
      read.declarations.push_back(std::move(*parts));
    }
  }
  return read;
}

// The mixin and function declarations of a parsed source, in the order of
// their symbol facts.
std::vector<LexicalScssCallableDeclaration>
collect_callable_declarations(std::string_view source,
                              const zavel_parser::parse::ParseResult& parse) {
  using zavel_parser::facts::ParsedSassSymbolFactKind;
  std::vector<LexicalScssCallableDeclaration> callables;
  for (const auto& fact :
       zavel_parser::facts::sass::collect_sass_symbol_facts_from_cst(source, parse)) {
    if (fact.kind != ParsedSassSymbolFactKind::MixinDeclaration &&
        fact.kind != ParsedSassSymbolFactKind::FunctionDeclaration) {
      continue;
    }
    // Names are stored in canonical form because the lookup canonicalises the name it is asked
    // for.
    callables.push_back(
        {.name = static_stylesheet::variables::canonical_scss_callable_name(fact.name),
         .position = fact.start,
         .is_mixin = fact.kind == ParsedSassSymbolFactKind::MixinDeclaration});
  }
  return callables;
}

}  // namespace

// The scopes are fixed from here on, and the constructor derives the tables that the lookups
// depend on. Bindings are pushed afterwards.
LexicalScssBindings::LexicalScssBindings(std::vector<LexicalScssScope> scopes,
                                         std::vector<LexicalScssCallableDeclaration> callables)
    : scopes_(std::move(scopes)), callables_(std::move(callables)) {
  scope_depths_.reserve(scopes_.size());
  for (std::size_t index = 0; index < scopes_.size(); ++index) {
    const std::optional<uint32_t> parent = scopes_[index].parent;
    assert((!parent || *parent < index) && "a scope's parent comes before it");
    // Reads the depth of the parent from the same vector, which works only because parents come
    // first. The root gets 0, its direct children 1.
    scope_depths_.push_back(parent ? scope_depths_[*parent] + 1 : 0);
  }
  for (const LexicalScssCallableDeclaration& callable : callables_) {
    auto& first_positions = callable.is_mixin ? first_mixin_positions_ : first_function_positions_;
    const auto [entry, inserted] = first_positions.try_emplace(callable.name, callable.position);
    // Keeps the smallest position per name, so the result does not depend on the order of the
    // declarations. Mixins and functions have separate maps and may share a name.
    if (!inserted) entry->second = std::min(entry->second, callable.position);
  }
}

// Takes a value that is already evaluated. The bindings, their texts and their once flags grow
// together in both push methods, because one index is used to read all three.
void LexicalScssBindings::push(std::string_view name, uint32_t position, uint32_t scope_index,
                               AbstractCssValueV0 value) {
  bindings_.push_back({.value = std::move(value),
                       .name = static_stylesheet::variables::canonical_scss_variable_name(name),
                       .position = position,
                       .scope_index = scope_index});
  value_texts_.emplace_back();
  // Uses up the flag right away with an empty call. Otherwise the first read would evaluate the
  // empty text and overwrite the value given here.
  std::call_once(valued_once_->emplace_back(), [] {});
  index_binding(static_cast<uint32_t>(bindings_.size() - 1));
}

// Stores the text only. The value stays a placeholder and the flag unused until `binding_value` is
// called for this index.
void LexicalScssBindings::push_value_text(std::string_view name, uint32_t position,
                                          uint32_t scope_index, std::string value_text) {
  bindings_.push_back({.value = {},
                       .name = static_stylesheet::variables::canonical_scss_variable_name(name),
                       .position = position,
                       .scope_index = scope_index});
  value_texts_.push_back(std::move(value_text));
  valued_once_->emplace_back();
  index_binding(static_cast<uint32_t>(bindings_.size() - 1));
}

// Fills in the value on first read although the method is const. Concurrent readers of one binding
// wait for a single evaluation. Only the text is evaluated, so a variable mentioned in it is not
// looked up in these bindings. The returned reference points into a vector and lasts only until
// the next push.
const AbstractCssValueV0& LexicalScssBindings::binding_value(uint32_t index) const {
  std::call_once((*valued_once_)[index], [&] {
    bindings_[index].value = header_values::static_scss_header_abstract_value(value_texts_[index]);
  });
  return bindings_[index].value;
}

const std::vector<LexicalScssBinding>& LexicalScssBindings::bindings() const {
  // The caller gets the vector itself and reads the values directly, so each one has to be
  // evaluated before it is handed out.
  for (std::size_t index = 0; index < bindings_.size(); ++index) {
    binding_value(static_cast<uint32_t>(index));
  }
  return bindings_;
}

// Maintains two views per name: the first position in each scope, which answers whether a variable
// exists, and a list sorted by position, which finds its latest binding.
void LexicalScssBindings::index_binding(uint32_t binding_index) {
  const uint32_t position = bindings_[binding_index].position;
  const uint32_t scope_index = bindings_[binding_index].scope_index;
  NameIndex& index = names_[bindings_[binding_index].name];

  const auto [scope_entry, inserted] =
      index.first_position_by_scope.try_emplace(scope_index, position);
  if (!inserted) scope_entry->second = std::min(scope_entry->second, position);

  // Bindings usually come in document order and land at the end; one pushed
  // before the last position shifts the entries after it, whose latest
  // binding index becomes the new one, the greatest so far.
  std::vector<PositionedBinding>& entries = index.by_position;
  // Searching for the upper bound puts a binding after those at the same position, so the one
  // pushed later wins.
  const auto at = std::ranges::upper_bound(entries, position, {}, &PositionedBinding::position);
  const uint32_t latest_before = at == entries.begin() ? 0 : std::prev(at)->latest_binding_index;
  const auto inserted_at =
      entries.insert(at, {.position = position,
                          .binding_index = binding_index,
                          .latest_binding_index = std::max(latest_before, binding_index)});
  // With binding 0 at position 10 and binding 1 at 30, pushing binding 2 at 20 gives the latest
  // indices 0, 2 and 2. A lookup at offset 35 then finds binding 2: the order of pushing decides,
  // not the position.
  for (auto later = std::next(inserted_at); later != entries.end(); ++later) {
    later->latest_binding_index = binding_index;
  }
}

std::optional<uint32_t> LexicalScssBindings::innermost_scope_at(uint32_t offset) const {
  // Scopes start in index order. The last one starting at or before the
  // offset lies inside every scope of lower index that covers the offset,
  // so the innermost covering scope is it or its nearest covering ancestor.
  const auto after = std::ranges::upper_bound(scopes_, offset, {}, &LexicalScssScope::start);
  if (after == scopes_.begin()) return std::nullopt;
  // Take scopes of 0 to 100, 10 to 50 and 20 to 30, each inside the one before. For offset 40 the
  // search lands on the third, which has ended, and the loop moves on to the second. Ends are
  // exclusive, so offset 100 leaves even the root and gives none.
  std::optional<uint32_t> scope = static_cast<uint32_t>(after - scopes_.begin() - 1);
  while (scope && offset >= scopes_[*scope].end) scope = scopes_[*scope].parent;
  return scope;
}

// The result is indexed by depth, with the root at 0 and `scope` itself last. Whether another
// scope encloses this one then takes a single comparison at that scope's depth.
std::vector<uint32_t> LexicalScssBindings::scope_chain(uint32_t scope) const {
  std::vector<uint32_t> chain(scope_depths_[scope] + 1);
  for (std::optional<uint32_t> at = scope; at; at = scopes_[*at].parent) {
    chain[scope_depths_[*at]] = *at;
  }
  return chain;
}

// Expects a canonical name and does not convert it. Null means that no binding of that name was
// ever pushed.
const LexicalScssBindings::NameIndex*
LexicalScssBindings::name_index(std::string_view canonical_name) const {
  const auto found = names_.find(canonical_name);
  return found == names_.end() ? nullptr : &found->second;
}

// Null means no binding at or before the offset. Otherwise the latest one counts, whatever its
// scope: if that scope does not enclose the offset, the answer is top and no older binding is
// tried. After "$gap: 1" and a later "$gap: 2" inside an @if that has closed, the result is top,
// since SCSS lets such a block assign the outer variable.
const AbstractCssValueV0* LexicalScssBindings::visible_value(const NameIndex& index,
                                                             std::span<const uint32_t> chain,
                                                             uint32_t offset) const {
  // Static, because the method returns its address.
  static const AbstractCssValueV0 TOP{AbstractCssValueV0::Top{}};
  const auto after =
      std::ranges::upper_bound(index.by_position, offset, {}, &PositionedBinding::position);
  if (after == index.by_position.begin()) return nullptr;
  const uint32_t binding_index = std::prev(after)->latest_binding_index;
  const uint32_t binding_scope = bindings_[binding_index].scope_index;
  // The first two tests guard the indexing in those after them: a pushed scope index may lie past
  // the scopes, and a scope deeper than the chain cannot enclose the offset.
  const bool encloses_offset = binding_scope < scopes_.size() &&
                               scope_depths_[binding_scope] < chain.size() &&
                               chain[scope_depths_[binding_scope]] == binding_scope;
  return encloses_offset ? &binding_value(binding_index) : &TOP;
}

static_stylesheet::variables::ScssVariableBindings
LexicalScssBindings::visible_at(uint32_t offset) const {
  static_stylesheet::variables::ScssVariableBindings visible;
  const std::optional<uint32_t> scope = innermost_scope_at(offset);
  if (!scope) return visible;
  const std::vector<uint32_t> chain = scope_chain(*scope);
  for (const auto& [name, index] : names_) {
    if (const AbstractCssValueV0* value = visible_value(index, chain, offset)) {
      // The position is only a hint: a wrong one would cost time but not change the result. A
      // binding in a closed scope is entered as top, not left out.
      visible.emplace_hint(visible.end(), name, *value);
    }
  }
  return visible;
}

// Does the same for the given names only, so the values of other variables are not evaluated.
// Names without a binding up to the offset are missing from the result.
static_stylesheet::variables::ScssVariableBindings
LexicalScssBindings::visible_at(uint32_t offset, std::span<const std::string> names) const {
  static_stylesheet::variables::ScssVariableBindings visible;
  const std::optional<uint32_t> scope = innermost_scope_at(offset);
  if (!scope) return visible;
  const std::vector<uint32_t> chain = scope_chain(*scope);
  for (const std::string& name : names) {
    std::string canonical = static_stylesheet::variables::canonical_scss_variable_name(name);
    const NameIndex* index = name_index(canonical);
    if (index == nullptr) continue;
    if (const AbstractCssValueV0* value = visible_value(*index, chain, offset)) {
      // Two spellings with the same canonical name end up in one entry.
      visible.insert_or_assign(std::move(canonical), *value);
    }
  }
  return visible;
}

// Takes the smallest first position over all the given scopes, so their order does not matter.
// Scopes without a binding of the name are skipped.
ExistenceAnswer LexicalScssBindings::existence_in_scopes(const NameIndex& index,
                                                         std::span<const uint32_t> scopes,
                                                         uint32_t offset) {
  std::optional<uint32_t> first_position;
  for (const uint32_t scope : scopes) {
    const auto found = index.first_position_by_scope.find(scope);
    if (found == index.first_position_by_scope.end()) continue;
    first_position = std::min(first_position.value_or(found->second), found->second);
  }
  return existence_from_first_position(first_position, offset);
}

ExistenceAnswer LexicalScssBindings::global_variable_metadata_exists(std::string_view name,
                                                                     uint32_t offset) const {
  const NameIndex* index =
      name_index(static_stylesheet::variables::canonical_scss_variable_name(name));
  if (index == nullptr) return false;
  // The root scope has index 0, because collecting the scopes starts with it.
  constexpr std::array<uint32_t, 1> ROOT{0};
  return existence_in_scopes(*index, ROOT, offset);
}

ExistenceAnswer LexicalScssBindings::visible_variable_metadata_exists(std::string_view name,
                                                                      uint32_t offset) const {
  const std::optional<uint32_t> scope = innermost_scope_at(offset);
  // An offset outside each scope gives no answer, which differs from the definite no for a name
  // that was never bound.
  if (!scope) return std::nullopt;
  const NameIndex* index =
      name_index(static_stylesheet::variables::canonical_scss_variable_name(name));
  if (index == nullptr) return false;
  return existence_in_scopes(*index, scope_chain(*scope), offset);
}

ExistenceAnswer LexicalScssBindings::visible_callable_metadata_exists(ScssCallableKind kind,
                                                                      std::string_view name,
                                                                      uint32_t offset) const {
  const auto& first_positions =
      kind == ScssCallableKind::Mixin ? first_mixin_positions_ : first_function_positions_;
  const auto found =
      first_positions.find(static_stylesheet::variables::canonical_scss_callable_name(name));
  // The scope of the declaration plays no part here, only its first position. A declaration that
  // comes later is treated like none at all.
  if (found != first_positions.end() && found->second <= offset) return true;
  return std::nullopt;
}

std::optional<std::vector<LexicalScssScope>>
collect_lexical_scss_scopes_from_cst(uint32_t source_length, const green_tree::SyntaxNode& root) {
  ScopeVisitor visitor;
  visitor.scopes.push_back({.parent = std::nullopt, .start = 0, .end = source_length});
  visitor.open.push_back(0);
  green_tree::TreeCursor cursor(root.tree().token_texts());
  cursor.walk(root.green(), root.text_range().start, visitor);
  // Two cases fail: a closing token without an opening one, which stopped the walk, and an opening
  // one that was never closed. A source with a single "{" ends with two scopes open and gives
  // none.
  if (!visitor.balanced || visitor.open.size() != 1) return std::nullopt;
  // The explicit move avoids a copy, since a member of a local object is not moved on return by
  // itself.
  return std::move(visitor.scopes);
}

LexicalScssBindings collect_lexical_scss_bindings(std::string_view source,
                                                  zavel_syntax::StyleDialect dialect) {
  return collect_lexical_scss_bindings(source, zavel_parser::parse::parse_only(source, dialect));
}

LexicalScssBindings collect_lexical_scss_bindings(std::string_view source,
                                                  const zavel_parser::parse::ParseResult& parse,
                                                  bool read_callables) {
  LexicalSource read = read_lexical_source(source, parse);
  // Without balanced scopes the bindings stay empty altogether, callables included.
  if (!read.scopes) return {};
  std::vector<LexicalScssCallableDeclaration> callables;
  // When this is skipped, queries about mixins and functions get no answer, which is not a no.
  if (read_callables) callables = collect_callable_declarations(source, parse);
  LexicalScssBindings bindings(std::move(*read.scopes), std::move(callables));
  for (symbol_candidates::VariableDeclarationParts& declaration : read.declarations) {
    // A declaration without value text adds no binding, so existence queries do not see it either.
    if (declaration.value_text.empty()) continue;
    // The start of the name decides the scope. Declarations arrive in document order, so the index
    // normally only appends.
    const std::optional<uint32_t> scope = bindings.innermost_scope_at(declaration.name_start);
    assert(scope && "the root scope covers every token");
    bindings.push_value_text(declaration.name, declaration.name_start, *scope,
                             std::move(declaration.value_text));
  }
  return bindings;
}

std::vector<ScssGlobalVariableDeclaration>
collect_scss_global_variable_declarations(std::string_view source,
                                          zavel_syntax::StyleDialect dialect) {
  return collect_scss_global_variable_declarations(
      source, zavel_parser::parse::parse_only(source, dialect));
}

std::vector<ScssGlobalVariableDeclaration>
collect_scss_global_variable_declarations(std::string_view source,
                                          const zavel_parser::parse::ParseResult& parse) {
  LexicalSource read = read_lexical_source(source, parse);
  if (!read.scopes) return {};
  // Built only for its scope search; no binding is pushed into it.
  const LexicalScssBindings scopes(std::move(*read.scopes), {});
  std::vector<ScssGlobalVariableDeclaration> declarations;
  for (const symbol_candidates::VariableDeclarationParts& declaration : read.declarations) {
    // A missing scope also compares unequal to 0 and is skipped. Declarations without a value text
    // are kept here, unlike in the bindings.
    if (scopes.innermost_scope_at(declaration.name_start) != 0u) continue;
    declarations.push_back(
        {.name = static_stylesheet::variables::canonical_scss_variable_name(declaration.name),
         .position = declaration.name_start});
  }
  return declarations;
}

ExistenceAnswer
scss_global_variable_metadata_exists(std::string_view name, uint32_t offset,
                                     std::span<const ScssGlobalVariableDeclaration> declarations) {
  const std::string canonical = static_stylesheet::variables::canonical_scss_variable_name(name);
  std::optional<uint32_t> first_position;
  for (const ScssGlobalVariableDeclaration& declaration : declarations) {
    // Only the name asked for is converted above; the declarations must already hold canonical
    // names, as those collected above do.
    if (declaration.name != canonical) continue;
    first_position = std::min(first_position.value_or(declaration.position), declaration.position);
  }
  return existence_from_first_position(first_position, offset);
}

// A plain search in the lowered text, so "Meta.Mixin-Exists(" matches, and so does a mention
// inside a quoted string. A true result therefore means only that a call may be there.
bool static_scss_metadata_exists_call_may_need_resolution(std::string_view text) {
  // The names without "meta." are suffixes of those with it, and
  // "variable-exists(" is one of "global-variable-exists(", so these three
  // cover all eight spellings.
  constexpr std::array<std::string_view, 3> CALL_OPENINGS{"function-exists(", "mixin-exists(",
                                                          "variable-exists("};
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(), [](char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
  });
  return std::ranges::any_of(CALL_OPENINGS, [&](std::string_view opening) {
    return lowered.find(opening) != std::string::npos;
  });
}

}  // namespace zavel_scss_eval::control_flow::lexical
