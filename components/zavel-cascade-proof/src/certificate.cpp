/*
 * Checks a proof tree which claims that one term rewrites to another under a catalogue of rules,
 * and issues a token when the claim holds. The envelope's limits and the tree's shape are checked
 * first, then the catalogue, the assumptions and both terms, because the recursive derivation
 * relies on them. The derivation works from the leaves up: each node yields an input term, an
 * output term and the rule names used, and the root's two terms must equal the claimed ones. A
 * rule application must also bring evidence of the kind its rule demands, which has its own
 * checks. The first failed check ends the work and is returned as a rejection carrying the place
 * where it arose.
 */
#include "zavel-cascade-proof/src/certificate.hpp"

#include "zavel-cascade/src/class_attribute.hpp"
#include "zavel-cascade/src/custom_property_least_fixed_point.hpp"

#include <cassert>
#include <limits>
#include <map>
#include <set>
#include <utility>

namespace zavel_cascade_proof::certificate {

namespace pk = proof_kernel;
using Kind = pk::CertificateRejectionKindV0;
using Location = pk::RewriteFailureLocationV0;
using Path = std::vector<uint32_t>;

namespace {

// Wraps one concrete cause in the rejection variant, so that call sites need to name just the
// cause.
template <class Cause> CertificateRejectionV0 reject(pk::RewriteFailureSiteV0 site, Cause cause) {
  return CertificateRejectionV0::make(std::move(site), Kind{std::move(cause)});
}

// The certificate path leads to a node of the proof tree, and the optional term path leads
// further, to a subterm inside the term at that node.
pk::RewriteFailureSiteV0 certificate_site(const Path& path, Path term_path = {}) {
  return {.certificate_path = path,
          .term_path = std::move(term_path),
          .location = Location::Certificate};
}

// Equal pointers settle the question at once, so a shared subtree is not walked. A null equals
// just another null; otherwise the nodes are compared by content, which comes back here for their
// boxed children.
bool same_node(const std::shared_ptr<const RewriteCertificateV0>& a,
               const std::shared_ptr<const RewriteCertificateV0>& b) {
  if (a == b) return true;
  return a && b && *a == *b;
}

// ---- envelope ----------------------------------------------------------

KernelCheck check_declared_limits(const RewriteCertificateEnvelopeV0& envelope) {
  const struct {
    const char* name;
    uint64_t declared;
    uint64_t maximum;
  } limits[] = {{"depth", envelope.max_depth, MAX_CERTIFICATE_DEPTH},
                {"nodes", envelope.max_nodes, MAX_CERTIFICATE_NODES}};
  for (const auto& limit : limits)
    if (limit.declared < 1 || limit.declared > limit.maximum)
      return tl::make_unexpected(
          reject({.location = Location::Certificate},
                 Kind::InvalidLimit{limit.name, limit.declared, limit.maximum}));
  return {};
}

// The children of a node in certificate-path order.
std::vector<const RewriteCertificateV0*> children_of(const RewriteCertificateV0& node) {
  // The order here must match the indices that derive_certificate passes to derive_child, or a
  // path reported by one would point to a different node than the same path from the other.
  // Reflexive nodes and rule applications are leaves and give an empty list.
  std::vector<const RewriteCertificateV0*> children;
  if (const auto* symmetric = std::get_if<RewriteCertificateV0::Symmetric>(&node.variant)) {
    children.push_back(symmetric->child.get());
  } else if (const auto* transitive =
                 std::get_if<RewriteCertificateV0::Transitive>(&node.variant)) {
    children.push_back(transitive->first.get());
    children.push_back(transitive->second.get());
  } else if (const auto* congruence =
                 std::get_if<RewriteCertificateV0::Congruence>(&node.variant)) {
    // The loop variable must be a reference: congruence children are stored by value, and the
    // address of a copy would dangle.
    for (const auto& child : congruence->children) children.push_back(&child);
  }
  return children;
}

// Pre-order over the tree with an explicit stack, so a tree far deeper than
// the limit is measured without a deep call stack.
KernelCheck check_tree_shape(const RewriteCertificateEnvelopeV0& envelope) {
  // The root has depth 1 and an empty path, so a node's path is one shorter than its depth.
  struct Frame {
    const RewriteCertificateV0* node;
    uint64_t depth;
    Path path;
  };
  std::vector<Frame> stack{{&envelope.root, 1, {}}};
  uint64_t visited = 0;
  while (!stack.empty()) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    ++visited;
    // Depth is tested before the node count, so a node that breaks both limits is reported for its
    // depth.
    if (frame.depth > envelope.max_depth)
      return tl::make_unexpected(
          reject(certificate_site(frame.path),
                 Kind::LimitExceeded{"depth", envelope.max_depth, frame.depth}));
    // The walk stops at the first node over the limit, so the reported count is the limit plus one
    // and not the size of the tree. With a limit of 2, the third node popped is rejected with a
    // count of 3.
    if (visited > envelope.max_nodes)
      return tl::make_unexpected(reject(certificate_site(frame.path),
                                        Kind::LimitExceeded{"nodes", envelope.max_nodes, visited}));
    const auto children = children_of(*frame.node);
    // Children are pushed last to first so that child 0 is popped first, which makes the walk
    // pre-order. Testing before the decrement lets the unsigned index stop at 0: two children give
    // 1, then 0, and no children give no pass.
    for (uint32_t index = children.size(); index-- > 0;) {
      // The static factories box children with make_shared, which never yields null. Code that
      // fills the variants by hand must keep to this, because derive_certificate dereferences the
      // pointers too.
      assert(children[index] && "boxed certificate children are never null");
      Path child_path = frame.path;
      child_path.push_back(index);
      stack.push_back({children[index], frame.depth + 1, std::move(child_path)});
    }
  }
  return {};
}

// ---- catalogue ---------------------------------------------------------

KernelResult<ValidatedCatalogV0> validate_catalog(const RewriteRuleCatalogV0& catalog) {
  // Schema and size limits come before the loops, so the tables below are not built from a
  // catalogue with too many entries.
  if (auto bad = pk::validate_schema(catalog.schema_version, Location::Catalog); !bad)
    return tl::make_unexpected(std::move(bad.error()));
  if (auto bad = pk::validate_catalog_limit("operators", catalog.operators.size()); !bad)
    return tl::make_unexpected(std::move(bad.error()));
  if (auto bad = pk::validate_catalog_limit("rules", catalog.rules.size()); !bad)
    return tl::make_unexpected(std::move(bad.error()));
  ValidatedCatalogV0 validated;
  // The operator table must be complete before the first rule is looked at, because patterns are
  // checked against it. A repeated name is refused even when the arity is the same.
  for (const auto& op : catalog.operators)
    if (!validated.operators.emplace(op.name, op.arity).second)
      return tl::make_unexpected(
          reject({.location = Location::Catalog}, Kind::DuplicateOperator{op.name}));
  for (const auto& rule : catalog.rules) {
    // The rule is copied into the table under its name, and lookups during the derivation use that
    // copy. Its two patterns are validated right after, left before right.
    if (!validated.rules.emplace(rule.name, rule).second)
      return tl::make_unexpected(reject(pk::RewriteFailureSiteV0::rule_site(rule.name, {}),
                                        Kind::DuplicateRule{rule.name}));
    for (const auto* side : {&rule.left, &rule.right})
      if (auto bad = pk::validate_pattern(*side, rule.name, validated.operators); !bad)
        return tl::make_unexpected(std::move(bad.error()));
  }
  return validated;
}

// Looks at the schema and at the uniqueness of names; the derivation itself does not consult the
// assumptions. The set holds views into the caller's names, which outlive it.
KernelCheck validate_assumptions(const CanonicalRewriteAssumptionsV0& assumptions) {
  if (auto bad = pk::validate_schema(assumptions.schema_version, Location::Assumptions); !bad)
    return bad;
  std::set<std::string_view> seen;
  for (const auto& assumption : assumptions.assumptions)
    if (!seen.insert(assumption.name).second)
      return tl::make_unexpected(
          reject({.location = Location::Assumptions}, Kind::DuplicateAssumption{assumption.name}));
  return {};
}

// ---- side conditions ---------------------------------------------------

// The position's order as a signed key: reversed orders count downwards and
// an absent order sorts after (or, reversed, before) every present one.
KernelResult<int64_t> order_key(const CascadePositionCertV0& position, const Path& path,
                                std::string_view rule) {
  // Present orders must stay below this limit, which leaves the limit itself free to stand for an
  // absent order. An order of 2147483647 or more is therefore rejected instead of colliding with
  // it.
  constexpr uint32_t limit = std::numeric_limits<int32_t>::max();
  if (position.order && *position.order >= limit)
    return tl::make_unexpected(reject(pk::side_condition_site_v0(path, std::string(rule)),
                                      Kind::CascadePositionOverflow{*position.order}));
  // Order 5 gives key 5 and an absent order gives 2147483647.
  if (!position.order_reversed) return int64_t{position.order.value_or(limit)};
  // Order 5 gives -5 and an absent order -2147483648, below the lowest key a present order can
  // reach. Widening to a signed type before the minus sign matters, as negating an unsigned value
  // would wrap around.
  return position.order ? -int64_t{*position.order} : int64_t{std::numeric_limits<int32_t>::min()};
}

// Evidence that cannot be read, through an order that is too large or a class attribute that does
// not tokenize, is rejected before anything is compared. Class attributes are compared by the
// support of their tokens and not by their text.
KernelCheck check_cascade_winner_equality(const CascadeWinnerEqualityCertV0& evidence,
                                          const Path& path, std::string_view rule) {
  const auto left_key = order_key(evidence.left_position, path, rule);
  if (!left_key) return tl::make_unexpected(left_key.error());
  const auto right_key = order_key(evidence.right_position, path, rule);
  if (!right_key) return tl::make_unexpected(right_key.error());
  namespace ca = zavel_cascade::class_attribute;
  const auto left_tokens = ca::tokenize_dom_class_attribute_v0(evidence.left_class_attribute);
  const auto right_tokens = ca::tokenize_dom_class_attribute_v0(evidence.right_class_attribute);
  if (!left_tokens || !right_tokens)
    return tl::make_unexpected(reject(pk::side_condition_site_v0(path, std::string(rule)),
                                      Kind::ClassAttributeUnreadable{}));
  const auto& left = evidence.left_position;
  const auto& right = evidence.right_position;
  // All three comparisons are made before the verdict, so the rejection can say which of them
  // failed.
  const bool identities_equal = evidence.left_winner == evidence.right_winner;
  // Orders are compared through their keys and not field by field, so order 0 equals a reversed
  // order 0: both have key 0.
  const bool positions_equal =
      left.values == right.values && left.important == right.important && *left_key == *right_key;
  const bool support_equal =
      ca::token_support_v0(*left_tokens) == ca::token_support_v0(*right_tokens);
  if (identities_equal && positions_equal && support_equal) return {};
  return tl::make_unexpected(
      reject(pk::side_condition_site_v0(path, std::string(rule)),
             Kind::CascadeWinnerMismatch{identities_equal, positions_equal, support_equal}));
}

KernelCheck check_computed_value_equality(const ComputedValueEqualityCertV0& evidence,
                                          const Path& path, std::string_view rule) {
  namespace fp = zavel_cascade::custom_property_least_fixed_point;
  auto left = pk::computed_value_environment_v0(evidence.left_environment, path, rule);
  if (!left) return tl::make_unexpected(std::move(left.error()));
  auto right = pk::computed_value_environment_v0(evidence.right_environment, path, rule);
  if (!right) return tl::make_unexpected(std::move(right.error()));
  // Each environment is resolved as a whole before the property is looked up, so references
  // between custom properties are followed on both sides before the comparison.
  const auto left_resolved = fp::resolve_custom_property_env_least_fixed_point(*left);
  const auto right_resolved = fp::resolve_custom_property_env_least_fixed_point(*right);
  const auto left_value = left_resolved.find(evidence.property);
  const auto right_value = right_resolved.find(evidence.property);
  const bool in_left = left_value != left_resolved.end();
  const bool in_right = right_value != right_resolved.end();
  // A property missing from both sides is a mismatch, not an agreement. The two flags in the
  // rejection tell the cases apart: both true means that the values differ.
  if (in_left && in_right && left_value->second == right_value->second) return {};
  return tl::make_unexpected(
      reject(pk::side_condition_site_v0(path, std::string(rule)),
             Kind::ComputedValueMismatch{evidence.property, in_left, in_right}));
}

KernelCheck check_source_map_trace(const SourceMapTraceCertV0& evidence, const Path& path,
                                   std::string_view rule) {
  const auto mismatch = [&](const char* message, uint64_t index) {
    return tl::make_unexpected(reject(pk::side_condition_site_v0(path, std::string(rule)),
                                      Kind::SourceMapTraceMismatch{message, index}));
  };
  // Two empty traces would agree without showing anything, so emptiness is refused first. Equal
  // lengths are then required, which lets the loop use one index for both lists.
  if (evidence.left_segments.empty() || evidence.right_segments.empty())
    return tl::make_unexpected(
        reject(pk::side_condition_site_v0(path, std::string(rule)), Kind::EmptySourceMapTrace{}));
  // No single segment is to blame for a differing count, so index 0 is reported.
  if (evidence.left_segments.size() != evidence.right_segments.size())
    return mismatch("segment count differs", 0);
  // A range whose start equals its end is allowed; the start just may not lie past the end.
  const auto inverted = [](const TraceSegmentV0& segment) {
    return segment.source_start > segment.source_end ||
           segment.generated_start > segment.generated_end;
  };
  for (uint64_t index = 0; index < evidence.left_segments.size(); ++index) {
    const auto& left = evidence.left_segments[index];
    const auto& right = evidence.right_segments[index];
    if (inverted(left) || inverted(right)) return mismatch("segment range is inverted", index);
    // Generated ranges may move freely: only where text came from must agree.
    const auto projection = [](const TraceSegmentV0& segment) {
      // std::tie builds a tuple of references, so no strings are copied. The references stay valid
      // because the segments belong to the evidence.
      return std::tie(segment.source, segment.name, segment.content, segment.source_start,
                      segment.source_end);
    };
    if (projection(left) != projection(right)) return mismatch("source projection differs", index);
  }
  return {};
}

KernelCheck check_side_condition(const SideConditionCertV0& evidence, const Path& path,
                                 std::string_view rule) {
  // The return type is spelled out because the branches return different types, among them an
  // empty brace list. A new kind of evidence needs its own branch before the final else, which
  // takes whatever remains for boxed independence evidence and dereferences it.
  return std::visit(
      [&](const auto& value) -> KernelCheck {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, NoSideConditionCertV0>)
          return {};
        else if constexpr (std::is_same_v<T, CascadeWinnerEqualityCertV0>)
          return check_cascade_winner_equality(value, path, rule);
        else if constexpr (std::is_same_v<T, ComputedValueEqualityCertV0>)
          return check_computed_value_equality(value, path, rule);
        else if constexpr (std::is_same_v<T, SourceMapTraceCertV0>)
          return check_source_map_trace(value, path, rule);
        else if constexpr (std::is_same_v<T, TokenOwnershipSeparabilityCertV0>)
          return check_token_ownership_separability_v0(value, path, rule);
        else {
          assert(value && "boxed independence evidence is never null");
          return check_transform_independence_v0(*value, path, rule);
        }
      },
      evidence);
}

