# Runs scripts/gen-color-names from a source root of its own, whose
# data/color-names.txt is a changed copy of the real one and whose color-name
# package is the installed one: the generator writes the table from inputs that
# agree, and refuses, naming the file and the difference, a pinned count or a
# short-name row that the package does not match.
# Run with cmake -P and -DSOURCE_ROOT and -DWORK_DIR set.
set(root "${WORK_DIR}/root")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${root}/data" "${root}/node_modules")
file(CREATE_LINK "${SOURCE_ROOT}/node_modules/color-name" "${root}/node_modules/color-name"
     SYMBOLIC)
file(READ "${SOURCE_ROOT}/data/color-names.txt" pinned)

# Writes `data` as the pinned input and runs the generator on it.
function(generate_from data)
  file(WRITE "${root}/data/color-names.txt" "${data}")
  file(REMOVE "${root}/table.cpp")
  execute_process(COMMAND "${SOURCE_ROOT}/scripts/gen-color-names" table.cpp
                  WORKING_DIRECTORY "${root}" RESULT_VARIABLE status ERROR_VARIABLE message)
  set(status "${status}" PARENT_SCOPE)
  set(message "${message}" PARENT_SCOPE)
endfunction()

function(expect_refusal data expected_message)
  generate_from("${data}")
  if(status EQUAL 0)
    message(FATAL_ERROR "the generator accepted inputs that disagree; it should say ${expected_message}")
  endif()
  if(NOT message MATCHES "${expected_message}")
    message(FATAL_ERROR "the generator failed with\n${message}\ninstead of ${expected_message}")
  endif()
endfunction()

generate_from("${pinned}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator refused the real inputs:\n${message}")
endif()
file(READ "${root}/table.cpp" table)
if(NOT table MATCHES "\\{\"rebeccapurple\", \\{102, 51, 153\\}\\}")
  message(FATAL_ERROR "the generated table lacks rebeccapurple:\n${table}")
endif()

string(REGEX REPLACE "\nentries [0-9]+" "\nentries 1" wrong_count "${pinned}")
expect_refusal("${wrong_count}"
               "node_modules/color-name/index\\.js: expected 1 keywords .*, found [0-9]+")
expect_refusal("${pinned}shortest aqua 00ffff\n"
               "data/color-names\\.txt: .*\"aqua\" 00ffff is listed but not derived")
string(REGEX REPLACE "\nshortest tan [0-9a-f]+" "\nshortest tan 000000" wrong_row "${pinned}")
expect_refusal("${wrong_row}" "data/color-names\\.txt: .*\"tan\" is d2b48c, listed as 000000")
if(EXISTS "${root}/table.cpp")
  message(FATAL_ERROR "a refused input still left a table behind")
endif()
