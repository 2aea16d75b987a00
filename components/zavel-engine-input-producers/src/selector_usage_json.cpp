/*
 * Turns the selector-usage records into JSON and reads the one input shape the family parses
 * itself, the composes entry. Each record type is described by a constexpr table that pairs JSON
 * keys with struct members, and its write_json overload hands the record and that table to
 * json_record::write_object. Reading goes the other way through a table of lenient fields, so a
 * malformed entry yields a partial result instead of an error. The tables build on each other: the
 * shared counts go into two row tables, and the row types appear as members of the larger records.
 * A member added to a struct stays out of the JSON until its table names it.
 */
#include "zavel-engine-input-producers/src/selector_usage.hpp"

#include "zavel-engine-input-producers/src/record_head_fields.hpp"

#include "json_record/src/record.hpp"

#include <string_view>

namespace engine_input_producers::selector_usage {

using json_record::field;
using json_record::omit_absent;
using json_writer::JsonSink;
using QueryFragment = SelectorUsageQueryFragmentV0;
using Fragment = SelectorUsageFragmentV0;
using Site = SelectorUsageReferenceSiteV0;
using EditableSite = SelectorUsageEditableDirectSiteV0;
using Counts = SelectorUsageCountsV0;
using Candidate = SelectorUsageCandidateV0;
using Payload = SelectorUsageEvaluatorCandidatePayloadV0;
using EvaluatorCandidate = SelectorUsageEvaluatorCandidateV0;
using Plan = SelectorUsagePlanSummaryV0;
using Fragments = SelectorUsageFragmentsV0;
using QueryFragments = SelectorUsageQueryFragmentsV0;
using Candidates = SelectorUsageCandidatesV0;
using EvaluatorCandidates = SelectorUsageEvaluatorCandidatesV0;
using Bundle = SelectorUsageCanonicalCandidateBundleV0;
using Signal = SelectorUsageCanonicalProducerSignalV0;
using ComposesEntry = SelectorUsageComposesEntry;

// -- Composes entries -----------------------------------------------------------------

static constexpr auto COMPOSES_ENTRY = json_record::table<ComposesEntry>(
    json_record::lenient("classNames", &ComposesEntry::class_names),
    json_record::lenient("fromGlobal", &ComposesEntry::from_global),
    json_record::lenient("from", &ComposesEntry::from));

// Nothing in this file calls this by name. It is the ComposesEntry overload meant for
// json_record::read_lenient_record, which can find it by argument-dependent lookup, so its name,
// its parameters and its place in the namespace of ComposesEntry all matter.
static bool read_lenient_json(json_reader::JsonReader& reader, ComposesEntry& entry) {
  return json_record::read_lenient_object(reader, entry, COMPOSES_ENTRY);
}

// Parses the raw JSON text of the entry into a fresh record, so whatever the text lacks keeps its
// default. For example, {"classNames":["a",1,"b"],"fromGlobal":"true","from":5} gives the class
// names a and b, from_global false because a string is not exactly true, and no from.
SelectorUsageComposesEntry read_composes_entry(const json_record::JsonText& entry) {
  return json_record::read_lenient_record<ComposesEntry>(entry.text);
}

// -- Rows -----------------------------------------------------------------------------

static constexpr auto QUERY_FRAGMENT =
    json_record::table<QueryFragment>(field("queryId", &QueryFragment::query_id),
                                      field("canonicalName", &QueryFragment::canonical_name),
                                      omit_absent("nestedSafety", &QueryFragment::nested_safety),
                                      field("composesCount", &QueryFragment::composes_count));

// Unlike a query fragment, this row may stand for a selector without a canonical name, so
// canonicalName is optional here and its key is left out when there is none. The ordinal is what
// tells such rows of one style apart.
static constexpr auto FRAGMENT = json_record::table<Fragment>(
    field("ordinal", &Fragment::ordinal), field("viewKind", &Fragment::view_kind),
    omit_absent("canonicalName", &Fragment::canonical_name),
    omit_absent("nestedSafety", &Fragment::nested_safety),
    field("composesCount", &Fragment::composes_count));

// Both the expansion and the reference kind are written as the plain texts held in the site;
// nothing here checks that they are among the values the struct names.
static constexpr auto SITE = json_record::table<Site>(
    field("filePath", &Site::file_path), field("range", &Site::range),
    field("expansion", &Site::expansion), field("referenceKind", &Site::reference_kind));

// There is no expansion or referenceKind key, since an editable site is by definition a direct
// source reference. The class name is written instead.
static constexpr auto EDITABLE_SITE = json_record::table<EditableSite>(
    field("filePath", &EditableSite::file_path), field("range", &EditableSite::range),
    field("className", &EditableSite::class_name));

// The counts of the candidate and of the payload, in that order in both.
static constexpr auto COUNT_FIELDS = json_record::group(
    field("totalReferences", &Counts::total_references),
    field("directReferenceCount", &Counts::direct_reference_count),
    field("editableDirectReferenceCount", &Counts::editable_direct_reference_count),
    field("exactReferenceCount", &Counts::exact_reference_count),
    field("inferredOrBetterReferenceCount", &Counts::inferred_or_better_reference_count),
    field("hasExpandedReferences", &Counts::has_expanded_references),
    field("hasStyleDependencyReferences", &Counts::has_style_dependency_references),
    field("hasAnyReferences", &Counts::has_any_references));

// COUNT_FIELDS holds pointers to members of the base SelectorUsageCountsV0, which work here
// because the candidate derives from it. The counts sit beside queryId and filePath as keys of the
// same object, and a change to the group changes the payload's JSON too.
static constexpr auto CANDIDATE = json_record::table<Candidate>(
    field("queryId", &Candidate::query_id), field("canonicalName", &Candidate::canonical_name),
    field("filePath", &Candidate::file_path), COUNT_FIELDS);

// The payload carries neither the query id nor the style's path; both stand on the evaluator
// candidate that encloses it.
static constexpr auto PAYLOAD =
    json_record::table<Payload>(field("canonicalName", &Payload::canonical_name), COUNT_FIELDS,
                                field("allSites", &Payload::all_sites),
                                field("editableDirectSites", &Payload::editable_direct_sites));

// The kind is a constant of the table with no member behind it, so every evaluator candidate is
// written with "selector-usage" and comparing two of them never involves it.
static constexpr auto EVALUATOR_CANDIDATE = json_record::table<EvaluatorCandidate>(
    json_record::constant("kind", std::string_view("selector-usage")),
    field("filePath", &EvaluatorCandidate::file_path),
    field("queryId", &EvaluatorCandidate::query_id),
    field("payload", &EvaluatorCandidate::payload));

void write_json(JsonSink& sink, const SelectorUsageQueryFragmentV0& fragment) {
  json_record::write_object(sink, fragment, QUERY_FRAGMENT);
}
void write_json(JsonSink& sink, const SelectorUsageFragmentV0& fragment) {
  json_record::write_object(sink, fragment, FRAGMENT);
}
void write_json(JsonSink& sink, const SelectorUsageReferenceSiteV0& site) {
  json_record::write_object(sink, site, SITE);
}
void write_json(JsonSink& sink, const SelectorUsageEditableDirectSiteV0& site) {
  json_record::write_object(sink, site, EDITABLE_SITE);
}
void write_json(JsonSink& sink, const SelectorUsageCandidateV0& candidate) {
  json_record::write_object(sink, candidate, CANDIDATE);
}
// The payload needs an overload of its own although it is written as a member of the evaluator
// candidate, because its table is separate from the enclosing one.
void write_json(JsonSink& sink, const SelectorUsageEvaluatorCandidatePayloadV0& payload) {
  json_record::write_object(sink, payload, PAYLOAD);
}
void write_json(JsonSink& sink, const SelectorUsageEvaluatorCandidateV0& candidate) {
  json_record::write_object(sink, candidate, EVALUATOR_CANDIDATE);
}

// -- Records --------------------------------------------------------------------------

static constexpr auto PLAN =
    json_record::table<Plan>(fields::RECORD_HEAD_FIELDS<Plan>,
                             field("canonicalSelectorNames", &Plan::canonical_selector_names),
                             field("viewKindCounts", &Plan::view_kind_counts),
                             field("nestedSafetyCounts", &Plan::nested_safety_counts),
                             field("composedSelectorCount", &Plan::composed_selector_count),
                             field("totalComposesRefs", &Plan::total_composes_refs));

// This record and the query fragments below share the key "fragments" while their rows differ:
// these carry ordinal and viewKind, the others queryId. A reader has to know which record it asked
// for.
static constexpr auto FRAGMENTS = json_record::table<Fragments>(
    fields::RECORD_HEAD_FIELDS<Fragments>, field("fragments", &Fragments::fragments));

static constexpr auto QUERY_FRAGMENTS = json_record::table<QueryFragments>(
    fields::RECORD_HEAD_FIELDS<QueryFragments>, field("fragments", &QueryFragments::fragments));

static constexpr auto CANDIDATES = json_record::table<Candidates>(
    fields::RECORD_HEAD_FIELDS<Candidates>, field("candidates", &Candidates::candidates));

// The rows go under "results", not "candidates", the key the plain candidates use.
static constexpr auto EVALUATOR_CANDIDATES =
    json_record::table<EvaluatorCandidates>(fields::RECORD_HEAD_FIELDS<EvaluatorCandidates>,
                                            field("results", &EvaluatorCandidates::results));

// The three row lists are written directly under one head, not as the nested single-list records
// above, so the input version appears once. The evaluator candidates are not part of the bundle;
// the signal adds them beside it.
static constexpr auto BUNDLE = json_record::table<Bundle>(
    fields::RECORD_HEAD_FIELDS<Bundle>, field("queryFragments", &Bundle::query_fragments),
    field("fragments", &Bundle::fragments), field("candidates", &Bundle::candidates));

// The two count maps are std::map, so iterating them gives their keys in byte order whatever order
// the styles came in.
void write_json(JsonSink& sink, const SelectorUsagePlanSummaryV0& summary) {
  json_record::write_object(sink, summary, PLAN);
}
void write_json(JsonSink& sink, const SelectorUsageFragmentsV0& record) {
  json_record::write_object(sink, record, FRAGMENTS);
}
void write_json(JsonSink& sink, const SelectorUsageQueryFragmentsV0& record) {
  json_record::write_object(sink, record, QUERY_FRAGMENTS);
}
void write_json(JsonSink& sink, const SelectorUsageCandidatesV0& record) {
  json_record::write_object(sink, record, CANDIDATES);
}
void write_json(JsonSink& sink, const SelectorUsageEvaluatorCandidatesV0& record) {
  json_record::write_object(sink, record, EVALUATOR_CANDIDATES);
}
void write_json(JsonSink& sink, const SelectorUsageCanonicalCandidateBundleV0& record) {
  json_record::write_object(sink, record, BUNDLE);
}
// The signal has no table in this file: it uses the shared SIGNAL_TABLE template, instantiated for
// this type. Its keys are therefore not set here, and its members must keep the names and shape
// that template expects.
void write_json(JsonSink& sink, const SelectorUsageCanonicalProducerSignalV0& record) {
  json_record::write_object(sink, record, fields::SIGNAL_TABLE<Signal>);
}

}  // namespace engine_input_producers::selector_usage