// ---- derivation --------------------------------------------------------

// Derives child `index` of the node at `path`, restoring `path` afterwards.
KernelResult<DerivedRewriteV0> derive_child(const RewriteCertificateV0& child, uint32_t index,
                                            const ValidatedCatalogV0& catalog, Path& path) {
  // The whole recursion shares one path vector. The index must stay on it until the child has
  // returned, since rejections made below copy the path as it stands: a failure at the second
  // child of the root is reported at path 1.
  path.push_back(index);
  auto derived = derive_certificate(child, catalog, path);
  path.pop_back();
  return derived;
}

// Rewrites the arguments of one operator independently. If the children prove a to c and b to d,
// the result is f(a, b) to f(c, d).
KernelResult<DerivedRewriteV0> derive_congruence(const RewriteCertificateV0::Congruence& node,
                                                 const ValidatedCatalogV0& catalog, Path& path) {
  // The arity is checked before any child is derived, so a node with the wrong number of children
  // is reported itself, ahead of faults inside them.
  if (auto bad = (pk::validate_operator_arity(node.operator_name, node.children.size(),
                                              catalog.operators, certificate_site(path)));
      !bad)
    return tl::make_unexpected(std::move(bad.error()));
  DerivedRewriteV0 result;
  std::vector<RewriteTermV0> inputs;
  std::vector<RewriteTermV0> outputs;
  inputs.reserve(node.children.size());
  outputs.reserve(node.children.size());
  for (uint32_t index = 0; index < node.children.size(); ++index) {
    auto child = derive_child(node.children[index], index, catalog, path);
    if (!child) return child;
    // Rule names are joined in child order with repeats kept, so the list records each application
    // and not a set of rules.
    result.rules.insert(result.rules.end(), std::make_move_iterator(child->rules.begin()),
                        std::make_move_iterator(child->rules.end()));
    inputs.push_back(std::move(child->input));
    outputs.push_back(std::move(child->output));
  }
  result.input = RewriteTermV0::apply(node.operator_name, std::move(inputs));
  result.output = RewriteTermV0::apply(node.operator_name, std::move(outputs));
  // The children's terms passed their own checks, but the terms joined under the operator are new
  // and have to be validated as a whole.
  for (const auto* term : {&result.input, &result.output})
    if (auto bad = (pk::validate_term(*term, Location::Certificate, path, catalog.operators)); !bad)
      return tl::make_unexpected(std::move(bad.error()));
  return result;
}

}  // namespace

