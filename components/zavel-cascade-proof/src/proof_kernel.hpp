// The proof kernel's vocabulary: ground terms, patterns with variables,
// operators and rules, the rule catalogue with its limits and content digest,
// the framing every digest uses, pattern instantiation, the rejection that
// every check returns on failure and the issuance token of a checked rewrite.
// Certificates are derived and checked on top of these pieces.
//
// Invariants: terms and patterns are bounded to depth 64 and 4096 nodes and
// catalogues to 256 operators and 256 rules before anything trusts them; every
// walk over a term, a pattern or a computed value uses an explicit stack, and
// so do the copy, comparison and destruction of terms and patterns, so input
// of any depth is rejected, never a crash. A check returns the first failure
// it finds and nothing partial. Digests stream into BLAKE3; only catalogue
// materials are materialised, to sort them. Nothing here is written as JSON.
// Every function is pure and may be called from any thread.
#pragma once

#include "blake3/src/blake3.hpp"
#include "zavel-cascade/src/model.hpp"

#include <tl/expected.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_cascade_proof::proof_kernel {

/// Deepest term or pattern accepted; the root is at depth 1.
inline constexpr uint32_t MAX_TERM_DEPTH = 64;
/// Most nodes in one term, pattern or instantiated rule side.
inline constexpr uint32_t MAX_TERM_NODES = 4096;
/// Most operators, and separately most rules, in one catalogue.
inline constexpr uint32_t MAX_CATALOG_ENTRIES = 256;
/// The one schema version records of this kernel carry.
inline constexpr std::string_view SCHEMA_VERSION = "0";
/// The id of every rewrite rule catalogue; it opens the catalogue digest.
inline constexpr std::string_view REWRITE_RULE_CATALOG_ID =
    "zavel-cascade-proof.rewrite-rule-catalog.v0";

/// A ground term: an atom (a text) or an operator applied to ordered
/// arguments. Equality is structural. Copy, comparison and destruction walk
/// with a stack of their own, so a term nested far beyond the limits (built
/// by a caller before validation) is still copied, compared and freed without
/// a deep call stack. Immutable values may be shared between threads.
struct RewriteTermV0 {
  struct Atom {
    std::string text{};
    bool operator==(const Atom&) const = default;
  };
  struct Apply {
    std::string operator_name{};
    std::vector<RewriteTermV0> arguments{};
  };
  using Variant = std::variant<Atom, Apply>;

  Variant node{Atom{}};

  RewriteTermV0() = default;
  RewriteTermV0(Atom atom) : node(std::move(atom)) {}
  RewriteTermV0(Apply apply) : node(std::move(apply)) {}
  RewriteTermV0(const RewriteTermV0& other);
  RewriteTermV0(RewriteTermV0&&) noexcept = default;
  RewriteTermV0& operator=(const RewriteTermV0& other);
  RewriteTermV0& operator=(RewriteTermV0&&) noexcept = default;
  ~RewriteTermV0();

  bool operator==(const RewriteTermV0& other) const;

  static RewriteTermV0 atom(std::string text) { return Atom{std::move(text)}; }
  static RewriteTermV0 apply(std::string operator_name, std::vector<RewriteTermV0> arguments) {
    return Apply{std::move(operator_name), std::move(arguments)};
  }
};

/// A rule side: an atom, a variable (by name) or an operator applied to
/// ordered argument patterns. Same storage guarantees as `RewriteTermV0`.
struct RewritePatternV0 {
  struct Atom {
    std::string text{};
    bool operator==(const Atom&) const = default;
  };
  struct Variable {
    std::string name{};
    bool operator==(const Variable&) const = default;
  };
  struct Apply {
    std::string operator_name{};
    std::vector<RewritePatternV0> arguments{};
  };
  using Variant = std::variant<Atom, Variable, Apply>;

  Variant node{Atom{}};

  RewritePatternV0() = default;
  RewritePatternV0(Atom atom) : node(std::move(atom)) {}
  RewritePatternV0(Variable variable) : node(std::move(variable)) {}
  RewritePatternV0(Apply apply) : node(std::move(apply)) {}
  RewritePatternV0(const RewritePatternV0& other);
  RewritePatternV0(RewritePatternV0&&) noexcept = default;
  RewritePatternV0& operator=(const RewritePatternV0& other);
  RewritePatternV0& operator=(RewritePatternV0&&) noexcept = default;
  ~RewritePatternV0();

