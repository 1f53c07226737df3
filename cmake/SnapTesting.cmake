# Test helpers: one GoogleTest binary per module, run through cmake/run-test so that every
# test has its own HOME and XDG folders. gui tests also get a private Xvfb + openbox,
# started by a CTest fixture of their own and stopped afterwards.
find_package(GTest REQUIRED)

set(SNAP_RUN_TEST ${CMAKE_SOURCE_DIR}/cmake/run-test)
set(SNAP_X11_FIXTURE ${CMAKE_SOURCE_DIR}/cmake/x11-fixture)

# snap_add_test(<name> LABEL unit|gui SOURCES ... [LIBS ...] [TIMEOUT s] [XSERVER server])
# XSERVER (gui tests): the X server of cmake/x11-fixture, "xvfb" by default.
function(snap_add_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT;XSERVER" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Test code runs once per build: compiled without optimisation it builds in about half the time
  # (the gtest macros dominate), while the code under test keeps the preset's flags.
  target_compile_options(${name} PRIVATE -O0)
  target_compile_definitions(${name} PRIVATE SNAP_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
                                             SNAP_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${SNAP_RUN_TEST} ${T_LABEL} ${CMAKE_CURRENT_BINARY_DIR}/${name}.x11
                                $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  if(T_LABEL STREQUAL "gui")
    set(state ${CMAKE_CURRENT_BINARY_DIR}/${name}.x11)
    if(NOT T_XSERVER)
      set(T_XSERVER xvfb)
    endif()
    add_test(NAME ${name}_x11_start COMMAND ${SNAP_X11_FIXTURE} start ${state} ${T_XSERVER})
    add_test(NAME ${name}_x11_stop COMMAND ${SNAP_X11_FIXTURE} stop ${state})
    set_tests_properties(${name}_x11_start PROPERTIES FIXTURES_SETUP ${name}_x11 LABELS gui TIMEOUT 60)
    set_tests_properties(${name}_x11_stop PROPERTIES FIXTURES_CLEANUP ${name}_x11 LABELS gui TIMEOUT 60)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${name}_x11 SKIP_RETURN_CODE 77)
  endif()
endfunction()