RewriteSideConditionKindV0 side_condition_kind_of(const SideConditionCertV0& certificate) {
  // The cast relies on the enum listing its kinds in the same order as the variant's alternatives.
  // Reordering one without the other would make derive_rule_application accept or refuse the wrong
  // evidence.
  return static_cast<RewriteSideConditionKindV0>(certificate.index());
}

// Comparing the shared pointers directly would compare addresses, so two equal trees built
// separately would differ; same_node compares their contents.
bool RewriteCertificateV0::Symmetric::operator==(const Symmetric& other) const {
  return same_node(child, other.child);
}

bool RewriteCertificateV0::Transitive::operator==(const Transitive& other) const {
  return same_node(first, other.first) && same_node(second, other.second);
}

RewriteCertificateV0 RewriteCertificateV0::reflexive(RewriteTermV0 term) {
  return {Reflexive{std::move(term)}};
}

// The child moves into a shared constant node, so copying the certificate shares the subtree
// instead of duplicating it.
RewriteCertificateV0 RewriteCertificateV0::symmetric(RewriteCertificateV0 child) {
  return {Symmetric{std::make_shared<const RewriteCertificateV0>(std::move(child))}};
}

// Nothing is checked on construction. Whether the first step's output meets the second step's
// input is decided when the certificate is derived.
RewriteCertificateV0 RewriteCertificateV0::transitive(RewriteCertificateV0 first,
                                                      RewriteCertificateV0 second) {
  return {Transitive{std::make_shared<const RewriteCertificateV0>(std::move(first)),
                     std::make_shared<const RewriteCertificateV0>(std::move(second))}};
}

