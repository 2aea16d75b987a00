/*
 * Writes the Less exports as JSON from tables that pair each key with a struct member. The three
 * record types are each written whole from their table, while the module's exports are put
 * together by hand from two sources inside one object.
 */
#include "zavel-sif/src/generator.hpp"

#include "json_record/src/record.hpp"

namespace zavel_sif::generator {

using json_record::field;
using json_record::JsonSink;

// An absent `value_repr` is written as null, so the key is there for "@empty: ;" too.
static constexpr auto LESS_VARIABLE = json_record::named_table<ZavelLifLessVariableExportV1>(
    "struct ZavelLifLessVariableExportV1", field("name", &ZavelLifLessVariableExportV1::name),
    field("valueRepr", &ZavelLifLessVariableExportV1::value_repr));

// Each parameter is an object with the same keys as a Sass one: "name", "defaultValueRepr" and
// "variadic".
static constexpr auto LESS_MIXIN = json_record::named_table<ZavelLifLessMixinExportV1>(
    "struct ZavelLifLessMixinExportV1", field("name", &ZavelLifLessMixinExportV1::name),
    field("parameters", &ZavelLifLessMixinExportV1::parameters),
    field("guarded", &ZavelLifLessMixinExportV1::guarded));

static constexpr auto LESS_RULESET = json_record::named_table<ZavelLifLessDetachedRulesetExportV1>(
    "struct ZavelLifLessDetachedRulesetExportV1",
    field("name", &ZavelLifLessDetachedRulesetExportV1::name),
    field("memberNames", &ZavelLifLessDetachedRulesetExportV1::member_names));

// The Less keys, which follow the Sass block's five in the same object.
static constexpr auto LESS_LISTS = json_record::named_table<ZavelLifExportsV1>(
    "struct ZavelLifExportsV1", field("lessVariables", &ZavelLifExportsV1::less_variables),
    field("lessMixins", &ZavelLifExportsV1::less_mixins),
    field("lessDetachedRulesets", &ZavelLifExportsV1::less_detached_rulesets));

void write_json(JsonSink& sink, const ZavelLifLessVariableExportV1& variable) {
  json_record::write_object(sink, variable, LESS_VARIABLE);
}

void write_json(JsonSink& sink, const ZavelLifLessMixinExportV1& mixin) {
  json_record::write_object(sink, mixin, LESS_MIXIN);
}

void write_json(JsonSink& sink, const ZavelLifLessDetachedRulesetExportV1& ruleset) {
  json_record::write_object(sink, ruleset, LESS_RULESET);
}

// Both middle calls write bare members, so the braces must come from here. The parameter `exports`
// does not hide the namespace, because a name before "::" is looked up among namespaces and types
// only.
void write_json(JsonSink& sink, const ZavelLifExportsV1& exports) {
  sink.begin_object();
  exports::write_zavel_sif_exports_members(sink, exports.sass);
  json_record::write_members(sink, exports, LESS_LISTS);
  sink.end_object();
}

}  // namespace zavel_sif::generator
