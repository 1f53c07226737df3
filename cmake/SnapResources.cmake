# Program resources (icons, cursors, bitmaps, menus, string tables, sounds) compiled at build
# time from text sources into a table of the program (platform/win32/headless/Resource.h looks them up).
# The format of the list and its sources is described in resource-compiler/ResourceCompiler.cpp.
#
# snap_program_resources(<target> RESOURCES <resources.txt>)
# A program has one list: its generated source registers the program's table.
add_executable(snap_resource_compiler ${CMAKE_CURRENT_LIST_DIR}/resource-compiler/ResourceCompiler.cpp)

function(snap_program_resources target)
  cmake_parse_arguments(R "" "RESOURCES" "" ${ARGN})
  if(NOT R_RESOURCES)
    message(FATAL_ERROR "snap_program_resources(${target}): RESOURCES is required")
  endif()
  get_filename_component(list ${R_RESOURCES} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND snap_resource_compiler ${list} ${out} ${out}.d
    DEPENDS snap_resource_compiler ${list}
    DEPFILE ${out}.d
    COMMENT "Compiling the resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE snap_platform_win32)
endfunction()