RewriteCertificateV0 RewriteCertificateV0::congruence(std::string operator_name,
                                                      std::vector<RewriteCertificateV0> children) {
  return {Congruence{std::move(operator_name), std::move(children)}};
}

RewriteCertificateV0
RewriteCertificateV0::rule_application(std::string rule,
                                       std::vector<RewriteSubstitutionEntryV0> substitution,
                                       SideConditionCertV0 side_condition) {
  return {RuleApplication{std::move(rule), std::move(substitution), std::move(side_condition)}};
}

// Succeeds when the certificate derives exactly this input and this output. The order of the steps
// matters: the limits are needed to measure the tree, the measured tree bounds the recursion, and
// the catalogue's operators are needed to validate both terms.
KernelResult<RewriteIssuanceTokenV0>
check_rewrite_certificate_v0(const RewriteTermV0& input, const RewriteTermV0& output,
                             const RewriteRuleCatalogV0& catalog,
                             const RewriteCertificateEnvelopeV0& envelope,
                             const CanonicalRewriteAssumptionsV0& assumptions) {
  if (auto bad = pk::validate_schema(envelope.schema_version, Location::Certificate); !bad)
    return tl::make_unexpected(std::move(bad.error()));
  if (auto bad = check_declared_limits(envelope); !bad)
    return tl::make_unexpected(std::move(bad.error()));
  // This must come before derive_certificate, which recurses once per level and has no depth check
  // of its own.
  if (auto bad = check_tree_shape(envelope); !bad)
    return tl::make_unexpected(std::move(bad.error()));
  auto validated = validate_catalog(catalog);
  if (!validated) return tl::make_unexpected(std::move(validated.error()));
  if (auto bad = validate_assumptions(assumptions); !bad)
    return tl::make_unexpected(std::move(bad.error()));
  if (auto bad = pk::validate_term(input, Location::InputTerm, {}, validated->operators); !bad)
    return tl::make_unexpected(std::move(bad.error()));
  if (auto bad = pk::validate_term(output, Location::OutputTerm, {}, validated->operators); !bad)
    return tl::make_unexpected(std::move(bad.error()));
  // Starts empty for the root; derive_child extends and restores it during the recursion.
  Path path;
  auto derived = derive_certificate(envelope.root, *validated, path);
  if (!derived) return tl::make_unexpected(std::move(derived.error()));
  // Terms must be identical, and the rejection points at the first subterm that differs. If both
  // ends are wrong, the input is the one reported.
  if (derived->input != input)
    return tl::make_unexpected(
        reject({.term_path = pk::first_term_mismatch_path(input, derived->input),
                .location = Location::InputTerm},
               Kind::EndpointMismatch{pk::RewriteEndpointSideV0::Input}));
  if (derived->output != output)
    return tl::make_unexpected(
        reject({.term_path = pk::first_term_mismatch_path(output, derived->output),
                .location = Location::OutputTerm},
               Kind::EndpointMismatch{pk::RewriteEndpointSideV0::Output}));
  // Reached after all checks have passed; the token receives the rule names in the order the
  // derivation met them.
  return RewriteIssuanceTokenV0::issue(input, output, catalog, std::move(derived->rules));
}

