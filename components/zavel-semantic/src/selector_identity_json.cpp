// The JSON forms of the selector identity records, each written once through
// a sink.

#include "zavel-semantic/src/selector_identity.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_semantic::selector_identity {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_record_member;

void write_json(JsonSink& sink, const SelectorCanonicalIdentityV0& identity) {
  sink.begin_object();
  write_member(sink, "canonicalId", identity.canonical_id);
  write_member(sink, "localName", identity.local_name);
  write_member(sink, "identityKind", selector_identity_kind_name(identity.identity_kind));
  write_member(sink, "rewriteSafety", rewrite_safety_name(identity.rewrite_safety));
  write_member(sink, "blockers", identity.blockers);
  sink.end_object();
}

void write_json(JsonSink& sink, const SelectorIdentityRewriteSafetyV0& safety) {
  sink.begin_object();
  write_member(sink, "allCanonicalIdsRewriteSafe", safety.all_canonical_ids_rewrite_safe);
  write_member(sink, "safeCanonicalIds", safety.safe_canonical_ids);
  write_member(sink, "blockedCanonicalIds", safety.blocked_canonical_ids);
  write_member(sink, "blockers", safety.blockers);
  sink.end_object();
}

void write_json(JsonSink& sink, const SelectorIdentityEngineSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", SELECTOR_IDENTITY_PRODUCT);
  write_member(sink, "canonicalIdCount", summary.canonical_id_count);
  write_record_member(sink, "canonicalIds", summary.canonical_ids);
  write_record_member(sink, "rewriteSafety", summary.rewrite_safety);
  sink.end_object();
}

}  // namespace zavel_semantic::selector_identity