  bool operator==(const RewritePatternV0& other) const;

  static RewritePatternV0 atom(std::string text) { return Atom{std::move(text)}; }
  static RewritePatternV0 variable(std::string name) { return Variable{std::move(name)}; }
  static RewritePatternV0 apply(std::string operator_name,
                                std::vector<RewritePatternV0> arguments) {
    return Apply{std::move(operator_name), std::move(arguments)};
  }
};

struct RewriteOperatorV0 {
  std::string name{};
  uint32_t arity = 0;
  bool operator==(const RewriteOperatorV0&) const = default;
};

/// What must hold beside the pattern match for a rule to apply. The order is
/// fixed: the byte value is what certificates carry.
enum class RewriteSideConditionKindV0 : uint8_t {
  NoSideCondition = 0,
  CascadeWinnerEquality = 1,
  ComputedValueEquality = 2,
  SourceMapTrace = 3,
  TokenOwnershipSeparability = 4,
  TransformIndependence = 5,
};

/// The name that enters the catalogue digest ("noSideCondition", …).
std::string_view side_condition_name_v0(RewriteSideConditionKindV0 kind);

struct RewriteRuleV0 {
  std::string name{};
  RewritePatternV0 left{};
  RewritePatternV0 right{};
  RewriteSideConditionKindV0 side_condition = RewriteSideConditionKindV0::NoSideCondition;
  bool operator==(const RewriteRuleV0&) const = default;
};

/// A declared catalogue, as a caller hands it in: nothing is checked yet.
struct RewriteRuleCatalogV0 {
  std::string schema_version{SCHEMA_VERSION};
  std::vector<RewriteOperatorV0> operators{};
  std::vector<RewriteRuleV0> rules{};
  bool operator==(const RewriteRuleCatalogV0&) const = default;
};

/// Operator name → arity, in byte-wise name order.
using RewriteOperatorMapV0 = std::map<std::string, uint32_t, std::less<>>;

/// A catalogue whose limits, names and patterns were checked.
struct ValidatedCatalogV0 {
  RewriteOperatorMapV0 operators{};
  std::map<std::string, RewriteRuleV0, std::less<>> rules{};
  bool operator==(const ValidatedCatalogV0&) const = default;
};

/// The kernel's copy of a computed CSS value, variant for variant in the
/// order of `zavel_cascade::model::CascadeValue`.
struct ComputedValueTermV0 {
  struct Literal {
    std::string text{};
    bool operator==(const Literal&) const = default;
  };
  struct Composite {
    std::vector<ComputedValueTermV0> pieces{};
    bool operator==(const Composite&) const = default;
  };
  struct Var {
    std::string name{};
    std::shared_ptr<const ComputedValueTermV0> fallback{};  // absent when null
    bool operator==(const Var& other) const;
  };
  struct Initial {
    bool operator==(const Initial&) const = default;
  };
  struct Inherit {
    bool operator==(const Inherit&) const = default;
  };
  struct Indeterminate {
    bool operator==(const Indeterminate&) const = default;
  };
  struct GuaranteedInvalid {
    bool operator==(const GuaranteedInvalid&) const = default;
  };
  struct Unset {
    bool operator==(const Unset&) const = default;
  };
  using Variant = std::variant<Literal, Composite, Var, Initial, Inherit, Indeterminate,
                               GuaranteedInvalid, Unset>;

  Variant variant{Literal{}};
  bool operator==(const ComputedValueTermV0&) const = default;

  /// The same value in the cascade model's record. Walks nested pieces and
  /// fallbacks with a stack of its own.
  zavel_cascade::model::CascadeValue to_cascade_value() const;
};

struct ComputedValueEnvironmentEntryV0 {
  std::string name{};  // custom-property name
  ComputedValueTermV0 value{};
  bool operator==(const ComputedValueEnvironmentEntryV0&) const = default;
};

struct RewriteSubstitutionEntryV0 {
  std::string variable{};
  RewriteTermV0 term{};
  bool operator==(const RewriteSubstitutionEntryV0&) const = default;
};

/// Variable name → bound term, in byte-wise name order.
using RewriteSubstitutionV0 = std::map<std::string, RewriteTermV0, std::less<>>;

struct RewriteAssumptionV0 {
  std::string name{};
  std::string value{};
  bool operator==(const RewriteAssumptionV0&) const = default;
};

