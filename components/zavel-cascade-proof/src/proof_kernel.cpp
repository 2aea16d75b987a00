/*
 * Validates, compares, instantiates and hashes the terms and patterns of rewrite rules, and
 * reports validation failures as rejections made of a site and a kind. Trees are walked with an
 * explicit stack instead of recursion, so deep nesting does not exhaust the call stack. Where
 * order shows in a path or digest, arguments are pushed in reverse so that the first is popped
 * first. An issuance token stores digests of two terms and a catalog, and its match methods
 * recompute them, so changing a byte layout here stops earlier tokens from matching.
 */
#include "zavel-cascade-proof/src/proof_kernel.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

namespace zavel_cascade_proof::proof_kernel {

using zavel_cascade::model::CascadeValue;

namespace {

using Kind = CertificateRejectionKindV0;

// Terms and patterns share one shape: a variant whose `Apply` alternative
// holds the children. These walks serve both, each with its own stack.

template <class Tree> const std::vector<Tree>* children_of(const Tree& tree) {
  // Null means a leaf. An apply without arguments gives a pointer to an empty vector instead, so
  // callers can tell the two apart.
  const auto* apply = std::get_if<typename Tree::Apply>(&tree.node);
  return apply ? &apply->arguments : nullptr;
}

// Moves every descendant into a flat list before it is freed, so no
// destructor ever sees a child that still has children of its own.
template <class Tree> void release_children(Tree& tree) {
  auto* apply = std::get_if<typename Tree::Apply>(&tree.node);
  if (apply == nullptr || apply->arguments.empty()) {
    return;
  }
  std::vector<Tree> pending = std::move(apply->arguments);
  apply->arguments.clear();
  while (!pending.empty()) {
    // `last` is destroyed at the end of each round, after its children have moved to `pending`.
    // Its own destructor calls this function again, finds no arguments and returns at once, so
    // destructor calls do not nest with the depth of the tree.
    Tree last = std::move(pending.back());
    pending.pop_back();
    if (auto* inner = std::get_if<typename Tree::Apply>(&last.node)) {
      for (Tree& argument : inner->arguments) {
        pending.push_back(std::move(argument));
      }
      inner->arguments.clear();
    }
  }
}

// Children are sized before they are queued, so the queued pointers stay put.
template <class Tree> void copy_tree(Tree& target, const Tree& source) {
  std::vector<std::pair<Tree*, const Tree*>> pending{{&target, &source}};
  while (!pending.empty()) {
    // Named, not bound: a lambda below captures them.
    Tree* const to = pending.back().first;
    const Tree* const from = pending.back().second;
    pending.pop_back();
    const auto* apply = std::get_if<typename Tree::Apply>(&from->node);
    if (apply == nullptr) {
      std::visit(
          [&](const auto& leaf) {
            using Leaf = std::decay_t<decltype(leaf)>;
            // `std::visit` instantiates this lambda for Apply too, though an apply never gets here
            // at run time. The test keeps a whole-subtree assignment from being compiled in, which
            // would bring back the recursion this loop avoids.
            if constexpr (!std::is_same_v<Leaf, typename Tree::Apply>) {
              to->node = leaf;
            }
          },
          from->node);
      continue;
    }
    auto& copy = to->node.template emplace<typename Tree::Apply>();
    copy.operator_name = apply->operator_name;
    copy.arguments.resize(apply->arguments.size());
    for (size_t index = 0; index < apply->arguments.size(); ++index) {
      pending.emplace_back(&copy.arguments[index], &apply->arguments[index]);
    }
  }
}

// Same alternative, same text or name, and for an apply the same operator and
// argument count; the arguments themselves are not looked at.
template <class Tree> bool same_node(const Tree& left, const Tree& right) {
  // This test must come first: `std::get<Node>` below throws when the right side holds another
  // alternative.
  if (left.node.index() != right.node.index()) {
    return false;
  }
  return std::visit(
      [&](const auto& left_node) {
        using Node = std::decay_t<decltype(left_node)>;
        const auto& right_node = std::get<Node>(right.node);
        if constexpr (std::is_same_v<Node, typename Tree::Apply>) {
          return left_node.operator_name == right_node.operator_name &&
                 left_node.arguments.size() == right_node.arguments.size();
        } else {
          return left_node == right_node;
        }
      },
      left.node);
}

// Walks two trees together, pre-order, arguments left to right, keeping one
// shared path so deep trees cost linear time. Returns the path of the first
// pair `same_node` rejects, or nothing when the trees are equal.
template <class Tree>
std::optional<std::vector<uint32_t>> first_mismatch(const Tree& left, const Tree& right) {
  // One entry per pair still to compare. It stores only depth and last index, because the rest of
  // the path can be recovered from the shared `path` when the entry is popped.
  struct Pending {
    const Tree* left;
    const Tree* right;
    size_t depth;  // length of the node's path
    uint32_t index;
  };
  std::vector<Pending> pending{{&left, &right, 0, 0}};
  std::vector<uint32_t> path;
  while (!pending.empty()) {
    const Pending next = pending.back();
    pending.pop_back();
    if (next.depth > 0) {
      // Cuts the path back to the parent's and adds this node's index. After a visit to path 0,1
      // the sibling at depth 1 with index 1 shrinks the path to length 0 and then makes it 1.
      // Pre-order guarantees that the parent's part is still in place.
      path.resize(next.depth - 1);
      path.push_back(next.index);
    }
    if (!same_node(*next.left, *next.right)) {
      return path;
    }
    const auto* left_children = children_of(*next.left);
    if (left_children == nullptr) {
      continue;
    }
    // `same_node` has already confirmed that both nodes are applies with equal argument counts, so
    // this dereference and the indexing below stay in range.
    const auto& right_children = *children_of(*next.right);
    // Testing before decrementing lets an unsigned index run from the last argument down to 0 and
    // stop there, and an empty list skips the loop.
    for (size_t index = left_children->size(); index-- > 0;) {
      pending.push_back({&(*left_children)[index], &right_children[index], next.depth + 1,
                         static_cast<uint32_t>(index)});
    }
  }
  return std::nullopt;
}

CertificateRejectionV0 reject(RewriteFailureSiteV0 site, Kind::Variant kind) {
  return CertificateRejectionV0::make(std::move(site), Kind{std::move(kind)});
}

// The result converts to any `tl::expected` with this error type, so the same helper serves
// `KernelCheck` and `KernelResult` functions.
tl::unexpected<CertificateRejectionV0> fail(RewriteFailureSiteV0 site, Kind::Variant kind) {
  return tl::make_unexpected(reject(std::move(site), std::move(kind)));
}

// The bounded pre-order walk shared by term and pattern validation: depth and
// node limits first, then `visit` for the node; the arguments of an apply are
// arity-checked and queued. `site_at` gives the site for a term path.
template <class Tree, class SiteAt, class Visit>
KernelCheck validate_tree(const Tree& root, const RewriteOperatorMapV0& operators,
                          const SiteAt& site_at, const Visit& visit) {
  // Unlike the entries in `first_mismatch`, each one owns its full path, ready to be handed to
  // `site_at`.
  struct Pending {
    const Tree* node;
    uint32_t depth;
    std::vector<uint32_t> path;
  };
  std::vector<Pending> pending;
  // The root counts as depth 1 and has an empty path, so a lone leaf has depth 1, not 0.
  pending.push_back({&root, 1, {}});
  uint32_t visited = 0;
  while (!pending.empty()) {
    Pending next = std::move(pending.back());
    pending.pop_back();
    ++visited;
    // Both limits are inclusive: a node at exactly `MAX_TERM_DEPTH` passes, and so does the node
    // that brings the count to `MAX_TERM_NODES`. The check comes before `visit`, so a node that
    // breaks a limit is reported for that and not for its content.
    if (next.depth > MAX_TERM_DEPTH || visited > MAX_TERM_NODES) {
      return fail(site_at(std::move(next.path)), Kind::TermLimitExceeded{});
    }
    if (auto failure = visit(*next.node, next.path); !failure) {
      return failure;
    }
    const auto* apply = std::get_if<typename Tree::Apply>(&next.node->node);
    if (apply == nullptr) {
      continue;
    }
    // Arity is checked before the arguments are queued. A bad operator is therefore reported ahead
    // of problems beneath it, and the number of entries added per node is bounded by the
    // operator's declared arity.
    if (auto arity = validate_operator_arity(apply->operator_name, apply->arguments.size(),
                                             operators, site_at(next.path));
        !arity) {
      return arity;
    }
    for (size_t index = apply->arguments.size(); index-- > 0;) {
      std::vector<uint32_t> path = next.path;
      path.push_back(static_cast<uint32_t>(index));
      pending.push_back({&apply->arguments[index], next.depth + 1, std::move(path)});
    }
  }
  return {};
}

// Nodes of `term`, counting no further than `cap`.
uint32_t count_nodes_up_to(const RewriteTermV0& term, uint32_t cap) {
  // The result never exceeds `cap`, so reaching it means "at least this many". With a cap of 3, a
  // term of five nodes and a term of three both give 3.
  std::vector<const RewriteTermV0*> pending{&term};
  uint32_t count = 0;
  while (!pending.empty() && count < cap) {
    const RewriteTermV0* next = pending.back();
    pending.pop_back();
    ++count;
    if (const auto* children = children_of(*next)) {
      for (const RewriteTermV0& child : *children) {
        pending.push_back(&child);
      }
    }
  }
  return count;
}

uint32_t saturating_add(uint32_t left, uint32_t right) {
  // The comparison is done by subtraction because `left + right` could wrap. With `left` at
  // UINT32_MAX - 1 and `right` at 3, the room left is 1, so the result stays at UINT32_MAX.
  return right > UINT32_MAX - left ? UINT32_MAX : left + right;
}

}  // namespace

RewriteTermV0::RewriteTermV0(const RewriteTermV0& other) { copy_tree(*this, other); }

RewriteTermV0& RewriteTermV0::operator=(const RewriteTermV0& other) {
  if (this != &other) {
    // The full copy is made before `*this` changes. That keeps assignment from one of this term's
    // own subtrees correct, since the source is still alive while it is read, and a failed
    // allocation during the copy leaves the old value in place.
    RewriteTermV0 copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Runs before the implicit destruction of `node`, which would otherwise recurse once per level of
// nesting.
RewriteTermV0::~RewriteTermV0() { release_children(*this); }

bool RewriteTermV0::operator==(const RewriteTermV0& other) const {
  return !first_mismatch(*this, other).has_value();
}

RewritePatternV0::RewritePatternV0(const RewritePatternV0& other) { copy_tree(*this, other); }

RewritePatternV0& RewritePatternV0::operator=(const RewritePatternV0& other) {
  if (this != &other) {
    // Copies first for the same reasons as the term assignment: the source may be a subtree of
    // this pattern.
    RewritePatternV0 copy(other);
    *this = std::move(copy);
  }
  return *this;
}

RewritePatternV0::~RewritePatternV0() { release_children(*this); }

bool RewritePatternV0::operator==(const RewritePatternV0& other) const {
  return !first_mismatch(*this, other).has_value();
}

// These spellings are hashed into the catalog digest, so changing one changes the digest of every
// catalog with a rule that uses it.
std::string_view side_condition_name_v0(RewriteSideConditionKindV0 kind) {
  switch (kind) {
  case RewriteSideConditionKindV0::NoSideCondition:
    return "noSideCondition";
  case RewriteSideConditionKindV0::CascadeWinnerEquality:
    return "cascadeWinnerEquality";
  case RewriteSideConditionKindV0::ComputedValueEquality:
    return "computedValueEquality";
  case RewriteSideConditionKindV0::SourceMapTrace:
    return "sourceMapTrace";
  case RewriteSideConditionKindV0::TokenOwnershipSeparability:
    return "tokenOwnershipSeparability";
  case RewriteSideConditionKindV0::TransformIndependence:
    return "transformIndependence";
  }
  // Reached only for a value outside the enumerators listed above. When NDEBUG disables the
  // assert, the caller gets an empty view.
  assert(false && "every side-condition kind has a name");
  return {};
}

// For failures inside a rule's own pattern: the path is relative to that pattern, and the
// certificate path stays empty because no certificate step is involved.
RewriteFailureSiteV0 RewriteFailureSiteV0::rule_site(std::string rule_name,
                                                     std::vector<uint32_t> term_path) {
  return {.certificate_path = {},
          .term_path = std::move(term_path),
          .rule = std::move(rule_name),
          .location = RewriteFailureLocationV0::Catalog};
}

// The counterpart for a failed side condition: it points at a step in the certificate and names
// the rule, with an empty term path because the condition belongs to the step as a whole.
RewriteFailureSiteV0 side_condition_site_v0(std::vector<uint32_t> certificate_path,
                                            std::string rule_name) {
  return {.certificate_path = std::move(certificate_path),
          .term_path = {},
          .rule = std::move(rule_name),
          .location = RewriteFailureLocationV0::Certificate};
}

bool CertificateRejectionV0::operator==(const CertificateRejectionV0& other) const {
  // Two nulls, or two pointers to the same object, are equal without looking at the contents. If
  // just one is null the result is false, and the null tests run before either pointer is
  // dereferenced.
  const auto same = [](const auto& left, const auto& right) {
    return left == right || (left && right && *left == *right);
  };
  return same(site, other.site) && same(kind, other.kind);
}

// Both parts are placed behind shared pointers to const, so they can be shared between rejections
// without one holder changing what another sees.
CertificateRejectionV0 CertificateRejectionV0::make(RewriteFailureSiteV0 site,
                                                    CertificateRejectionKindV0 kind) {
  return {std::make_shared<const RewriteFailureSiteV0>(std::move(site)),
          std::make_shared<const CertificateRejectionKindV0>(std::move(kind))};
}

// Adds the message to the step, rule and transforms already stored here. The stored values are
// copied and not moved, so one object can be called again for another message.
CertificateRejectionV0 TransformIndependenceRejectionV0::operator()(std::string message) const {
  return reject(
      side_condition_site_v0(certificate_path, rule),
      Kind::TransformIndependenceViolation{std::move(message), left_transform, right_transform});
}

CertificateRejectionV0 TokenOwnershipRejectionV0::operator()(std::string message) const {
  return reject(side_condition_site_v0(certificate_path, rule),
                Kind::TokenOwnershipViolation{std::move(message), emitted_token});
}

KernelCheck validate_schema(std::string_view schema_version, RewriteFailureLocationV0 location) {
  if (schema_version == SCHEMA_VERSION) {
    return {};
  }
  // Only the location is set in the site, since the mismatch concerns the whole document and not a
  // node. The expected version comes first in the kind, then the one received.
  return fail({.location = location}, Kind::SchemaVersionMismatch{std::string(SCHEMA_VERSION),
                                                                  std::string(schema_version)});
}

// The operator must be in the map and the count must match exactly, so too many arguments fail
// just as too few do. If `selectorIs` is mapped to 1, an apply with two arguments gives an
// ArityMismatch holding 1, then 2. An unknown operator is reported before any count is compared.
KernelCheck validate_operator_arity(std::string_view operator_name, uint64_t argument_count,
                                    const RewriteOperatorMapV0& operators,
                                    const RewriteFailureSiteV0& site) {
  const auto found = operators.find(operator_name);
  if (found == operators.end()) {
    return fail(site, Kind::UnknownOperator{std::string(operator_name)});
  }
  if (found->second != argument_count) {
    return fail(site,
                Kind::ArityMismatch{std::string(operator_name), found->second, argument_count});
  }
  return {};
}

KernelCheck validate_term(const RewriteTermV0& term, RewriteFailureLocationV0 location,
                          const std::vector<uint32_t>& certificate_path,
                          const RewriteOperatorMapV0& operators) {
  // Captures by reference, which holds because `validate_tree` uses it only during this call. Each
  // site copies the certificate path, since one walk may ask for many sites.
  const auto site_at = [&](std::vector<uint32_t> term_path) {
    return RewriteFailureSiteV0{.certificate_path = certificate_path,
                                .term_path = std::move(term_path),
                                .location = location};
  };
  return validate_tree(
      term, operators, site_at,
      [](const RewriteTermV0&, const std::vector<uint32_t>&) -> KernelCheck { return {}; });
}

KernelCheck validate_pattern(const RewritePatternV0& pattern, std::string_view rule_name,
                             const RewriteOperatorMapV0& operators) {
  const auto site_at = [&](std::vector<uint32_t> term_path) {
    return RewriteFailureSiteV0::rule_site(std::string(rule_name), std::move(term_path));
  };
  return validate_tree(
      pattern, operators, site_at,
      [&](const RewritePatternV0& node, const std::vector<uint32_t>& path) -> KernelCheck {
        const auto* variable = std::get_if<RewritePatternV0::Variable>(&node.node);
        // A variable needs a name because `instantiate_pattern` looks up its binding by that name.
        // Atoms and applies go through without an extra check here.
        if (variable != nullptr && variable->name.empty()) {
          return fail(site_at(path), Kind::EmptyPatternVariable{});
        }
        return {};
      });
}

// The limit is inclusive. `section` only labels the rejection, so each list of a catalog can be
// checked separately and named in the error.
KernelCheck validate_catalog_limit(std::string_view section, uint64_t count) {
  if (count <= MAX_CATALOG_ENTRIES) {
    return {};
  }
  return fail({.location = RewriteFailureLocationV0::Catalog},
              Kind::CatalogTooLarge{std::string(section), count, MAX_CATALOG_ENTRIES});
}

// Writes the length in decimal, a NUL, the bytes, then 0xFF. "ab" becomes 2, NUL, a, b, 0xFF. The
// length prefix keeps neighbouring fields apart: "ab" followed by "c" hashes differently from "a"
// followed by "bc", and the bytes may themselves contain NUL or 0xFF.
void update_framed_hash_v0(blake3::Hasher& hasher, std::string_view bytes) {
  hasher.update(std::to_string(bytes.size()));
  // The explicit length of 1 is needed: built from the literal alone, the view would stop at the
  // NUL and be empty.
  hasher.update(std::string_view("\0", 1));
  hasher.update(bytes);
  hasher.update("\xFF");
}

// Same layout as `update_framed_hash_v0`, but collected in a string, so that whole entries can be
// sorted before they are hashed.
void append_framed_bytes_v0(std::string& buffer, std::string_view bytes) {
  buffer += std::to_string(bytes.size());
  buffer += '\0';
  buffer += bytes;
  buffer += '\xFF';
}

// Hashes the term in pre-order with a layout of its own, without the 0xFF terminator of the framed
// helpers. `selectorIs` applied to atom "a" gives apply, NUL, 10, NUL, selectorIs, NUL, 1, then
// atom, NUL, 1, NUL, a. Writing the argument count lets the flat stream stand for only one tree
// shape.
blake3::Digest term_digest_v0(const RewriteTermV0& term) {
  constexpr std::string_view ZERO("\0", 1);
  blake3::Hasher hasher;
  std::vector<const RewriteTermV0*> pending{&term};
  while (!pending.empty()) {
    const RewriteTermV0* next = pending.back();
    pending.pop_back();
    if (const auto* atom = std::get_if<RewriteTermV0::Atom>(&next->node)) {
      hasher.update("atom");
      hasher.update(ZERO);
      hasher.update(std::to_string(atom->text.size()));
      hasher.update(ZERO);
      hasher.update(atom->text);
      continue;
    }
    const auto& apply = std::get<RewriteTermV0::Apply>(next->node);
    hasher.update("apply");
    hasher.update(ZERO);
    hasher.update(std::to_string(apply.operator_name.size()));
    hasher.update(ZERO);
    hasher.update(apply.operator_name);
    hasher.update(ZERO);
    hasher.update(std::to_string(apply.arguments.size()));
    // Reversed so that the first argument is hashed first; swapping two different arguments
    // therefore changes the digest.
    for (auto argument = apply.arguments.rbegin(); argument != apply.arguments.rend(); ++argument) {
      pending.push_back(&*argument);
    }
  }
  return hasher.finalize();
}

// Appends to `buffer` without clearing it, so a rule's left and right sides can follow each other.
// The argument count after the operator name marks where each subtree ends. Variable names are
// part of the material, so renaming a variable consistently throughout a rule still changes the
// catalog digest.
void append_pattern_material_v0(std::string& buffer, const RewritePatternV0& pattern) {
  std::vector<const RewritePatternV0*> pending{&pattern};
  while (!pending.empty()) {
    const RewritePatternV0* next = pending.back();
    pending.pop_back();
    std::visit(
        [&](const auto& node) {
          using Node = std::decay_t<decltype(node)>;
          if constexpr (std::is_same_v<Node, RewritePatternV0::Atom>) {
            append_framed_bytes_v0(buffer, "atom");
            append_framed_bytes_v0(buffer, node.text);
          } else if constexpr (std::is_same_v<Node, RewritePatternV0::Variable>) {
            append_framed_bytes_v0(buffer, "variable");
            append_framed_bytes_v0(buffer, node.name);
          } else {
            append_framed_bytes_v0(buffer, "apply");
            append_framed_bytes_v0(buffer, node.operator_name);
            append_framed_bytes_v0(buffer, std::to_string(node.arguments.size()));
            for (auto argument = node.arguments.rbegin(); argument != node.arguments.rend();
                 ++argument) {
              pending.push_back(&*argument);
            }
          }
        },
        next->node);
  }
}

blake3::Digest catalog_content_digest_v0(const RewriteRuleCatalogV0& catalog) {
  std::vector<std::string> operator_materials;
  operator_materials.reserve(catalog.operators.size());
  for (const RewriteOperatorV0& entry : catalog.operators) {
    // Each entry becomes one self-contained string, so sorting moves whole entries and never mixes
    // their fields.
    std::string material;
    append_framed_bytes_v0(material, entry.name);
    append_framed_bytes_v0(material, std::to_string(entry.arity));
    operator_materials.push_back(std::move(material));
  }
  std::vector<std::string> rule_materials;
  rule_materials.reserve(catalog.rules.size());
  for (const RewriteRuleV0& rule : catalog.rules) {
    std::string material;
    append_framed_bytes_v0(material, rule.name);
    append_pattern_material_v0(material, rule.left);
    append_pattern_material_v0(material, rule.right);
    append_framed_bytes_v0(material, side_condition_name_v0(rule.side_condition));
    rule_materials.push_back(std::move(material));
  }
  // Sorting makes the digest independent of the order in which operators and rules are listed.
  // Duplicates are kept, so listing an entry twice does change the digest.
  std::sort(operator_materials.begin(), operator_materials.end());
  std::sort(rule_materials.begin(), rule_materials.end());

  blake3::Hasher hasher;
  update_framed_hash_v0(hasher, REWRITE_RULE_CATALOG_ID);
  update_framed_hash_v0(hasher, catalog.schema_version);
  // The count separates the operator section from the rule section, so an entry cannot pass from
  // one to the other without changing the hashed bytes.
  update_framed_hash_v0(hasher, std::to_string(operator_materials.size()));
  for (const std::string& material : operator_materials) {
    update_framed_hash_v0(hasher, material);
  }
  update_framed_hash_v0(hasher, std::to_string(rule_materials.size()));
  for (const std::string& material : rule_materials) {
    update_framed_hash_v0(hasher, material);
  }
  return hasher.finalize();
}

// Adds to `names` without clearing it, so calls for several patterns build up a union. The
// visiting order is free here because the set sorts the names and drops repeats.
void collect_pattern_variables(const RewritePatternV0& pattern, std::set<std::string>& names) {
  std::vector<const RewritePatternV0*> pending{&pattern};
  while (!pending.empty()) {
    const RewritePatternV0* next = pending.back();
    pending.pop_back();
    if (const auto* variable = std::get_if<RewritePatternV0::Variable>(&next->node)) {
      names.insert(variable->name);
    } else if (const auto* children = children_of(*next)) {
      for (const RewritePatternV0& child : *children) {
        pending.push_back(&child);
      }
    }
  }
}

// Returns nothing when a variable is unbound or the node limit is passed. `node_counter` carries
// over from the caller and keeps its advanced value even on failure, so several calls can share
// one budget. For `selectorList2` over x and x, with x bound to a three-node term, it goes from 0
// to 1 for the apply, to 4 after the first x and to 7 after the second.
std::optional<RewriteTermV0> instantiate_pattern(const RewritePatternV0& pattern,
                                                 const RewriteSubstitutionV0& substitution,
                                                 uint32_t& node_counter) {
  // An apply stays on the stack while its arguments are built; a finished
  // node is handed to the apply below it, or is the result.
  struct Building {
    // Points into the pattern, which must stay alive and unchanged during the call.
    const RewritePatternV0::Apply* apply;
    std::vector<RewriteTermV0> arguments;
  };
  std::vector<Building> stack;
  const RewritePatternV0* next = &pattern;
  while (true) {
    std::optional<RewriteTermV0> finished;
    if (next != nullptr) {
      node_counter = saturating_add(node_counter, 1);
      if (node_counter > MAX_TERM_NODES) {
        return std::nullopt;
      }
      if (const auto* atom = std::get_if<RewritePatternV0::Atom>(&next->node)) {
        finished = RewriteTermV0::atom(atom->text);
      } else if (const auto* variable = std::get_if<RewritePatternV0::Variable>(&next->node)) {
        const auto bound = substitution.find(variable->name);
        if (bound == substitution.end()) {
          return std::nullopt;
        }
        // One above the limit is enough to tell "too large" from "exactly at the limit" without
        // walking the rest of a huge term.
        const uint32_t size = count_nodes_up_to(bound->second, MAX_TERM_NODES + 1);
        if (size > MAX_TERM_NODES) {
          return std::nullopt;
        }
        // The variable's own node was counted above, so only the other `size - 1` nodes are added.
        // This happens before the bound term is copied, so a repeated large binding is refused
        // before memory is spent on it.
        node_counter = saturating_add(node_counter, size - 1);
        if (node_counter > MAX_TERM_NODES) {
          return std::nullopt;
        }
        finished = bound->second;
      } else {
        const auto& apply = std::get<RewritePatternV0::Apply>(next->node);
        stack.push_back({&apply, {}});
        stack.back().arguments.reserve(apply.arguments.size());
      }
    }
    if (finished) {
      // True only when the whole pattern is a single atom or variable.
      if (stack.empty()) {
        return finished;
      }
      stack.back().arguments.push_back(std::move(*finished));
    }
    // The stack cannot be empty here: either an apply was just pushed, or a finished node was
    // handed to a waiting one.
    Building& top = stack.back();
    if (top.arguments.size() < top.apply->arguments.size()) {
      // The number of finished arguments is also the index of the next one, which gives
      // left-to-right order without a separate counter. An apply with no arguments skips this and
      // is built at once.
      next = &top.apply->arguments[top.arguments.size()];
      continue;
    }
    RewriteTermV0 built = RewriteTermV0::apply(top.apply->operator_name, std::move(top.arguments));
    // `top` refers to the entry removed here, so the term has to be built before this and `top`
    // must not be used afterwards.
    stack.pop_back();
    if (stack.empty()) {
      return built;
    }
    stack.back().arguments.push_back(std::move(built));
    // Null means there is no new pattern node to start, so the next round only checks whether the
    // parent is complete. Without this the last child would be instantiated again.
    next = nullptr;
  }
}

// An empty path stands for a mismatch at the root and also for equal terms, so the result gives a
// position only for terms already known to differ.
std::vector<uint32_t> first_term_mismatch_path(const RewriteTermV0& left,
                                               const RewriteTermV0& right) {
  return first_mismatch(left, right).value_or(std::vector<uint32_t>{});
}

bool ComputedValueTermV0::Var::operator==(const Var& other) const {
  if (name != other.name || (fallback == nullptr) != (other.fallback == nullptr)) {
    return false;
  }
  // Past the first test the fallbacks are either both null or both set, so checking one is enough
  // before dereferencing both.
  return fallback == nullptr || *fallback == *other.fallback;
}

// Converts children before the value that holds them. For a var with a literal fallback, the var
// is pushed and waits, the literal is pushed, converted and popped into the var's `done`, and then
// the var is finished with it.
CascadeValue ComputedValueTermV0::to_cascade_value() const {
  // Post-order with an explicit stack: a composite or a var waits on the
  // stack until the values it holds are converted.
  struct Converting {
    const ComputedValueTermV0* value;
    std::vector<CascadeValue> done;
  };
  const auto pending_children = [](const ComputedValueTermV0& value) -> size_t {
    if (const auto* composite = std::get_if<Composite>(&value.variant)) {
      return composite->pieces.size();
    }
    if (const auto* var = std::get_if<Var>(&value.variant)) {
      return var->fallback ? 1 : 0;
    }
    return 0;
  };
  const auto child_at = [](const ComputedValueTermV0& value,
                           size_t index) -> const ComputedValueTermV0& {
    if (const auto* composite = std::get_if<Composite>(&value.variant)) {
      return composite->pieces[index];
    }
    // Reached only when `pending_children` returned 1 for a var, which means that its fallback is
    // not null.
    return *std::get<Var>(value.variant).fallback;
  };
  const auto finish = [](const ComputedValueTermV0& value,
                         std::vector<CascadeValue> done) -> CascadeValue {
    return std::visit(
        [&](const auto& node) -> CascadeValue {
          using Node = std::decay_t<decltype(node)>;
          if constexpr (std::is_same_v<Node, Literal>) {
            return CascadeValue::literal(node.text);
          } else if constexpr (std::is_same_v<Node, Composite>) {
            return CascadeValue::composite(std::move(done));
          } else if constexpr (std::is_same_v<Node, Var>) {
            // Nothing converted means the var has no fallback; otherwise `done` holds exactly one
            // value.
            if (done.empty()) {
              return CascadeValue::var(node.name);
            }
            return CascadeValue::var(node.name, std::move(done.front()));
          } else if constexpr (std::is_same_v<Node, Initial>) {
            return {CascadeValue::Initial{}};
          } else if constexpr (std::is_same_v<Node, Inherit>) {
            return {CascadeValue::Inherit{}};
          } else if constexpr (std::is_same_v<Node, Indeterminate>) {
            return {CascadeValue::Indeterminate{}};
          } else if constexpr (std::is_same_v<Node, GuaranteedInvalid>) {
            return {CascadeValue::GuaranteedInvalid{}};
          } else {
            // Makes a newly added alternative a compile error until it gets a branch here, instead
            // of letting it turn into Unset.
            static_assert(std::is_same_v<Node, Unset>, "every computed value converts");
            return {CascadeValue::Unset{}};
          }
        },
        value.variant);
  };
  std::vector<Converting> stack{{this, {}}};
  while (true) {
    Converting& top = stack.back();
    if (top.done.size() < pending_children(*top.value)) {
      const ComputedValueTermV0& child = child_at(*top.value, top.done.size());
      // The push may reallocate the stack and invalidate `top`, so the loop fetches it afresh.
      // `child` stays valid because it refers to the source value, not to the stack.
      stack.push_back({&child, {}});
      continue;
    }
    CascadeValue converted = finish(*top.value, std::move(top.done));
    stack.pop_back();
    if (stack.empty()) {
      return converted;
    }
    stack.back().done.push_back(std::move(converted));
  }
}

// Converts entries in the order given and stops at the first repeated name, so a caller gets
// either a complete environment or a rejection, never a partial one.
KernelResult<std::map<std::string, CascadeValue, std::less<>>>
computed_value_environment_v0(const std::vector<ComputedValueEnvironmentEntryV0>& entries,
                              const std::vector<uint32_t>& certificate_path,
                              std::string_view rule_name) {
  std::map<std::string, CascadeValue, std::less<>> environment;
  for (const ComputedValueEnvironmentEntryV0& entry : entries) {
    // Has to come before `emplace`, which would silently keep the first value and ignore the
    // second.
    if (environment.contains(entry.name)) {
      return fail(side_condition_site_v0(certificate_path, std::string(rule_name)),
                  Kind::DuplicateEnvironmentEntry{entry.name});
    }
    environment.emplace(entry.name, entry.value.to_cascade_value());
  }
  return environment;
}

// Stores digests instead of the terms and catalog, so a holder must supply those again to check
// the token. The catalog id comes from the constant, not from the catalog passed in.
RewriteIssuanceTokenV0 RewriteIssuanceTokenV0::issue(const RewriteTermV0& input,
                                                     const RewriteTermV0& output,
                                                     const RewriteRuleCatalogV0& catalog,
                                                     std::vector<std::string> rule_names) {
  return {.rule_names = std::move(rule_names),
          .catalog_id = std::string(REWRITE_RULE_CATALOG_ID),
          .input_term_digest = term_digest_v0(input),
          .output_term_digest = term_digest_v0(output),
          .catalog_digest = catalog_content_digest_v0(catalog)};
}

// The cheap id comparison runs first and spares the hashing when it fails. A catalog with the same
// entries in another order still matches, because its digest is taken over sorted entries.
bool RewriteIssuanceTokenV0::matches_catalog_v0(const RewriteRuleCatalogV0& catalog) const {
  return catalog_id == REWRITE_RULE_CATALOG_ID &&
         catalog_digest == catalog_content_digest_v0(catalog);
}

// Each term is checked against its own digest, so swapping two different terms fails. The output
// is not hashed when the input already differs.
bool RewriteIssuanceTokenV0::matches_endpoints_v0(const RewriteTermV0& input,
                                                  const RewriteTermV0& output) const {
  return input_term_digest == term_digest_v0(input) && output_term_digest == term_digest_v0(output);
}

// Patterns here must agree with the operator table, as `validate_pattern` checks them against an
// operator map: `selectorList2` takes two arguments and `selectorIs` one. Changing any operator,
// rule name, variable or side condition changes the catalog digest, and tokens issued before no
// longer match.
RewriteRuleCatalogV0 selector_rewrite_rule_catalog_v0() {
  using Pattern = RewritePatternV0;
  return {
      .schema_version = std::string(SCHEMA_VERSION),
      .operators = {{"selectorConcat", 2},
                    {"selectorIs", 1},
                    {"selectorWhere", 1},
                    {"selectorList2", 2}},
      .rules = {{.name = "selector-list-deduplicate-v0",
                 .left = Pattern::apply("selectorList2",
                                        {Pattern::variable("x"), Pattern::variable("x")}),
                 .right = Pattern::variable("x"),
                 .side_condition = RewriteSideConditionKindV0::NoSideCondition},
                {.name = "selector-is-single-v0",
                 .left = Pattern::apply("selectorIs", {Pattern::variable("x")}),
                 .right = Pattern::variable("x"),
                 .side_condition = RewriteSideConditionKindV0::NoSideCondition}},
  };
}

}  // namespace zavel_cascade_proof::proof_kernel
