# Builds the project in generated_table/ with zavel_generated_table and checks
# that the table follows its input: built at first, rebuilt when the input
# changes, and a failing generator fails every build until the input is fixed.
# Run with cmake -P and -DSOURCE_DIR, -DWORK_DIR, -DZAVEL_CMAKE, -DGENERATOR,
# -DMAKE_PROGRAM and -DCXX_COMPILER set.
set(project "${WORK_DIR}/project")
set(build "${WORK_DIR}/build")
file(REMOVE_RECURSE "${WORK_DIR}")
file(COPY "${SOURCE_DIR}/" DESTINATION "${project}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(build_and_expect expected_words)
  run("${CMAKE_COMMAND}" --build "${build}")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the build failed:\n${out}")
  endif()
  run("${build}/print-words")
  if(NOT out STREQUAL expected_words)
    message(FATAL_ERROR "the table holds\n${out}instead of\n${expected_words}")
  endif()
endfunction()

function(build_and_expect_failure)
  run("${CMAKE_COMMAND}" --build "${build}")
  if(status EQUAL 0)
    message(FATAL_ERROR "the build succeeded although the generator refused its input")
  endif()
  if(NOT out MATCHES "expected 3 words, found 2")
    message(FATAL_ERROR "the build failed for another reason than the generator:\n${out}")
  endif()
endfunction()

run("${CMAKE_COMMAND}" -S "${project}" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
    "-DZAVEL_CMAKE=${ZAVEL_CMAKE}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring failed:\n${out}")
endif()
build_and_expect("alpha\nbeta\n")

file(WRITE "${project}/words.txt" "2\ngamma\ndelta\n")
build_and_expect("gamma\ndelta\n")

# A count that no longer matches fails this build and the next one alike.
file(WRITE "${project}/words.txt" "3\ngamma\ndelta\n")
build_and_expect_failure()
build_and_expect_failure()

file(WRITE "${project}/words.txt" "3\ngamma\ndelta\nepsilon\n")
build_and_expect("gamma\ndelta\nepsilon\n")
