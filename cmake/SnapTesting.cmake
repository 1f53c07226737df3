# Test helpers: one GoogleTest binary per module, run through cmake/run-test so that every
# test has its own HOME and XDG folders. gui tests also get a private Xvfb + openbox, which
# run-test starts with the test and stops after it.
find_package(GTest REQUIRED)

set(SNAP_RUN_TEST ${CMAKE_SOURCE_DIR}/cmake/run-test)

# A gui test takes one slot of the "gui" resource: scripts/test gives CTest as many as the
# machine can run side by side (cmake/gui-resources), so that unit tests fill the other
# processors and gui tests never starve each other's programs and servers.
set(SNAP_GUI_RESOURCE "gui:1")

# snap_test_paths(<target> <macro> <path> [<macro> <path> ...])
# String macros of a test target that name files of the checkout or the build tree, e.g.
# SNAP_KEY_HOLDER $<TARGET_FILE:snap-key-holder>. They are defined in the target's own generated
# header "TestPaths.h", which only the sources that use them include, rather than on the command
# line: the other sources' compilations then name no checkout path and share ccache entries
# across clones and worktrees.
function(snap_test_paths target)
  get_target_property(header ${target} SNAP_TEST_PATHS_HEADER)
  if(NOT header)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/${target}.paths/TestPaths.h)
    file(GENERATE OUTPUT ${header}
         CONTENT "// The files that ${target} uses, named by its build (snap_test_paths).\n#pragma once\n$<JOIN:$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},SNAP_TEST_PATHS>>,\n>\n")
    get_filename_component(folder ${header} DIRECTORY)
    target_include_directories(${target} PRIVATE ${folder})
    set_target_properties(${target} PROPERTIES SNAP_TEST_PATHS_HEADER ${header})
  endif()
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args macro path)
    set_property(TARGET ${target} APPEND PROPERTY SNAP_TEST_PATHS "#define ${macro} \"${path}\"")
  endwhile()
endfunction()

# A test binary's sources are compiled in batches of SNAP_TEST_BATCH_SIZE (cmake/SnapBatches.cmake).
set(SNAP_TEST_BATCH_SIZE 8 CACHE STRING "Test sources compiled as one translation unit (1: each on its own)")

# snap_add_test(<name> LABEL unit|gui SOURCES ... [LIBS ...] [TIMEOUT s] [XSERVER server]
#               [SHARDS n] [FILTER pattern])
# XSERVER (gui tests): the X server of cmake/x11-fixture, "xvfb" by default.
# SHARDS: the binary's cases split into n CTest entries <name>_1 ... <name>_n (GoogleTest's
# sharding), each with its own X server and limit, so that no entry runs for long and CTest
# spreads them over the machine.
# FILTER: the cases the entries run (GoogleTest's filter, e.g. "-*Slow*" for all others).
function(snap_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT;XSERVER;SHARDS;FILTER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  snap_batch_target(${name} ${SNAP_TEST_BATCH_SIZE})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Test code runs once per build: compiled without optimisation it builds in about half the time
  # (the gtest macros dominate), while the code under test keeps the preset's flags.
  target_compile_options(${name} PRIVATE -O0)
  snap_test_paths(${name} SNAP_TEST_FIXTURES ${CMAKE_SOURCE_DIR}/tests/fixtures SNAP_TEST_BINARY_DIR ${CMAKE_BINARY_DIR})
  snap_add_test_entry(${name} ${name} ${ARGN})
endfunction()

# snap_add_test_entry(<entry> <binary> LABEL unit|gui [TIMEOUT s] [XSERVER server] [SHARDS n]
#                     [FILTER pattern])
# Another CTest entry that runs the test binary <binary>, e.g. under another X server, without
# building it again; the arguments are those of snap_add_test.
function(snap_add_test_entry name binary)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT;XSERVER;SHARDS;FILTER" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  foreach(shard RANGE 1 ${T_SHARDS})
    if(T_SHARDS EQUAL 1)
      set(entry ${name})
    else()
      set(entry ${name}_${shard})
    endif()
    if(T_LABEL STREQUAL "gui")
      if(NOT T_XSERVER)
        set(T_XSERVER xvfb)
      endif()
      set(server ${CMAKE_CURRENT_BINARY_DIR}/${entry}.x11 ${T_XSERVER})
    else()
      set(server)
    endif()
    add_test(NAME ${entry} COMMAND ${SNAP_RUN_TEST} ${T_LABEL} ${server} $<TARGET_FILE:${binary}>)
    set_tests_properties(${entry} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
    set(environment)
    if(NOT T_SHARDS EQUAL 1)
      math(EXPR index "${shard} - 1")
      list(APPEND environment GTEST_TOTAL_SHARDS=${T_SHARDS} GTEST_SHARD_INDEX=${index})
    endif()
    if(T_FILTER)
      list(APPEND environment GTEST_FILTER=${T_FILTER})
    endif()
    if(environment)
      set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${environment}")
    endif()
    if(T_LABEL STREQUAL "gui")
      set_tests_properties(${entry} PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_GROUPS ${SNAP_GUI_RESOURCE})
    endif()
  endforeach()
endfunction()
