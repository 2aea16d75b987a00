# Shared shape of every library under components/ and platform/: one static
# library per directory built from src/ (an interface library when src/ holds
# headers only), one GoogleTest executable from tests/.
#
# Headers are included by their directory ("zavel-syntax/src/lib.hpp"), but no
# target sees the whole of components/ or platform/: each library gets an
# include root of its own in the build tree, holding one link named after its
# directory, and hands that root on to whatever links it. A target therefore
# sees its own headers and those of the libraries it declares, transitively as
# link dependencies are, and an include of anything else fails to compile.

# CI builds with ZAVEL_WARNINGS_AS_ERRORS: a warning of either compiler fails
# the build there rather than scrolling past.
set(ZAVEL_WARNINGS -Wall -Wextra)
if(ZAVEL_WARNINGS_AS_ERRORS)
  list(APPEND ZAVEL_WARNINGS -Werror)
endif()

# Options of the test programs' own sources, after the build type's. CI
# gives -O0, which compiles them about three times as fast with clang, while
# the libraries they test keep the build's optimisation.
set(ZAVEL_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options of the test programs' sources")

# An include of the whole JSON library, directly or through the header that
# includes it (see scripts/check-json-includes).
set(ZAVEL_JSON_INCLUDE
  "^[ \t]*#[ \t]*include[ \t]*[<\"](nlohmann/json|json_writer/src/tree)\\.hpp[>\"]")

# zavel_library(<target> [DEPS <targets>...])
#
# Every dependency must be a target defined before this call: a library of
# ours added earlier, or an imported target that find_package() made. The root
# CMakeLists.txt adds libraries from the bottom up, so a library that declares
# one above it, and with that any cycle, fails to configure here.
function(zavel_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  foreach(dependency IN LISTS ARG_DEPS)
    if(NOT TARGET "${dependency}")
      message(FATAL_ERROR "zavel_library(${target}): dependency ${dependency} is not defined yet; "
        "a library may depend only on libraries added before it and on imported targets")
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
  get_filename_component(directory_name "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(include_root "${PROJECT_BINARY_DIR}/include/${target}")
  file(MAKE_DIRECTORY "${include_root}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${include_root}/${directory_name}" SYMBOLIC)
  # Assertion messages and debug information name a header by its place in
  # the source tree, not by the link it was found through: the include roots
  # leave no trace in what is built.
  set(source_prefix_map
    "-ffile-prefix-map=${include_root}/${directory_name}=${CMAKE_CURRENT_SOURCE_DIR}")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${include_root}")
    target_compile_options(${target} PUBLIC "${source_prefix_map}" PRIVATE ${ZAVEL_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${include_root}")
    target_compile_options(${target} INTERFACE "${source_prefix_map}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  zavel_tests(${target})
endfunction()

# Registers tests/*_test.cpp of the current directory as one test program.
#
# With ZAVEL_UNITY_TESTS, the program compiles its sources in batches of
# eight, one translation unit each, which spares most of the cost of reading
# GoogleTest and our headers again for every source. Two sources of one
# component therefore must not define the same name in one namespace: a
# source's file-local helpers sit in an anonymous namespace inside its module's
# namespace or one named after the file. A source that includes the whole JSON
# library compiles on its own, because with the library complete a string
# converts to a JSON tree, and a call of a function overloaded for text and
# for a tree (read_abstract_class_value, say) in a source batched after it
# would be ambiguous.
function(zavel_tests target)
  if(NOT ZAVEL_BUILD_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  add_executable(${target}-tests ${tests})
  target_compile_options(${target}-tests PRIVATE ${ZAVEL_WARNINGS} ${ZAVEL_TEST_COMPILE_OPTIONS})
  target_link_libraries(${target}-tests PRIVATE ${target} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target}-tests PRIVATE
    ZAVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(ZAVEL_UNITY_TESTS)
    set_target_properties(${target}-tests PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    foreach(test IN LISTS tests)
      file(STRINGS "${test}" json_includes REGEX "${ZAVEL_JSON_INCLUDE}")
      if(json_includes)
        set_source_files_properties("${test}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    # Which sources are batched depends on what they include.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tests})
  endif()
  gtest_discover_tests(${target}-tests DISCOVERY_TIMEOUT 60)
endfunction()

# zavel_generated_table(<target> SCRIPT <script> | PROGRAM <executable target>
#                       OUTPUT <file name> [INPUTS <files>...] [ARGS <arguments>...])
#
# Compiles into <target> a source file that <script> writes at build time; see
# data/README.md for where tables come from. The script runs from the source
# root as `<script> <output path> <arguments>...`, and again whenever it or one
# of INPUTS (the files it reads) changes. Relative paths of SCRIPT and INPUTS
# are taken from the source root, where scripts/, data/ and node_modules/ are.
# The output goes to the build tree (generated/ in the target's binary
# directory), never to the source tree. A script that fails, for instance
# because its input no longer has the count it pins, fails the build, and
# leaves no output behind that a later build could take for up to date. A
# PROGRAM is a generator built by this project from the code it describes; it
# runs the same way and reruns whenever it is rebuilt.
function(zavel_generated_table target)
  cmake_parse_arguments(ARG "" "SCRIPT;PROGRAM;OUTPUT" "INPUTS;ARGS" ${ARGN})
  if(NOT (ARG_SCRIPT OR ARG_PROGRAM) OR NOT ARG_OUTPUT)
    message(FATAL_ERROR "zavel_generated_table(${target}) needs SCRIPT or PROGRAM, and OUTPUT")
  endif()
  if(ARG_PROGRAM)
    set(ARG_SCRIPT "$<TARGET_FILE:${ARG_PROGRAM}>")
  else()
    cmake_path(ABSOLUTE_PATH ARG_SCRIPT BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
  endif()
  set(inputs "")
  foreach(input IN LISTS ARG_INPUTS)
    cmake_path(ABSOLUTE_PATH input BASE_DIRECTORY "${PROJECT_SOURCE_DIR}")
    list(APPEND inputs "${input}")
  endforeach()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/generated/${ARG_OUTPUT}")
  get_filename_component(output_directory "${output}" DIRECTORY)
  # The script writes beside the output, and the rename publishes its work only
  # once it succeeded: Ninja reruns a failed step by itself, but a generator
  # that judges by timestamps alone would take a half-written output for new.
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${output_directory}"
    COMMAND "${ARG_SCRIPT}" "${output}.partial" ${ARG_ARGS}
    COMMAND "${CMAKE_COMMAND}" -E rename "${output}.partial" "${output}"
    DEPENDS "${ARG_SCRIPT}" ${ARG_PROGRAM} ${inputs}
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
    COMMENT "Generating ${ARG_OUTPUT}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