// Turns a proof node into the rewrite it proves. It must be called on a tree whose depth is
// already bounded and with a catalogue that has been validated. The path names the current node
// and is the same again on return.
KernelResult<DerivedRewriteV0> derive_certificate(const RewriteCertificateV0& certificate,
                                                  const ValidatedCatalogV0& catalog, Path& path) {
  using C = RewriteCertificateV0;
  if (const auto* reflexive = std::get_if<C::Reflexive>(&certificate.variant)) {
    if (auto bad =
            (pk::validate_term(reflexive->term, Location::Certificate, path, catalog.operators));
        !bad)
      return tl::make_unexpected(std::move(bad.error()));
    // A term rewrites to itself, so the list of rules stays empty.
    return DerivedRewriteV0{.input = reflexive->term, .output = reflexive->term};
  }
  if (const auto* symmetric = std::get_if<C::Symmetric>(&certificate.variant)) {
    auto child = derive_child(*symmetric->child, 0, catalog, path);
    // A child proving a to b gives b to a. The rule names keep the child's order, and a rejection
    // from the child passes through untouched.
    if (child) std::swap(child->input, child->output);
    return child;
  }
  if (const auto* transitive = std::get_if<C::Transitive>(&certificate.variant)) {
    auto first = derive_child(*transitive->first, 0, catalog, path);
    if (!first) return first;
    auto second = derive_child(*transitive->second, 1, catalog, path);
    if (!second) return second;
    // The two steps join at the middle term, which must be the same on both sides: a to b and b to
    // c give a to c. The rejection points at the first place where the two versions of the middle
    // term differ.
    if (first->output != second->input)
      return tl::make_unexpected(
          reject(certificate_site(path, pk::first_term_mismatch_path(first->output, second->input)),
                 Kind::TransitivityMismatch{}));
    // The first result is reused as the answer: its input stays, the second step's rules go after
    // its own, and its output is replaced.
    first->rules.insert(first->rules.end(), std::make_move_iterator(second->rules.begin()),
                        std::make_move_iterator(second->rules.end()));
    first->output = std::move(second->output);
    return first;
  }
  if (const auto* congruence = std::get_if<C::Congruence>(&certificate.variant))
    return derive_congruence(*congruence, catalog, path);
  // The one alternative left at this point. std::get throws for any other, so a new kind of node
  // needs its own branch above.
  const auto& application = std::get<C::RuleApplication>(certificate.variant);
  return derive_rule_application(application.rule, application.substitution,
                                 application.side_condition, catalog, path);
}

