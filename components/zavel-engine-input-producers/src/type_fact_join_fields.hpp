// The keys both expression families write alike: those of a query fragment
// of `class_expression_query_fragments`, and those of `JoinedCertaintiesV0`
// for the tables of the rows that hold it, laid out in place, the optional
// ones left out when absent.
//
// Only `*_json.cpp` files include this: it pulls in the field-table library.
#pragma once

#include "json_record/src/record.hpp"
#include "zavel-engine-input-producers/src/type_fact_join.hpp"

namespace engine_input_producers::fields {

template <class QueryFragment>
inline constexpr auto CLASS_EXPRESSION_QUERY_FIELDS =
    json_record::group(json_record::field("queryId", &QueryFragment::query_id),
                       json_record::field("expressionId", &QueryFragment::expression_id),
                       json_record::field("expressionKind", &QueryFragment::expression_kind),
                       json_record::field("styleFilePath", &QueryFragment::style_file_path));

inline constexpr auto JOINED_CERTAINTY_FIELDS = json_record::group(
    json_record::field("selectorCertainty", &JoinedCertaintiesV0::selector_certainty),
    json_record::omit_absent("valueCertainty", &JoinedCertaintiesV0::value_certainty),
    json_record::field("selectorCertaintyShapeKind",
                       &JoinedCertaintiesV0::selector_certainty_shape_kind),
    json_record::field("selectorCertaintyShapeLabel",
                       &JoinedCertaintiesV0::selector_certainty_shape_label),
    json_record::field("valueCertaintyShapeKind", &JoinedCertaintiesV0::value_certainty_shape_kind),
    json_record::field("valueCertaintyShapeLabel",
                       &JoinedCertaintiesV0::value_certainty_shape_label),
    json_record::omit_absent("selectorConstraintKind",
                             &JoinedCertaintiesV0::selector_constraint_kind),
    json_record::omit_absent("valueCertaintyConstraintKind",
                             &JoinedCertaintiesV0::value_certainty_constraint_kind));

}  // namespace engine_input_producers::fields
