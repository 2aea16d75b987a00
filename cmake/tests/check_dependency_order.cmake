# Configures a project of two header-only libraries, `lower` added before
# `upper`: with `upper` declaring `lower` it configures, and with `lower`
# declaring `upper` as well, a cycle, it fails, naming the dependency that is
# not defined yet.
# Run with cmake -P and -DWORK_DIR, -DZAVEL_CMAKE, -DGENERATOR and -DMAKE_PROGRAM
# set.
set(project "${WORK_DIR}/project")

function(configure lower_deps)
  file(REMOVE_RECURSE "${WORK_DIR}")
  file(WRITE "${project}/CMakeLists.txt"
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(dependency_order LANGUAGES NONE)\n"
    "include(\"${ZAVEL_CMAKE}\")\n"
    "add_subdirectory(lower)\n"
    "add_subdirectory(upper)\n")
  file(WRITE "${project}/lower/CMakeLists.txt" "zavel_library(lower ${lower_deps})\n")
  file(WRITE "${project}/upper/CMakeLists.txt" "zavel_library(upper DEPS lower)\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project}" -B "${WORK_DIR}/build"
                          -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(status "${status}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

configure("")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the well-ordered project failed to configure:\n${out}")
endif()

configure("DEPS upper")
if(status EQUAL 0 OR NOT out MATCHES "zavel_library\\(lower\\): dependency upper is not defined yet")
  message(FATAL_ERROR "a library declaring one added after it should fail to configure, naming "
                      "the dependency; configuring ended with ${status}:\n${out}")
endif()