KernelResult<DerivedRewriteV0>
derive_rule_application(std::string_view rule_name,
                        const std::vector<RewriteSubstitutionEntryV0>& substitution,
                        const SideConditionCertV0& side_condition,
                        const ValidatedCatalogV0& catalog, const Path& path) {
  // A lambda, so that the path and name are copied for a rejection and not on the successful way
  // through.
  const auto site = [&] { return pk::side_condition_site_v0(path, std::string(rule_name)); };
  const auto found = catalog.rules.find(rule_name);
  if (found == catalog.rules.end())
    return tl::make_unexpected(reject(site(), Kind::UnknownRule{std::string(rule_name)}));
  const auto& rule = found->second;
  const auto given_kind = side_condition_kind_of(side_condition);
  // The rule decides which kind of evidence is needed. Evidence of another kind is refused even if
  // it would hold, which includes offering none where the rule asks for some.
  if (given_kind != rule.side_condition)
    return tl::make_unexpected(
        reject(site(), Kind::SideConditionMismatch{rule.side_condition, given_kind}));
  if (auto bad = check_side_condition(side_condition, path, rule_name); !bad)
    return tl::make_unexpected(std::move(bad.error()));

  pk::RewriteSubstitutionV0 bindings;
  for (const auto& entry : substitution) {
    // A variable may be bound once; a second binding is refused even when it gives the same term.
    if (bindings.contains(entry.variable))
      return tl::make_unexpected(reject(site(), Kind::DuplicateBinding{entry.variable}));
    if (auto bad = pk::validate_term(entry.term, Location::Certificate, path, catalog.operators);
        !bad)
      return tl::make_unexpected(std::move(bad.error()));
    bindings.emplace(entry.variable, entry.term);
  }
  std::set<std::string> variables;
  // Variables are gathered from both patterns, so one that appears just on the right needs a
  // binding as well.
  pk::collect_pattern_variables(rule.left, variables);
  pk::collect_pattern_variables(rule.right, variables);
  // Together with the next loop this makes the bound names equal to the rule's variables. For a
  // rule over x and y, binding x and z is rejected for the missing y, and binding x, y and z for
  // the extra z.
  for (const auto& variable : variables)
    if (!bindings.contains(variable))
      return tl::make_unexpected(reject(site(), Kind::UnboundVariable{variable}));
  for (const auto& [name, term] : bindings)
    if (!variables.contains(name))
      return tl::make_unexpected(reject(site(), Kind::UnexpectedBinding{name}));

  DerivedRewriteV0 result{.rules = {rule.name}};
  // The pairs hold pointers, so writing through the second one fills the result: the left pattern
  // becomes the input and the right pattern the output.
  for (auto [pattern, term] :
       {std::pair{&rule.left, &result.input}, {&rule.right, &result.output}}) {
    // Counting starts afresh for each side, so the size of the left instance is not charged to the
    // right one.
    uint32_t counter = 0;
    auto instance = pk::instantiate_pattern(*pattern, bindings, counter);
    if (!instance) return tl::make_unexpected(reject(site(), Kind::TermLimitExceeded{}));
    *term = std::move(*instance);
  }
  return result;
}