/// Default-constructed: schema "0" and no assumptions.
struct CanonicalRewriteAssumptionsV0 {
  std::string schema_version{SCHEMA_VERSION};
  std::vector<RewriteAssumptionV0> assumptions{};
  bool operator==(const CanonicalRewriteAssumptionsV0&) const = default;
};

/// Which input a failure concerns. The byte values are fixed.
enum class RewriteFailureLocationV0 : uint8_t {
  InputTerm = 0,
  OutputTerm = 1,
  Catalog = 2,
  Certificate = 3,
  Assumptions = 4,
};

/// Where a check failed.
struct RewriteFailureSiteV0 {
  std::vector<uint32_t> certificate_path{};  // child indexes from the root certificate
  std::vector<uint32_t> term_path{};         // argument indexes from the term's root
  std::optional<std::string> rule{};
  RewriteFailureLocationV0 location = RewriteFailureLocationV0::InputTerm;
  bool operator==(const RewriteFailureSiteV0&) const = default;

  /// A site in the catalogue: the rule, the term path inside its pattern and
  /// an empty certificate path.
  static RewriteFailureSiteV0 rule_site(std::string rule_name, std::vector<uint32_t> term_path);
};

/// A site of a side condition: location certificate, empty term path, the rule.
RewriteFailureSiteV0 side_condition_site_v0(std::vector<uint32_t> certificate_path,
                                            std::string rule_name);

/// Which side of a derived rewrite fails to join the given terms.
enum class RewriteEndpointSideV0 : uint8_t { Input = 0, Output = 1 };

/// Why a check failed, one alternative per cause, in a fixed order.
struct CertificateRejectionKindV0 {
  struct SchemaVersionMismatch {
    std::string expected{};
    std::string found{};
    bool operator==(const SchemaVersionMismatch&) const = default;
  };
  struct InvalidLimit {
    std::string limit{};  // "depth" or "nodes"
    uint64_t declared = 0;
    uint64_t maximum = 0;
    bool operator==(const InvalidLimit&) const = default;
  };
  struct LimitExceeded {
    std::string limit{};  // "depth" or "nodes"
    uint64_t limit_value = 0;
    uint64_t actual = 0;
    bool operator==(const LimitExceeded&) const = default;
  };
  struct CatalogTooLarge {
    std::string section{};  // "operators" or "rules"
    uint64_t count = 0;
    uint64_t maximum = 0;
    bool operator==(const CatalogTooLarge&) const = default;
  };
  struct DuplicateOperator {
    std::string operator_name{};
    bool operator==(const DuplicateOperator&) const = default;
  };
  struct DuplicateRule {
    std::string rule{};
    bool operator==(const DuplicateRule&) const = default;
  };
  struct UnknownOperator {
    std::string operator_name{};
    bool operator==(const UnknownOperator&) const = default;
  };
  struct ArityMismatch {
    std::string operator_name{};
    uint64_t declared = 0;
    uint64_t argument_count = 0;
    bool operator==(const ArityMismatch&) const = default;
  };
  struct EmptyPatternVariable {
    bool operator==(const EmptyPatternVariable&) const = default;
  };
  struct DuplicateAssumption {
    std::string name{};
    bool operator==(const DuplicateAssumption&) const = default;
  };
  struct DuplicateBinding {
    std::string variable{};
    bool operator==(const DuplicateBinding&) const = default;
  };
  struct UnboundVariable {
    std::string variable{};
    bool operator==(const UnboundVariable&) const = default;
  };
  struct UnexpectedBinding {
    std::string variable{};
    bool operator==(const UnexpectedBinding&) const = default;
  };
  struct UnknownRule {
    std::string rule{};
    bool operator==(const UnknownRule&) const = default;
  };
  struct SideConditionMismatch {
    RewriteSideConditionKindV0 rule_kind = RewriteSideConditionKindV0::NoSideCondition;
    RewriteSideConditionKindV0 certificate_kind = RewriteSideConditionKindV0::NoSideCondition;
    bool operator==(const SideConditionMismatch&) const = default;
  };
  struct CascadePositionOverflow {
    uint32_t value = 0;
    bool operator==(const CascadePositionOverflow&) const = default;
  };
  struct CascadeWinnerMismatch {
    bool identities_equal = false;
    bool positions_equal = false;
    bool token_support_equal = false;
    bool operator==(const CascadeWinnerMismatch&) const = default;
  };
  struct ClassAttributeUnreadable {
    bool operator==(const ClassAttributeUnreadable&) const = default;
  };
  struct DuplicateEnvironmentEntry {
    std::string name{};
    bool operator==(const DuplicateEnvironmentEntry&) const = default;
  };
  struct ComputedValueMismatch {
    std::string property{};
    bool present_left = false;
    bool present_right = false;
    bool operator==(const ComputedValueMismatch&) const = default;
  };
  struct EmptySourceMapTrace {
    bool operator==(const EmptySourceMapTrace&) const = default;
  };
  struct SourceMapTraceMismatch {
    std::string message{};
    uint64_t segment_index = 0;
    bool operator==(const SourceMapTraceMismatch&) const = default;
  };
  struct TokenOwnershipViolation {
    std::string message{};
    std::optional<std::string> emitted_token{};
    bool operator==(const TokenOwnershipViolation&) const = default;
  };
  struct TransformIndependenceViolation {
    std::string message{};
    std::string left_transform{};
    std::string right_transform{};
    bool operator==(const TransformIndependenceViolation&) const = default;
  };
  struct TransitivityMismatch {
    bool operator==(const TransitivityMismatch&) const = default;
  };
  struct EndpointMismatch {
    RewriteEndpointSideV0 side = RewriteEndpointSideV0::Input;
    bool operator==(const EndpointMismatch&) const = default;
  };
  struct TermLimitExceeded {
    bool operator==(const TermLimitExceeded&) const = default;
  };
  using Variant =
      std::variant<SchemaVersionMismatch, InvalidLimit, LimitExceeded, CatalogTooLarge,
                   DuplicateOperator, DuplicateRule, UnknownOperator, ArityMismatch,
                   EmptyPatternVariable, DuplicateAssumption, DuplicateBinding, UnboundVariable,
                   UnexpectedBinding, UnknownRule, SideConditionMismatch, CascadePositionOverflow,
                   CascadeWinnerMismatch, ClassAttributeUnreadable, DuplicateEnvironmentEntry,
                   ComputedValueMismatch, EmptySourceMapTrace, SourceMapTraceMismatch,
                   TokenOwnershipViolation, TransformIndependenceViolation, TransitivityMismatch,
                   EndpointMismatch, TermLimitExceeded>;

