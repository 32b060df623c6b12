# orvo_library(NAME [SOURCES ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A platform family or application library; its public headers live in <dir>/include.
function(orvo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} ${ORVO_LIBRARY_TYPE} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  orvo_batch_sources(${name})
endfunction()

# Compiles a target's sources a few at a time, each batch as one translation unit: the headers the
# sources of a folder share are parsed, and their templates (variants, JSON, containers, test macros)
# instantiated and compiled, once per batch instead of once per source, which nearly halves the
# cost of a batch. A file's own names in an anonymous namespace are therefore seen by the other
# files of its batch: give them distinct names, or name the file in cmake/unbatched_sources.cmake
# to compile it on its own. -DORVO_BATCH_SOURCES=OFF compiles file by file.
include(unbatched_sources)
function(orvo_batch_sources target)
  if(NOT ORVO_BATCH_SOURCES)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE 16)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A source included in a batch looks like a header to GCC, which then warns of a class defined
    # there whose members' types live in the source's anonymous namespace (a private implementation
    # struct): right in a source, and no link of the class leaves it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE)
    file(RELATIVE_PATH path ${PROJECT_SOURCE_DIR} ${path})
    if(path IN_LIST ORVO_UNBATCHED_SOURCES)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# orvo_test(NAME LABEL label SOURCES ... [LABEL label SOURCES ...]... [LIBS ...])
# One GoogleTest program; every test in it carries the ctest label of the issue it belongs to. The
# tests of one folder share a program (one link, and their sources compiled in the same batches)
# even when they belong to several issues: each LABEL names the sources whose tests carry it. The
# suites a source defines (TEST, TEST_F, TEST_P) are read from it; the tests of the last label are
# all the others, so that a test never goes undiscovered.
function(orvo_test name)
  set(labels)
  set(sources)
  set(libs)
  set(mode)
  foreach(arg IN LISTS ARGN)
    if(arg STREQUAL "LABEL" OR arg STREQUAL "SOURCES" OR arg STREQUAL "LIBS")
      set(mode ${arg})
    elseif(mode STREQUAL "LABEL")
      set(label ${arg})
      if(NOT label IN_LIST labels)
        list(APPEND labels ${label})
      endif()
      set(mode)
    elseif(mode STREQUAL "SOURCES" AND DEFINED label)
      list(APPEND sources ${arg})
      list(APPEND sources_of_${label} ${arg})
    elseif(mode STREQUAL "LIBS")
      list(APPEND libs ${arg})
    else()
      message(FATAL_ERROR "orvo_test(${name}): '${arg}' is not under LABEL, SOURCES or LIBS (a SOURCES list follows its LABEL)")
    endif()
  endforeach()
  if(NOT labels OR NOT sources)
    message(FATAL_ERROR "orvo_test(${name}) needs a LABEL and its SOURCES")
  endif()
  add_executable(${name} ${sources})
  # fmt is linked, not compiled against: the shared precompiled header already holds its headers.
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main $<LINK_ONLY:fmt::fmt>)
  target_compile_definitions(${name} PRIVATE ORVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  orvo_test_compile_options(${name})
  if(NOT ORVO_SANITIZE)
    # Each test program links most of the application: in the optimised build its copy of the line
    # tables and name indexes came to a third of a gigabyte a program. Tests are debugged in the
    # sanitizer build; here they link without debug information.
    target_link_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:LINKER:--strip-debug>)
  endif()
  orvo_test_precompiled_headers()
  target_precompile_headers(${name} REUSE_FROM orvo_test_pch)
  orvo_batch_sources(${name})

  list(LENGTH labels label_count)
  if(label_count EQUAL 1)
    gtest_discover_tests(${name} PROPERTIES LABELS ${labels} DISCOVERY_TIMEOUT 60)
    return()
  endif()
  # The suites of each label's sources; a suite in the sources of two labels is an error.
  set(taken)
  foreach(label IN LISTS labels)
    set(suites_of_${label})
    foreach(source IN LISTS sources_of_${label})
      get_filename_component(path ${source} ABSOLUTE)
      file(READ ${path} text)
      string(REGEX MATCHALL "(^|[^A-Za-z0-9_])TEST(_F|_P)?\\([ \t\r\n]*[A-Za-z0-9_]+" found "${text}")
      foreach(match IN LISTS found)
        string(REGEX REPLACE ".*\\([ \t\r\n]*" "" suite "${match}")
        if(suite IN_LIST suites_of_${label})
          continue()
        endif()
        if(suite IN_LIST taken)
          message(FATAL_ERROR "orvo_test(${name}): the suite ${suite} is in the sources of two labels")
        endif()
        list(APPEND taken ${suite})
        list(APPEND suites_of_${label} ${suite})
      endforeach()
    endforeach()
  endforeach()
  # gtest filters: a suite's own tests and its parameterised instances ("Prefix/Suite.Test/0").
  set(claimed)
  list(GET labels -1 last)
  foreach(label IN LISTS labels)
    if(label STREQUAL last)
      list(JOIN claimed ":" others)
      set(filter "*-${others}")
    else()
      set(patterns)
      foreach(suite IN LISTS suites_of_${label})
        list(APPEND patterns "${suite}.*" "*/${suite}.*")
      endforeach()
      if(NOT patterns)
        message(FATAL_ERROR "orvo_test(${name}): no test suite found in the sources of ${label}")
      endif()
      list(APPEND claimed ${patterns})
      list(JOIN patterns ":" filter)
    endif()
    gtest_discover_tests(${name} TEST_FILTER "${filter}" PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()

# orvo_test_starts_application(NAME)
# The test program starts the application or drives it through its developer tool: their paths are
# ORVO_SETTINGS and ORVO_SETTINGS_ACTIONS, and both are built before it.
function(orvo_test_starts_application name)
  target_compile_definitions(${name} PRIVATE
    ORVO_SETTINGS_ACTIONS="$<TARGET_FILE:orvo-settings-actions>"
    ORVO_SETTINGS="$<TARGET_FILE:orvo-settings>")
  add_dependencies(${name} orvo-settings-actions orvo-settings)
endfunction()

# In the sanitizer build the test sources themselves are compiled without debug information and
# with GCC's cheapest optimisation level (-Og: with the sanitizers it compiles the expanded test
# macros faster than -O0 does, into objects a third of the size); the code under test keeps its
# flags. The shared precompiled header takes the same flags.
function(orvo_test_compile_options target)
  if(ORVO_SANITIZE)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # The address checks are calls instead of inlined shadow reads: the same checks, a sixth
      # less code to generate in sources made mostly of expanded test macros.
      target_compile_options(${target} PRIVATE -Og -g0 --param=asan-instrumentation-with-call-threshold=0)
    else()
      target_compile_options(${target} PRIVATE -O0 -g0)
    endif()
  else()
    # The optimised build keeps its debug information for the application and its libraries, not
    # for the test sources (see orvo_test for their programs).
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g0>)
  endif()