// Checks that the recorded evidence is complete and consistent; the transforms themselves are not
// run here. The pair must be two different, named transforms with no dependency or conflict noted
// between them.
KernelCheck check_transform_independence_v0(const TransformIndependenceCertV0& evidence,
                                            const Path& path, std::string_view rule) {
  const auto violation = [&](const char* message) {
    return tl::make_unexpected(pk::TransformIndependenceRejectionV0{
        path, std::string(rule), evidence.left_transform, evidence.right_transform}(message));
  };
  if (evidence.left_transform.empty() || evidence.right_transform.empty() ||
      evidence.left_transform == evidence.right_transform)
    return violation("independence pair is empty or reflexive");
  if (evidence.profile.empty() || evidence.observers.empty())
    return violation("observation profile is empty");
  if (evidence.dependency_or_conflict)
    return violation("descriptor dependency or conflict disqualifies the pair");
  std::set<std::string_view> profile;
  for (const auto& observer : evidence.observers)
    if (observer.empty() || !profile.insert(observer).second)
      return violation("observation profile contains an empty or duplicate observer");
  // Without rows the comparison of the two orders would hold trivially, so an empty list is
  // refused.
  if (evidence.rows.empty()) return violation("observational commutation has no checked rows");
  std::set<std::pair<std::string_view, std::string_view>> rows_seen;
  std::set<std::string_view> observers_met;
  for (const auto& row : evidence.rows) {
    if (row.label.empty() || !profile.contains(row.observer))
      return violation("observation row does not resolve to the named profile");
    // A row is identified by label and observer together: one label may appear once for each
    // observer, but not twice for the same one.
    if (!rows_seen.emplace(row.label, row.observer).second)
      return violation("observation row is duplicated");
    if (row.left_first != row.right_first)
      return violation("adjacent transform orders have different observations");
    observers_met.insert(row.observer);
  }
  // Each row's observer was found in the profile above, so a difference here means that some
  // observer has no row.
  if (observers_met != profile) return violation("observation rows do not cover the named profile");
  std::set<std::string_view> sets[4];
  // The order of these lists is relied on below: 0 and 1 are the left and right preconditions, 2
  // the right ones preserved by the left transform, 3 the left ones preserved by the right.
  const std::vector<std::string>* lists[4] = {
      &evidence.left_preconditions, &evidence.right_preconditions,
      &evidence.right_preserved_by_left, &evidence.left_preserved_by_right};
  for (int index = 0; index < 4; ++index)
    for (const auto& entry : *lists[index])
      if (!sets[index].insert(entry).second)
        return violation("precondition evidence contains duplicate entries");
  // The sets must match exactly, so a missing entry and an extra one both fail. If the right
  // transform needs p and q but the left is shown to preserve just p, the pair is rejected. Empty
  // sets match each other.
  if (sets[2] != sets[1] || sets[3] != sets[0])
    return violation("mutual precondition preservation is incomplete");
  return {};
}