  Variant variant{TermLimitExceeded{}};
  bool operator==(const CertificateRejectionKindV0&) const = default;
};

/// A failed check: where and why. Site and kind are boxed so that a result
/// that carries no rejection stays small; both are immutable once made, so
/// copies share them. Equality compares the boxed values.
struct CertificateRejectionV0 {
  std::shared_ptr<const RewriteFailureSiteV0> site{};
  std::shared_ptr<const CertificateRejectionKindV0> kind{};

  bool operator==(const CertificateRejectionV0& other) const;

  static CertificateRejectionV0 make(RewriteFailureSiteV0 site, CertificateRejectionKindV0 kind);
};

/// A value or the first rejection found.
template <class T> using KernelResult = tl::expected<T, CertificateRejectionV0>;
/// Success, or the first rejection found.
using KernelCheck = KernelResult<void>;

/// Turns a message into a `TransformIndependenceViolation` at the side-condition
/// site of a certificate path and a rule, naming the two transforms.
struct TransformIndependenceRejectionV0 {
  std::vector<uint32_t> certificate_path{};
  std::string rule{};
  std::string left_transform{};
  std::string right_transform{};

  CertificateRejectionV0 operator()(std::string message) const;
};

/// Turns a message into a `TokenOwnershipViolation` at the side-condition site
/// of a certificate path and a rule, with the emitted token when one is named.
struct TokenOwnershipRejectionV0 {
  std::vector<uint32_t> certificate_path{};
  std::string rule{};
  std::optional<std::string> emitted_token{};

  CertificateRejectionV0 operator()(std::string message) const;
};

/// Ok when `schema_version` is exactly "0"; otherwise `SchemaVersionMismatch`
/// at `location` with empty paths and no rule.
KernelCheck validate_schema(std::string_view schema_version, RewriteFailureLocationV0 location);

/// Checks depth (≤ 64), size (≤ 4096 nodes) and every apply's operator and
/// arity, pre-order, arguments left to right. Sites carry `location`,
/// `certificate_path` and the offending node's term path.
KernelCheck validate_term(const RewriteTermV0& term, RewriteFailureLocationV0 location,
                          const std::vector<uint32_t>& certificate_path,
                          const RewriteOperatorMapV0& operators);

