# Runs scripts/gen-webref-tables from a source root of its own, whose
# data/value-grammar-overrides.json is a changed copy of the real one and whose
# webref package and pins are the installed ones: the registry's rows carry the
# real overrides, and an override set that the registry would ignore is refused
# for both grammar tables, naming the file and the row's fault.
# Run with cmake -P and -DSOURCE_ROOT and -DWORK_DIR set.
set(root "${WORK_DIR}/root")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${root}/data" "${root}/node_modules/@webref")
file(CREATE_LINK "${SOURCE_ROOT}/node_modules/@webref/css" "${root}/node_modules/@webref/css"
     SYMBOLIC)
file(CREATE_LINK "${SOURCE_ROOT}/data/webref-grammar.txt" "${root}/data/webref-grammar.txt"
     SYMBOLIC)
file(READ "${SOURCE_ROOT}/data/value-grammar-overrides.json" shipped)

# Writes `overrides` as the override set and runs the generator on it.
function(generate_from overrides view)
  file(WRITE "${root}/data/value-grammar-overrides.json" "${overrides}")
  file(REMOVE "${root}/table.cpp")
  execute_process(COMMAND "${SOURCE_ROOT}/scripts/gen-webref-tables" table.cpp ${view}
                  WORKING_DIRECTORY "${root}" RESULT_VARIABLE status ERROR_VARIABLE message)
  set(status "${status}" PARENT_SCOPE)
  set(message "${message}" PARENT_SCOPE)
endfunction()

# `shipped` with `from` replaced by `to` must be refused with `expected_message`.
function(expect_refusal from to expected_message)
  string(FIND "${shipped}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the shipped overrides no longer contain ${from}")
  endif()
  string(REPLACE "${from}" "${to}" overrides "${shipped}")
  foreach(view IN ITEMS grammar grammar-documents)
    generate_from("${overrides}" ${view})
    if(status EQUAL 0)
      message(FATAL_ERROR "${view}: the generator accepted ${from} as ${to}; it should say "
                          "${expected_message}")
    endif()
    if(NOT message MATCHES "^data/value-grammar-overrides\\.json: ${expected_message}")
      message(FATAL_ERROR "${view}: the generator failed with\n${message}\ninstead of "
                          "${expected_message}")
    endif()
    if(EXISTS "${root}/table.cpp")
      message(FATAL_ERROR "${view}: a refused override set still left a table behind")
    endif()
  endforeach()
endfunction()

generate_from("${shipped}" grammar)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator refused the real inputs:\n${message}")
endif()
file(READ "${root}/table.cpp" table)
if(NOT table MATCHES "\n    {\"-webkit-background-clip\"sv, [^\n]*, \"\\[ <visual-box> \\| text \\]#\"sv, [^\n]*, &OVERRIDES\\[0\\]},\n")
  message(FATAL_ERROR "the generated rows lack the shipped override of -webkit-background-clip")
endif()

expect_refusal("\"<visual-box>#\"" "\"<visual-box>\""
               "entries\\[0\\] .*the entry's syntax is \"<visual-box>#\", not the expected one")
expect_refusal("propdef--webkit-background-clip\"" "propdef-background-clip\""
               "entries\\[0\\] .*the source is not the entry's link")
expect_refusal("\"name\": \"paint\"" "\"name\": \"Paint\""
               "entries\\[1\\] .*must be in normal form")
expect_refusal("\"name\": \"paint\"" "\"name\": \"no-such-paint\""
               "entries\\[1\\] .*has no such entry")
# The second row made a copy of the first.
expect_refusal([=["category": "types",
      "name": "paint",
      "expectedSyntax": "none | <image> | <svg-paint>",
      "replacementSyntax": "none | <image> | <svg-paint> | <color> | <url> [ none | <color> ]? | context-fill | context-stroke",
      "sourceUrl": "https://drafts.csswg.org/fill-stroke-3/#typedef-paint",
      "decision": "replace-syntax",
      "reason": "svg-paint-color-and-context-values",
      "reviewer": "maintainer",
      "reviewedAt": "2026-12-17"]=]
               [=["category": "properties",
      "name": "-webkit-background-clip",
      "expectedSyntax": "<visual-box>#",
      "replacementSyntax": "[ <visual-box> | text ]#",
      "sourceUrl": "https://compat.spec.whatwg.org/#propdef--webkit-background-clip",
      "decision": "replace-syntax",
      "reason": "compatibility-spec-text-value",
      "reviewer": "maintainer",
      "reviewedAt": "2026-07-21"]=]
               "entries\\[1\\]: a second row for \"properties\" \"-webkit-background-clip\"")
expect_refusal("2026-07-21" "2026-13-21" "entries\\[0\\] .*review date")
expect_refusal("\"reviewer\": \"maintainer\",\n      \"reviewedAt\": \"2026-12-17\""
               "\"reviewedAt\": \"2026-12-17\"" "entries\\[1\\]: \"reviewer\" is no text")
expect_refusal("\"humanReviewRequired\": true" "\"humanReviewRequired\": false"
               "not a set of schema")