// The totals are checked first, then the rows behind them. A complete census with no rows passes
// when its counts are zero too.
KernelCheck check_token_ownership_separability_v0(const TokenOwnershipSeparabilityCertV0& evidence,
                                                  const Path& path, std::string_view rule) {
  // The token is named in the rejection when one particular row is at fault, and left out when a
  // total is.
  const auto violation = [&](const char* message, std::optional<std::string> token = std::nullopt) {
    return tl::make_unexpected(
        pk::TokenOwnershipRejectionV0{path, std::string(rule), std::move(token)}(message));
  };
  if (!evidence.census_complete) return violation("ownership census is incomplete");
  if (evidence.unattributed_token_count != 0)
    return violation("emitted token has no attributed owner");
  if (evidence.interface_disagreement_count != 0)
    return violation("emitted token disagrees with its interface");
  if (evidence.emitted_token_count != evidence.rows.size())
    return violation("emitted token count does not match ownership rows");
  std::set<std::string_view> seen;
  for (const auto& row : evidence.rows) {
    if (row.emitted_token.empty()) return violation("ownership row has an empty emitted token");
    if (!seen.insert(row.emitted_token).second)
      return violation("ownership census repeats an emitted token", row.emitted_token);
    // A token needs exactly one owner: no path, several paths or a single empty path are all
    // refused.
    if (row.module_paths.size() != 1 || row.module_paths.front().empty())
      return violation("emitted token does not resolve to exactly one module path",
                       row.emitted_token);
  }
  // The rows have shown that tokens are distinct and have one module each. Requiring as many
  // preimages as rows covers the other direction, so that the relation is one to one.
  if (evidence.modeled_preimage_count != evidence.rows.size())
    return violation("modeled preimages do not form a one-to-one ownership relation");
  return {};
}

}  // namespace zavel_cascade_proof::certificate