endfunction()

# The headers nearly every test file includes (the test framework, JSON, formatting and the
# standard library's containers), parsed once for all test programs instead of once per file.
function(orvo_test_precompiled_headers)
  if(TARGET orvo_test_pch)
    return()
  endif()
  add_library(orvo_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
  target_link_libraries(orvo_test_pch PRIVATE GTest::gtest GTest::gmock nlohmann_json::nlohmann_json)
  target_include_directories(orvo_test_pch PRIVATE $<TARGET_PROPERTY:fmt::fmt,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(orvo_test_pch PRIVATE ORVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  orvo_test_compile_options(orvo_test_pch)
  target_precompile_headers(orvo_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp> <fmt/format.h>
    <algorithm> <chrono> <expected> <filesystem> <fstream> <functional> <map> <memory> <optional>
    <set> <sstream> <string> <string_view> <thread> <unordered_map> <variant> <vector>)
endfunction()

# orvo_benchmark(NAME SOURCES ... [LIBS ...])
function(orvo_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} $<LINK_ONLY:fmt::fmt> benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds the tests/ folder beside the calling CMakeLists.txt, only when the tests are built: nothing
# under a tests/ folder is configured otherwise, so a test file may name test targets freely.
function(orvo_tests)
  if(ORVO_BUILD_TESTS)
    add_subdirectory(tests)
  endif()
endfunction()

# Adds every direct subdirectory of the current one that holds a CMakeLists.txt, in name order,
# so that a new family or test folder needs no edit of its parent (a tests/ folder as orvo_tests does).
function(orvo_add_subdirectories)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT entries)
  foreach(entry ${entries})
    if(entry STREQUAL "tests" AND NOT ORVO_BUILD_TESTS)
      continue()
    endif()
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${entry} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
