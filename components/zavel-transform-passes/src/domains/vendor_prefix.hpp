// Vendor prefixes: the embedded matrix of which properties, values and
// declarations have prefixed synonyms, the pass that adds those synonyms
// where a block lacks them, and the pass that removes a prefixed declaration
// an identical unprefixed peer in its block makes redundant (with the same
// pairs offered as proof candidates).
//
// Invariants: the matrix is read from its embedded text once per process and
// shared read-only afterwards, by any thread; its reader never fails and
// keeps a row only when its key fields are set. Prefixing only ever inserts
// text (synonyms the matrix names, @supports alternatives, WebKit keyframes
// copies) and never removes any; stale-prefix removal only removes whole
// declarations and is judged by a fixed table, never by the loaded matrix.
// The passes are pure apart from the calling thread's lex cache.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/pass_runtime.hpp"
#include "zavel-transform-egraph/src/witnesses.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::vendor_prefix {

using helpers::source_rewrite::RewriteResult;
using zavel_transform_cst::pass_runtime::TransformVendorPrefixPolicyV0;

// ---- The matrix -------------------------------------------------------------

/// An unprefixed property and its prefixed names, in the order their
/// synonyms are written.
struct VendorPrefixPropertyRuleV0 {
  std::string name{};
  std::vector<std::string> prefixes{};
  bool operator==(const VendorPrefixPropertyRuleV0&) const = default;
};

/// One value of a property (lower case) and its prefixed forms.
struct VendorPrefixValueRuleV0 {
  std::string property{};
  std::string value{};
  std::vector<std::string> prefixes{};
  bool operator==(const VendorPrefixValueRuleV0&) const = default;
};

/// A prefixed property and the name of the mode that maps a declaration's
/// value into its value space ("identity", "flex-align", "flex-pack",
/// "flex-direction-orient", "flex-direction-direction"; any other name
/// produces nothing).
struct VendorPrefixDeclarationEntryV0 {
  std::string prefixed_property{};
  std::string mode{};
  bool operator==(const VendorPrefixDeclarationEntryV0&) const = default;
};

/// A property whose declarations gain the synonyms of its entries.
struct VendorPrefixDeclarationRuleV0 {
  std::string property{};
  std::vector<VendorPrefixDeclarationEntryV0> entries{};
  bool operator==(const VendorPrefixDeclarationRuleV0&) const = default;
};

/// The rows of a matrix text, each list in the order of the text; rows are
/// never merged, sorted or deduplicated, and every lookup takes the first
/// row that matches. Every kept property row has a name, every value row a
/// property and a value, every declaration row a property.
struct VendorPrefixMatrixV0 {
  std::vector<VendorPrefixPropertyRuleV0> property_rules{};
  std::vector<VendorPrefixValueRuleV0> value_rules{};
  std::vector<VendorPrefixDeclarationRuleV0> declaration_rules{};
  bool operator==(const VendorPrefixMatrixV0&) const = default;
};

/// The embedded matrix text (static storage): two header lines, then one
/// "[[property]]", "[[value]]" or "[[declaration]]" block per row.
std::string_view embedded_vendor_prefix_matrix_text();

/// The embedded matrix, read on the first call (callers arriving meanwhile
/// wait) and shared read-only for the rest of the process. Thread-safe.
const VendorPrefixMatrixV0& vendor_prefix_matrix();

/// The rows of a matrix text in the line format of the embedded one. Reads
/// any text and never fails: lines it cannot read are skipped, a value that
/// is no string or list reads as an empty one, a row whose key fields end
/// up empty is dropped, and a list left open swallows the lines after it up
/// to the next one ending in "]".
VendorPrefixMatrixV0 parse_vendor_prefix_matrix(std::string_view text);

/// The inside of a value text that is one double-quoted string (trimmed,
/// taken verbatim: no escapes); none for anything else.
std::optional<std::string> parse_toml_string(std::string_view value);

/// The strings of a value text that is one bracketed list, split at every
/// comma (quotes or not); pieces that are no string are skipped, and a text
/// that is no list gives none of them.
std::vector<std::string> parse_toml_string_array(std::string_view value);

/// Moves each pending row into its list when it has its key fields (property
/// row first, then value row, then declaration row), dropping it otherwise;
/// all three slots are empty afterwards.
void flush_vendor_prefix_matrix_rule(VendorPrefixMatrixV0& matrix,
                                     std::optional<VendorPrefixPropertyRuleV0>& property,
                                     std::optional<VendorPrefixValueRuleV0>& value,
                                     std::optional<VendorPrefixDeclarationRuleV0>& declaration);

