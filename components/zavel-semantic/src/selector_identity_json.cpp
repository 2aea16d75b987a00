// The JSON forms of the selector identity records, each written through its
// field table.

#include "zavel-semantic/src/selector_identity.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace zavel_semantic::selector_identity {

using json_record::constant;
using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace {

using Identity = SelectorCanonicalIdentityV0;
// The rows fix the keys and their order in the output. Keys are literals apart from the member
// names, so renaming a member leaves the JSON as it is, while moving a row changes it.
constexpr auto IDENTITY = table<Identity>(
    field("canonicalId", &Identity::canonical_id), field("localName", &Identity::local_name),
    field("identityKind", &Identity::identity_kind),
    field("rewriteSafety", &Identity::rewrite_safety), field("blockers", &Identity::blockers));

using RewriteSafety = SelectorIdentityRewriteSafetyV0;
// Here "blockers" belongs to the whole file and can be filled while "blockedCanonicalIds" is
// empty; in IDENTITY the same key holds the blockers of one name.
constexpr auto REWRITE_SAFETY = table<RewriteSafety>(
    field("allCanonicalIdsRewriteSafe", &RewriteSafety::all_canonical_ids_rewrite_safe),
    field("safeCanonicalIds", &RewriteSafety::safe_canonical_ids),
    field("blockedCanonicalIds", &RewriteSafety::blocked_canonical_ids),
    field("blockers", &RewriteSafety::blockers));

using Summary = SelectorIdentityEngineSummaryV0;
// The header row supplies the schema version and the product, which the struct does not store, so
// it has to stay first. "rewriteSafety" is the record of the whole file here, not the verdict of
// one identity.
constexpr auto SUMMARY = table<Summary>(json_record::product_header("0", SELECTOR_IDENTITY_PRODUCT),
                                        field("canonicalIdCount", &Summary::canonical_id_count),
                                        field("canonicalIds", &Summary::canonical_ids),
                                        field("rewriteSafety", &Summary::rewrite_safety));

}  // namespace

void write_json(JsonSink& sink, const SelectorCanonicalIdentityV0& identity) {
  json_record::write_object(sink, identity, IDENTITY);
}

void write_json(JsonSink& sink, const SelectorIdentityRewriteSafetyV0& safety) {
  json_record::write_object(sink, safety, REWRITE_SAFETY);
}

void write_json(JsonSink& sink, const SelectorIdentityEngineSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_semantic::selector_identity