/// The same walk over a rule side; a variable with an empty name gives
/// `EmptyPatternVariable`. Sites are in the catalogue, naming `rule_name`.
KernelCheck validate_pattern(const RewritePatternV0& pattern, std::string_view rule_name,
                             const RewriteOperatorMapV0& operators);

/// `UnknownOperator` when the name is not declared (an empty map declares
/// nothing), `ArityMismatch` when declared with another arity; at `site`.
KernelCheck validate_operator_arity(std::string_view operator_name, uint64_t argument_count,
                                    const RewriteOperatorMapV0& operators,
                                    const RewriteFailureSiteV0& site);

/// `CatalogTooLarge` (section, count, 256) at the catalogue when `count`
/// exceeds 256.
KernelCheck validate_catalog_limit(std::string_view section, uint64_t count);

/// BLAKE3 over the unframed pre-order description of the term. Distinguishes
/// an atom from a nullary apply of the same text.
blake3::Digest term_digest_v0(const RewriteTermV0& term);

/// BLAKE3 over the framed catalogue id, schema version, sorted operator
/// materials and sorted rule materials: independent of the order in which
/// operators and rules are listed.
blake3::Digest catalog_content_digest_v0(const RewriteRuleCatalogV0& catalog);

/// Feeds `bytes` framed: decimal length, a zero byte, the bytes, 0xFF.
void update_framed_hash_v0(blake3::Hasher& hasher, std::string_view bytes);

/// Appends `bytes` framed as `update_framed_hash_v0` feeds them.
void append_framed_bytes_v0(std::string& buffer, std::string_view bytes);

/// Appends the framed pre-order material of a pattern.
void append_pattern_material_v0(std::string& buffer, const RewritePatternV0& pattern);

/// Adds every variable name of `pattern` to `names`.
void collect_pattern_variables(const RewritePatternV0& pattern, std::set<std::string>& names);

/// The ground term `pattern` denotes under `substitution`, or nothing when a
/// variable is unbound or the nodes counted in `node_counter` (one per
/// pattern node, a bound term's size per variable, saturating) pass 4096.
/// Start the counter at 0 for each rule side.
std::optional<RewriteTermV0> instantiate_pattern(const RewritePatternV0& pattern,
                                                 const RewriteSubstitutionV0& substitution,
                                                 uint32_t& node_counter);

/// The term path of the first pre-order position where the terms differ (kind,
/// text, operator name or argument count); empty when they are equal.
std::vector<uint32_t> first_term_mismatch_path(const RewriteTermV0& left,
                                               const RewriteTermV0& right);

/// Name → value of an environment, or `DuplicateEnvironmentEntry` at the
/// side-condition site of `certificate_path` and `rule_name` for a name
/// listed twice.
KernelResult<std::map<std::string, zavel_cascade::model::CascadeValue, std::less<>>>
computed_value_environment_v0(const std::vector<ComputedValueEnvironmentEntryV0>& entries,
                              const std::vector<uint32_t>& certificate_path,
                              std::string_view rule_name);

/// Handed out for a checked rewrite; ties the applied rules to digests of both
/// endpoints and of the catalogue.
struct RewriteIssuanceTokenV0 {
  std::vector<std::string> rule_names{};  // in derivation order
  std::string catalog_id{REWRITE_RULE_CATALOG_ID};
  blake3::Digest input_term_digest{};
  blake3::Digest output_term_digest{};
  blake3::Digest catalog_digest{};
  bool operator==(const RewriteIssuanceTokenV0&) const = default;

  static RewriteIssuanceTokenV0 issue(const RewriteTermV0& input, const RewriteTermV0& output,
                                      const RewriteRuleCatalogV0& catalog,
                                      std::vector<std::string> rule_names);
  /// True when the id is the catalogue id and the digest is `catalog`'s.
  bool matches_catalog_v0(const RewriteRuleCatalogV0& catalog) const;
  /// True when both endpoint digests are those of `input` and `output`.
  bool matches_endpoints_v0(const RewriteTermV0& input, const RewriteTermV0& output) const;
};

/// The built-in selector catalogue: concatenation, :is(), :where() and a
/// two-element list, with the rules that drop a repeated list element and
/// unwrap a one-argument :is().
RewriteRuleCatalogV0 selector_rewrite_rule_catalog_v0();

}  // namespace zavel_cascade_proof::proof_kernel