/// The prefixed forms of `value` (trimmed, ASCII lower-cased) for `property`
/// (compared as given: callers pass lower-case names) in the shared matrix;
/// empty when no value row matches. Views into the matrix.
std::span<const std::string> prefixed_values_for(std::string_view property, std::string_view value);

/// `lowered_value` mapped by the entry mode `mode`; none for a value the
/// mode does not list and for an unknown mode. Identity gives
/// `lowered_value` itself (a view into it); the others static texts.
std::optional<std::string_view> vendor_prefix_entry_value(std::string_view mode,
                                                          std::string_view lowered_value);

/// Whether `policy` lets `name` (a prefixed property or value) be written:
/// a "-webkit-", "-moz-" or "-ms-" name needs its flag; any other name is
/// always allowed.
bool vendor_prefix_policy_allows(const TransformVendorPrefixPolicyV0& policy,
                                 std::string_view name);

// ---- Prefixing --------------------------------------------------------------

/// The vendor-prefixing pass over `text` lexed in `dialect`: a one-feature
/// @supports condition gains the prefixed alternatives of its feature, a
/// @keyframes rule without a WebKit twin gains an "@-webkit-keyframes" copy
/// in front of it (WebKit only), and each simple declaration gains, in front
/// of it, the synonyms of its property, value and declaration rows that its
/// block does not hold yet. Only what `policy` allows is written; with no
/// flag set the text comes back unchanged, unlexed. The count adds the
/// @supports rewrites and the insertions. Never fails.
RewriteResult
add_css_vendor_prefixes_with_lexer_and_policy(std::string_view text,
                                              zavel_syntax::StyleDialect dialect,
                                              const TransformVendorPrefixPolicyV0& policy);

// ---- Stale prefixes ---------------------------------------------------------

/// A prefixed declaration and its identical unprefixed peer in one block.
/// Offsets are bytes of the text, from a declaration's property to the end
/// of its ";" (or of its last value token without one).
using StaleVendorPrefixRemovalProofCandidateV0 =
    zavel_transform_egraph::witnesses::StaleVendorPrefixRemovalProofCandidateV0;

/// The unprefixed property of a prefixed name of the fixed table (the 50
/// prefixed names of the matrix's property rows); none for any other name.
/// Compared byte for byte. Views into a static table.
std::optional<std::string_view> stale_vendor_prefix_unprefixed_property(std::string_view prefixed);

/// The candidates of `tokens`: for each simple declaration D of every block
/// whose property is in the fixed table, the first declaration of the same
/// block (before or after D, not in a nested block) with the unprefixed
/// property, D's importance and D's value as the later passes of a
/// minification write it (white space as white-space stripping leaves it,
/// numbers as number compression spells them: "0.25rem" is ".25rem"); in
/// block order, blocks in the order of their "{". Comparing the values so
/// keeps a second run from finding peers the first did not.
std::vector<StaleVendorPrefixRemovalProofCandidateV0>
collect_stale_vendor_prefix_removal_proof_candidates(
    const runtime::lex_cache::LexTokenList& tokens);

/// The same over `text` lexed in `dialect` through the calling thread's lex
/// cache; a text in which no name of the table is written (in any case) has
/// none and is not lexed.
std::vector<StaleVendorPrefixRemovalProofCandidateV0>
collect_stale_vendor_prefix_removal_proof_candidates_with_lexer(std::string_view text,
                                                                zavel_syntax::StyleDialect dialect);

/// The stale-prefix-removal pass: `text` without the prefixed declaration of
/// every candidate (the white space around it stays); the count is the number
/// of declarations removed. Never fails, never lengthens the text.
RewriteResult remove_stale_css_vendor_prefixes_with_lexer(std::string_view text,
                                                          zavel_syntax::StyleDialect dialect);

/// The pass and the candidates it removed: those of
/// `collect_stale_vendor_prefix_removal_proof_candidates_with_lexer`.
struct StalePrefixRemovalV0 {
  RewriteResult rewrite{};
  std::vector<StaleVendorPrefixRemovalProofCandidateV0> candidates{};
};
StalePrefixRemovalV0
remove_stale_css_vendor_prefixes_with_candidates(std::string_view text,
                                                 zavel_syntax::StyleDialect dialect);

}  // namespace zavel_transform_passes::domains::vendor_prefix
