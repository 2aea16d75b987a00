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

set(ZAVEL_WARNINGS -Wall -Wextra)

# zavel_library(<target> [DEPS <targets>...])
function(zavel_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
  get_filename_component(directory_name "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
  set(include_root "${PROJECT_BINARY_DIR}/include/${target}")
  file(MAKE_DIRECTORY "${include_root}")
  file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${include_root}/${directory_name}" SYMBOLIC)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${include_root}")
    target_compile_options(${target} PRIVATE ${ZAVEL_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${include_root}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  zavel_tests(${target})
endfunction()

# Registers tests/*_test.cpp of the current directory as one test program.
function(zavel_tests target)
  if(NOT ZAVEL_BUILD_TESTS)
    return()
  endif()
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp")
  if(NOT tests)
    return()
  endif()
  add_executable(${target}-tests ${tests})
  target_compile_options(${target}-tests PRIVATE ${ZAVEL_WARNINGS})
  target_link_libraries(${target}-tests PRIVATE ${target} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${target}-tests PRIVATE
    ZAVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${target}-tests DISCOVERY_TIMEOUT 60)
endfunction()
